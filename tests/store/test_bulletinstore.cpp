// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/keptrates.h"
#include "store/legacycache.h"
#include "rates/ratereader.h"
#include "platform/sql/database.h"
#include "platform/text/formatsettings.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/permissionsbind.h"

void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using platform::data::Value;

const QDate kToday(2026, 9, 30);
const QDate kDay(2026, 9, 28); // the fixture's bulletin day

RatesDocument fixtureRates()
{
    return readRates(testsupport::readFixture("today.xml"), platform::text::feedFormat());
}

// A bulletin of `day` whose USD rate is `usd`, with the cells a store could spoil: a null unit,
// a negative zero, the smallest and the highest rate read back, Turkish letters, a name of the
// longest length read back whose last character takes two bytes.
RatesDocument ratesOf(QDate day, double usd = 48.9008)
{
    RatesDocument rates;
    rates.bulletin = {day.toString(u"dd.MM.yyyy").toStdString(), day.toString(u"yyyy/MMdd").toStdString()};
    rates.rows.push_back({Value(std::string("USD")), Value(std::int32_t{1}), Value(std::string("ABD DOLARI")),
                          Value(usd), Value(usd + 0.1), Value(), Value(-0.0)});
    std::string longName(99, 'Y');
    longName += "\xC4\xB0";
    rates.rows.push_back({Value(std::string("JPY")), Value(), Value(std::string("JAPON YEN\xC4\xB0")), Value(30.5),
                          Value(1e-300), Value(0.0), Value(1e9)});
    rates.rows.push_back({Value(std::string("XYZ")), Value(std::int32_t{100}), Value(longName), Value(), Value(),
                          Value(), Value()});
    return rates;
}

// Equal value for value: a double bit for bit (0.0 is not -0.0), a null only to a null.
bool sameValue(const Value &a, const Value &b)
{
    if (a.index() != b.index())
        return false;
    if (const auto *x = std::get_if<double>(&a))
        return std::memcmp(x, &std::get<double>(b), sizeof *x) == 0;
    return a == b;
}

void expectSameRates(const RatesDocument &got, const RatesDocument &expected)
{
    EXPECT_EQ(got.bulletin.tarih, expected.bulletin.tarih);
    EXPECT_EQ(got.bulletin.bultenNo, expected.bulletin.bultenNo);
    ASSERT_EQ(got.rows.size(), expected.rows.size());
    for (std::size_t row = 0; row < got.rows.size(); ++row) {
        for (std::size_t column = 0; column < kRateColumnCount; ++column)
            EXPECT_TRUE(sameValue(got.rows[row][column], expected.rows[row][column])) << row << ", " << column;
    }
}

using testsupport::readFile;
using testsupport::writeFile;

class BulletinStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    // The store lies in a folder of its own, which it makes.
    QString path() const { return m_root.filePath(QStringLiteral("data/Selvoran/bulletins.sqlite")); }
    QString legacy() const { return m_root.filePath(QStringLiteral("cache")); }

    QTemporaryDir m_root;
};

TEST_F(BulletinStoreTest, GivesBackEachDayAsItWasKeptValueForValue)
{
    const RatesDocument fixture = fixtureRates();
    {
        BulletinStore store(path());
        ASSERT_TRUE(store.usable()) << store.problem().toStdString();
        EXPECT_FALSE(store.load(kDay));
        EXPECT_FALSE(store.newestDay().isValid());
        ASSERT_TRUE(store.store(kDay, fixture, kToday));
        ASSERT_TRUE(store.store(kDay.addDays(-3), ratesOf(kDay.addDays(-3)), kToday));
        ASSERT_TRUE(store.store(kDay.addDays(-1), ratesOf(kDay.addDays(-1)), kToday));
    }

    // Another connection (the next run of the program) finds them.
    BulletinStore store(path());
    std::optional<RatesDocument> loaded = store.load(kDay);
    ASSERT_TRUE(loaded);
    expectSameRates(*loaded, fixture);
    loaded = store.load(kDay.addDays(-3));
    ASSERT_TRUE(loaded);
    expectSameRates(*loaded, ratesOf(kDay.addDays(-3)));
    EXPECT_FALSE(store.load(kDay.addDays(-2)));
    EXPECT_EQ(store.dates(), std::vector<QDate>({kDay, kDay.addDays(-1), kDay.addDays(-3)}));
    EXPECT_EQ(store.newestDay(), kDay);
    EXPECT_TRUE(store.problem().isEmpty());

    // A day stored again is replaced whole: no row of the old one stays.
    RatesDocument shorter = ratesOf(kDay.addDays(-1), 50.0);
    shorter.rows.pop_back();
    ASSERT_TRUE(store.store(kDay.addDays(-1), shorter, kToday));
    expectSameRates(*store.load(kDay.addDays(-1)), shorter);

    EXPECT_TRUE(store.remove(kDay));
    EXPECT_FALSE(store.load(kDay));
    EXPECT_EQ(store.newestDay(), kDay.addDays(-1));
    EXPECT_TRUE(store.remove(kDay)); // nothing kept for it: nothing to do

    // The schema's version and the journal that lets two windows share the file.
    platform::sql::Database db(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadWrite);
    EXPECT_EQ(db.userVersion(), BulletinStore::kSchemaVersion);
    EXPECT_EQ(db.queryText("PRAGMA journal_mode"), "wal");
}

