// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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

#include "bulletins/bulletinkeeper.h"
#include "bulletins/bulletinstore.h"
#include "bulletins/legacycache.h"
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
// a negative zero, Turkish letters, a name with a zero byte.
RatesDocument ratesOf(QDate day, double usd = 48.9008)
{
    RatesDocument rates;
    rates.bulletin = {day.toString(u"dd.MM.yyyy").toStdString(), day.toString(u"yyyy/MMdd").toStdString()};
    rates.rows.push_back({Value(std::string("USD")), Value(std::int32_t{1}), Value(std::string("ABD DOLARI")),
                          Value(usd), Value(usd + 0.1), Value(), Value(-0.0)});
    rates.rows.push_back({Value(std::string("JPY")), Value(), Value(std::string("JAPON YEN\xC4\xB0\0x", 14)),
                          Value(30.5), Value(1e-300), Value(0.0), Value(2147483647.5)});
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
        platform::sql::Database db(QFile::encodeName(path()).toStdString(), platform::sql::Database::Open::ReadWrite);
        for (QDate day : {kDay.addDays(-3), kDay.addDays(-15), kDay.addDays(-16), kDay.addDays(-400), kDay.addDays(2)})
            db.exec("INSERT INTO no_bulletin(day) VALUES(" + std::to_string(day.toJulianDay()) + ")");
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
        BulletinStore elsewhere(m_root.filePath(QStringLiteral("elsewhere.sqlite")), legacy());
        QFile::setPermissions(legacy(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(elsewhere.dates(), std::vector<QDate>{kDay});
        EXPECT_EQ(elsewhere.problem(),
                  QStringLiteral("Eski önbellek dosyaları silinemedi: %1").arg(QDir::toNativeSeparators(legacy())));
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
                  QStringLiteral("Bülten deposuna yazılamıyor: %1"), false},
        FaultCase{"Locked", makeStore,
                  QStringLiteral("Bülten deposu başka bir Selvoran penceresinde kilitli kaldı; bültenler kaydedilemedi."),
                  true},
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
    EXPECT_EQ(said, QStringList{QStringLiteral("Bülten deposu başka bir Selvoran penceresinde kilitli kaldı; "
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
