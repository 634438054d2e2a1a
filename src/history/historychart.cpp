// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/historychart.h"

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>

#include "rates/bulletindate.h"
#include "rates/ratechange.h"
#include "platform/ui/contrast.h"

namespace {

// The line and the marks stand out from the chart's face at least this much.
constexpr double kLineContrast = 3.2;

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
    m_days = new QDateTimeAxis(m_chart);
    m_days->setFormat(QStringLiteral("dd.MM.yyyy"));
    m_days->setTickCount(5);
    m_rates = new QValueAxis(m_chart);
    m_rates->setLabelFormat(QStringLiteral("%.4f"));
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
    // A little room above and below, and some where the line is flat.
    const double room = highest > lowest ? (highest - lowest) * 0.05 : std::max(std::fabs(highest) * 0.01, 0.0001);
    m_rates->setRange(lowest - room, highest + room);
    m_days->setRange(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59)));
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
    const QRectF text = m_label->boundingRect();
    const QRectF area = m_chart->plotArea();
    QPointF corner(at.x() + 8.0, at.y() - text.height() - 8.0);
    corner.setX(std::min(corner.x(), area.right() - text.width() - 6.0));
    corner.setY(std::max(corner.y(), area.top()));
    m_labelBox->setRect(QRectF(QPointF(), text.size()).adjusted(-3, -2, 3, 2));
    m_labelBox->setPos(corner);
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
}
