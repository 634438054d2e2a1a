#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QStringList>

#include "platform/data/table.h"

class QAbstractItemModel;

namespace testsupport {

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
