// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include "rates/bulletindate.h"
#include "rates/ratesaddress.h"

// Google Test prints a QString in a failure message through this overload, as quoted UTF-8 text
// rather than as an opaque object.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// An invalid QDate prints as "(no date)" so that a mismatch against the many QDate() expectations
// below reads plainly; a valid one prints as yyyy-MM-dd.
void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

namespace {

// Every case is read on this day.
const QDate kToday(2026, 9, 30);

// One row of the table that parseDateEntry is checked against: the text typed in the box and
// everything the parse is expected to give back for it.
struct EntryCase
{
    const char *text;
    // NotADate is not a refusal: the text is then taken as a URL, so its message stays empty.
    DateEntryKind kind;
    // The day read from the text; it stays QDate() for NotADate and NoSuchDay, while InFuture and
    // BeforeArchive still carry the day they refuse.
    QDate date;
    const char *message; // exact Turkish message for a refusal; "" otherwise
};

// Google Test names a failing parameter by this output, so the failure shows the input text and
// not the struct's bytes.
std::ostream &operator<<(std::ostream &os, const EntryCase &entry)
{
    return os << '"' << entry.text << '"';
}

class ParseDateEntry : public testing::TestWithParam<EntryCase>
{
};

// All four results are checked for every row, so a parse that picks the right kind but the wrong
// day or wording still fails.
TEST_P(ParseDateEntry, ReadsTheBoxAsADateAURLOrARefusal)
{
    const EntryCase &expected = GetParam();
    // Parsing is pinned to kToday, so the words for today and yesterday, and the InFuture cases,
    // give the same answer whatever the real clock says.
    const DateEntry entry = parseDateEntry(QString::fromUtf8(expected.text), kToday);
    EXPECT_EQ(entry.kind, expected.kind);
    EXPECT_EQ(entry.date, expected.date);
    EXPECT_EQ(entry.message, QString::fromUtf8(expected.message));
    // isRefusal must agree with the message: it is true exactly for the kinds that carry text
    // (NoSuchDay, InFuture, BeforeArchive), and false for Date and NotADate.
    EXPECT_EQ(entry.isRefusal(), *expected.message != '\0');
}

using K = DateEntryKind;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Days, ParseDateEntry, testing::Values(
    // Each form, with blanks around.
    EntryCase{"28.09.2026", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"1.9.2026", K::Date, QDate(2026, 9, 1), ""},
    EntryCase{"01.9.2026", K::Date, QDate(2026, 9, 1), ""},
    EntryCase{"2026-09-28", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"  28.09.2026 \t", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"\u00a02026-09-28\n", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"28/09/2026", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"1/9/2026", K::Date, QDate(2026, 9, 1), ""},
    EntryCase{"28-09-2026", K::Date, QDate(2026, 9, 28), ""},
    EntryCase{"1-9-2026", K::Date, QDate(2026, 9, 1), ""},
    EntryCase{"25.09.26", K::Date, QDate(2026, 9, 25), ""},
    EntryCase{"1.1.26", K::Date, QDate(2026, 1, 1), ""},
    EntryCase{"01.01.00", K::Date, QDate(2000, 1, 1), ""},
    // The words for today and yesterday, in any case, composed or not.
    EntryCase{"bugün", K::Date, QDate(2026, 9, 30), ""},
    EntryCase{" BUGÜN ", K::Date, QDate(2026, 9, 30), ""},
    EntryCase{"Bugün", K::Date, QDate(2026, 9, 30), ""},
    EntryCase{"bugu\u0308n", K::Date, QDate(2026, 9, 30), ""},
    EntryCase{"dün", K::Date, QDate(2026, 9, 29), ""},
    EntryCase{"DÜN", K::Date, QDate(2026, 9, 29), ""},
    EntryCase{"Dün", K::Date, QDate(2026, 9, 29), ""},
    // The edges: today, a leap day, the archive's first year.
    EntryCase{"30.09.2026", K::Date, QDate(2026, 9, 30), ""},
    EntryCase{"29.02.2024", K::Date, QDate(2024, 2, 29), ""},
    EntryCase{"1.1.1996", K::Date, QDate(1996, 1, 1), ""}));

