// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The converter's sums, without a window: exact decimals, the rates of a bulletin taken from a
// rate table, and the result line for each kind of conversion and each reason there is none.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "rates/conversion.h"
#include "rates/decimal.h"
#include "rates/ratereader.h"
#include "rates/ratetable.h"
#include "platform/data/table.h"

// Lets googletest print a QString in failure messages as its text in quotes. It is declared
// outside the anonymous namespace so that googletest's lookup finds it for the result lines
// compared below.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The default locale of every case. It groups with '.' and writes decimals with ',', so "1.000" is
// one thousand and "250,5" is two hundred and a half.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);
// Groups with ',' and writes decimals with '.'. The cases that use it pass it as their last field.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// USD and EUR per one unit, JPY per 100; XAU has no banknote rates (blank, as the bank leaves
// them for some currencies); ABC's rate is 1.005, which as a double is just below it; a row
// without a unit; a rate of many digits; a zero rate; a second USD row, which the sheet leaves out.
const std::string kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Tarih_Date Tarih="28.09.2026" Bulten_No="2026/182">
  <Currency CurrencyCode="USD"><Unit>1</Unit><Isim>ABD DOLARI</Isim>
    <ForexBuying>48.9008</ForexBuying><ForexSelling>48.9889</ForexSelling>
    <BanknoteBuying>48.8665</BanknoteBuying><BanknoteSelling>49.0623</BanknoteSelling></Currency>
  <Currency CurrencyCode="EUR"><Unit>1</Unit><Isim>EURO</Isim>
    <ForexBuying>57.1234</ForexBuying><ForexSelling>57.2263</ForexSelling>
    <BanknoteBuying>57.0834</BanknoteBuying><BanknoteSelling>57.3122</BanknoteSelling></Currency>
  <Currency CurrencyCode="JPY"><Unit>100</Unit><Isim>JAPON YENİ</Isim>
    <ForexBuying>32.5000</ForexBuying><ForexSelling>32.7158</ForexSelling>
    <BanknoteBuying>32.3926</BanknoteBuying><BanknoteSelling>32.9294</BanknoteSelling></Currency>
  <Currency CurrencyCode="XAU"><Unit>1</Unit><Isim>ALTIN</Isim>
    <ForexBuying>4100.5</ForexBuying><ForexSelling>4110.25</ForexSelling>
    <BanknoteBuying></BanknoteBuying><BanknoteSelling/></Currency>
  <Currency CurrencyCode="ABC"><Unit>1</Unit><Isim>ÖRNEK</Isim><ForexBuying>1.005</ForexBuying></Currency>
  <Currency CurrencyCode="NOU"><Isim>BİRİMSİZ</Isim><ForexBuying>2.5</ForexBuying></Currency>
  <Currency CurrencyCode="BIG"><Unit>1</Unit><Isim>BÜYÜK</Isim><ForexBuying>123456789.123456</ForexBuying></Currency>
  <Currency CurrencyCode="ZER"><Unit>1</Unit><Isim>SIFIR</Isim><ForexBuying>0</ForexBuying></Currency>
  <Currency CurrencyCode="USD"><Unit>1</Unit><Isim>İKİNCİ</Isim><ForexBuying>1</ForexBuying></Currency>
</Tarih_Date>
)";

// Builds the sheet on the first call and hands every test the same instance. The conversion cases
// and the RateSheet test only read it.
const RateSheet &sheet()
{
    // The lambda runs only the first time control passes here; later calls return the stored
    // sheet.
    static const RateSheet sheet = [] {
        platform::data::Table table(kRateTableName);
        defineRateTable(table);
        RatesBulletin bulletin;
        // Fills the table and the bulletin from kDocument. rateSheetOf then takes the currencies
        // and the bulletin's date and number, which end every successful line.
        LoadRates(kDocument, table, platform::text::feedFormat(), bulletin);
        return rateSheetOf(table, bulletin);
    }();
    return sheet;
}

// One conversion to run and what it must give: the amount as typed, the two codes, the rate
// column, success or not, and the exact line.
struct ConversionCase
{
    const char *name;
    const char *amount;
    const char *from;
    const char *to;
    // Which of the four rates is used. In a cross conversion the same column is read on both
    // currencies, as the CrossAtBanknoteRates line shows with the USD and EUR banknote selling
    // rates.
    RateColumn kind;
    // Expected Conversion::ok: true for a result line, false for a message giving why there is
    // none.
    bool ok;
    // The whole expected line in UTF-8, compared character for character, including the locale's
    // separators.
    const char *line;
    // Defaulted so that only the English cases need to name a locale.
    QLocale locale = kTurkish;
};

// Prints just the case name, so a failing parameter is identified by it rather than by the
// struct's bytes.
std::ostream &operator<<(std::ostream &os, const ConversionCase &c)
{
    return os << c.name;
}

