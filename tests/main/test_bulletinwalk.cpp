// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The rules of a dated fetch, without the network: which days a walk tries, how the archive's
// answers count, what the user hears when no day has a bulletin; and kept bulletins read back as
// rates, a damaged one removed on the way.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "main/bulletinwalk.h"
#include "main/keptrates.h"
#include "main/ratesaddress.h"
#include "platform/text/formatsettings.h"

void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QDate kToday(2026, 9, 30);

std::vector<QDate> daysFrom(QDate first, int count, int step)
{
    std::vector<QDate> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first.addDays(i * step));
    return days;
}

TEST(WalkDays, StepsFromTheDayAskedForWithinTheArchiveAndToday)
{
    using D = WalkDirection;
    struct Case
    {
        const char *name;
        DayWalk walk;
        std::vector<QDate> days;
    } const cases[] = {
        {"back: the day and 15 before it", {QDate(2026, 9, 27), D::Back, kToday, {}}, daysFrom(QDate(2026, 9, 27), 16, -1)},
        {"forward: stops at today", {QDate(2026, 9, 26), D::Forward, kToday, {}}, daysFrom(QDate(2026, 9, 26), 5, 1)},
        {"forward: the day and 15 after it", {QDate(2026, 8, 1), D::Forward, kToday, {}}, daysFrom(QDate(2026, 8, 1), 16, 1)},
        {"forward from today: today alone", {kToday, D::Forward, kToday, {}}, {kToday}},
        {"forward past today: none", {kToday.addDays(1), D::Forward, kToday, {}}, {}},
        {"back: stops at the archive's first day", {QDate(1996, 1, 3), D::Back, kToday, {}}, daysFrom(QDate(1996, 1, 3), 3, -1)},
        {"back from before the archive: none", {QDate(1995, 12, 31), D::Back, kToday, {}}, {}},
        {"no day: none", {QDate(), D::Back, kToday, {}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walkDays(c.walk), c.days) << c.name;
}

TEST(JudgeAnswer, TellsABulletinFromADayWithoutOneAndFromAFailure)
{
    using A = DayAnswer;
    struct Case
    {
        const char *name;
        int executeResult;
        int status;
        bool readsAsRates;
        DayAnswer answer;
    } const cases[] = {
        {"200 with rates", 0, 200, true, A::Found},
        {"rates after a redirect", 0, 200, true, A::Found},
        {"a whole document, then the exchange broke", -1, 200, true, A::Found},
        {"404 page", 0, 404, false, A::NotFound},
        {"404 with an empty body", 0, 404, false, A::NotFound},
        {"404 even with a rates document", 0, 404, true, A::NotFound},
        {"an error page served with 200", 0, 200, false, A::NotFound},
        {"403 page", 0, 403, false, A::NotFound},
        {"no connection", -1, 0, false, A::Failed},
        {"body cut short", -1, 200, false, A::Failed},
        {"404 head, body cut short", -1, 404, false, A::Failed},
        {"server error", 0, 500, false, A::Failed},
        {"server unavailable", 0, 503, false, A::Failed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(judgeAnswer(c.executeResult, c.status, c.readsAsRates), c.answer) << c.name;
}

TEST(NothingFoundMessage, NamesTheDaysTriedOrSaysThereIsNoNewerBulletin)
{
    using D = WalkDirection;
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 9, 27), D::Back, kToday, {}}),
              QStringLiteral("12.09.2026 – 27.09.2026 arasında bülten bulunamadı!"));
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 8, 1), D::Forward, kToday, {}}),
              QStringLiteral("01.08.2026 – 16.08.2026 arasında bülten bulunamadı!"));
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 9, 26), D::Forward, kToday, {}}), QStringLiteral("Daha yeni bir bülten yok!"));
    EXPECT_EQ(nothingFoundMessage({kToday.addDays(1), D::Forward, kToday, {}}), QStringLiteral("Daha yeni bir bülten yok!"));
    EXPECT_EQ(nothingFoundMessage({QDate(1996, 1, 3), D::Back, kToday, {}}),
              QStringLiteral("01.01.1996 – 03.01.1996 arasında bülten bulunamadı!"));
}

std::string bulletinOf(QDate day, bool withRates = true)
{
    std::string text = "<Tarih_Date Tarih=\"" + day.toString(u"dd.MM.yyyy").toStdString() + "\" Bulten_No=\"2026/1\">";
    if (withRates)
        text += "<Currency CurrencyCode=\"USD\"><Unit>1</Unit><ForexBuying>48.9</ForexBuying></Currency>";
    return text + "</Tarih_Date>";
}

class KeptRatesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString path(QDate day) const { return QDir(m_folder.path()).filePath(BulletinCache::fileNameOf(day)); }

    QTemporaryDir m_folder;
    BulletinCache m_cache{m_folder.path()};
    platform::text::FormatSettings m_format = platform::text::feedFormat();
};

// A kept bulletin reads back as rates; one that does not read, or carries no rate, is removed
// and counts as never kept.
TEST_F(KeptRatesTest, ReadsAKeptBulletinAndRemovesOneThatDoesNotRead)
{
    const QDate good(2026, 9, 25);
    ASSERT_TRUE(m_cache.store(good, bulletinOf(good)));
    const std::optional<KeptRates> kept = keptRates(m_cache, good, m_format, kToday);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->day, good);
    EXPECT_EQ(kept->bytes, bulletinOf(good));
    EXPECT_EQ(kept->rates.bulletin.tarih, "25.09.2026");
    EXPECT_EQ(kept->rates.rows.size(), 1U);

    // Each under the name of `day`; kToday is today.
    const QDate day(2026, 9, 24);
    const QDate future = kToday.addDays(2);
    const struct
    {
        const char *name;
        QDate day;
        std::string bytes;
    } unusable[] = {
        {"cut short", day, bulletinOf(day).substr(0, 60)},
        {"not XML", day, "\x1f\x8b\x08 gzip"},
        {"no rates", day, bulletinOf(day, false)},
        {"an HTML page", day, "<html><body>Sayfa bulunamadı</body></html>"},
        {"another day's bulletin", day, bulletinOf(day.addDays(-1))},
        {"a bulletin without a day", day, "<Tarih_Date><Currency CurrencyCode=\"USD\"><Unit>1</Unit></Currency></Tarih_Date>"},
        {"a day after tomorrow", future, bulletinOf(future)},
        {"a bulletin over the size cap", day, bulletinOf(day) + std::string(kMaxRatesBody, ' ')},
    };
    for (const auto &u : unusable) {
        ASSERT_TRUE(m_cache.store(u.day, u.bytes)) << u.name;
        EXPECT_FALSE(keptRates(m_cache, u.day, m_format, kToday)) << u.name;
        EXPECT_FALSE(QFile::exists(path(u.day))) << u.name;
    }
    EXPECT_FALSE(keptRates(m_cache, QDate(2026, 9, 23), m_format, kToday)); // never kept
    EXPECT_TRUE(QFile::exists(path(good)));

    // Tomorrow's is read: the bank's clock may be ahead of this one.
    const QDate tomorrow = kToday.addDays(1);
    ASSERT_TRUE(m_cache.store(tomorrow, bulletinOf(tomorrow)));
    EXPECT_TRUE(keptRates(m_cache, tomorrow, m_format, kToday));
}

// The newest bulletin that reads is the one shown offline; newer ones that do not read go.
TEST_F(KeptRatesTest, NewestSkipsAndRemovesWhatDoesNotRead)
{
    EXPECT_FALSE(newestKeptRates(m_cache, m_format, kToday));
    const QDate older(2026, 9, 24);
    const QDate good(2026, 9, 25);
    const QDate damaged(2026, 9, 28);
    const QDate empty(2026, 9, 29);
    ASSERT_TRUE(m_cache.store(older, bulletinOf(older)));
    ASSERT_TRUE(m_cache.store(good, bulletinOf(good)));
    ASSERT_TRUE(m_cache.store(damaged, bulletinOf(damaged).substr(0, 40)));
    ASSERT_TRUE(m_cache.store(empty, ""));
    // Shown at every offline start before, and never let go: a bulletin of a day not yet come.
    const QDate farAway(2099, 1, 1);
    ASSERT_TRUE(m_cache.store(farAway, bulletinOf(farAway)));

    const std::optional<KeptRates> newest = newestKeptRates(m_cache, m_format, kToday);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->day, good);
    EXPECT_EQ(m_cache.dates(), (std::vector<QDate>{good, older}));
}

// Files named after a day not yet come are let go before a bulletin is kept: they would count
// among the sixty newest and push real bulletins out, and no walk ever reads them.
TEST_F(KeptRatesTest, KeepingLetsFilesOfDaysNotYetComeGo)
{
    const QDate tomorrow = kToday.addDays(1);
    const QDate later = kToday.addDays(2);
    const QDate farAway(2099, 1, 1);
    for (QDate day : {tomorrow, later, farAway})
        ASSERT_TRUE(m_cache.store(day, bulletinOf(day)));
    // Sixty in all: the cache is full.
    const int past = BulletinCache::kKeptCount - 3;
    for (int i = 1; i <= past; ++i)
        ASSERT_TRUE(m_cache.store(kToday.addDays(-i), bulletinOf(kToday.addDays(-i))));

    EXPECT_TRUE(keepBulletin(m_cache, kToday, bulletinOf(kToday), kToday));
    const std::vector<QDate> kept = m_cache.dates();
    ASSERT_EQ(kept.size(), std::size_t(past + 2));
    EXPECT_EQ(kept.front(), tomorrow); // the bank's clock may be ahead of this one
    EXPECT_EQ(kept[1], kToday);
    EXPECT_EQ(kept.back(), kToday.addDays(-past)); // the oldest real one stays
    EXPECT_FALSE(QFile::exists(path(farAway)));
    EXPECT_FALSE(QFile::exists(path(later)));
}

