// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class RawServer;

/// One accepted connection of a RawServer, as its handler sees it.
class RawConnection
{
public:
    RawConnection(RawServer &server, int fd) : m_server(server), m_fd(fd) {}

    /// Reads one request (head, and a body of Content-Length bytes) and records it in the
    /// server's log. Empty when the client closed the connection or stopped sending for 10 s.
    std::optional<std::string> readRequest();
    /// Reads whatever arrives within the time given (for a client that does not speak HTTP).
    std::string readSome(std::chrono::milliseconds within);
    /// Sends bytes; false once the client has gone.
    bool send(std::string_view bytes);
    /// Sends size bytes of body pattern (byte i is bodyByte(offset + i)), counting them in the
    /// server's bytesSent(); stops early when the client goes.
    bool sendPattern(std::size_t offset, std::size_t size);
    /// Keeps the connection open without sending until the client closes it or the server stops.
    void stall();
    /// Pauses the handler; ends early when the server stops.
    void pause(std::chrono::milliseconds duration);
    /// Aborts the connection with a TCP reset.
    void reset();

private:
    RawServer &m_server;
    int m_fd;
    std::string m_buffer;
};

/// A loopback TCP server on 127.0.0.1 and an ephemeral port that hands each connection, one at a
/// time, to a handler written by the test: for exact bytes, stalls, resets, and for looking at
/// what the client sent on the wire.
class RawServer
{
public:
    using Handler = std::function<void(RawConnection &)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer &) = delete;
    RawServer &operator=(const RawServer &) = delete;

    std::uint16_t port() const { return m_port; }
    /// "http://127.0.0.1:<port>"
    std::string url() const;
    /// Every request read so far, in order, exactly as received.
    std::vector<std::string> requests() const;
    int connections() const { return m_connections; }
    std::size_t bytesSent() const { return m_bytesSent; }
    bool stopping() const { return m_stop; }

    /// Byte i of the body pattern: not periodic in 8192 and with zero bytes in it.
    static char bodyByte(std::size_t i) { return static_cast<char>((i * 7 + i / 251) % 256); }
    static std::string body(std::size_t size);

private:
    friend class RawConnection;
    void run();
    void record(std::string request);
    bool waitStop(std::chrono::milliseconds duration);

    Handler m_handler;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<std::size_t> m_bytesSent{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

/// A handler that answers every request on a connection with the same bytes.
RawServer::Handler answer(std::string bytes);

/// A port on 127.0.0.1 that nothing listens on: one the system handed out and took back.
std::uint16_t closedPort();

/// A canned answer: status line, headers (Content-Length added when body is given and no
/// Transfer-Encoding is), body.
std::string response(std::string_view status, std::string_view headers, std::string_view body);

} // namespace testsupport
