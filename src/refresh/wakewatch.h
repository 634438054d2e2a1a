// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
/// The bus is opened on a worker thread with a time limit, and its owners are asked without
/// waiting: the window's thread never waits for the bus (but for at most 50 ms when the watch goes
/// while the bus keeps the worker waiting). Where the bus does not answer, or logind or NetworkManager is
/// absent (a server, a container), the watch never fires, and says nothing about it.
class WakeWatch : public QObject
{
    Q_OBJECT
public:
    /// Opens the bus to listen on. Runs on the watch's worker thread and may wait, but for no
    /// longer than kBusTimeout where the bus does not answer, and 50 ms once `stopping` is set
    /// (the watch is going and waits for it); gives a connection that is not connected when there
    /// is none.
    using BusOpener = std::function<QDBusConnection(const std::atomic_bool &stopping)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// What the watch is doing.
    enum class State
    {
        Opening,   ///< the worker opens the bus, or the bus is asked who owns the names
        Listening, ///< the signals are subscribed to and the names' owners known
        NoBus,     ///< there is no bus that answers: the watch stays silent
    };

    /// The system bus, once it has answered (busAnswers) within kBusTimeout.
    static BusOpener systemBus();
    /// The session bus, the same way (for tests, on a private session).
    static BusOpener sessionBus();

    /// Starts opening the bus `open` gives, on a worker; listens on it once it is open.
    WakeWatch(BusOpener open, QObject *parent);
    /// Listens on `bus`, already opened.
    WakeWatch(const QDBusConnection &bus, QObject *parent);
    /// Tells the worker to give up, and joins it.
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
    void opened();
    void listen(const QDBusConnection &bus);
    void askOwner(const QDBusConnection &bus, const char *name, std::optional<QString> &owner);
    void tell();

    std::atomic_bool m_stopping{false};
    std::mutex m_busMutex;
    std::unique_ptr<QDBusConnection> m_bus; // the worker's bus, under m_busMutex until opened() takes it
    std::thread m_worker;
    State m_state = State::Opening;
    int m_ownersAsked = 0; // answers still to come
    // The unique names owning the well-known names; empty while nobody does. Set from the bus's
    // answer to GetNameOwner unless a NameOwnerChanged came first.
    std::optional<QString> m_loginOwner;
    std::optional<QString> m_networkOwner;
    bool m_online = false; // as NetworkManager last said; unknown counts as offline
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> m_lastTold;
};
