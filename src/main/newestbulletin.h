// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QObject>
#include <QString>

#include "main/fetchrun.h"

class BulletinRefresh;
class QDBusConnection;

/// Keeps a window that shows the newest bulletin current. It follows where the rows on screen
/// came from (the start-up URL, today's day, a step) and, when BulletinRefresh wants a look (on
/// its schedule, or when the machine wakes up), makes the quiet run that looks for a newer
/// bulletin than theirs.
class NewestBulletin : public QObject
{
    Q_OBJECT
public:
    /// Where the rows a run brings come from, as far as keeping them current goes.
    enum class Source
    {
        Other,    ///< a URL other than the start-up one, or a past day
        StartURL, ///< the URL the start-up fetch asked for
        Today,    ///< today's day
        Step,     ///< a step: the newest when it lands on today's bulletin
    };

    explicit NewestBulletin(QObject *parent);

    /// When a look is wanted; its lookWanted() signal asks the window for one.
    BulletinRefresh *refresh() const { return m_refresh; }
    /// The URL the start-up fetch asked for: the newest bulletin's. Empty when it asked for a day.
    void setStartURL(const QString &url) { m_startURL = url; }
    const QString &startURL() const { return m_startURL; }

    /// A run is under way that brings rows from `source`.
    void runStarted(Source source) { m_runSource = source; }
    /// The run's rows are on screen, those of the bulletin of `day`.
    void rowsShown(std::optional<QDate> day);
    /// Rows that came from no run are on screen: nothing to keep current.
    void rowsLoaded();
    /// Starts following the source of a look for a newer bulletin than the rows on screen and
    /// returns its quiet run, made with `settings`: the start-up URL again, or today's day walked
    /// back. Null when the rows on screen are not the newest.
    std::unique_ptr<FetchRun> lookRun(const FetchSettings &settings);
    /// Listens on `bus` for the machine waking up and its network coming back (WakeWatch).
    void watchWakeUps(const QDBusConnection &bus);

private:
    BulletinRefresh *m_refresh = nullptr;
    QString m_startURL;
    Source m_runSource = Source::Other;  // the run under way's
    Source m_rowsSource = Source::Other; // the rows on screen's
};
