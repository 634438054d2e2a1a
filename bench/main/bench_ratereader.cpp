// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// LoadRates on the daily document and on generated documents of 1,000 to 100,000 currencies,
// against libxml2 parsing the same bytes and selecting the currencies by XPath (the least any
// reader over libxml2 must do). Run with --peak-memory <currencies> <loadrates|bare> to load one
// generated document once and print the process's peak resident memory instead.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <sys/resource.h>

#include "rates/ratereader.h"
#include "rates/ratetable.h"

namespace {

// One currency's fields; rates holds ForexBuying, ForexSelling, BanknoteBuying and BanknoteSelling
// in that order, and an empty string gives an empty element.
struct Template
{
    const char *code;
    int unit;
    const char *isim;
    const char *name;
    const char *rates[4];
};

// Currencies in the shape of the bank's daily document; some without banknote rates.
constexpr Template kTemplates[] = {
    {"USD", 1, "ABD DOLARI", "US DOLLAR", {"48.9008", "48.9889", "48.8665", "49.0623"}},
    {"AUD", 1, "AVUSTRALYA DOLARI", "AUSTRALIAN DOLLAR", {"34.2317", "34.4550", "34.0743", "34.6617"}},
    {"DKK", 1, "DANİMARKA KRONU", "DANISH KRONE", {"7.4305", "7.4670", "7.4253", "7.4842"}},
    {"EUR", 1, "EURO", "EURO", {"55.6307", "55.7310", "55.5918", "55.8146"}},
    {"GBP", 1, "İNGİLİZ STERLİNİ", "POUND STERLING", {"64.7268", "65.0643", "64.6815", "65.1618"}},
    {"CHF", 1, "İSVİÇRE FRANGI", "SWISS FRANK", {"58.7026", "59.0795", "58.6145", "59.1681"}},
    {"JPY", 100, "JAPON YENİ", "JAPENESE YEN", {"31.0524", "31.2580", "30.9375", "31.3768"}},
    {"RON", 1, "RUMEN LEYİ", "NEW LEU", {"10.4779", "10.6151", "", ""}},
    {"CNY", 1, "ÇİN YUANI", "CHINESE RENMINBI", {"7.2446", "7.3394", "", ""}},
    {"AED", 1, "BİRLEŞİK ARAP EMİRLİKLERİ DİRHEMİ", "UNITED ARAB EMIRATES DIRHAM", {"13.2397", "13.4129", "", ""}},
};

// Cycles through the templates and appends the index to the code, so every code is distinct: with
// ten templates, i = 13 uses the fourth (EUR) and gives "EUR13".
std::string generateDocument(int currencies)
{
    static const char *const kRateNames[] = {"ForexBuying", "ForexSelling", "BanknoteBuying", "BanknoteSelling"};
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<?xml-stylesheet type=\"text/xsl\" href=\"isokur.xsl\"?>\r\n"
                      "<Tarih_Date Tarih=\"28.09.2026\" Date=\"09/28/2026\" Bulten_No=\"2026/182\">\r\n";
    // Reserves about 480 bytes per currency so the string is not grown again and again while it is
    // built.
    doc.reserve(static_cast<std::size_t>(currencies) * 480);
    for (int i = 0; i < currencies; ++i) {
        const Template &t = kTemplates[i % std::size(kTemplates)];
        const std::string code = t.code + std::to_string(i);
        doc += "  <Currency CrossOrder=\"" + std::to_string(i) + "\" Kod=\"" + code + "\" CurrencyCode=\"" + code +
               "\">\r\n    <Unit>" + std::to_string(t.unit) + "</Unit>\r\n    <Isim>" + t.isim +
               "</Isim>\r\n    <CurrencyName>" + t.name + "</CurrencyName>\r\n";
        for (int r = 0; r < 4; ++r)
            doc += std::string("    <") + kRateNames[r] + ">" + t.rates[r] + "</" + kRateNames[r] + ">\r\n";
        doc += "    <CrossRateUSD/>\r\n    <CrossRateOther/>\r\n  </Currency>\r\n";
    }
    doc += "</Tarih_Date>\r\n";
    return doc;
}

std::string realisticDocument()
{
    // SELVORAN_RATES_FIXTURE names the file; if it cannot be opened the result is an empty string.
    std::ifstream in(SELVORAN_RATES_FIXTURE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads once into a fresh table and returns its row count, for the peak-memory mode.
int loadRates(const std::string &text)
{
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    LoadRates(text, table, platform::text::feedFormat());
    return table.rowCount();
}

// With `readerSettings`, the parse uses the settings of the reader's XML document (one byte per
// character, entities expanded under limits, compact text nodes) to show what the reader adds
// to the parse itself; without, libxml2's defaults.
int bareParseAndSelect(const std::string &text, bool readerSettings = false)
{
    // Both variants pass XML_PARSE_NONET; the reader variant also forces ISO-8859-1 and ignores
    // the document's declared encoding.
    constexpr int kReaderOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                   XML_PARSE_IGNORE_ENC | XML_PARSE_NOCDATA | XML_PARSE_COMPACT;
    xmlDoc *doc = readerSettings ? xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                                 "ISO-8859-1", kReaderOptions)
                                 : xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                                 XML_PARSE_NONET);
    // -1 on a parse failure, which never equals a currency count, so the checks after the timed
    // loops fail.
    if (!doc)
        return -1;
    xmlXPathContext *context = xmlXPathNewContext(doc);
    xmlXPathObject *result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("/Tarih_Date/Currency"), context);
    // A failed evaluation or an empty node set counts as 0; the result and context are freed
    // before the document they point into.
    const int count = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return count;
}

