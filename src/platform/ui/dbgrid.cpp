// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/dbgrid.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "platform/data/spreadsheettext.h"
#include "platform/ui/contrast.h"
#include "platform/ui/datasource.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/gridaccessible.h"

namespace platform::ui {

namespace {

// The mark of a cell whose value went up or down: its size, its inset from the cell's left edge,
// and the least room between it and the text.
constexpr double kMarkWidth = 7.0;
constexpr double kMarkHeight = 6.0;
constexpr int kMarkInset = 1;
constexpr int kMarkGap = 2;
// At least 3:1, with room for the rounding of the ink to 8-bit channels.
constexpr double kMarkContrast = 3.2;

// The indicator column: the model marks the current row, the header draws the mark in its own
// palette's text colour, so it stays visible on light and dark section faces alike.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (!option->icon.isNull())
            option->icon = glyphIcon(Glyph::CurrentRow,
                                     glyphInks(palette(), QPalette::ButtonText, palette().color(QPalette::Button)));
    }
};

const QStyle *styleOf(const QStyleOptionViewItem &item)
{
    return item.widget ? item.widget->style() : QApplication::style();
}

// The margin the style keeps on each side of a cell's text.
int textMargin(const QStyleOptionViewItem &item)
{
    return styleOf(item)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
}

// Where the text of a cell is free to go: the style's text rectangle less its margins.
QRect textArea(const QStyleOptionViewItem &item)
{
    const QRect rect = styleOf(item)->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    const int margin = textMargin(item);
    return rect.adjusted(margin, 0, -margin, 0);
}

// The room a mark takes beyond the text's own left margin.
int markRoom(const QStyleOptionViewItem &item)
{
    return std::max(0, kMarkInset + static_cast<int>(kMarkWidth) + kMarkGap - textMargin(item));
}

// The face a cell is painted on, as the style fills it.
QColor cellFace(const QStyleOptionViewItem &item)
{
    const QPalette::ColorGroup group = item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (item.state & QStyle::State_Selected)
        return item.palette.color(group, QPalette::Highlight);
    if (item.backgroundBrush.style() != Qt::NoBrush)
        return item.backgroundBrush.color();
    const bool alternate = item.features & QStyleOptionViewItem::Alternate;
    return item.palette.color(group, alternate ? QPalette::AlternateBase : QPalette::Base);
}

// Draws cells as usual, with a cell's mark (CellMarkRole) at its left edge. The text is laid out
// as in a cell without a mark, so a mark never costs a value its digits: the mark takes the room
// the value leaves free at its left (numbers stand at the right), and where a column is too narrow
// for both, the value wins and the mark is left out (the cell's tooltip and accessible text still
// say the change). A cell whose text the column cuts off shows the whole text as a tooltip,
// unless the model gives the cell a tooltip of its own.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const auto mark = static_cast<CellMark>(index.data(CellMarkRole).toInt());
        if (mark != CellMark::Up && mark != CellMark::Down)
            return;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QRectF box(option.rect.left() + kMarkInset, QRectF(option.rect).center().y() - kMarkHeight / 2.0,
                         kMarkWidth, kMarkHeight);
        if (box.right() + kMarkGap > textLeft(item))
            return;
        // A mark must stand out from the cell's face as well as any other part of the grid does.
        paintGlyph(*painter, box, mark == CellMark::Up ? Glyph::Up : Glyph::Down, cellMarkInk(mark, cellFace(item)));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const auto mark = static_cast<CellMark>(index.data(CellMarkRole).toInt());
        if (mark == CellMark::Up || mark == CellMark::Down) {
            QStyleOptionViewItem item = option;
            initStyleOption(&item, index);
            size.rwidth() += markRoom(item);
        }
        return size;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (!item.text.isEmpty() && isCutOff(item))
            QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
    }

private:
    // Measured as the style lays the text out: its text rectangle, less the margin on each side.
    static bool isCutOff(const QStyleOptionViewItem &item)
    {
        return QFontMetricsF(item.font).horizontalAdvance(item.text) > textArea(item).width();
    }

    // Where the text's first pixel stands: at its alignment within the text area, or at the area's
    // left edge when it fills the area (cut off).
    static double textLeft(const QStyleOptionViewItem &item)
    {
        const QRect area = textArea(item);
        const double width = std::min<double>(QFontMetricsF(item.font).horizontalAdvance(item.text), area.width());
        const Qt::Alignment horizontal =
            QStyle::visualAlignment(item.direction, item.displayAlignment) & Qt::AlignHorizontal_Mask;
        if (horizontal & Qt::AlignRight)
            return area.right() + 1 - width;
        if (horizontal & Qt::AlignHCenter)
            return area.left() + (area.width() - width) / 2.0;
        return area.left();
    }
};

} // namespace

