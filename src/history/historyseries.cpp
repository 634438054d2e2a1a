// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/historyseries.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "rates/bulletindate.h"
#include "rates/ratechange.h"

namespace {

// The day the new lira came: 1.000.000 old lira made 1 lira. The archive's bulletins before it
// quote the old lira.
const QDate kNewLiraDay(2005, 1, 1);
// Old-lira rates are divided by this, so a rate of 1500000 becomes 1,5.
constexpr double kOldLiraPerLira = 1e6;
// No rate in new lira came near this before 2005, and none in old lira fell below it: a rate of a
// day before the new lira at or above it is in old lira.
constexpr double kOldLiraFloor = 1000.0;

} // namespace

// Rows dated on or after kNewLiraDay come back untouched, with false. In earlier rows, each double
// rate at or above kOldLiraFloor is divided in place, while empty or non-double cells and smaller
// doubles stay as they are. The result is true when at least one rate was divided: a 1999 row
// holding 540000 and 545000 becomes 0,54 and 0,545 and returns true.
bool HistorySeries::toNewLira(CurrencyDay &row)
{
    if (row.day >= kNewLiraDay)
        return false;
    bool converted = false;
    for (platform::data::Value &rate : row.rates) {
        if (const double *value = std::get_if<double>(&rate); value && *value >= kOldLiraFloor) {
            rate = *value / kOldLiraPerLira;
            converted = true;
        }
    }
    return converted;
}

// The row is converted before it is stored. Its day is then added to or removed from m_oldLira, so
// a day kept again without old-lira rates no longer counts towards hasOldLira. insert_or_assign
// leaves only the latest row of a day that arrives twice.
void HistorySeries::keep(CurrencyDay row)
{
    if (toNewLira(row))
        m_oldLira.insert(row.day);
    else
        m_oldLira.erase(row.day);
    // The key is copied out before the row is moved into the map, so the key never refers to a
    // member of the object being moved.
    const QDate day = row.day;
    m_rows.insert_or_assign(day, std::move(row));
}

// Failed days are cleared as well, since the kept rows replace the whole history. Each row still
// passes through keep, so kept rows get the old-lira conversion too.
void HistorySeries::setKept(const std::vector<CurrencyDay> &rows)
{
    m_rows.clear();
    m_failed.clear();
    m_oldLira.clear();
    for (const CurrencyDay &row : rows)
        keep(row);
}

// A failed day is recorded and any row it carries is ignored. Any other outcome first removes an
// earlier failure of that day, then keeps the row when there is one. A day with neither only
// clears the failure.
void HistorySeries::add(const std::vector<HistoryDay> &days)
{
    for (const HistoryDay &day : days) {
        if (day.outcome == DayOutcome::Failed) {
            m_failed.insert(day.day);
            continue;
        }
        m_failed.erase(day.day);
        if (day.row)
            keep(*day.row);
    }
}

// The map is ordered oldest first, so walking it backwards gives newest first; each row is copied.
std::vector<CurrencyDay> HistorySeries::rows() const
{
    std::vector<CurrencyDay> newestFirst;
    newestFirst.reserve(m_rows.size());
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        newestFirst.push_back(it->second);
    return newestFirst;
}

// Walks the rows oldest first with one cursor into m_failed that only moves forward; both
// containers are sorted by day, so each failed day is looked at once. There is no part when there
// is no row or when kind has no place in kRateKinds.
std::vector<std::vector<HistoryPoint>> HistorySeries::line(RateColumn kind) const
{
    std::vector<std::vector<HistoryPoint>> parts;
    if (m_rows.empty())
        return parts;
    const std::size_t index = rateKindIndex(kind);
    if (index >= kRateKinds.size())
        return parts;
    // The newest row's unit is the one every rate is scaled to. When either unit cannot be read,
    // the rate is left as it is.
    const std::optional<int> newestUnit = unitOf(m_rows.rbegin()->second.unit);
    auto failed = m_failed.begin();
    QDate previous;
    for (const auto &[day, row] : m_rows) {
        const auto *rate = std::get_if<double>(&row.rates[index]);
        if (!rate)
            continue;
        double value = *rate;
        const std::optional<int> unit = unitOf(row.unit);
        // For example, 4800 quoted per 100 becomes 4800 / 100 * 1 = 48 when the newest day is
        // quoted per 1.
        if (newestUnit && unit && *unit != *newestUnit)
            value = value / *unit * *newestUnit;
        // A failed day since the last point breaks the line.
        bool gap = parts.empty();
        while (failed != m_failed.end() && *failed < day) {
            gap = gap || (previous.isValid() && *failed > previous);
            ++failed;
        }
        if (gap)
            parts.emplace_back();
        parts.back().emplace_back(day, value);
        previous = day;
    }
    return parts;
}

