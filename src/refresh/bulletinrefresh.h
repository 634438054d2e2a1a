// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// When a window that shows the newest bulletin looks for a newer one. The bank publishes the
// day's bulletin around 15:30 Turkey time on working days, and nothing tells a window that it
// has: on a weekday the window looks every 5 minutes from 15:30 to 17:30 (Europe/Istanbul) until
// that day's bulletin is on screen, and once whenever the machine wakes up or its network comes
// back. A look is one quiet run (FetchController); what is here only says when.

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimeZone>

#include "rates/ratesaddress.h"

class QTimer;

/// The bank's time zone: Europe/Istanbul, or UTC+3 (Turkey's time all year round since 2016)
/// where the system has no zone data.
QTimeZone bankTimeZone();

/// The day it is at `now` in the bank's time zone.
QDate bankDay(const QDateTime &now);

/// The looks of a weekday, in minutes after midnight in the bank's zone: the first, the last and
/// the time between two.
inline constexpr int kFirstLookMinute = kPublishMinute;
inline constexpr int kLastLookMinute = 17 * 60 + 30;
inline constexpr int kLookEveryMinutes = 5;

/// Whether a look is due at `now` for a window showing the bulletin of `shownDay` (null when it
/// shows none): on a weekday in the bank's zone, from 15:30 until a minute after 17:30, while the
/// bulletin shown is older than that day.
bool isLookDue(const QDateTime &now, QDate shownDay);

/// The first look strictly after `now` for a window showing the bulletin of `shownDay`: the next
/// of 15:30, 15:35, ..., 17:30 on a weekday (in the bank's zone) whose bulletin is newer than the
/// one shown. Null when none comes within a week (a bulletin shown from days ahead).
QDateTime nextLook(const QDateTime &now, QDate shownDay);

/// Keeps the window's bulletin current. While the window follows the newest bulletin, a timer
/// emits lookWanted() at each look the schedule gives, and wokeUp() emits it at once; the window
/// answers with a quiet run. The clock is injectable, so tests can walk through a day.
class BulletinRefresh : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    /// The longest the timer waits before it reads the clock again (the wall clock may be set, or
    /// have run on while the machine slept).
    static constexpr int kLongestWaitMs = 30 * 60 * 1000;

    explicit BulletinRefresh(QObject *parent);

    /// The clock the schedule reads: the system's by default.
    void setClock(Clock clock);
    QDateTime now() const { return m_clock(); }

    /// Follows the bulletin on screen: `newest` whether the window shows the newest bulletin (it
    /// looks for a newer one only then), `shownDay` that bulletin's day. Arms the timer for the
    /// next look, or stops it.
    void follow(bool newest, QDate shownDay);
    bool following() const { return m_following; }
    /// The next look the timer waits for; null when it waits for none.
    QDateTime nextLookAt() const { return m_next; }
    /// The timer (a single shot, re-armed at each tick), for tests to read.
    const QTimer *timer() const { return m_timer; }

    /// The timer's tick: emits lookWanted() when a look is due now, then arms the timer again.
    void tick();
    /// The machine woke up or its network came back: one look at once, while the window follows
    /// the newest bulletin and it is older than the bank's day.
    void wokeUp();

signals:
    /// A look for a newer bulletin is wanted now.
    void lookWanted();

private:
    void arm(const QDateTime &after);

    Clock m_clock;
    QTimer *m_timer = nullptr;
    bool m_following = false;
    QDate m_shownDay;
    QDateTime m_next;
};
