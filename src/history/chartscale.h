// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where a chart's axes put their ticks, apart from any widget: values on round steps, days on
// whole weeks, months or years.

#include <vector>

#include <QDate>
#include <QString>

/// A value axis: from `low` to `high` in steps of `step` (1, 2 or 5 times a power of ten), each
/// tick written with `decimals` decimals.
struct ValueScale
{
    double low = 0.0;
    double high = 1.0;
    double step = 0.2;
    int decimals = 1;

    int tickCount() const;
};

/// The value axis for values from `lowest` to `highest`: the smallest round step that covers them
/// in at most `mostTicks` ticks (at least 2), the ends on that step; never below 0 for values
/// that are not. A flat line is given a little room around its value.
ValueScale valueScale(double lowest, double highest, int mostTicks = 7);

/// How far apart day ticks are.
enum class DayStep
{
    Day,
    Week,
    TwoWeeks,
    Month,
    Quarter,
    HalfYear,
    Year,
    TwoYears,
    FiveYears,
    TenYears,
};

/// A day axis's ticks: the whole periods of `step` that begin between `from` and `to` (Mondays
/// for weeks, first days of months, 1 January for years), oldest first.
struct DayTicks
{
    DayStep step = DayStep::Day;
    std::vector<QDate> days;
};

/// The day ticks for `from` to `to`: the shortest step that gives at most `mostTicks` of them.
DayTicks dayTicks(QDate from, QDate to, int mostTicks = 8);

/// A tick's label as its step calls for it: "05.01.2026" for days and weeks, "Oca 2026" for
/// months, "2026" for years, in Turkish.
QString dayTickText(QDate day, DayStep step);