// first is set from the first point met, which is the oldest, and last is overwritten by every
// point, so it ends on the newest. average is divided only when figures exist, and then count is
// at least 1.
std::optional<HistoryFigures> HistorySeries::figures(RateColumn kind) const
{
    std::optional<HistoryFigures> figures;
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto &part : line(kind)) {
        for (const auto &[day, value] : part) {
            if (!figures)
                figures = HistoryFigures{value, value, 0.0, value, value};
            figures->lowest = std::min(figures->lowest, value);
            figures->highest = std::max(figures->highest, value);
            figures->last = value;
            sum += value;
            ++count;
        }
    }
    if (figures)
        figures->average = sum / static_cast<double>(count);
    return figures;
}

// change is last minus first. The percentage is change over |first|: first 48,1234 and last
// 48,9000 give +0,7766 and 0,7766 / 48,1234 * 100 ≈ +1,61. It is left out when first is 0, which
// would divide by zero.
QString figuresText(const std::optional<HistoryFigures> &figures, const QLocale &locale)
{
    if (!figures)
        return QStringLiteral("Bu aralıkta veri yok");
    const double change = figures->last - figures->first;
    QString text = QStringLiteral("En düşük %1 · En yüksek %2 · Ortalama %3 · İlk → son %4")
                       .arg(rateText(figures->lowest, locale), rateText(figures->highest, locale),
                            rateText(figures->average, locale), signedRateText(change, locale));
    if (figures->first != 0.0)
        text += QStringLiteral(" (%1)").arg(signedPercentText(change / std::fabs(figures->first) * 100.0, locale));
    return text;
}

// With no failed days, the text ends after the figures and the optional old-lira note. Otherwise
// the point count and the days of the first and last point are added, followed by the missing-day
// count. When the line has no point, only the missing count follows.
QString figuresLine(const HistorySeries &series, RateColumn kind, const QLocale &locale)
{
    QString text = figuresText(series.figures(kind), locale);
    if (series.hasOldLira())
        text += QStringLiteral(" · 2005 öncesi kurlar yeni liraya çevrildi (1.000.000 TL = 1 YTL)");
    const std::size_t missing = series.failedDays().size();
    if (missing == 0)
        return text;
    // line never opens a part without a point, so when count > 0 both front().front() and
    // back().back() exist.
    const auto parts = series.line(kind);
    std::size_t count = 0;
    for (const auto &part : parts)
        count += part.size();
    if (count > 0)
        text += QStringLiteral(" · %1 günün rakamları (%2 – %3)")
                    .arg(locale.toString(static_cast<qulonglong>(count)), dateText(parts.front().front().first),
                         dateText(parts.back().back().first));
    return text + QStringLiteral(" · %1 gün eksik").arg(locale.toString(static_cast<qulonglong>(missing)));
}

// Every point of every kind's line is put under the first day of its month, or of its year when
// byYear is set; a point on the 17th of March goes under the 1st of March. The map keeps the
// periods oldest first, and a period exists only if some kind has a point in it. The values come
// from line(), so they are already in new lira and scaled to the newest day's unit.
std::vector<PeriodFigures> periodFigures(const HistorySeries &series, bool byYear)
{
    struct Sums
    {
        std::array<std::optional<HistoryFigures>, 4> kinds;
        std::array<std::size_t, 4> counts{};
    };
    std::map<QDate, Sums> periods;
    for (std::size_t k = 0; k < kRateKinds.size(); ++k) {
        for (const auto &part : series.line(kRateKinds[k])) {
            for (const auto &[day, value] : part) {
                const QDate start(day.year(), byYear ? 1 : day.month(), 1);
                Sums &sums = periods[start];
                std::optional<HistoryFigures> &figures = sums.kinds[k];
                if (!figures)
                    figures = HistoryFigures{value, value, 0.0, value, value};
                figures->lowest = std::min(figures->lowest, value);
                figures->highest = std::max(figures->highest, value);
                // average holds the running sum here; the second loop divides it by that kind's
                // count in the period.
                figures->average += value; // the sum until the end
                figures->last = value;
                ++sums.counts[k];
            }
        }
    }
    std::vector<PeriodFigures> result;
    result.reserve(periods.size());
    for (auto &[start, sums] : periods) {
        for (std::size_t k = 0; k < kRateKinds.size(); ++k) {
            if (sums.kinds[k])
                sums.kinds[k]->average /= static_cast<double>(sums.counts[k]);
        }
        result.push_back({start, sums.kinds});
    }
    return result;
}
