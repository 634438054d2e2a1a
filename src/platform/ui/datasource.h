// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include "platform/data/table.h"

namespace platform::ui {

/// The item data role under which a cell's mark (CellMark, as an int) is given.
inline constexpr int CellMarkRole = Qt::UserRole + 1;

/// A small mark a view draws in a cell beside its text.
enum class CellMark
{
    None,
    Up,   ///< the value went up
    Down, ///< the value went down
};

/// What is said about one cell besides its value: a mark, and a note in words. The cell's text
/// stays the table's; the note never takes the value's place:
///   tooltip                 the value, and under it `text`;
///   accessible text         the value, then `brief` ("48,9008 — yükseldi: +0,0888");
///   accessible description  `text`.
struct CellNote
{
    int row = 0;
    int column = 0;
    CellMark mark = CellMark::None;
    QString text;  ///< the note in full
    QString brief; ///< the note in a few words, said with the value; empty: the value alone
};

/// Shows a platform::data::Table to Qt's item views and links it to the grid and the navigator:
/// one model row per posted row, one column per field, cells as the table's display text (the
/// table decides formats, nulls and locale). It observes the table: a change of rows becomes one
/// model reset, a move of the table's current row becomes cursorMoved, and a change of the
/// open state becomes stateChanged. Cells may carry notes (setCellNotes), which last until the
/// rows change. The table must outlive the data source.
class DataSource : public QAbstractTableModel, private data::TableObserver
{
    Q_OBJECT
public:
    explicit DataSource(data::Table &table, QObject *parent = nullptr);
    ~DataSource() override;
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    data::Table &table() noexcept { return m_table; }
    const data::Table &table() const noexcept { return m_table; }

    /// The table's current row, -1 when there is none.
    int currentRow() const noexcept { return m_table.currentRow(); }
    /// Makes `row` the table's current row (a click in the grid); rows outside are ignored.
    void setCurrentRow(int row);

    /// Replaces the notes on the cells with `notes` (cells outside the table are left out): each
    /// gives its cell's CellMarkRole, Qt::ToolTipRole, Qt::AccessibleTextRole and
    /// Qt::AccessibleDescriptionRole (see CellNote). They go when the rows change.
    void setCellNotes(const QList<CellNote> &notes);

    /// A column's title row text; the column's own name unless set.
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    /// The table's current row moved (or was set again after a reset); -1 when there is none.
    void cursorMoved(int row);
    /// Rows, current row or open state changed: whatever depends on them should look again.
    void stateChanged();

private:
    bool isShown(const QModelIndex &index) const;
    void dataReset() override;
    void currentRowChanged(int row) override;
    void activeChanged(bool active) override;

    void dropNotes();

    data::Table &m_table;
    QStringList m_titles;
    QHash<QPair<int, int>, CellNote> m_notes;
    int m_shownCurrent = -1;
};

} // namespace platform::ui