// The same days in other digits, and with the invisible bidirectional marks that right-to-left
// text puts around and between numbers: the same day, never a URL.
INSTANTIATE_TEST_SUITE_P(OtherDigits, ParseDateEntry, testing::Values(
    EntryCase{"٢٨.٠٩.٢٠٢٦", K::Date, QDate(2026, 9, 28), ""},                     // Arabic-Indic
    EntryCase{"۲۸.۰۹.۲۰۲۶", K::Date, QDate(2026, 9, 28), ""},                     // Eastern Arabic-Indic
    EntryCase{"２８.０９.２０２６", K::Date, QDate(2026, 9, 28), ""},             // fullwidth
    EntryCase{"２０２６－０９－２８", K::Date, QDate(2026, 9, 28), ""},           // fullwidth, fullwidth '-'
    EntryCase{"２８．９．２０２６", K::Date, QDate(2026, 9, 28), ""},             // fullwidth, fullwidth '.'
    EntryCase{"2٨.09.2026", K::Date, QDate(2026, 9, 28), ""},                     // mixed
    EntryCase{"\u200E28.09.2026\u200E", K::Date, QDate(2026, 9, 28), ""},        // LRM around
    EntryCase{"\u200F٢٨\u200F.\u200F٠٩\u200F.\u200F٢٠٢٦", K::Date, QDate(2026, 9, 28), ""}, // RLM inside
    EntryCase{"\u061C2026-09-28", K::Date, QDate(2026, 9, 28), ""},               // Arabic letter mark
    EntryCase{"\u2067٢٨.٠٩.٢٠٢٦\u2069", K::Date, QDate(2026, 9, 28), ""},         // isolate
    EntryCase{"\u202B28.09.2026\u202C", K::Date, QDate(2026, 9, 28), ""},         // embedding
    EntryCase{" \u200E 28.09.2026 ", K::Date, QDate(2026, 9, 28), ""},            // blanks and a mark
    EntryCase{"٣١.٠٢.٢٠٢٦", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 31.02.2026"},
    EntryCase{"٠١.١٠.٢٠٢٦", K::InFuture, QDate(2026, 10, 1), "Gelecekteki bir günün kuru henüz yayımlanmadı: 01.10.2026"},
    EntryCase{"٢٨.٠٩.٢٠٢", K::NotADate, QDate(), ""},                            // three digits of year
    EntryCase{"߂߈.߀߉.߂߀߂߆", K::NotADate, QDate(), ""}));                           // NKo digits: not read

// NoSuchDay quotes the trimmed text as typed, so "32.1.2026" keeps its single digit. InFuture and
// BeforeArchive instead rewrite the day in dd.MM.yyyy: "1.10.2026" becomes "01.10.2026" and
// "1900-06-15" becomes "15.06.1900".
INSTANTIATE_TEST_SUITE_P(Refusals, ParseDateEntry, testing::Values(
    EntryCase{"31.02.2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 31.02.2026"},
    EntryCase{"29.02.2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 29.02.2026"},
    EntryCase{"32.1.2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 32.1.2026"},
    EntryCase{"1.13.2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 1.13.2026"},
    EntryCase{" 0.1.2026 ", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 0.1.2026"},
    EntryCase{"2026-02-30", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 2026-02-30"},
    EntryCase{"2026-13-01", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 2026-13-01"},
    EntryCase{"31/04/2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 31/04/2026"},
    EntryCase{"29-02-2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 29-02-2026"},
    EntryCase{"30.02.24", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 30.02.24"},
    EntryCase{"00.00.0000", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 00.00.0000"},
    EntryCase{"1.1.0000", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 1.1.0000"},
    EntryCase{"1.10.2026", K::InFuture, QDate(2026, 10, 1),
              "Gelecekteki bir günün kuru henüz yayımlanmadı: 01.10.2026"},
    EntryCase{"01.10.26", K::InFuture, QDate(2026, 10, 1),
              "Gelecekteki bir günün kuru henüz yayımlanmadı: 01.10.2026"},
    // Two-digit years are this century's: 95 is 2095, not 1995.
    EntryCase{"31.12.95", K::InFuture, QDate(2095, 12, 31),
              "Gelecekteki bir günün kuru henüz yayımlanmadı: 31.12.2095"},
    EntryCase{"2027-01-01", K::InFuture, QDate(2027, 1, 1),
              "Gelecekteki bir günün kuru henüz yayımlanmadı: 01.01.2027"},
    EntryCase{"31.12.1995", K::BeforeArchive, QDate(1995, 12, 31),
              "Arşiv 1996'dan önceki günleri içermez: 31.12.1995"},
    EntryCase{"1900-06-15", K::BeforeArchive, QDate(1900, 6, 15),
              "Arşiv 1996'dan önceki günleri içermez: 15.06.1900"}));

// Texts that only look like dates, and URLs with dates in them, are fetched as they stand.
INSTANTIATE_TEST_SUITE_P(URLs, ParseDateEntry, testing::Values(
    EntryCase{"http://www.tcmb.gov.tr/kurlar/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"https://www.tcmb.gov.tr/kurlar/202609/28092026.xml", K::NotADate, QDate(), ""},
    EntryCase{"http://127.0.0.1/28.09.2026", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026x", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026.", K::NotADate, QDate(), ""},
    EntryCase{"28. 09.2026", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026 28.09.2026", K::NotADate, QDate(), ""},
    EntryCase{"2026-2-3", K::NotADate, QDate(), ""},
    EntryCase{"2026-09-28T00:00", K::NotADate, QDate(), ""},
    EntryCase{"1.1.026", K::NotADate, QDate(), ""},
    EntryCase{"1.1.2", K::NotADate, QDate(), ""},
    EntryCase{"1/1/26", K::NotADate, QDate(), ""},
    EntryCase{"1-1-26", K::NotADate, QDate(), ""},
    EntryCase{"28/09-2026", K::NotADate, QDate(), ""},
    EntryCase{"2026/09/28", K::NotADate, QDate(), ""},
    EntryCase{"28-09-2026/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"bugun", K::NotADate, QDate(), ""},
    EntryCase{"bugün 28.09.2026", K::NotADate, QDate(), ""},
    EntryCase{"dünden", K::NotADate, QDate(), ""},
    EntryCase{"yarın", K::NotADate, QDate(), ""},
    EntryCase{"DUN", K::NotADate, QDate(), ""},
    EntryCase{"28.09.02026", K::NotADate, QDate(), ""},
    EntryCase{"128.1.2026", K::NotADate, QDate(), ""},
    EntryCase{"1.123.2026", K::NotADate, QDate(), ""},
    EntryCase{"1..2026", K::NotADate, QDate(), ""},
    EntryCase{"20261-09-28", K::NotADate, QDate(), ""},
    EntryCase{"2026-09-280", K::NotADate, QDate(), ""},
    EntryCase{"", K::NotADate, QDate(), ""},
    EntryCase{"   ", K::NotADate, QDate(), ""}));
// clang-format on

TEST(CheckBulletinDay, RefusesAPickedDayTheArchiveCannotHave)
{
    // Both bounds are inclusive: the day itself is accepted as long as it is neither after the
    // given today nor before 1 January 1996.
    EXPECT_EQ(checkBulletinDay(kToday, kToday).kind, DateEntryKind::Date);
    EXPECT_EQ(checkBulletinDay(QDate(1996, 1, 1), kToday).kind, DateEntryKind::Date);

    // One day past kToday is 2026-10-01, and the message writes it zero-padded as 01.10.2026.
    const DateEntry tomorrow = checkBulletinDay(kToday.addDays(1), kToday);
    EXPECT_EQ(tomorrow.kind, DateEntryKind::InFuture);
    EXPECT_EQ(tomorrow.message, QStringLiteral("Gelecekteki bir günün kuru henüz yayımlanmadı: 01.10.2026"));

    // The last day of 1995 is the first day refused as BeforeArchive.
    EXPECT_EQ(checkBulletinDay(QDate(1995, 12, 31), kToday).kind, DateEntryKind::BeforeArchive);

    // An invalid date cannot be checked against either bound, so it falls to NoSuchDay; only the
    // message's presence is checked here, not its wording.
    const DateEntry none = checkBulletinDay(QDate(), kToday);
    EXPECT_EQ(none.kind, DateEntryKind::NoSuchDay);
    EXPECT_FALSE(none.message.isEmpty());
}

// bulletinDate reads the Tarih attribute only in the day.month.year form with a four-digit year.
// Day and month may be one or two digits ("2.1.1996"), and blanks around the value are allowed.
// Any other separator, a two-digit year, the words for days, trailing text or bytes that are not a
// date give nullopt.
TEST(BulletinDate, ReadsTheDocumentsTarihAttribute)
{
    struct Case
    {
        const char *tarih;
        // nullopt marks an attribute that must not be read as a day.
        std::optional<QDate> date;
    };
    const Case cases[] = {
        {"28.09.2026", QDate(2026, 9, 28)},
        {" 28.09.2026 ", QDate(2026, 9, 28)},
        {"2.1.1996", QDate(1996, 1, 2)},
        {"31.02.2026", std::nullopt},
        {"28.09.2026x", std::nullopt},
        {"2026-09-28", std::nullopt}, // the document writes the Turkish form only
        {"28.09.26", std::nullopt},
        {"28/09/2026", std::nullopt},
        {"28-09-2026", std::nullopt},
        {"bugün", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    // The attribute's text is added to each failure, so the failing case can be told apart within
    // the loop.
    for (const Case &c : cases)
        EXPECT_EQ(bulletinDate(c.tarih), c.date) << "Tarih=\"" << c.tarih << '"';
}

TEST(DateText, WritesTheDayInTheTurkishFormThatBothReadersTakeBack)
{
    // dateText pads day and month to two digits, the form both readers accept.
    EXPECT_EQ(dateText(QDate(2026, 9, 28)), QStringLiteral("28.09.2026"));
    EXPECT_EQ(dateText(QDate(2026, 1, 2)), QStringLiteral("02.01.2026"));
    // An invalid date gives an empty string rather than a malformed one.
    EXPECT_EQ(dateText(QDate()), QString());

    // Every day of the archive's years comes back as itself through the box and the attribute.
    for (QDate day(kArchiveFirstYear, 1, 1); day <= kToday; day = day.addDays(1)) {
        // Each day from 1 January of kArchiveFirstYear through kToday is written out and read back
        // by both parsers; this checks that dateText's output is never taken as a URL or as
        // another day.
        const QString text = dateText(day);
        // ASSERT stops at the first day that fails to round-trip, instead of reporting every later
        // day as well.
        ASSERT_EQ(parseDateEntry(text, kToday).date, day) << text.toStdString();
        // bulletinDate takes bytes, so the text goes through toStdString's UTF-8 conversion first,
        // just as an attribute read from a document would.
        ASSERT_EQ(bulletinDate(text.toStdString()), day) << text.toStdString();
    }
}

// archiveURL appends yyyyMM/ddMMyyyy.xml to a base. For 28 September 2026 that gives
// 202609/28092026.xml, under the bank's kurlar path when no base is given.
TEST(ArchiveURL, NamesTheDaysDocumentInTheBanksArchive)
{
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28)), QStringLiteral("https://www.tcmb.gov.tr/kurlar/202609/28092026.xml"));
    EXPECT_EQ(archiveURL(QDate(1996, 1, 2)), QStringLiteral("https://www.tcmb.gov.tr/kurlar/199601/02011996.xml"));
    // No URL is built for an invalid date.
    EXPECT_EQ(archiveURL(QDate()), QString());
    // A stand-in archive answers the same paths, with or without the folder's '/'.
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28), QStringLiteral("http://127.0.0.1:8080/arsiv/")),
              QStringLiteral("http://127.0.0.1:8080/arsiv/202609/28092026.xml"));
    // A base given without a trailing '/' gets one inserted and one that has it gets no second, so
    // both forms lead to the same document path.
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28), QStringLiteral("http://127.0.0.1:8080")),
              QStringLiteral("http://127.0.0.1:8080/202609/28092026.xml"));
}

} // namespace
