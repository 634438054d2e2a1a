// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QPalette>
#include <QRect>

class QWidget;

namespace testsupport {

/// The palette of the desktop's default light theme (Fusion's standard palette).
QPalette lightPalette();

/// A dark palette shaped like common dark themes (qt6ct's "darker", say): the button face the
/// window is filled with is #424245, against which black icons stand out by 2.1:1 and the link's
/// mid blue by 2.6:1, and disabled text is a flat grey.
QPalette darkPalette();

/// How far the drawing in `area` of `image` stands out: the contrast ratio of its most contrasting
/// pixel against the area's most common colour, taken as the background; 1 for a blank area.
double inkContrast(const QImage &image, const QRect &area);

/// The widget as it paints itself now, as a 32-bit RGB image.
QImage grabbed(QWidget &widget);

} // namespace testsupport
