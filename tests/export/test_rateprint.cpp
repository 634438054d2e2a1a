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

#include "export/rateprint.h"
#include "rates/ratetable.h"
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
        bool keptCopy;
    };
    const Case cases[] = {
        {"rows",
         {{"28.09.2026", "2026/182"},
          {row("USD", 1, "ABD DOLARI", 48.9008, 48.9889), row("JPY", 100, kAwkwardName, 0.1 + 0.2, 1e-7),
           row("X\"Y", 1, "", std::numeric_limits<double>::infinity(), std::monostate{})}},
         QStringLiteral("2026-09-28"),
         QStringLiteral("2026/182"),
         false},
        {"no rows, no bulletin, kept", {{"", ""}, {}}, QJsonValue::Null, QJsonValue::Null, true},
        {"a day that does not read", {{"31.02.2026", "2026/1"}, {}}, QJsonValue::Null, QStringLiteral("2026/1"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json = ratesJson(c.document, c.keptCopy);
        EXPECT_TRUE(json.endsWith('\n'));
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json.toStdString();
        const QJsonObject object = parsed.object();
        EXPECT_EQ(object.value(u"Tarih"), c.tarih);
        EXPECT_EQ(object.value(u"BultenNo"), c.bultenNo);
        EXPECT_EQ(object.value(u"KayitliKopya"), QJsonValue(c.keptCopy));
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

// What would act on a terminal or turn the text's direction never stands raw in the JSON: it is
// escaped, and reads back as it was; a name longer than the grid's column is cut as the grid cuts
// it, never inside a character.
TEST(RatesJson, EscapesControlsAndCutsNamesAsTheGrid)
{
    struct Case
    {
        const char *what;
        std::string name;
        QString readBack;
    };
    const std::string longName = std::string(99, 'A') + "ĞÜ" + std::string(20, 'B');
    const Case cases[] = {
        {"escape, C1, DEL", "A\x1b[31mB\u0085C\x7f", QStringLiteral("A\u001b[31mB\u0085C\u007f")},
        {"bidi override and isolate", "\u202eRALOD\u2066X\u2069\u200f",
         QStringLiteral("\u202eRALOD\u2066X\u2069\u200f")},
        {"cut at 100 characters", longName, QString::fromStdString(std::string(99, 'A') + "Ğ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray json = ratesJson({{"28.09.2026", "2026/182"}, {row("USD", 1, c.name, 1.0, 2.0)}}, false);
        for (const char byte : json) {
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_FALSE(b < 0x20 && b != '\n') << "a raw control byte " << int{b};
            EXPECT_NE(b, 0x7F);
        }
        for (const char16_t c16 : {u'\u0085', u'\u202e', u'\u2066', u'\u2069', u'\u200f'})
            EXPECT_FALSE(QString::fromUtf8(json).contains(QChar(c16))) << "a raw U+" << std::hex << int{c16};
        const QJsonDocument parsed = QJsonDocument::fromJson(json);
        EXPECT_EQ(parsed.object().value(u"Kurlar").toArray().at(0).toObject().value(u"DovizCinsi").toString(),
                  c.readBack);
    }
}

// Columns line up under their titles whatever the letters: the places a terminal shows are
// counted, so a letter written with a combining mark takes one; a value's tab or line break stays
// on its row.
TEST(RateTableAligned, LinesUpWhatATerminalShows)
{
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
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
