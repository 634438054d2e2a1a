// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/chartscale.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QLocale>

namespace {

// A step a little above `raw`, as a mantissa of 1, 2 or 5 and its power of ten.
struct Step
{
    int mantissa;
    int exponent;

    double value() const { return mantissa * std::pow(10.0, exponent); }
    // The next larger round step: 1, 2, 5, then 1 of the next power of ten; 0.5 is followed by 1.
    Step next() const { return mantissa == 1 ? Step{2, exponent} : mantissa == 2 ? Step{5, exponent} : Step{1, exponent + 1}; }
};

Step stepAbove(double raw)
{
    // `raw` must be above zero, which valueScale's room for a flat line gives it. For 0.03 the
    // exponent is -2 and the mantissa 3, so the step is 0.05.
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double mantissa = raw / std::pow(10.0, exponent);
    // A hair of slack, so that a raw step of 0.2 written as 0.2000000001 stays 0.2.
    if (mantissa <= 1.0 + 1e-9)
        return {1, exponent};
    if (mantissa <= 2.0 + 1e-9)
        return {2, exponent};
    if (mantissa <= 5.0 + 1e-9)
        return {5, exponent};
    // A mantissa above 5 rounds up to the next power of ten: 0.07 becomes 0.1.
    return {1, exponent + 1};
}

QDate periodStart(QDate day, DayStep step)
{
    switch (step) {
    case DayStep::Day:
        return day;
    case DayStep::Week:
        // Qt counts Monday as 1, so a Wednesday goes back two days.
        return day.addDays(1 - day.dayOfWeek());
    case DayStep::TwoWeeks: {
        // The Monday of an even week, so that a day has its tick whatever the range's first day.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        return monday.weekNumber() % 2 == 0 ? monday : monday.addDays(-7);
    }
    case DayStep::Month:
        return QDate(day.year(), day.month(), 1);
    case DayStep::Quarter:
        // Month 5 gives (4 / 3) * 3 + 1 = 4: the quarter starts on 1 April.
        return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    case DayStep::HalfYear:
        return QDate(day.year(), day.month() <= 6 ? 1 : 7, 1);
    case DayStep::Year:
        return QDate(day.year(), 1, 1);
    case DayStep::TwoYears:
        // 2025 gives 2024; the five- and ten-year steps round the year down the same way.
        return QDate(day.year() - day.year() % 2, 1, 1);
    case DayStep::FiveYears:
        return QDate(day.year() - day.year() % 5, 1, 1);
    case DayStep::TenYears:
        return QDate(day.year() - day.year() % 10, 1, 1);
    }
    // Reached only by a value outside the enum.
    return day;
}

QDate after(QDate day, DayStep step)
{
    switch (step) {
    case DayStep::Day:
        return day.addDays(1);
    case DayStep::Week:
        return day.addDays(7);
    case DayStep::TwoWeeks:
        return day.addDays(14);
    case DayStep::Month:
        // Every month-based start is a first of the month, so adding months never clips the day.
        return day.addMonths(1);
    case DayStep::Quarter:
        return day.addMonths(3);
    case DayStep::HalfYear:
        return day.addMonths(6);
    case DayStep::Year:
        return day.addYears(1);
    case DayStep::TwoYears:
        return day.addYears(2);
    case DayStep::FiveYears:
        return day.addYears(5);
    case DayStep::TenYears:
        return day.addYears(10);
    }
    return day.addDays(1);
}

} // namespace

int ValueScale::tickCount() const
{
    // Rounded, since the ends are multiples of the step only up to floating error: 48.4 to 49.4 by
    // 0.2 gives 5 steps, 6 ticks.
    return static_cast<int>(std::lround((high - low) / step)) + 1;
}

ValueScale valueScale(double lowest, double highest, int mostTicks)
{
    // At least 2 ticks, so that the range is divided by at least 1.
    mostTicks = std::max(mostTicks, 2);
    if (highest < lowest)
        std::swap(lowest, highest);
    // Decided before any room is added, so a flat line at 0 gets room below it that the clamp
    // later takes away.
    const bool positive = lowest >= 0.0;
    // A flat line: its range is under a billionth of its value (or 1e-12). Values all at 48.9 get
    // 0.489 on either side.
    if (highest - lowest < std::max(std::fabs(highest) * 1e-9, 1e-12)) {
        const double room = std::max(std::fabs(highest) * 0.01, 0.0001);
        lowest -= room;
        highest += room;
    }
    // Values from 48.41 to 49.39 in at most 7 ticks: 0.98 / 6 = 0.163 gives a step of 0.2, ends
    // 48.4 and 49.4, 6 ticks and 1 decimal.
    Step step = stepAbove((highest - lowest) / (mostTicks - 1));
    for (;;) {
        const double size = step.value();
        // The ends are whole multiples of the step, counted in steps to keep them exact.
        double low = std::floor(lowest / size + 1e-9) * size;
        // The 1e-9 keeps an end already on the step, such as 48.4 / 0.2 = 241.9999…, from moving a
        // whole step outward.
        const double high = std::ceil(highest / size - 1e-9) * size;
        if (positive)
            low = std::max(low, 0.0);
        // A step of 0.05 (exponent -2) gives 2 decimals; a step of 1 or more gives none.
        const ValueScale scale{low, high, size, std::max(0, -step.exponent)};
        if (scale.tickCount() <= mostTicks)
            return scale;
        // Rounding the ends outward can add a tick beyond mostTicks; the next round step then
        // tries again, and as the step grows the count falls, so the loop ends.
        step = step.next();
    }
}

DayTicks dayTicks(QDate from, QDate to, int mostTicks)
{
    // An invalid end gives no ticks, with the step Day.
    if (!from.isValid() || !to.isValid())
        return {};
    if (to < from)
        std::swap(from, to);
    constexpr std::array steps = {DayStep::Day,      DayStep::Week, DayStep::TwoWeeks, DayStep::Month,
                                  DayStep::Quarter,  DayStep::HalfYear, DayStep::Year, DayStep::TwoYears,
                                  DayStep::FiveYears, DayStep::TenYears};
    DayTicks ticks;
    // Shortest step first; the first with few enough ticks wins, and if even ten years give too
    // many, those ticks are returned anyway. For 1 January to 31 March 2026 in 8, days give 90 and
    // weeks 13, while two weeks give the 7 Mondays from 5 January to 30 March.
    for (DayStep step : steps) {
        ticks = {step, {}};
        for (QDate day = periodStart(from, step); day <= to; day = after(day, step)) {
            // A period's start may lie before `from`; only the ticks from `from` on are kept.
            if (day >= from)
                ticks.days.push_back(day);
        }
        if (static_cast<int>(ticks.days.size()) <= mostTicks)
            break;
    }
    return ticks;
}

QString dayTickText(QDate day, DayStep step)
{
    switch (step) {
    case DayStep::Day:
    case DayStep::Week:
    case DayStep::TwoWeeks:
        return day.toString(u"dd.MM.yyyy");
    case DayStep::Month:
    case DayStep::Quarter:
    case DayStep::HalfYear:
        // Turkish short month names, whatever the process's locale.
        return QLocale(QLocale::Turkish, QLocale::Turkey).toString(day, u"MMM yyyy");
    case DayStep::Year:
    case DayStep::TwoYears:
    case DayStep::FiveYears:
    case DayStep::TenYears:
        break;
    }
    // Years, and any value outside the enum, are labelled with the year alone.
    return QString::number(day.year());
}
