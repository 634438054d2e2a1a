// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/rateexport.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include "export/atomicfile.h"
#include "rates/ratetable.h"
#include "platform/data/spreadsheettext.h"
#include "platform/data/table.h"

using platform::data::guardFormula;
using platform::data::pasteCell;

namespace {

// A row's display texts, each put through `guard` with its column's type.
QStringList rowTexts(const platform::data::Table &table, int row,
                     QString (*guard)(const QString &, platform::data::FieldType))
{
    // Each field gets its column's type, so the guard (pasteCell for the clipboard, guardFormula
    // for the CSV) can treat text and number columns apart.
    QStringList fields;
    for (int column = 0; column < table.fieldCount(); ++column)
        fields.append(guard(table.displayText(row, column), table.field(column).type()));
    return fields;
}

} // namespace

QStringList rateTableTitles()
{
    QStringList titles;
    for (const RateColumnDef &column : kRateColumns)
        titles.append(QString::fromUtf16(column.title));
    return titles;
}

QString tableText(const platform::data::Table &table, const QStringList &titles, const QString &trailer)
{
    QString text;
    const auto appendLine = [&text](const QStringList &fields) {
        text += fields.join(u'\t');
        text += u'\n';
    };
    // The titles are treated as text columns in the pasted copy, like any other string.
    QStringList titleTexts = titles;
    for (QString &title : titleTexts)
        title = pasteCell(title, platform::data::FieldType::String);
    appendLine(titleTexts);
    for (int row = 0; row < table.rowCount(); ++row)
        appendLine(rowTexts(table, row, pasteCell));
    // The trailer goes through pasteCell as well, so a line break inside it cannot add lines.
    if (!trailer.isEmpty())
        text += pasteCell(trailer, platform::data::FieldType::String) + u'\n';
    return text;
}

QString rateTableText(const platform::data::Table &table, const QString &bulletin)
{
    return tableText(table, rateTableTitles(), bulletin);
}

QChar csvSeparator(const QLocale &locale)
{
    // A comma separator would split a value such as "1,2345" in a locale whose decimal point is
    // ','; there ';' is used instead, and ',' everywhere else.
    return locale.decimalPoint() == u"," ? u';' : u',';
}

QString csvField(const QString &value, QChar separator)
{
    // For example, a"b with ',' becomes "a""b", while a plain 36,50 under ';' is left unquoted.
    const bool quoted = value.contains(separator) || value.contains(u'"') || value.contains(u'\r')
                        || value.contains(u'\n');
    if (!quoted)
        return value;
    QString field = value;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QByteArray rateTableCsv(const platform::data::Table &table)
{
    return tableCsv(table, rateTableTitles());
}

QByteArray tableCsv(const platform::data::Table &table, const QStringList &titles)
{
    // The separator follows the same default locale that the display texts use.
    const QChar separator = csvSeparator(QLocale());
    QString text;
    const auto appendRecord = [&text, separator](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += separator;
            text += csvField(fields[i], separator);
        }
        text += u"\r\n";
    };
    // The titles are written as given; only the row texts pass through guardFormula.
    appendRecord(titles);
    for (int row = 0; row < table.rowCount(); ++row)
        appendRecord(rowTexts(table, row, guardFormula));
    // The BOM goes before the UTF-8 text so that spreadsheets detect the encoding.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString csvFileName(std::optional<QDate> bulletinDate)
{
    if (!bulletinDate || !bulletinDate->isValid())
        return QStringLiteral("kurlar.csv");
    // For example, 28 September 2026 gives kurlar-2026-09-28.csv.
    return QStringLiteral("kurlar-%1.csv").arg(bulletinDate->toString(u"yyyy-MM-dd"));
}

QString saveFailure(const QString &path)
{
    // Native separators show the path the way the platform writes it, with backslashes on Windows.
    return QStringLiteral("Dosya kaydedilemedi: %1").arg(QDir::toNativeSeparators(path));
}

std::optional<QString> saveFile(const QString &path, QByteArrayView bytes)
{
    // A false error_code means the file is in place, so there is no message to return.
    if (!writeFileAtomically(path, bytes))
        return std::nullopt;
    return saveFailure(path);
}

std::optional<QString> saveCsv(const QString &path, QByteArrayView csv)
{
    return saveFile(path, csv);
}
