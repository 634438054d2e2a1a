// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The bulletins kept: every bulletin day fetched, and the days the archive said have none, in one
// SQLite database in the user's data folder (a cache cleaner must not wipe a history that took
// minutes to fetch; past bulletins never change). Rates are kept as read, value for value, so a
// day read back is the same rows and the same bulletin as when it was fetched.
//
// Schema (PRAGMA user_version 3; storeschema.h makes it and checks it):
//   bulletin(day PRIMARY KEY, tarih, bulten_no)          one row per bulletin day
//   rate(day, position, code, unit, name, forex_buying, forex_selling, banknote_buying,
//        banknote_selling, PRIMARY KEY(day, position))   the document's currencies in order
//   rate_by_code(code, day)                              index: a currency's history
//   no_bulletin(day PRIMARY KEY)                         days the archive has no bulletin for
//   setting(name PRIMARY KEY, value)                     what the store knows of itself
// Days are Julian day numbers. The rate columns have no type affinity, so a value is kept as it
// was bound (a REAL column would turn -0.0 into 0).
//
// The store trusts only itself: anyone who can write the user's data folder can put any file
// there. A file whose schema holds anything the program did not make (a trigger, a view, another
// table or index) is damaged: it is neither used nor changed. What is read back is held to the
// rules it was written by: rates without their bulletin's row, and a bulletin whose Tarih names
// another day than its own, are not there; a rate that is no number, or one no currency has
// (not finite, below 0, above 10^9), is missing; texts are whole UTF-8 characters without
// control characters or direction marks, cut to their column's size.
//
// A store the user cannot write (a read-only file or folder, a read-only mount) is opened for
// reading: its days are served, and every write is refused, with one problem saying so.
//
// Keeping bulletins is a convenience: no call raises; a fault leaves the store's answer empty
// and its problem() says in one Turkish line what went wrong, telling a failed read from a failed
// write. One connection, used by one thread at a time; any number of connections, in any number
// of processes, share the file (WAL mode, and a busy timeout for the write lock).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QString>

#include "store/storeschema.h"
#include "rates/ratereader.h"

namespace platform::sql {
class Database;
class Failure;
} // namespace platform::sql

/// What the store knows of a day.
enum class DayKept
{
    Unknown,    ///< never asked, or asked without an answer that counts
    Bulletin,   ///< its bulletin is kept
    NoBulletin, ///< the archive has none for it (a weekend or a holiday)
};

/// One day of a currency's history: the unit and the four rates of its row in that day's bulletin.
struct CurrencyDay
{
    QDate day;
    platform::data::Value unit;
    std::array<platform::data::Value, 4> rates; ///< DovizAlis, DovizSatis, EfektifAlis, EfektifSatis
};

/// One bulletin handed to the store.
struct BulletinToKeep
{
    QDate day;
    RatesDocument rates;
};

/// Whether `rates`, read from a bulletin, is worth keeping: it carries at least one rate.
bool worthKeeping(const RatesDocument &rates);

/// The latest day a kept bulletin may carry on `today`: tomorrow, so that a clock a little behind
/// the bank's still keeps its newest bulletin. A later day is no bulletin the bank has published.
QDate latestKeptDay(QDate today);

class BulletinStore
{
public:
    /// The schema's version this program writes; a store of a later one is left alone.
    static constexpr int kSchemaVersion = kStoreSchemaVersion;
    /// How long a write waits for another window's write to end.
    static constexpr std::chrono::milliseconds kBusyTimeout{3000};

    /// The store's file in the user's data folder for the application:
    /// ~/.local/share/Selvoran/bulletins.sqlite for the application name "Selvoran" (the
    /// application's name must be set before this is called).
    static QString defaultPath();

    /// Opens the store at `path`, making its folder and file when missing, its schema when new,
    /// and bringing an older schema up to date; then, once in the store's life, takes in the
    /// bulletins an earlier Selvoran kept as files in `legacyFolder` (LegacyCache), removing the
    /// files once the store holds their days (files that cannot be removed stay, said the first
    /// time only). A store the user cannot write is opened for reading, and changes nothing. An
    /// empty path keeps nothing and finds nothing, without a problem. `giveUp`, when given (it
    /// must outlive the store), ends every wait for a lock at once once it is set.
    explicit BulletinStore(QString path = defaultPath(), QString legacyFolder = QString(),
                           const std::atomic<bool> *giveUp = nullptr);
    ~BulletinStore();
    BulletinStore(const BulletinStore &) = delete;
    BulletinStore &operator=(const BulletinStore &) = delete;

