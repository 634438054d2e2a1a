// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QIcon>

namespace platform::ui {
class DBGrid;
class DataSource;
} // namespace platform::ui

/// The window's face (windowFontFamily()) at the size its layout is drawn for: 8 pt at 96 pixels
/// per inch.
QFont windowFont();

/// The program's icon, in the sizes the desktop asks for (16 to 256 pixels), from the images
/// built into the program.
QIcon selvoranIcon();

/// Gives the rate grid its columns' titles and widths: fixed widths for the unit and the name,
/// and for the rest a width that fits the title, 64 pixels at least; a rate column is wide enough
/// besides for "9.999,9999" and a change mark (DBGrid::markedColumnWidth).
void setUpRateColumns(platform::ui::DBGrid &grid, platform::ui::DataSource &source);
