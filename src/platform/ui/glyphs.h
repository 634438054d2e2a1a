// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QPalette>

class QPainter;
class QRectF;

namespace platform::ui {

/// The small symbols the data controls draw: the navigator's buttons, the grid's mark of the
/// current row, and the marks of a value that went up or down. They are vector shapes, so they
/// stay sharp at any size and pixel ratio and need no font (the media symbols are missing from
/// common UI fonts).
enum class Glyph { First, Prior, Next, Last, Refresh, CurrentRow, Up, Down };

/// The colours a glyph is drawn in: `enabled` in every icon mode but QIcon::Disabled.
struct GlyphInks
{
    QColor enabled;
    QColor disabled;
};

/// Draws `glyph` in `colour`, scaled to fill `rect`.
void paintGlyph(QPainter &painter, const QRectF &rect, Glyph glyph, const QColor &colour);

/// Inks for glyphs drawn on `background` in the text colour `role` of `palette`: the active
/// colour, made readable (4.5:1) if the palette's is not, and for disabled glyphs the disabled
/// colour, made fainter than the enabled ink if the palette's is not.
GlyphInks glyphInks(const QPalette &palette, QPalette::ColorRole role, const QColor &background);

/// An icon of `glyph` in `inks`. Without inks it takes them, whenever it is drawn, from the
/// application's palette (button text on button face), so it follows the desktop's colours. Its
/// natural size is 16 x 16 pixels (8 x 9 for the current-row mark, 7 x 6 for the up and down
/// marks); it is never drawn larger
/// than that unless asked for a larger size.
QIcon glyphIcon(Glyph glyph, const std::optional<GlyphInks> &inks = std::nullopt);

} // namespace platform::ui
