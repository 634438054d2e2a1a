// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class QDBusConnection;
class QDBusMessage;

/// Tells when the machine has woken from sleep or its network has come back, from the system
/// bus: logind's PrepareForSleep(false), and NetworkManager's StateChanged into a state with a
/// connection to the internet. Only what the current owner of org.freedesktop.login1 or
/// org.freedesktop.NetworkManager sends counts: anyone on the bus can send a signal with their
/// path and interface. It tells at most once a minute.
///
/// The bus is opened, and its owners asked for, on a worker thread with a time limit; the window's
/// thread never waits for the bus. Where the bus does not answer, or logind or NetworkManager is
/// absent (a server, a container), the watch never fires, and says nothing about it.
class WakeWatch : public QObject
{
    Q_OBJECT
public:
    /// Opens the bus to listen on. Runs on a worker thread and may wait, but for no longer than
    /// kBusTimeout where the bus does not answer; gives a connection that is not connected when
    /// there is none. `stopping` is set when the watch goes: it then needs the bus no more.
    using BusOpener = std::function<QDBusConnection(const std::atomic_bool &stopping)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// What the watch is doing.
    enum class State
    {
        Opening,   ///< the worker opens the bus and asks who owns the names
        Listening, ///< the signals are subscribed to
        NoBus,     ///< there is no bus that answers: the watch stays silent
    };

    /// The system bus, once it has answered (busAnswers) within kBusTimeout.
    static BusOpener systemBus();
    /// The session bus, the same way (for tests, on a private session).
    static BusOpener sessionBus();

    /// Starts opening the bus `open` gives, on a worker; listens on it once it is open.
    WakeWatch(BusOpener open, QObject *parent);
    /// Listens on `bus`, already opened (the owners of the names are asked on a worker).
    WakeWatch(const QDBusConnection &bus, QObject *parent);
    /// Tells the worker to give up; it is not waited for.
    ~WakeWatch() override;

    /// NetworkManager's NM_STATE_CONNECTED_GLOBAL: the internet can be reached.
    static constexpr unsigned kConnectedGlobal = 70;
    /// The least time between two wake-ups told: a bus that repeats itself costs one look a minute.
    static constexpr std::chrono::seconds kQuietInterval{60};
    /// How long the bus may take to answer before the watch gives up on it.
    static constexpr std::chrono::milliseconds kBusTimeout{3000};

    State state() const noexcept { return m_state; }
    /// The clock kQuietInterval is measured on: steady_clock unless a test sets its own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    /// The machine woke up, or its network came back.
    void wokeUp();
    /// state() changed: the watch listens, or has given up.
    void stateChanged();

private slots:
    void sleepChanged(bool goingToSleep, const QDBusMessage &message);
    void networkStateChanged(unsigned state, const QDBusMessage &message);
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner,
                          const QDBusMessage &message);

private:
    struct Opened; // what the worker hands back

    void listen(const Opened &opened);
    void tell();

    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    State m_state = State::Opening;
    // The unique names owning the well-known names; empty while nobody does. Set from the worker's
    // answer unless a NameOwnerChanged came first.
    std::optional<QString> m_loginOwner;
    std::optional<QString> m_networkOwner;
    bool m_online = false; // as NetworkManager last said; unknown counts as offline
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> m_lastTold;
};
