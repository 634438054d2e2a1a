// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include "support/files.h"
#include "export/rateexport.h"
#include "rates/ratetable.h"
#include "platform/data/table.h"

#include "filesizelimit.h"
#include "fullfilesystem.h"

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text instead of the raw bytes
// it shows for types it cannot stream.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Record = QStringList;

const QString kBulletin = QStringLiteral("Bülten: 28.09.2026 (2026/182)");
// Holds each character that forces quoting in either locale's CSV (the semicolon, the comma and
// the quote) and the tab and line break that the clipboard text turns into spaces.
const QString kAwkwardName = QStringLiteral("ADI \"TIRNAKLI\"; VİRGÜLLÜ, SEKMELİ\tİKİ\nSATIRLI");

// Three rows: a plain one, one with empty cells, and one whose code and name hold the separators,
// a quote, a tab and a line break, with rates large enough to be grouped and a negative one.
void fill(platform::data::Table &table)
{
    // The columns must be defined before any row is appended; DovizKodu, Birim, DovizCinsi and
    // DovizAlis name those columns.
    defineRateTable(table);
    struct Row
    {
        const char *code;
        std::int32_t unit;
        QString name;
        // Index i goes to column DovizAlis + i, so the four rate columns are taken to follow one
        // another. An empty optional leaves the field unset, which the expected rows show as an
        // empty cell.
        std::optional<double> rates[4];
    };
    const Row rows[] = {
        {"USD", 1, QStringLiteral("ABD DOLARI"), {41.2345, 41.3087, 41.2056, 41.3707}},
        {"JPY", 100, QStringLiteral("JAPON YENİ"), {27.6512, 27.8344, std::nullopt, std::nullopt}},
        {"X;Y,\"Z\"", 1, kAwkwardName, {1234.5, 1234.56789, 0.5, -2.25}},
    };
    for (const Row &row : rows) {
        // Each row is appended, filled and posted before the next one starts.
        table.append();
        table.field(DovizKodu).setAsString(row.code);
        table.field(Birim).setAsInteger(row.unit);
        // The name is kept as a QString for its Turkish letters and is handed to the field as
        // UTF-8.
        table.field(DovizCinsi).setAsString(row.name.toStdString());
        for (int i = 0; i < 4; ++i) {
            if (row.rates[i])
                table.field(DovizAlis + i).setAsFloat(*row.rates[i]);
        }
        table.post();
    }
}

// The seven column titles are the first record of the CSV and the first line of the clipboard
// text.
const Record kTitles = {QStringLiteral("Döviz Kodu"),  QStringLiteral("Birim"),         QStringLiteral("Döviz Cinsi"),
                        QStringLiteral("Döviz Alış"),  QStringLiteral("Döviz Satış"),   QStringLiteral("Efektif Alış"),
                        QStringLiteral("Efektif Satış")};

// The table's rows as the grid shows them in a locale.
struct LocaleCase
{
    const char *name;
    QLocale locale;
    // The CSV separator expected in this locale, as csvSeparator gives it.
    QChar separator;
    // Cells as the grid shows them. Rates have four decimals and grouped thousands, and an unset
    // rate is empty.
    std::vector<Record> rows;
};

std::ostream &operator<<(std::ostream &os, const LocaleCase &c)
{
    return os << c.name;
}

// Traced for the third row: 1234.56789 shows as "1.234,5679" in Turkish and "1,234.5679" in
// English, and 0.5 as "0,5000" or "0.5000". The unit is never grouped.
const LocaleCase kLocales[] = {
    {"tr_TR",
     QLocale(QLocale::Turkish, QLocale::Turkey),
     u';',
     {{"USD", "1", "ABD DOLARI", "41,2345", "41,3087", "41,2056", "41,3707"},
      {"JPY", "100", "JAPON YENİ", "27,6512", "27,8344", "", ""},
      {"X;Y,\"Z\"", "1", kAwkwardName, "1.234,5000", "1.234,5679", "0,5000", "-2,2500"}}},
    {"en_US",
     QLocale(QLocale::English, QLocale::UnitedStates),
     u',',
     {{"USD", "1", "ABD DOLARI", "41.2345", "41.3087", "41.2056", "41.3707"},
      {"JPY", "100", "JAPON YENİ", "27.6512", "27.8344", "", ""},
      {"X;Y,\"Z\"", "1", kAwkwardName, "1,234.5000", "1,234.5679", "0.5000", "-2.2500"}}},
};

