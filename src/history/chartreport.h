// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A history's chart as a picture for a report: a title, the period, the line with its lowest and
// highest days marked, and the source, drawn at a size of the user's choosing on a light face,
// whatever the window's palette.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QSize>
#include <QString>

#include "history/historyseries.h"

/// What a saved chart shows.
struct ChartReport
{
    QString title;  ///< "USD — ABD DOLARI · Döviz Satış"
    QString period; ///< "01.01.2026 – 31.03.2026"
    QString source; ///< "Kaynak: …"
    std::vector<std::vector<HistoryPoint>> parts; ///< HistorySeries::line
    QDate from;
    QDate to;
};

/// The size a saved chart has unless the user picks another.
inline constexpr QSize kDefaultChartSize(1600, 900);

/// The report as a PNG image of `size` pixels; nothing when it could not be encoded.
std::optional<QByteArray> chartPng(const ChartReport &report, QSize size);
/// The report as an SVG drawing of `size`, its texts as text.
QByteArray chartSvg(const ChartReport &report, QSize size);