// Only the bank's own bulletins are kept: from under its archive folder, over https, after
// redirects; of the day asked for when a day was asked; never of a day not yet come.
TEST(KeptDayOf, KeepsOnlyTheBanksBulletinsUnderTheirOwnDay)
{
    const QString bank = QString::fromLatin1(kArchiveBaseURL);
    const QString standIn = QStringLiteral("https://127.0.0.1:8443/kurlar/");
    const QDate day(2026, 9, 28);
    const std::string today = "https://www.tcmb.gov.tr/kurlar/today.xml";
    const std::string archive = "https://www.tcmb.gov.tr/kurlar/202609/28092026.xml";
    struct Case
    {
        const char *name;
        QString base;
        int status;
        std::string url;
        QDate asked;  // null: a URL was fetched
        QDate tarih;  // the document's day
        bool rates;
        std::optional<QDate> kept;
    } const cases[] = {
        {"the bank's daily document", bank, 200, today, {}, day, true, day},
        {"the bank's host in capitals, its port written", bank, 200, "https://WWW.TCMB.GOV.TR:443/kurlar/today.xml", {}, day, true, day},
        {"an archive day", bank, 200, archive, day, day, true, day},
        {"an archive day with another day's bulletin", bank, 200, archive, day, day.addDays(-1), true, std::nullopt},
        {"tomorrow's", bank, 200, today, {}, kToday.addDays(1), true, kToday.addDays(1)},
        {"a day after tomorrow", bank, 200, today, {}, kToday.addDays(2), true, std::nullopt},
        {"over http", bank, 200, "http://www.tcmb.gov.tr/kurlar/today.xml", {}, day, true, std::nullopt},
        {"another host", bank, 200, "https://mirror.example.org/kurlar/today.xml", {}, day, true, std::nullopt},
        {"a host that ends like the bank's", bank, 200, "https://evil-www.tcmb.gov.tr/kurlar/today.xml", {}, day, true, std::nullopt},
        {"the bank's name as a user", bank, 200, "https://www.tcmb.gov.tr@mirror.example.org/kurlar/today.xml", {}, day, true, std::nullopt},
        {"another port", bank, 200, "https://www.tcmb.gov.tr:8443/kurlar/today.xml", {}, day, true, std::nullopt},
        {"outside the archive folder", bank, 200, "https://www.tcmb.gov.tr/uploads/today.xml", {}, day, true, std::nullopt},
        {"out of the folder through ..", bank, 200, "https://www.tcmb.gov.tr/kurlar/../uploads/today.xml", {}, day, true, std::nullopt},
        {"out of the folder through %2e%2e", bank, 200, "https://www.tcmb.gov.tr/kurlar/%2e%2e/uploads/x.xml", {}, day, true, std::nullopt},
        {"no URL known", bank, 200, "", {}, day, true, std::nullopt},
        {"a 404 with rates", bank, 404, archive, day, day, true, std::nullopt},
        {"no rates", bank, 200, today, {}, day, false, std::nullopt},
        {"the stand-in's document", standIn, 200, "https://127.0.0.1:8443/kurlar/today.xml", {}, day, true, day},
        {"the stand-in's over http", QStringLiteral("http://127.0.0.1:8080/kurlar/"), 200,
         "http://127.0.0.1:8080/kurlar/today.xml", {}, day, true, std::nullopt},
        {"the bank's when a stand-in is set", standIn, 200, today, {}, day, true, std::nullopt},
        {"the stand-in's when the bank is set", bank, 200, "https://127.0.0.1:8443/kurlar/today.xml", {}, day, true, std::nullopt},
    };
    for (const Case &c : cases) {
        RatesDocument rates;
        rates.bulletin.tarih = c.tarih.toString(u"dd.MM.yyyy").toStdString();
        if (c.rates)
            rates.rows.emplace_back();
        EXPECT_EQ(keptDayOf(rates, FetchedFrom{c.status, c.url, c.asked}, c.base, kToday), c.kept) << c.name;
    }
}

} // namespace
