// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/bulletinstore.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "rates/bulletindate.h"
#include "store/legacycache.h"
#include "store/storeschema.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/sql/database.h"
#include "platform/text/codepage.h"
#include "platform/text/controls.h"

using platform::data::FieldType;
using platform::data::Value;
using platform::sql::Database;
using platform::sql::Failure;
using platform::sql::Fault;
using platform::sql::Statement;
using platform::sql::Transaction;
using platform::sql::ValueType;

namespace {

constexpr char kFileName[] = "bulletins.sqlite";

// The rate table's columns as the store names them, in RateColumn order.
constexpr std::array<const char *, kRateColumnCount> kStoreColumns = {
    "code", "unit", "name", "forex_buying", "forex_selling", "banknote_buying", "banknote_selling"};

// The setting that says the old cache files were taken in.
constexpr char kLegacyTakenIn[] = "legacy_cache_taken_in";

// The most characters of a bulletin's Tarih or number read back: the grid's widest text column.
constexpr std::size_t kBulletinTextChars = 100;

// The highest rate read back: a lira rate of any currency the bank quotes is far below it, and a
// larger one could only come from a store written by something else.
constexpr double kHighestRate = 1e9;

// A kept bulletin counts only with its rates: a bulletin row alone was never written.
constexpr char kHasRates[] = "EXISTS (SELECT 1 FROM rate WHERE rate.day = bulletin.day)";

// "code, unit, name, ...": the rate columns as a statement lists them.
std::string rateColumns(std::size_t first = 0, const char *table = "")
{
    std::string list;
    for (std::size_t i = first; i < kStoreColumns.size(); ++i)
        list += (list.empty() ? "" : ", ") + std::string(table) + kStoreColumns[i];
    return list;
}

// The store's problems in one Turkish line each; a failed read and a failed write are worded
// apart, so that the user knows whether the kept bulletins or the new ones are out of reach.
QString problemText(Fault fault, bool writing, const QString &path, int systemError = 0)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (fault) {
    case Fault::Busy:
        // Another window of this program, or any other program that opened the file.
        return writing ? QStringLiteral("Bülten deposu başka bir program tarafından kilitli; bültenler kaydedilemedi.")
                       : QStringLiteral("Bülten deposu başka bir program tarafından kilitli; kayıtlı bültenler okunamadı.");
    case Fault::Corrupt:
        return QStringLiteral("Bülten deposu bozuk, kullanılamıyor: %1").arg(file);
    case Fault::Full:
        if (writing)
            return QStringLiteral("Disk dolu; bültenler kaydedilemedi.");
        break;
    case Fault::ReadOnly:
    case Fault::CannotOpen:
    case Fault::Other:
        break;
    }
    const QString text = writing ? QStringLiteral("Bülten deposuna yazılamıyor: %1").arg(file)
                                 : QStringLiteral("Bülten deposu okunamıyor: %1").arg(file);
    // The system's reason, where a system call failed (a file size limit, an I/O error); a
    // permission's is plain from the words already.
    if (systemError != 0 && (fault == Fault::Other || fault == Fault::Full))
        return text + QStringLiteral(": ") + QString::fromStdString(std::generic_category().message(systemError));
    return text;
}

std::int64_t dayNumber(QDate day)
{
    return day.toJulianDay();
}

QDate dayOf(std::int64_t number)
{
    return QDate::fromJulianDay(number);
}

// Whether a bulletin row may be served: its Tarih names its own day, as when it was kept.
bool namesItsDay(std::int64_t day, const std::string &tarih)
{
    const std::optional<QDate> named = bulletinDate(tarih);
    return named && named->isValid() && named->toJulianDay() == day;
}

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

bool isDroppedCharacter(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || platform::text::isBidiControl(c);
}

// A text read back as the rows show the bank's: its bytes decoded as the reader decodes a name
// (UTF-8, else Windows-1254), without control characters (line breaks and tabs too: no kept
// text has one) and direction marks, cut to `maxChars` characters, never inside one.
std::string cleanText(const std::string &bytes, std::size_t maxChars)
{
    QString text;
    try {
        text = QString::fromStdString(platform::text::decodeName(bytes));
    } catch (const platform::Exception &) {
        text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); // no converter
    }
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isDroppedCharacter(c.unicode()))
            kept += c;
    }
    return platform::text::truncateToChars(kept.toStdString(), maxChars);
}

