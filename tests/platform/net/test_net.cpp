// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/net.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/rawserver.h"

using namespace std::chrono_literals;
using testsupport::answer;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::response;
namespace net = platform::net;

namespace {

// Whether thread `tid` of this process sleeps in a wait for file descriptors (poll, select,
// epoll): a call blocked on the network. Read from /proc, so nothing in the code under test has to
// say so.
bool waitsOnTheNetwork(pid_t tid)
{
    static const std::set<long> waits = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
        SYS_ppoll, SYS_pselect6, SYS_epoll_pwait,
    };
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return syscall >> number && waits.count(number) > 0;
}

// Waits, at most `within`, until thread `tid` is blocked on the network.
bool waitUntilBlockedOnTheNetwork(const std::atomic<pid_t> &tid, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const pid_t id = tid.load(); id != 0 && waitsOnTheNetwork(id))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Opens session, connection and request for a path on a loopback server, and closes them all.
class Exchange
{
public:
    Exchange(std::uint16_t port, std::string_view object, std::uint32_t flags = 0,
             std::string_view method = "GET")
    {
        m_session = net::openSession();
        m_connection = net::connect(m_session, "127.0.0.1", port, 0);
        m_request = net::openRequest(m_connection, method, object, "HTTP/1.1", flags, 0);
    }
    ~Exchange()
    {
        net::closeHandle(m_request);
        net::closeHandle(m_connection);
        net::closeHandle(m_session);
    }
    net::Handle request() const { return m_request; }

    // Reads the body to its end or to a failure through reads of `chunk` bytes.
    bool readAll(std::string &body, std::size_t chunk = 8192)
    {
        std::string buffer(chunk, '\0');
        for (;;) {
            std::size_t count = 0;
            if (!net::readFile(m_request, buffer.data(), chunk, count))
                return false;
            EXPECT_LE(count, chunk);
            if (count == 0)
                return true;
            body.append(buffer, 0, count);
        }
    }

private:
    net::Handle m_session = nullptr;
    net::Handle m_connection = nullptr;
    net::Handle m_request = nullptr;
};

std::string queryText(net::Handle request, net::InfoLevel level, std::uint32_t index = 0)
{
    char buffer[8192];
    std::size_t length = sizeof buffer;
    if (!net::queryInfo(request, level, buffer, length, index))
        return "<failed>";
    return std::string(buffer, length);
}

class NetTest : public testing::Test
{
protected:
    void SetUp() override { net::setTimeoutsForTesting(2000ms, 2000ms); }
    void TearDown() override { net::setTimeoutsForTesting(0ms, 0ms); }
};

TEST(NetUrl, SplitsUrlsAsWritten)
{
    struct Case
    {
        const char *url;
        const char *scheme, *host;
        std::uint16_t port;
        const char *path, *extra;
    } const cases[] = {
        {"https://host/path?x=1", "https", "host", 0, "/path", "?x=1"},
        {"HTTPS://Host.Example/", "https", "Host.Example", 0, "/", ""},
        {"http://host:8080/a", "http", "host", 8080, "/a", ""},
        {"http://host", "http", "host", 0, "/", ""},
        {"http://u:p@h:99/p/../q?a=%20b#frag", "http", "h", 99, "/p/../q", "?a=%20b#frag"},
        {"http://[::1]:8/x", "http", "[::1]", 8, "/x", ""},
        {"ftp://files.example/f.txt", "ftp", "files.example", 0, "/f.txt", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        net::UrlParts parts;
        ASSERT_TRUE(net::crackUrl(c.url, parts));
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.extra, c.extra);
    }
}

TEST(NetUrl, RefusesTextsThatAreNoAbsoluteUrl)
{
    const std::string_view urls[] = {
         "www.tcmb.gov.tr/kurlar/today.xml", "   ", "", "/kurlar/today.xml", "file:///etc/passwd",
          "mailto:someone@example.com", "http://h:99999/", "http:// spaced/", "http://h/a b",
          std::string_view("http://h\0st/", 12)};
    for (std::string_view url : urls) {
        SCOPED_TRACE(url);
        net::UrlParts parts;
        parts.host = "untouched";
        EXPECT_FALSE(net::crackUrl(url, parts));
        EXPECT_EQ(parts.host, "untouched");
    }
}

