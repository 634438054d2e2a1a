// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/data/table.h"

#include <algorithm>

#include "platform/core/exception.h"

namespace platform::data {

namespace {

// Shared null handed out by reference for every position outside the table, so value() can return
// a reference without a cell behind it.
const Value kNull{};

} // namespace

Table::Table(std::string name) : m_name(std::move(name)) {}

Table::~Table() = default;

void Table::raise(const std::string &what) const
{
    throw Exception(m_name + ": " + what);
}

Field &Table::addField(FieldDef def)
{
    // Each row is created with one cell per column. A column added while rows exist would leave
    // them short, and value() would read past their end.
    if (m_active)
        raise("Açık bir tabloya alan eklenemez");
    if (findField(def.fieldName))
        raise("'" + def.fieldName + "' alanı zaten var");
    if (def.type != FieldType::String)
        def.size = 0;
    // fieldCount() is read before the push, so it is the new column's 0-based index.
    m_fields.push_back(std::make_unique<Field>(*this, fieldCount(), std::move(def)));
    return *m_fields.back();
}

Field *Table::findField(std::string_view fieldName) noexcept
{
    for (auto &field : m_fields) {
        if (field->fieldName() == fieldName)
            return field.get();
    }
    return nullptr;
}

Field &Table::fieldByName(std::string_view fieldName)
{
    if (Field *field = findField(fieldName))
        return *field;
    raise("'" + std::string(fieldName) + "' alanı bulunamadı");
}

void Table::dropRows() noexcept
{
    m_rows.clear();
    m_pending.reset();
    m_current = -1;
    m_bof = m_eof = true;
}

void Table::open()
{
    setActive(true);
}

void Table::close()
{
    setActive(false);
}

// Opening and closing both start from no rows.
void Table::setActive(bool active)
{
    // Opening an open table returns here, so it keeps its rows.
    if (m_active == active)
        return;
    m_active = active;
    dropRows();
    notifyActive();
    notifyData();
}

void Table::emptyTable()
{
    if (!m_active)
        raise("Kapalı bir tabloda bu işlem yapılamaz");
    dropRows();
    notifyData();
}

const Value &Table::value(int row, int column) const noexcept
{
    // Row -1, the cursor of an empty table, lands here too.
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        return kNull;
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool Table::isNull(int row, int column) const noexcept
{
    return std::holds_alternative<std::monostate>(value(row, column));
}

QString Table::displayText(int row, int column) const
{
    // Checked first because field() uses at() and would throw std::out_of_range instead of giving
    // empty text.
    if (column < 0 || column >= fieldCount())
        return {};
    return field(column).displayTextOf(value(row, column));
}

const Value &Table::currentValue(int column) const noexcept
{
    return value(m_current, column);
}

void Table::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    // While suspended only a flag is set; the outermost enableControls reports the move once.
    if (m_disableCount > 0) {
        m_currentChanged = true;
        return;
    }
    // The loop runs over a copy, so an observer may remove itself during its callback without
    // breaking the iteration.
    for (TableObserver *observer : std::vector<TableObserver *>(m_observers))
        observer->currentRowChanged(m_current);
}

void Table::moveTo(int row)
{
    // An empty table keeps its flags, but bof() and eof() report true anyway.
    if (m_rows.empty())
        return;
    m_bof = m_eof = false;
    // With 3 rows, moveTo(7) makes row 2 current and moveTo(-4) makes row 0 current.
    setCurrent(std::clamp(row, 0, rowCount() - 1));
}

void Table::first()
{
    m_bof = true;
    m_eof = m_rows.empty();
    setCurrent(m_rows.empty() ? -1 : 0);
}

void Table::prior()
{
    if (m_rows.empty())
        return;
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(m_current - 1);
}

void Table::next()
{
    if (m_rows.empty())
        return;
    if (m_current >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(m_current + 1);
}

void Table::last()
{
    m_eof = true;
    m_bof = m_rows.empty();
    // When the table is empty, rowCount() - 1 is -1, which means no current row.
    setCurrent(rowCount() - 1);
}

void Table::append()
{
    if (!m_active)
        raise("Kapalı bir tabloda bu işlem yapılamaz");
    // Posted rather than dropped, so calling append twice keeps the first row.
    if (m_pending)
        post();
    // Value default-constructs to std::monostate, so every cell starts null.
    m_pending = std::make_unique<Row>(m_fields.size());
}

Table::Row &Table::pendingRow()
{
    if (!m_pending)
        raise("Tablo ekleme durumunda değil");
    return *m_pending;
}

void Table::post()
{
    Row &row = pendingRow();
    m_rows.push_back(std::move(row));
    m_pending.reset();
    m_postedSinceCreation = true;
    m_bof = m_eof = false;
    // The cursor is set directly rather than through setCurrent, so observers hear of it only
    // through notifyData's currentRowChanged.
    m_current = rowCount() - 1;
    notifyData();
}

void Table::cancel() noexcept
{
    m_pending.reset();
}

void Table::refresh()
{
    // This flag is never reset, not even by close or emptyTable, so once any row has been posted
    // this message is the one raised.
    if (m_postedSinceCreation)
        raise("Must apply updates before refreshing data");
    raise("Yenilenecek veri kaynağı yok");
}

void Table::notifyData()
{
    if (m_disableCount > 0) {
        m_dataChanged = true;
        return;
    }
    // Every observer gets dataReset before any gets currentRowChanged, so each one has reloaded
    // before it is told where the cursor is.
    const std::vector<TableObserver *> observers(m_observers);
    for (TableObserver *observer : observers)
        observer->dataReset();
    for (TableObserver *observer : observers)
        observer->currentRowChanged(m_current);
}

void Table::notifyActive()
{
    if (m_disableCount > 0) {
        m_activeChanged = true;
        return;
    }
    for (TableObserver *observer : std::vector<TableObserver *>(m_observers))
        observer->activeChanged(m_active);
}

void Table::enableControls()
{
    // An unmatched call at count 0 is ignored. Only the call that brings the count back to 0 goes
    // on to report.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // The flags are cleared before any observer runs. A change an observer makes is then reported
    // at once (the count is 0) rather than merged into this report.
    const bool activeChanged = std::exchange(m_activeChanged, false);
    const bool dataChanged = std::exchange(m_dataChanged, false);
    const bool currentChanged = std::exchange(m_currentChanged, false);
    const std::vector<TableObserver *> observers(m_observers);
    if (activeChanged) {
        for (TableObserver *observer : observers)
            observer->activeChanged(m_active);
    }
    if (dataChanged) {
        for (TableObserver *observer : observers)
            observer->dataReset();
    }
    // As in notifyData, a dataReset is always followed by currentRowChanged.
    if (dataChanged || currentChanged) {
        for (TableObserver *observer : observers)
            observer->currentRowChanged(m_current);
    }
}

void Table::addObserver(TableObserver *observer)
{
    // A null observer or one already registered is ignored, so no observer is told twice.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Table::removeObserver(TableObserver *observer) noexcept
{
    // Removing an observer that is not registered changes nothing.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

} // namespace platform::data
