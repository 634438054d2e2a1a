// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/data/field.h"

#include <charconv>

#include "platform/core/exception.h"
#include "platform/data/table.h"
#include "platform/text/codepage.h"
#include "platform/text/formatsettings.h"

namespace platform::data {

// The name joins the table's name and the column's name with nothing between them: table "Kur" and
// column "DovizKodu" give "KurDovizKodu", the prefix of every error this field raises.
Field::Field(Table &table, int index, FieldDef def)
    : m_table(table), m_index(index), m_def(std::move(def)), m_name(table.name() + m_def.fieldName)
{
}

bool Field::isNull() const
{
    return std::holds_alternative<std::monostate>(value());
}

const Value &Field::value() const
{
    // With no current row the table passes row -1, which falls outside its rows and yields its
    // shared null, so isNull() is then true.
    return m_table.currentValue(m_index);
}

QString Field::displayText() const
{
    return displayTextOf(value());
}

QString Field::displayTextOf(const Value &cell) const
{
    if (const auto *text = std::get_if<std::string>(&cell))
        return QString::fromStdString(*text);
    if (const auto *number = std::get_if<std::int32_t>(&cell))
        return QString::number(*number);
    if (const auto *number = std::get_if<double>(&cell)) {
        if (m_def.displayFormat.empty()) {
            char buffer[64];
            // With no format given, to_chars writes the shortest text that reads back as the same
            // double (0.1 gives "0.1"), which fits easily in 64 bytes; ptr marks where that text
            // ends.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, *number);
            return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
        }
        return QString::fromStdString(text::formatFloat(*number, m_def.displayFormat));
    }
    return {};
}

void Field::store(Value cell)
{
    // pendingRow() raises unless a row is being appended. That row was sized to the column count
    // by Table::append, and columns cannot be added while the table is open, so m_index is always
    // inside it.
    m_table.pendingRow()[static_cast<std::size_t>(m_index)] = std::move(cell);
}

void Field::setAsString(const std::string &text)
{
    // The type is checked before the row, so a wrong type raises even when nothing is being
    // appended.
    if (m_def.type != FieldType::String)
        throw Exception(m_name + ": metin yalnız metin alanına yazılabilir");
    if (m_def.size > 0)
        store(text::truncateToChars(text, static_cast<std::size_t>(m_def.size)));
    else
        store(text);
}

void Field::setAsInteger(std::int32_t number)
{
    switch (m_def.type) {
    case FieldType::Integer:
        store(number);
        return;
    // Every 32-bit integer is exact as a double, so widening loses nothing.
    case FieldType::Float:
        store(static_cast<double>(number));
        return;
    case FieldType::String:
        break;
    }
    throw Exception(m_name + ": tamsayı metin alanına yazılamaz");
}

void Field::setAsFloat(double number)
{
    if (m_def.type != FieldType::Float)
        throw Exception(m_name + ": sayı yalnız ondalık alana yazılabilir");
    store(number);
}

void Field::setValue(const Value &value)
{
    // A null value matches none of these branches, so nothing is stored; use clear() to make a
    // cell null.
    if (const auto *text = std::get_if<std::string>(&value))
        setAsString(*text);
    else if (const auto *integer = std::get_if<std::int32_t>(&value))
        setAsInteger(*integer);
    else if (const auto *number = std::get_if<double>(&value))
        setAsFloat(*number);
}

void Field::clear()
{
    store(std::monostate{});
}

} // namespace platform::data
