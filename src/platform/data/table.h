// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/data/field.h"

namespace platform::data {

/// Told of a table's changes. While view updates are suspended nothing is told; the outermost
/// resume tells what changed meanwhile, in this order: activeChanged, dataReset, currentRowChanged.
/// Observers must not raise.
class TableObserver
{
public:
    virtual ~TableObserver() = default;
    /// The rows were replaced, added or removed: read everything again (currentRowChanged follows).
    virtual void dataReset() {}
    /// The current row moved (or the table's cursor was reset); -1 when there is none.
    virtual void currentRowChanged(int row) { (void)row; }
    /// The table was opened or closed.
    virtual void activeChanged(bool active) { (void)active; }
};

/// An in-memory table: typed columns, rows in the order they were posted (no index, no sorting),
/// nulls, a current row with at-start / at-end states, and suspendable observer notification.
/// Errors are raised as platform::Exception with the message "<table name>: <what went wrong>".
class Table
{
public:
    /// An empty, closed table named `name`.
    explicit Table(std::string name);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    /// The table's name.
    const std::string &name() const noexcept { return m_name; }

    // --- columns -------------------------------------------------------------------------------

    /// Adds a column and returns its field object (owned by the table; it lives as long as the
    /// table). Raises while the table is open, or when the name is already taken.
    Field &addField(FieldDef def);
    /// Number of columns.
    int fieldCount() const noexcept { return static_cast<int>(m_fields.size()); }
    /// The field object of column `index` (0-based); std::out_of_range outside.
    Field &field(int index) { return *m_fields.at(static_cast<std::size_t>(index)); }
    const Field &field(int index) const { return *m_fields.at(static_cast<std::size_t>(index)); }
    /// The field object of the column named `fieldName`, or nullptr.
    Field *findField(std::string_view fieldName) noexcept;
    /// The field object of the column named `fieldName`; raises when there is none.
    Field &fieldByName(std::string_view fieldName);

    // --- open state ----------------------------------------------------------------------------

    /// True while the table is open.
    bool active() const noexcept { return m_active; }
    /// Opens the table, empty. Does nothing when it is open already.
    void open();
    /// Closes the table, dropping its rows and any row being appended.
    void close();

    // --- rows ----------------------------------------------------------------------------------

    /// Number of posted rows.
    int rowCount() const noexcept { return static_cast<int>(m_rows.size()); }
    /// True when there are no posted rows.
    bool isEmpty() const noexcept { return m_rows.empty(); }
    /// Removes every row (and any row being appended); the cursor goes to the start.
    /// Raises when the table is closed.
    void emptyTable();

    /// The value of row `row`, column `column`, without moving the current row; null for
    /// positions outside the table.
    const Value &value(int row, int column) const noexcept;
    /// True when that cell is null (or outside the table).
    bool isNull(int row, int column) const noexcept;
    /// That cell as the grid shows it, in the user's locale: strings as stored, integers in plain
    /// decimal, doubles by the column's display format, null (and outside the table) empty.
    QString displayText(int row, int column) const;

    // --- cursor --------------------------------------------------------------------------------

    /// The current row, 0-based; -1 when the table is empty.
    int currentRow() const noexcept { return m_current; }
    /// Makes `row` current (clamped to the rows there are); clears at-start and at-end.
    void moveTo(int row);
    /// Makes the first row current; at-start becomes true (at-end too when the table is empty).
    void first();
    /// Moves one row back; at the first row it stays and at-start becomes true.
    void prior();
    /// Moves one row on; at the last row it stays and at-end becomes true.
    void next();
    /// Makes the last row current; at-end becomes true (at-start too when the table is empty).
    void last();
    /// At-start: set by first() and by prior() on the first row; always true when empty.
    bool bof() const noexcept { return m_bof || m_rows.empty(); }
    /// At-end: set by last() and by next() on the last row; always true when empty.
    bool eof() const noexcept { return m_eof || m_rows.empty(); }

    // --- appending -----------------------------------------------------------------------------

    /// Starts a new row, every column null, to be filled through the field objects and posted.
    /// A row already being appended is posted first. Raises when the table is closed.
    void append();
    /// True between append() and post() / cancel().
    bool appending() const noexcept { return m_pending != nullptr; }
    /// Adds the row being appended at the end and makes it current. Raises when none is.
    void post();
    /// Drops the row being appended, if any.
    void cancel() noexcept;

    // --- refresh -------------------------------------------------------------------------------

    /// The table has nothing to reload from, so refresh always raises: after rows were posted
    /// since the table was created with "<name>: Must apply updates before refreshing data",
    /// before that with "<name>: Yenilenecek veri kaynağı yok" (there is no data source).
    [[noreturn]] void refresh();

    // --- notification --------------------------------------------------------------------------

    /// Suspends observer notification; calls nest.
    void disableControls() noexcept { ++m_disableCount; }
    /// Ends one suspension; the outermost one tells the observers what changed meanwhile.
    void enableControls();
    /// True while notification is suspended.
    bool controlsDisabled() const noexcept { return m_disableCount > 0; }
    /// Registers an observer (not owned; it must remove itself before it dies).
    void addObserver(TableObserver *observer);
    /// Unregisters an observer.
    void removeObserver(TableObserver *observer) noexcept;

private:
    friend class Field;
    using Row = std::vector<Value>;

    const Value &currentValue(int column) const noexcept;
    Row &pendingRow(); // raises when no row is being appended
    void setCurrent(int row);
    void dropRows() noexcept; // no rows, none being appended, the cursor at the start; tells nobody
    void setActive(bool active);
    void notifyData(); // tells dataReset, then currentRowChanged
    void notifyActive();
    [[noreturn]] void raise(const std::string &what) const;

    std::string m_name;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Row> m_rows;
    std::unique_ptr<Row> m_pending;
    std::vector<TableObserver *> m_observers;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_active = false;
    bool m_postedSinceCreation = false;
    int m_disableCount = 0;
    bool m_dataChanged = false;
    bool m_currentChanged = false;
    bool m_activeChanged = false;
};

/// Suspends a table's notification for the guard's lifetime (resumed on every path).
class ControlsDisabler
{
public:
    /// Suspends `table`'s notification.
    explicit ControlsDisabler(Table &table) noexcept : m_table(table) { m_table.disableControls(); }
    /// Resumes it.
    ~ControlsDisabler() { m_table.enableControls(); }
    ControlsDisabler(const ControlsDisabler &) = delete;
    ControlsDisabler &operator=(const ControlsDisabler &) = delete;

private:
    Table &m_table;
};

} // namespace platform::data
