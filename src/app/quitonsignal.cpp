// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/quitonsignal.h"

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

namespace {

// The write end of the socket pair, for the handler; -1 when none is set up.
volatile std::sig_atomic_t g_wakeFd = -1;

extern "C" void onQuitSignal(int)
{
    const int fd = g_wakeFd;
    if (fd >= 0) {
        const char byte = 1;
        // Only async-signal-safe calls here; a full pipe means a wake-up is pending anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

bool setHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_sockets) != 0) {
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    g_wakeFd = m_sockets[0];
    if (!setHandler(SIGTERM, onQuitSignal) || !setHandler(SIGINT, onQuitSignal)) {
        setHandler(SIGTERM, SIG_DFL);
        setHandler(SIGINT, SIG_DFL);
        return;
    }
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::quit);
}

QuitOnSignal::~QuitOnSignal()
{
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    g_wakeFd = -1;
    for (int fd : m_sockets) {
        if (fd >= 0)
            ::close(fd);
    }
}

void QuitOnSignal::quit()
{
    char bytes[16];
    while (::read(m_sockets[1], bytes, sizeof bytes) > 0) {
    }
    // Closing the windows first lets each one cancel what it is doing, as a click on its close
    // button would; then the loop ends even if some window stayed.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
