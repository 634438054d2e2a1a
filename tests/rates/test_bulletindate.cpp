// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "rates/bulletindate.h"
#include "rates/bulletinlabel.h"
#include "rates/ratesaddress.h"
#include "window/fetchentry.h"

// Lets Google Test print a QString in a failure message as quoted UTF-8, instead of as raw bytes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints a QDate in ISO form, or "(no date)" for an invalid date, so that an expected empty
// QDate() reads clearly in failures.
void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

namespace {

// Every case is read on this day, unless it says another.
const QDate kToday(2026, 9, 30);
// A Sunday, and a day early in the year, for the forms whose day depends on today's.
const QDate kSunday(2026, 12, 13);
const QDate kEarlyJanuary(2027, 1, 5); // a Tuesday

// One table row: the typed text, the expected kind, date and message, and the day taken as today.
// today defaults to kToday, so most rows leave it out.
struct EntryCase
{
    const char *text;
    DateEntryKind kind;
    QDate date;
    const char *message; // exact Turkish message for a refusal; "" otherwise
    QDate today = kToday;
};

// Names a row in test output: the quoted text, plus " on dd.MM.yyyy" only when the row uses a day
// other than kToday.
std::ostream &operator<<(std::ostream &os, const EntryCase &entry)
{
    os << '"' << entry.text << '"';
    if (entry.today != kToday)
        os << " on " << entry.today.toString(u"dd.MM.yyyy").toStdString();
    return os;
}

// Parameterised fixture with no state of its own. Every INSTANTIATE_TEST_SUITE_P table below feeds
// its rows to the one TEST_P.
class ParseDateEntry : public testing::TestWithParam<EntryCase>
{
};

TEST_P(ParseDateEntry, ReadsTheBoxAsADateAURLOrARefusal)
{
    const EntryCase &expected = GetParam();
    // The literals hold UTF-8 bytes for Turkish letters, other digit sets and bidirectional marks,
    // so they are decoded from UTF-8 before parsing.
    const DateEntry entry = parseDateEntry(QString::fromUtf8(expected.text), expected.today);
    EXPECT_EQ(entry.kind, expected.kind);
    EXPECT_EQ(entry.date, expected.date);
    // The message is compared exactly. For a NoSuchDay or Unreadable refusal, that includes the
    // text as quoted back to the user, which can differ from the input: other digits come back as
    // ASCII digits, and outer blanks are trimmed.
    EXPECT_EQ(entry.message, QString::fromUtf8(expected.message));
    // A row is a refusal exactly when it carries a message. So Date and NotADate rows, whose
    // message is "", must both report isRefusal() false.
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
    EntryCase{"٢٨.٠٩.٢٠٢", K::Unreadable, QDate(), "Gün okunamadı: 28.09.202 (örnek: 11.12.2026)"}, // 3-digit year
    EntryCase{"߂߈.߀߉.߂߀߂߆", K::NotADate, QDate(), ""}));                           // NKo digits: not read

// Invalid days are NoSuchDay and quote the text as typed, so "32.1.2026" comes back unchanged.
// InFuture and BeforeArchive instead carry the date read and write it as dd.MM.yyyy, so
// "1.10.2026" becomes "01.10.2026". With kToday on 30.09.2026, 01.10.2026 is the first future day.
// A two-digit year is read as 20yy, which makes "31.12.95" a future day in 2095.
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

