/*
 * Turns the rate table into text for use outside the program: a tab-separated paste for the
 * clipboard, the bytes of a CSV file, and that file's default name. The paste and the CSV both
 * walk kRateColumns for the title line and for each row's display texts, so the two share one
 * column order. The paste replaces tabs and line breaks inside a field with spaces. The CSV quotes
 * such fields instead, and puts an apostrophe before text that a spreadsheet would run as a
 * formula.
 */
#include "main/rateexport.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

#include "main/atomicfile.h"
#include "main/ratetable.h"
#include "platform/data/table.h"

namespace {

// A document's text may hold a tab or a line break; in a tab-separated paste it would shift the
// row's remaining values into other columns or rows.
QString pasteField(QString value)
{
    for (QChar &c : value) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return value;
}

QStringList titles()
{
    QStringList titles;
    for (const RateColumnDef &column : kRateColumns)
        titles.append(QString::fromUtf16(column.title));
    return titles;
}

QStringList rowTexts(const platform::data::Table &table, int row)
{
    QStringList fields;
    for (const RateColumnDef &column : kRateColumns)
        fields.append(table.displayText(row, column.id));
    return fields;
}

// A spreadsheet takes a cell that starts with one of these for a formula to run (or, with the
// control characters, for one after them). Text from a document is never meant as one.
bool startsLikeAFormula(const QString &value)
{
    static const QString leaders = QStringLiteral("=+-@\t\r");
    return !value.isEmpty() && leaders.contains(value.front());
}

} // namespace

QString csvText(const QString &value, platform::data::FieldType type)
{
    // Only String columns get the apostrophe, so a negative number in a rate column keeps its
    // leading minus sign and stays a number.
    if (type == platform::data::FieldType::String && startsLikeAFormula(value))
        return u'\'' + value;
    return value;
}

QString rateTableText(const platform::data::Table &table, const QString &bulletin)
{
    QString text;
    const auto appendLine = [&text](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += u'\t';
            text += pasteField(fields[i]);
        }
        text += u'\n';
    };
    appendLine(titles());
    for (int row = 0; row < table.rowCount(); ++row)
        appendLine(rowTexts(table, row));
    // When a bulletin name is given, it ends the paste as a line of its own after the rows.
    if (!bulletin.isEmpty())
        text += pasteField(bulletin) + u'\n';
    return text;
}

QChar csvSeparator(const QLocale &locale)
{
    // With a comma as the decimal point, a comma separator would split every rate into two fields,
    // so ';' is used instead; "38,45" then stays one field.
    return locale.decimalPoint() == u"," ? u';' : u',';
}

QString csvField(const QString &value, QChar separator)
{
    // A field that holds the separator, a quote or a line break goes in quotes, with each inner
    // quote doubled: a"b becomes "a""b".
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
    appendRecord(titles());
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields = rowTexts(table, row);
        // column.id indexes fields, which rowTexts filled in kRateColumns order, so each id must
        // equal its column's position in that list.
        for (const RateColumnDef &column : kRateColumns)
            fields[column.id] = csvText(fields[column.id], column.type);
        appendRecord(fields);
    }
    // The UTF-8 byte order mark makes a spreadsheet read the file as UTF-8 rather than in the
    // system's code page.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString csvFileName(std::optional<QDate> bulletinDate)
{
    // Without a valid date the name has no day in it; otherwise the day goes in as yyyy-MM-dd,
    // e.g. kurlar-yyyy-MM-dd.csv.
    if (!bulletinDate || !bulletinDate->isValid())
        return QStringLiteral("kurlar.csv");
    return QStringLiteral("kurlar-%1.csv").arg(bulletinDate->toString(u"yyyy-MM-dd"));
}

std::optional<QString> saveCsv(const QString &path, QByteArrayView csv)
{
    if (!writeFileAtomically(path, csv))
        return std::nullopt;
    return QStringLiteral("Dosya kaydedilemedi: %1").arg(QDir::toNativeSeparators(path));
}
