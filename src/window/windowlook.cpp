// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/windowlook.h"

#include <algorithm>
#include <array>

#include <QFontMetrics>
#include <QHeaderView>

#include "rates/ratechange.h"
#include "rates/ratetable.h"
#include "window/windowfont.h"
#include "platform/ui/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/fileicon.h"

namespace {

// Widths of the grid's columns, indexed by RateColumn; 0 takes a width that fits the title.
constexpr std::array<int, kRateColumnCount> kColumnWidths = [] {
    std::array<int, kRateColumnCount> widths{};
    widths[Birim] = 48;
    widths[DovizCinsi] = 192;
    return widths;
}();
constexpr int kDefaultColumnWidth = 64;
// The widest rate a column must show whole: four digits before the decimals ("9.999,9999").
constexpr double kWidestRate = 9999.9999;

} // namespace

QFont windowFont()
{
    QFont font(windowFontFamily());
    font.setPixelSize(11);
    return font;
}

QIcon selvoranIcon()
{
    QList<platform::ui::IconFile> files;
    for (int size : {16, 24, 32, 48, 128, 256})
        files.append({QSize(size, size), QStringLiteral(":/icons/selvoran-%1.png").arg(size)});
    return platform::ui::iconFromFiles(std::move(files));
}

void setUpRateColumns(platform::ui::DBGrid &grid, platform::ui::DataSource &source)
{
    const QFontMetrics titleMetrics(grid.horizontalHeader()->font());
    // A rate column shows the widest rate the bank quotes with its change mark beside it, never
    // a digit short.
    const int markedRate = grid.markedColumnWidth(rateText(kWidestRate));
    for (const RateColumnDef &column : kRateColumns) {
        const QString title = QString::fromUtf16(column.title);
        source.setColumnTitle(column.id, title);
        int width = kColumnWidths[column.id];
        if (width == 0)
            width = std::max(kDefaultColumnWidth, titleMetrics.horizontalAdvance(title) + 10);
        if (rateKindIndex(column.id) < kRateKinds.size())
            width = std::max(width, markedRate);
        grid.setColumnWidth(column.id, width);
    }
}
