// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// "Farklı kaydet…" without a window: the format a name asks for, and the workbook read back by a
// real reader (openpyxl, through tests/export/read-xlsx) after being written in a process whose
// locale is Turkish or US English, as the program's is: rates and units must come back as
// numbers, never as texts such as "48,9008".
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include "export/rateexport.h"
#include "rates/ratereader.h"
#include "export/ratesave.h"
#include "rates/ratetable.h"
#include "export/xlsxexport.h"
#include "platform/data/table.h"
#include "support/fixtures.h"

#ifndef SELVORAN_READ_XLSX
#error "SELVORAN_READ_XLSX must name the workbook reader script"
#endif

namespace {

// three-currencies.xml: GBP has no banknote rates; JPY is quoted per 100; a name that a
// spreadsheet would take for a formula stays text.
const std::string kDocument = testsupport::readFixture("three-currencies.xml");
const QString kBulletin = QStringLiteral("Bülten: 02.10.2026 (2026/186)");

void loadDocument(platform::data::Table &table)
{
    defineRateTable(table);
    LoadRates(kDocument, table, platform::text::feedFormat());
}

// The process's locale for the test's life, as Qt's set-up gives it to the program.
class ProcessLocale
{
public:
    explicit ProcessLocale(const char *name) : m_set(std::setlocale(LC_ALL, name) != nullptr) {}
    ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
    ProcessLocale(const ProcessLocale &) = delete;
    ProcessLocale &operator=(const ProcessLocale &) = delete;
    bool set() const { return m_set; }

private:
    bool m_set;
};

struct PipeClose
{
    void operator()(FILE *pipe) const { pclose(pipe); }
};

// What the reader finds in the workbook at `path`, read under the locale `localeName`.
QJsonObject readBack(const QString &path, const char *localeName)
{
    const std::string command = std::string("LC_ALL=") + localeName + " '" + SELVORAN_READ_XLSX + "' '" +
                                QFile::encodeName(path).toStdString() + "'";
    const std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    if (!pipe)
        return {};
    QByteArray output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, static_cast<qsizetype>(n));
    return QJsonDocument::fromJson(output).object();
}

QJsonObject cellAt(const QJsonObject &workbook, const QString &ref)
{
    for (const QJsonValue &cell : workbook.value(u"cells").toArray()) {
        if (cell.toObject().value(u"ref").toString() == ref)
            return cell.toObject();
    }
    return {};
}

struct LocaleCase
{
    const char *process; // the process's locale, and the reader's
    QLocale locale;      // the user's locale, which the grid and the CSV follow
};

std::ostream &operator<<(std::ostream &os, const LocaleCase &c)
{
    return os << c.process;
}

class Workbook : public testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override { QLocale::setDefault(GetParam().locale); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(Workbook, ReadsBackWithNumbersAsNumbers)
{
    const ProcessLocale processLocale(GetParam().process);
    ASSERT_TRUE(processLocale.set()) << GetParam().process << " is not installed (scripts/install-deps makes it)";
    platform::data::Table table(kRateTableName);
    loadDocument(table);
    const std::optional<QByteArray> bytes = rateTableXlsx(table, kBulletin);
    ASSERT_TRUE(bytes);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kurlar.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size());
    file.close();
    const QJsonObject book = readBack(path, GetParam().process);
    ASSERT_FALSE(book.isEmpty()) << "the reader could not read the workbook";

    EXPECT_EQ(book.value(u"sheets").toArray(), QJsonArray{u"Kurlar"_qs});
    EXPECT_EQ(book.value(u"freeze").toString(), u"A2"_qs); // the title row stays in view

    // The titles, in bold.
    const char *columns = "ABCDEFG";
    for (const RateColumnDef &column : kRateColumns) {
        const QJsonObject title = cellAt(book, QStringLiteral("%1%2").arg(QLatin1Char(columns[column.id])).arg(1));
        EXPECT_EQ(title.value(u"value").toString(), QString::fromUtf16(column.title));
        EXPECT_EQ(title.value(u"type").toString(), u"s"_qs);
        EXPECT_TRUE(title.value(u"bold").toBool());
    }