QColor cellMarkInk(CellMark mark, const QColor &face)
{
    // A green and a red of middle lightness: each needs only a short way to 3:1 on white, on a
    // dark face and on a coloured highlight alike, and keeps its hue on the way.
    static const QColor rise(0x1f, 0x9d, 0x55);
    static const QColor fall(0xd9, 0x2d, 0x20);
    return readableInk(mark == CellMark::Down ? fall : rise, face, kMarkContrast);
}

namespace {

QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(DBGrid::staticMetaObject.className()) && object && object->isWidgetType())
        return new GridAccessible(static_cast<DBGrid *>(object));
    return nullptr;
}

// The last visible section of `header` in the order shown (or the first); -1 when none is shown.
int endSection(const QHeaderView *header, bool last)
{
    const int count = header->count();
    for (int k = 0; k < count; ++k) {
        const int logical = header->logicalIndex(last ? count - 1 - k : k);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(gridFactory), true);
    Q_UNUSED(factoryInstalled);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new CellDelegate(this));

    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The vertical header serves as the indicator column: narrow, fixed, no numbers.
    setVerticalHeader(new IndicatorHeader(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setMinimumSectionSize(16);
    verticalHeader()->setDefaultSectionSize(18);
}

void DBGrid::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    setModel(source);
    if (source) {
        connect(source, &DataSource::cursorMoved, this, &DBGrid::showCursor);
        showCursor(source->currentRow());
    }
}

int DBGrid::markedColumnWidth(const QString &text) const
{
    QStyleOptionViewItem item;
    initViewItemOption(&item);
    item.features |= QStyleOptionViewItem::HasDisplay;
    item.text = text;
    item.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    const int contents = style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), this).width();
    // The grid line takes a pixel of each column.
    return contents + markRoom(item) + (showGrid() ? 1 : 0);
}

QString DBGrid::currentRowText() const
{
    if (!m_source)
        return {};
    const int row = m_source->currentRow();
    if (row < 0 || row >= m_source->rowCount())
        return {};
    QStringList cells;
    for (int column = 0; column < m_source->columnCount(); ++column)
        cells << data::pasteCell(m_source->index(row, column).data(Qt::DisplayRole).toString(),
                                 m_source->table().field(column).type());
    return cells.join(QLatin1Char('\t'));
}

void DBGrid::setCaption(const QString &caption)
{
    if (caption != accessibleDescription())
        setAccessibleDescription(caption); // announces the change
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        const QString text = currentRowText();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    // Ctrl+Tab is the way out of a control that keeps Tab for itself.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier)) {
        const bool next = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        QAbstractScrollArea::focusNextPrevChild(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Tab walks the cells and wraps at the ends; leave instead of wrapping, so the keyboard can
// reach the controls around the grid. With no current cell Qt decides: into the first cell, or
// out when there is none.
bool DBGrid::focusNextPrevChild(bool next)
{
    const QModelIndex current = currentIndex();
    if (tabKeyNavigation() && current.isValid() && current == endCell(next))
        return QAbstractScrollArea::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

QModelIndex DBGrid::endCell(bool last) const
{
    if (!model())
        return {};
    const int row = endSection(verticalHeader(), last);
    const int column = endSection(horizontalHeader(), last);
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Qt announces the grid itself as focused after this handler returns; the current cell's
    // announcement must come after that, so it waits for the event loop.
    QTimer::singleShot(0, this, &DBGrid::announceCurrentCell);
}

void DBGrid::announceCurrentCell()
{
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *cell = grid->tableInterface()->cellAt(current.row(), current.column());
    if (!cell)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(grid->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

// A click or a key moved the view's current cell: move the table's current row with it.
// QTableView announces the new current cell as the focus; while the grid does not have the focus
// (the navigator moved the table, say) that would be false, so the announcement is left out then.
void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    if (m_following || !m_source || !current.isValid())
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    m_source->setCurrentRow(current.row());
}

// The table's current row moved: highlight it, keeping the column the user is in.
void DBGrid::showCursor(int row)
{
    if (m_following || !m_source)
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    if (row < 0 || row >= m_source->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = m_source->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

} // namespace platform::ui
