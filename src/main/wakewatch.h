// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QDBusConnection;

/// Tells when the machine has woken from sleep or its network has come back, from the system
/// bus: logind's PrepareForSleep(false), and NetworkManager's StateChanged into a state with a
/// connection to the internet. Where the bus, logind or NetworkManager is absent (a server, a
/// container), it never fires, and says nothing about it.
class WakeWatch : public QObject
{
    Q_OBJECT
public:
    /// Listens on `bus` (the system bus in the program; tests give a private one).
    WakeWatch(const QDBusConnection &bus, QObject *parent);

    /// NetworkManager's NM_STATE_CONNECTED_GLOBAL: the internet can be reached.
    static constexpr unsigned kConnectedGlobal = 70;

signals:
    /// The machine woke up, or its network came back.
    void wokeUp();

private slots:
    void sleepChanged(bool goingToSleep);
    void networkStateChanged(unsigned state);

private:
    bool m_online = false; // as NetworkManager last said; unknown counts as offline
};