TEST(NetHandles, UnknownAndClosedHandlesFailCleanly)
{
    EXPECT_FALSE(net::closeHandle(nullptr));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    EXPECT_EQ(net::connect(nullptr, "127.0.0.1", 80, 0), nullptr);

    net::Handle session = net::openSession();
    ASSERT_NE(session, nullptr);
    // A session is no connection, and an empty host names no server.
    EXPECT_EQ(net::openRequest(session, "GET", "/", "", 0, 0), nullptr);
    EXPECT_EQ(net::connect(session, "", 80, 0), nullptr);
    EXPECT_TRUE(net::closeHandle(session));
    EXPECT_FALSE(net::closeHandle(session));
    EXPECT_EQ(net::connect(session, "127.0.0.1", 80, 0), nullptr);

    std::size_t count = 0;
    char byte;
    EXPECT_FALSE(net::readFile(session, &byte, 1, count));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
}

// The closer closes exactly what it holds, once: on destruction, on reset and on move-assignment,
// but not what it has released or handed on by moving.
TEST(NetHandles, UniqueHandleClosesWhatItHolds)
{
    net::Handle first = net::openSession();
    net::Handle second = net::openSession();
    {
        net::UniqueHandle owner(first);
        EXPECT_EQ(owner.get(), first);
        net::UniqueHandle moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_TRUE(moved);
        moved = net::UniqueHandle(second); // closes first
        EXPECT_FALSE(net::closeHandle(first));
        EXPECT_EQ(moved.get(), second);
    }
    EXPECT_FALSE(net::closeHandle(second));

    net::Handle kept = net::openSession();
    {
        net::UniqueHandle owner(kept);
        EXPECT_EQ(owner.release(), kept);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(net::closeHandle(kept));
}

TEST(NetHandles, RequestPartsThatCouldChangeTheRequestAreRefused)
{
    net::Handle session = net::openSession();
    struct Case
    {
        const char *host, *method, *object, *version;
    } const cases[] = {
        {"evil.example/x@127.0.0.1", "GET", "/", "HTTP/1.1"},
        {"127.0.0.1", "GET / HTTP/1.1\r\nX-Injected: 1\r\n", "/", "HTTP/1.1"},
        {"127.0.0.1", "GET", "/a\r\nX-Injected: 1", "HTTP/1.1"},
        {"127.0.0.1", "GET", "/a b", "HTTP/1.1"},
        {"127.0.0.1", "GET", "/", "HTTP/2"},
        {"127.0.0.1", "GET", "/", "SPDY/3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.method + " " + c.object + " " + c.version);
        net::Handle connection = net::connect(session, c.host, 80, 0);
        EXPECT_EQ(net::openRequest(connection, c.method, c.object, c.version, 0, 0), nullptr);
        net::closeHandle(connection);
    }
    net::closeHandle(session);
}

TEST_F(NetTest, SendsOnlyTheRequestedHeaders)
{
    RawServer server(answer(response("200 OK", "", "ok")));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    {
        Exchange exchange(server.port(), "/rates/today.xml?d=1");
        ASSERT_TRUE(net::sendRequest(exchange.request(), "", ""));
    }
    {
        Exchange exchange(server.port(), "/form", 0, "POST");
        ASSERT_TRUE(net::sendRequest(exchange.request(),
                                     "Accept: text/xml\r\nUser-Agent: Selvoran\r\n", "a=1&b=2"));
    }
    const std::string large(2u << 20, 'x');
    {
        Exchange exchange(server.port(), "/upload", 0, "PUT");
        ASSERT_TRUE(net::sendRequest(exchange.request(), "Content-Type: text/plain\r\n", large));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], "PUT /upload HTTP/1.1\r\n" + host +
                               "Accept: */*\r\nContent-Type: text/plain\r\nContent-Length: 2097152\r\n\r\n" +
                               large);
    EXPECT_EQ(requests[0], "GET /rates/today.xml?d=1 HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n");
    // A body brings its length, but no Content-Type or Expect the caller did not ask for.
    EXPECT_EQ(requests[1], "POST /form HTTP/1.1\r\n" + host +
                               "Accept: text/xml\r\nUser-Agent: Selvoran\r\n"
                               "Content-Length: 7\r\n\r\na=1&b=2");
}

TEST_F(NetTest, MalformedHeaderLinesAreNotSent)
{
    RawServer server(answer(response("200 OK", "", "")));
    const std::string_view cases[] = {"NoColonHere\r\n", "Bad Name: x\r\n", "Accept: a\nX-Injected: 1\r\n",
          std::string_view("Cookie: a\0b\r\n", 14)};
    for (std::string_view headers : cases) {
        SCOPED_TRACE(headers);
        Exchange exchange(server.port(), "/");
        EXPECT_FALSE(net::sendRequest(exchange.request(), headers, ""));
        EXPECT_EQ(net::lastError(), net::Error::invalidParameter);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(NetTest, BodyIsPulledFromTheNetworkAsItIsRead)
{
    constexpr std::size_t size = 64u << 20;
    RawServer server([](RawConnection &connection) {
        if (connection.readRequest() &&
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n"))
            connection.sendPattern(0, size);
    });
    Exchange exchange(server.port(), "/big");
    ASSERT_TRUE(net::sendRequest(exchange.request(), "", ""));

    std::size_t available = 0;
    ASSERT_TRUE(net::queryDataAvailable(exchange.request(), available));
    EXPECT_GT(available, 0u);
    char small[100];
    std::size_t count = 0;
    ASSERT_TRUE(net::readFile(exchange.request(), small, sizeof small, count));
    EXPECT_EQ(count, sizeof small);
    std::this_thread::sleep_for(300ms);
    // Only what the socket buffers hold may have left the server while nobody reads.
    EXPECT_LT(server.bytesSent(), size / 4);

    std::string body(small, count);
    ASSERT_TRUE(exchange.readAll(body, 8192));
    ASSERT_EQ(body.size(), size);
    EXPECT_TRUE(body == RawServer::body(size));
}

TEST_F(NetTest, HeaderQueriesAnswerFromTheFinalResponse)
{
    RawServer server([](RawConnection &connection) {
        while (auto request = connection.readRequest()) {
            if (request->starts_with("GET /old "))
                connection.send(response("302 Found", "Location: /new\r\nSet-Cookie: hop=1\r\n", ""));
            else
                connection.send(response("200 OK",
                                         "Set-Cookie: a=1; Path=/\r\nX-Other: y\r\n"
                                         "set-cookie: b=2\r\n",
                                         "body"));
        }
    });
    Exchange exchange(server.port(), "/old");
    ASSERT_TRUE(net::sendRequest(exchange.request(), "", ""));
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::statusCode), "200");
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::setCookie, 0), "a=1; Path=/");
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::setCookie, 1), "b=2");
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::setCookie, 2), "<failed>");
    EXPECT_EQ(net::lastError(), net::Error::headerNotFound);
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::rawHeadersCrlf),
              "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nX-Other: y\r\nset-cookie: b=2\r\n"
              "Content-Length: 4\r\n");

    // A buffer that cannot take the text and its terminating zero is a failure naming the size.
    char buffer[11];
    std::size_t length = sizeof buffer;
    std::uint32_t index = 0;
    EXPECT_FALSE(net::queryInfo(exchange.request(), net::InfoLevel::setCookie, buffer, length, index));
    EXPECT_EQ(net::lastError(), net::Error::insufficientBuffer);
    EXPECT_EQ(length, 12u);
}

