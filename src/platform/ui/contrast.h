// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

class QWidget;

namespace platform::ui {

/// The contrast ratio of two colours as the web's accessibility guidelines define it, from their
/// relative luminance: 1 for equal luminance, 21 for black on white. Alpha is ignored.
double contrastRatio(const QColor &a, const QColor &b);

/// `ink` itself when it stands out from `background` by at least `minimum`; otherwise `ink` moved
/// towards white or black, whichever lies farther from the background, just far enough. Any
/// minimum up to 4.5 can be met on any background.
QColor readableInk(const QColor &ink, const QColor &background, double minimum = 4.5);

/// Ink for something disabled: `disabled` (the palette's disabled colour) when it is visibly
/// fainter than `enabled` against `background` and still visible; otherwise `enabled` faded
/// halfway towards the background. A palette whose disabled colours equal or outshine its
/// enabled ones thus still shows disabled things weaker.
QColor fainterInk(const QColor &disabled, const QColor &enabled, const QColor &background);

/// `from` moved the fraction `t` of the way to `to`, channel by channel; opaque.
QColor mixed(const QColor &from, const QColor &to, double t);

/// The colour painted behind `widget`: the background of the nearest of it and its ancestors that
/// fills its own background (a window always does).
QColor backgroundBehind(const QWidget *widget);

} // namespace platform::ui