// Reads CSV text by RFC 4180 with `separator`: records end in CRLF; a quoted field may hold
// anything, with quotes doubled. Fails the test on anything else.
std::vector<Record> readCsv(const QString &text, QChar separator)
{
    std::vector<Record> records;
    Record record;
    QString field;
    qsizetype i = 0;
    while (i < text.size()) {
        // A field that opens with a quote runs to its closing quote, and a doubled quote inside it
        // adds one quote: "say ""hi""" reads as say "hi".
        if (text[i] == u'"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return records;
                }
                if (text[i] == u'"') {
                    // On a doubled quote, i steps onto the second quote so that only one is added
                    // to the field; a single quote ends the field.
                    if (i + 1 < text.size() && text[i + 1] == u'"')
                        ++i;
                    else
                        break;
                }
                field += text[i];
            }
            // Steps past the closing quote, so that a separator or CRLF must come next.
            ++i;
        } else {
            // An unquoted field stops at the separator, CR, LF or a quote. A stray quote or a bare
            // LF then reaches the failure below, because neither is a separator nor the start of
            // CRLF.
            while (i < text.size() && text[i] != separator && text[i] != u'\r' && text[i] != u'\n'
                   && text[i] != u'"')
                field += text[i++];
        }
        if (i < text.size() && text[i] == separator) {
            record.append(field);
            field.clear();
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("\r\n")) {
            record.append(field);
            field.clear();
            records.push_back(record);
            record.clear();
            i += 2;
        } else {
            ADD_FAILURE() << "unexpected character at " << i << " after field \"" << field.toStdString() << '"';
            return records;
        }
    }
    // Text that stops without CRLF leaves a pending record or field. Empty text gives no records
    // and no failure.
    if (!record.isEmpty() || !field.isEmpty())
        ADD_FAILURE() << "the last record does not end in CRLF";
    return records;
}

// SetUp makes the case's locale the default, so numbers are formatted in it. TearDown restores the
// C locale so that later tests do not inherit it.
class RateExport : public testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override { QLocale::setDefault(GetParam().locale); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(RateExport, CopiesTitlesRowsAsShownAndTheBulletinTabSeparated)
{
    platform::data::Table table(kRateTableName);
    fill(table);

    // Tabs and line breaks inside a cell become spaces, so that each row stays one tab-separated
    // line ending in a line feed.
    QString expected = kTitles.join(u'\t') + u'\n';
    for (Record row : GetParam().rows) {
        row.replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
        row.replaceInStrings(QStringLiteral("\n"), QStringLiteral(" "));
        expected += row.join(u'\t') + u'\n';
    }
    // A bulletin is added as the last line. With an empty bulletin nothing is added, not even an
    // empty line.
    EXPECT_EQ(rateTableText(table, kBulletin), expected + kBulletin + u'\n');
    EXPECT_EQ(rateTableText(table, QString()), expected);

