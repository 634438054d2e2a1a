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
///   grid:     "Satırı kopyala" (Ctrl+C, in the grid), "Tümünü kopyala" (Ctrl+Shift+C) and
///             "Farklı kaydet…" (Ctrl+S) and "Çevir…" (Ctrl+K, the converter for the current row's
///             currency), all three anywhere in the window, and "Geçmiş…" (Ctrl+H, in the grid:
///             the current row's history);
///   URL box:  its own edit commands, then "Tarih seç…" (Ctrl+D, anywhere in the window);
///   no menu:  the previous and the next bulletin (Alt+Left, Alt+Right), and the URL box with its
///             text selected (Ctrl+L, F6), anywhere in the window.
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

    /// Enables the copy, save, convert and history commands while the table has rows.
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
