// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/glyphs.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include "platform/ui/contrast.h"

namespace platform::ui {

namespace {

// The box each glyph's shapes are laid out in, in pixels at their natural size.
QSizeF naturalSize(Glyph glyph)
{
    // These sizes are the coordinate boxes that paintGlyph's shapes are written in, so a change
    // here must match the coordinates there.
    switch (glyph) {
    case Glyph::CurrentRow:
        return {8.0, 9.0};
    case Glyph::Up:
    case Glyph::Down:
        return {7.0, 6.0};
    default:
        return {16.0, 16.0};
    }
}

// The largest size of `glyph` within `available`, never beyond its natural size, same proportions.
QSizeF fittedSize(Glyph glyph, const QSizeF &available)
{
    const QSizeF natural = naturalSize(glyph);
    if (natural.width() <= available.width() && natural.height() <= available.height())
        return natural;
    // Reached only when the natural box exceeds the space in at least one direction, so the factor
    // is below one: the current-row mark, 8 x 9, given 4 x 9 becomes 4 x 4.5.
    return natural.scaled(available, Qt::KeepAspectRatio);
}

// Draws the glyph, and takes its inks from the application's palette when it has none of its
// own, at the moment it is drawn.
class GlyphEngine : public QIconEngine
{
public:
    // Inks given here are fixed for the icon's lifetime; without them ink() reads the application
    // palette on every draw.
    GlyphEngine(Glyph glyph, const std::optional<GlyphInks> &inks) : m_glyph(glyph), m_inks(inks) {}

    QIconEngine *clone() const override { return new GlyphEngine(m_glyph, m_inks); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return fittedSize(m_glyph, size).toSize();
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The fitted glyph is centred in the rect, so a 16 x 16 glyph in a 24 x 24 rect starts 4
        // pixels in from each edge.
        QRectF box(QPointF(), fittedSize(m_glyph, rect.size()));
        box.moveCenter(QRectF(rect).center());
        paintGlyph(*painter, box, m_glyph, ink(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // `size` counts device pixels; the glyph keeps its natural size in logical pixels.
        const QSizeF logical = fittedSize(m_glyph, QSizeF(size) / scale);
        // Example: 32 x 32 asked at scale 2 gives a logical 16 x 16 glyph in a 32 x 32 pixmap
        // drawn at 16 x 16; 48 x 48 at scale 1 gives only 16 x 16, smaller than asked.
        QPixmap result((logical * scale).toSize());
        result.setDevicePixelRatio(scale);
        // The new pixmap's pixels are not cleared, so it is filled with transparency before the
        // glyph is drawn.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paintGlyph(painter, QRectF(QPointF(), logical), m_glyph, ink(mode));
        return result;
    }

private:
    QColor ink(QIcon::Mode mode) const
    {
        const GlyphInks inks =
            m_inks ? *m_inks
                   : glyphInks(QGuiApplication::palette(), QPalette::ButtonText,
                               QGuiApplication::palette().color(QPalette::Button));
        // Normal, Active and Selected all take the enabled ink; only Disabled differs.
        return mode == QIcon::Disabled ? inks.disabled : inks.enabled;
    }

    Glyph m_glyph;
    std::optional<GlyphInks> m_inks;
};

} // namespace

void paintGlyph(QPainter &painter, const QRectF &rect, Glyph glyph, const QColor &colour)
{
    const QSizeF natural = naturalSize(glyph);
    // save and restore leave the caller's pen, brush, transform and hints as they were, whatever
    // glyph is drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Maps the natural box onto rect; a rect of other proportions stretches the shapes unevenly.
    painter.scale(rect.width() / natural.width(), rect.height() / natural.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Each triangle has a vertical base at baseX from y 3.5 to 12.5 and its tip at tipX on the
    // middle line y 8, so it points left when tipX is below baseX and right otherwise.
    const auto triangle = [&](double tipX, double baseX) {
        const QPointF points[] = {{baseX, 3.5}, {tipX, 8.0}, {baseX, 12.5}};
        painter.drawPolygon(points, 3);
    };
    switch (glyph) {
    case Glyph::First:
        painter.drawRect(QRectF(4.0, 3.5, 2.0, 9.0));
        triangle(6.5, 11.5);
        break;
    case Glyph::Prior:
        triangle(5.0, 10.5);
        break;
    case Glyph::Next:
        triangle(11.0, 5.5);
        break;
    case Glyph::Last:
        triangle(9.5, 4.5);
        painter.drawRect(QRectF(10.0, 3.5, 2.0, 9.0));
        break;
    case Glyph::Refresh: {
        QPen pen(colour, 1.8);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree and a positive span runs anticlockwise: from 100
        // degrees round to 20, leaving the gap at the top right where the head points.
        painter.drawArc(QRectF(3.5, 3.5, 9.0, 9.0), 100 * 16, 280 * 16);
        // The head is a filled shape, so the stroke pen used for the arc gives way to the brush
        // again.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QPointF head[] = {{7.0, 1.2}, {10.6, 3.9}, {7.0, 6.4}};
        painter.drawPolygon(head, 3);
        break;
    }
    case Glyph::CurrentRow: {
        const QPointF mark[] = {{2.0, 0.5}, {6.5, 4.5}, {2.0, 8.5}};
        painter.drawPolygon(mark, 3);
        break;
    }
    case Glyph::Up: {
        const QPointF mark[] = {{0.0, 6.0}, {3.5, 0.0}, {7.0, 6.0}};
        painter.drawPolygon(mark, 3);
        break;
    }
    case Glyph::Down: {
        const QPointF mark[] = {{0.0, 0.0}, {7.0, 0.0}, {3.5, 6.0}};
        painter.drawPolygon(mark, 3);
        break;
    }
    }
    painter.restore();
}

GlyphInks glyphInks(const QPalette &palette, QPalette::ColorRole role, const QColor &background)
{
    const QColor enabled = readableInk(palette.color(QPalette::Active, role), background);
    // The disabled ink is chosen against the enabled ink just worked out, so it needs that one
    // first.
    return {enabled, fainterInk(palette.color(QPalette::Disabled, role), enabled, background)};
}

QIcon glyphIcon(Glyph glyph, const std::optional<GlyphInks> &inks)
{
    return QIcon(new GlyphEngine(glyph, inks)); // the icon owns its engine
}

} // namespace platform::ui
