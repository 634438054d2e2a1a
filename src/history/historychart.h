// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

#include <QChartView>
#include <QDate>
#include <QString>

#include "history/historyseries.h"

class QChart;
class QCategoryAxis;
class QValueAxis;
class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

/// A history's line over its days (Qt Charts): one line cut where days are missing, a day axis with
/// ticks on whole weeks, months or years and a rate axis on round steps from no lower than 0, drawn in the palette's colours (the line at 3:1 or more against the face) and drawn
/// again when the palette changes, light or dark. The point nearest the pointer is marked, with its
/// day and value in the corner of the plot that the line keeps clear of. The table beside it is its accessible twin: the chart itself takes no
/// focus.
class HistoryChart : public QChartView
{
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);

    /// Shows `parts` (HistorySeries::line) over the days from `from` to `to`.
    void setLine(const std::vector<std::vector<HistoryPoint>> &parts, QDate from, QDate to);
    /// How many points the line has.
    std::size_t pointCount() const { return m_points.size(); }
    /// How many parts the line is cut into.
    int partCount() const;
    /// The mark of the point under the pointer, "25.09.2026: 48,8120"; empty when none is marked.
    QString pointerText() const;
    /// Marks the point nearest `pos` (in the view's coordinates), as the pointer does.
    void pointAt(QPoint pos);
    /// Where the day and value of the marked point are written, in the chart's coordinates.
    QRectF pointerBox() const;
    /// Where each point of the line is drawn, in the chart's coordinates, oldest first.
    std::vector<QPointF> pointPositions() const;
    /// Marks the lowest and the highest point of the line (the first day of each when several
    /// share it) with their day and value, for a saved chart; call once the chart is laid out.
    void markExtremes();
    /// The message shown in the middle of the plot when the line has no point ("Bu aralıkta veri
    /// yok"), where it is drawn in the chart's coordinates; empty when the line has points.
    QString emptyText() const;
    QRectF emptyTextBox() const;
    /// The colour the line is drawn in.
    QColor lineColour() const;

signals:
    /// The view has been painted.
    void painted();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPalette();
    void hidePointer();
    void placeEmptyText();

    QChart *m_chart = nullptr;
    QCategoryAxis *m_days = nullptr;
    QValueAxis *m_rates = nullptr;
    std::vector<HistoryPoint> m_points; // every point, oldest first
    QGraphicsEllipseItem *m_marker = nullptr;
    QGraphicsRectItem *m_labelBox = nullptr;
    QGraphicsSimpleTextItem *m_label = nullptr;
    QGraphicsSimpleTextItem *m_empty = nullptr;
};