    platform::data::Table empty(kRateTableName);
    defineRateTable(empty);
    // A table with no rows still gives the titles line.
    EXPECT_EQ(rateTableText(empty, kBulletin), kTitles.join(u'\t') + u'\n' + kBulletin + u'\n');
}

TEST_P(RateExport, WritesACsvThatReadsBackToTheGridsTexts)
{
    platform::data::Table table(kRateTableName);
    fill(table);

    const QByteArray csv = rateTableCsv(table);
    // The CSV starts with the UTF-8 byte order mark, and mid(3) drops it.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    // Invalid UTF-8 would be replaced while decoding, so encoding it again would not give back the
    // same bytes.
    ASSERT_EQ(text.toUtf8(), csv.mid(3)) << "not UTF-8";

    std::vector<Record> expected = {kTitles};
    expected.insert(expected.end(), GetParam().rows.begin(), GetParam().rows.end());
    EXPECT_EQ(readCsv(text, GetParam().separator), expected);
    // The separator follows the default locale that SetUp set.
    EXPECT_EQ(csvSeparator(QLocale()), GetParam().separator);

    platform::data::Table empty(kRateTableName);
    defineRateTable(empty);
    EXPECT_EQ(readCsv(QString::fromUtf8(rateTableCsv(empty).mid(3)), GetParam().separator),
              std::vector<Record>{kTitles});
}

// A name or code that a spreadsheet would run as a formula is guarded as text in the CSV and on
// the clipboard alike; a number's text, a negative rate included, stays a number.
TEST(RateExport, GuardsTextCellsThatStartLikeAFormulaInTheCsvAndOnTheClipboard)
{
    // Turkish makes the separator ';' and the rate "-2,2500". This test is outside the fixture, so
    // it sets the default locale and restores it itself.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    table.append();
    // Each text cell starts with '=', '+' or '@', which a spreadsheet would read as a formula.
    table.field(DovizKodu).setAsString("=1+1");
    table.field(Birim).setAsInteger(-1);
    table.field(DovizCinsi).setAsString("+cmd|' /C calc'!A0");
    table.field(DovizAlis).setAsFloat(-2.25);
    table.post();
    table.append();
    table.field(DovizKodu).setAsString("@SUM(A1)");
    table.field(DovizCinsi).setAsString("=HYPERLINK(\"http://x\";\"y\")\tmore");
    table.post();

    // records[0] holds the titles, so the two rows are records 1 and 2.
    const std::vector<Record> records = readCsv(QString::fromUtf8(rateTableCsv(table).mid(3)), u';');
    ASSERT_EQ(records.size(), 3U);
    // Guarded cells gain a leading apostrophe, while the unit -1 and the rate -2,2500 stay as
    // numbers even though they start with '-'.
    EXPECT_EQ(records[1], (Record{"'=1+1", "-1", "'+cmd|' /C calc'!A0", "-2,2500", "", "", ""}));
    // In the CSV, the tab stays inside the quoted cell; on the clipboard it becomes a space.
    EXPECT_EQ(records[2], (Record{"'@SUM(A1)", "", "'=HYPERLINK(\"http://x\";\"y\")\tmore", "", "", "", ""}));

    const QStringList lines = rateTableText(table, QString()).split(u'\n');
    ASSERT_EQ(lines.size(), 4); // titles, two rows, and the empty text after the last line's end
    EXPECT_EQ(lines[1], QStringLiteral("'=1+1\t-1\t'+cmd|' /C calc'!A0\t-2,2500\t\t\t"));
    EXPECT_EQ(lines[2], QStringLiteral("'@SUM(A1)\t\t'=HYPERLINK(\"http://x\";\"y\") more\t\t\t\t"));
    // Resets the default locale, since no TearDown does it here.
    QLocale::setDefault(QLocale::c());
}

// Each instance is named after its case, for example tr_TR.
INSTANTIATE_TEST_SUITE_P(Locales, RateExport, testing::ValuesIn(kLocales),
                         [](const testing::TestParamInfo<LocaleCase> &param) { return std::string(param.param.name); });

// A value is quoted only when it holds the separator, a quote, CR or LF, and its quotes are then
// doubled. A comma forces quoting only when it is the separator, and spaces and tabs never do.
TEST(CsvField, QuotesOnlyWhatNeedsItAndDoublesQuotes)
{
    struct Case
    {
        QString value;
        QChar separator;
        QString field;
    };
    const Case cases[] = {
        {QStringLiteral("41,2345"), u';', QStringLiteral("41,2345")},
        {QStringLiteral("41,2345"), u',', QStringLiteral("\"41,2345\"")},
        {QStringLiteral("a;b"), u';', QStringLiteral("\"a;b\"")},
        {QStringLiteral("a;b"), u',', QStringLiteral("a;b")},
        {QStringLiteral("say \"hi\""), u';', QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\""), u';', QStringLiteral("\"\"\"\"")},
        {QStringLiteral("two\nlines"), u';', QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\rhere"), u',', QStringLiteral("\"cr\rhere\"")},
        {QStringLiteral(" blanks kept "), u';', QStringLiteral(" blanks kept ")},
        {QStringLiteral("tab\tkept"), u';', QStringLiteral("tab\tkept")},
        {QString(), u';', QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(csvField(c.value, c.separator), c.field) << c.value.toStdString();
}

// Where the decimal mark is a comma, a comma separator would split each rate. The C locale uses
// '.', so it gets ','.
TEST(CsvSeparator, IsASemicolonWhereTheDecimalSeparatorIsAComma)
{
    EXPECT_EQ(csvSeparator(QLocale(QLocale::Turkish, QLocale::Turkey)), u';');
    EXPECT_EQ(csvSeparator(QLocale(QLocale::German, QLocale::Germany)), u';');
    EXPECT_EQ(csvSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), u',');
    EXPECT_EQ(csvSeparator(QLocale::c()), u',');
}

