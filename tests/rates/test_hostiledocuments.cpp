// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Documents a hostile or broken server may send, read by LoadRates into a table that already holds
// the rows of an earlier load. Each must end in the transform message with the earlier rows kept,
// or in a correct table; never in a crash, a file read from disk, or time and memory without bound.
// Each case prints its time and peak memory; run one with --gtest_filter='*/<name>' to measure it
// alone (e.g. under /usr/bin/time -v). A case that hangs (libxml2 spends minutes on some of these
// documents when they are not refused early) runs into the test's CTest timeout.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rates/ratereader.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/text/codepage.h"
#include "support/memory.h"
#include "support/rows.h"

using platform::data::Table;
using testsupport::kAllocatorSlackKb;
using testsupport::peakResidentKb;
using namespace std::string_literals;

namespace {

// Loaded into every table before the case's document: two rows and the date 27.09.2026, which a
// refused document must leave in place.
constexpr char kEarlier[] = "<Tarih_Date Tarih='27.09.2026' Bulten_No='2026/181'>"
                            "<Currency CurrencyCode='USD'><Unit>1</Unit><ForexBuying>48.9</ForexBuying></Currency>"
                            "<Currency CurrencyCode='EUR'><Unit>1</Unit><ForexBuying>55.6</ForexBuying></Currency>"
                            "</Tarih_Date>";

// Joins the given number of copies of text. Reserving first builds even multi-megabyte documents
// in one allocation.
std::string repeat(const std::string &text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A file in the system temp directory that the suite fills with a marker. The external-entity
// cases name it, and every cell is searched for the marker.
std::string secretFile()
{
    return (std::filesystem::temp_directory_path() / "selvoran-hostile-secret.txt").string();
}

// A row as the table holds it: code and name (empty when null).
struct Row
{
    std::string code;
    std::string name;
    bool operator==(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Row &row)
{
    // Names are cut to 40 characters in failure output, since a read name can run to megabytes.
    return os << "{" << row.code << ", " << row.name.substr(0, 40) << (row.name.size() > 40 ? "..." : "") << "}";
}

std::string text(const Table &table, int row, int column)
{
    // A null cell reads as the empty string, so a Currency without Isim matches a Row with an
    // empty name.
    return testsupport::cellOf<std::string>(table, row, column).value_or("");
}

// Code and name of every row in table order, the form in which the earlier and the expected rows
// are compared.
std::vector<Row> rowsOf(const Table &table)
{
    std::vector<Row> rows;
    for (int i = 0; i < table.rowCount(); ++i)
        rows.push_back({text(table, i, DovizKodu), text(table, i, DovizCinsi)});
    return rows;
}

// What a case must end in: the transform message (earlier rows kept), these rows, or either.
struct Outcome
{
    // True when ending in the transform message is accepted.
    bool refused = false;
    // Set when a read table is accepted, holding exactly the rows it must have. With both fields
    // set, either ending passes.
    std::optional<std::vector<Row>> rows;
    static Outcome message() { return {true, std::nullopt}; }
    static Outcome table(std::vector<Row> rows) { return {false, std::move(rows)}; }
    static Outcome messageOr(std::vector<Row> rows) { return {true, std::move(rows)}; }
};

struct Case
{
    const char *name;
    std::function<std::string()> document;
    Outcome expected;
    // Compared with the peak growth measured from just before the document is built, plus
    // kAllocatorSlackKb.
    long memoryBoundKb; // peak growth allowed while the document is read (document included)
};

const Case kCases[] = {
    {"ExternalEntityNamingALocalFile",
     [] {
         // A SYSTEM entity with a file URI to the marker file. The name may keep the "A" before
         // the reference but must never hold the file's text.
         return "<!DOCTYPE Tarih_Date [<!ENTITY x SYSTEM 'file://" + secretFile() + "'>]>"
                "<Tarih_Date><Currency CurrencyCode='USD'><Isim>A&x;</Isim></Currency></Tarih_Date>";
     },
     Outcome::messageOr({{"USD", "A"}}), 16 * 1024},
    {"ExternalEntityInTheCode",
     [] {
         // The same file named by a bare path and used in an attribute value. XML does not allow
         // references to external entities there, so only the message is accepted.
         return "<!DOCTYPE Tarih_Date [<!ENTITY x SYSTEM '" + secretFile() + "'>]>"
                "<Tarih_Date><Currency CurrencyCode='&x;'/></Tarih_Date>";
     },
     Outcome::message(), 16 * 1024},
    {"EntityExpansionBomb",
     [] {
         // Ten levels, each a reference to the level below repeated ten times. a10 would expand to
         // 10^10 copies of a0's 20 characters, about 2 × 10^11 characters.
         std::string doc = "<!DOCTYPE Tarih_Date [<!ENTITY a0 'hahahahahahahahahaha'>";
         for (int level = 1; level <= 10; ++level)
             doc += "<!ENTITY a" + std::to_string(level) + " '" + repeat("&a" + std::to_string(level - 1) + ";", 10) + "'>";
         return doc + "]><Tarih_Date><Currency CurrencyCode='USD'><Isim>&a10;</Isim></Currency></Tarih_Date>";
     },
     Outcome::message(), 64 * 1024},
    {"QuadraticBlowup",
     [] {
         // Only 20,000 references, but each names a 100,000-character entity: 2 × 10^9 characters
         // if expanded.
         return "<!DOCTYPE Tarih_Date [<!ENTITY e '" + std::string(100000, 'x') +
                "'>]><Tarih_Date><Currency CurrencyCode='USD'><Isim>" + repeat("&e;", 20000) +
                "</Isim></Currency></Tarih_Date>";
     },
     Outcome::message(), 256 * 1024},
    {"ElementsNested100000Deep",
     [] {
         // 100,000 Currency elements, each opened inside the one before.
         return "<Tarih_Date>" + repeat("<Currency CurrencyCode='USD'>", 100000) + repeat("</Currency>", 100000) +
                "</Tarih_Date>";
     },
     Outcome::message(), 64 * 1024},
    {"OneCurrencyIn100MiB",
     [] {
         std::string doc = "<Tarih_Date>";
         // Each pad line is 1,012 bytes, so about 103,600 of them fill the 100 MiB before the one
         // Currency at the end. The bound allows 1 GiB of further growth.
         const std::string pad = "<Pad>" + std::string(1000, 'p') + "</Pad>\n";
         doc.reserve(100u << 20);
         while (doc.size() < (100u << 20))
             doc += pad;
         return doc + "<Currency CurrencyCode='USD'><Isim>ABD DOLARI</Isim></Currency></Tarih_Date>";
     },
     Outcome::messageOr({{"USD", "ABD DOLARI"}}), 1024 * 1024},
    {"NulInsideAnElement",
     [] { return "<Tarih_Date><Currency CurrencyCode='USD'><Isim>AB\0D</Isim></Currency></Tarih_Date>"s; },
     Outcome::message(), 16 * 1024},
    {"NulBetweenElements",
     [] { return "<Tarih_Date><Currency CurrencyCode='USD'/>\0<Currency CurrencyCode='GBP'/></Tarih_Date>"s; },
     Outcome::message(), 16 * 1024},
    // libxml2 reads a NUL as the end of the text: what follows a complete document is not read.
    {"NulAfterTheDocument",
     [] { return "<Tarih_Date><Currency CurrencyCode='USD'/></Tarih_Date>\0<Currency/>"s; },
     Outcome::table({{"USD", ""}}), 16 * 1024},
    {"InvalidUtf8InNamesAndCodes",
     [] {
         // Codes and names whose bytes are not valid UTF-8. Whatever the reader stores must match
         // the rows below and pass the UTF-8 check after the load.
         return "<Tarih_Date>"
                "<Currency CurrencyCode='\xDD\xDE'><Isim>\xC0\xAF \xED\xA0\x80</Isim></Currency>"
                "<Currency CurrencyCode='A\x80'><Isim>\xF8\x88\x80\x80\x80 \xC3</Isim></Currency>"
                "<Currency CurrencyCode='B'><Isim>\x81\x8D\x9D\xFE</Isim></Currency>"
                "</Tarih_Date>";
     },
     // Not UTF-8, so read as Windows-1254; its undefined bytes become U+FFFD.
     Outcome::table({{"İŞ", "À¯ í\u00A0€"}, {"A€", "øˆ€€€ Ã"}, {"B", "\uFFFD\uFFFD\uFFFDş"}}),
     16 * 1024},
    {"NameOfSeveralMegabytes",
     [] {
         // "İ" takes two bytes in UTF-8, so the name is 3,000,000 bytes. The expected row keeps
         // only its first 100 characters.
         return "<Tarih_Date><Currency CurrencyCode='USD'><Isim>" + repeat("İ", 1'500'000) +
                "</Isim></Currency></Tarih_Date>";
     },
     Outcome::table({{"USD", repeat("İ", 100)}}), 256 * 1024},
    {"TextBeyondTheParsersLimit",
     [] {
         // Ten million and one characters of text in a single element.
         return "<Tarih_Date><Currency CurrencyCode='USD'><Isim>" + std::string(10'000'001, 'A') +
                "</Isim></Currency></Tarih_Date>";
     },
     Outcome::message(), 256 * 1024},
    {"ThousandsOfAttributesOnOneElement",
     [] {
         // 100,000 attributes on one Currency must end in the message, while the 200 of
         // AFewHundredAttributesAreRead are read.
         std::string doc = "<Tarih_Date><Currency ";
         for (int i = 0; i < 100000; ++i)
             doc += "a" + std::to_string(i) + "='x' ";
         return doc + "CurrencyCode='USD'/></Tarih_Date>";
     },
     Outcome::message(), 64 * 1024},
    {"ThousandsOfAttributesInAnEntity",
     [] {
         // &#60; is replaced by '<' when the entity is declared, so &c; inserts a real Currency
         // start tag carrying 100,000 attributes.
         std::string tag = "&#60;Currency ";
         for (int i = 0; i < 100000; ++i)
             tag += "a" + std::to_string(i) + "='x' ";
         return "<!DOCTYPE Tarih_Date [<!ENTITY c \"" + tag + "CurrencyCode='USD'/>\">]><Tarih_Date>&c;</Tarih_Date>";
     },
     Outcome::message(), 64 * 1024},
    {"AFewHundredAttributesAreRead",
     [] {
         std::string doc = "<Tarih_Date><Currency ";
         for (int i = 0; i < 200; ++i)
             doc += "a" + std::to_string(i) + "='x' ";
         return doc + "CurrencyCode='USD'/></Tarih_Date>";
     },
     Outcome::table({{"USD", ""}}), 16 * 1024},
    {"ThousandsOfAttributeDefaults",
     [] {
         // 2,000 defaulted attributes on 100,001 Currency elements would make about 2 × 10^8
         // attributes. The case expects a table where the 100,000 elements without a code give no
         // row.
         std::string doc = "<!DOCTYPE Tarih_Date [<!ATTLIST Currency";
         for (int i = 0; i < 2000; ++i)
             doc += " a" + std::to_string(i) + " CDATA 'x'";
         return doc + ">]><Tarih_Date>" + repeat("<Currency/>", 100000) +
                "<Currency CurrencyCode='USD'/></Tarih_Date>";
     },
     Outcome::table({{"USD", ""}}), 64 * 1024},
    // Every prefixed name would be looked up through 40,000 declarations in scope.
    {"ThousandsOfNamespacesInScope",
     [] {
         // Two hundred nested elements with 200 declarations each. The 400,000 elements that
         // follow all use p0_0, which is declared at the outermost level.
         std::string doc = "<Tarih_Date>";
         for (int level = 0; level < 200; ++level) {
             doc += "<e";
             for (int i = 0; i < 200; ++i)
                 doc += " xmlns:p" + std::to_string(level) + "_" + std::to_string(i) + "='urn:x'";
             doc += ">";
         }
         doc += repeat("<p0_0:a/>", 400000) + repeat("</e>", 200);
         return doc + "<Currency CurrencyCode='USD'/></Tarih_Date>";
     },
     Outcome::message(), 64 * 1024},
    {"CurrencyOutsideTheRoot",
     [] { return std::string("<Kurlar><Currency CurrencyCode='USD'/></Kurlar>"); },
     Outcome::message(), 16 * 1024},
    {"CurrencyBelowAnotherElement",
     [] {
         // Only Currency elements directly under the root give rows: the one inside Group is
         // ignored and EUR is read.
         return std::string("<Tarih_Date><Group><Currency CurrencyCode='USD'/></Group>"
                            "<Currency CurrencyCode='EUR'/></Tarih_Date>");
     },
     Outcome::table({{"EUR", ""}}), 16 * 1024},
    {"CurrencyAfterTheRoot",
     [] { return std::string("<Tarih_Date/><Currency CurrencyCode='USD'/>"); },
     Outcome::message(), 16 * 1024},
};

// Prints the case name for googletest instead of the struct, which holds a std::function.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Creates the marker file once before the first case and removes it after the last.
class HostileDocument : public testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any document names it.
        std::ofstream(secretFile()) << "GIZLI";
    }
    static void TearDownTestSuite() { std::filesystem::remove(secretFile()); }
};

// Each case gets its own table holding the earlier rows, then loads the document into that same
// table and bulletin, so a refusal can be checked against what was there.
TEST_P(HostileDocument, EndsInTheMessageOrACorrectTable)
{
    const Case &c = GetParam();
    Table table(kRateTableName);
    defineRateTable(table);
    RatesBulletin bulletin;
    LoadRates(kEarlier, table, platform::text::feedFormat(), bulletin);
    const std::vector<Row> earlier = rowsOf(table);

    // Baseline taken before the document is built, so the document's own size counts toward the
    // bound.
    const long before = peakResidentKb();
    const auto start = std::chrono::steady_clock::now();
    bool refused = false;
    {
        // Built inside this scope so the large string is freed before the checks; the timing
        // includes building it.
        const std::string document = c.document();
        try {
            // Only platform::Exception is caught, and its text must be kTransformError exactly.
            // Any other exception escapes and fails the case.
            LoadRates(document, table, platform::text::feedFormat(), bulletin);
        } catch (const platform::Exception &e) {
            EXPECT_STREQ(e.what(), kTransformError);
            refused = true;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long grownKb = peakResidentKb() - before;
    // Printed for every case, passing or not, so each run shows time and memory.
    std::cout << "  " << c.name << ": " << (refused ? "message" : std::to_string(table.rowCount()) + " rows")
              << ", " << seconds << " s, peak grew by " << grownKb / 1024 << " MB\n";
    // Recorded as test properties so they also appear in googletest's XML report.
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("peak_growth_kb", std::to_string(grownKb));

    if (refused) {
        EXPECT_TRUE(c.expected.refused) << "refused a document that should be read";
        // A refusal must leave the rows and the bulletin date as the earlier load made them.
        EXPECT_EQ(rowsOf(table), earlier) << "the earlier rows must stay";
        EXPECT_EQ(bulletin.tarih, "27.09.2026");
    } else {
        ASSERT_TRUE(c.expected.rows.has_value()) << "read a document that should be refused";
        EXPECT_EQ(rowsOf(table), *c.expected.rows);
        // After a successful read the first row is current, or none (-1) in an empty table.
        EXPECT_EQ(table.currentRow(), table.rowCount() > 0 ? 0 : -1);
    }
    // Every stored code and name, refused or read, must be valid UTF-8 and free of the marker
    // file's text.
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column : {DovizKodu, DovizCinsi}) {
            EXPECT_TRUE(platform::text::isValidUtf8(text(table, row, column)));
            EXPECT_EQ(text(table, row, column).find("GIZLI"), std::string::npos) << "a local file was read";
        }
    }
    // Neither ending may leave the table's controls disabled.
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_LT(grownKb, c.memoryBoundKb + kAllocatorSlackKb) << "kB of peak memory grown";
}

INSTANTIATE_TEST_SUITE_P(Reader, HostileDocument, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

} // namespace
