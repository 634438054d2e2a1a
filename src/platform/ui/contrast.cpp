// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/contrast.h"

#include <algorithm>
#include <cmath>

#include <QWidget>

namespace platform::ui {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

// `from` moved the fraction `t` of the way to `to`, channel by channel.
QColor mixed(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableInk(const QColor &ink, const QColor &background, double minimum)
{
    if (contrastRatio(ink, background) >= minimum)
        return ink;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor target = contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
    // The ratio grows steadily as the ink nears the target: halve the interval to the smallest
    // step that reaches the minimum, keeping as much of the ink's own colour as possible.
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 24; ++i) {
        const double middle = (low + high) / 2.0;
        if (contrastRatio(mixed(ink, target, middle), background) >= minimum)
            high = middle;
        else
            low = middle;
    }
    return mixed(ink, target, high);
}

QColor fainterInk(const QColor &disabled, const QColor &enabled, const QColor &background)
{
    // Below 1.3:1 a glyph is hard to make out at all; above three quarters of the enabled ink's
    // contrast the difference is hard to see.
    constexpr double visible = 1.3;
    constexpr double fainter = 0.75;
    const double ratio = contrastRatio(disabled, background);
    if (ratio >= visible && ratio <= fainter * contrastRatio(enabled, background))
        return disabled;
    return mixed(enabled, background, 0.5);
}

QColor backgroundBehind(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return {};
}

} // namespace platform::ui