    const QString &path() const noexcept { return m_path; }
    /// Whether kept bulletins can be read now.
    bool usable() const noexcept { return m_db != nullptr; }
    /// Whether every write is refused: the user cannot write the store's file or folder.
    bool readOnly() const noexcept { return m_readOnly; }
    /// The last fault, in one Turkish line; empty when none happened.
    const QString &problem() const noexcept { return m_problem; }

    /// Keeps `rates` as the bulletin of `day`, in place of any kept for it before, in one
    /// transaction. Refused (false) unless mayKeep, and in a read-only store. False too when the
    /// write fails; nothing of it is kept then.
    bool store(QDate day, const RatesDocument &rates, QDate today = QDate::currentDate());
    /// Whether `rates` may be kept as the bulletin of `day` on `today`: it carries rates, and its
    /// Tarih names that day, no later than latestKeptDay(today).
    static bool mayKeep(QDate day, const RatesDocument &rates, QDate today = QDate::currentDate());
    /// Keeps each of `bulletins` as store() does, all in one transaction: all are kept or none (none
    /// when one of them may not be kept).
    bool storeAll(const std::vector<BulletinToKeep> &bulletins, QDate today = QDate::currentDate());
    /// Records that the archive has no bulletin for `day`, so it is never asked again; only a day
    /// at least two days before `today` is recorded (today's and yesterday's may be late), and
    /// never one that has a bulletin kept. Returns whether it is recorded now.
    bool recordNoBulletin(QDate day, QDate today = QDate::currentDate());

    /// The rates kept for `day`; nothing when none are kept or they cannot be read.
    std::optional<RatesDocument> load(QDate day);
    /// The most recent day kept, no later than `until` when given; null when none is.
    QDate newestDay(QDate until = QDate());
    /// The earliest day kept from `from` on, no later than `until`; null when none is.
    QDate oldestDay(QDate from, QDate until);
    /// Lets the bulletin of `day` go. Returns whether none is kept for that day now.
    bool remove(QDate day);
    /// The days of the kept bulletins, newest first.
    std::vector<QDate> dates();
    /// What the store knows of `day`.
    DayKept dayKept(QDate day);
    /// What the store knows of each day from `from` to `to`, in order (Unknown for days it has
    /// nothing on).
    std::vector<DayKept> daysKept(QDate from, QDate to);
    /// The rows of the currency `code` in the bulletins kept from `from` to `to`, newest first
    /// (the first row of the code where a bulletin has two).
    std::vector<CurrencyDay> history(std::string_view code, QDate from, QDate to);

private:
    /// What a call was doing when it failed: the problem's words tell the two apart.
    enum class Action
    {
        Read,
        Write,
    };

    /// How the file is opened.
    enum class Access
    {
        ReadWrite,  ///< made when missing
        ReadOnly,   ///< read while another program may write it
        AsItStands, ///< read as nothing could change it: no locks, no WAL (SQLite's immutable)
    };

    void open(const QString &legacyFolder);
    /// Whether a WAL with commits of its own lies beside the file.
    bool walWaitsBeside() const;
    /// Opens the connection and looks at the schema; raises sql::Failure.
    SchemaLook connect(Access access);
    /// Opens the connection to read and looks at the schema; nothing (with the problem set, the
    /// connection gone) when the file cannot be read or is not one to use.
    std::optional<SchemaLook> openToRead(Access access);
    /// Makes the store ready for writing: WAL, full syncs, the schema up to date.
    void prepareToWrite();
    /// Brings the schema up to date; false (with the problem set) for a later program's schema.
    bool migrate();
    void importLegacy(const QString &legacyFolder);
    bool legacyTakenIn();
    /// The day of the first row `sql` gives (day, tarih; parameters: the range's ends) whose
    /// bulletin may be served; null when none is.
    QDate firstServedDay(std::string_view sql, std::int64_t from, std::int64_t to);
    /// Puts `bulletins` in the store, in the caller's transaction.
    void put(const std::vector<BulletinToKeep> &bulletins);
    /// Whether a write may be tried; in a read-only store it is refused, and the problem says so.
    bool mayWrite();
    void fail(const platform::sql::Failure &failure, Action action);

    QString m_path;
    const std::atomic<bool> *m_giveUp;
    std::unique_ptr<platform::sql::Database> m_db;
    bool m_readOnly = false;
    QString m_problem;
};