TEST(CsvFileName, HoldsTheBulletinsDay)
{
    EXPECT_EQ(csvFileName(QDate(2026, 9, 28)), QStringLiteral("kurlar-2026-09-28.csv"));
    EXPECT_EQ(csvFileName(QDate(1996, 1, 2)), QStringLiteral("kurlar-1996-01-02.csv"));
    // An absent day and an invalid QDate both give the name without a date.
    EXPECT_EQ(csvFileName(std::nullopt), QStringLiteral("kurlar.csv"));
    EXPECT_EQ(csvFileName(QDate()), QStringLiteral("kurlar.csv"));
}

using testsupport::readFile;

// Each test gets its own temporary folder. entries() lists hidden files too, so a temporary file
// that saveCsv leaves behind would show up.
class SaveCsv : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
};

TEST_F(SaveCsv, WritesTheBytesInPlaceOfAnEarlierFile)
{
    const QString file = path("kurlar-2026-09-28.csv");
    EXPECT_EQ(saveCsv(file, "first"), std::nullopt);
    // The second save replaces the first, and no other file remains.
    EXPECT_EQ(saveCsv(file, "\xEF\xBB\xBFsecond\r\n"), std::nullopt);
    EXPECT_EQ(readFile(file), "\xEF\xBB\xBFsecond\r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kurlar-2026-09-28.csv")});
}

