// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/historychart.h"

#include <algorithm>
#include <cmath>

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>

#include "rates/bulletindate.h"
#include "history/chartscale.h"
#include "rates/ratechange.h"
#include "platform/ui/contrast.h"

namespace {

// The line and the marks stand out from the chart's face at least this much.
constexpr double kLineContrast = 3.2;

constexpr qreal kHalfDay = 12.0 * 3600.0 * 1000.0;

qreal xOf(QDate day)
{
    return static_cast<qreal>(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch());
}

} // namespace

// The view owns its chart from the start (a view made without one makes a chart of its own, which
// a later setChart() would leave to leak).
HistoryChart::HistoryChart(QWidget *parent) : QChartView(new QChart, parent)
{
    setObjectName(QStringLiteral("HistoryChart"));
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setMinimumSize(240, 160);
    setAccessibleName(QStringLiteral("Grafik"));
    setAccessibleDescription(QStringLiteral("Kurun günlere göre çizgisi; aynı değerler tabloda"));

    m_chart = chart();
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    m_chart->setLocalizeNumbers(true);
    // The days are a category axis over the points' times, so that its ticks can fall on whole
    // weeks, months or years (a date axis only divides its range evenly).
    m_days = new QCategoryAxis(m_chart);
    m_days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_rates = new QValueAxis(m_chart);
    // The axes go in once the chart is in the view's scene: a date axis added before is never
    // drawn.
    m_chart->addAxis(m_days, Qt::AlignBottom);
    m_chart->addAxis(m_rates, Qt::AlignLeft);

    m_marker = new QGraphicsEllipseItem(m_chart);
    m_marker->setRect(-3.5, -3.5, 7.0, 7.0);
    m_marker->setZValue(10);
    m_labelBox = new QGraphicsRectItem(m_chart);
    m_labelBox->setZValue(11);
    m_label = new QGraphicsSimpleTextItem(m_labelBox);
    m_empty = new QGraphicsSimpleTextItem(QStringLiteral("Bu aralıkta veri yok"), m_chart);
    m_empty->setZValue(12);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeEmptyText(); });
    hidePointer();
    applyPalette();
}

int HistoryChart::partCount() const
{
    return static_cast<int>(m_chart->series().size());
}

QString HistoryChart::pointerText() const
{
    return m_labelBox->isVisible() ? m_label->text() : QString();
}

QColor HistoryChart::lineColour() const
{
    return platform::ui::readableInk(palette().color(QPalette::Highlight), palette().color(QPalette::Base),
                                     kLineContrast);
}

void HistoryChart::setLine(const std::vector<std::vector<HistoryPoint>> &parts, QDate from, QDate to)
{
    hidePointer();
    m_chart->removeAllSeries();
    m_points.clear();
    double lowest = 0.0;
    double highest = 0.0;
    QPen pen(lineColour(), 1.5);
    for (const auto &part : parts) {
        auto *series = new QLineSeries(m_chart);
        series->setPen(pen);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(part.size()));
        for (const auto &[day, value] : part) {
            if (m_points.empty()) {
                lowest = value;
                highest = value;
            }
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
            points.append(QPointF(xOf(day), value));
            m_points.emplace_back(day, value);
        }
        series->replace(points);
        m_chart->addSeries(series); // the chart owns it
        series->attachAxis(m_days);
        series->attachAxis(m_rates);
    }
    std::sort(m_points.begin(), m_points.end());
    // Without a point the axes say nothing: no values, no day labels, only the message.
    const bool empty = m_points.empty();
    m_rates->setLabelsVisible(!empty);
    m_days->setLabelsVisible(!empty);
    m_rates->setGridLineVisible(!empty);
    m_days->setGridLineVisible(!empty);
    m_empty->setVisible(empty);
    placeEmptyText();
    const ValueScale scale = valueScale(lowest, highest);
    // Fixed ticks while the range and step change: the old step over the new range (or the other
    // way round) could ask for millions of ticks in between.
    m_rates->setTickType(QValueAxis::TicksFixed);
    m_rates->setRange(scale.low, scale.high);
    m_rates->setTickAnchor(scale.low);
    m_rates->setTickInterval(scale.step);
    m_rates->setTickType(QValueAxis::TicksDynamic);
    m_rates->setLabelFormat(QStringLiteral("%.%1f").arg(scale.decimals));

    for (const QString &label : m_days->categoriesLabels())
        m_days->remove(label);
    m_days->setRange(xOf(from) - kHalfDay, xOf(to) + kHalfDay);
    m_days->setStartValue(xOf(from) - kHalfDay);
    const DayTicks ticks = dayTicks(from, to);
    for (QDate day : ticks.days)
        m_days->append(dayTickText(day, ticks.step), xOf(day));
}

