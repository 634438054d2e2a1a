// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/newestbulletin.h"

#include "main/bulletinrefresh.h"
#include "main/fetchentry.h"
#include "main/wakewatch.h"

NewestBulletin::NewestBulletin(QObject *parent) : QObject(parent), m_refresh(new BulletinRefresh(this)) {}

void NewestBulletin::rowsShown(std::optional<QDate> day)
{
    // A step is the newest when it lands on today's bulletin; a bulletin dated after tomorrow is
    // none the bank has published, and is not kept current.
    const QDate today = QDate::currentDate();
    const bool future = day && *day > latestKeptDay(today);
    m_rowsSource = (m_runSource == Source::Step && day != today) || future ? Source::Other : m_runSource;
    m_refresh->follow(m_rowsSource != Source::Other, day.value_or(QDate()));
}

void NewestBulletin::rowsLoaded()
{
    m_rowsSource = Source::Other;
    m_refresh->follow(false, QDate());
}

std::unique_ptr<FetchRun> NewestBulletin::lookRun(const FetchSettings &settings)
{
    // A look fetches what brought the rows on screen: the start-up URL, or today's day.
    const QDate today = QDate::currentDate();
    switch (m_rowsSource) {
    case Source::StartURL:
        m_runSource = Source::StartURL;
        return runFor(FetchEntry{std::nullopt, m_startURL}, today, settings);
    case Source::Today:
    case Source::Step:
        m_runSource = Source::Today;
        return runFor(FetchEntry{today, {}}, today, settings);
    case Source::Other:
        break;
    }
    return nullptr;
}

void NewestBulletin::watchWakeUps(const QDBusConnection &bus)
{
    auto *watch = new WakeWatch(bus, this);
    connect(watch, &WakeWatch::wokeUp, m_refresh, &BulletinRefresh::wokeUp);
}
