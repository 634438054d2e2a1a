// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/rows.h"

#include <string>
#include <type_traits>

#include <QAbstractItemModel>

namespace testsupport {

platform::data::Table &addColumns(platform::data::Table &table, const std::vector<platform::data::FieldDef> &columns)
{
    for (const platform::data::FieldDef &column : columns)
        table.addField(column);
    return table;
}

void loadRows(platform::data::Table &table, const std::vector<RowValues> &rows)
{
    // Built before the table is opened, so it lives through every step below, down to first().
    const platform::data::ControlsDisabler disabler(table);
    table.open();
    // Old rows go first, so the table holds exactly the rows given, or none for an empty list.
    table.emptyTable();
    for (const RowValues &row : rows) {
        table.append();
        for (std::size_t column = 0; column < row.size(); ++column) {
            platform::data::Field &field = table.field(static_cast<int>(column));
            std::visit(
                [&field](const auto &value) {
                    using T = std::decay_t<decltype(value)>;
                    // Chooses the setter from the value's own alternative. std::monostate, like
                    // any other type, falls to clear() and leaves the cell null.
                    if constexpr (std::is_same_v<T, std::string>)
                        field.setAsString(value);
                    else if constexpr (std::is_same_v<T, std::int32_t>)
                        field.setAsInteger(value);
                    else if constexpr (std::is_same_v<T, double>)
                        field.setAsFloat(value);
                    else
                        field.clear();
                },
                row[column]);
        }
        table.post();
    }
    table.first();
}

QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    // Counts only top-level columns. data() takes the display role and converts it to text; a row
    // out of range yields invalid indexes and so empty strings.
    for (int column = 0; column < model.columnCount(); ++column)
        cells << model.index(row, column).data().toString();
    return cells;
}

QStringList columnTexts(const QAbstractItemModel &model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.index(row, column).data().toString();
    return cells;
}

} // namespace testsupport
