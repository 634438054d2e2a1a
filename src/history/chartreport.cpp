// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/chartreport.h"

#include <algorithm>

#include <QBuffer>
#include <QChart>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgGenerator>

#include "history/historychart.h"

namespace {

// The report is drawn on white in dark ink, as a page is printed.
QPalette reportPalette()
{
    // HistoryChart takes its face from Base, its ink from Text and its line from Highlight; the
    // default palette fills every other role.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x4e, 0x96));
    return palette;
}

// Draws the whole report on `painter`, `size` big: the texts above and below, the chart between.
void paintReport(QPainter &painter, const ChartReport &report, QSize size)
{
    const QRect page(QPoint(0, 0), size);
    painter.fillRect(page, Qt::white);
    // Sized on the width, or on the height as if the page were 16:9 when that is smaller: 1600×900
    // gives min(1600, 1600) / 60 = 26 pixels, and 800×200 gives 355 / 60 = 5, raised to 8.
    const int unit = std::max(8, std::min(size.width(), size.height() * 16 / 9) / 60); // a line's height
    const int margin = unit;

    QFont titleFont;
    titleFont.setPixelSize(unit * 3 / 2);
    titleFont.setBold(true);
    QFont textFont;
    textFont.setPixelSize(unit);
    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    const QRect title(margin, margin, size.width() - 2 * margin, unit * 2);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, report.title);
    painter.setFont(textFont);
    const QRect period(margin, title.bottom() + 1, title.width(), unit * 3 / 2);
    painter.drawText(period, Qt::AlignLeft | Qt::AlignVCenter, report.period);
    const QRect source(margin, size.height() - margin - unit * 3 / 2, title.width(), unit * 3 / 2);
    painter.drawText(source, Qt::AlignLeft | Qt::AlignVCenter, report.source);

    // Half a unit clear of the period above and of the source below: at 1600×900 the period ends
    // at 116 and the source starts at 835, so the plot starts at 129 and is 693 high.
    const QRect plot(margin, period.bottom() + unit / 2, title.width(), source.top() - period.bottom() - unit);
    // On a page too small for a plot the texts are still drawn, with no chart.
    if (plot.height() <= 0 || plot.width() <= 0)
        return;
    HistoryChart chart;
    // Palette and font go in before setLine, which takes the line's colour from the palette at the
    // time it is called.
    chart.setPalette(reportPalette());
    QFont chartFont = chart.font();
    chartFont.setPixelSize(std::max(8, unit * 4 / 5));
    chart.setFont(chartFont);
    chart.setLine(report.parts, report.from, report.to);
    chart.resize(plot.size());
    // The view and the chart both take the plot's size, so that the scene's coordinates match the
    // plot's.
    chart.chart()->resize(plot.size());
    if (QGraphicsLayout *layout = chart.chart()->layout())
        layout->activate(); // the axes and the line in place before the marks are
    // markExtremes places its marks through plotArea and mapToPosition, which give the right
    // places only once the layout has run.
    chart.markExtremes();
    // The scene from its origin, plot-sized, into the plot's rectangle: drawn one to one, moved by
    // the margins.
    chart.scene()->render(&painter, QRectF(plot), QRectF(QPointF(0, 0), plot.size()));
}

} // namespace

std::optional<QByteArray> chartPng(const ChartReport &report, QSize size)
{
    // The image is not cleared first: paintReport fills the whole page in white.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter ends with its scope, before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintReport(painter, report, size);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

QByteArray chartSvg(const ChartReport &report, QSize size)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // A view box equal to the size, so that one unit of the drawing is one pixel of paintReport's
    // layout.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(report.title);
    generator.setDescription(report.source);
    {
        // The painter ends with its scope, so the generator has finished the drawing before `svg`
        // is returned.
        QPainter painter(&generator);
        paintReport(painter, report, size);
    }
    return svg;
}
