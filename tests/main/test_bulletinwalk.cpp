// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The rules of a dated fetch, without the network: which days a walk tries, how the archive's
// answers count, what the user hears when no day has a bulletin; and which fetched bulletins are
// kept, under which day.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>

#include "main/bulletinwalk.h"
#include "main/keptrates.h"
#include "main/ratesaddress.h"

// Lets GoogleTest print a QDate in failure messages as its ISO day; an invalid date has no ISO
// form, so it prints as a marker instead of nothing.
void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

// Prints a QString as quoted UTF-8 so a failing message comparison shows the text itself.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A fixed today, passed into every walk and check, so the expected days never depend on the clock.
const QDate kToday(2026, 9, 30);

// Returns count days starting at first, each step days after the previous; a step of -1 walks
// back. For example, daysFrom(27.09.2026, 3, -1) gives 27, 26 and 25 September, and a count of 0
// gives an empty list.
std::vector<QDate> daysFrom(QDate first, int count, int step)
{
    std::vector<QDate> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first.addDays(i * step));
    return days;
}

// The cases pin the rule: a walk tries the day asked for and up to 15 more in its direction, 16 in
// all. It is cut at today going forward (26.09 gives only five days, ending on 30.09) and at
// 01.01.1996 going back (03.01.1996 gives three). A start past either limit, or an invalid date,
// gives no days.
TEST(WalkDays, StepsFromTheDayAskedForWithinTheArchiveAndToday)
{
    using D = WalkDirection;
    struct Case
    {
        const char *name;
        // The fourth member of DayWalk is left value-initialised in every case.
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

// The table fixes the order of the checks. A body that reads as rates is Found even if the
// exchange later failed, unless the status is 404. A failed exchange without a readable body is
// Failed even under a 404 head. Statuses 403 and 404, and a 200 whose body is not rates, count as
// NotFound. Statuses 500 and 503 are Failed.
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

// The message names the span the walk would have tried. Back from 27.09 gives 12.09 to 27.09, and
// forward from 01.08 gives 01.08 to 16.08. Back from 03.01.1996 names only the three days down to
// the archive's first day. A forward walk cut at today, or starting after it, gets the
// no-newer-bulletin message instead.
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

// Only the bank's own bulletins are kept: from under its archive folder, over https, after
// redirects; of the day asked for when a day was asked; never of a day not yet come.
TEST(KeptDayOf, KeepsOnlyTheBanksBulletinsUnderTheirOwnDay)
{
    // Besides the bank's base, a local https base on another port shows that the check follows the
    // base it is given: each base rejects the other's URLs.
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
        // std::nullopt means the bulletin is not kept; otherwise the value is the day it is kept
        // under.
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
    // Each case builds a document with only the day and, when rates is set, one default row, so an
    // empty row list is what counts as no rates. The day is written as dd.MM.yyyy, the form
    // keptDayOf is shown reading here. Together the cases require https, the base's exact host and
    // port (case-insensitive host, with 443 allowed when written), and a path that stays under the
    // folder once ".." and "%2e%2e" are resolved. They also require a 200 status, no day later
    // than tomorrow, and, when a day was asked for, that same day in the document.
    for (const Case &c : cases) {
        RatesDocument rates;
        rates.bulletin.tarih = c.tarih.toString(u"dd.MM.yyyy").toStdString();
        if (c.rates)
            rates.rows.emplace_back();
        // FetchedFrom carries the status, the URL the document finally came from, and the day
        // asked for, which is null when a URL was fetched directly.
        EXPECT_EQ(keptDayOf(rates, FetchedFrom{c.status, c.url, c.asked}, c.base, kToday), c.kept) << c.name;
    }
}

} // namespace
