// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/rateprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "main/bulletindate.h"
#include "main/rateexport.h"
#include "main/ratetable.h"
#include "platform/data/spreadsheettext.h"
#include "platform/data/table.h"

namespace {

// How many places `text` takes on a terminal: one per grapheme (a letter and its combining marks).
qsizetype displayWidth(const QString &text)
{
    // Each call moves to the next grapheme boundary and returns its position, or -1 past the end,
    // so the loop counts graphemes: "é" written as e plus a combining acute is two code units but
    // counts 1, and empty text counts 0.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

QString padded(const QString &text, qsizetype width, bool right)
{
    // The blank count is clamped at zero, so text wider than `width` is kept whole. For example,
    // width 6 and "USD" give three blanks, and `right` puts them first: "   USD".
    const QString blanks(std::max<qsizetype>(0, width - displayWidth(text)), u' ');
    return right ? blanks + text : text + blanks;
}

QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    // Escapes work on the UTF-8 bytes. Bytes of multi-byte characters are all 0x80 or above, so
    // they pass through unchanged, and only quote, backslash and bytes below 0x20 are escaped.
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

QByteArray jsonValue(const platform::data::Value &value)
{
    if (const auto *text = std::get_if<std::string>(&value))
        return jsonString(QString::fromStdString(*text));
    if (const auto *integer = std::get_if<std::int32_t>(&value))
        return QByteArray::number(*integer);
    // NaN and infinities fall through to null. The shortest form reads back to the same double, so
    // 48.9008 is written as 48.9008.
    if (const auto *number = std::get_if<double>(&value); number && std::isfinite(*number))
        return QByteArray::number(*number, 'g', QLocale::FloatingPointShortest);
    return "null"; // a blank (and no number JSON can spell)
}

} // namespace

QString rateTableAligned(const platform::data::Table &table, const QString &bulletin)
{
    // The titles are the first line, so the column widths also cover the headings.
    std::vector<QStringList> lines;
    lines.push_back(rateTableTitles());
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields;
        for (const RateColumnDef &column : kRateColumns)
            fields.append(platform::data::oneLine(table.displayText(row, column.id)));
        lines.push_back(fields);
    }
    // Widths start at zero, and each becomes the largest grapheme count found in its column over
    // all lines.
    std::array<qsizetype, kRateColumnCount> widths{};
    for (const QStringList &fields : lines) {
        for (std::size_t i = 0; i < kRateColumnCount; ++i)
            widths[i] = std::max(widths[i], displayWidth(fields[static_cast<qsizetype>(i)]));
    }
    QString text;
    if (!bulletin.isEmpty())
        text += platform::data::oneLine(bulletin) + QStringLiteral("\n\n");
    for (const QStringList &fields : lines) {
        QString line;
        for (std::size_t i = 0; i < kRateColumnCount; ++i) {
            if (i > 0)
                line += QStringLiteral("  ");
            // Integer and Float columns are right-aligned so their digits line up; strings are
            // left-aligned.
            const bool number = kRateColumns[i].type != platform::data::FieldType::String;
            line += padded(fields[static_cast<qsizetype>(i)], widths[i], number);
        }
        // Padding of the last column, or of empty trailing cells, would leave blanks at the line's
        // end, so they are trimmed.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QByteArray ratesJson(const RatesDocument &document)
{
    // When bulletinDate gives a date it is written in ISO form (yyyy-MM-dd); otherwise Tarih is
    // null.
    const std::optional<QDate> day = bulletinDate(document.bulletin.tarih);
    QByteArray json = "{\n  \"Tarih\": ";
    json += day ? jsonString(day->toString(Qt::ISODate)) : QByteArray("null");
    json += ",\n  \"BultenNo\": ";
    // An empty bulletin number is written as null rather than "".
    json += document.bulletin.bultenNo.empty() ? QByteArray("null")
                                               : jsonString(QString::fromStdString(document.bulletin.bultenNo));
    json += ",\n  \"Kurlar\": [";
    for (std::size_t row = 0; row < document.rows.size(); ++row) {
        // A comma goes before every object but the first, so no trailing comma is left.
        json += row == 0 ? "\n    {" : ",\n    {";
        for (std::size_t i = 0; i < kRateColumnCount; ++i) {
            if (i > 0)
                json += ", ";
            // The row's cells are indexed by column position, so each row must hold
            // kRateColumnCount values in kRateColumns order.
            json += jsonString(QString::fromLatin1(kRateColumns[i].fieldName)) + ": " +
                    jsonValue(document.rows[row][i]);
        }
        json += '}';
    }
    // With no rows the array closes on the same line as "[".
    json += document.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}