// A column read back as the rate table's `column` holds it; missing (null) where the store holds
// what the program never writes there.
Value valueOf(const Statement &statement, int index, const RateColumnDef &column)
{
    if (statement.isNull(index))
        return {};
    switch (column.type) {
    case FieldType::String:
        return cleanText(statement.text(index), static_cast<std::size_t>(column.size));
    case FieldType::Integer: {
        if (statement.type(index) != ValueType::Integer)
            return {};
        const std::int64_t value = statement.int64(index);
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return {};
        return static_cast<std::int32_t>(value);
    }
    case FieldType::Float: {
        // A text is not read as the number it starts with, and never as 0.
        if (statement.type(index) != ValueType::Real && statement.type(index) != ValueType::Integer)
            return {};
        const double value = statement.real(index);
        // NaN fails both comparisons; -0.0 is no rate below 0.
        if (!(value >= 0.0 && value <= kHighestRate))
            return {};
        return value;
    }
    }
    return {};
}

// Whether the user can write `path` (a file or a folder), with the thread's own rights: a
// capability dropped, or a read-only mount, counts.
bool canWrite(const QByteArray &path)
{
    return faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

bool onReadOnlyMount(const QByteArray &path)
{
    struct statvfs status{};
    return statvfs(path.constData(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

} // namespace

bool BulletinStore::mayKeep(QDate day, const RatesDocument &rates, QDate today)
{
    return worthKeeping(rates) && day.isValid() && day <= latestKeptDay(today)
           && bulletinDate(rates.bulletin.tarih) == day;
}

QString BulletinStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(kFileName));
}

BulletinStore::BulletinStore(QString path, QString legacyFolder, const std::atomic<bool> *giveUp)
    : m_path(std::move(path)), m_giveUp(giveUp)
{
    if (!m_path.isEmpty())
        open(legacyFolder);
}

BulletinStore::~BulletinStore() = default;

void BulletinStore::fail(const Failure &failure, Action action)
{
    m_problem = problemText(failure.fault(), action == Action::Write, m_path, failure.systemError());
    // A damaged file stays damaged: no use asking it again. A lock or a full disk may pass.
    if (failure.fault() == Fault::Corrupt || failure.fault() == Fault::CannotOpen)
        m_db.reset();
}

bool BulletinStore::mayWrite()
{
    if (m_readOnly) {
        // Said by the first write refused; the rest find it said.
        m_problem = problemText(Fault::ReadOnly, true, m_path);
        return false;
    }
    return m_db != nullptr;
}

void BulletinStore::open(const QString &legacyFolder)
{
    const QFileInfo file(m_path);
    const QByteArray filePath = QFile::encodeName(file.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    const bool exists = file.exists();
    // Where nothing can be written and nothing is kept, there is nothing to read: every write is
    // refused, the first one saying so.
    if (!exists && (!QDir().mkpath(file.absolutePath()) || !canWrite(folder))) {
        m_readOnly = true;
        return;
    }
    // On a read-only mount nothing can change the file: it is read as it stands, without the
    // locks that could not be taken there. A file or folder the user cannot write (the WAL and
    // its index go beside the file) is read as one that another program may be writing.
    const bool readOnlyMount = onReadOnlyMount(folder);
    m_readOnly = readOnlyMount || (exists && (!canWrite(filePath) || !canWrite(folder)));
    const Access access = !m_readOnly                         ? Access::ReadWrite
                          : readOnlyMount && !walWaitsBeside() ? Access::AsItStands
                                                               : Access::ReadOnly;
    const std::optional<SchemaLook> look = openToRead(access);
    if (!look)
        return;
    // SQLite opens for reading a file it may not write, whatever it was asked.
    m_readOnly = m_readOnly || m_db->readOnly();
    if (m_readOnly) {
        if (look->version == 0) // nothing kept yet, not even the tables
            m_db.reset();
        return;
    }
    try {
        prepareToWrite();
        if (!migrate()) {
            m_db.reset();
            return;
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Write);
        m_db.reset();
        return;
    }
    if (!legacyFolder.isEmpty())
        importLegacy(legacyFolder);
}

bool BulletinStore::walWaitsBeside() const
{
    return QFileInfo(m_path + QStringLiteral("-wal")).size() > 0;
}

SchemaLook BulletinStore::connect(Access access)
{
    m_db.reset();
    const Database::Open mode = access == Access::ReadWrite  ? Database::Open::ReadWriteCreate
                                : access == Access::ReadOnly ? Database::Open::ReadOnly
                                                             : Database::Open::Immutable;
    m_db = std::make_unique<Database>(QFile::encodeName(m_path).toStdString(), mode);
    m_db->setBusyTimeout(kBusyTimeout, m_giveUp);
    return lookAtSchema(*m_db);
}

std::optional<SchemaLook> BulletinStore::openToRead(Access access)
{
    SchemaLook look{};
    try {
        try {
            look = connect(access);
        } catch (const Failure &failure) {
            // A store in WAL mode is read through an index made beside it, which a read-only
            // folder cannot take: it is then read as it stands, unless a WAL with commits of its
            // own waits beside it (without them the file may be older than what was kept, or
            // halfway through taking them in).
            const bool noIndex = failure.fault() == Fault::ReadOnly || failure.fault() == Fault::CannotOpen;
            if (access != Access::ReadOnly || !noIndex || walWaitsBeside())
                throw;
            look = connect(Access::AsItStands);
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
        m_db.reset();
        return std::nullopt;
    }
    switch (look.kind) {
    case SchemaLook::Kind::Known:
        return look;
    case SchemaLook::Kind::Later:
        // A later Selvoran's store: its schema may mean something else; left untouched.
        m_problem = QStringLiteral("Bülten deposu Selvoran'ın daha yeni bir sürümünden: %1")
                        .arg(QDir::toNativeSeparators(m_path));
        break;
    case SchemaLook::Kind::Foreign:
        // Something the program did not make could run with its statements, or mean what the
        // program cannot tell: the file is not used, and left as it is for the user to look at.
        m_problem = problemText(Fault::Corrupt, false, m_path);
        break;
    }
    m_db.reset();
    return std::nullopt;
}

void BulletinStore::prepareToWrite()
{
    // WAL: readers never wait for a writer, and a writer never for readers. The switch to it
    // (made once, when the file is new) needs the file to itself, and SQLite may refuse it at
    // once, without waiting, while another window makes the same file: tried again until the
    // busy timeout. Each commit is synced to the disk before it counts as done.
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        try {
            if (m_db->queryText("PRAGMA journal_mode") != "wal" && m_db->queryText("PRAGMA journal_mode=WAL") != "wal")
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
}

bool BulletinStore::migrate()
{
    if (m_db->userVersion() == kSchemaVersion)
        return true;
    Transaction transaction(*m_db);
    // Read again under the write lock: another window may have brought it up to date meanwhile.
    const int version = m_db->userVersion();
    if (version > kSchemaVersion) {
        m_problem = QStringLiteral("Bülten deposu Selvoran'ın daha yeni bir sürümünden: %1")
                        .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    runSchemaSteps(*m_db, version);
    transaction.commit();
    return true;
}

bool BulletinStore::legacyTakenIn()
{
    Statement setting = m_db->prepare("SELECT 1 FROM setting WHERE name = ?");
    setting.bind(1, std::string_view(kLegacyTakenIn));
    return setting.step();
}

void BulletinStore::importLegacy(const QString &legacyFolder)
{
    // Taken in once in the store's life: files that stay (they could not be removed) are not
    // read again at every opening, nor said again.
    try {
        if (legacyTakenIn())
            return;
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
        return;
    }
    LegacyCache legacy(legacyFolder);
    const std::vector<QDate> days = legacy.dates();
    const platform::text::FormatSettings format = platform::text::feedFormat();
    std::vector<BulletinToKeep> bulletins;
    for (QDate day : days) {
        const std::optional<std::string> bytes = legacy.load(day);
        if (!bytes)
            continue;
        try {
            RatesDocument rates = readRates(*bytes, format);
            // The rules for what is kept hold for what was kept before them too.
            if (mayKeep(day, rates, QDate::currentDate()))
                bulletins.push_back({day, std::move(rates)});
        } catch (const platform::Exception &) {
            // A file that does not read as rates is of no use: it goes with the rest.
        }
    }
    try {
        Transaction transaction(*m_db);
        // Another window may have taken them in meanwhile; it removes the files too.
        if (legacyTakenIn())
            return;
        put(bulletins);
        Statement mark = m_db->prepare("INSERT OR REPLACE INTO setting(name, value) VALUES(?, 1)");
        mark.bind(1, std::string_view(kLegacyTakenIn));
        mark.step();
        transaction.commit();
    } catch (const Failure &failure) {
        fail(failure, Action::Write);
        return; // the files stay for the next start
    }
    bool removed = true;
    for (QDate day : days)
        removed = legacy.remove(day) && removed;
    if (!removed && m_problem.isEmpty())
        m_problem = QStringLiteral("Eski önbellek dosyaları silinemedi: %1").arg(QDir::toNativeSeparators(legacy.folder()));
}

void BulletinStore::put(const std::vector<BulletinToKeep> &bulletins)
{
    Statement clearRates = m_db->prepare("DELETE FROM rate WHERE day = ?");
    Statement putBulletin = m_db->prepare("INSERT OR REPLACE INTO bulletin(day, tarih, bulten_no) VALUES(?, ?, ?)");
    Statement clearNone = m_db->prepare("DELETE FROM no_bulletin WHERE day = ?");
    Statement putRate = m_db->prepare("INSERT INTO rate(day, position, " + rateColumns()
                                      + ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const BulletinToKeep &bulletin : bulletins) {
        const std::int64_t day = dayNumber(bulletin.day);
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
}

bool BulletinStore::store(QDate day, const RatesDocument &rates, QDate today)
{
    return storeAll({BulletinToKeep{day, rates}}, today);
}

bool BulletinStore::storeAll(const std::vector<BulletinToKeep> &bulletins, QDate today)
{
    for (const BulletinToKeep &bulletin : bulletins) {
        if (!mayKeep(bulletin.day, bulletin.rates, today))
            return false;
    }
    if (!mayWrite())
        return false;
    try {
        Transaction transaction(*m_db);
        put(bulletins);
        transaction.commit();
        return true;
    } catch (const Failure &failure) {
        fail(failure, Action::Write);
        return false;
    }
}

bool BulletinStore::recordNoBulletin(QDate day, QDate today)
{
    if (!day.isValid() || day > today.addDays(-2) || !mayWrite())
        return false;
    try {
        Statement record =
            m_db->prepare("INSERT OR IGNORE INTO no_bulletin(day) SELECT ?1 WHERE NOT EXISTS"
                          " (SELECT 1 FROM bulletin WHERE day = ?1)");
        record.bind(1, dayNumber(day));
        record.step();
    } catch (const Failure &failure) {
        fail(failure, Action::Write);
        return false;
    }
    return dayKept(day) == DayKept::NoBulletin;
}

std::optional<RatesDocument> BulletinStore::load(QDate day)
{
    if (!m_db || !day.isValid())
        return std::nullopt;
    try {
        Statement bulletin = m_db->prepare("SELECT tarih, bulten_no FROM bulletin WHERE day = ?");
        bulletin.bind(1, dayNumber(day));
        if (!bulletin.step() || !namesItsDay(dayNumber(day), bulletin.text(0)))
            return std::nullopt;
        RatesDocument rates;
        rates.bulletin.tarih = cleanText(bulletin.text(0), kBulletinTextChars);
        rates.bulletin.bultenNo = cleanText(bulletin.text(1), kBulletinTextChars);
        Statement rows = m_db->prepare("SELECT " + rateColumns() + " FROM rate WHERE day = ? ORDER BY position");
        rows.bind(1, dayNumber(day));
        while (rows.step()) {
            auto &row = rates.rows.emplace_back();
            for (const RateColumnDef &column : kRateColumns)
                row[column.id] = valueOf(rows, column.id, column);
        }
        if (rates.rows.empty()) // a bulletin row alone was never kept
            return std::nullopt;
        return rates;
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
        return std::nullopt;
    }
}

QDate BulletinStore::firstServedDay(std::string_view sql, std::int64_t from, std::int64_t to)
{
    if (!m_db)
        return {};
    try {
        Statement days = m_db->prepare(sql);
        days.bind(1, from);
        days.bind(2, to);
        while (days.step()) {
            if (namesItsDay(days.int64(0), days.text(1)))
                return dayOf(days.int64(0));
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
    }
    return {};
}

QDate BulletinStore::newestDay(QDate until)
{
    return firstServedDay(std::string("SELECT day, tarih FROM bulletin WHERE day BETWEEN ? AND ? AND ") + kHasRates
                              + " ORDER BY day DESC",
                          std::numeric_limits<std::int64_t>::min(),
                          until.isValid() ? dayNumber(until) : std::numeric_limits<std::int64_t>::max());
}

QDate BulletinStore::oldestDay(QDate from, QDate until)
{
    if (!from.isValid() || !until.isValid())
        return {};
    return firstServedDay(std::string("SELECT day, tarih FROM bulletin WHERE day BETWEEN ? AND ? AND ") + kHasRates
                              + " ORDER BY day",
                          dayNumber(from), dayNumber(until));
}

bool BulletinStore::remove(QDate day)
{
    if (!day.isValid())
        return true;
    if (!mayWrite())
        return m_db == nullptr; // refused in a read-only store while it holds bulletins
    try {
        Transaction transaction(*m_db);
        for (const char *sql : {"DELETE FROM rate WHERE day = ?", "DELETE FROM bulletin WHERE day = ?"}) {
            Statement statement = m_db->prepare(sql);
            statement.bind(1, dayNumber(day));
            statement.step();
        }
        transaction.commit();
        return true;
    } catch (const Failure &failure) {
        fail(failure, Action::Write);
        return false;
    }
}

std::vector<QDate> BulletinStore::dates()
{
    std::vector<QDate> days;
    if (!m_db)
        return days;
    try {
        Statement all = m_db->prepare(std::string("SELECT day, tarih FROM bulletin WHERE ") + kHasRates
                                      + " ORDER BY day DESC");
        while (all.step()) {
            if (namesItsDay(all.int64(0), all.text(1)))
                days.push_back(dayOf(all.int64(0)));
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
        days.clear();
    }
    return days;
}

DayKept BulletinStore::dayKept(QDate day)
{
    const std::vector<DayKept> kept = daysKept(day, day);
    return kept.empty() ? DayKept::Unknown : kept.front();
}

std::vector<DayKept> BulletinStore::daysKept(QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    std::vector<DayKept> kept(static_cast<std::size_t>(from.daysTo(to) + 1), DayKept::Unknown);
    if (!m_db)
        return kept;
    try {
        // A bulletin that may not be served is not known: its day is asked again, and the
        // bulletin that comes takes its place.
        Statement known = m_db->prepare(std::string("SELECT day, tarih FROM bulletin WHERE day BETWEEN ?1 AND ?2 AND ")
                                        + kHasRates
                                        + " UNION ALL SELECT day, NULL FROM no_bulletin WHERE day BETWEEN ?1 AND ?2");
        known.bind(1, dayNumber(from));
        known.bind(2, dayNumber(to));
        while (known.step()) {
            const std::int64_t day = known.int64(0);
            const auto index = static_cast<std::size_t>(day - dayNumber(from));
            if (known.isNull(1)) {
                // A bulletin outweighs a "none" recorded before it came out.
                if (kept[index] != DayKept::Bulletin)
                    kept[index] = DayKept::NoBulletin;
            } else if (namesItsDay(day, known.text(1))) {
                kept[index] = DayKept::Bulletin;
            }
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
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
        // Rates count only under their bulletin's row, and only where it may be served.
        Statement rows = m_db->prepare("SELECT rate.day, bulletin.tarih, rate." + std::string(kStoreColumns[Birim])
                                       + ", " + rateColumns(DovizAlis, "rate.")
                                       + " FROM rate JOIN bulletin ON bulletin.day = rate.day"
                                         " WHERE rate.code = ? AND rate.day BETWEEN ? AND ?"
                                         " ORDER BY rate.day DESC, rate.position");
        rows.bind(1, code);
        rows.bind(2, dayNumber(from));
        rows.bind(3, dayNumber(to));
        while (rows.step()) {
            const QDate day = dayOf(rows.int64(0));
            if ((!days.empty() && days.back().day == day) || !namesItsDay(rows.int64(0), rows.text(1)))
                continue;
            CurrencyDay &entry = days.emplace_back();
            entry.day = day;
            entry.unit = valueOf(rows, 2, kRateColumns[Birim]);
            for (std::size_t k = 0; k < kRateKinds.size(); ++k)
                entry.rates[k] = valueOf(rows, 3 + static_cast<int>(k), kRateColumns[kRateKinds[k]]);
        }
    } catch (const Failure &failure) {
        fail(failure, Action::Read);
        days.clear();
    }
    return days;
}

bool worthKeeping(const RatesDocument &rates)
{
    return !rates.rows.empty();
}

QDate latestKeptDay(QDate today)
{
    return today.addDays(1);
}