class Convert : public testing::TestWithParam<ConversionCase>
{
};

// Every case takes the same path: the strings become QStrings, convert reads the shared sheet, and
// both the line and the flag are checked.
TEST_P(Convert, GivesTheResultWithItsRatesOrWhyThereIsNone)
{
    const ConversionCase &c = GetParam();
    const Conversion conversion =
        convert(ConversionRequest{QString::fromUtf8(c.amount), QString::fromUtf8(c.from), QString::fromUtf8(c.to), c.kind},
                sheet(), c.locale);
    // The line is checked first, so a failure shows the message the converter actually gave, which
    // tells more than the flag.
    EXPECT_EQ(conversion.line, QString::fromUtf8(c.line));
    EXPECT_EQ(conversion.ok, c.ok);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Results, Convert, testing::Values(
    ConversionCase{"ForeignToLira", "100", "USD", "TRY", DovizAlis, true,
        "100 USD = 4.890,08 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"LiraToForeign", "1.000", "TRY", "USD", DovizSatis, true,
        "1.000 TRY = 20,41 USD — TCMB Döviz Satış 48,9889, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"Cross", "100", "EUR", "USD", DovizAlis, true,
        "100 EUR = 116,81 USD — TCMB Döviz Alış EUR 57,1234, USD 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"CrossAtBanknoteRates", "250,5", "USD", "EUR", EfektifSatis, true,
        "250,5 USD = 214,44 EUR — TCMB Efektif Satış USD 49,0623, EUR 57,3122, bülten 28.09.2026 (2026/182)"},
    // JPY is quoted per 100: 1.000 yen are ten quoted units.
    ConversionCase{"PerHundredToLira", "1.000", "JPY", "TRY", DovizAlis, true,
        "1.000 JPY = 325,00 TRY — TCMB Döviz Alış 32,5000 (100 JPY), bülten 28.09.2026 (2026/182)"},
    ConversionCase{"LiraToPerHundred", "325", "TRY", "JPY", DovizAlis, true,
        "325 TRY = 1.000,00 JPY — TCMB Döviz Alış 32,5000 (100 JPY), bülten 28.09.2026 (2026/182)"},
    ConversionCase{"CrossWithPerHundred", "10.000", "JPY", "USD", DovizAlis, true,
        "10.000 JPY = 66,46 USD — TCMB Döviz Alış JPY 32,5000 (100 JPY), USD 48,9008, bülten 28.09.2026 (2026/182)"},
    // Below 1 the result keeps four decimals, so that it does not read as nothing.
    ConversionCase{"SmallResult", "1", "JPY", "USD", DovizAlis, true,
        "1 JPY = 0,0066 USD — TCMB Döviz Alış JPY 32,5000 (100 JPY), USD 48,9008, bülten 28.09.2026 (2026/182)"},
    // Also when two decimals would show nothing (0,00) or round it up to 1,00.
    ConversionCase{"SmallResultThatTwoDecimalsShowAsZero", "0,0001", "USD", "TRY", DovizAlis, true,
        "0,0001 USD = 0,0049 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"SmallResultThatTwoDecimalsRoundUpToOne", "0,02037", "USD", "TRY", DovizAlis, true,
        "0,02037 USD = 0,9961 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"OneAfterRoundingToFourDecimals", "1", "TRY", "ABC", DovizAlis, true,
        "1 TRY = 0,9950 ABC — TCMB Döviz Alış 1,0050, bülten 28.09.2026 (2026/182)"},
    // Decimal rounding: 1 x 1.005 is 1,01, where the double 1.00499999... would give 1,00.
    ConversionCase{"RoundsTheDecimalHalfUp", "1", "ABC", "TRY", DovizAlis, true,
        "1 ABC = 1,01 TRY — TCMB Döviz Alış 1,0050, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"ZeroAmount", "0", "USD", "TRY", DovizAlis, true,
        "0 USD = 0,00 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"SameCurrency", "12,5", "USD", "USD", EfektifAlis, true,
        "12,5 USD = 12,50 USD — bülten 28.09.2026 (2026/182)"},
    ConversionCase{"LiraToLira", "7", "TRY", "TRY", DovizAlis, true,
        "7 TRY = 7,00 TRY — bülten 28.09.2026 (2026/182)"}));