TEST_F(NetTest, RedirectNotFollowedWhenAskedSo)
{
    RawServer server(answer(response("301 Moved", "Location: /elsewhere\r\n", "moved")));
    Exchange exchange(server.port(), "/", net::flagNoAutoRedirect);
    ASSERT_TRUE(net::sendRequest(exchange.request(), "", ""));
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::statusCode), "301");
    EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::url), server.url() + "/");
    std::string body;
    EXPECT_TRUE(exchange.readAll(body));
    EXPECT_EQ(body, "moved");
    EXPECT_EQ(server.requests().size(), 1u);
}

// Each hop of a redirect is a request of its own: with the method and body a browser would send,
// and with the caller's Host, Authorization and Cookie lines only on the server they were written
// for.
TEST_F(NetTest, RedirectsAreFollowedHopByHop)
{
    RawServer other(answer(response("200 OK", "", "other")));
    const std::string callerHeaders =
        "Authorization: Basic dTpw\r\nCookie: s=1\r\nHost: rates.example\r\nUser-Agent: Selvoran\r\n";
    const std::string otherServer = other.url();
    struct Case
    {
        const char *name;
        std::string method;
        std::string status;
        std::string location;
        std::string nextLine; // the request line of the next hop
        bool toOther;
        std::string nextBody;
    } const cases[] = {
        {"same server", "GET", "302 Found", "/next", "GET /next HTTP/1.1", false, ""},
        {"other server", "GET", "301 Moved Permanently", otherServer + "/next",
         "GET /next HTTP/1.1", true, ""},
        {"303 after a POST", "POST", "303 See Other", "/next", "GET /next HTTP/1.1", false, ""},
        {"302 after a POST", "POST", "302 Found", "/next", "GET /next HTTP/1.1", false, ""},
        {"307 after a POST", "POST", "307 Temporary Redirect", "/next", "POST /next HTTP/1.1", false,
         "a=1"},
        {"308 to another server after a POST", "POST", "308 Permanent Redirect",
         otherServer + "/next", "POST /next HTTP/1.1", true, "a=1"},
        {"space in the location", "GET", "302 Found", "/a b", "GET /a%20b HTTP/1.1", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer origin([&c](RawConnection &connection) {
            while (auto request = connection.readRequest()) {
                if (request->starts_with("GET / ") || request->starts_with("POST / "))
                    connection.send(response(c.status, "Location: " + c.location + "\r\n", "moved"));
                else
                    connection.send(response("200 OK", "", "origin"));
            }
        });
        const std::size_t otherBefore = other.requests().size();
        Exchange exchange(origin.port(), "/", 0, c.method);
        ASSERT_TRUE(net::sendRequest(exchange.request(), callerHeaders,
                                     c.method == "POST" ? "a=1" : ""));
        std::string body;
        EXPECT_TRUE(exchange.readAll(body));
        EXPECT_EQ(body, c.toOther ? "other" : "origin");
        // The answer's URL is the last hop's, where the redirect led.
        const std::size_t targetStart = c.nextLine.find(' ') + 1;
        const std::string target = c.nextLine.substr(targetStart, c.nextLine.rfind(' ') - targetStart);
        EXPECT_EQ(queryText(exchange.request(), net::InfoLevel::url), (c.toOther ? otherServer : origin.url()) + target);

        const auto originRequests = origin.requests();
        const auto otherRequests = other.requests();
        ASSERT_EQ(originRequests.size(), c.toOther ? 1u : 2u);
        ASSERT_EQ(otherRequests.size(), otherBefore + (c.toOther ? 1 : 0));
        EXPECT_NE(originRequests[0].find("Cookie: s=1\r\n"), std::string::npos);
        const std::string next = c.toOther ? otherRequests.back() : originRequests[1];
        EXPECT_TRUE(next.starts_with(c.nextLine + "\r\n")) << next;
        EXPECT_NE(next.find("User-Agent: Selvoran\r\n"), std::string::npos) << next;
        for (const char *line : {"Authorization: Basic dTpw\r\n", "Cookie: s=1\r\n", "Host: rates.example\r\n"})
            EXPECT_EQ(next.find(line) != std::string::npos, !c.toOther) << line << next;
        EXPECT_TRUE(next.ends_with("\r\n\r\n" + c.nextBody)) << next;
    }
}

// Answers that must end the exchange with a failure rather than a hang, a crash or success.
TEST_F(NetTest, HostileAnswersFailCleanly)
{
    const std::string bigHeader = "X-Big: " + std::string(300 * 1024, 'a') + "\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 400; ++i)
        manyHeaders += "X-Many-" + std::to_string(i) + ": " + std::string(1000, 'b') + "\r\n";
    struct Case
    {
        const char *name;
        RawServer::Handler handler;
        net::Error error;
    } const cases[] = {
        {"redirect loop", answer(response("302 Found", "Location: /again\r\n", "")),
         net::Error::tooManyRedirects},
        {"redirect to ftp", answer(response("302 Found", "Location: ftp://127.0.0.1/x\r\n", "")),
         net::Error::redirectRefused},
        {"redirect to file", answer(response("302 Found", "Location: file:///etc/passwd\r\n", "")),
         net::Error::redirectRefused},
        {"oversize header line", answer(response("200 OK", bigHeader, "x")),
         net::Error::invalidResponse},
        {"oversize head", answer(response("200 OK", manyHeaders, "x")), net::Error::invalidResponse},
        {"garbage", answer("SSH-2.0-Nope\r\n\r\n"), net::Error::invalidResponse},
        {"closed at once",
         [](RawConnection &connection) { connection.readRequest(); }, net::Error::connectionLost},
        {"reset at once",
         [](RawConnection &connection) {
             connection.readRequest();
             connection.reset();
         },
         net::Error::connectionLost},
        {"silent", [](RawConnection &connection) { connection.stall(); }, net::Error::timeout},
    };
    net::setTimeoutsForTesting(2000ms, 1000ms);
    // Failures are reported by results only: nothing may be printed.
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.handler);
        Exchange exchange(server.port(), "/");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(net::sendRequest(exchange.request(), "", ""));
        EXPECT_EQ(net::lastError(), c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        std::size_t count = 1;
        char buffer[16];
        EXPECT_FALSE(net::readFile(exchange.request(), buffer, sizeof buffer, count));
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(NetTest, TlsHandshakeLeftUnansweredTimesOut)
{
    net::setTimeoutsForTesting(300ms, 300ms);
    RawServer server([](RawConnection &connection) { connection.stall(); });
    Exchange exchange(server.port(), "/", net::flagSecure);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net::sendRequest(exchange.request(), "", ""));
    EXPECT_EQ(net::lastError(), net::Error::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// Bodies that break off: what arrived is read, then the read fails.
TEST_F(NetTest, BrokenBodiesFailAfterTheBytesThatArrived)
{
    struct Case
    {
        const char *name;
        std::string head;
        std::string sent;
        bool reset;
        bool stall;
    } const cases[] = {
        {"short of its length", "Content-Length: 100\r\n", "0123456789", false, false},
        {"reset half-way", "Content-Length: 100\r\n", "0123456789", true, false},
        {"stalled half-way", "Content-Length: 100\r\n", "0123456789", false, true},
        {"bad chunk size", "Transfer-Encoding: chunked\r\n", "a\r\n0123456789\r\nzz\r\n", false, false},
        {"chunks cut off", "Transfer-Encoding: chunked\r\n", "a\r\n0123456789\r\n", false, false},
    };
    net::setTimeoutsForTesting(2000ms, 300ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&c](RawConnection &connection) {
            if (!connection.readRequest())
                return;
            connection.send("HTTP/1.1 200 OK\r\n" + c.head + "\r\n" + c.sent);
            connection.pause(50ms);
            if (c.reset)
                connection.reset();
            else if (c.stall)
                connection.stall();
        });
        Exchange exchange(server.port(), "/");
        ASSERT_TRUE(net::sendRequest(exchange.request(), "", ""));
        std::string body;
        EXPECT_FALSE(exchange.readAll(body));
        EXPECT_EQ(body, "0123456789");
    }
}

// closeHandle() from another thread ends a call blocked on a silent server at once: the call fails
// with Error::cancelled and the server sees the connection go. Meanwhile the request belongs to
// the blocked thread: a call on it from elsewhere is refused.
TEST_F(NetTest, CloseFromAnotherThreadCancelsTheBlockedCall)
{
    using Call = std::function<bool(net::Handle)>;
    struct Case
    {
        const char *name;
        std::string sent; // what the server sends before it falls silent
        Call call;        // after sendRequest when the server sends a head, else in its place
    } const cases[] = {
        {"sendRequest waits for the head", "",
         [](net::Handle request) { return net::sendRequest(request, "", ""); }},
        {"queryDataAvailable waits for the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n",
         [](net::Handle request) {
             std::size_t available = 0;
             return net::queryDataAvailable(request, available);
         }},
        {"readFile waits for the rest", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123",
         [](net::Handle request) {
             char buffer[64];
             std::size_t count = 0;
             while (net::readFile(request, buffer, sizeof buffer, count))
                 if (count == 0)
                     return true;
             return false;
         }},
    };
    // Only closing can end these calls in time: the timeouts are far away.
    net::setTimeoutsForTesting(10000ms, 10000ms);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> silent;
        std::promise<void> gone;
        RawServer server([&](RawConnection &connection) {
            if (!connection.readRequest())
                return;
            connection.send(c.sent);
            silent.set_value();
            connection.stall();
            gone.set_value();
        });
        Exchange exchange(server.port(), "/");
        const net::Handle request = exchange.request();

        bool result = true;
        net::Error error = net::Error::none;
        std::chrono::steady_clock::time_point returned;
        std::atomic<pid_t> callerId{0};
        std::thread caller([&] {
            callerId = static_cast<pid_t>(::syscall(SYS_gettid));
            result = (c.sent.empty() || net::sendRequest(request, "", "")) && c.call(request);
            error = net::lastError();
            returned = std::chrono::steady_clock::now();
        });
        EXPECT_EQ(silent.get_future().wait_for(5s), std::future_status::ready);
        EXPECT_TRUE(waitUntilBlockedOnTheNetwork(callerId, 5000ms));

        std::size_t available = 0;
        EXPECT_FALSE(net::queryDataAvailable(request, available));
        EXPECT_EQ(net::lastError(), net::Error::wrongState);

        const auto closed = std::chrono::steady_clock::now();
        EXPECT_TRUE(net::closeHandle(request));
        caller.join();
        EXPECT_FALSE(result);
        EXPECT_EQ(error, net::Error::cancelled);
        EXPECT_LT(returned - closed, 100ms);
        EXPECT_EQ(gone.get_future().wait_for(2s), std::future_status::ready);
        EXPECT_FALSE(net::closeHandle(request));
    }
}

TEST_F(NetTest, RefusedConnectionFails)
{
    Exchange refused(testsupport::closedPort(), "/");
    EXPECT_FALSE(net::sendRequest(refused.request(), "", ""));
    EXPECT_EQ(net::lastError(), net::Error::cannotConnect);
}

TEST_F(NetTest, ConnectTimeoutEndsAConnectionThatIsNeverAccepted)
{
    // A listening socket with a full accept queue drops further connection attempts unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    int fillers[2];
    for (int &filler : fillers) {
        filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    std::this_thread::sleep_for(50ms);

    net::setTimeoutsForTesting(300ms, 10000ms);
    Exchange exchange(ntohs(address.sin_port), "/");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net::sendRequest(exchange.request(), "", ""));
    EXPECT_EQ(net::lastError(), net::Error::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    for (int filler : fillers)
        close(filler);
    close(listener);
}

} // namespace
