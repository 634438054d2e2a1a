// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QString>

#include "refresh/wakewatch.h"

class QDBusConnection;
class QDBusMessage;

/// Tells the user of a new bulletin through the desktop's notifications
/// (org.freedesktop.Notifications on the session bus), and says when the user activates one.
///
/// The bus is opened the first time there is something to tell, on a worker, with the same time
/// limit as the wake-up watch's: a bus that is slow, stuck or absent costs the window nothing, and
/// then nothing is told. Every call to the bus is made without waiting for its answer.
class BulletinNotifier : public QObject
{
    Q_OBJECT
public:
    /// Tells through the bus that `open` gives (WakeWatch::sessionBus() for the desktop's).
    explicit BulletinNotifier(WakeWatch::BusOpener open, QObject *parent);
    /// Tells the worker to give up, and joins it.
    ~BulletinNotifier() override;
    BulletinNotifier(const BulletinNotifier &) = delete;
    BulletinNotifier &operator=(const BulletinNotifier &) = delete;

    /// Sends one notification, `title` over `body` (plain text), replacing the one sent before;
    /// what is still waiting for the bus to open is replaced by it.
    void notify(const QString &title, const QString &body);

signals:
    /// The user activated the notification last sent.
    void activated();
    /// The notification server took the notification (for tests).
    void delivered();

private slots:
    void actionInvoked(uint id, const QString &action, const QDBusMessage &message);

private:
    struct Notice
    {
        QString title;
        QString body;
    };
    void opened();
    void send(const Notice &notice);

    WakeWatch::BusOpener m_open;
    std::atomic_bool m_stopping{false};
    std::mutex m_busMutex;
    std::unique_ptr<QDBusConnection> m_bus; // the worker's bus, under m_busMutex until opened() takes it
    std::thread m_worker;
    enum class State { Closed, Opening, Open, NoBus } m_state = State::Closed;
    std::optional<Notice> m_waiting;
    std::unique_ptr<QDBusConnection> m_connection; // the bus, once open
    uint m_lastId = 0;       // the server's id of the notification last sent; 0 before its answer
    QString m_server;        // the unique name of the connection that answered it
};
