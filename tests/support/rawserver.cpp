// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/rawserver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr auto idleLimit = std::chrono::seconds(10);

// Waits until fd is readable, the server stops, or the time is up. Polls in short steps so that
// stopping the server is noticed quickly.
bool waitReadable(const RawServer &server, int fd, std::chrono::milliseconds within)
{
    // The deadline is fixed once, so the 20 ms polls below add up to `within` in all. A poll error
    // or timeout simply loops again; only readiness, the server's stop or the deadline ends the
    // wait.
    const auto end = std::chrono::steady_clock::now() + within;
    while (!server.stopping() && std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 20) > 0)
            return true;
    }
    return false;
}

// Lower-cases a copy of the head so the header name matches in any case. The match needs the CRLF
// of the line before it, so it finds a header after the request line. The offset 17 is the length
// of the searched text: 2 for CRLF plus 15 for the name and its colon. std::stoul skips the blank
// after the colon. A head without the header counts as a body of 0 bytes.
std::size_t contentLength(std::string_view head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
}

} // namespace

std::optional<std::string> RawConnection::readRequest()
{
    for (;;) {
        // Whole requests are cut out of the buffer first, before anything new is read. Bytes of a
        // following pipelined request stay buffered for the next call.
        const std::size_t headEnd = m_buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // The head is passed with its last CRLF so the last header line still ends in one. For
            // example, a blank line at 100 and a Content-Length of 10 give 100 + 4 + 10 = 114
            // bytes.
            const std::size_t total = headEnd + 4 + contentLength(m_buffer.substr(0, headEnd + 2));
            if (m_buffer.size() >= total) {
                std::string request = m_buffer.substr(0, total);
                m_buffer.erase(0, total);
                m_server.record(request);
                return request;
            }
        }
        if (!waitReadable(m_server, m_fd, idleLimit))
            return std::nullopt;
        char chunk[16384];
        const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
        // 0 means the client closed its side, and a negative value means an error. Either ends the
        // connection's reading with nullopt.
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string RawConnection::readSome(std::chrono::milliseconds within)
{
    if (waitReadable(m_server, m_fd, within)) {
        char chunk[16384];
        const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0)
            m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // Records and hands back leftovers of earlier reads as well, and leaves the buffer empty. A
    // timeout with nothing buffered records and returns an empty string.
    m_server.record(m_buffer);
    return std::exchange(m_buffer, {});
}

bool RawConnection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // The loop sends again after partial writes. MSG_NOSIGNAL turns a write to a closed peer
        // into a failed return instead of SIGPIPE.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawConnection::sendPattern(std::size_t offset, std::size_t size)
{
    std::string block;
    while (size > 0 && !m_server.stopping()) {
        // Generates the pattern 64 KiB at a time, so a large size never needs the whole body in
        // memory at once.
        const std::size_t step = std::min<std::size_t>(size, 65536);
        block.resize(step);
        for (std::size_t i = 0; i < step; ++i)
            block[i] = RawServer::bodyByte(offset + i);
        std::string_view rest(block);
        while (!rest.empty()) {
            pollfd entry{m_fd, POLLOUT, 0};
            if (m_server.stopping())
                return false;
            if (poll(&entry, 1, 20) <= 0)
                continue;
            // The socket is polled for space and written without blocking, so a client that stops
            // reading cannot hold the handler past the server's stop. EAGAIN just polls again.
            const ssize_t sent = ::send(m_fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (sent <= 0)
                return false;
            rest.remove_prefix(static_cast<std::size_t>(sent));
            // Counted only once the kernel has taken the bytes, so bytesSent() grows as the client
            // drains them.
            m_server.m_bytesSent += static_cast<std::size_t>(sent);
        }
        offset += step;
        size -= step;
    }
    // True only when every byte went out. A stop between blocks leaves size above 0 and gives
    // false; a size of 0 gives true at once.
    return size == 0;
}

void RawConnection::stall()
{
    while (!m_server.stopping()) {
        if (waitReadable(m_server, m_fd, std::chrono::milliseconds(100))) {
            char chunk[4096];
            // Incoming bytes are read and dropped. Only a close or an error (recv ≤ 0) ends the
            // stall early.
            if (recv(m_fd, chunk, sizeof chunk, 0) <= 0)
                return;
        }
    }
}

void RawConnection::pause(std::chrono::milliseconds duration)
{
    // Waits on the stop condition rather than sleeping, so the destructor's notify cuts the pause
    // short.
    m_server.waitStop(duration);
}

void RawConnection::reset()
{
    // A zero-second linger makes the close in run(), after the handler returns, drop unsent data
    // and reset the connection.
    linger option{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    shutdown(m_fd, SHUT_RDWR);
}

RawServer::RawServer(Handler handler) : m_handler(std::move(handler))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error(std::string("loopback server: ") + std::strerror(errno));
    m_port = ntohs(address.sin_port);
    // Started last, once m_port and the listening socket are set, so run() sees them ready.
    m_thread = std::thread([this] { run(); });
}

RawServer::~RawServer()
{
    {
        // m_stop is set under the mutex that waitStop waits with, so a waiter cannot check the
        // predicate and then miss the notify.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    // Joining waits for the current handler to return, since its loops check stopping(). The
    // listening socket is closed only after that, so run() never polls a closed descriptor.
    m_thread.join();
    close(m_listen);
}

std::string RawServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> RawServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, because the server thread may record more meanwhile.
    return m_requests;
}

std::string RawServer::body(std::size_t size)
{
    std::string text(size, '\0');
    // Byte i matches what sendPattern(0, size) sends, so a test can compare a received body with
    // it.
    for (std::size_t i = 0; i < size; ++i)
        text[i] = bodyByte(i);
    return text;
}

void RawServer::run()
{
    while (!m_stop) {
        pollfd entry{m_listen, POLLIN, 0};
        // The 20 ms poll lets the loop see m_stop without blocking in accept.
        if (poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the handler runs. The next connection is accepted only after this one's
        // handler returns and its descriptor is closed.
        ++m_connections;
        RawConnection connection(*this, fd);
        m_handler(connection);
        close(fd);
    }
}

void RawServer::record(std::string request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}

bool RawServer::waitStop(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return m_stopped.wait_for(lock, duration, [this] { return m_stop.load(); });
}

RawServer::Handler answer(std::string bytes)
{
    return [bytes = std::move(bytes)](RawConnection &connection) {
        // Answers pipelined requests in turn until the client closes, stays idle 10 s, or the
        // server stops. Send failures are not checked here.
        while (connection.readRequest())
            connection.send(bytes);
    };
}

std::uint16_t closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The socket is bound to an ephemeral port but never listened on, so connecting to that port
    // is refused.
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    // errno is saved before close(), which may change it, so the message names the failing step's
    // error.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!bound)
        throw std::runtime_error(std::string("closed port: ") + std::strerror(error));
    return ntohs(address.sin_port);
}

std::string response(std::string_view status, std::string_view headers, std::string_view body)
{
    std::string text = "HTTP/1.1 ";
    text.append(status).append("\r\n").append(headers);
    // The check is case-sensitive. When neither header appears, Content-Length is added even for
    // an empty body, as 0. The caller's headers must each end in CRLF. For example, ("200 OK",
    // "Content-Type: text/xml\r\n", "abc") gives "HTTP/1.1 200 OK\r\nContent-Type:
    // text/xml\r\nContent-Length: 3\r\n\r\nabc".
    if (headers.find("Transfer-Encoding") == std::string_view::npos &&
        headers.find("Content-Length") == std::string_view::npos)
        text.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    text.append("\r\n").append(body);
    return text;
}

} // namespace testsupport
