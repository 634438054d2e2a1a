// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QAbstractItemView;
class QLineEdit;
class QMenu;
class QWidget;

/// The window's commands that have no button: each an action with its shortcut, and the context
/// menus that show them with their shortcuts.
///   grid:     "Satırı kopyala" (Ctrl+C, in the grid), "Tümünü kopyala" (Ctrl+Shift+C),
///             "Farklı kaydet…" (Ctrl+S), "Geçmiş…" (Ctrl+H, the current row's history) and
///             "Çevir…" (Ctrl+K, the converter for the current row's currency), then the ways to
///             other days: "Önceki bülten" (Alt+Left), "Sonraki bülten" (Alt+Right) and
///             "Tarih seç…" (Ctrl+D);
///   URL box:  its own edit commands, then "Tarih seç…";
///   no menu:  the URL box with its text selected (Ctrl+L, F6).
/// Every shortcut but Ctrl+C (the grid's copy; the URL box copies its own text) works wherever
/// the focus is in the window, the history and the converter for the grid's current row.
/// The actions only say that the user asked; the window connects them to what they do. The menus
/// open without a nested event loop (QMenu::popup), so nothing waits on them.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    /// Actions owned by `window`, shortcuts live at once; `urlBox` and `grid` are the window's.
    WindowCommands(QWidget *window, QLineEdit *urlBox, QAbstractItemView *grid);

    QAction *copyRow = nullptr;
    QAction *copyAll = nullptr;
    QAction *saveAs = nullptr;
    QAction *convert = nullptr;
    QAction *pickDate = nullptr;
    QAction *previousBulletin = nullptr;
    QAction *nextBulletin = nullptr;
    QAction *focusURL = nullptr;
    QAction *history = nullptr;
    /// Whether the desktop's notification of a new bulletin names the current row's currency
    /// (checkable, no shortcut).
    QAction *notice = nullptr;

    /// Enables the copy, save, convert, history and notice commands while the table has rows.
    void setRowsAvailable(bool available);
    /// Disables the commands that start a fetch (the calendar, the bulletin steps) while one runs.
    void setFetching(bool fetching);

    /// Opens the grid's context menu, or the URL box's, at `pos` in the widget's coordinates, and
    /// returns it (it deletes itself when it closes).
    QMenu *openGridMenu(QPoint pos);
    QMenu *openURLBoxMenu(QPoint pos);

private:
    QLineEdit *m_urlBox;
    QAbstractItemView *m_grid;
};
