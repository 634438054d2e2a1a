// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/bulletinwalk.h"

#include <algorithm>

#include "main/bulletindate.h"

std::vector<QDate> walkDays(const DayWalk &walk)
{
    const int step = walk.direction == WalkDirection::Back ? -1 : 1;
    const QDate first = archiveFirstDay();
    std::vector<QDate> days;
    // The loop stops at an invalid day, a day before archiveFirstDay or one after newest, so a
    // from outside those bounds yields an empty list.
    for (QDate day = walk.from; day.isValid() && day >= first && day <= walk.newest; day = day.addDays(step)) {
        days.push_back(day);
        // The check comes after the push, so at most 16 days: the first day plus 15 steps.
        if (static_cast<int>(days.size()) > kWalkSteps)
            break;
    }
    return days;
}

DayAnswer judgeAnswer(int executeResult, int status, bool readsAsRates)
{
    // A body that reads as rates is Found even when Execute returned -1, unless the status is 404.
    if (readsAsRates && status != 404)
        return DayAnswer::Found;
    if (executeResult != 0)
        return DayAnswer::Failed;
    if (status == 404)
        return DayAnswer::NotFound;
    if (status >= 500)
        return DayAnswer::Failed;
    return DayAnswer::NotFound;
}

QString nothingFoundMessage(const DayWalk &walk)
{
    const std::vector<QDate> days = walkDays(walk);
    // The last day being newest means the walk stopped at today, not at the step limit.
    if (walk.direction == WalkDirection::Forward && (days.empty() || days.back() == walk.newest))
        return QStringLiteral("Daha yeni bir bülten yok!");
    if (days.empty())
        return QStringLiteral("Bu gün için bülten bulunamadı: %1!").arg(dateText(walk.from));
    // A backward walk lists the days newest first, so minmax gives the range in calendar order
    // either way.
    const auto [earliest, latest] = std::minmax(days.front(), days.back());
    return QStringLiteral("%1 – %2 arasında bülten bulunamadı!").arg(dateText(earliest), dateText(latest));
}
