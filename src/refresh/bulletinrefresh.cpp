// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "refresh/bulletinrefresh.h"

#include <algorithm>

#include <QTimer>

#include "rates/ratesaddress.h"

namespace {

constexpr int kTurkeyOffsetSeconds = 3 * 3600;
// A look that comes a little after its time (a busy event loop, a late timer) still counts: the
// last one of the day until a minute after it.
constexpr int kLateLookSeconds = 60;
// A timer may fire a moment early; the look it was armed for is made then all the same.
constexpr int kEarlyLookMs = 1000;

bool isOlder(QDate shownDay, QDate day)
{
    return !shownDay.isValid() || shownDay < day;
}

} // namespace

QTimeZone bankTimeZone()
{
    static const QTimeZone zone = [] {
        QTimeZone istanbul(QByteArrayLiteral("Europe/Istanbul"));
        return istanbul.isValid() ? istanbul : QTimeZone(kTurkeyOffsetSeconds);
    }();
    return zone;
}

QDate bankDay(const QDateTime &now)
{
    return now.toTimeZone(bankTimeZone()).date();
}

bool isLookDue(const QDateTime &now, QDate shownDay)
{
    const QDateTime local = now.toTimeZone(bankTimeZone());
    const QDate day = local.date();
    if (!isWeekday(day) || !isOlder(shownDay, day))
        return false;
    const int second = local.time().msecsSinceStartOfDay() / 1000;
    return second >= kFirstLookMinute * 60 && second < kLastLookMinute * 60 + kLateLookSeconds;
}

QDateTime nextLook(const QDateTime &now, QDate shownDay)
{
    const QTimeZone zone = bankTimeZone();
    const QDate today = now.toTimeZone(zone).date();
    for (QDate day = today; day <= today.addDays(7); day = day.addDays(1)) {
        if (!isWeekday(day) || !isOlder(shownDay, day))
            continue;
        for (int minute = kFirstLookMinute; minute <= kLastLookMinute; minute += kLookEveryMinutes) {
            const QDateTime look(day, QTime(minute / 60, minute % 60), zone);
            if (look > now)
                return look.toUTC();
        }
    }
    return {};
}

BulletinRefresh::BulletinRefresh(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A look is due at a time of day; a coarse timer could fire seconds early or late.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &BulletinRefresh::tick);
}

void BulletinRefresh::setClock(Clock clock)
{
    m_clock = std::move(clock);
    if (m_following)
        arm(now());
}

void BulletinRefresh::follow(bool newest, QDate shownDay)
{
    m_following = newest;
    m_shownDay = shownDay;
    arm(now());
}

void BulletinRefresh::tick()
{
    const QDateTime time = now();
    const bool armedFor = m_next.isValid() && time >= m_next.addMSecs(-kEarlyLookMs);
    if (m_following && armedFor && isLookDue(std::max(time, m_next), m_shownDay)) {
        // The next look comes after this one's time, even when the timer fired a moment early.
        const QDateTime made = std::max(time, m_next);
        emit lookWanted();
        arm(made);
        return;
    }
    arm(time);
}

void BulletinRefresh::wokeUp()
{
    if (m_following && isOlder(m_shownDay, bankDay(now())))
        emit lookWanted();
}

void BulletinRefresh::arm(const QDateTime &after)
{
    m_timer->stop();
    m_next = m_following ? nextLook(after, m_shownDay) : QDateTime();
    if (!m_following)
        return;
    const qint64 wait = m_next.isValid() ? now().msecsTo(m_next) : kLongestWaitMs;
    m_timer->start(static_cast<int>(std::clamp<qint64>(wait, 0, kLongestWaitMs)));
}
