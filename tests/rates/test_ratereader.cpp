// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

#include "rates/ratereader.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "support/fixtures.h"
#include "support/messageof.h"
#include "support/rows.h"

using platform::data::FieldType;
using platform::data::Table;
using testsupport::cellOf;
using testsupport::messageOf;
using testsupport::readFixture;

namespace {

// A row as expected: nullopt where the cell must be null.
struct Row
{
    // Fields follow the table's column order, so rowOf can fill the struct positionally.
    std::optional<std::string> code;
    std::optional<int> unit;
    std::optional<std::string> name;
    std::optional<double> forexBuying;
    std::optional<double> forexSelling;
    std::optional<double> banknoteBuying;
    std::optional<double> banknoteSelling;
};

// Reads the seven cells of one row; Birim is read as std::int32_t and converted to int to match
// Row::unit.
Row rowOf(const Table &table, int row)
{
    return Row{cellOf<std::string>(table, row, DovizKodu),  cellOf<std::int32_t, int>(table, row, Birim),
               cellOf<std::string>(table, row, DovizCinsi), cellOf<double>(table, row, DovizAlis),
               cellOf<double>(table, row, DovizSatis),      cellOf<double>(table, row, EfektifAlis),
               cellOf<double>(table, row, EfektifSatis)};
}

// Doubles are compared exactly, so each expected literal must carry the same digits as the
// document text it was read from.
bool operator==(const Row &a, const Row &b)
{
    return a.code == b.code && a.unit == b.unit && a.name == b.name && a.forexBuying == b.forexBuying &&
           a.forexSelling == b.forexSelling && a.banknoteBuying == b.banknoteBuying &&
           a.banknoteSelling == b.banknoteSelling;
}

// Prints one field followed by a separator, writing null for an absent value, so a failing
// EXPECT_EQ on rows shows every cell.
template <class T>
void print(std::ostream &os, const std::optional<T> &v)
{
    if (v)
        os << *v;
    else
        os << "null";
    os << " | ";
}

std::ostream &operator<<(std::ostream &os, const Row &row)
{
    print(os, row.code);
    print(os, row.unit);
    print(os, row.name);
    print(os, row.forexBuying);
    print(os, row.forexSelling);
    print(os, row.banknoteBuying);
    print(os, row.banknoteSelling);
    return os;
}

std::vector<Row> rowsOf(const Table &table)
{
    std::vector<Row> rows;
    for (int i = 0; i < table.rowCount(); ++i)
        rows.push_back(rowOf(table, i));
    return rows;
}

// A null code becomes "(null)" so it stays distinct from an empty code, which one reader case
// expects as "".
std::vector<std::string> codesOf(const Table &table)
{
    std::vector<std::string> codes;
    for (int i = 0; i < table.rowCount(); ++i)
        codes.push_back(cellOf<std::string>(table, i, DovizKodu).value_or("(null)"));
    return codes;
}

// Counts what the table tells its observers.
struct Counter : platform::data::TableObserver
{
    // Counts dataReset calls; the load tests expect one per successful load and none when a load
    // fails.
    int resets = 0;
    void dataReset() override { ++resets; }
};

// A document of one currency with the given children.
std::string oneCurrency(const std::string &children, const std::string &code = "USD")
{
    // The code goes in as raw bytes, so the decoding test can pass non-ASCII attribute values
    // through it.
    return "<Tarih_Date><Currency CurrencyCode=\"" + code + "\">" + children + "</Currency></Tarih_Date>";
}

class LoadRatesTest : public testing::Test
{
protected:
    // Every test on this fixture starts with the rate table's columns defined and the table
    // active, as the first test checks on a table of its own.
    LoadRatesTest() { defineRateTable(table); }

    // Every load goes into the same table, format and bulletin, so a later load sees what an
    // earlier one left.
    void load(const std::string &text) { LoadRates(text, table, format, bulletin); }

