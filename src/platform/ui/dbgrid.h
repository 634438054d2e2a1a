// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QTableView>

#include "platform/ui/datasource.h"

namespace platform::ui {

/// The ink of a cell's mark (CellMarkRole) on a cell face of `face`: green for a rise, red for a
/// fall, darkened or lightened just enough to stand out from the face by 3:1, so that the colour
/// helps on light and dark palettes and on a highlighted row alike. The shape alone tells the two
/// marks apart; the colour only adds to it.
QColor cellMarkInk(CellMark mark, const QColor &face);

/// A read-only data grid over a DataSource: a title row, a narrow indicator column marking the
/// current row (the mark drawn in the palette's colours), whole-row selection that follows the
/// table's current row both ways (a click or a key moves the table; a move of the table moves the
/// highlight), user-resizable columns, lines between rows and columns. Ctrl+C copies the current
/// row (currentRowText). A cell whose text is cut off shows it whole as a tooltip. A cell's mark
/// (CellMarkRole) is drawn at its left edge in cellMarkInk, in the room its right-aligned value
/// leaves free; a column too narrow for both shows the value whole and leaves the mark out.
///
/// Keyboard: Tab and Shift+Tab move from cell to cell; Tab on the last cell and Shift+Tab on the
/// first leave the grid for the next or previous control, as does either in an empty grid, and
/// Ctrl+Tab and Ctrl+Shift+Tab always leave. Screen readers see a table that answers for every
/// cell of the model, including when it has no rows, with the caption as its caption
/// (see GridAccessible); they hear the current
/// cell as the focus when the grid takes the focus and as it moves, and nothing while the grid
/// does not have the focus.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    /// Shows `source` (not owned; it must outlive the grid or be replaced first).
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }

    /// The current row's display texts joined by tabs, each as data::pasteCell gives it (a text
    /// that would run as a formula in a spreadsheet guarded, tabs and line breaks made blanks);
    /// empty when there is no current row.
    QString currentRowText() const;

    /// The narrowest column that shows `text`, right-aligned, in full with a cell's mark
    /// (CellMarkRole) beside it, as the grid lays such a cell out in its font and style.
    int markedColumnWidth(const QString &text) const;

    /// What the rows are (which bulletin they belong to, say), for screen readers: the grid's
    /// accessible description and its table's caption. Each change is announced once.
    void setCaption(const QString &caption);
    QString caption() const { return accessibleDescription(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void showCursor(int row);
    void announceCurrentCell();
    /// The first (or last) cell in the order Tab walks them; invalid when there is none.
    QModelIndex endCell(bool last) const;

    QPointer<DataSource> m_source;
    bool m_following = false;
};

} // namespace platform::ui
