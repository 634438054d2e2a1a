// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "refresh/wakewatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "refresh/busprobe.h"

namespace {

constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginInterface[] = "org.freedesktop.login1.Manager";
constexpr char kNetworkService[] = "org.freedesktop.NetworkManager";
constexpr char kNetworkPath[] = "/org/freedesktop/NetworkManager";
constexpr char kNetworkInterface[] = "org.freedesktop.NetworkManager";

// A bus from Qt, once the bus at `address` has answered: until then Qt is not asked, since its
// connection would wait without a limit, holding every later bus call of the process.
WakeWatch::BusOpener answeringBus(QString (*address)(), QDBusConnection (*open)())
{
    return [address, open](const std::atomic_bool &stopping) {
        if (!busAnswers(address(), WakeWatch::kBusTimeout, stopping))
            return QDBusConnection(QString());
        return open();
    };
}

} // namespace

WakeWatch::BusOpener WakeWatch::systemBus()
{
    return answeringBus(systemBusAddress, QDBusConnection::systemBus);
}

WakeWatch::BusOpener WakeWatch::sessionBus()
{
    return answeringBus(sessionBusAddress, QDBusConnection::sessionBus);
}

WakeWatch::WakeWatch(BusOpener open, QObject *parent) : QObject(parent)
{
    m_worker = std::thread([this, open = std::move(open)] {
        auto bus = std::make_unique<QDBusConnection>(open(m_stopping));
        {
            const std::lock_guard lock(m_busMutex);
            m_bus = std::move(bus);
        }
        // Queued to the watch's thread. The watch joins this thread before it goes, so it outlives
        // the call; a destroyed watch drops the event it has not received.
        QMetaObject::invokeMethod(this, &WakeWatch::opened, Qt::QueuedConnection);
    });
}

WakeWatch::WakeWatch(const QDBusConnection &bus, QObject *parent)
    : WakeWatch([bus](const std::atomic_bool &) { return bus; }, parent)
{
}

WakeWatch::~WakeWatch()
{
    m_stopping = true;
    if (m_worker.joinable())
        m_worker.join();
}

void WakeWatch::opened()
{
    m_worker.join(); // it has handed the bus over and ends
    std::unique_ptr<QDBusConnection> bus;
    {
        const std::lock_guard lock(m_busMutex);
        bus = std::move(m_bus);
    }
    if (!bus || !bus->isConnected()) {
        m_state = State::NoBus;
        emit stateChanged();
        return;
    }
    listen(*bus);
}

void WakeWatch::listen(const QDBusConnection &opened)
{
    // Matched by path and interface from any sender, the sender checked in the slot: naming the
    // service here would have Qt ask the bus for its owner on this thread, a call that waits.
    // Subscribing goes out without waiting for the bus's answer; the names' owners are asked
    // after it, so that no change of hands falls between.
    QDBusConnection bus(opened);
    bus.connect(QString(), QLatin1String(kBusPath), QLatin1String(kBusService), QStringLiteral("NameOwnerChanged"),
                this, SLOT(nameOwnerChanged(QString, QString, QString, QDBusMessage)));
    bus.connect(QString(), QLatin1String(kLoginPath), QLatin1String(kLoginInterface),
                QStringLiteral("PrepareForSleep"), this, SLOT(sleepChanged(bool, QDBusMessage)));
    bus.connect(QString(), QLatin1String(kNetworkPath), QLatin1String(kNetworkInterface),
                QStringLiteral("StateChanged"), this, SLOT(networkStateChanged(uint, QDBusMessage)));
    askOwner(bus, kLoginService, m_loginOwner);
    askOwner(bus, kNetworkService, m_networkOwner);
}

void WakeWatch::askOwner(const QDBusConnection &bus, const char *name, std::optional<QString> &owner)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kBusService), QLatin1String(kBusPath),
                                                       QLatin1String(kBusService), QStringLiteral("GetNameOwner"));
    call << QLatin1String(name);
    // Answered on this thread without waiting; a name nobody owns is answered with an error.
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(kBusTimeout.count())), this);
    ++m_ownersAsked;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, &owner] {
        const QDBusPendingReply<QString> reply = *answer;
        if (!owner)
            owner = reply.isValid() ? reply.value() : QString();
        answer->deleteLater();
        if (--m_ownersAsked == 0) {
            m_state = State::Listening;
            emit stateChanged();
        }
    });
}

void WakeWatch::nameOwnerChanged(const QString &name, const QString &, const QString &newOwner,
                                 const QDBusMessage &message)
{
    if (message.service() != QLatin1String(kBusService)) // only the bus itself tells who owns a name
        return;
    if (name == QLatin1String(kLoginService))
        m_loginOwner = newOwner;
    else if (name == QLatin1String(kNetworkService))
        m_networkOwner = newOwner;
}

void WakeWatch::sleepChanged(bool goingToSleep, const QDBusMessage &message)
{
    if (!m_loginOwner || m_loginOwner->isEmpty() || message.service() != *m_loginOwner)
        return;
    if (!goingToSleep)
        tell();
}

void WakeWatch::networkStateChanged(unsigned state, const QDBusMessage &message)
{
    if (!m_networkOwner || m_networkOwner->isEmpty() || message.service() != *m_networkOwner)
        return;
    const bool online = state >= kConnectedGlobal;
    const bool cameBack = online && !m_online;
    m_online = online;
    if (cameBack)
        tell();
}

void WakeWatch::tell()
{
    const auto now = m_clock();
    if (m_lastTold && now - *m_lastTold < kQuietInterval)
        return;
    m_lastTold = now;
    emit wokeUp();
}
