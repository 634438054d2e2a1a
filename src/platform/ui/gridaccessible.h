// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QAbstractItemModel;
class QHeaderView;
class QModelIndex;
class QTableView;

namespace platform::ui {

/// The data grid as screen readers see it: a table of the model's rows and columns, with its
/// column titles and the indicator column as header cells, and the view's accessible description
/// (what the rows are) as its caption, when it has one. The children are numbered as Qt's
/// table views number them in their own focus and selection events: the corner 0, the column
/// titles 1 to columns, then per row its indicator cell followed by its cells.
///
/// Every question is answered from the model as it is at that moment, so an empty table has
/// 0 rows and its columns' titles, and a cell outside the table is simply absent (no cell, no
/// warning). Cells and header cells are created on demand and registered with QAccessible; the
/// table owns them and deletes those that no longer fit the model (after a reset, say) or, at the
/// latest, when the grid goes.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QTableView *view);
    ~GridAccessible() override;
    GridAccessible(const GridAccessible &) = delete;
    GridAccessible &operator=(const GridAccessible &) = delete;

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    /// The child number of the cell at `row`, `column` (the cell's place, checked by no one).
    int cellIndex(int row, int column) const;
    /// The child number of the header cell of `section` (Qt::Horizontal: a column title).
    int headerIndex(Qt::Orientation orientation, int section) const;

private:
    QTableView *view() const;
    const QAbstractItemModel *model() const;
    QAccessibleInterface *createChild(int index) const;
    bool fits(const QAccessibleInterface *child, int index) const;
    void dropChildren() const;

    // Child number -> registered interface. Filled lazily by const queries.
    mutable QHash<int, QAccessible::Id> m_children;
    // The caption's registered interface, made when first asked for; 0 until then.
    mutable QAccessible::Id m_caption = 0;
};

} // namespace platform::ui
