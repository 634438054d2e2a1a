// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/wakewatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include "main/busprobe.h"

namespace {

constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginInterface[] = "org.freedesktop.login1.Manager";
constexpr char kNetworkService[] = "org.freedesktop.NetworkManager";
constexpr char kNetworkPath[] = "/org/freedesktop/NetworkManager";
constexpr char kNetworkInterface[] = "org.freedesktop.NetworkManager";

// The unique name owning `name` on `bus`, empty when nobody does. Waits for the bus's answer at
// most kBusTimeout: call on the worker only.
QString ownerOf(const QDBusConnection &bus, const char *name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kBusService), QLatin1String(kBusPath),
                                                       QLatin1String(kBusService), QStringLiteral("GetNameOwner"));
    call << QLatin1String(name);
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, static_cast<int>(WakeWatch::kBusTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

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

// The bus, and the names' owners as the worker found them.
struct WakeWatch::Opened
{
    QDBusConnection bus{QString()};
    QString loginOwner;
    QString networkOwner;
};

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
    // The worker owns what it uses: the opener, and a share of the flag that tells it to stop. Its
    // answer comes back on this object's thread, or not at all once the watch is gone.
    auto promise = std::make_shared<QPromise<Opened>>();
    QFuture<Opened> future = promise->future();
    QThreadPool::globalInstance()->start([promise, open = std::move(open), stopping = m_stopping] {
        promise->start();
        Opened opened;
        opened.bus = open(*stopping);
        if (opened.bus.isConnected() && !stopping->load()) {
            opened.loginOwner = ownerOf(opened.bus, kLoginService);
            opened.networkOwner = ownerOf(opened.bus, kNetworkService);
        }
        promise->addResult(std::move(opened));
        promise->finish();
    });
    future.then(this, [this](const Opened &opened) { listen(opened); });
}

WakeWatch::WakeWatch(const QDBusConnection &bus, QObject *parent)
    : WakeWatch([bus](const std::atomic_bool &) { return bus; }, parent)
{
}

WakeWatch::~WakeWatch()
{
    m_stopping->store(true);
}

void WakeWatch::listen(const Opened &opened)
{
    if (!opened.bus.isConnected()) {
        m_state = State::NoBus;
        emit stateChanged();
        return;
    }
    if (!m_loginOwner)
        m_loginOwner = opened.loginOwner;
    if (!m_networkOwner)
        m_networkOwner = opened.networkOwner;
    // Matched by path and interface from any sender, the sender checked in the slot: naming the
    // service here would have Qt ask the bus for its owner on this thread, a call that waits.
    // Subscribing goes out without waiting for the bus's answer.
    QDBusConnection bus(opened.bus);
    bus.connect(QString(), QLatin1String(kBusPath), QLatin1String(kBusService), QStringLiteral("NameOwnerChanged"),
                this, SLOT(nameOwnerChanged(QString, QString, QString, QDBusMessage)));
    bus.connect(QString(), QLatin1String(kLoginPath), QLatin1String(kLoginInterface),
                QStringLiteral("PrepareForSleep"), this, SLOT(sleepChanged(bool, QDBusMessage)));
    bus.connect(QString(), QLatin1String(kNetworkPath), QLatin1String(kNetworkInterface),
                QStringLiteral("StateChanged"), this, SLOT(networkStateChanged(uint, QDBusMessage)));
    m_state = State::Listening;
    emit stateChanged();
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
