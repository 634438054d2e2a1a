// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A currency's history as the history window holds it, apart from any widget: the days with a
// bulletin and their rows, the days that could not be fetched, the line of a rate kind with its
// gaps, and the figures of that line.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QString>

#include "store/bulletinstore.h"
#include "bulletins/historyfetch.h"
#include "rates/ratetable.h"

/// The kind a history shows first.
inline constexpr RateColumn kDefaultHistoryKind = DovizSatis;

/// One point of a history's line: a day and the rate that day.
using HistoryPoint = std::pair<QDate, double>;

/// What a line says over its range.
struct HistoryFigures
{
    double lowest = 0.0;
    double highest = 0.0;
    double average = 0.0;
    double first = 0.0; ///< on the oldest day
    double last = 0.0;  ///< on the newest day
};

class HistorySeries
{
public:
    /// Replaces everything with the kept `rows`.
    void setKept(const std::vector<CurrencyDay> &rows);
    /// Adds days as they came from the archive.
    void add(const std::vector<HistoryDay> &days);
    /// Rates of days before 2005 quoted in the old lira are held in the new lira (divided by
    /// 1.000.000), for the table, the line, the figures and the averages alike; this says whether
    /// any is.
    bool hasOldLira() const { return !m_oldLira.empty(); }

    /// The days with the currency's row, newest first.
    std::vector<CurrencyDay> rows() const;
    std::size_t rowCount() const { return m_rows.size(); }
    /// The days that could not be fetched, oldest first.
    const std::set<QDate> &failedDays() const { return m_failed; }

    /// The line of `kind`, oldest first, cut where a day that could not be fetched lies between
    /// two points: each part a run of points with nothing missing between them. Rates are taken
    /// per the unit of the newest day (so a change of unit does not show as a jump); days without
    /// the rate are left out.
    std::vector<std::vector<HistoryPoint>> line(RateColumn kind) const;
    /// The figures of the line of `kind`; none without a point.
    std::optional<HistoryFigures> figures(RateColumn kind) const;

private:
    /// Turns `row`'s old-lira rates into the new lira; whether it had any.
    static bool toNewLira(CurrencyDay &row);
    void keep(CurrencyDay row);

    std::map<QDate, CurrencyDay> m_rows;
    std::set<QDate> m_failed;
    std::set<QDate> m_oldLira; // the days whose rates were in old lira
};

/// The figures of each kind (kRateKinds order) over one month or one year.
struct PeriodFigures
{
    QDate start; ///< the period's first day
    std::array<std::optional<HistoryFigures>, 4> kinds;
};

/// The figures of `series` month by month (`byYear` false) or year by year, oldest first; only
/// the periods with at least one rate of some kind.
std::vector<PeriodFigures> periodFigures(const HistorySeries &series, bool byYear);

/// The figures in one line, the numbers as the grid shows them in `locale`:
/// "En düşük 48,1234 · En yüksek 49,0000 · Ortalama 48,5000 · İlk → son +0,7766 (+%1,61)";
/// "Bu aralıkta veri yok" when there are none.
QString figuresText(const std::optional<HistoryFigures> &figures, const QLocale &locale = QLocale());

/// The figures line of `kind` in `series`; when days of the range could not be fetched, what the
/// figures cover and how many days are missing follow:
/// "… · 58 günün rakamları (02.01.2026 – 31.03.2026) · 3 gün eksik".
QString figuresLine(const HistorySeries &series, RateColumn kind, const QLocale &locale = QLocale());
