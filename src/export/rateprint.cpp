// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/rateprint.h"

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

#include "rates/bulletindate.h"
#include "export/rateexport.h"
#include "rates/ratetable.h"
#include "platform/data/spreadsheettext.h"
#include "platform/data/table.h"
#include "platform/text/codepage.h"
#include "platform/text/controls.h"

namespace {

// How many places `text` takes on a terminal: one per grapheme (a letter and its combining marks).
qsizetype displayWidth(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

QString padded(const QString &text, qsizetype width, bool right)
{
    const QString blanks(std::max<qsizetype>(0, width - displayWidth(text)), u' ');
    return right ? blanks + text : text + blanks;
}

// A JSON string, UTF-8. Besides the quote and the backslash, every control character (C0, DEL,
// C1) and every bidirectional control is written as \uXXXX: JSON needs the C0 ones escaped, and
// the others, left raw, would act on a terminal showing the output or turn the order it shows.
QByteArray jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += qc;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || platform::text::isBidiControl(c)) {
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        } else {
            out += qc;
        }
    }
    out += u'"';
    return out.toUtf8();
}

// A value of `column` as JSON; a text is cut to the column's size as the grid cuts it.
QByteArray jsonValue(const platform::data::Value &value, const RateColumnDef &column)
{
    if (const auto *text = std::get_if<std::string>(&value)) {
        if (column.size > 0)
            return jsonString(QString::fromStdString(
                platform::text::truncateToChars(*text, static_cast<std::size_t>(column.size))));
        return jsonString(QString::fromStdString(*text));
    }
    if (const auto *integer = std::get_if<std::int32_t>(&value))
        return QByteArray::number(*integer);
    if (const auto *number = std::get_if<double>(&value); number && std::isfinite(*number))
        return QByteArray::number(*number, 'g', QLocale::FloatingPointShortest);
    return "null"; // a blank (and no number JSON can spell)
}

} // namespace

QString rateTableAligned(const platform::data::Table &table, const QString &bulletin)
{
    std::vector<QStringList> lines;
    lines.push_back(rateTableTitles());
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields;
        for (const RateColumnDef &column : kRateColumns)
            fields.append(platform::data::oneLine(table.displayText(row, column.id)));
        lines.push_back(fields);
    }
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
            const bool number = kRateColumns[i].type != platform::data::FieldType::String;
            line += padded(fields[static_cast<qsizetype>(i)], widths[i], number);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QByteArray ratesJson(const RatesDocument &document, bool keptCopy)
{
    const std::optional<QDate> day = bulletinDate(document.bulletin.tarih);
    QByteArray json = "{\n  \"Tarih\": ";
    json += day ? jsonString(day->toString(Qt::ISODate)) : QByteArray("null");
    json += ",\n  \"BultenNo\": ";
    json += document.bulletin.bultenNo.empty() ? QByteArray("null")
                                               : jsonString(QString::fromStdString(document.bulletin.bultenNo));
    json += ",\n  \"KayitliKopya\": ";
    json += keptCopy ? "true" : "false";
    json += ",\n  \"Kurlar\": [";
    for (std::size_t row = 0; row < document.rows.size(); ++row) {
        json += row == 0 ? "\n    {" : ",\n    {";
        for (std::size_t i = 0; i < kRateColumnCount; ++i) {
            if (i > 0)
                json += ", ";
            json += jsonString(QString::fromLatin1(kRateColumns[i].fieldName)) + ": " +
                    jsonValue(document.rows[row][i], kRateColumns[i]);
        }
        json += '}';
    }
    json += document.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}
