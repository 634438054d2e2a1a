// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/windowcommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

// Each action is added to `owner`, because an action's shortcut only fires once it belongs to a
// widget. The context then decides whether that widget or the whole window must hold the focus.
QAction *newCommand(QWidget *owner, const QString &text, const QKeySequence &keys, Qt::ShortcutContext context,
                    const char *name)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(context);
    // Some desktops hide shortcuts in context menus; these menus are where the user learns them.
    action->setShortcutVisibleInContextMenu(true);
    // The owner also takes ownership, so the action lives as long as the grid or the window.
    owner->addAction(action);
    return action;
}

QMenu *openMenu(QMenu *menu, QWidget *widget, QPoint pos)
{
    // Each menu is new for each request; deleting it on close keeps repeated right-clicks from
    // piling menus up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once; `pos` is mapped from the widget's coordinates to the screen's.
    menu->popup(widget->mapToGlobal(pos));
    return menu;
}

} // namespace

WindowCommands::WindowCommands(QWidget *window, QLineEdit *urlBox, QAbstractItemView *grid)
    : QObject(window), m_urlBox(urlBox), m_grid(grid)
{
    // With WidgetShortcut, Ctrl+C copies a row only while the grid has the focus. Elsewhere, for
    // example in the URL box, the focused widget's own copy handles it.
    copyRow = newCommand(grid, QStringLiteral("Satırı kopyala"), QKeySequence::Copy, Qt::WidgetShortcut, "CopyRow");
    copyAll = newCommand(grid, QStringLiteral("Tümünü kopyala"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                         Qt::WindowShortcut, "CopyAll");
    saveAs = newCommand(grid, QStringLiteral("Farklı kaydet…"), QKeySequence(Qt::CTRL | Qt::Key_S), Qt::WindowShortcut,
                        "SaveAs");
    convert = newCommand(grid, QStringLiteral("Çevir…"), QKeySequence(Qt::CTRL | Qt::Key_K), Qt::WindowShortcut,
                         "Convert");
    pickDate = newCommand(window, QStringLiteral("Tarih seç…"), QKeySequence(Qt::CTRL | Qt::Key_D), Qt::WindowShortcut,
                          "PickDate");
    previousBulletin = newCommand(window, QStringLiteral("Önceki bülten"), QKeySequence(Qt::ALT | Qt::Key_Left),
                                  Qt::WindowShortcut, "PreviousBulletin");
    nextBulletin = newCommand(window, QStringLiteral("Sonraki bülten"), QKeySequence(Qt::ALT | Qt::Key_Right),
                              Qt::WindowShortcut, "NextBulletin");
    history = newCommand(grid, QStringLiteral("Geçmiş…"), QKeySequence(Qt::CTRL | Qt::Key_H), Qt::WindowShortcut,
                         "History");
    focusURL = newCommand(window, QStringLiteral("Adres kutusuna git"), QKeySequence(Qt::CTRL | Qt::Key_L),
                          Qt::WindowShortcut, "FocusURL");
    // This replaces the single sequence given above with two; the first one is the one menus show.
    focusURL->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)});
    notice = newCommand(grid, QStringLiteral("Bildirimde göster"), QKeySequence(), Qt::WidgetShortcut, "Notice");
    notice->setCheckable(true);
    // The row commands start disabled; the fetching commands start enabled until
    // setFetching(true).
    setRowsAvailable(false);

    // CustomContextMenu makes the widget emit customContextMenuRequested instead of showing its
    // own menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](QPoint pos) { openGridMenu(pos); });
    urlBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(urlBox, &QWidget::customContextMenuRequested, this, [this](QPoint pos) { openURLBoxMenu(pos); });
}

void WindowCommands::setRowsAvailable(bool available)
{
    // This leaves the date and step commands to setFetching, and focusURL is never disabled here.
    for (QAction *action : {copyRow, copyAll, saveAs, convert, history, notice})
        action->setEnabled(available);
}

void WindowCommands::setFetching(bool fetching)
{
    for (QAction *action : {pickDate, previousBulletin, nextBulletin})
        action->setEnabled(!fetching);
}

QMenu *WindowCommands::openGridMenu(QPoint pos)
{
    // The grid is the parent, so a menu still open when the grid goes is deleted with it.
    auto *menu = new QMenu(m_grid);
    menu->setObjectName(QStringLiteral("GridMenu"));
    menu->addActions({copyRow, copyAll});
    menu->addSeparator();
    menu->addAction(saveAs);
    menu->addSeparator();
    menu->addAction(history);
    menu->addAction(convert);
    menu->addAction(notice);
    menu->addSeparator();
    menu->addActions({previousBulletin, nextBulletin, pickDate});
    // The request comes in the viewport's coordinates when it comes from the mouse.
    return openMenu(menu, m_grid->viewport(), pos);
}

QMenu *WindowCommands::openURLBoxMenu(QPoint pos)
{
    // The standard menu belongs to the caller, so it brings the line edit's usual edit commands.
    QMenu *menu = m_urlBox->createStandardContextMenu();
    // setParent on a widget resets its window flags, so the menu's own flags are passed back to
    // keep it a popup while the box now owns it.
    menu->setParent(m_urlBox, menu->windowFlags());
    menu->setObjectName(QStringLiteral("URLBoxMenu"));
    menu->addSeparator();
    menu->addAction(pickDate);
    return openMenu(menu, m_urlBox, pos);
}
