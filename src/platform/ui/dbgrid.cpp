#include "platform/ui/dbgrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include "platform/ui/datasource.h"

namespace platform::ui {

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);

    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The vertical header serves as the indicator column: narrow, fixed, no numbers.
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

QString DBGrid::currentRowText() const
{
    if (!m_source)
        return {};
    const int row = m_source->currentRow();
    if (row < 0 || row >= m_source->rowCount())
        return {};
    QStringList cells;
    for (int column = 0; column < m_source->columnCount(); ++column)
        cells << m_source->index(row, column).data(Qt::DisplayRole).toString();
    return cells.join(QLatin1Char('\t'));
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
    QTableView::keyPressEvent(event);
}

// A click or a key moved the view's current cell: move the table's current row with it.
void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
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