QString HistoryChart::emptyText() const
{
    return m_empty->isVisible() ? m_empty->text() : QString();
}

QRectF HistoryChart::emptyTextBox() const
{
    return m_empty->isVisible() ? m_empty->mapRectToParent(m_empty->boundingRect()) : QRectF();
}

void HistoryChart::placeEmptyText()
{
    const QRectF box = m_empty->boundingRect();
    m_empty->setPos(m_chart->plotArea().center() - box.center());
}

QRectF HistoryChart::pointerBox() const
{
    return m_labelBox->isVisible() ? m_labelBox->mapRectToParent(m_labelBox->rect()) : QRectF();
}

std::vector<QPointF> HistoryChart::pointPositions() const
{
    std::vector<QPointF> positions;
    const QList<QAbstractSeries *> series = m_chart->series();
    if (series.isEmpty())
        return positions;
    positions.reserve(m_points.size());
    for (const auto &[day, value] : m_points)
        positions.push_back(m_chart->mapToPosition(QPointF(xOf(day), value), series.first()));
    return positions;
}

void HistoryChart::markExtremes()
{
    const QList<QAbstractSeries *> series = m_chart->series();
    if (m_points.empty() || series.isEmpty())
        return;
    const auto byValue = [](const HistoryPoint &a, const HistoryPoint &b) { return a.second < b.second; };
    const auto [lowest, highest] = std::minmax_element(m_points.begin(), m_points.end(), byValue);
    const QRectF area = m_chart->plotArea();
    const QColor ink = platform::ui::readableInk(palette().color(QPalette::Text), palette().color(QPalette::Base));
    const auto mark = [&](const HistoryPoint &point, const QString &word, bool above) {
        const QPointF at = m_chart->mapToPosition(QPointF(xOf(point.first), point.second), series.first());
        auto *dot = new QGraphicsEllipseItem(QRectF(-4.5, -4.5, 9.0, 9.0), m_chart); // the chart owns it
        dot->setPos(at);
        dot->setPen(QPen(ink, 1.0));
        dot->setBrush(lineColour());
        dot->setZValue(10);
        auto *text = new QGraphicsSimpleTextItem(
            QStringLiteral("%1 %2 · %3").arg(word, rateText(point.second), dateText(point.first)), m_chart);
        text->setFont(font());
        text->setBrush(ink);
        text->setZValue(11);
        const QRectF box = text->boundingRect();
        QPointF corner(at.x() - box.width() / 2, above ? at.y() - box.height() - 8 : at.y() + 8);
        corner.setX(std::clamp(corner.x(), area.left() + 2, std::max(area.left() + 2, area.right() - box.width() - 2)));
        corner.setY(std::clamp(corner.y(), area.top() + 2, std::max(area.top() + 2, area.bottom() - box.height() - 2)));
        text->setPos(corner);
    };
    mark(*highest, QStringLiteral("En yüksek"), true);
    mark(*lowest, QStringLiteral("En düşük"), false);
}

