// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/bulletinstore.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "rates/bulletindate.h"
#include "bulletins/keptrates.h"
#include "bulletins/legacycache.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/sql/database.h"

using platform::data::FieldType;
using platform::data::Value;
using platform::sql::Database;
using platform::sql::Failure;
using platform::sql::Fault;
using platform::sql::Statement;
using platform::sql::Transaction;

namespace {

// The store's file name inside the application's writable data folder, joined to it by
// defaultPath.
constexpr char kFileName[] = "bulletins.sqlite";

// The rate table's columns as the store names them, in RateColumn order.
constexpr std::array<const char *, kRateColumnCount> kStoreColumns = {
    "code", "unit", "name", "forex_buying", "forex_selling", "banknote_buying", "banknote_selling"};

// "code, unit, name, ...": the rate columns as a statement lists them.
std::string rateColumns(std::size_t first = 0)
{
    std::string list;
    // Starts at index `first`, so rateColumns() lists all seven names and rateColumns(5) gives
    // "banknote_buying, banknote_selling"; the separator goes only between names.
    for (std::size_t i = first; i < kStoreColumns.size(); ++i)
        list += (list.empty() ? "" : ", ") + std::string(kStoreColumns[i]);
    return list;
}

// The steps that bring a store from one schema version to the next: kMigrations[v] takes
// version v to v + 1. A new version adds a step; the steps already here never change.
constexpr std::array<const char *, BulletinStore::kSchemaVersion> kMigrations = {
    // 0 -> 1: bulletins, their rates, and the days without one.
    "CREATE TABLE bulletin(day INTEGER PRIMARY KEY, tarih TEXT NOT NULL, bulten_no TEXT NOT NULL);"
    "CREATE TABLE rate(day INTEGER NOT NULL, position INTEGER NOT NULL, code TEXT NOT NULL, unit, name,"
    " forex_buying, forex_selling, banknote_buying, banknote_selling, PRIMARY KEY(day, position)) WITHOUT ROWID;"
    "CREATE INDEX rate_by_code ON rate(code, day);"
    "CREATE TABLE no_bulletin(day INTEGER PRIMARY KEY);",
    // 1 -> 2: days once recorded as having no bulletin on the archive's word alone, while it may
    // have been failing, are forgotten unless a kept bulletin within a walk's reach after them
    // shows that the archive was serving; they are asked again when wanted.
    "DELETE FROM no_bulletin WHERE NOT EXISTS (SELECT 1 FROM bulletin"
    " WHERE bulletin.day > no_bulletin.day AND bulletin.day <= no_bulletin.day + 15);",
};

// Turns a database fault into the message kept in m_problem. Busy and Full name no file, the other
// cases name the store's path in native separators, and only the catch-all case adds the system's
// own error text.
QString problemText(Fault fault, const QString &path, int systemError = 0)
{
    switch (fault) {
    case Fault::Busy:
        return QStringLiteral("Bülten deposu başka bir Selvoran penceresinde kilitli kaldı; bültenler kaydedilemedi.");
    case Fault::Corrupt:
        return QStringLiteral("Bülten deposu bozuk, kullanılamıyor: %1").arg(QDir::toNativeSeparators(path));
    case Fault::ReadOnly:
    case Fault::CannotOpen:
        return QStringLiteral("Bülten deposuna yazılamıyor: %1").arg(QDir::toNativeSeparators(path));
    case Fault::Full:
        return QStringLiteral("Disk dolu; bültenler kaydedilemedi.");
    case Fault::Other:
        break;
    }
    const QString text = QStringLiteral("Bülten deposu kullanılamıyor: %1").arg(QDir::toNativeSeparators(path));
    // The system's reason, where a system call failed (a file size limit, an I/O error).
    if (systemError != 0)
        return text + QStringLiteral(": ") + QString::fromStdString(std::generic_category().message(systemError));
    return text;
}

// Days are kept as Julian day numbers, so consecutive days differ by exactly 1. The migration's
// "day + 15" window, the BETWEEN ranges and the index arithmetic in daysKept all rely on that, and
// dayOf reverses it.
std::int64_t dayNumber(QDate day)
{
    return day.toJulianDay();
}

QDate dayOf(std::int64_t number)
{
    return QDate::fromJulianDay(number);
}

// Binds one rate cell by the alternative the Value holds: text as text, a 32-bit integer widened
// to 64 bits, a double as a real, and anything else (an empty value) as NULL. A missing cell
// therefore reads back as empty through valueOf.
void bindValue(Statement &statement, int index, const Value &value)
{
    if (const auto *text = std::get_if<std::string>(&value))
        statement.bind(index, std::string_view(*text));
    else if (const auto *integer = std::get_if<std::int32_t>(&value))
        statement.bind(index, std::int64_t{*integer});
    else if (const auto *number = std::get_if<double>(&value))
        statement.bind(index, *number);
    else
        statement.bindNull(index);
}

// A column read back as the rate table's column of type `type` holds it.
Value valueOf(const Statement &statement, int column, FieldType type)
{
    // NULL columns and integers outside the 32-bit range both come back as an empty Value rather
    // than a truncated number. A type not in the switch also yields empty.
    if (statement.isNull(column))
        return {};
    switch (type) {
    case FieldType::String:
        return statement.text(column);
    case FieldType::Integer: {
        const std::int64_t value = statement.int64(column);
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return {};
        return static_cast<std::int32_t>(value);
    }
    case FieldType::Float:
        return statement.real(column);
    }
    return {};
}

} // namespace

