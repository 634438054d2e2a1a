// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rate table as an Excel workbook (.xlsx), written with libxlsxwriter in a module loaded at the
// first workbook (xlsxmodule.h); no header sees the library.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/data/field.h"

namespace platform::data {
class Table;
}

/// One cell: texts as texts, whole numbers (units) shown without decimals, rates as numbers with
/// four decimals, null as an empty cell; a rate that is no number goes in as `shown`.
struct XlsxCell
{
    platform::data::Value value;
    QString shown;
};

/// One sheet: its `titles` in bold as the first row, frozen so that they stay in view, each
/// column `widths` characters wide; then `rows`; then, after an empty row, `notes`, one a row.
struct XlsxSheet
{
    QString name;
    std::vector<QString> titles;
    std::vector<double> widths;
    std::vector<std::vector<XlsxCell>> rows;
    std::vector<QString> notes;
};

/// The `sheets` as the bytes of a workbook, in order. The numbers are written the same whatever
/// the process's locale. Nothing when the library fails (its temporary files could not be made,
/// say). Raises platform::Exception when the workbook module cannot be loaded (xlsxModule).
std::optional<QByteArray> workbookXlsx(const std::vector<XlsxSheet> &sheets);

/// The whole rate table (`table`, as defineRateTable makes it) as the bytes of a workbook of one
/// sheet, "Kurlar": the column titles in bold as its first row, frozen so that it stays in view;
/// then one row per currency, texts as texts, units as whole numbers and rates as numbers shown
/// with four decimals (the spreadsheet writes them in its own locale); empty cells where the table
/// has no value; then, after an empty row, `bulletin` (the bulletin label's text), left out when
/// empty. The numbers are written the same whatever the process's locale. Nothing when the
/// library fails (its temporary files could not be made, say); raises as workbookXlsx does.
std::optional<QByteArray> rateTableXlsx(const platform::data::Table &table, const QString &bulletin);
