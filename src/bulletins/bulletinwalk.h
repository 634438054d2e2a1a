// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Walking to a bulletin day. The bank publishes no bulletin on weekends and holidays, and its
// archive answers a holiday with "not found"; a dated fetch then steps to the nearest weekday
// that has one. Which days a walk tries and what the user hears when none has a bulletin are
// decided here; how each answer counts is askArchiveDay's, the exchanges FetchRun's.

#include <vector>

#include <QDate>
#include <QString>

#include "rates/ratesaddress.h"

/// Which way a walk steps from the day asked for.
enum class WalkDirection
{
    Back,    ///< to earlier days: a typed or picked day, the previous bulletin
    Forward, ///< to later days, never past the newest day: the next bulletin
};

/// How many steps a walk takes past the day asked for before it gives up. The longest stretch
/// without a bulletin (a nine-day holiday joined to the weekends around it) is well within it.
inline constexpr int kWalkSteps = 15;

/// A dated fetch: the day asked for, the way to step when it has no bulletin, and where to ask.
struct DayWalk
{
    QDate from;                                                ///< the day asked for
    WalkDirection direction = WalkDirection::Back;             ///< where the nearest day is looked for
    QDate newest;                                              ///< the last day that may be tried: today
    QString archiveBase = QString::fromLatin1(kArchiveBaseURL); ///< the archive's folder (archiveURL)
    /// Only the kept bulletins are looked in: a day the store knows nothing of ends the walk
    /// without a bulletin, and nothing is asked of the archive.
    bool keptOnly = false;
};

/// The days `walk` tries, in order: the weekdays from its first day on, one day at a time in its
/// direction, at most kWalkSteps days past the first; never a Saturday or a Sunday, on which the
/// bank publishes nothing, never a day after `newest` nor one before the archive's first year (so
/// the list is empty when the first day is outside those bounds).
std::vector<QDate> walkDays(const DayWalk &walk);

/// The Turkish message for a walk none of whose days had a bulletin: "Daha yeni bir bülten yok!"
/// for a forward walk that reached `newest` (or had no day to try), otherwise the days tried:
/// "12.09.2026 – 27.09.2026 arasında bülten bulunamadı!".
QString nothingFoundMessage(const DayWalk &walk);