// A bulletin is kept only if worthKeeping accepts it, its day is valid and no later than
// latestKeptDay(today), and the tarih inside the document parses to that same day. A document
// filed under the wrong day is refused.
bool BulletinStore::mayKeep(QDate day, const RatesDocument &rates, QDate today)
{
    return worthKeeping(rates) && day.isValid() && day <= latestKeptDay(today)
           && bulletinDate(rates.bulletin.tarih) == day;
}

QString BulletinStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Empty when the platform gives no writable location. The constructor then never opens, m_db
    // stays null, and every query answers empty or false.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(kFileName));
}

BulletinStore::BulletinStore(QString path, QString legacyFolder, const std::atomic<bool> *giveUp)
    : m_path(std::move(path)), m_giveUp(giveUp)
{
    // With an empty path nothing is opened, and the store reports nothing kept.
    if (!m_path.isEmpty())
        open(legacyFolder);
}

BulletinStore::~BulletinStore() = default;

void BulletinStore::fail(const Failure &failure)
{
    // Busy and Full keep the connection so a later call can try again. Corrupt and CannotOpen drop
    // it, after which every method takes its no-database path.
    m_problem = problemText(failure.fault(), m_path, failure.systemError());
    // A damaged file stays damaged: no use asking it again. A lock or a full disk may pass.
    if (failure.fault() == Fault::Corrupt || failure.fault() == Fault::CannotOpen)
        m_db.reset();
}