// Day and month alone: this year's day, or last year's while this year's is still to come.
INSTANTIATE_TEST_SUITE_P(WithoutTheYear, ParseDateEntry, testing::Values(
    EntryCase{"11.12", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"11/12", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{" 1.2 ", K::Date, QDate(2026, 2, 1), "", kSunday},
    EntryCase{"13.12", K::Date, QDate(2026, 12, 13), "", kSunday},          // today
    EntryCase{"14.12", K::Date, QDate(2025, 12, 14), "", kSunday},          // tomorrow: last year's
    EntryCase{"28.12", K::Date, QDate(2026, 12, 28), "", kEarlyJanuary},
    EntryCase{"06/01", K::Date, QDate(2026, 1, 6), "", kEarlyJanuary},
    EntryCase{"5.1", K::Date, QDate(2027, 1, 5), "", kEarlyJanuary},
    EntryCase{"٢٨.١٢", K::Date, QDate(2026, 12, 28), "", kEarlyJanuary},
    // A leap day still to come is last year's; one gone by in a year without it is no day.
    EntryCase{"29.02", K::Date, QDate(2024, 2, 29), "", QDate(2025, 1, 5)},
    EntryCase{"29.02", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 29.02", kSunday},
    EntryCase{"31/04", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 31/04", kSunday},
    EntryCase{"0.1", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 0.1", kSunday}));

// The months' Turkish names, each once, in any case: the Turkish pairs of i, so that "NİSAN" is
// April and "NISAN" (a dotless I) is no month's name, nor "ARALİK".
INSTANTIATE_TEST_SUITE_P(MonthNames, ParseDateEntry, testing::Values(
    EntryCase{"11 Aralık 2026", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"11 aralık", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"11 ARALIK", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"11 Aralık", K::Date, QDate(2026, 12, 11), "", kEarlyJanuary}, // last year's
    EntryCase{"  7 \t şubat   2026 ", K::Date, QDate(2026, 2, 7), "", kSunday},
    EntryCase{"7 ŞUBAT 2026", K::Date, QDate(2026, 2, 7), "", kSunday},
    EntryCase{"12 ocak 2026", K::Date, QDate(2026, 1, 12), "", kSunday},
    EntryCase{"1 mart", K::Date, QDate(2026, 3, 1), "", kSunday},
    EntryCase{"3 NİSAN 2026", K::Date, QDate(2026, 4, 3), "", kSunday},
    EntryCase{"3 Nisan", K::Date, QDate(2026, 4, 3), "", kSunday},
    EntryCase{"5 MAYIS 2026", K::Date, QDate(2026, 5, 5), "", kSunday},
    EntryCase{"20 Haziran", K::Date, QDate(2026, 6, 20), "", kSunday},
    EntryCase{"15 temmuz 2026", K::Date, QDate(2026, 7, 15), "", kSunday},
    EntryCase{"1 Ağustos 2026", K::Date, QDate(2026, 8, 1), "", kSunday},
    EntryCase{"1 AĞUSTOS", K::Date, QDate(2026, 8, 1), "", kSunday},
    EntryCase{"1 Ag\u0306ustos 2026", K::Date, QDate(2026, 8, 1), "", kSunday}, // ğ not composed
    EntryCase{"30 EYLÜL 2026", K::Date, QDate(2026, 9, 30), "", kSunday},
    EntryCase{"29 ekim", K::Date, QDate(2026, 10, 29), "", kSunday},
    EntryCase{"5 Kasım 2026", K::Date, QDate(2026, 11, 5), "", kSunday},
    EntryCase{"٥ KASIM ٢٠٢٦", K::Date, QDate(2026, 11, 5), "", kSunday},
    EntryCase{"32 Aralık", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 32 Aralık", kSunday},
    EntryCase{"31 Nisan 2026", K::NoSuchDay, QDate(), "Böyle bir tarih yok: 31 Nisan 2026", kSunday},
    EntryCase{"11 Aralık 2027", K::InFuture, QDate(2027, 12, 11),
              "Gelecekteki bir günün kuru henüz yayımlanmadı: 11.12.2027", kSunday},
    EntryCase{"11 Aralık 1995", K::BeforeArchive, QDate(1995, 12, 11),
              "Arşiv 1996'dan önceki günleri içermez: 11.12.1995", kSunday},
    EntryCase{"3 NISAN 2026", K::Unreadable, QDate(), "Gün okunamadı: 3 NISAN 2026 (örnek: 11.12.2026)", kSunday},
    EntryCase{"11 ARALİK", K::Unreadable, QDate(), "Gün okunamadı: 11 ARALİK (örnek: 11.12.2026)", kSunday}));

// A weekday's name is the latest such day, today included.
INSTANTIATE_TEST_SUITE_P(WeekdayNames, ParseDateEntry, testing::Values(
    EntryCase{"pazar", K::Date, QDate(2026, 12, 13), "", kSunday},
    EntryCase{"cumartesi", K::Date, QDate(2026, 12, 12), "", kSunday},
    EntryCase{"cuma", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{" Cuma ", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"CUMA", K::Date, QDate(2026, 12, 11), "", kSunday},
    EntryCase{"perşembe", K::Date, QDate(2026, 12, 10), "", kSunday},
    EntryCase{"PERŞEMBE", K::Date, QDate(2026, 12, 10), "", kSunday},
    EntryCase{"çarşamba", K::Date, QDate(2026, 12, 9), "", kSunday},
    EntryCase{"ÇARŞAMBA", K::Date, QDate(2026, 12, 9), "", kSunday},
    EntryCase{"salı", K::Date, QDate(2026, 12, 8), "", kSunday},
    EntryCase{"SALI", K::Date, QDate(2026, 12, 8), "", kSunday},
    EntryCase{"pazartesi", K::Date, QDate(2026, 12, 7), "", kSunday},
    EntryCase{"PAZARTESİ", K::Date, QDate(2026, 12, 7), "", kSunday},
    EntryCase{"salı", K::Date, QDate(2027, 1, 5), "", kEarlyJanuary},         // today
    EntryCase{"pazartesi", K::Date, QDate(2027, 1, 4), "", kEarlyJanuary},
    EntryCase{"çarşamba", K::Date, QDate(2026, 12, 30), "", kEarlyJanuary},   // last year
    EntryCase{"PAZARTESI", K::NotADate, QDate(), "", kSunday},                 // a dotless I
    EntryCase{"sali", K::NotADate, QDate(), "", kSunday}));

// Text meant as a day in none of the forms: digits with nothing but '.', '/', ',', '-' and blanks
// between them, or a month's name among such words. Refused with an example, and never fetched.
INSTANTIATE_TEST_SUITE_P(NearlyDays, ParseDateEntry, testing::Values(
    EntryCase{"11,12,2026", K::Unreadable, QDate(), "Gün okunamadı: 11,12,2026 (örnek: 11.12.2026)"},
    EntryCase{"11122026", K::Unreadable, QDate(), "Gün okunamadı: 11122026 (örnek: 11.12.2026)"},
    EntryCase{"11.12.206", K::Unreadable, QDate(), "Gün okunamadı: 11.12.206 (örnek: 11.12.2026)"},
    EntryCase{" 11 12 2026 ", K::Unreadable, QDate(), "Gün okunamadı: 11 12 2026 (örnek: 11.12.2026)"},
    EntryCase{"11 - 12 - 2026", K::Unreadable, QDate(), "Gün okunamadı: 11 - 12 - 2026 (örnek: 11.12.2026)"},
    EntryCase{"١١,١٢,٢٠٢٦", K::Unreadable, QDate(), "Gün okunamadı: 11,12,2026 (örnek: 11.12.2026)"},
    EntryCase{"11 Aralık 206", K::Unreadable, QDate(), "Gün okunamadı: 11 Aralık 206 (örnek: 11.12.2026)"},
    EntryCase{"11.Aralık.2026", K::Unreadable, QDate(), "Gün okunamadı: 11.Aralık.2026 (örnek: 11.12.2026)"},
    EntryCase{"Aralık 11", K::Unreadable, QDate(), "Gün okunamadı: Aralık 11 (örnek: 11.12.2026)"},
    EntryCase{"cuma 11 Aralık", K::Unreadable, QDate(), "Gün okunamadı: cuma 11 Aralık (örnek: 11.12.2026)"},
    EntryCase{"11 aralik 2026", K::Unreadable, QDate(), "Gün okunamadı: 11 aralik 2026 (örnek: 11.12.2026)"},
    EntryCase{"aralık", K::Unreadable, QDate(), "Gün okunamadı: aralık (örnek: 11.12.2026)"},
    EntryCase{"5", K::Unreadable, QDate(), "Gün okunamadı: 5 (örnek: 11.12.2026)"},
    EntryCase{"28. 09.2026", K::Unreadable, QDate(), "Gün okunamadı: 28. 09.2026 (örnek: 11.12.2026)"},
    EntryCase{"28.09.2026.", K::Unreadable, QDate(), "Gün okunamadı: 28.09.2026. (örnek: 11.12.2026)"},
    EntryCase{"28.09.2026 28.09.2026", K::Unreadable, QDate(),
              "Gün okunamadı: 28.09.2026 28.09.2026 (örnek: 11.12.2026)"},
    EntryCase{"2026-2-3", K::Unreadable, QDate(), "Gün okunamadı: 2026-2-3 (örnek: 11.12.2026)"},
    EntryCase{"1.1.026", K::Unreadable, QDate(), "Gün okunamadı: 1.1.026 (örnek: 11.12.2026)"},
    EntryCase{"1.1.2", K::Unreadable, QDate(), "Gün okunamadı: 1.1.2 (örnek: 11.12.2026)"},
    EntryCase{"1/1/26", K::Unreadable, QDate(), "Gün okunamadı: 1/1/26 (örnek: 11.12.2026)"},
    EntryCase{"1-1-26", K::Unreadable, QDate(), "Gün okunamadı: 1-1-26 (örnek: 11.12.2026)"},
    EntryCase{"28/09-2026", K::Unreadable, QDate(), "Gün okunamadı: 28/09-2026 (örnek: 11.12.2026)"},
    EntryCase{"2026/09/28", K::Unreadable, QDate(), "Gün okunamadı: 2026/09/28 (örnek: 11.12.2026)"},
    EntryCase{"28.09.02026", K::Unreadable, QDate(), "Gün okunamadı: 28.09.02026 (örnek: 11.12.2026)"},
    EntryCase{"128.1.2026", K::Unreadable, QDate(), "Gün okunamadı: 128.1.2026 (örnek: 11.12.2026)"},
    EntryCase{"1.123.2026", K::Unreadable, QDate(), "Gün okunamadı: 1.123.2026 (örnek: 11.12.2026)"},
    EntryCase{"1..2026", K::Unreadable, QDate(), "Gün okunamadı: 1..2026 (örnek: 11.12.2026)"},
    EntryCase{"20261-09-28", K::Unreadable, QDate(), "Gün okunamadı: 20261-09-28 (örnek: 11.12.2026)"},
    EntryCase{"2026-09-280", K::Unreadable, QDate(), "Gün okunamadı: 2026-09-280 (örnek: 11.12.2026)"}));

// Any other text, URLs with dates in them among it, is fetched as it stands.
INSTANTIATE_TEST_SUITE_P(URLs, ParseDateEntry, testing::Values(
    EntryCase{"http://www.tcmb.gov.tr/kurlar/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"https://www.tcmb.gov.tr/kurlar/202609/28092026.xml", K::NotADate, QDate(), ""},
    EntryCase{"https://www.tcmb.gov.tr/kurlar/aralik/11.xml", K::NotADate, QDate(), ""},
    EntryCase{"www.tcmb.gov.tr/kurlar/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"http://127.0.0.1/28.09.2026", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"28.09.2026x", K::NotADate, QDate(), ""},
    EntryCase{"2026-09-28T00:00", K::NotADate, QDate(), ""},
    EntryCase{"28-09-2026/today.xml", K::NotADate, QDate(), ""},
    EntryCase{"usd", K::NotADate, QDate(), ""},
    EntryCase{"11 Aralık'ta", K::NotADate, QDate(), ""},
    EntryCase{"bugun", K::NotADate, QDate(), ""},
    EntryCase{"bugün 28.09.2026", K::NotADate, QDate(), ""},
    EntryCase{"dünden", K::NotADate, QDate(), ""},
    EntryCase{"yarın", K::NotADate, QDate(), ""},
    EntryCase{"DUN", K::NotADate, QDate(), ""},
    EntryCase{"", K::NotADate, QDate(), ""},
    EntryCase{"   ", K::NotADate, QDate(), ""}));
// clang-format on

// A text meant as a day is quoted shortened: a message box has no room for a page of digits.
TEST(ParseDateEntry, QuotesALongUnreadableTextShortened)
{
    // 100,000 ones with nothing between them count as meant as a day, so they are Unreadable
    // rather than fetched. The quote keeps only the first 60 characters, then an ellipsis, before
    // the example.
    const DateEntry entry = parseDateEntry(QString(100000, u'1'), kToday);
    EXPECT_EQ(entry.kind, DateEntryKind::Unreadable);
    EXPECT_EQ(entry.message, QStringLiteral("Gün okunamadı: %1… (örnek: 11.12.2026)").arg(QString(60, u'1')));
}

// checkBulletinDay applies only the range checks to a day already picked, with no text to read.
// Both ends are inclusive: today and 1 January 1996 pass, the day after today is InFuture, and
// 31.12.1995 is BeforeArchive. An invalid QDate is NoSuchDay with some message, whose wording is
// not fixed here.
TEST(CheckBulletinDay, RefusesAPickedDayTheArchiveCannotHave)
{
    EXPECT_EQ(checkBulletinDay(kToday, kToday).kind, DateEntryKind::Date);
    EXPECT_EQ(checkBulletinDay(QDate(1996, 1, 1), kToday).kind, DateEntryKind::Date);

    const DateEntry tomorrow = checkBulletinDay(kToday.addDays(1), kToday);
    EXPECT_EQ(tomorrow.kind, DateEntryKind::InFuture);
    EXPECT_EQ(tomorrow.message, QStringLiteral("Gelecekteki bir günün kuru henüz yayımlanmadı: 01.10.2026"));

    EXPECT_EQ(checkBulletinDay(QDate(1995, 12, 31), kToday).kind, DateEntryKind::BeforeArchive);

    const DateEntry none = checkBulletinDay(QDate(), kToday);
    EXPECT_EQ(none.kind, DateEntryKind::NoSuchDay);
    EXPECT_FALSE(none.message.isEmpty());
}

TEST(BulletinDate, ReadsTheDocumentsTarihAttribute)
{
    struct Case
    {
        const char *tarih;
        std::optional<QDate> date;
    };
    // bulletinDate is stricter than the entry box. It takes only day.month.year with dots and a
    // four-digit year, single-digit parts allowed as in "2.1.1996", with outer blanks trimmed. ISO
    // order, slashes, dashes, two-digit years, words, trailing text, empty input and bytes that
    // are not UTF-8 all give nullopt.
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
    for (const Case &c : cases)
        EXPECT_EQ(bulletinDate(c.tarih), c.date) << "Tarih=\"" << c.tarih << '"';
}

TEST(DateText, WritesTheDayInTheTurkishFormThatBothReadersTakeBack)
{
    // dateText pads day and month to two digits: 2 January 2026 is written as "02.01.2026".
    EXPECT_EQ(dateText(QDate(2026, 9, 28)), QStringLiteral("28.09.2026"));
    EXPECT_EQ(dateText(QDate(2026, 1, 2)), QStringLiteral("02.01.2026"));
    // An invalid date gives an empty QString, not a placeholder text.
    EXPECT_EQ(dateText(QDate()), QString());

    // Every day of the archive's years comes back as itself through the box and the attribute.
    for (QDate day(kArchiveFirstYear, 1, 1); day <= kToday; day = day.addDays(1)) {
        // Walks every day from 1 January of kArchiveFirstYear through kToday. Each day, once
        // written, must read back as itself through both the entry box and the document attribute.
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        const QString text = dateText(day);
        ASSERT_EQ(parseDateEntry(text, kToday).date, day) << text.toStdString();
        ASSERT_EQ(bulletinDate(text.toStdString()), day) << text.toStdString();
    }
}

// A moment in Istanbul (UTC+3 all year), as the UTC time a clock gives.
QDateTime istanbul(QDate day, int hour, int minute)
{
    // QTimeZone(3 * 3600) is a fixed +3 hour offset with no daylight saving, so the result is the
    // same instant on any machine. For example, 15:30 in Istanbul is 12:30 UTC.
    return QDateTime(day, QTime(hour, minute), QTimeZone(3 * 3600)).toUTC();
}

// The bulletin line under the rates when the day asked had none: why, as far as is known, told
// on the bank's clock whatever the machine's zone.
TEST(WhyMissing, TheBulletinLineSaysWhyTheDayAskedHasNone)
{
    // 10 December 2026 is a Thursday, and 13 December 2026 is the Sunday also used as kSunday.
    const QDate thursday(2026, 12, 10);
    const QDate saturday(2026, 12, 12);
    const QDate sunday(2026, 12, 13);
    const QDate monday(2026, 12, 14);
    struct Case
    {
        const char *name;
        QDate asked;
        bool hasNone; // the store or the archive said it has no bulletin
        // Always a UTC instant, so each case must convert it to Istanbul time itself.
        QDateTime now;
        const char *note;
    };
    // The rows fix these rules. A weekend day gets the weekend note whether or not any source
    // answered. On the day asked, before 15:30 Istanbul time, the note says today's bulletin comes
    // at 15:30, even when the archive already said none. From 15:30 on, that same day is only "not
    // found". A past weekday the archive has none for is a holiday, while a past weekday nothing
    // is known of is "not found". Monday 22:00 UTC is already Tuesday in Istanbul, so Monday
    // counts as past and the note is holiday.
    const Case cases[] = {
        {"a Sunday", sunday, false, istanbul(sunday, 12, 0), "13.12.2026 hafta sonu"},
        {"a Saturday the archive has none for", saturday, true, istanbul(monday, 10, 0), "12.12.2026 hafta sonu"},
        {"Monday 09:00", monday, false, istanbul(monday, 9, 0), "bugünün bülteni 15:30'da"},
        {"Monday 15:29, the archive's none", monday, true, istanbul(monday, 15, 29), "bugünün bülteni 15:30'da"},
        {"Monday 15:30, none yet", monday, true, istanbul(monday, 15, 30), "14.12.2026 bülteni bulunamadı"},
        {"14:00 UTC is 17:00 in Istanbul", monday, false, QDateTime(monday, QTime(14, 0), Qt::UTC),
         "14.12.2026 bülteni bulunamadı"},
        {"a holiday", thursday, true, istanbul(monday, 10, 0), "10.12.2026 tatil"},
        {"a holiday over in Istanbul, not yet in UTC", monday, true, QDateTime(monday, QTime(22, 0), Qt::UTC),
         "14.12.2026 tatil"},
        {"a weekday nothing is known of", thursday, false, istanbul(monday, 10, 0), "10.12.2026 bülteni bulunamadı"},
    };
    for (const Case &c : cases) {
        // The bulletin shown is fixed and differs from the day asked, so the line's prefix stays
        // the same in every row and only the note after the dash changes. The note computed by
        // whyMissing goes into missing, which bulletinText appends.
        ShownBulletin shown{RatesBulletin{"11.12.2026", "2026/237"}, c.asked};
        shown.missing = whyMissing(c.asked, c.hasNone, c.now);
        EXPECT_EQ(bulletinText(shown), QStringLiteral("Bülten: 11.12.2026 (2026/237) — ") + QString::fromUtf8(c.note))
            << c.name;
    }
}

TEST(ArchiveURL, NamesTheDaysDocumentInTheBanksArchive)
{
    // The path is the base, then a yyyyMM folder, then ddMMyyyy.xml: 28 September 2026 becomes
    // 202609/28092026.xml.
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28)), QStringLiteral("https://www.tcmb.gov.tr/kurlar/202609/28092026.xml"));
    EXPECT_EQ(archiveURL(QDate(1996, 1, 2)), QStringLiteral("https://www.tcmb.gov.tr/kurlar/199601/02011996.xml"));
    // An invalid date gives an empty URL instead of a path with empty parts.
    EXPECT_EQ(archiveURL(QDate()), QString());
    // A stand-in archive answers the same paths, with or without the folder's '/'.
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28), QStringLiteral("http://127.0.0.1:8080/arsiv/")),
              QStringLiteral("http://127.0.0.1:8080/arsiv/202609/28092026.xml"));
    // The base is joined with exactly one '/': one is added when the base lacks it, and none is
    // doubled when the base ends with one.
    EXPECT_EQ(archiveURL(QDate(2026, 9, 28), QStringLiteral("http://127.0.0.1:8080")),
              QStringLiteral("http://127.0.0.1:8080/202609/28092026.xml"));
}

} // namespace
