// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <thread>

#include <QStringList>

class QApplication;

/// Unsets XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME when they hold a relative path,
/// which the XDG base directory rules call invalid: Qt would take it from the working folder, and
/// the kept bulletins and caches would land wherever the program was started. The defaults under
/// $HOME are used instead. Call first in main(), before any thread starts or any folder is asked for.
void dropRelativeXdgHomes();

/// Prepares the application object before the window is created: name, title "Selvoran", version,
/// desktop entry name, Qt's own texts in Turkish whatever the user's locale, and the window's
/// face (registerBuiltInFonts()).
void setUpApplication(QApplication &app);

/// Installs Qt's Turkish translation of its own texts (button captions such as "Tamam", context
/// menus). False when the catalog is missing; the texts then stay English.
bool loadTurkishTranslation(QApplication &app);

/// Registers the faces built into the program (the mended copies of Wine's Tahoma, family
/// windowFontFamily()) with Qt's font database, straight from the program's memory: they need no
/// file, wherever the program is installed. Returns the families registered; empty when the
/// program was built without the faces, and the window then falls back to the system's
/// sans-serif face without complaint. Call once, after the application object exists.
QStringList registerBuiltInFonts();

/// Starts loading fontconfig's configuration and font caches on a thread of its own, so that this
/// work, which the window's first text needs, overlaps the application object's connection to the
/// display instead of following it. Join the thread before the first font is used. When no thread
/// can be started the result is not joinable and Qt loads fontconfig itself when it needs it.
std::jthread warmUpFontConfig();

