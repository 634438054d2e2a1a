// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

/// The family the window is drawn with: Selvoran's own mended copy of the Tahoma face that Wine
/// ships, built into the program and registered at start (see registerBuiltInFonts() in
/// app/startup.h). The build gives the copy this name (src/app/CMakeLists.txt); the app's tests
/// check that the two agree.
inline QString windowFontFamily()
{
    return QStringLiteral("Selvoran Tahoma");
}
