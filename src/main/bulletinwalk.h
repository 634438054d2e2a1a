// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Asking the bank's archive for a bulletin day. The bank publishes no bulletin on weekends and
// holidays, and its archive answers such a day with "not found"; a dated fetch then steps one day
// at a time to the nearest day that has one. Which days a walk tries, how each answer counts and
// what the user hears when none has a bulletin are decided here; the exchanges are FetchRun's.

#include <vector>

#include <QDate>
#include <QString>

#include "main/ratesaddress.h"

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
    /// Saturdays and Sundays are passed over without a look: the bank publishes no bulletin then.
    bool weekdaysOnly = false;
    /// Only the kept bulletins are looked in: a day the store knows nothing of ends the walk
    /// without a bulletin, and nothing is asked of the archive.
    bool keptOnly = false;
};

/// The days `walk` tries, in order: its first day, then one day at a time in its direction, at most
/// kWalkSteps steps; never a day after `newest` nor one before the archive's first year (so the
/// list is empty when the first day is outside those bounds).
std::vector<QDate> walkDays(const DayWalk &walk);

/// How the archive's answer for one day counts.
enum class DayAnswer
{
    Found,    ///< the day's bulletin: the walk ends with it
    NotFound, ///< the day has no bulletin: the walk goes on to the next day
    Failed,   ///< the exchange or the server failed: the walk ends at once with that failure
};

/// Judges an answer: `executeResult` is TRequest::Execute's result, `status` the response's HTTP
/// status (0 when none came), `readsAsRates` whether the body read as a rates document.
/// A rates document is Found unless the status is 404; otherwise a broken exchange is Failed, a
/// 404 is NotFound, a server error (5xx) is Failed (the server's trouble says nothing about the
/// day), and any other answer that is no rates document (an error page served with 200, say) is
/// NotFound.
DayAnswer judgeAnswer(int executeResult, int status, bool readsAsRates);

/// The Turkish message for a walk none of whose days had a bulletin: "Daha yeni bir bülten yok!"
/// for a forward walk that reached `newest` (or had no day to try), otherwise the days tried:
/// "12.09.2026 – 27.09.2026 arasında bülten bulunamadı!".
QString nothingFoundMessage(const DayWalk &walk);
