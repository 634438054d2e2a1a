// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes a server sends -> the internet layer's reading of an answer through a real loopback
// exchange: the status line, the head's lines and their limits, Location and the redirect policy,
// Set-Cookie, chunked and counted bodies, an answer cut anywhere. Every connection, the first and
// each redirect's, reaches one loopback server (it is the client's proxy, so no name is ever
// looked up) that sends the input and closes. Checks what the layer promises: queries answer from
// a complete head or fail cleanly, values fit the buffer they were given, reads never return more
// than asked, and nothing hangs (short timeouts).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/net.h"

namespace net = platform::net;
using namespace std::chrono_literals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A loopback server that answers every connection with the current input, then closes it. It
// reads what the client sends first, so the answer never races the request.
class AnswerServer
{
public:
    AnswerServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        check(m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
              ::listen(m_listen, 16) == 0 &&
              ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~AnswerServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR); // wakes the accept
        m_thread.join();
        ::close(m_listen);
    }
    AnswerServer(const AnswerServer &) = delete;
    AnswerServer &operator=(const AnswerServer &) = delete;

    std::uint16_t port() const { return m_port; }

    void setAnswer(std::string answer)
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            timeval wait{0, 200000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            std::string answer;
            {
                std::lock_guard lock(m_mutex);
                answer = m_answer;
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t put = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<std::size_t>(put);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::mutex m_mutex;
    std::string m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Every request goes to the server as its proxy, whatever host a Location names.
void routeThrough(const AnswerServer &server)
{
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server.port());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("https_proxy", proxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    net::setTimeoutsForTesting(1000ms, 1000ms, 3000ms);
}

// Reads every value a query can give and checks the buffer contract on each.
void queryEverything(net::Handle request)
{
    for (net::InfoLevel level : {net::InfoLevel::statusCode, net::InfoLevel::rawHeadersCrlf, net::InfoLevel::setCookie}) {
        std::uint32_t index = 0;
        for (int i = 0; i < 4; ++i) {
            std::array<char, 64> small{};
            std::size_t length = small.size();
            const std::uint32_t before = index;
            if (net::queryInfo(request, level, small.data(), length, index)) {
                check(length < small.size() && small[length] == '\0' && index == before + 1);
                continue;
            }
            check(index == before);
            if (net::lastError() != net::Error::insufficientBuffer)
                break;
            std::string big(length, '\0');
            std::size_t bigLength = big.size();
            check(length > small.size() && net::queryInfo(request, level, big.data(), bigLength, index));
            check(bigLength + 1 == length && big[bigLength] == '\0' && index == before + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static net::GlobalInit curl;
    static AnswerServer answers;
    static const bool routed = (routeThrough(answers), true);
    static const net::Handle session = net::openSession();
    (void)routed;
    if (size < 1)
        return 0;

    // The first byte picks the request's shape; the rest is the server's answer.
    const std::uint8_t shape = data[0];
    answers.setAnswer(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    const bool secure = (shape & 1) != 0;
    const bool followRedirects = (shape & 2) != 0;
    const char *method = (shape & 4) != 0 ? "HEAD" : "GET";

    const net::UniqueHandle connection(net::connect(session, "rates.example", 0, 0));
    check(static_cast<bool>(connection));
    std::uint32_t flags = net::flagHyperlink;
    if (secure)
        flags |= net::flagSecure;
    if (!followRedirects)
        flags |= net::flagNoAutoRedirect;
    const net::UniqueHandle request(net::openRequest(connection.get(), method, "/kurlar/today.xml", "HTTP/1.1", flags, 0));
    check(static_cast<bool>(request));

    if (!net::sendRequest(request.get(), "Accept: */*\r\n", {})) {
        // No answer: nothing can be queried.
        std::array<char, 16> buffer{};
        std::size_t length = buffer.size();
        std::uint32_t index = 0;
        check(!net::queryInfo(request.get(), net::InfoLevel::statusCode, buffer.data(), length, index));
        return 0;
    }
    queryEverything(request.get());

    std::array<char, 1000> body{};
    for (;;) {
        std::size_t available = 0;
        if (!net::queryDataAvailable(request.get(), available))
            break;
        std::size_t read = 0;
        if (!net::readFile(request.get(), body.data(), body.size(), read))
            break;
        check(read <= body.size());
        if (read == 0)
            break;
    }
    return 0;
}
