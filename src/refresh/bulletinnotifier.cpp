// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "refresh/bulletinnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kDefaultAction[] = "default";
constexpr int kCallTimeoutMs = 5000;

} // namespace

BulletinNotifier::BulletinNotifier(WakeWatch::BusOpener open, QObject *parent)
    : QObject(parent), m_open(std::move(open))
{
}

BulletinNotifier::~BulletinNotifier()
{
    m_stopping = true;
    if (m_worker.joinable())
        m_worker.join();
}

void BulletinNotifier::notify(const QString &title, const QString &body)
{
    switch (m_state) {
    case State::NoBus:
        return;
    case State::Open:
        send(Notice{title, body});
        return;
    case State::Opening:
        m_waiting = Notice{title, body};
        return;
    case State::Closed:
        break;
    }
    m_waiting = Notice{title, body};
    m_state = State::Opening;
    m_worker = std::thread([this] {
        auto bus = std::make_unique<QDBusConnection>(m_open(m_stopping));
        {
            const std::lock_guard lock(m_busMutex);
            m_bus = std::move(bus);
        }
        // Queued to this object's thread; the worker is joined before this object goes, and a
        // destroyed object drops the event it has not received.
        QMetaObject::invokeMethod(this, &BulletinNotifier::opened, Qt::QueuedConnection);
    });
}

void BulletinNotifier::opened()
{
    m_worker.join(); // it has handed the bus over and ends
    {
        const std::lock_guard lock(m_busMutex);
        m_connection = std::move(m_bus);
    }
    if (!m_connection || !m_connection->isConnected()) {
        m_state = State::NoBus;
        m_waiting.reset();
        return;
    }
    m_state = State::Open;
    // Matched from any sender, the sender checked in the slot against the server that took the
    // notification: naming the service here would have Qt ask the bus for its owner, and wait.
    m_connection->connect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("ActionInvoked"),
                        this, SLOT(actionInvoked(uint, QString, QDBusMessage)));
    if (const std::optional<Notice> waiting = std::exchange(m_waiting, std::nullopt))
        send(*waiting);
}

void BulletinNotifier::send(const Notice &notice)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop entry names the program, its icon and its name, where the server shows them.
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    // Servers may read the body as markup: what comes from a document is shown as written.
    call << QGuiApplication::applicationDisplayName() << m_lastId << QGuiApplication::desktopFileName()
         << notice.title << notice.body.toHtmlEscaped()
         << QStringList{QLatin1String(kDefaultAction), QStringLiteral("Göster")} << hints << -1;
    auto *answer = new QDBusPendingCallWatcher(m_connection->asyncCall(call, kCallTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        const QDBusPendingReply<uint> reply = *answer;
        answer->deleteLater();
        if (!reply.isValid())
            return; // no server: nothing is shown, and nothing is said of it
        m_lastId = reply.value();
        m_server = reply.reply().service();
        emit delivered();
    });
}

void BulletinNotifier::actionInvoked(uint id, const QString &action, const QDBusMessage &message)
{
    if (m_lastId == 0 || id != m_lastId || message.service() != m_server || action != QLatin1String(kDefaultAction))
        return;
    emit activated();
}
