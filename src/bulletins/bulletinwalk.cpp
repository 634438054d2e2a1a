// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/bulletinwalk.h"

#include <algorithm>

#include "rates/bulletindate.h"

std::vector<QDate> walkDays(const DayWalk &walk)
{
    const int step = walk.direction == WalkDirection::Back ? -1 : 1;
    const QDate first = archiveFirstDay();
    std::vector<QDate> days;
    // taken runs from 0 to kWalkSteps inclusive, so up to 16 days are looked at, and fewer are
    // kept once weekends drop out. The first day out of bounds ends the walk, since every later
    // one lies further out in the same direction.
    for (int taken = 0; taken <= kWalkSteps; ++taken) {
        const QDate day = walk.from.addDays(static_cast<qint64>(step) * taken);
        if (!day.isValid() || day < first || day > walk.newest)
            break;
        if (isWeekday(day))
            days.push_back(day);
    }
    return days;
}

QString nothingFoundMessage(const DayWalk &walk)
{
    const std::vector<QDate> days = walkDays(walk);
    // A forward walk that reached today found nothing newer; weekend days at its end do not count.
    if (walk.direction == WalkDirection::Forward && (days.empty() || walk.from.addDays(kWalkSteps) >= walk.newest))
        return QStringLiteral("Daha yeni bir bülten yok!");
    if (days.empty())
        return QStringLiteral("Bu gün için bülten bulunamadı: %1!").arg(dateText(walk.from));
    // A backward walk lists its days newest first, so minmax puts them in calendar order for the
    // message.
    const auto [earliest, latest] = std::minmax(days.front(), days.back());
    return QStringLiteral("%1 – %2 arasında bülten bulunamadı!").arg(dateText(earliest), dateText(latest));
}
