// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "main/rateprint.h"
#include "main/ratetable.h"
#include "platform/data/table.h"

namespace {

using Row = std::array<platform::data::Value, kRateColumnCount>;

// A name with what JSON must escape: a quote, a backslash, a tab, a line break and a control
// character, and Turkish letters, which it must not.
const std::string kAwkwardName = "ADI \"TIRNAKLI\" \\ SEKMELİ\tİKİ\nSATIRLI \x01 ĞÜŞÇÖ";

Row row(const std::string &code, std::int32_t unit, const std::string &name, platform::data::Value buying,
        platform::data::Value selling)
{
    return Row{code, unit, name, buying, selling, std::monostate{}, std::monostate{}};
}

// The JSON read back by Qt's parser is the document: every value, escapes undone, blanks null,
// numbers the same doubles; a day that does not read and an absent number are null.
TEST(RatesJson, ReadsBackAsTheDocument)
{
    struct Case
    {
        const char *name;
        RatesDocument document;
        QJsonValue tarih;
        QJsonValue bultenNo;
    };
    const Case cases[] = {
        {"rows",
         {{"28.09.2026", "2026/182"},
          {row("USD", 1, "ABD DOLARI", 48.9008, 48.9889), row("JPY", 100, kAwkwardName, 0.1 + 0.2, 1e-7),
           row("X\"Y", 1, "", std::numeric_limits<double>::infinity(), std::monostate{})}},
         QStringLiteral("2026-09-28"),
         QStringLiteral("2026/182")},
        {"no rows, no bulletin", {{"", ""}, {}}, QJsonValue::Null, QJsonValue::Null},
        {"a day that does not read", {{"31.02.2026", "2026/1"}, {}}, QJsonValue::Null, QStringLiteral("2026/1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json = ratesJson(c.document);
        EXPECT_TRUE(json.endsWith('\n'));
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json.toStdString();
        const QJsonObject object = parsed.object();
        EXPECT_EQ(object.value(u"Tarih"), c.tarih);
        EXPECT_EQ(object.value(u"BultenNo"), c.bultenNo);
        const QJsonArray currencies = object.value(u"Kurlar").toArray();
        ASSERT_EQ(static_cast<std::size_t>(currencies.size()), c.document.rows.size());
        for (std::size_t r = 0; r < c.document.rows.size(); ++r) {
            const QJsonObject currency = currencies.at(static_cast<qsizetype>(r)).toObject();
            ASSERT_EQ(static_cast<std::size_t>(currency.size()), kRateColumnCount);
            for (const RateColumnDef &column : kRateColumns) {
                const QJsonValue got = currency.value(QLatin1String(column.fieldName));
                const platform::data::Value &want = c.document.rows[r][column.id];
                if (const auto *text = std::get_if<std::string>(&want))
                    EXPECT_EQ(got.toString().toStdString(), *text) << column.fieldName;
                else if (const auto *integer = std::get_if<std::int32_t>(&want))
                    EXPECT_TRUE(got.isDouble() && got.toInteger() == *integer) << column.fieldName;
                else if (const auto *number = std::get_if<double>(&want); number && std::isfinite(*number))
                    EXPECT_TRUE(got.isDouble() && got.toDouble() == *number) << column.fieldName;
                else
                    EXPECT_TRUE(got.isNull()) << column.fieldName << " is no null";
            }
        }
    }
}

// Columns line up under their titles whatever the letters: the places a terminal shows are
// counted, so a letter written with a combining mark takes one; a value's tab or line break stays
// on its row.
TEST(RateTableAligned, LinesUpWhatATerminalShows)
{
    platform::data::Table table(kRateTableName);
    DefineRateTable(table);
    const QString composed = QStringLiteral("İNGİLİZ STERLİNİ");
    const QString decomposed = QStringLiteral("I\u0307NGI\u0307LI\u0307Z STERLI\u0307NI\u0307");
    const std::string names[] = {composed.toStdString(), decomposed.toStdString(), "İKİ\tSEKME\nSATIR"};
    for (const std::string &name : names) {
        table.append();
        table.field(DovizKodu).setAsString("GBP");
        table.field(Birim).setAsInteger(1);
        table.field(DovizCinsi).setAsString(name);
        table.field(DovizAlis).setAsFloat(64.7268);
        table.post();
    }
    QLocale::setDefault(QLocale::c());
    const QStringList lines = rateTableAligned(table, QStringLiteral("Bülten: 28.09.2026 (2026/182)")).split(u'\n');
    ASSERT_EQ(lines.size(), 2 + 1 + 3 + 1) << "the bulletin, an empty line, the titles, three rows, the end";
    EXPECT_EQ(lines[0], QStringLiteral("Bülten: 28.09.2026 (2026/182)"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines.last().isEmpty());
    const auto shown = [](const QString &line) { // the graphemes a terminal shows, one string each
        QStringList places;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        for (qsizetype from = 0, to; (to = graphemes.toNextBoundary()) > 0; from = to)
            places.append(line.mid(from, to - from));
        return places;
    };
    // The titles are written without combining marks: their places are their characters.
    const qsizetype rateEnd = lines[2].indexOf(u"Döviz Alış") + QStringLiteral("Döviz Alış").size();
    for (qsizetype i = 3; i < 6; ++i) {
        const QStringList row = shown(lines[i]);
        EXPECT_EQ(row.mid(rateEnd - 7, 7).join(QString()), QStringLiteral("64.7268")) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[5].contains(QStringLiteral("İKİ SEKME SATIR")));
}

} // namespace
