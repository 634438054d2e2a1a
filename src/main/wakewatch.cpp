// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/wakewatch.h"

#include <QDBusConnection>

namespace {

// The signals are matched by path and interface, from any sender: asking the bus who owns the
// services' names would be a call that waits, and a stray signal costs one quiet look.
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginInterface[] = "org.freedesktop.login1.Manager";
constexpr char kNetworkPath[] = "/org/freedesktop/NetworkManager";
constexpr char kNetworkInterface[] = "org.freedesktop.NetworkManager";

} // namespace

WakeWatch::WakeWatch(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    connection.connect(QString(), QLatin1String(kLoginPath), QLatin1String(kLoginInterface),
                       QStringLiteral("PrepareForSleep"), this, SLOT(sleepChanged(bool)));
    connection.connect(QString(), QLatin1String(kNetworkPath), QLatin1String(kNetworkInterface),
                       QStringLiteral("StateChanged"), this, SLOT(networkStateChanged(uint)));
}

void WakeWatch::sleepChanged(bool goingToSleep)
{
    if (!goingToSleep)
        emit wokeUp();
}

void WakeWatch::networkStateChanged(unsigned state)
{
    const bool online = state >= kConnectedGlobal;
    const bool cameBack = online && !m_online;
    m_online = online;
    if (cameBack)
        emit wokeUp();
}
