// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <QString>

namespace platform::data {

class Table;

/// Column types of a table.
enum class FieldType
{
    String,  ///< UTF-8 text of at most `size` characters
    Integer, ///< signed 32-bit integer
    Float,   ///< double, shown by a display format
};

/// A cell: null (std::monostate) or a value of the column's type.
using Value = std::variant<std::monostate, std::string, std::int32_t, double>;

/// A column definition.
struct FieldDef
{
    std::string fieldName;     ///< column name, e.g. "DovizKodu"
    FieldType type = FieldType::String;
    int size = 0;              ///< maximum characters, strings only (0: no limit)
    std::string displayFormat; ///< pattern for doubles, e.g. "#,##0.00"; empty shows the shortest form
};

/// The field object of one column, owned by its table. Reads work on the current row; writes work
/// on the row being appended (between Table::append and Table::post) and raise platform::Exception
/// otherwise.
class Field
{
public:
    Field(Table &table, int index, FieldDef def);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    /// The field object's name: the table's name followed by the column's name.
    const std::string &name() const noexcept { return m_name; }
    /// The column's name.
    const std::string &fieldName() const noexcept { return m_def.fieldName; }
    /// The column's type.
    FieldType type() const noexcept { return m_def.type; }
    /// Maximum characters of a string column; 0 for other types.
    int size() const noexcept { return m_def.size; }
    /// Display pattern of a double column.
    const std::string &displayFormat() const noexcept { return m_def.displayFormat; }
    /// The column's position in the table, 0-based.
    int index() const noexcept { return m_index; }

    /// True when the current row's value is null (also when the table has no current row).
    bool isNull() const;
    /// The current row's value (null when there is no current row).
    const Value &value() const;
    /// The current row's value as the grid shows it (see Table::displayText).
    QString displayText() const;

    /// Stores text in the row being appended; a string column cuts it to `size` characters.
    /// Raises platform::Exception on a column of another type.
    void setAsString(const std::string &text);
    /// Stores an integer in the row being appended (a double column takes it as a double).
    void setAsInteger(std::int32_t number);
    /// Stores a double in the row being appended. Raises on a column that is not a double column.
    void setAsFloat(double number);
    /// Stores `value` in the row being appended by its type (setAsString, setAsInteger,
    /// setAsFloat); a null value leaves the row's value as it is.
    void setValue(const Value &value);
    /// Makes the row being appended's value null.
    void clear();

    /// Formats a value of this column for display in the user's locale (QLocale()).
    QString displayTextOf(const Value &cell) const;

private:
    void store(Value cell);

    Table &m_table;
    int m_index;
    FieldDef m_def;
    std::string m_name;
};

} // namespace platform::data
