// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// SQLite's types, declared here so that no public header includes <sqlite3.h>.
struct sqlite3;
struct sqlite3_stmt;

// A small layer over SQLite's C library: a connection, its prepared statements and a write
// transaction, each owning what it made. Every call that fails raises sql::Failure, which names
// the kind of fault a caller acts on; nothing is printed and no state is global. A connection and
// its statements are used by one thread at a time (the library is opened without its own locks
// per connection); any number of connections, in one process or several, may use one file.
namespace platform::sql {

/// What kind of fault stopped a call.
enum class Fault
{
    Busy,       ///< another connection held the lock past the busy timeout (or the wait was given up)
    Corrupt,    ///< the file is damaged, cut short, or no database at all
    ReadOnly,   ///< the file, its journal or its folder cannot be written
    CannotOpen, ///< the file cannot be opened or created (no such folder, no permission)
    Full,       ///< the disk or the user's quota is full
    Other,      ///< anything else: an I/O error, running out of memory, a misuse
};

/// The failure of a call: its fault, SQLite's (extended) result code and its English text, and
/// the system's error number behind it when a system call failed (0 otherwise).
class Failure : public std::runtime_error
{
public:
    Failure(Fault fault, int code, const std::string &text, int systemError = 0)
        : std::runtime_error(text), m_fault(fault), m_code(code), m_systemError(systemError)
    {
    }

    Fault fault() const noexcept { return m_fault; }
    int code() const noexcept { return m_code; }
    int systemError() const noexcept { return m_systemError; }

private:
    Fault m_fault;
    int m_code;
    int m_systemError;
};

class Statement;

/// One connection to a database file. Move-only; closing happens in the destructor, after every
/// statement prepared on it has gone (a Statement must not outlive its Database).
class Database
{
public:
    enum class Open
    {
        ReadWrite,       ///< the file must exist
        ReadWriteCreate, ///< an absent file is created (its folder must exist)
        ReadOnly,        ///< the file must exist; nothing is written through the connection, while
                         ///< other connections may write the file as usual
        /// ReadOnly, for a file nothing can change while it is open (one on a read-only mount): no
        /// locks are taken and no journal or WAL beside it is read or made.
        Immutable,
    };

    /// Opens `path`. Raises Failure (CannotOpen for a missing file or folder, ReadOnly when it
    /// cannot be written). Opening reads nothing yet: a damaged file shows on the first statement.
    /// Nothing a file's schema holds is trusted (PRAGMA trusted_schema=OFF): its views, triggers,
    /// defaults and checks may call only the functions SQLite marks as harmless.
    Database(const std::string &path, Open mode);
    ~Database();
    Database(Database &&) noexcept;
    Database &operator=(Database &&) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Runs one or more statements that give no rows (a schema, a pragma that sets something).
    void exec(std::string_view sql);
    /// Prepares one statement. Raises Failure for an error in it or a damaged schema.
    Statement prepare(std::string_view sql);
    /// The first column of the first row `sql` gives, as text; empty when it gives none.
    std::string queryText(std::string_view sql);

    /// How long a statement waits for another connection's lock before it fails with Busy, and
    /// an optional flag (it must outlive the connection) that, once set, ends every wait at once.
    void setBusyTimeout(std::chrono::milliseconds timeout, const std::atomic<bool> *giveUp = nullptr);

    /// PRAGMA user_version: the schema's version as its owner numbers it (0 in a new file).
    int userVersion();
    void setUserVersion(int version);

    /// Whether nothing can be written through the connection: opened read-only, or opened for
    /// writing a file that SQLite could open only for reading.
    bool readOnly() const noexcept;

    /// The connection, for the statements made on it.
    sqlite3 *handle() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// The kind of value a result column holds in the current row (SQLite's storage class).
enum class ValueType
{
    Null,
    Integer,
    Real,
    Text,
    Blob,
};

/// A prepared statement. Parameters are numbered from 1, result columns from 0.
class Statement
{
public:
    Statement(Statement &&) noexcept = default;
    Statement &operator=(Statement &&) noexcept = default;
    ~Statement() = default;

    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    /// The text is copied: `value` need not outlive the call.
    void bind(int index, std::string_view value);
    void bindNull(int index);

    /// Runs the statement to its next row: true when a row is ready, false when it is done.
    /// Raises Failure; the statement must then be reset before it is run again.
    bool step();
    /// Makes the statement ready to run again, its parameters cleared.
    void reset() noexcept;

    bool isNull(int column) const;
    /// The kind of value the column holds; the accessors below convert any kind as SQLite does
    /// (a text reads as the number it starts with, or 0).
    ValueType type(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    /// The column's bytes as text (zero bytes included); empty for NULL.
    std::string text(int column) const;

private:
    friend class Database;
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const noexcept;
    };
    Statement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}
    void check(int result) const;

    sqlite3 *m_db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

/// A write transaction: BEGIN IMMEDIATE (the write lock is taken at once, waiting as the busy
/// timeout allows), then commit(); rolled back when it goes without a commit (an exception on
/// the way), so a half-written change is never seen.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Raises Failure when the commit fails; the transaction is rolled back then.
    void commit();

private:
    Database &m_db;
    bool m_open = true;
};

} // namespace platform::sql