void BulletinStore::open(const QString &legacyFolder)
{
    const QFileInfo file(m_path);
    // The folder must exist before the database can create its file. If it cannot be made, the
    // store stays closed with a CannotOpen message.
    if (!QDir().mkpath(file.absolutePath())) {
        m_problem = problemText(Fault::CannotOpen, m_path);
        return;
    }
    try {
        m_db = std::make_unique<Database>(QFile::encodeName(m_path).toStdString(), Database::Open::ReadWriteCreate);
        // The timeout and the m_giveUp flag let a wait on another window's lock end early when the
        // caller gives up.
        m_db->setBusyTimeout(kBusyTimeout, m_giveUp);
        // WAL: readers never wait for a writer, and a writer never for readers. The switch to it
        // (made once, when the file is new) needs the file to itself, and SQLite may refuse it at
        // once, without waiting, while another window makes the same file: tried again until the
        // busy timeout. Each commit is synced to the disk before it counts as done.
        const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
        for (;;) {
            try {
                // Asks the current mode first, so a file already in WAL is not switched again. Any
                // answer other than "wal" is treated as Busy and retried every 2 ms until the
                // deadline or a give-up; after that the failure propagates to the outer catch.
                if (m_db->queryText("PRAGMA journal_mode") != "wal"
                    && m_db->queryText("PRAGMA journal_mode=WAL") != "wal")
                    throw Failure(Fault::Busy, 0, "the journal is not WAL yet");
                break;
            } catch (const Failure &failure) {
                if (failure.fault() != Fault::Busy || std::chrono::steady_clock::now() >= deadline
                    || (m_giveUp && m_giveUp->load()))
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        m_db->exec("PRAGMA synchronous=FULL");
        // For a store from a later schema, migrate has already set m_problem; the connection is
        // closed so nothing is read from or written into that store.
        if (!migrate()) {
            m_db.reset();
            return;
        }
    } catch (const Failure &failure) {
        // Here any fault, Busy included, closes the store, since it never reached a usable state.
        fail(failure);
        m_db.reset();
        return;
    }
    // The legacy import runs only once the store is open and migrated, so imported bulletins land
    // in the current schema.
    if (!legacyFolder.isEmpty())
        importLegacy(legacyFolder);
}

bool BulletinStore::migrate()
{
    // Checked first without a transaction, so an up-to-date store opens without taking the write
    // lock.
    if (m_db->userVersion() == kSchemaVersion)
        return true;
    Transaction transaction(*m_db);
    // Read again under the write lock: another window may have brought it up to date meanwhile.
    const int version = m_db->userVersion();
    if (version > kSchemaVersion) {
        // A later Selvoran's store: its schema may mean something else; leave it untouched.
        m_problem = QStringLiteral("Bülten deposu Selvoran'ın daha yeni bir sürümünden: %1")
                        .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // Runs every step from the stored version up: from version 0 that is kMigrations[0], then [1],
    // and onward to kSchemaVersion - 1. All steps share one transaction with the new user version,
    // and commit is reached only after every step ran.
    for (int step = version; step < kSchemaVersion; ++step)
        m_db->exec(kMigrations[static_cast<std::size_t>(step)]);
    m_db->setUserVersion(kSchemaVersion);
    transaction.commit();
    return true;
}

void BulletinStore::importLegacy(const QString &legacyFolder)
{
    LegacyCache legacy(legacyFolder);
    // Reads each legacy file, keeps those that parse as rates and pass mayKeep, and writes them in
    // one batch; the files are removed only after that write succeeded.
    const std::vector<QDate> days = legacy.dates();
    if (days.empty())
        return;
    const platform::text::FormatSettings format = platform::text::feedFormat();
    std::vector<BulletinToKeep> bulletins;
    for (QDate day : days) {
        const std::optional<std::string> bytes = legacy.load(day);
        if (!bytes)
            continue;
        try {
            // readRates throws for anything that isn't a rates document. Such a file is skipped
            // here but still removed below with the others.
            RatesDocument rates = readRates(*bytes, format);
            // The rules for what is kept hold for what was kept before them too.
            if (mayKeep(day, rates, QDate::currentDate()))
                bulletins.push_back({day, std::move(rates)});
        } catch (const platform::Exception &) {
            // A file that does not read as rates is of no use: it goes with the rest.
        }
    }
    try {
        write(bulletins);
    } catch (const Failure &failure) {
        fail(failure);
        return; // the files stay for the next start
    }
    // A file that stays would be read in again at every opening: said, once.
    bool removed = true;
    for (QDate day : days)
        removed = legacy.remove(day) && removed;
    if (!removed && m_problem.isEmpty())
        m_problem = QStringLiteral("Eski önbellek dosyaları silinemedi: %1").arg(QDir::toNativeSeparators(legacy.folder()));
}

void BulletinStore::write(const std::vector<BulletinToKeep> &bulletins)
{
    // One transaction for the whole batch; on a thrown Failure commit is never reached.
    Transaction transaction(*m_db);
    Statement clearRates = m_db->prepare("DELETE FROM rate WHERE day = ?");
    Statement putBulletin = m_db->prepare("INSERT OR REPLACE INTO bulletin(day, tarih, bulten_no) VALUES(?, ?, ?)");
    Statement clearNone = m_db->prepare("DELETE FROM no_bulletin WHERE day = ?");
    Statement putRate = m_db->prepare("INSERT INTO rate(day, position, " + rateColumns()
                                      + ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const BulletinToKeep &bulletin : bulletins) {
        const std::int64_t day = dayNumber(bulletin.day);
        // A day's old rate rows are deleted first because rate is keyed by (day, position).
        // Keeping a day again would otherwise clash on position 0, and a shorter new list would
        // leave stale rows behind. The day's "no bulletin" mark goes too, since the day now has
        // one.
        for (Statement *statement : {&clearRates, &clearNone}) {
            statement->bind(1, day);
            statement->step();
            statement->reset();
        }
        putBulletin.bind(1, day);
        putBulletin.bind(2, std::string_view(bulletin.rates.bulletin.tarih));
        putBulletin.bind(3, std::string_view(bulletin.rates.bulletin.bultenNo));
        putBulletin.step();
        putBulletin.reset();
        // Position numbers the rows from 0 in document order, which load sorts by to return them
        // in the same order.
        std::int64_t position = 0;
        for (const auto &row : bulletin.rates.rows) {
            putRate.bind(1, day);
            putRate.bind(2, position++);
            for (std::size_t column = 0; column < kRateColumnCount; ++column)
                bindValue(putRate, static_cast<int>(column) + 3, row[column]);
            putRate.step();
            putRate.reset();
        }
    }
    transaction.commit();
}

bool BulletinStore::store(QDate day, const RatesDocument &rates, QDate today)
{
    return storeAll({BulletinToKeep{day, rates}}, today);
}

bool BulletinStore::storeAll(const std::vector<BulletinToKeep> &bulletins, QDate today)
{
    for (const BulletinToKeep &bulletin : bulletins) {
        // One unacceptable bulletin rejects the whole batch before anything is written.
        if (!mayKeep(bulletin.day, bulletin.rates, today))
            return false;
    }
    if (!m_db)
        return false;
    try {
        write(bulletins);
        return true;
    } catch (const Failure &failure) {
        fail(failure);
        return false;
    }
}

bool BulletinStore::recordNoBulletin(QDate day, QDate today)
{
    // Only days at least two days before today are recorded. With today the 10th, the 8th may be
    // marked but the 9th may not, since its bulletin could still appear.
    if (!m_db || !day.isValid() || day > today.addDays(-2))
        return false;
    try {
        // The insert is skipped when the day already has a bulletin, and OR IGNORE makes a
        // repeated mark harmless.
        Statement record =
            m_db->prepare("INSERT OR IGNORE INTO no_bulletin(day) SELECT ?1 WHERE NOT EXISTS"
                          " (SELECT 1 FROM bulletin WHERE day = ?1)");
        record.bind(1, dayNumber(day));
        record.step();
        // Read back, so the result is false when a kept bulletin prevented the mark.
        return dayKept(day) == DayKept::NoBulletin;
    } catch (const Failure &failure) {
        fail(failure);
        return false;
    }
}

std::optional<RatesDocument> BulletinStore::load(QDate day)
{
    if (!m_db || !day.isValid())
        return std::nullopt;
    try {
        Statement bulletin = m_db->prepare("SELECT tarih, bulten_no FROM bulletin WHERE day = ?");
        bulletin.bind(1, dayNumber(day));
        // No bulletin row means nothing kept for the day, even if no_bulletin marks it.
        if (!bulletin.step())
            return std::nullopt;
        RatesDocument rates;
        rates.bulletin.tarih = bulletin.text(0);
        rates.bulletin.bultenNo = bulletin.text(1);
        Statement rows = m_db->prepare("SELECT " + rateColumns() + " FROM rate WHERE day = ? ORDER BY position");
        rows.bind(1, dayNumber(day));
        while (rows.step()) {
            auto &row = rates.rows.emplace_back();
            // The SELECT lists the columns in kStoreColumns order, so a column's id is both its
            // result index and its place in the row.
            for (const RateColumnDef &column : kRateColumns)
                row[column.id] = valueOf(rows, column.id, column.type);
        }
        return rates;
    } catch (const Failure &failure) {
        fail(failure);
        return std::nullopt;
    }
}

QDate BulletinStore::newestDay(QDate until)
{
    if (!m_db)
        return {};
    try {
        Statement newest = m_db->prepare("SELECT max(day) FROM bulletin WHERE day <= ?");
        // An invalid until means no upper bound, giving the newest kept day overall.
        newest.bind(1, until.isValid() ? dayNumber(until) : std::numeric_limits<std::int64_t>::max());
        // max() over no rows gives one NULL row, which the isNull check turns into an invalid
        // date.
        if (newest.step() && !newest.isNull(0))
            return dayOf(newest.int64(0));
    } catch (const Failure &failure) {
        fail(failure);
    }
    return {};
}

QDate BulletinStore::oldestDay(QDate from, QDate until)
{
    if (!m_db || !from.isValid() || !until.isValid())
        return {};
    try {
        Statement oldest = m_db->prepare("SELECT min(day) FROM bulletin WHERE day BETWEEN ? AND ?");
        oldest.bind(1, dayNumber(from));
        oldest.bind(2, dayNumber(until));
        if (oldest.step() && !oldest.isNull(0))
            return dayOf(oldest.int64(0));
    } catch (const Failure &failure) {
        fail(failure);
    }
    return {};
}

bool BulletinStore::remove(QDate day)
{
    // Nothing to remove counts as success; only a database failure returns false.
    if (!m_db || !day.isValid())
        return true;
    try {
        Transaction transaction(*m_db);
        // Rates first, then the bulletin, within one transaction, so a day is never left with
        // rates but no bulletin row. The day's no_bulletin mark is left as it is.
        for (const char *sql : {"DELETE FROM rate WHERE day = ?", "DELETE FROM bulletin WHERE day = ?"}) {
            Statement statement = m_db->prepare(sql);
            statement.bind(1, dayNumber(day));
            statement.step();
        }
        transaction.commit();
        return true;
    } catch (const Failure &failure) {
        fail(failure);
        return false;
    }
}

std::vector<QDate> BulletinStore::dates()
{
    std::vector<QDate> days;
    if (!m_db)
        return days;
    try {
        // Newest first. On failure the partial list is discarded and an empty one returned.
        Statement all = m_db->prepare("SELECT day FROM bulletin ORDER BY day DESC");
        while (all.step())
            days.push_back(dayOf(all.int64(0)));
    } catch (const Failure &failure) {
        fail(failure);
        days.clear();
    }
    return days;
}

DayKept BulletinStore::dayKept(QDate day)
{
    const std::vector<DayKept> kept = daysKept(day, day);
    // Also Unknown when the day is invalid.
    return kept.empty() ? DayKept::Unknown : kept.front();
}

std::vector<DayKept> BulletinStore::daysKept(QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    // One entry per day from `from` to `to` inclusive, all Unknown until the store says otherwise;
    // without a database they stay Unknown.
    std::vector<DayKept> kept(static_cast<std::size_t>(from.daysTo(to) + 1), DayKept::Unknown);
    if (!m_db)
        return kept;
    try {
        Statement known = m_db->prepare("SELECT day, 1 FROM bulletin WHERE day BETWEEN ?1 AND ?2"
                                        " UNION ALL SELECT day, 0 FROM no_bulletin WHERE day BETWEEN ?1 AND ?2");
        known.bind(1, dayNumber(from));
        known.bind(2, dayNumber(to));
        // UNION ALL may return a day's bulletin row and its no_bulletin row in either order. The
        // check below keeps Bulletin whichever comes last.
        while (known.step()) {
            // The row's Julian day minus from's gives its slot: with from on day J, a row for J+3
            // lands at index 3.
            const auto index = static_cast<std::size_t>(known.int64(0) - dayNumber(from));
            // A bulletin outweighs a "none" recorded before it came out.
            if (kept[index] != DayKept::Bulletin)
                kept[index] = known.int64(1) ? DayKept::Bulletin : DayKept::NoBulletin;
        }
    } catch (const Failure &failure) {
        fail(failure);
        // On failure every day falls back to Unknown rather than a partly filled answer.
        std::fill(kept.begin(), kept.end(), DayKept::Unknown);
    }
    return kept;
}

std::vector<CurrencyDay> BulletinStore::history(std::string_view code, QDate from, QDate to)
{
    std::vector<CurrencyDay> days;
    if (!m_db || !from.isValid() || !to.isValid())
        return days;
    try {
        // Column 0 is the day, 1 the unit, and 2 onward the rate columns from DovizAlis; the loop
        // reads four of them as floats.
        Statement rows = m_db->prepare("SELECT day, " + std::string(kStoreColumns[Birim]) + ", " + rateColumns(DovizAlis)
                                       + " FROM rate WHERE code = ? AND day BETWEEN ? AND ? ORDER BY day DESC, position");
        rows.bind(1, code);
        rows.bind(2, dayNumber(from));
        rows.bind(3, dayNumber(to));
        while (rows.step()) {
            const QDate day = dayOf(rows.int64(0));
            // Rows come by day descending, then position. When a code appears more than once in a
            // day's bulletin, only its lowest-position row is used.
            if (!days.empty() && days.back().day == day)
                continue;
            CurrencyDay &entry = days.emplace_back();
            entry.day = day;
            entry.unit = valueOf(rows, 1, FieldType::Integer);
            for (int k = 0; k < 4; ++k)
                entry.rates[static_cast<std::size_t>(k)] = valueOf(rows, 2 + k, FieldType::Float);
        }
    } catch (const Failure &failure) {
        fail(failure);
        days.clear();
    }
    return days;
}