// Days an earlier Selvoran recorded as having no bulletin on a 404 alone are forgotten by the
// update, unless a kept bulletin soon after them shows that the archive was serving.
TEST_F(BulletinStoreTest, UpdateForgetsDaysWithoutABulletinThatNoLaterBulletinBacks)
{
    {
        BulletinStore made(path());
        ASSERT_TRUE(made.store(kDay, ratesOf(kDay), kToday));
    }
    {
        // The store as version 1 left it: without the settings that came later.
        platform::sql::Database db(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadWrite);
        for (QDate day : {kDay.addDays(-3), kDay.addDays(-15), kDay.addDays(-16), kDay.addDays(-400), kDay.addDays(2)})
            db.exec("INSERT INTO no_bulletin(day) VALUES(" + std::to_string(day.toJulianDay()) + ")");
        db.exec("DROP TABLE setting");
        db.setUserVersion(1);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    BulletinStore store(path());
    EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
    EXPECT_EQ(store.dayKept(kDay.addDays(-3)), DayKept::NoBulletin);
    EXPECT_EQ(store.dayKept(kDay.addDays(-15)), DayKept::NoBulletin);
    EXPECT_EQ(store.dayKept(kDay.addDays(-16)), DayKept::Unknown);
    EXPECT_EQ(store.dayKept(kDay.addDays(-400)), DayKept::Unknown);
    EXPECT_EQ(store.dayKept(kDay.addDays(2)), DayKept::Unknown);
    EXPECT_EQ(store.dayKept(kDay), DayKept::Bulletin);
    platform::sql::Database db(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadOnly);
    EXPECT_EQ(db.userVersion(), BulletinStore::kSchemaVersion);
}

TEST_F(BulletinStoreTest, KeepsOnlyABulletinUnderItsOwnDayAndNeverAFutureOne)
{
    BulletinStore store(path());
    struct Case
    {
        const char *name;
        QDate day;
        RatesDocument rates;
    };
    RatesDocument noTarih = ratesOf(kDay);
    noTarih.bulletin.tarih.clear();
    RatesDocument noRates = ratesOf(kDay);
    noRates.rows.clear();
    const Case refused[] = {
        {"invalid day", QDate(), ratesOf(kDay)},
        {"Tarih of another day", kDay.addDays(-1), ratesOf(kDay)},
        {"no Tarih", kDay, noTarih},
        {"no rates", kDay, noRates},
        {"after tomorrow", kToday.addDays(2), ratesOf(kToday.addDays(2))},
    };
    for (const Case &c : refused) {
        EXPECT_FALSE(store.store(c.day, c.rates, kToday)) << c.name;
        // One refused bulletin refuses the whole batch: none of it is kept.
        EXPECT_FALSE(store.storeAll({{kDay, ratesOf(kDay)}, {c.day, c.rates}}, kToday)) << c.name;
    }
    EXPECT_TRUE(store.dates().empty());
    EXPECT_TRUE(store.problem().isEmpty());
    // Tomorrow's is kept: the bank's clock may be ahead of this one.
    EXPECT_TRUE(store.store(kToday.addDays(1), ratesOf(kToday.addDays(1)), kToday));
}

TEST_F(BulletinStoreTest, RecordsDaysWithoutABulletinOnceTheyAreTwoDaysOld)
{
    BulletinStore store(path());
    struct Case
    {
        QDate day;
        bool recorded;
    };
    const Case cases[] = {
        {kToday, false},              // not out yet, maybe
        {kToday.addDays(-1), false},  // yesterday's may be late too
        {kToday.addDays(-2), true},
        {QDate(1996, 1, 1), true},
        {kToday.addDays(1), false},
        {QDate(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store.recordNoBulletin(c.day, kToday), c.recorded) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(store.dayKept(c.day), c.recorded ? DayKept::NoBulletin : DayKept::Unknown);
    }

    // A bulletin that comes out after all takes the day over; a "none" never overrides one.
    ASSERT_TRUE(store.store(kToday.addDays(-2), ratesOf(kToday.addDays(-2)), kToday));
    EXPECT_EQ(store.dayKept(kToday.addDays(-2)), DayKept::Bulletin);
    EXPECT_FALSE(store.recordNoBulletin(kToday.addDays(-2), kToday));
    EXPECT_EQ(store.dayKept(kToday.addDays(-2)), DayKept::Bulletin);

    ASSERT_TRUE(store.recordNoBulletin(kToday.addDays(-5), kToday));
    EXPECT_EQ(store.daysKept(kToday.addDays(-6), kToday),
              std::vector<DayKept>({DayKept::Unknown, DayKept::NoBulletin, DayKept::Unknown, DayKept::Unknown,
                                    DayKept::Bulletin, DayKept::Unknown, DayKept::Unknown}));
}

TEST_F(BulletinStoreTest, GivesACurrencysHistoryNewestFirst)
{
    BulletinStore store(path());
    const QDate first(2026, 9, 21);
    for (int i = 0; i < 5; ++i) {
        RatesDocument rates = ratesOf(first.addDays(i), 40.0 + i);
        if (i == 2) // a bulletin with USD twice: its first row counts
            rates.rows.push_back(ratesOf(first.addDays(i), 99.0).rows.front());
        ASSERT_TRUE(store.store(first.addDays(i), rates, kToday));
    }
    const std::vector<CurrencyDay> usd = store.history("USD", first.addDays(1), first.addDays(3));
    ASSERT_EQ(usd.size(), 3U);
    for (std::size_t k = 0; k < usd.size(); ++k) {
        EXPECT_EQ(usd[k].day, first.addDays(3 - static_cast<int>(k)));
        EXPECT_EQ(usd[k].unit, Value(std::int32_t{1}));
        EXPECT_EQ(usd[k].rates[0], Value(40.0 + 3 - static_cast<double>(k)));
        EXPECT_EQ(usd[k].rates[2], Value());
    }
    EXPECT_TRUE(store.history("EUR", first, kToday).empty());
    EXPECT_EQ(store.history("JPY", first, kToday).front().unit, Value());
}

TEST_F(BulletinStoreTest, TakesInTheOldCacheFilesThenRemovesThem)
{
    ASSERT_TRUE(QDir().mkpath(legacy()));
    const QString fixture = QString::fromStdString(testsupport::readFixture("today.xml"));
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(writeFile(QDir(legacy()).filePath(name), bytes));
    };
    put(QStringLiteral("2026-09-28.xml"), fixture.toUtf8());
    // Another day's bulletin under the name of the 27th, a future one, one that is no rates
    // document, one with no rates and one too large to be a bulletin: all go, none is kept.
    put(QStringLiteral("2026-09-27.xml"), fixture.toUtf8());
    const QDate future = QDate::currentDate().addDays(2);
    put(LegacyCache::fileNameOf(future),
        QString(fixture).replace(QStringLiteral("28.09.2026"), future.toString(u"dd.MM.yyyy")).toUtf8());
    put(QStringLiteral("2026-09-25.xml"), "<html>Bak\xc4\xb1mday\xc4\xb1z</html>");
    put(QStringLiteral("2026-09-24.xml"), "<Tarih_Date Tarih=\"24.09.2026\"></Tarih_Date>");
    put(QStringLiteral("2026-09-23.xml"),
        QString(fixture).replace(QStringLiteral("28.09.2026"), QStringLiteral("23.09.2026")).toUtf8() + QByteArray(17 << 20, ' '));
    // Not the cache's: left alone.
    put(QStringLiteral("notes.txt"), "notes");
    put(QStringLiteral("2026-09-22.xml.bak"), fixture.toUtf8());

    {
        // An unwritable store takes nothing in, and the files stay for the next start.
        testsupport::PermissionsBind permissions;
        const QString locked = m_root.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        BulletinStore unwritable(QDir(locked).filePath(QStringLiteral("bulletins.sqlite")), legacy());
        EXPECT_FALSE(unwritable.usable());
        EXPECT_EQ(LegacyCache(legacy()).dates().size(), 6U);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (testsupport::PermissionsBind permissions; permissions.applied()) {
        // Files that cannot be removed are taken in, stay, and are said to stay.
        ASSERT_TRUE(QFile::setPermissions(legacy(), QFile::ReadOwner | QFile::ExeOwner));
        const QString elsewherePath = m_root.filePath(QStringLiteral("elsewhere.sqlite"));
        {
            BulletinStore elsewhere(elsewherePath, legacy());
            EXPECT_EQ(elsewhere.dates(), std::vector<QDate>{kDay});
            EXPECT_EQ(elsewhere.problem(),
                      QStringLiteral("Eski önbellek dosyaları silinemedi: %1").arg(QDir::toNativeSeparators(legacy())));
            ASSERT_TRUE(elsewhere.remove(kDay));
        }
        // Once: the store remembers having taken them in, so the next start neither reads them
        // again (the day let go stays gone) nor says again that they stay.
        BulletinStore again(elsewherePath, legacy());
        QFile::setPermissions(legacy(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(again.problem(), QString());
        EXPECT_TRUE(again.dates().empty());
        EXPECT_EQ(LegacyCache(legacy()).dates().size(), 6U);
    }

    BulletinStore store(path(), legacy());
    ASSERT_TRUE(store.usable());
    EXPECT_EQ(store.dates(), std::vector<QDate>{kDay});
    expectSameRates(*store.load(kDay), fixtureRates());
    EXPECT_TRUE(LegacyCache(legacy()).dates().empty());
    EXPECT_EQ(QDir(legacy()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("2026-09-22.xml.bak"), QStringLiteral("notes.txt")}));
    EXPECT_EQ(readFile(QDir(legacy()).filePath(QStringLiteral("notes.txt"))), "notes");
}

// Each trouble the store can be in: the window gets an empty answer and one line saying what is
// wrong, never an exception; the file is left as it was.
struct FaultCase
{
    const char *name;
    std::function<void(const QString &path)> prepare;
    QString problem; // %1: the store's path
    bool readable;   // what was kept before can still be read
};

std::ostream &operator<<(std::ostream &os, const FaultCase &c)
{
    return os << c.name;
}

class StoreFaults : public BulletinStoreTest, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(StoreFaults, LeaveTheAnswersEmptyAndSayWhatWentWrong)
{
    const FaultCase &c = GetParam();
    c.prepare(path());
    const QByteArray before = readFile(path());

    testsupport::PermissionsBind permissions;
    std::optional<platform::sql::Database> holder; // another window in the middle of a write
    std::optional<platform::sql::Transaction> held;
    if (QByteArray(c.name) == "Locked") {
        holder.emplace(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadWrite);
        held.emplace(*holder);
    }
    std::atomic<bool> giveUp{false};
    std::thread stop;
    if (held) // the wait would last the busy timeout; the test gives it up sooner
        stop = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            giveUp = true;
        });

    BulletinStore store(path(), QString(), &giveUp);
    EXPECT_FALSE(store.store(kDay, ratesOf(kDay), kToday));
    if (stop.joinable())
        stop.join();
    // A writer in another window holds up no reader.
    EXPECT_EQ(store.load(kDay.addDays(-1)).has_value(), c.readable);
    EXPECT_EQ(store.history("USD", kDay.addDays(-10), kDay).size(), c.readable ? 2U : 0U);
    EXPECT_FALSE(store.recordNoBulletin(kDay.addDays(-7), kToday));
    const QString problem = c.problem.contains(u"%1") ? c.problem.arg(QDir::toNativeSeparators(path())) : c.problem;
    EXPECT_EQ(store.problem(), problem);
    held.reset();
    EXPECT_EQ(readFile(path()), before);
}

// A store of two bulletins, the 26th and 27th; its WAL folded into the file.
void makeStore(const QString &path)
{
    {
        BulletinStore store(path);
        ASSERT_TRUE(store.store(kDay.addDays(-1), ratesOf(kDay.addDays(-1)), kToday));
        ASSERT_TRUE(store.store(kDay.addDays(-2), ratesOf(kDay.addDays(-2)), kToday));
    }
    platform::sql::Database db(QFile::encodeName(path).toStdString(), platform::sql::Database::Open::ReadWrite);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, StoreFaults,
    testing::Values(
        FaultCase{"Garbage",
                  [](const QString &path) {
                      QDir().mkpath(QFileInfo(path).absolutePath());
                      QByteArray garbage;
                      for (int i = 0; i < 20000; ++i)
                          garbage += static_cast<char>((i * 7919) % 251);
                      writeFile(path, garbage);
                  },
                  QStringLiteral("Bülten deposu bozuk, kullanılamıyor: %1"), false},
        FaultCase{"Truncated",
                  [](const QString &path) {
                      makeStore(path);
                      QFile file(path);
                      file.resize(file.size() / 2);
                  },
                  QStringLiteral("Bülten deposu bozuk, kullanılamıyor: %1"), false},
        FaultCase{"ReadOnlyFolder",
                  [](const QString &path) {
                      makeStore(path);
                      QFile::setPermissions(path, QFile::ReadOwner);
                      QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
                  },
                  QStringLiteral("Bülten deposuna yazılamıyor: %1"), true},
        FaultCase{"Locked", makeStore,
                  QStringLiteral("Bülten deposu başka bir program tarafından kilitli; bültenler kaydedilemedi."), true},
        FaultCase{"NewerSchema",
                  [](const QString &path) {
                      makeStore(path);
                      platform::sql::Database db(QFile::encodeName(path).toStdString(),
                                                 platform::sql::Database::Open::ReadWrite);
                      db.setUserVersion(BulletinStore::kSchemaVersion + 1);
                      db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
                  },
                  QStringLiteral("Bülten deposu Selvoran'ın daha yeni bir sürümünden: %1"), false}),
    [](const testing::TestParamInfo<FaultCase> &param) { return std::string(param.param.name); });

// Runs `sql` on the store at `path` as another program would, its WAL folded into the file.
void plant(const QString &path, const std::string &sql)
{
    platform::sql::Database db(QFile::encodeName(path).toStdString(), platform::sql::Database::Open::ReadWrite);
    db.exec(sql);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Everything in `folder`: names and bytes.
QStringList folderContents(const QString &folder)
{
    QStringList contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        contents << name + u'=' + QString::fromLatin1(readFile(QDir(folder).filePath(name)).toHex());
    return contents;
}

// A store whose schema holds what the program never made is damaged whatever else it holds: it
// answers nothing, keeps nothing, and its opening changes nothing in it (no new schema, no
// journal switch, nothing left beside it).
TEST_F(BulletinStoreTest, AStoreHoldingWhatTheProgramDidNotMakeIsDamagedAndLeftAsItIs)
{
    struct Case
    {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"a trigger", "CREATE TRIGGER watch AFTER INSERT ON rate BEGIN DELETE FROM bulletin; END"},
        {"a view", "CREATE VIEW everything AS SELECT * FROM rate"},
        {"an unknown table", "CREATE TABLE notes(text)"},
        {"an unknown index", "CREATE INDEX rate_by_name ON rate(name)"},
        {"a known table made another way",
         "DROP TABLE no_bulletin; CREATE TABLE no_bulletin(day INTEGER PRIMARY KEY, seen DEFAULT (random()))"},
        {"another program's database at version 0",
         "DROP TABLE rate; DROP TABLE bulletin; DROP TABLE no_bulletin; DROP TABLE setting;"
         " PRAGMA user_version = 0; CREATE TABLE bulletin(x)"},
        {"a version below 0", "PRAGMA user_version = -1"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString store = m_root.filePath(QStringLiteral("planted-%1/bulletins.sqlite").arg(n++));
        makeStore(store);
        plant(store, c.sql);
        const QStringList before = folderContents(QFileInfo(store).absolutePath());

        QStringList said;
        {
            BulletinKeeper keeper(store, QString(), [&](const QString &problem) { said << problem; });
            const std::unique_ptr<BulletinStore> opened = keeper.openStore();
            EXPECT_FALSE(opened->usable());
            EXPECT_FALSE(opened->load(kDay.addDays(-1)));
            EXPECT_TRUE(opened->dates().empty());
            EXPECT_TRUE(opened->history("USD", kDay.addDays(-10), kDay).empty());
            keeper.keep(kDay, ratesOf(kDay));
            keeper.keepNoBulletin(kDay.addDays(-10));
            keeper.waitUntilWritten();
            keeper.silence();
        }
        EXPECT_EQ(said, QStringList{QStringLiteral("Bülten deposu bozuk, kullanılamıyor: %1")
                                        .arg(QDir::toNativeSeparators(store))});
        EXPECT_EQ(folderContents(QFileInfo(store).absolutePath()), before);
    }
}

// What a store written by something else may hold, read back as only what the program could have
// kept: a bulletin is served under its own day only, with its rates; a rate without its
// bulletin's row is no history; a value the bank never quotes is missing, never 0; a text shows
// as the rows show the bank's.
TEST_F(BulletinStoreTest, ReadsBackOnlyWhatCouldHaveBeenKept)
{
    const QDate withValues(2025, 12, 3); // a bulletin planted row by row, one case a row
    const QDate alone(2025, 12, 4);      // a bulletin row without rates
    const QDate good(2025, 12, 5);
    const QDate otherTarih(2025, 12, 7); // its Tarih names 07.12.2099
    const QDate orphan(2025, 12, 8);     // rates without a bulletin row
    {
        BulletinStore made(path());
        ASSERT_TRUE(made.store(good, ratesOf(good), kToday));
    }
    const auto day = [](QDate d) { return std::to_string(d.toJulianDay()); };
    const std::string copyRates = "INSERT INTO rate SELECT %1, position, code, unit, name, forex_buying, forex_selling,"
                                  " banknote_buying, banknote_selling FROM rate WHERE day = " + day(good) + ";";
    const auto copyTo = [&](QDate d) { return QString::fromStdString(copyRates).arg(d.toJulianDay()).toStdString(); };
    std::string sql = "INSERT INTO bulletin VALUES(" + day(otherTarih) + ", '07.12.2099', '2099/1');"
                      + copyTo(otherTarih) + copyTo(orphan) + "INSERT INTO bulletin VALUES(" + day(alone)
                      + ", '04.12.2025', '2025/232');" + "INSERT INTO bulletin VALUES(" + day(withValues)
                      + ", '03.12.2025', '2025/' || char(27) || '[31m' || char(8238) || '231');";

    struct Case
    {
        RateColumn column;
        std::string literal; // as SQL writes it
        Value expected;
    };
    std::string longName = "'";
    for (int i = 0; i < 99; ++i)
        longName += "\xC5\x9E"; // Ş
    longName += "\xC4\x9E\xC3\x9C'"; // ĞÜ
    const Case cases[] = {
        // Rates: only a number a currency may have. SQLite keeps no NaN (it binds one as null):
        // a planted one is a text.
        {DovizAlis, "48.9008", Value(48.9008)},
        {DovizAlis, "0.0", Value(0.0)},
        {DovizAlis, "7", Value(7.0)},
        {DovizAlis, "1000000000.0", Value(1e9)},
        {DovizAlis, "1000000000.5", Value()},
        {DovizSatis, "9e999", Value()},
        {DovizSatis, "-9e999", Value()},
        {EfektifAlis, "-0.5", Value()},
        {EfektifAlis, "'NaN'", Value()},
        {EfektifSatis, "'48.9008'", Value()},
        {EfektifSatis, "X'3438'", Value()},
        {EfektifSatis, "NULL", Value()},
        // Units: whole numbers within 32 bits.
        {Birim, "100", Value(std::int32_t{100})},
        {Birim, "1.5", Value()},
        {Birim, "'1'", Value()},
        {Birim, "4294967296", Value()},
        // Texts: whole characters, no controls, no direction marks, cut to the column's size.
        {DovizCinsi, "'ABD' || char(10) || char(13) || char(9) || ' DOLARI' || char(127) || char(133)",
         Value(std::string("ABD DOLARI"))},
        {DovizCinsi, "char(8238) || 'RALOD' || char(8294) || 'X' || char(8297) || char(8207) || char(1564)",
         Value(std::string("RALODX"))},
        {DovizCinsi, "X'4B4FDE55'", Value(std::string("KO\xC5\x9EU"))}, // Windows-1254, as the reader takes it
        {DovizCinsi, longName, Value(std::string(longName.substr(1, 99 * 2)) + "\xC4\x9E")},
        {DovizKodu, "'U' || char(0) || 'S' || char(27) || 'D'", Value(std::string("USD"))},
        {DovizKodu, "'ABCDEFGHIJKL'", Value(std::string("ABCDEFGHIJ"))},
    };
    int position = 0;
    for (const Case &c : cases) {
        const std::string code = c.column == DovizKodu ? c.literal : "'C" + std::to_string(position) + "'";
        std::string columns = "day, position, code";
        std::string values = day(withValues) + ", " + std::to_string(position++) + ", " + code;
        if (c.column != DovizKodu) {
            static constexpr const char *kNames[] = {"code", "unit", "name", "forex_buying", "forex_selling",
                                                     "banknote_buying", "banknote_selling"};
            columns += std::string(", ") + kNames[c.column];
            values += ", " + c.literal;
        }
        sql += "INSERT INTO rate(" + columns + ") VALUES(" + values + ");";
    }
    plant(path(), sql);

    BulletinStore store(path());
    ASSERT_TRUE(store.usable()) << store.problem().toStdString();
    EXPECT_EQ(store.dates(), std::vector<QDate>({good, withValues}));
    EXPECT_EQ(store.newestDay(), good);
    EXPECT_FALSE(store.oldestDay(good.addDays(1), orphan).isValid());
    const std::optional<KeptRates> newest = newestKeptRates(store, kToday);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->day, good);
    EXPECT_FALSE(keptRates(store, otherTarih, kToday));
    EXPECT_FALSE(nearestKeptRates(store, otherTarih.addDays(-1), WalkDirection::Forward, kToday));
    EXPECT_FALSE(store.load(alone));
    // Days that may not be served are unknown, so that they are asked again.
    EXPECT_EQ(store.daysKept(withValues, orphan),
              std::vector<DayKept>({DayKept::Bulletin, DayKept::Unknown, DayKept::Bulletin, DayKept::Unknown,
                                    DayKept::Unknown, DayKept::Unknown}));
    const std::vector<CurrencyDay> usd = store.history("USD", withValues, orphan);
    ASSERT_EQ(usd.size(), 1U);
    EXPECT_EQ(usd.front().day, good);

    const std::optional<RatesDocument> planted = store.load(withValues);
    ASSERT_TRUE(planted);
    EXPECT_EQ(planted->bulletin.bultenNo, "2025/[31m231");
    ASSERT_EQ(planted->rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_TRUE(sameValue(planted->rows[i][c.column], c.expected)) << i << ": " << c.literal;
        const std::size_t kind = rateKindIndex(c.column);
        if (kind < kRateKinds.size()) { // the history reads rates by the same rules
            const std::vector<CurrencyDay> days = store.history("C" + std::to_string(i), withValues, withValues);
            ASSERT_EQ(days.size(), 1U) << i;
            EXPECT_TRUE(sameValue(days.front().rates[kind], c.expected)) << i << ": " << c.literal;
        }
    }
    EXPECT_EQ(store.problem(), QString());
}

// A store the user cannot write, root included (its rights bound): a read-only file in a
// read-only folder. Its days are served; every write is refused, the window told once; the old
// cache files wait for a store that can take them in; nothing in the folder changes.
TEST_F(BulletinStoreTest, AReadOnlyStoreServesItsDaysAndRefusesWritesInOneLine)
{
    makeStore(path());
    ASSERT_TRUE(QDir().mkpath(legacy()));
    ASSERT_TRUE(writeFile(QDir(legacy()).filePath(QStringLiteral("2026-09-28.xml")),
                          QByteArray::fromStdString(testsupport::readFixture("today.xml"))));
    const QString folder = QFileInfo(path()).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::ExeOther));
    const QStringList before = folderContents(folder);
    {
        testsupport::PermissionsBind permissions;
        ASSERT_TRUE(permissions.applied() || geteuid() != 0);
        {
            BulletinStore store(path(), legacy());
            EXPECT_TRUE(store.usable());
            EXPECT_TRUE(store.readOnly());
            EXPECT_EQ(store.problem(), QString());
            EXPECT_EQ(store.dates(), std::vector<QDate>({kDay.addDays(-1), kDay.addDays(-2)}));
            const std::optional<RatesDocument> kept = store.load(kDay.addDays(-1));
            ASSERT_TRUE(kept);
            expectSameRates(*kept, ratesOf(kDay.addDays(-1)));
            EXPECT_TRUE(keptRates(store, kDay.addDays(-2), kToday));
            EXPECT_EQ(store.history("USD", kDay.addDays(-10), kDay).size(), 2U);

            EXPECT_FALSE(store.store(kDay, ratesOf(kDay), kToday));
            EXPECT_EQ(store.problem(),
                      QStringLiteral("Bülten deposuna yazılamıyor: %1").arg(QDir::toNativeSeparators(path())));
            EXPECT_FALSE(store.recordNoBulletin(kDay.addDays(-10), kToday));
            EXPECT_FALSE(store.load(kDay));
            EXPECT_TRUE(store.load(kDay.addDays(-1)));
        }
        QStringList said;
        BulletinKeeper keeper(path(), legacy(), [&](const QString &problem) { said << problem; });
        for (int i = 0; i < 3; ++i) {
            keeper.keep(kDay, ratesOf(kDay));
            keeper.keepNoBulletin(kDay.addDays(-10 - i));
            keeper.waitUntilWritten();
        }
        keeper.silence();
        EXPECT_EQ(said, QStringList{QStringLiteral("Bülten deposuna yazılamıyor: %1").arg(QDir::toNativeSeparators(path()))});
    }
    EXPECT_EQ(folderContents(folder), before);
    EXPECT_EQ(LegacyCache(legacy()).dates(), std::vector<QDate>{kDay});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Windows and their runs open the store at the same moments, the first time included (the file,
// its journal mode and its schema are made then): every one of them gets a store to use.
TEST_F(BulletinStoreTest, ManyOpenAFreshStoreAtOnce)
{
    for (int round = 0; round < 5; ++round) {
        const QString fresh = m_root.filePath(QStringLiteral("fresh-%1/bulletins.sqlite").arg(round));
        constexpr int kOpeners = 8;
        std::atomic<int> waiting{kOpeners};
        std::vector<QString> problems(kOpeners);
        std::vector<bool> stored(kOpeners);
        std::vector<std::thread> openers;
        for (int i = 0; i < kOpeners; ++i)
            openers.emplace_back([&, i] {
                --waiting;
                while (waiting.load() > 0) {
                }
                BulletinStore store(fresh);
                const QDate day = kDay.addDays(-i);
                stored[static_cast<std::size_t>(i)] = store.store(day, ratesOf(day), kToday);
                problems[static_cast<std::size_t>(i)] = store.problem();
            });
        for (std::thread &opener : openers)
            opener.join();
        for (int i = 0; i < kOpeners; ++i) {
            EXPECT_EQ(problems[static_cast<std::size_t>(i)], QString()) << round << ", " << i;
            EXPECT_TRUE(stored[static_cast<std::size_t>(i)]) << round << ", " << i;
        }
        EXPECT_EQ(BulletinStore(fresh).dates().size(), std::size_t{kOpeners});
    }
}

// A reader going away (Esc, a closed window) gives up its wait for a lock another window holds:
// its store says nothing, while one that waited its time out says the store is locked.
TEST_F(BulletinStoreTest, AWaitGivenUpIsNoProblemToSay)
{
    makeStore(path());
    ASSERT_TRUE(QDir().mkpath(legacy()));
    ASSERT_TRUE(writeFile(QDir(legacy()).filePath(QStringLiteral("2026-09-28.xml")),
                          QByteArray::fromStdString(testsupport::readFixture("today.xml"))));
    platform::sql::Database holder(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadWrite);
    platform::sql::Transaction held(holder); // the old files' import must wait for it

    QStringList said;
    BulletinKeeper keeper(path(), legacy(), [&](const QString &problem) { said << problem; });
    const std::atomic<bool> givenUp{true};
    EXPECT_FALSE(keeper.openStore(&givenUp)->problem().isEmpty());
    EXPECT_EQ(said, QStringList());
    std::atomic<bool> later{false};
    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        later = true;
    });
    keeper.openStore(&later);
    stop.join();
    EXPECT_EQ(said, QStringList());
    keeper.openStore();
    EXPECT_EQ(said, QStringList{QStringLiteral("Bülten deposu başka bir program tarafından kilitli; "
                                               "bültenler kaydedilemedi.")});
    keeper.silence();
}

TEST_F(BulletinStoreTest, EmptyPathKeepsNothingWithoutAProblem)
{
    BulletinStore none{QString()};
    EXPECT_FALSE(none.usable());
    EXPECT_FALSE(none.store(kDay, ratesOf(kDay), kToday));
    EXPECT_TRUE(none.dates().empty());
    EXPECT_TRUE(none.problem().isEmpty());
}

} // namespace
