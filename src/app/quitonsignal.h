// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM and SIGINT into a clean quit through the event loop: the signal handler only
/// writes a byte to a socket pair, and the event loop, woken by it, closes every window (which
/// cancels a fetch under way) and leaves exec(), so the program ends through its destructors.
/// One per process; the handlers are restored to the default when it goes.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal &) = delete;
    QuitOnSignal &operator=(const QuitOnSignal &) = delete;

    /// False when the socket pair or the handlers could not be set up; the signals then keep
    /// their default action.
    bool active() const { return m_notifier != nullptr; }

private:
    void quit();

    int m_sockets[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
