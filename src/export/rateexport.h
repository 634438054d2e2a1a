// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rate table taken out of the window: as text for the clipboard and as a CSV file. Values
// are written as the grid shows them, in the user's locale (QLocale(), which the table's display
// texts follow too), so a spreadsheet in that locale reads the rates as numbers.

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

class QLocale;

namespace platform::data {
class Table;
}

/// The rate table's column titles, in the grid's order.
QStringList rateTableTitles();

/// A whole table (each of its fields a column, in order) as text to paste into a spreadsheet: the
/// `titles`, then one line per row, then `trailer` on a line of its own, left out when empty; as
/// rateTableText says.
QString tableText(const platform::data::Table &table, const QStringList &titles, const QString &trailer);

/// A whole table as a CSV file's bytes, with `titles` as its first record; as rateTableCsv says.
QByteArray tableCsv(const platform::data::Table &table, const QStringList &titles);

/// The whole rate table (`table`, as defineRateTable makes it) as text to paste into a
/// spreadsheet: the column titles, then one line per row, fields separated by tabs, then
/// `bulletin` (the bulletin label's text) on a last line of its own, left out when empty. Lines
/// end in '\n'. Each value as platform::data::pasteCell gives it: a text that would run as a
/// formula is guarded as in the CSV, and a tab or line break inside becomes a blank, so every row
/// stays one line of the same columns.
QString rateTableText(const platform::data::Table &table, const QString &bulletin);

/// The CSV field separator for `locale`: ';' where its decimal separator is ',', else ','.
QChar csvSeparator(const QLocale &locale);

/// `value` as one CSV field: in double quotes, with each quote doubled, when it holds the
/// `separator`, a quote, CR or LF; as it is otherwise.
QString csvField(const QString &value, QChar separator);

/// The whole rate table as a CSV file's bytes: UTF-8 with a byte-order mark (so spreadsheets read
/// the Turkish letters), the column titles as the first record, then one record per row; fields
/// as platform::data::guardFormula gives them, separated by csvSeparator(QLocale()) and quoted by
/// csvField; every record ends in CRLF. The grid shows the texts unguarded.
QByteArray rateTableCsv(const platform::data::Table &table);

/// The file name offered for the CSV of the bulletin of `bulletinDate`: kurlar-2026-09-28.csv;
/// kurlar.csv when the bulletin has no (valid) day.
QString csvFileName(std::optional<QDate> bulletinDate);

/// The Turkish message of a file that could not be saved: "Dosya kaydedilemedi: <path>".
QString saveFailure(const QString &path);

/// Saves `bytes` as the file `path`, whole or not at all (writeFileAtomically). Returns nothing on
/// success, otherwise the Turkish message to show, which names the file.
std::optional<QString> saveFile(const QString &path, QByteArrayView bytes);

/// Saves `csv` as the file `path`, whole or not at all (writeFileAtomically): a failed save
/// leaves no partial file, and a file that was there stays as it was. Returns nothing on
/// success, otherwise the Turkish message to show, which names the file.
std::optional<QString> saveCsv(const QString &path, QByteArrayView csv);