    struct Expected
    {
        const char *ref;
        const char *type;
        QJsonValue value;
        const char *format;
    };
    const Expected expected[] = {
        {"A2", "s", u"USD"_qs, "General"},
        {"B2", "n", 1, "0"},
        {"C2", "s", u"ABD DOLARI"_qs, "General"},
        {"D2", "n", 48.9008, "#,##0.0000"},
        {"E2", "n", 48.9889, "#,##0.0000"},
        {"F2", "n", 48.8665, "#,##0.0000"},
        {"G2", "n", 49.0623, "#,##0.0000"},
        {"C3", "s", u"İNGİLİZ STERLİNİ"_qs, "General"},
        {"D3", "n", 1234.5678, "#,##0.0000"},
        {"E3", "n", 1240.1, "#,##0.0000"},
        {"B4", "n", 100, "0"},
        {"C4", "s", u"=1+1"_qs, "General"},
        {"D4", "n", 32.5, "#,##0.0000"},
        {"A6", "s", kBulletin, "General"},
    };
    for (const Expected &e : expected) {
        const QJsonObject cell = cellAt(book, QString::fromLatin1(e.ref));
        EXPECT_EQ(cell.value(u"type").toString(), QString::fromLatin1(e.type)) << e.ref;
        EXPECT_EQ(cell.value(u"value"), e.value) << e.ref << ": " << QJsonDocument(cell).toJson().toStdString();
        EXPECT_EQ(cell.value(u"format").toString(), QString::fromLatin1(e.format)) << e.ref;
    }
    // The blank banknote rates stay empty, and nothing else is in the sheet.
    EXPECT_TRUE(cellAt(book, u"F3"_qs).isEmpty());
    EXPECT_TRUE(cellAt(book, u"G3"_qs).isEmpty());
    EXPECT_EQ(book.value(u"cells").toArray().size(), 7 + 7 + 5 + 7 + 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, Workbook,
                         testing::Values(LocaleCase{"tr_TR.UTF-8", QLocale(QLocale::Turkish, QLocale::Turkey)},
                                         LocaleCase{"en_US.UTF-8", QLocale(QLocale::English, QLocale::UnitedStates)}),
                         [](const testing::TestParamInfo<LocaleCase> &param) {
                             return std::string(param.param.process).substr(0, 5);
                         });

TEST(SaveFormat, FollowsTheNamesSuffix)
{
    struct Case
    {
        const char *path;
        SaveFormat format;
    };
    const Case cases[] = {
        {"/tmp/kurlar.xlsx", SaveFormat::Xlsx}, {"/tmp/KURLAR.XLSX", SaveFormat::Xlsx},
        {"/tmp/kurlar.csv", SaveFormat::Csv},   {"/tmp/kurlar", SaveFormat::Csv},
        {"/tmp/kurlar.xlsx.csv", SaveFormat::Csv}, {"/tmp/xlsx", SaveFormat::Csv},
        {"/tmp/kurlar.xls", SaveFormat::Csv},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveFormatOf(QString::fromLatin1(c.path)), c.format) << c.path;
}

TEST(SaveRateTable, WritesTheFormatTheNameAsksForOrSaysWhichFileFailed)
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    platform::data::Table table(kRateTableName);
    loadDocument(table);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const QString csv = folder.filePath(QStringLiteral("kurlar.csv"));
    EXPECT_EQ(saveRateTable(csv, table, kBulletin), std::nullopt);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(csvFile.readAll(), rateTableCsv(table));

    const QString xlsx = folder.filePath(QStringLiteral("kurlar.XLSX"));
    EXPECT_EQ(saveRateTable(xlsx, table, kBulletin), std::nullopt);
    QFile xlsxFile(xlsx);
    ASSERT_TRUE(xlsxFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsxFile.readAll().startsWith("PK\x03\x04")); // a zip archive, as workbooks are

    const QString missing = folder.filePath(QStringLiteral("yok/kurlar.xlsx"));
    EXPECT_EQ(saveRateTable(missing, table, kBulletin),
              QStringLiteral("Dosya kaydedilemedi: %1").arg(QDir::toNativeSeparators(missing)));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{u"kurlar.csv"_qs, u"kurlar.XLSX"_qs}));
    QLocale::setDefault(QLocale::c());
}

} // namespace
