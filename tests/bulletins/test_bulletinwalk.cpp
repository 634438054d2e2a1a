// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The rules of a dated fetch, without the network: which days a walk tries, how the archive's
// answers count, which "no bulletin" answers a run may record, what the user hears when no day has
// a bulletin; and which fetched bulletins are kept, under which day.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>

#include "bulletins/bulletinsource.h"
#include "bulletins/bulletinwalk.h"
#include "bulletins/keptrates.h"
#include "rates/ratesaddress.h"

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

// The weekdays among `count` days from `first` on, `step` days apart.
std::vector<QDate> daysFrom(QDate first, int count, int step)
{
    std::vector<QDate> days;
    for (int i = 0; i < count; ++i) {
        if (const QDate day = first.addDays(i * step); day.dayOfWeek() <= 5)
            days.push_back(day);
    }
    return days;
}

TEST(WalkDays, StepsOverWeekdaysFromTheDayAskedForWithinTheArchiveAndToday)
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
        {"back from a Sunday: Friday first, never a weekend",
         {QDate(2026, 9, 27), D::Back, kToday, {}},
         {QDate(2026, 9, 25), QDate(2026, 9, 24), QDate(2026, 9, 23), QDate(2026, 9, 22), QDate(2026, 9, 21),
          QDate(2026, 9, 18), QDate(2026, 9, 17), QDate(2026, 9, 16), QDate(2026, 9, 15), QDate(2026, 9, 14)}},
        {"forward from a Saturday to a Sunday today: none", {QDate(2026, 9, 26), D::Forward, QDate(2026, 9, 27), {}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walkDays(c.walk), c.days) << c.name;
}

// Every day asked of the archive is judged by one rule: only the bank's own bulletin of the day
// asked, no later than tomorrow, is a bulletin; only the bank's own 404 is "no bulletin"; anything
// else is a failed day, asked again later.
TEST(JudgeArchiveAnswer, TellsABulletinFromADayWithoutOneAndFromAFailure)
{
    using O = DayOutcome;
    using F = AskFailure;
    const QString bank = QString::fromLatin1(kArchiveBaseURL);
    const QDate day(2026, 9, 28);
    const std::string archive = "https://www.tcmb.gov.tr/kurlar/202609/28092026.xml";
    const QDate none;
    struct Case
    {
        const char *name;
        int status;
        std::string url;
        int rows;    // the rows of the document it reads as; -1: it does not read as one
        QDate tarih; // the document's day, when it reads
        DayOutcome outcome;
        AskFailure failure;
    } const cases[] = {
        {"the day's bulletin", 200, archive, 1, day, O::Bulletin, F::None},
        {"the bank's 404", 404, archive, -1, none, O::NoBulletin, F::None},
        {"404 even with a rates document", 404, archive, 1, day, O::NoBulletin, F::None},
        {"a 404 from another host, after a redirect", 404, "https://mirror.example.org/x.xml", -1, none, O::Failed, F::NotBank},
        {"a maintenance page served with 200", 200, archive, -1, none, O::Failed, F::NotBulletin},
        {"a bulletin without a rate", 200, archive, 0, day, O::Failed, F::NotBulletin},
        {"403 page", 403, archive, -1, none, O::Failed, F::NotBulletin},
        {"server error", 500, archive, -1, none, O::Failed, F::NotBulletin},
        {"server unavailable, with rates", 503, archive, 1, day, O::Failed, F::NotBulletin},
        {"another host's bulletin, after a redirect", 200, "https://mirror.example.org/kurlar/202609/28092026.xml", 1, day,
         O::Failed, F::NotBank},
        {"the bank's bulletin over http", 200, "http://www.tcmb.gov.tr/kurlar/202609/28092026.xml", 1, day, O::Failed,
         F::NotBank},
        {"another day's bulletin", 200, archive, 1, day.addDays(-3), O::Failed, F::OtherDay},
        {"a bulletin without a day", 200, archive, 1, none, O::Failed, F::OtherDay},
        {"a bulletin dated 2099", 200, archive, 1, QDate(2099, 9, 28), O::Failed, F::FutureDay},
    };
    for (const Case &c : cases) {
        ArchiveAnswer answer;
        answer.day = day;
        answer.status = c.status;
        answer.url = c.url;
        std::optional<RatesDocument> rates;
        if (c.rows >= 0) {
            rates.emplace();
            rates->bulletin.tarih = c.tarih.isValid() ? c.tarih.toString(u"dd.MM.yyyy").toStdString() : std::string();
            rates->rows.resize(static_cast<std::size_t>(c.rows));
        }
        judgeArchiveAnswer(answer, std::move(rates), bank, kToday);
        EXPECT_EQ(answer.outcome, c.outcome) << c.name;
        EXPECT_EQ(answer.failure, c.failure) << c.name;
        EXPECT_EQ(answer.rates.has_value(), c.outcome == O::Bulletin) << c.name;
    }
}

// The bank's 404 is recorded only where the same run shows the archive serving: a later weekday
// brought a bulletin, and the day is at least two days old.
TEST(NoBulletinEvidence, RecordsOnlyDaysALaterBulletinBacks)
{
    const QDate today(2026, 9, 30); // a Wednesday
    {
        NoBulletinEvidence storm;
        for (QDate day = QDate(2026, 9, 1); day < today; day = day.addDays(1))
            storm.notFound(day);
        EXPECT_TRUE(storm.backedDays(today).empty()) << "every answer a 404: nothing is recorded";
    }
    NoBulletinEvidence run;
    run.notFound(QDate(2026, 9, 14));
    run.notFound(QDate(2026, 9, 15));
    run.bulletin(QDate(2026, 9, 16));
    run.notFound(QDate(2026, 9, 22)); // after the run's newest bulletin
    run.bulletin(QDate(2026, 9, 21));
    run.notFound(QDate(2026, 9, 20)); // a Sunday
    run.notFound(QDate(2026, 9, 14)); // asked twice
    EXPECT_EQ(run.backedDays(today), (std::vector<QDate>{QDate(2026, 9, 14), QDate(2026, 9, 15)}));

    NoBulletinEvidence recent;
    recent.notFound(QDate(2026, 9, 29)); // yesterday: may still come
    recent.notFound(QDate(2026, 9, 28));
    recent.bulletin(today);
    EXPECT_EQ(recent.backedDays(today), (std::vector<QDate>{QDate(2026, 9, 28)}));
}

TEST(NothingFoundMessage, NamesTheDaysTriedOrSaysThereIsNoNewerBulletin)
{
    using D = WalkDirection;
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 9, 27), D::Back, kToday, {}}),
              QStringLiteral("14.09.2026 – 25.09.2026 arasında bülten bulunamadı!"));
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 8, 1), D::Forward, kToday, {}}),
              QStringLiteral("03.08.2026 – 14.08.2026 arasında bülten bulunamadı!"));
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 9, 26), D::Forward, QDate(2026, 9, 27), {}}),
              QStringLiteral("Daha yeni bir bülten yok!"));
    EXPECT_EQ(nothingFoundMessage({QDate(2026, 9, 26), D::Forward, kToday, {}}), QStringLiteral("Daha yeni bir bülten yok!"));
    EXPECT_EQ(nothingFoundMessage({kToday.addDays(1), D::Forward, kToday, {}}), QStringLiteral("Daha yeni bir bülten yok!"));
    EXPECT_EQ(nothingFoundMessage({QDate(1996, 1, 3), D::Back, kToday, {}}),
              QStringLiteral("01.01.1996 – 03.01.1996 arasında bülten bulunamadı!"));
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
