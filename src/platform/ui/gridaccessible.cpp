// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/gridaccessible.h"

#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace platform::ui {

namespace {

// What a child of the grid has in common: it belongs to a view, has no children and no object of
// its own, and its parent is the grid.
class GridPart : public QAccessibleInterface
{
public:
    // m_view is a QPointer and turns null when the view is destroyed, so every part checks it
    // before use.
    explicit GridPart(QTableView *view) : m_view(view) {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The parent is whatever interface Qt holds for the view; grid() below is null when that is
    // not a GridAccessible.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    QTableView *view() const { return m_view; }

protected:
    GridAccessible *grid() const { return dynamic_cast<GridAccessible *>(parent()); }

    QPointer<QTableView> m_view;
};

// One cell of the model: its accessible text (Qt::AccessibleTextRole: the value with a few words
// of its note), or else its display text, in full (the grid may show it cut off) as its name, the
// note on it (Qt::AccessibleDescriptionRole) as its description, its place and its selection.
class GridCell : public GridPart, public QAccessibleTableCellInterface
{
public:
    GridCell(QTableView *view, const QModelIndex &index) : GridPart(view), m_index(index) {}

    // Comparing models makes a cell invalid once the view is given another model, even if its
    // persistent index still lives in the old one.
    bool isValid() const override { return m_view && m_index.isValid() && m_index.model() == m_view->model(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
        }
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QRect rect() const override
    {
        if (!isValid() || !m_view->isVisible())
            return {};
        // visualRect is in viewport coordinates and also covers rows scrolled out of sight;
        // mapping the viewport's origin to the screen gives the global rect that accessibility
        // expects.
        return m_view->visualRect(m_index).translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.readOnly = !(m_index.flags() & Qt::ItemIsEditable);
        state.selected = isSelected();
        // Only the view's current index counts as focused, and only while the view itself has the
        // keyboard focus.
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // A cell scrolled outside the viewport is still valid but reported invisible.
        if (!m_view->isVisible() || !m_view->viewport()->rect().intersects(m_view->visualRect(m_index)))
            state.invisible = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        GridAccessible *table = grid();
        if (!table || !isValid())
            return {};
        // Uses the grid's index layout, so the header that is returned is the cached child for
        // that place and not a separate copy.
        return {table->child(table->headerIndex(Qt::Horizontal, m_index.column()))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        GridAccessible *table = grid();
        if (!table || !isValid())
            return {};
        return {table->child(table->headerIndex(Qt::Vertical, m_index.row()))};
    }
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Follows the model's moves and turns invalid when its row goes (a reset, say).
    QPersistentModelIndex m_index;
};

// A header cell: a column's title, a row's indicator cell, or the corner where the two meet.
class GridHeader : public GridPart
{
public:
    enum class Part { Corner, Column, Row };

    GridHeader(QTableView *view, Part part, int section) : GridPart(view), m_part(part), m_section(section) {}

    Part part() const { return m_part; }
    int section() const { return m_section; }

    // Sections are validated against the model's counts alone; a hidden header or section stays
    // valid and only gets an empty rect.
    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        switch (m_part) {
        case Part::Corner: return true;
        case Part::Column: return m_section < m_view->model()->columnCount(m_view->rootIndex());
        case Part::Row: return m_section < m_view->model()->rowCount(m_view->rootIndex());
        }
        return false;
    }

    QString text(QAccessible::Text t) const override
    {
        // The corner has no text; column and row headers take the model's header data in their
        // orientation.
        if (t != QAccessible::Name || m_part == Part::Corner || !isValid())
            return {};
        return m_view->model()->headerData(m_section, orientation(), Qt::DisplayRole).toString();
    }

    QAccessible::Role role() const override
    {
        switch (m_part) {
        case Part::Column: return QAccessible::ColumnHeader;
        case Part::Row: return QAccessible::RowHeader;
        case Part::Corner: break;
        }
        return QAccessible::Pane;
    }

    QRect rect() const override
    {
        if (!isValid() || !m_view->isVisible())
            return {};
        const QHeaderView *columns = m_view->horizontalHeader();
        const QHeaderView *rows = m_view->verticalHeader();
        if (m_part == Part::Corner) {
            // The corner takes its x from the row header and its y from the column header, both
            // mapped into the view, and spans the row header's width and the column header's
            // height.
            const QPoint topLeft(rows->mapTo(m_view, QPoint()).x(), columns->mapTo(m_view, QPoint()).y());
            return QRect(m_view->mapToGlobal(topLeft), QSize(rows->width(), columns->height()));
        }
        const QHeaderView *h = header();
        if (!h->isVisible() || h->isSectionHidden(m_section))
            return {};
        // sectionViewportPosition accounts for scrolling, so a section scrolled off gives a
        // position outside the header's viewport.
        const int position = h->sectionViewportPosition(m_section);
        const int size = h->sectionSize(m_section);
        const QRect local = m_part == Part::Column ? QRect(position, 0, size, h->height())
                                                   : QRect(0, position, h->width(), size);
        return local.translated(h->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // The state reuses rect(), so a hidden header, a hidden section or a hidden view all read
        // as invisible.
        if (rect().isEmpty())
            state.invisible = true;
        return state;
    }

private:
    Qt::Orientation orientation() const { return m_part == Part::Column ? Qt::Horizontal : Qt::Vertical; }
    const QHeaderView *header() const
    {
        return m_part == Part::Column ? m_view->horizontalHeader() : m_view->verticalHeader();
    }

    Part m_part;
    int m_section;
};

// The table's caption: the view's accessible description, as a line of text inside the table.
class GridCaption : public GridPart
{
public:
    using GridPart::GridPart;

    // The caption exists only while the view has an accessible description; clearing it makes the
    // caption invalid.
    bool isValid() const override { return m_view && !m_view->accessibleDescription().isEmpty(); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_view ? m_view->accessibleDescription() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QRect rect() const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true; // said, never drawn: the window's bottom row shows the bulletin
        state.readOnly = true;
        return state;
    }
};

} // namespace

GridAccessible::GridAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // Children and the caption are registered with QAccessible by id, so they are removed through
    // those ids, not deleted directly.
    dropChildren();
    if (m_caption)
        QAccessible::deleteAccessibleInterface(m_caption);
}

QAccessibleInterface *GridAccessible::caption() const
{
    QTableView *v = view();
    if (!v || v->accessibleDescription().isEmpty())
        return nullptr;
    // The cached id is checked again because its interface may have been removed elsewhere; a
    // fresh caption is then made and registered.
    if (QAccessibleInterface *existing = m_caption ? QAccessible::accessibleInterface(m_caption) : nullptr)
        return existing;
    auto *created = new GridCaption(v);
    m_caption = QAccessible::registerAccessibleInterface(created);
    return created;
}

QTableView *GridAccessible::view() const
{
    return qobject_cast<QTableView *>(object());
}

const QAbstractItemModel *GridAccessible::model() const
{
    const QTableView *v = view();
    return v ? v->model() : nullptr;
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int GridAccessible::columnCount() const
{
    const QAbstractItemModel *m = model();
    return m ? m->columnCount(view()->rootIndex()) : 0;
}

int GridAccessible::rowCount() const
{
    const QAbstractItemModel *m = model();
    return m ? m->rowCount(view()->rootIndex()) : 0;
}

int GridAccessible::cellIndex(int row, int column) const
{
    // Children form a grid one row and one column larger than the model: index 0 is the corner,
    // the first row holds column headers and the first column holds row headers. With 3 columns
    // the stride is 4, so row 1, column 2 gives 2 * 4 + 2 + 1 = 11.
    return (row + 1) * (columnCount() + 1) + column + 1;
}

int GridAccessible::headerIndex(Qt::Orientation orientation, int section) const
{
    // With 3 columns, column header 2 is at 3 and row header 1 at (1 + 1) * 4 = 8.
    return orientation == Qt::Horizontal ? section + 1 : (section + 1) * (columnCount() + 1);
}

int GridAccessible::childCount() const
{
    // Without a model there are no children at all, not even the corner, so child() never reaches
    // createChild without one.
    if (!model())
        return 0;
    return (rowCount() + 1) * (columnCount() + 1);
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Children are cached by index; a cached child is reused only while it still belongs to the
    // same view and the same place, since persistent indexes follow rows that move.
    if (const auto found = m_children.constFind(index); found != m_children.constEnd()) {
        QAccessibleInterface *existing = QAccessible::accessibleInterface(found.value());
        if (existing && fits(existing, index))
            return existing;
        // Its cell or header has moved or gone since: make a new one for this place.
        if (existing)
            QAccessible::deleteAccessibleInterface(found.value());
        m_children.remove(index);
    }
    QAccessibleInterface *created = createChild(index);
    if (created)
        m_children.insert(index, QAccessible::registerAccessibleInterface(created));
    return created;
}

QAccessibleInterface *GridAccessible::createChild(int index) const
{
    const int stride = columnCount() + 1;
    // Undoes the layout of cellIndex: index 11 with stride 4 gives row 11 / 4 - 1 = 1 and column
    // 11 % 4 - 1 = 2, and a result of -1 marks the header row or column.
    const int row = index / stride - 1;
    const int column = index % stride - 1;
    QTableView *v = view();
    if (row < 0 && column < 0)
        return new GridHeader(v, GridHeader::Part::Corner, 0);
    if (row < 0)
        return new GridHeader(v, GridHeader::Part::Column, column);
    if (column < 0)
        return new GridHeader(v, GridHeader::Part::Row, row);
    return new GridCell(v, model()->index(row, column, v->rootIndex()));
}

bool GridAccessible::fits(const QAccessibleInterface *child, int index) const
{
    if (!child->isValid())
        return false;
    if (const auto *cell = dynamic_cast<const GridCell *>(child))
        return cell->view() == view() && cellIndex(cell->rowIndex(), cell->columnIndex()) == index;
    if (const auto *header = dynamic_cast<const GridHeader *>(child)) {
        if (header->view() != view())
            return false;
        switch (header->part()) {
        // Only the corner reads no section, so it fits index 0 alone.
        case GridHeader::Part::Corner: return index == 0;
        case GridHeader::Part::Column: return headerIndex(Qt::Horizontal, header->section()) == index;
        case GridHeader::Part::Row: return headerIndex(Qt::Vertical, header->section()) == index;
        }
    }
    return false;
}

void GridAccessible::dropChildren() const
{
    // Takes every cached cell and header out of QAccessible's registry; later requests make new
    // ones.
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        // Searches only the cached children by id: an interface never made through child(), or one
        // whose place has since changed, gets -1.
        if (QAccessible::accessibleInterface(it.value()) == child)
            return fits(child, it.key()) ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    const QTableView *v = view();
    if (!v || !v->isVisible())
        return nullptr;
    // x and y are screen coordinates; each area is hit-tested in its own viewport's coordinates.
    const QPoint global(x, y);
    const QWidget *viewport = v->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(global);
    if (viewport->rect().contains(inViewport)) {
        // Inside the viewport, a point past the last row or column finds no cell rather than a
        // header.
        const QModelIndex index = v->indexAt(inViewport);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    for (const QHeaderView *header : {v->horizontalHeader(), v->verticalHeader()}) {
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        if (!header->isVisible() || !header->viewport()->rect().contains(inHeader))
            continue;
        const int section =
            header->logicalIndexAt(header->orientation() == Qt::Horizontal ? inHeader.x() : inHeader.y());
        return section >= 0 ? child(headerIndex(header->orientation(), section)) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    const QTableView *v = view();
    // The current cell is the focus child only while the view itself holds the focus; otherwise
    // the widget's own answer is used.
    if (v && v->hasFocus() && v->currentIndex().isValid())
        return cellAt(v->currentIndex().row(), v->currentIndex().column());
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    // Screen readers ask for cells that are not there (row 0 of an empty table, say): the answer
    // is no cell, not a complaint.
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    // In range, the cell comes from the same cache as child(), so asking twice gives the same
    // interface.
    return child(cellIndex(row, column));
}

QString GridAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    // The column's title is the model's horizontal header text, the same text as its header cell.
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString GridAccessible::rowDescription(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
}

int GridAccessible::selectedCellCount() const
{
    const QTableView *v = view();
    // Counts every selected cell; with whole rows selected, a 2-row selection in a 5-column table
    // gives 10.
    return v && v->selectionModel() ? v->selectionModel()->selectedIndexes().size() : 0;
}

int GridAccessible::selectedColumnCount() const
{
    return selectedColumns().size();
}

int GridAccessible::selectedRowCount() const
{
    return selectedRows().size();
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const QTableView *v = view();
    if (!v || !v->selectionModel())
        return cells;
    for (const QModelIndex &index : v->selectionModel()->selectedIndexes()) {
        // Selected indexes outside the current row and column counts are skipped, so the list can
        // be shorter than selectedCellCount.
        if (QAccessibleInterface *cell = cellAt(index.row(), index.column()))
            cells.append(cell);
    }
    return cells;
}

QList<int> GridAccessible::selectedColumns() const
{
    QList<int> columns;
    const QTableView *v = view();
    if (!v || !v->selectionModel())
        return columns;
    // selectedColumns lists only columns whose every row is selected.
    for (const QModelIndex &index : v->selectionModel()->selectedColumns())
        columns.append(index.column());
    return columns;
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    const QTableView *v = view();
    if (!v || !v->selectionModel())
        return rows;
    // selectedRows lists only rows whose every column is selected.
    for (const QModelIndex &index : v->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

bool GridAccessible::isColumnSelected(int column) const
{
    const QTableView *v = view();
    // Without a view or model columnCount() is 0, so the range test returns before v is used.
    if (column < 0 || column >= columnCount() || !v->selectionModel())
        return false;
    return v->selectionModel()->isColumnSelected(column, v->rootIndex());
}

bool GridAccessible::isRowSelected(int row) const
{
    const QTableView *v = view();
    if (row < 0 || row >= rowCount() || !v->selectionModel())
        return false;
    return v->selectionModel()->isRowSelected(row, v->rootIndex());
}

// Selecting a row makes it the current row, as a click on it does; a column cannot be selected
// apart from its rows, and the one selected row cannot be unselected, only replaced.
bool GridAccessible::selectRow(int row)
{
    QTableView *v = view();
    // rowCount() is 0 without a view or model, so the range test also guards v; selecting is
    // offered only when the view selects whole rows and allows selection.
    if (row < 0 || row >= rowCount() || !v->selectionModel()
        || v->selectionBehavior() != QAbstractItemView::SelectRows
        || v->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // Keeps the column the user is in, so the current cell moves straight up or down; with no
    // current index it starts at the first column.
    const int column = v->currentIndex().isValid() ? v->currentIndex().column() : 0;
    // ClearAndSelect with Rows replaces the selection with the whole row and moves the current
    // index together.
    v->selectionModel()->setCurrentIndex(model()->index(row, column, v->rootIndex()),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// Columns are never selected on their own, so each request is refused.
bool GridAccessible::selectColumn(int)
{
    return false;
}

// A row can only be replaced by selecting another one, never unselected alone.
bool GridAccessible::unselectRow(int)
{
    return false;
}

bool GridAccessible::unselectColumn(int)
{
    return false;
}

// Children are made again on demand; dropping them all keeps none that points at a row or
// column that moved.
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // New values (a cell's note, say) leave every cell where it was, the focused one included:
    // cells read the model whenever they are asked. Rows or columns that come or go do not.
    if (event && event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged)
        return;
    // Every cached cell and header is dropped, so nothing keeps a place that has shifted; the next
    // request builds fresh children from the current counts.
    dropChildren();
}

} // namespace platform::ui
