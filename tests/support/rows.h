// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <QStringList>

#include "platform/data/table.h"

class QAbstractItemModel;

namespace testsupport {

/// Adds the columns to `table`, which must be closed, in order; returns the table, so that a
/// member's initialiser can name a table with its columns. Raises as Table::addField does.
platform::data::Table &addColumns(platform::data::Table &table, const std::vector<platform::data::FieldDef> &columns);

/// One row to load: its cells' values, column by column; std::monostate leaves a cell null.
using RowValues = std::vector<platform::data::Value>;

/// Replaces the rows of `table` the way the rates reader does: the table opened and emptied, each
/// row appended and posted, the first row current, and the observers told once, at the end.
/// A value of the wrong type for its column raises as the table does; a row with more cells than
/// the table has columns raises std::out_of_range.
void loadRows(platform::data::Table &table, const std::vector<RowValues> &rows);

/// The value of a table's cell as type T (converted to S), or nullopt where the cell is null.
template <class T, class S = T>
std::optional<S> cellOf(const platform::data::Table &table, int row, int column)
{
    const platform::data::Value &value = table.value(row, column);
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return static_cast<S>(std::get<T>(value));
}

/// What a model displays in each column of one row, as the user reads it.
QStringList rowTexts(const QAbstractItemModel &model, int row);
/// What a model displays in one column, row by row.
QStringList columnTexts(const QAbstractItemModel &model, int column);

} // namespace testsupport