// The amount is read, and every number written, in the user's locale.
INSTANTIATE_TEST_SUITE_P(Locales, Convert, testing::Values(
    ConversionCase{"TurkishGrouped", "1.234,56", "USD", "TRY", DovizAlis, true,
        "1.234,56 USD = 60.370,97 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"TurkishUngroupedWithBlanks", " 1234,56 ", "USD", "TRY", DovizAlis, true,
        "1.234,56 USD = 60.370,97 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"EnglishGrouped", "1,234.56", "USD", "TRY", DovizAlis, true,
        "1,234.56 USD = 60,370.97 TRY — TCMB Döviz Alış 48.9008, bülten 28.09.2026 (2026/182)", kEnglish},
    // Direction marks copied with the amount from right-to-left text are dropped wherever they are.
    ConversionCase{"RightToLeftMarkBefore", "\u200F1.234,56", "USD", "TRY", DovizAlis, true,
        "1.234,56 USD = 60.370,97 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"EmbeddingAndIsolateAround", "\u202B\u20661.234\u200E,56\u2069\u202C", "USD", "TRY", DovizAlis,
        true, "1.234,56 USD = 60.370,97 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"OverrideIsNotEchoed", "\u202Eon", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: on (örnek: 1.234,56)"},
    ConversionCase{"MarksAlone", "\u200F\u200E", "USD", "TRY", DovizAlis, false, "Çevrilecek tutarı yazın."},
    ConversionCase{"EnglishFractionOnly", ".5", "EUR", "TRY", DovizAlis, true,
        "0.5 EUR = 28.56 TRY — TCMB Döviz Alış 57.1234, bülten 28.09.2026 (2026/182)", kEnglish},
    // A dot in tr_TR groups: "1234.56" and "1.2" are not amounts there, never 123456 or 12.
    ConversionCase{"TurkishDotAsDecimal", "1234.56", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: 1234.56 (örnek: 1.234,56)"},
    ConversionCase{"TurkishShortGroup", "1.2", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: 1.2 (örnek: 1.234,56)"},
    ConversionCase{"EnglishCommaAsDecimal", "12,5", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: 12,5 (örnek: 1,234.56)", kEnglish}));

// In Large, the amount is 10^30 − 1. Times 48,9008 that is 48,9008 × 10^30 − 48,9008, which ends
// in 951,0992 and rounds to 951,10, so thirty digits still convert exactly. TooManyDigits has 31
// digits and is refused as unreadable. TooLarge reads, but its product with BIG's rate is refused
// as too large.
INSTANTIATE_TEST_SUITE_P(Refusals, Convert, testing::Values(
    ConversionCase{"NoAmount", "  ", "USD", "TRY", DovizAlis, false, "Çevrilecek tutarı yazın."},
    ConversionCase{"Negative", "-5", "USD", "TRY", DovizAlis, false, "Tutar okunamadı: -5 (örnek: 1.234,56)"},
    ConversionCase{"Letters", "on", "USD", "TRY", DovizAlis, false, "Tutar okunamadı: on (örnek: 1.234,56)"},
    ConversionCase{"TwoSeparators", "1,2,3", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: 1,2,3 (örnek: 1.234,56)"},
    ConversionCase{"TooManyDigits", "1234567890123456789012345678901", "USD", "TRY", DovizAlis, false,
        "Tutar okunamadı: 1234567890123456789012345678901 (örnek: 1.234,56)"},
    // A blank banknote rate is said to be missing, never taken for 0.
    ConversionCase{"BlankBanknoteRate", "1", "XAU", "TRY", EfektifAlis, false,
        "Bu bültende XAU için Efektif Alış kuru yok."},
    ConversionCase{"BlankBanknoteRateOnTheOtherSide", "1", "USD", "XAU", EfektifSatis, false,
        "Bu bültende XAU için Efektif Satış kuru yok."},
    ConversionCase{"NoSuchCurrency", "1", "CHF", "TRY", DovizAlis, false, "Bu bültende CHF yok."},
    ConversionCase{"NoUnit", "1", "NOU", "TRY", DovizAlis, false, "Bu bültende NOU için birim kullanılamaz."},
    ConversionCase{"ZeroRate", "1", "TRY", "ZER", DovizAlis, false,
        "Bu bültende ZER için Döviz Alış kuru kullanılamaz."},
    ConversionCase{"Large", "999.999.999.999.999.999.999.999.999.999", "USD", "TRY", DovizAlis, true,
        "999.999.999.999.999.999.999.999.999.999 USD = 48.900.799.999.999.999.999.999.999.999.951,10 TRY — "
        "TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"},
    ConversionCase{"TooLarge", "999999999999999999999999999999", "BIG", "TRY", DovizAlis, false,
        "Tutar çevrilemeyecek kadar büyük."}));
// clang-format on

TEST(RateSheet, TakesEachCurrencyOnceWithItsUnitAndRates)
{
    QStringList codes;
    for (const RateSheet::Currency &currency : sheet().currencies)
        codes.append(currency.code);
    // Codes come in document order, one entry per code: the second USD row adds no entry.
    EXPECT_EQ(codes, (QStringList{u"USD"_qs, u"EUR"_qs, u"JPY"_qs, u"XAU"_qs, u"ABC"_qs, u"NOU"_qs, u"BIG"_qs, u"ZER"_qs}));
    const RateSheet::Currency *yen = sheet().find(u"JPY"_qs);
    ASSERT_NE(yen, nullptr);
    EXPECT_EQ(yen->name, u"JAPON YENİ"_qs);
    EXPECT_EQ(yen->unit, 100);
    // Index 0 holds the forex buying rate. 32.5 is JPY's rate for its unit of 100, not per yen.
    EXPECT_EQ(yen->rates[0], 32.5);
    // The first USD row's name is kept, so the later duplicate does not replace it.
    EXPECT_EQ(sheet().find(u"USD"_qs)->name, u"ABD DOLARI"_qs);
    // XAU's BanknoteBuying element is empty, so index 2 holds no value rather than 0;
    // BlankBanknoteRate shows this becoming the "kuru yok" message.
    EXPECT_FALSE(sheet().find(u"XAU"_qs)->rates[2].has_value());
    // The bulletin number comes from the Bulten_No attribute of the root element.
    EXPECT_EQ(sheet().bulletin.bultenNo, "2026/182");
}

// decimalFromDouble must give the digits as written, such as 1005 at scale 3 for 1.005, not the
// longer binary value just below it.
TEST(Decimal, ComesBackFromADoubleAsTheDigitsWritten)
{
    struct Case
    {
        double value;
        long long units;
        int scale;
    };
    // Trailing zeros do not become a negative scale: 100.0 stays 100 at scale 0, and zero is 0 at
    // scale 0. The sign goes with the units, so -2.5 is -25 at scale 1.
    const Case cases[] = {{48.9008, 489008, 4}, {1.005, 1005, 3}, {0.1, 1, 1}, {100.0, 100, 0},
                          {0.0001, 1, 4},      {-2.5, -25, 1},   {0.0, 0, 0}};
    for (const Case &c : cases) {
        const std::optional<Decimal> decimal = decimalFromDouble(c.value);
        ASSERT_TRUE(decimal) << c.value;
        // The units are cast so that EXPECT_EQ compares and prints them as long long alongside the
        // expected value.
        EXPECT_EQ(static_cast<long long>(decimal->units), c.units) << c.value;
        EXPECT_EQ(decimal->scale, c.scale) << c.value;
    }
    // A value too large for the units, NaN and infinity have no decimal and give an empty
    // optional.
    EXPECT_FALSE(decimalFromDouble(1e300));
    EXPECT_FALSE(decimalFromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(decimalFromDouble(std::numeric_limits<double>::infinity()));
}

// roundedQuotient divides a by b and rounds once to the given number of decimals, with halves
// going away from zero.
TEST(Decimal, DividesWithOneRoundingHalfAwayFromZero)
{
    struct Case
    {
        // Written as {units, scale}: {1005, 3} is 1.005 and {1, 2} is 0.01.
        Decimal a;
        Decimal b;
        int decimals;
        // What formatDecimal gives in en_US, whose ',' grouping the last two cases show.
        const char *shown; // in en_US
    };
    // 1.004999 is just below half and rounds down to 1.00. 48.9008 divided by 0.01 is 4890.08,
    // which shows the divisor's scale is taken into account.
    const Case cases[] = {
        {{1, 0}, {3, 0}, 4, "0.3333"},
        {{2, 0}, {3, 0}, 2, "0.67"},
        {{1005, 3}, {1, 0}, 2, "1.01"},      // exactly half
        {{-1005, 3}, {1, 0}, 2, "-1.01"},    // away from zero
        {{1004999, 6}, {1, 0}, 2, "1.00"},
        {{489008, 4}, {1, 2}, 2, "4,890.08"}, // a divisor with decimals
        {{12345, 0}, {1, 0}, 0, "12,345"},
    };
    for (const Case &c : cases) {
        const std::optional<Decimal> q = roundedQuotient(c.a, c.b, c.decimals);
        ASSERT_TRUE(q) << c.shown;
        EXPECT_EQ(formatDecimal(*q, 0, kEnglish), QString::fromUtf8(c.shown));
    }
    // Dividing by zero gives an empty result.
    EXPECT_FALSE(roundedQuotient({1, 0}, {0, 0}, 2));
    // Long division keeps a dividend near the top of the range from overflowing as it scales.
    const Decimal huge{DecimalUnits{1} << 125, 0};
    // 2^125 over 2^100 is 2^25, about 3.4 × 10^17 units at ten decimals, and is expected to fit.
    // 2^125 over 1 at two decimals is expected to be refused, and so is 2^125 squared.
    EXPECT_TRUE(roundedQuotient(huge, {DecimalUnits{1} << 100, 0}, 10));
    EXPECT_FALSE(roundedQuotient(huge, {1, 0}, 2));
    EXPECT_FALSE(product(huge, huge));
}

} // namespace
