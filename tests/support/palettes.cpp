// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/palettes.h"

#include <algorithm>
#include <memory>

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "platform/ui/contrast.h"

namespace testsupport {

QPalette lightPalette()
{
    // A style made only to read its palette; the unique_ptr deletes it once the palette has been
    // copied out.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QPalette darkPalette()
{
    // Starts from the default palette, so roles not set below keep their default colours.
    QPalette p;
    const QColor text(0xdc, 0xdc, 0xdc);
    p.setColor(QPalette::Window, QColor(0x32, 0x32, 0x35));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2c));
    p.setColor(QPalette::AlternateBase, QColor(0x3a, 0x39, 0x3d));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x5e, 0x5c, 0x64));
    p.setColor(QPalette::Midlight, QColor(0x50, 0x4e, 0x55));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x39, 0x3d));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x22));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8a));
    p.setColor(QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9));
    p.setColor(QPalette::Link, QColor(0x09, 0x86, 0xd3));
    p.setColor(QPalette::LinkVisited, QColor(0xa7, 0x0b, 0x06));
    // Only the Disabled group's text roles change: text then shows mid grey on the dark colours.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7f, 0x7f, 0x7f));
    return p;
}

double inkContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    // QRect's right and bottom are inclusive, so every pixel of the area is counted, edges
    // included.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    // The most frequent colour is taken as the background; among equal counts the one first met in
    // the hash's unordered iteration wins.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // 1.0 is a colour's ratio against itself, so a uniform area gives 1; otherwise the result is
    // the ratio of whichever colour stands out most from the background.
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, platform::ui::contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

QImage grabbed(QWidget &widget)
{
    // The converted image gives opaque pixel values, so equal colours are equal keys in
    // inkContrast's counts.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace testsupport