// ns_per_currency is currencies x 1e-9, multiplied by iterations and divided by seconds, then
// inverted: 100 iterations of 1,000 currencies in 0.1 s give 1,000 ns per currency.
void report(benchmark::State &state, const std::string &text, int currencies)
{
    state.SetItemsProcessed(state.iterations() * currencies);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["ns_per_currency"] = benchmark::Counter(
        static_cast<double>(currencies) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadRates(benchmark::State &state)
{
    const int currencies = static_cast<int>(state.range(0));
    const std::string text = generateDocument(currencies);
    // The table is made once and reused by every iteration; the check after the loop holds only if
    // each LoadRates call leaves one document's rows, not an accumulation.
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    const auto format = platform::text::feedFormat();
    for (auto _ : state) {
        LoadRates(text, table, format);
        benchmark::DoNotOptimize(table.rowCount());
    }
    if (table.rowCount() != currencies)
        state.SkipWithError("wrong row count");
    report(state, text, currencies);
}

void BM_BareLibxml2(benchmark::State &state)
{
    const int currencies = static_cast<int>(state.range(0));
    const std::string text = generateDocument(currencies);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareParseAndSelect(text));
    // Verified once outside the timed loop, so the check adds nothing to the measure.
    if (bareParseAndSelect(text) != currencies)
        state.SkipWithError("wrong node count");
    report(state, text, currencies);
}

void BM_BareLibxml2ReaderSettings(benchmark::State &state)
{
    const int currencies = static_cast<int>(state.range(0));
    const std::string text = generateDocument(currencies);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareParseAndSelect(text, true));
    if (bareParseAndSelect(text, true) != currencies)
        state.SkipWithError("wrong node count");
    report(state, text, currencies);
}

void BM_LoadRatesDaily(benchmark::State &state)
{
    const std::string text = realisticDocument();
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    const auto format = platform::text::feedFormat();
    for (auto _ : state) {
        LoadRates(text, table, format);
        benchmark::DoNotOptimize(table.rowCount());
    }
    // Rates are reported per 22 currencies, a fixed count not checked against the fixture.
    report(state, text, 22);
}

void BM_BareLibxml2Daily(benchmark::State &state)
{
    const std::string text = realisticDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareParseAndSelect(text));
    report(state, text, 22);
}

BENCHMARK(BM_LoadRatesDaily);
BENCHMARK(BM_BareLibxml2Daily);
// Each size runs as its own benchmark and is reported in milliseconds.
BENCHMARK(BM_LoadRates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibxml2)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibxml2ReaderSettings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peak never falls, so a difference of two readings counts only how far a step pushes the peak
// above what the process had already reached; on Linux ru_maxrss is in kilobytes.
long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    // This mode bypasses the benchmark library; any third argument other than "bare" selects
    // LoadRates.
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) {
        const int currencies = std::atoi(argv[2]);
        const bool bare = std::strcmp(argv[3], "bare") == 0;
        // The document is generated before the first reading, so its own bytes fall in the
        // baseline and not in the growth.
        const std::string text = generateDocument(currencies);
        const long before = peakResidentKb();
        const int rows = bare ? bareParseAndSelect(text) : loadRates(text);
        const long after = peakResidentKb();
        std::printf("%s currencies=%d rows=%d document_bytes=%zu peak_rss_kb=%ld growth_kb=%ld\n",
                    bare ? "bare-libxml2" : "LoadRates", currencies, rows, text.size(), after, after - before);
        return 0;
    }
    // Initialize takes out the flags it knows; any left over end the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
