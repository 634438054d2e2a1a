// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The history window as the program sees it. The window and its chart library (Qt Charts, with
// Qt's OpenGL modules, and Qt SVG for the saved chart) live in a module of their own,
// libselvoran-history.so, which the program loads when the first history window opens
// (platform/module): the start-up never maps them. The program holds the module to this header's
// interface; the module's code (historyentry.cpp) implements it, and takes the program's own
// symbols (the bulletin source, the rate table, the workbook writer's loader...) from the program
// when it is loaded.

#include <string>

#include <QList>
#include <QString>
#include <QWidget>

#include "bulletins/fetchrun.h"
#include "platform/module/module.h"

/// What the history module offers the program.
class HistoryModule
{
public:
    virtual ~HistoryModule() = default;
    /// A new history window of the currency `code` named `name` (the window's session, number
    /// format, keeper and archive in `settings`), top-level but owned by `parent`, not shown yet;
    /// its first range is asked for at once.
    virtual QWidget *newWindow(std::string code, const QString &name, FetchSettings settings, QWidget *parent) = 0;
};

/// The module's file, found in the program's module folders.
inline constexpr char kHistoryModuleFile[] = "libselvoran-history.so";
/// The module's entry, `HistoryModule *selvoran_history_module()`: the module's one object.
inline constexpr char kHistoryModuleEntry[] = "selvoran_history_module";
/// The class name of the module's windows, by which the program finds them among its children.
inline constexpr char kHistoryWindowClass[] = "HistoryWindow";

extern "C" HistoryModule *selvoran_history_module();

/// The history module, loaded on its first use. Raises platform::Exception with "Geçmiş penceresi
/// açılamadı: modül yüklenemedi (…)" when it cannot be loaded.
inline HistoryModule &historyModule()
{
    return platform::module::load<HistoryModule>(kHistoryModuleFile, kHistoryModuleEntry,
                                                 "Geçmiş penceresi açılamadı");
}

/// The history windows `parent` owns.
inline QList<QWidget *> historyWindows(const QWidget &parent)
{
    QList<QWidget *> windows = parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    windows.removeIf([](const QWidget *window) { return !window->inherits(kHistoryWindowClass); });
    return windows;
}