void HistoryChart::pointAt(QPoint pos)
{
    const QList<QAbstractSeries *> series = m_chart->series();
    if (m_points.empty() || series.isEmpty() || !m_chart->plotArea().contains(pos)) {
        hidePointer();
        return;
    }
    const QPointF value = m_chart->mapToValue(mapToScene(pos), series.first());
    const qint64 ms = static_cast<qint64>(value.x());
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    // The point nearest the pointer's day.
    auto next = std::lower_bound(m_points.begin(), m_points.end(), HistoryPoint(day, -1e300));
    auto nearest = next;
    if (next == m_points.end() || (next != m_points.begin() && std::prev(next)->first.daysTo(day) < day.daysTo(next->first)))
        nearest = std::prev(next);
    const QPointF at = m_chart->mapToPosition(QPointF(xOf(nearest->first), nearest->second), series.first());
    m_marker->setPos(at);
    m_marker->show();
    m_label->setText(QStringLiteral("%1: %2").arg(dateText(nearest->first), rateText(nearest->second)));
    // The readout goes in the corner of the plot with the fewest points of the line under it
    // (upper right when several are clear), so that it never hides what it describes.
    const QRectF box = QRectF(QPointF(), m_label->boundingRect().size()).adjusted(-3, -2, 3, 2);
    const QRectF area = m_chart->plotArea().adjusted(4, 4, -4, -4);
    const QPointF corners[] = {{area.right() - box.width(), area.top()},
                               {area.left(), area.top()},
                               {area.right() - box.width(), area.bottom() - box.height()},
                               {area.left(), area.bottom() - box.height()}};
    const std::vector<QPointF> positions = pointPositions();
    const QPointF *best = nullptr;
    std::size_t fewest = 0;
    for (const QPointF &corner : corners) {
        const QRectF place = box.translated(corner - box.topLeft()).adjusted(-4, -4, 4, 4);
        const auto under = static_cast<std::size_t>(
            std::count_if(positions.begin(), positions.end(), [&](const QPointF &p) { return place.contains(p); }));
        if (!best || under < fewest) {
            best = &corner;
            fewest = under;
        }
    }
    m_labelBox->setRect(box);
    m_labelBox->setPos(*best - box.topLeft());
    m_labelBox->show();
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    pointAt(event->position().toPoint());
    QChartView::mouseMoveEvent(event);
}

void HistoryChart::leaveEvent(QEvent *event)
{
    hidePointer();
    QChartView::leaveEvent(event);
}

void HistoryChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
    QChartView::changeEvent(event);
}

void HistoryChart::paintEvent(QPaintEvent *event)
{
    QChartView::paintEvent(event);
    emit painted();
}

void HistoryChart::hidePointer()
{
    m_marker->hide();
    m_labelBox->hide();
}

// Everything in the palette's colours: the face and text of an item view, the grid lines a quarter
// of the way from the face to the text, the line in its highlight colour made to stand out.
void HistoryChart::applyPalette()
{
    const QPalette p = palette();
    const QColor face = p.color(QPalette::Base);
    const QColor text = platform::ui::readableInk(p.color(QPalette::Text), face);
    const QColor grid = platform::ui::mixed(face, text, 0.25);
    setBackgroundBrush(face);
    m_chart->setBackgroundBrush(face);
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setPlotAreaBackgroundVisible(false);
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(m_days), static_cast<QAbstractAxis *>(m_rates)}) {
        axis->setLabelsColor(text);
        axis->setLinePenColor(text);
        axis->setGridLineColor(grid);
        axis->setLabelsFont(font());
    }
    const QPen pen(lineColour(), 1.5);
    for (QAbstractSeries *series : m_chart->series()) {
        if (auto *line = qobject_cast<QLineSeries *>(series))
            line->setPen(pen);
    }
    m_marker->setPen(QPen(text, 1.0));
    m_marker->setBrush(lineColour());
    m_labelBox->setPen(QPen(grid, 1.0));
    m_labelBox->setBrush(face);
    m_label->setBrush(text);
    m_label->setFont(font());
    QFont large = font();
    if (large.pointSizeF() > 0)
        large.setPointSizeF(large.pointSizeF() * 1.4);
    else
        large.setPixelSize(large.pixelSize() * 7 / 5);
    m_empty->setFont(large);
    m_empty->setBrush(text);
    placeEmptyText();
}
