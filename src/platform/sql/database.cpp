// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sql/database.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include <sqlite3.h>

namespace platform::sql {

namespace {

using Clock = std::chrono::steady_clock;

Fault faultOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Fault::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Fault::Corrupt;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Fault::ReadOnly;
    case SQLITE_CANTOPEN:
        return Fault::CannotOpen;
    case SQLITE_FULL:
        return Fault::Full;
    default:
        return Fault::Other;
    }
}

[[noreturn]] void raise(sqlite3 *db, int result)
{
    // The extended code says more (SQLITE_READONLY_DIRECTORY, SQLITE_IOERR_SHORT_READ...), and
    // the connection's text names the cause; without a connection only the code is known.
    const int code = db ? sqlite3_extended_errcode(db) : result;
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    // The connection's code can be stale when the failure came from elsewhere (a finalize).
    const int effective = (code & 0xFF) == (result & 0xFF) ? code : result;
    throw Failure(faultOf(effective), effective, text ? text : "", db ? sqlite3_system_errno(db) : 0);
}

// `path` as an SQLite URI ("file:" and the path, percent-encoded but for the letters, digits,
// '/' and "-._~"), so that a name with '?', '#' or '%' in it still names the file.
std::string uriOf(const std::string &path, const char *query)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || (c != '\0' && std::strchr("/-._~", c) != nullptr)) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri + '?' + query;
}

} // namespace

struct Database::Impl
{
    struct Close
    {
        void operator()(sqlite3 *connection) const noexcept { sqlite3_close_v2(connection); }
    };
    std::unique_ptr<sqlite3, Close> db;
    std::chrono::milliseconds busyTimeout{0};
    const std::atomic<bool> *giveUp = nullptr;
    Clock::time_point busySince;

    // SQLite calls this while a lock it needs is held elsewhere; `count` is 0 on the first call
    // of each wait. Returning 0 ends the wait with SQLITE_BUSY.
    static int onBusy(void *data, int count)
    {
        auto *impl = static_cast<Impl *>(data);
        const Clock::time_point now = Clock::now();
        if (count == 0)
            impl->busySince = now;
        if (impl->giveUp && impl->giveUp->load())
            return 0;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - impl->busySince);
        if (waited >= impl->busyTimeout)
            return 0;
        // Short naps at first (a writer in another window holds the lock for a millisecond or
        // two), longer ones later, never past the deadline.
        const std::chrono::milliseconds nap = std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(count < 10 ? 1 : 10), impl->busyTimeout - waited);
        std::this_thread::sleep_for(nap);
        return 1;
    }
};

Database::Database(const std::string &path, Open mode) : m_impl(std::make_unique<Impl>())
{
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = path;
    switch (mode) {
    case Open::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Open::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Open::ReadOnly:
        // Read-only through the URI as well as the flag: "mode=ro" holds whatever the flags.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = uriOf(path, "mode=ro");
        break;
    case Open::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = uriOf(path, "mode=ro&immutable=1");
        break;
    }
    sqlite3 *db = nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    m_impl->db.reset(db); // a connection is made even when opening fails, and must be closed
    if (result != SQLITE_OK)
        raise(db, result);
    sqlite3_extended_result_codes(db, 1);
    // A file may come from anywhere: a view, a trigger, a default or a check it holds never runs a
    // function with effects outside the statement (the setting touches no file).
    exec("PRAGMA trusted_schema=OFF");
}

Database::~Database() = default;
Database::Database(Database &&) noexcept = default;
Database &Database::operator=(Database &&) noexcept = default;

bool Database::readOnly() const noexcept
{
    return sqlite3_db_readonly(handle(), "main") == 1;
}

sqlite3 *Database::handle() const noexcept
{
    return m_impl->db.get();
}

void Database::exec(std::string_view sql)
{
    const std::string text(sql);
    const int result = sqlite3_exec(handle(), text.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        raise(handle(), result);
}

Statement Database::prepare(std::string_view sql)
{
    sqlite3_stmt *statement = nullptr;
    const int result =
        sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    Statement prepared(handle(), statement);
    if (result != SQLITE_OK)
        raise(handle(), result);
    return prepared;
}

std::string Database::queryText(std::string_view sql)
{
    Statement statement = prepare(sql);
    return statement.step() ? statement.text(0) : std::string();
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout, const std::atomic<bool> *giveUp)
{
    m_impl->busyTimeout = timeout;
    m_impl->giveUp = giveUp;
    const int result = sqlite3_busy_handler(handle(), &Impl::onBusy, m_impl.get());
    if (result != SQLITE_OK)
        raise(handle(), result);
}

int Database::userVersion()
{
    Statement statement = prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.int64(0)) : 0;
}

void Database::setUserVersion(int version)
{
    exec("PRAGMA user_version = " + std::to_string(version));
}

void Statement::Finalize::operator()(sqlite3_stmt *statement) const noexcept
{
    sqlite3_finalize(statement);
}

void Statement::check(int result) const
{
    if (result != SQLITE_OK)
        raise(m_db, result);
}

void Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement.get(), index, value));
}

void Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_statement.get(), index, value));
}

void Statement::bind(int index, std::string_view value)
{
    check(sqlite3_bind_text64(m_statement.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement.get(), index));
}

bool Statement::step()
{
    const int result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    raise(m_db, result);
}

void Statement::reset() noexcept
{
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

ValueType Statement::type(int column) const
{
    switch (sqlite3_column_type(m_statement.get(), column)) {
    case SQLITE_INTEGER:
        return ValueType::Integer;
    case SQLITE_FLOAT:
        return ValueType::Real;
    case SQLITE_TEXT:
        return ValueType::Text;
    case SQLITE_BLOB:
        return ValueType::Blob;
    default:
        return ValueType::Null;
    }
}

std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(m_statement.get(), column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement.get(), column);
}

std::string Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), column));
    const int size = sqlite3_column_bytes(m_statement.get(), column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // A failed COMMIT may leave the transaction open (SQLITE_BUSY): the destructor rolls it back.
    m_db.exec("COMMIT");
    m_open = false;
}

} // namespace platform::sql
