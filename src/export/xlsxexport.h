// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rate table as an Excel workbook (.xlsx), written with libxlsxwriter, which no other header
// sees.

#include <optional>

#include <QByteArray>
#include <QString>

namespace platform::data {
class Table;
}

/// The whole rate table (`table`, as defineRateTable makes it) as the bytes of a workbook of one
/// sheet, "Kurlar": the column titles in bold as its first row, frozen so that it stays in view;
/// then one row per currency, texts as texts, units as whole numbers and rates as numbers shown
/// with four decimals (the spreadsheet writes them in its own locale); empty cells where the table
/// has no value; then, after an empty row, `bulletin` (the bulletin label's text), left out when
/// empty. The numbers are written the same whatever the process's locale. Nothing when the
/// library fails (its temporary files could not be made, say).
std::optional<QByteArray> rateTableXlsx(const platform::data::Table &table, const QString &bulletin);
