// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "refresh/busprobe.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>

namespace {

constexpr std::chrono::milliseconds kSlice{50}; // how often a wait looks at `stopping`

// A socket descriptor closed when it goes.
class Socket
{
public:
    explicit Socket(int fd) noexcept : m_fd(fd) {}
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Where a unix transport listens: a file, or a name in the abstract namespace.
struct UnixAddress
{
    QByteArray name;
    bool abstract = false;
};

// The value of a server address's key, its %XX escapes undone.
QByteArray unescaped(const QString &value)
{
    return QByteArray::fromPercentEncoding(value.toUtf8());
}

std::optional<UnixAddress> unixAddressOf(const QString &entry)
{
    if (!entry.startsWith(QLatin1String("unix:")))
        return std::nullopt;
    for (const QString &pair : entry.mid(5).split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = pair.left(equals);
        if (key == u"path" || key == u"abstract")
            return UnixAddress{unescaped(pair.mid(equals + 1)), key == u"abstract"};
    }
    return std::nullopt;
}

// Waits until `fd` is ready for `events` or the deadline passes; false on timeout, on an error
// and once `stopping` is set.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, const std::atomic_bool &stopping)
{
    while (!stopping.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return false;
        pollfd polled{fd, events, 0};
        const int ready = ::poll(&polled, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (ready > 0)
            return (polled.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool unixBusAnswers(const UnixAddress &address, std::chrono::steady_clock::time_point deadline,
                    const std::atomic_bool &stopping)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t offset = address.abstract ? 1 : 0; // an abstract name starts with a NUL
    if (address.name.isEmpty() || static_cast<std::size_t>(address.name.size()) + offset >= sizeof where.sun_path)
        return false;
    std::memcpy(where.sun_path + offset, address.name.constData(), static_cast<std::size_t>(address.name.size()));
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + static_cast<std::size_t>(address.name.size()) +
                               (address.abstract ? 0 : 1));
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return false;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&where), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(socket.fd(), POLLOUT, deadline, stopping) ||
            ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return false;
    }
    // The first line of the bus's authentication: a NUL byte, then "AUTH EXTERNAL" with our user
    // id, its decimal digits in hex. Any line back (OK or REJECTED) is a bus that answers.
    QByteArray line("\0AUTH EXTERNAL ", 15);
    line += QByteArray::number(::getuid()).toHex() + "\r\n";
    if (::send(socket.fd(), line.constData(), static_cast<std::size_t>(line.size()), MSG_NOSIGNAL) != line.size())
        return false;
    QByteArray answer;
    while (!answer.contains("\r\n") && answer.size() < 4096) {
        if (!waitFor(socket.fd(), POLLIN, deadline, stopping))
            return false;
        char buffer[512];
        const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (got > 0)
            answer.append(buffer, got);
    }
    return answer.contains("\r\n");
}

} // namespace

QString systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
}

bool busAnswers(const QString &address, std::chrono::milliseconds timeout, const std::atomic_bool &stopping)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const QString &entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (const std::optional<UnixAddress> local = unixAddressOf(entry); local && unixBusAnswers(*local, deadline, stopping))
            return true;
        if (stopping.load() || std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return false;
}
