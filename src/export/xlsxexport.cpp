// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/xlsxexport.h"

#include <iterator>

#include "export/xlsxmodule.h"
#include "rates/ratetable.h"
#include "platform/data/table.h"

namespace {

// Column widths in characters, by RateColumn.
constexpr double kColumnWidths[] = {11, 7, 24, 13, 13, 13, 13};
// One width per RateColumn: a column added to the enum without a width here stops the build.
static_assert(std::size(kColumnWidths) == kRateColumnCount);

} // namespace

std::optional<QByteArray> workbookXlsx(const std::vector<XlsxSheet> &sheets)
{
    return xlsxModule().workbook(sheets);
}

std::optional<QByteArray> rateTableXlsx(const platform::data::Table &table, const QString &bulletin)
{
    XlsxSheet sheet{QStringLiteral("Kurlar"), {}, {}, {}, {}};
    for (const RateColumnDef &column : kRateColumns) {
        sheet.titles.push_back(QString::fromUtf16(column.title));
        // The width is looked up by the column's id, so the titles and widths both follow the
        // order of kRateColumns.
        sheet.widths.push_back(kColumnWidths[column.id]);
    }
    for (int row = 0; row < table.rowCount(); ++row) {
        std::vector<XlsxCell> cells;
        for (const RateColumnDef &column : kRateColumns)
            cells.push_back({table.value(row, column.id), table.displayText(row, column.id)});
        sheet.rows.push_back(std::move(cells));
    }
    // With no bulletin the sheet has no notes, and so no empty row after its last currency.
    if (!bulletin.isEmpty())
        sheet.notes.push_back(bulletin);
    return workbookXlsx({sheet});
}
