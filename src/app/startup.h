#pragma once

#include <thread>

#include <QString>

class QApplication;

/// Folder of a Tahoma-compatible face: the copies of Debian's fonts-wine faces that the build
/// mends (installed or in the build tree) when there are any, else fonts-wine's own folder, which
/// fontconfig does not scan.
QString tahomaFontFolder();

/// Prepares the application object before the window is created: name, title "Selvoran", version,
/// desktop entry name, Qt's own texts in Turkish whatever the user's locale, and a Tahoma face.
void setUpApplication(QApplication &app);

/// Installs Qt's Turkish translation of its own texts (button captions such as "Tamam", context
/// menus). False when the catalog is missing; the texts then stay English.
bool loadTurkishTranslation(QApplication &app);

/// Makes sure the family "Tahoma" is known: when it is not, adds tahoma.ttf and tahomabd.ttf from
/// `folder`. False when Tahoma is still unknown afterwards (files absent); Qt then falls back to
/// another sans-serif face without complaint.
bool ensureTahoma(const QString &folder);

/// Starts loading fontconfig's configuration and font caches on a thread of its own, so that this
/// work, which the window's first text needs, overlaps the application object's connection to the
/// display instead of following it. Join the thread before the first font is used. When no thread
/// can be started the result is not joinable and Qt loads fontconfig itself when it needs it.
std::jthread warmUpFontConfig();
