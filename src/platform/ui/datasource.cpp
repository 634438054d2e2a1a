// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/datasource.h"

#include "platform/ui/glyphs.h"

namespace platform::ui {

namespace {

// The roles a cell's note answers.
const QList<int> kNoteRoles = {CellMarkRole, Qt::ToolTipRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole};

} // namespace

// Registers as the table's observer and unregisters in the destructor, so the table must outlive
// this model.
DataSource::DataSource(data::Table &table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    m_table.addObserver(this);
    // m_shownCurrent is the row whose header holds the mark, so currentRowChanged knows which
    // header to clear.
    m_shownCurrent = m_table.currentRow();
}

DataSource::~DataSource()
{
    m_table.removeObserver(this);
}

void DataSource::setCurrentRow(int row)
{
    // Rows outside the table and the row that is already current are ignored.
    if (row < 0 || row >= m_table.rowCount() || row == m_table.currentRow())
        return;
    m_table.moveTo(row);
}

void DataSource::setCellNotes(const QList<CellNote> &notes)
{
    // Replaces all notes: the old cells are cleared and signalled first. Then each note inside the
    // table is stored by row and column, a later note for the same cell replacing an earlier one,
    // and the notes outside the table are skipped.
    dropNotes();
    for (const CellNote &note : notes) {
        if (note.row < 0 || note.row >= m_table.rowCount() || note.column < 0 || note.column >= m_table.fieldCount())
            continue;
        m_notes.insert({note.row, note.column}, note);
        const QModelIndex cell = index(note.row, note.column);
        emit dataChanged(cell, cell, kNoteRoles);
    }
}

void DataSource::dropNotes()
{
    // The keys are taken before clearing so that each formerly noted cell can be told its note
    // roles changed. Cells no longer inside the table are not signalled.
    const QList<QPair<int, int>> cells = m_notes.keys();
    m_notes.clear();
    for (const auto &[row, column] : cells) {
        if (row < m_table.rowCount() && column < m_table.fieldCount()) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell, kNoteRoles);
        }
    }
}

QString DataSource::columnTitle(int column) const
{
    if (column < 0 || column >= m_table.fieldCount())
        return {};
    // A null entry means no title was set, and it falls back to the field name; an empty but
    // non-null title is shown as empty.
    if (column < m_titles.size() && !m_titles[column].isNull())
        return m_titles[column];
    return QString::fromStdString(m_table.field(column).fieldName());
}

void DataSource::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_table.fieldCount())
        return;
    // Pads with null strings, which columnTitle treats as unset.
    while (m_titles.size() <= column)
        m_titles.append(QString());
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool DataSource::isShown(const QModelIndex &index) const
{
    // Also checks that the index belongs to this model and lies within the table's current size.
    return index.isValid() && index.model() == this && index.row() < m_table.rowCount()
        && index.column() < m_table.fieldCount();
}

int DataSource::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int DataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.fieldCount();
}

QVariant DataSource::data(const QModelIndex &index, int role) const
{
    if (!isShown(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.displayText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        // Every field type other than String is aligned right, as a number.
        const bool number = m_table.field(index.column()).type() != data::FieldType::String;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case CellMarkRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
    case Qt::AccessibleDescriptionRole: {
        // All four note roles come from the same note, and a cell without a note answers none of
        // them.
        const auto note = m_notes.constFind({index.row(), index.column()});
        if (note == m_notes.constEnd())
            return {};
        switch (role) {
        case CellMarkRole:
            return static_cast<int>(note->mark);
        case Qt::AccessibleDescriptionRole:
            return note->text;
        case Qt::ToolTipRole:
            // The value first: the note adds to it, never hides it (a cut-off value is whole here).
            if (note->text.isEmpty())
                return {};
            // The tooltip puts the full value on the first line and the note on the next.
            return m_table.displayText(index.row(), index.column()) + u'\n' + note->text;
        default:
            // The accessible text joins the value and the brief note with a dash, and is absent
            // when the brief is empty.
            if (note->brief.isEmpty())
                return {};
            return m_table.displayText(index.row(), index.column()) + QStringLiteral(" — ") + note->brief;
        }
    }
    default:
        return {};
    }
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_table.fieldCount())
            return {};
        if (role == Qt::DisplayRole)
            return columnTitle(section);
        return {};
    }
    // The vertical header is the indicator column: no numbers, a mark on the current row.
    if (section < 0 || section >= m_table.rowCount())
        return {};
    // An empty string, so the vertical header shows no row numbers.
    if (role == Qt::DisplayRole)
        return QString();
    // Drawn in the application palette's colours; a view may draw it in its own.
    if (role == Qt::DecorationRole && section == m_table.currentRow())
        return glyphIcon(Glyph::CurrentRow);
    return {};
}

Qt::ItemFlags DataSource::flags(const QModelIndex &index) const
{
    if (!isShown(index))
        return Qt::NoItemFlags;
    // Cells can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// The table tells after the fact; nothing runs between its change and this call, so a reset
// here is what the views see as the change.
void DataSource::dataReset()
{
    // Notes are tied to row and column positions, which a reset does not keep. Setting
    // m_shownCurrent to -1 means the next currentRowChanged refreshes no stale header.
    beginResetModel();
    m_notes.clear();
    m_shownCurrent = -1;
    endResetModel();
    emit stateChanged();
}

void DataSource::currentRowChanged(int row)
{
    // Refreshes the previous and the new row headers so the mark moves, skipping rows outside the
    // table.
    const int previous = m_shownCurrent;
    m_shownCurrent = row;
    const int rows = m_table.rowCount();
    if (previous >= 0 && previous < rows)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rows)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit cursorMoved(row);
    emit stateChanged();
}

void DataSource::activeChanged(bool)
{
    // Only stateChanged is emitted; the flag is not used here.
    emit stateChanged();
}

} // namespace platform::ui