// A file saved over keeps its permissions, a private one stays private; a new one gets what any
// new file gets (0666 less the umask). A link is written through, to the file it leads to.
TEST_F(SaveCsv, KeepsTheReplacedFilesPermissionsAndWritesThroughALink)
{
    // Returns the permission bits, or all ones when stat fails, so a missing file never matches an
    // expected mode.
    const auto modeOf = [](const QString &name) {
        struct stat status = {};
        return ::stat(QFile::encodeName(name).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(~0U);
    };
    const QString file = path("private.csv");
    ASSERT_EQ(saveCsv(file, "first"), std::nullopt);
    // The umask can only be read by setting it, so it is set to 0 and then put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With umask 022, for example, a new file gets 0644.
    EXPECT_EQ(modeOf(file), 0666 & ~mask);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_EQ(saveCsv(file, "second"), std::nullopt);
    EXPECT_EQ(readFile(file), "second");
    EXPECT_EQ(modeOf(file), mode_t(0600));

    const QString link = path("link.csv");
    // link.csv points at private.csv. After the save it must still be a link, and the text must be
    // in the file it points to.
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_EQ(saveCsv(link, "through the link"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(file), "through the link");
    // The names are listed in sorted order, and no temporary file is among them.
    EXPECT_EQ(entries(), QStringList({QStringLiteral("link.csv"), QStringLiteral("private.csv")}));
}

TEST_F(SaveCsv, AFailedSaveNamesTheFileAndLeavesNoPartOfIt)
{
    // 256 KiB is four times the 64 KiB limit set below.
    const QByteArray big(256 * 1024, 'x');

    // Into a folder that is not there.
    const QString missing = path("yok/kurlar.csv");
    // The message names the path exactly as it was given.
    EXPECT_EQ(saveCsv(missing, big), QStringLiteral("Dosya kaydedilemedi: %1").arg(missing));
    EXPECT_TRUE(entries().isEmpty());

    // Onto a folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("kurlar.csv")));
    EXPECT_EQ(saveCsv(path("kurlar.csv"), big), QStringLiteral("Dosya kaydedilemedi: %1").arg(path("kurlar.csv")));
    EXPECT_TRUE(QFileInfo(path("kurlar.csv")).isDir());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kurlar.csv")});

    // Over an earlier file, with the disk filling up on the way.
    const QString earlier = path("kurlar-2026-09-28.csv");
    ASSERT_EQ(saveCsv(earlier, "earlier"), std::nullopt);
    {
        // The guard is scoped, so the limit is lifted before the file is read back.
        const FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.applied());
        EXPECT_EQ(saveCsv(earlier, big), QStringLiteral("Dosya kaydedilemedi: %1").arg(earlier));
    }
    // The file saved before keeps its bytes after the save fails.
    EXPECT_EQ(readFile(earlier), "earlier");
    EXPECT_EQ(entries(), QStringList({QStringLiteral("kurlar-2026-09-28.csv"), QStringLiteral("kurlar.csv")}));
}

// A save that runs out of room, on a real full file system or against the file size limit, says
// so and names the file; a file saved before stays as it was, and no part of the new one (nor a
// temporary file) is left. A CSV far smaller than any write buffer must fail as surely as a large one.
enum class Trouble
{
    // Writes fail with ENOSPC on a small tmpfs that has been filled.
    FullDisk,
    // Writes fail with EFBIG against a lowered limit on the size of files the process writes.
    SizeLimit,
};

struct FailedSaveCase
{
    const char *name;
    Trouble trouble;
    bool earlier;     // a file saved before is there
    // 900 bytes fits in one block, so only a write that is flushed or checked reports the failure.
    qsizetype size;   // bytes of the new CSV
};

std::ostream &operator<<(std::ostream &os, const FailedSaveCase &c)
{
    return os << c.name;
}

class FailedSave : public testing::TestWithParam<FailedSaveCase>
{
};

TEST_P(FailedSave, SaysSoAndLeavesTheEarlierFileAsItWas)
{
    const FailedSaveCase &c = GetParam();
    // FullDiskFileSystem is built only for FullDisk cases, and the test skips with its reason when
    // mounting is not possible, for example without root.
    std::optional<FullFileSystem> disk;
    QTemporaryDir dir;
    QString folder = dir.path();
    if (c.trouble == Trouble::FullDisk) {
        disk.emplace();
        if (!disk->mounted()) {
            GTEST_SKIP() << disk->skipReason();
        }
        folder = disk->path();
    }
    const QString file = QDir(folder).filePath(QStringLiteral("kurlar-2026-09-28.csv"));
    const QByteArray earlier = "\xEF\xBB\xBF" "earlier;1\r\n";
    if (c.earlier) {
        // The earlier file is saved before the disk is filled or the limit is lowered, so this
        // save has room.
        ASSERT_EQ(saveCsv(file, earlier), std::nullopt);
    }
    // Taken before fill(), so .filler is missing here; it is removed from the later list for the
    // comparison.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray csv(c.size, 'x');
    {
        // The limit lives only in this scope, so it is gone before the earlier file is read back
        // and before the save is retried.
        std::optional<FileSizeLimit> limit;
        if (c.trouble == Trouble::FullDisk) {
            ASSERT_TRUE(disk->fill());
        } else {
            // 16 bytes is far below the 900 bytes that each SizeLimit case writes.
            limit.emplace(16);
            ASSERT_TRUE(limit->applied());
        }
        EXPECT_EQ(saveCsv(file, csv), QStringLiteral("Dosya kaydedilemedi: %1").arg(file));
    }
    if (c.earlier)
        EXPECT_EQ(readFile(file), earlier);
    else
        EXPECT_FALSE(QFileInfo::exists(file));
    QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    after.removeOne(QStringLiteral(".filler"));
    EXPECT_EQ(after, before);

    // With room again, the same save goes through: it was the room that was missing.
    if (disk) {
        // drain() deletes only the filler; the tmpfs stays mounted until disk is destroyed at the
        // end of the test.
        ASSERT_TRUE(disk->drain());
    }
    EXPECT_EQ(saveCsv(file, csv), std::nullopt);
    EXPECT_EQ(readFile(file), csv);
}

// The 100 KiB case fails on a full disk but fits in the 256 KiB tmpfs once the filler is drained.
INSTANTIATE_TEST_SUITE_P(
    Troubles, FailedSave,
    testing::Values(FailedSaveCase{"FullDiskOverAnEarlierFile", Trouble::FullDisk, true, 900},
                    FailedSaveCase{"FullDiskNewFile", Trouble::FullDisk, false, 900},
                    FailedSaveCase{"FullDiskLargeOverAnEarlierFile", Trouble::FullDisk, true, 100 * 1024},
                    FailedSaveCase{"SizeLimitOverAnEarlierFile", Trouble::SizeLimit, true, 900},
                    FailedSaveCase{"SizeLimitNewFile", Trouble::SizeLimit, false, 900}),
    [](const testing::TestParamInfo<FailedSaveCase> &param) { return std::string(param.param.name); });

} // namespace