    Table table{kRateTableName};
    platform::text::FormatSettings format = platform::text::feedFormat();
    RatesBulletin bulletin;
};

TEST(RateTable, EachValueLandsInItsNamedColumnShownByThatColumnsRules)
{
    Table table(kRateTableName);
    defineRateTable(table);
    EXPECT_TRUE(table.active());
    EXPECT_TRUE(table.isEmpty());

    // Distinct values in every source, a code and a name longer than their columns.
    std::string longName;
    for (int i = 0; i < 12; ++i)
        longName += "ĞÜŞİÖÇ ABC "; // 11 characters each
    // The name is 12 × 11 = 132 characters, cut to 100, and the code is 12 letters, cut to 10;
    // rates show four decimals with grouping, so 1234.5 is 1,234.5000 and 0.03575 rounds to
    // 0.0358.
    const std::string text = "<Tarih_Date><Currency CurrencyCode='ABCDEFGHIJKL'><Unit>7</Unit><Isim>" + longName +
                             "</Isim><ForexBuying>1.5</ForexBuying><ForexSelling>2.25</ForexSelling>"
                             "<BanknoteBuying>1234.5</BanknoteBuying><BanknoteSelling>0.03575</BanknoteSelling>"
                             "</Currency></Tarih_Date>";
    // This overload is called without a bulletin, unlike the fixture's load.
    LoadRates(text, table, platform::text::feedFormat());
    ASSERT_EQ(table.rowCount(), 1);

    // left counts UTF-16 code units; these letters take one each, so 100 units are 100 characters.
    const QString cutName = QString::fromStdString(longName).left(100);
    const struct
    {
        const char *fieldObject;
        QString shown;
    } expected[] = {
        {"CDSKurlarDovizKodu", "ABCDEFGHIJ"}, {"CDSKurlarBirim", "7"},
        {"CDSKurlarDovizCinsi", cutName},     {"CDSKurlarDovizAlis", "1.5000"},
        {"CDSKurlarDovizSatis", "2.2500"},    {"CDSKurlarEfektifAlis", "1,234.5000"},
        {"CDSKurlarEfektifSatis", "0.0358"},
    };
    // displayText follows the default locale, so it is fixed to US English here and reset to the C
    // locale at the end to keep later tests independent of it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(table.fieldCount(), int(std::size(expected)));
    for (int column = 0; column < table.fieldCount(); ++column) {
        // Columns are checked by position too: the i-th field must carry the i-th expected name.
        EXPECT_EQ(table.field(column).name(), expected[column].fieldObject);
        EXPECT_EQ(table.displayText(0, column), expected[column].shown) << expected[column].fieldObject;
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(LoadRatesTest, ReadsTheDailyDocumentRowByRow)
{
    // The fixture holds 21 currencies, kept in document order; after loading, the cursor is on the
    // first row.
    load(readFixture("today.xml"));
    const std::vector<Row> expected = {
        {"USD", 1, "ABD DOLARI", 48.9008, 48.9889, 48.8665, 49.0623},
        {"AUD", 1, "AVUSTRALYA DOLARI", 34.2317, 34.4550, 34.0743, 34.6617},
        {"DKK", 1, "DANİMARKA KRONU", 7.4305, 7.4670, 7.4253, 7.4842},
        {"EUR", 1, "EURO", 55.6307, 55.7310, 55.5918, 55.8146},
        {"GBP", 1, "İNGİLİZ STERLİNİ", 64.7268, 65.0643, 64.6815, 65.1618},
        {"CHF", 1, "İSVİÇRE FRANGI", 58.7026, 59.0795, 58.6145, 59.1681},
        {"SEK", 1, "İSVEÇ KRONU", 4.8930, 4.9437, 4.8896, 4.9550},
        {"CAD", 1, "KANADA DOLARI", 34.4866, 34.6421, 34.3590, 34.7737},
        {"KWD", 1, "KUVEYT DİNARI", 158.0327, 160.1006, 155.6622, 162.5021},
        {"NOK", 1, "NORVEÇ KRONU", 5.1301, 5.1646, 5.1265, 5.1764},
        {"SAR", 1, "SUUDİ ARABİSTAN RİYALİ", 13.0270, 13.0505, 12.9293, 13.1484},
        {"JPY", 100, "JAPON YENİ", 31.0524, 31.2580, 30.9375, 31.3768},
        // banknote rates that the bank leaves empty stay empty
        {"RON", 1, "RUMEN LEYİ", 10.4779, 10.6151, {}, {}},
        {"RUB", 1, "RUS RUBLESİ", 0.57614, 0.58368, {}, {}},
        {"CNY", 1, "ÇİN YUANI", 7.2446, 7.3394, {}, {}},
        {"PKR", 1, "PAKİSTAN RUPİSİ", 0.17550, 0.17780, {}, {}},
        {"QAR", 1, "KATAR RİYALİ", 13.3407, 13.5152, {}, {}},
        {"KRW", 1, "GÜNEY KORE WONU", 0.03575, 0.03621, {}, {}},
        {"AZN", 1, "AZERBAYCAN YENİ MANATI", 28.6039, 28.9782, {}, {}},
        {"AED", 1, "BİRLEŞİK ARAP EMİRLİKLERİ DİRHEMİ", 13.2397, 13.4129, {}, {}},
        {"KZT", 1, "KAZAKİSTAN TENGESİ", 0.11011, 0.11155, {}, {}},
    };
    EXPECT_EQ(rowsOf(table), expected);
    EXPECT_EQ(table.currentRow(), 0);
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(bulletin.tarih, "28.09.2026");
    EXPECT_EQ(bulletin.bultenNo, "2026/182");

    // as the grid shows it, in the user's locale
    const struct
    {
        QLocale locale;
        QStringList kwd;
        QStringList krw;
    } views[] = {
        {QLocale(QLocale::Turkish, QLocale::Turkey),
         {"KWD", "1", "KUVEYT DİNARI", "158,0327", "160,1006", "155,6622", "162,5021"},
         {"KRW", "1", "GÜNEY KORE WONU", "0,0358", "0,0362", "", ""}},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"KWD", "1", "KUVEYT DİNARI", "158.0327", "160.1006", "155.6622", "162.5021"},
         {"KRW", "1", "GÜNEY KORE WONU", "0.0358", "0.0362", "", ""}},
    };
    // Rows 8 and 17 are KWD and KRW in the expected list; null banknote cells show as empty
    // strings, and rates keep four decimals in both locales.
    for (const auto &view : views) {
        QLocale::setDefault(view.locale);
        QStringList kwd;
        QStringList krw;
        for (int column = 0; column < 7; ++column) {
            kwd << table.displayText(8, column);
            krw << table.displayText(17, column);
        }
        EXPECT_EQ(kwd, view.kwd);
        EXPECT_EQ(krw, view.krw);
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(LoadRatesTest, ReadsTheOlderSingleByteDocument)
{
    // ISO-8859-9 bytes, attributes reordered, white-space-only values over several lines, extra
    // elements, an XDR entry with an empty name, no newline at the end.
    load(readFixture("legacy-iso-8859-9.xml"));
    // Five rows only: the XDR entry in the file makes none, as the next test shows for XDR codes.
    const std::vector<Row> expected = {
        {"USD", 1, "ABD DOLARI", 1.8016, 1.8048, 1.8003, 1.8075},
        {"DKK", 1, "DANİMARKA KRONU", 0.31475, 0.31630, 0.31453, 0.31703},
        {"SEK", 1, "İSVEÇ KRONU", 0.27669, 0.27963, 0.27647, 0.28099},
        {"JPY", 100, "JAPON YENİ", 1.8201, 1.8322, 1.8107, 1.8446},
        {"BGN", 1, "BULGAR LEVASI", 1.2007, 1.2165, {}, {}},
    };
    EXPECT_EQ(rowsOf(table), expected);
    EXPECT_EQ(bulletin.tarih, "22.04.2013");
    EXPECT_EQ(bulletin.bultenNo, "2013/79");
}

TEST_F(LoadRatesTest, TakesOnlyCodedCurrenciesUnderTheRootOtherThanXdr)
{
    struct Case
    {
        const char *text;
        std::vector<std::string> codes;
    };
    // Only Currency elements directly under the root with a CurrencyCode attribute make rows; only
    // the exact upper-case code XDR is skipped, so xdr and XDRX stay; an empty code is kept as ""
    // and a 16-letter code is cut to 10.
    const Case cases[] = {
        {"<Tarih_Date Tarih='01.01.2026'/>", {}},
        {"<Tarih_Date><Other><Currency CurrencyCode='USD'/></Other></Tarih_Date>", {}},
        {"<Tarih_Date><Currency Kod='USD'/><Currency CurrencyCode='EUR'/></Tarih_Date>", {"EUR"}},
        {"<Tarih_Date><Currency CurrencyCode='XDR'/><Currency CurrencyCode='xdr'/>"
         "<Currency CurrencyCode='XDRX'/><Currency CurrencyCode='GBP'/></Tarih_Date>",
         {"xdr", "XDRX", "GBP"}},
        {"<Tarih_Date><Currency CurrencyCode=''/></Tarih_Date>", {""}},
        {"<Tarih_Date><Currency CurrencyCode='ABCDEFGHIJKLMNOP'/></Tarih_Date>", {"ABCDEFGHIJ"}},
    };
    for (const Case &c : cases) {
        load(c.text);
        EXPECT_EQ(codesOf(table), c.codes) << c.text;
        // With no rows the cursor is -1; otherwise it is on the first row.
        EXPECT_EQ(table.currentRow(), c.codes.empty() ? -1 : 0) << c.text;
    }
}

TEST_F(LoadRatesTest, ReadsEachValueOrLeavesItNull)
{
    struct Case
    {
        std::string children;
        Row expected;
    };
    // 150 letters, cut to the 100 the name column holds.
    const std::string longName(150, 'A');
    // 60 × "İŞ" is 120 characters of two UTF-8 bytes each, so cutting to 100 characters keeps the
    // first 200 bytes.
    const std::string longTurkish = [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "İŞ";
        return s;
    }();
    // Numbers take a dot as the decimal separator and no grouping, so "3,4795", "1,234.5", "abc"
    // and "1.5.1" are null, while outer spaces, exponents, signs and zero are accepted; the unit
    // must be a whole number in int32 range, so "1.5" and 99999999999 are null, and a leading "$"
    // reads hexadecimal, giving 16 for "$10".
    const Case cases[] = {
        {"", {"USD", {}, {}, {}, {}, {}, {}}},
        {"<Unit>1</Unit><Isim>ABD DOLARI</Isim><ForexBuying>48.9008</ForexBuying><ForexSelling>48.9889"
         "</ForexSelling><BanknoteBuying>48.8665</BanknoteBuying><BanknoteSelling>49.0623</BanknoteSelling>",
         {"USD", 1, "ABD DOLARI", 48.9008, 48.9889, 48.8665, 49.0623}},
        // empty, white space only or not a number: no value
        {"<ForexSelling></ForexSelling><BanknoteBuying/><BanknoteSelling>\n\t\t</BanknoteSelling>",
         {"USD", {}, {}, {}, {}, {}, {}}},
        {"<ForexBuying>3,4795</ForexBuying><ForexSelling>1,234.5</ForexSelling>"
         "<BanknoteBuying>abc</BanknoteBuying><BanknoteSelling>1.5.1</BanknoteSelling>",
         {"USD", {}, {}, {}, {}, {}, {}}},
        {"<ForexBuying> 1e2 </ForexBuying><ForexSelling>-0.5</ForexSelling><BanknoteBuying>0</BanknoteBuying>",
         {"USD", {}, {}, 100.0, -0.5, 0.0, {}}},
        // the first of several children counts
        {"<ForexBuying>1.5</ForexBuying><ForexBuying>2.5</ForexBuying>", {"USD", {}, {}, 1.5, {}, {}, {}}},
        {"<Unit>100</Unit>", {"USD", 100, {}, {}, {}, {}, {}}},
        {"<Unit> 7 </Unit>", {"USD", 7, {}, {}, {}, {}, {}}},
        {"<Unit>$10</Unit>", {"USD", 16, {}, {}, {}, {}, {}}},
        {"<Unit>0</Unit>", {"USD", 0, {}, {}, {}, {}, {}}},
        {"<Unit></Unit>", {"USD", {}, {}, {}, {}, {}, {}}},
        {"<Unit>a</Unit>", {"USD", {}, {}, {}, {}, {}, {}}},
        {"<Unit>1.5</Unit>", {"USD", {}, {}, {}, {}, {}, {}}},
        {"<Unit>99999999999</Unit>", {"USD", {}, {}, {}, {}, {}, {}}},
        // names: empty is an empty string, not null; outer spaces go; long ones are cut
        {"<Isim></Isim>", {"USD", {}, "", {}, {}, {}, {}}},
        {"<Isim>ÖZEL ÇEKME HAKKI (SDR)          </Isim>", {"USD", {}, "ÖZEL ÇEKME HAKKI (SDR)", {}, {}, {}, {}}},
        {"<Isim>" + longName + "</Isim>", {"USD", {}, std::string(100, 'A'), {}, {}, {}, {}}},
        {"<Isim>" + longTurkish + "</Isim>", {"USD", {}, longTurkish.substr(0, 200), {}, {}, {}, {}}},
    };
    // Each load replaces the previous case's row, so the table always holds exactly one.
    for (const Case &c : cases) {
        load(oneCurrency(c.children));
        ASSERT_EQ(table.rowCount(), 1) << c.children;
        EXPECT_EQ(rowOf(table, 0), c.expected) << c.children;
    }
}

TEST_F(LoadRatesTest, DecodesNamesFromTheBytesOfTheBody)
{
    struct Case
    {
        std::string text;
        std::string name;
    };
    const Case cases[] = {
        // UTF-8 bytes, whatever the declaration says
        {"<?xml version='1.0' encoding='ISO-8859-9'?>" + oneCurrency("<Isim>İNGİLİZ STERLİNİ</Isim>"),
         "İNGİLİZ STERLİNİ"},
        {"<?xml version='1.0' encoding='UTF-8'?>" + oneCurrency("<Isim>ÇİN YUANI</Isim>"), "ÇİN YUANI"},
        // single-byte Turkish bytes (as older documents carry them)
        {"<?xml version='1.0' encoding='ISO-8859-9'?>" + oneCurrency("<Isim>\xDDNG\xDDL\xDDZ STERL\xDDN\xDD</Isim>"),
         "İNGİLİZ STERLİNİ"},
        {oneCurrency("<Isim>G\xDCNEY KORE WONU</Isim>"), "GÜNEY KORE WONU"},
        // character references stand for their characters
        {oneCurrency("<Isim>&#304;NG&#x130;L&#304;Z</Isim>"), "İNGİLİZ"},
        {oneCurrency("<Isim>&#xC7;&#x130;N &amp; &lt;YUAN&gt;</Isim>"), "Çİ" "N & <YUAN>"},
        {oneCurrency("<Isim>ÇİN &#x2014; YUAN</Isim>"), "ÇİN — YUAN"},
        // a byte-order mark ahead of the document is skipped
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>" + oneCurrency("<Isim>EURO</Isim>"), "EURO"},
    };
    // Each case is a whole document, so any declaration and byte-order mark are part of what is
    // read.
    for (const Case &c : cases) {
        load(c.text);
        ASSERT_EQ(table.rowCount(), 1) << c.name;
        EXPECT_EQ(cellOf<std::string>(table, 0, DovizCinsi), c.name);
    }
    // The currency code attribute is decoded from the same bytes as names, as the expected code
    // shows.
    load(oneCurrency("", "\xC3\x87\x41"));
    EXPECT_EQ(codesOf(table), std::vector<std::string>{"ÇA"});
}

TEST_F(LoadRatesTest, FailsWithTheTransformMessageLeavingTableAndBulletinAlone)
{
    // A good load comes first, so each failure can be checked against a known state: 21 rows, the
    // cursor moved to row 5, and the fixture's bulletin date.
    load(readFixture("today.xml"));
    table.moveTo(5);
    Counter counter;
    table.addObserver(&counter);
    // Malformed documents (an unclosed body, a Currency left open, two roots, a lone byte-order
    // mark) and well-formed ones whose root is not exactly Tarih_Date, with case counting, must
    // all fail the same way; the last entry is built with an explicit length so its NUL byte stays
    // in the string.
    const std::string bad[] = {
        "",
        "<html><body><h1>404 Not Found</h1></html>",
        // Well-formed, but not a rates document: a maintenance or XHTML error page.
        "<html><body><h1>404 Not Found</h1></body></html>",
        "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><body>Bakımdayız</body></html>",
        "<html><Currency CurrencyCode='USD'/></html>",
        "<tarih_date><Currency CurrencyCode='USD'/></tarih_date>",
        "<Tarih_Date><Currency CurrencyCode='USD'></Tarih_Date>",
        "<Tarih_Date/><Tarih_Date/>",
        "\xEF\xBB\xBF",
        "\xFF\xFE<\0T\0/\0>\0", // UTF-16 is not read
        std::string("<Tarih_Date>\0</Tarih_Date>", 25),
    };
    for (const std::string &text : bad) {
        // Every failure must produce the same fixed message, whatever its cause.
        EXPECT_EQ(messageOf([&] { load(text); }), "Transform işleminde hata oluştu!") << text;
        EXPECT_EQ(table.rowCount(), 21);
        EXPECT_EQ(table.currentRow(), 5);
        EXPECT_EQ(bulletin.tarih, "28.09.2026");
    }
    // No reset was sent, so observers see no change from any failed load.
    EXPECT_EQ(counter.resets, 0);
    table.removeObserver(&counter);
}

TEST(LoadRatesOnAnotherTable, FailsBeforeAnyChangeWhenAColumnIsMissing)
{
    Table table("T");
    table.addField({"DovizKodu", FieldType::String, 10, {}});
    table.open();
    table.append();
    table.fieldByName("DovizKodu").setAsString("OLD");
    table.post();
    const std::string message =
        messageOf([&] { LoadRates(oneCurrency(""), table, platform::text::feedFormat()); });
    // The error names the table and Birim, the column right after the DovizKodu that exists, and
    // the old row is still there, so columns are checked before the table is cleared.
    EXPECT_EQ(message, "T: 'Birim' alanı bulunamadı");
    EXPECT_EQ(codesOf(table), std::vector<std::string>{"OLD"});
}

TEST(LoadRatesOnAnotherTable, KeepsPostedRowsAndResumesWhenATableWriteFails)
{
    // A table whose forex buying column is text refuses the second currency's rate.
    Table table("T");
    table.addField({"DovizKodu", FieldType::String, 10, {}});
    table.addField({"Birim", FieldType::Integer, 0, {}});
    table.addField({"DovizCinsi", FieldType::String, 100, {}});
    table.addField({"DovizAlis", FieldType::String, 10, {}});
    table.addField({"DovizSatis", FieldType::Float, 0, {}});
    table.addField({"EfektifAlis", FieldType::Float, 0, {}});
    table.addField({"EfektifSatis", FieldType::Float, 0, {}});
    Counter counter;
    table.addObserver(&counter);
    // USD loads with nothing but its code; EUR's forex buying rate fails to go into the text
    // column, and GBP is never reached.
    const std::string text = "<Tarih_Date><Currency CurrencyCode='USD'/>"
                             "<Currency CurrencyCode='EUR'><ForexBuying>1.5</ForexBuying></Currency>"
                             "<Currency CurrencyCode='GBP'/></Tarih_Date>";
    EXPECT_THROW(LoadRates(text, table, platform::text::feedFormat()), platform::Exception);
    // The USD row posted before the failure stays, the half-written EUR row is gone, the table is
    // out of append mode with its controls enabled, and observers got one reset for the rows that
    // did change.
    EXPECT_EQ(codesOf(table), std::vector<std::string>{"USD"});
    EXPECT_FALSE(table.appending());
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_EQ(counter.resets, 1);
    table.removeObserver(&counter);
}

TEST_F(LoadRatesTest, ReplacesEverythingOnEachLoadAndTellsObserversOnce)
{
    Counter counter;
    table.addObserver(&counter);
    load(readFixture("today.xml"));
    EXPECT_EQ(counter.resets, 1);
    load(readFixture("legacy-iso-8859-9.xml"));
    EXPECT_EQ(counter.resets, 2);
    // The second load leaves only the older document's five codes, none of the first's.
    EXPECT_EQ(codesOf(table), (std::vector<std::string>{"USD", "DKK", "SEK", "JPY", "BGN"}));

    // a rates document without the bulletin attributes clears them
    load("<Tarih_Date><Currency CurrencyCode='EUR'/></Tarih_Date>");
    EXPECT_EQ(codesOf(table), std::vector<std::string>{"EUR"});
    EXPECT_EQ(bulletin.tarih, "");
    EXPECT_EQ(bulletin.bultenNo, "");
    EXPECT_EQ(counter.resets, 3);

    // a closed table is opened
    table.close();
    load(readFixture("today.xml"));
    EXPECT_TRUE(table.active());
    EXPECT_EQ(table.rowCount(), 21);
    // Controls are enabled again once the load ends.
    EXPECT_FALSE(table.controlsDisabled());
    table.removeObserver(&counter);
}

TEST_F(LoadRatesTest, IsSafeAgainstHostileDocuments)
{
    // Writes a marker file under the temporary directory for the external entity to point at.
    const std::filesystem::path secret = std::filesystem::temp_directory_path() / "selvoran-rates-secret.txt";
    {
        std::ofstream out(secret);
        out << "GIZLI";
    }
    // The document declares an entity naming that file by a file URL and uses it inside a name.
    const std::string external = "<!DOCTYPE Tarih_Date [<!ENTITY x SYSTEM 'file://" + secret.string() +
                                 "'>]>" + oneCurrency("<Isim>&x;</Isim>");
    // Either outcome passes: the load succeeds with no name holding the file's text, or it fails
    // with the usual transform message.
    try {
        load(external);
        for (int i = 0; i < table.rowCount(); ++i)
            EXPECT_EQ(cellOf<std::string>(table, i, DovizCinsi).value_or("").find("GIZLI"), std::string::npos);
    } catch (const platform::Exception &e) {
        EXPECT_STREQ(e.what(), "Transform işleminde hata oluştu!");
    }
    std::filesystem::remove(secret);

    // One entity of 100,000 characters used 20,000 times would expand to 2,000,000,000 characters
    // in one name; the load must fail with the transform message instead of building it.
    std::string quadratic = "<!DOCTYPE Tarih_Date [<!ENTITY e '" + std::string(100000, 'x') + "'>]>"
                            "<Tarih_Date><Currency CurrencyCode='USD'><Isim>";
    for (int i = 0; i < 20000; ++i)
        quadratic += "&e;";
    quadratic += "</Isim></Currency></Tarih_Date>";
    EXPECT_EQ(messageOf([&] { load(quadratic); }), "Transform işleminde hata oluştu!");
}

} // namespace
