// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether a D-Bus bus answers, asked without Qt: Qt's bus connection waits for the bus's first
// answer on a thread of its own, without a time limit, and every later bus call of the process
// queues behind that wait. A bus that takes the connection and then says nothing would hold it
// for ever; it is asked here first, on the asker's thread, with a time limit.

#include <atomic>
#include <chrono>

#include <QString>

/// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS, or the usual socket when it is unset.
QString systemBusAddress();

/// The session bus's address: DBUS_SESSION_BUS_ADDRESS, or $XDG_RUNTIME_DIR/bus when it is unset;
/// empty when neither is there.
QString sessionBusAddress();

/// Whether the bus at `address` (D-Bus server addresses separated by ';': "unix:path=..." and
/// "unix:abstract=..." are tried, any other transport is passed over) takes a connection and
/// answers its first authentication line within `timeout`. Blocks the calling thread for at most
/// `timeout`, and returns false within 50 ms once `stopping` is set. Sends nothing
/// but that line; the connection is closed before returning.
bool busAnswers(const QString &address, std::chrono::milliseconds timeout, const std::atomic_bool &stopping);
