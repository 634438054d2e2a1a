// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "internet/internet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include "support/httpserver.h"
#include "support/rawserver.h"

using namespace std::chrono_literals;
using testsupport::answer;
using testsupport::HttpServer;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::response;

namespace {

// 100000 bytes that the /big and /chunked routes both serve and that the tests compare byte for
// byte. It is built once at static initialisation, so the route lambdas read it without capturing
// anything.
const std::string bigBody = RawServer::body(100000);

// An ordinary HTTP server on 127.0.0.1 and an ephemeral port, shared by the tests of this file.
class HttpServerEnvironment : public testing::Environment
{
public:
    // Delegates to the shared server, so it only works between the environment's SetUp and
    // TearDown; outside that window s_server is null.
    static std::string url(std::string_view path) { return s_server->url(path); }

    // Googletest runs this once before any test of the program, so every route below exists for
    // the whole run.
    void SetUp() override
    {
        s_server = std::make_unique<HttpServer>();
        HttpServer &server = *s_server;
        server.route("/rates.xml", [](const httplib::Request &, httplib::Response &res) {
            // The redirect test expects exactly these bytes once /moved has been followed.
            res.set_content("<Tarih_Date Tarih=\"11.12.2026\"/>", "text/xml");
        });
        server.route("/big", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(bigBody, "application/octet-stream");
        });
        server.route("/empty", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("", "text/plain");
        });
        server.route("/chunked", [](const httplib::Request &, httplib::Response &res) {
            // The provider is called again with the offset advanced by what was written, and each
            // call writes at most 3000 bytes. For example, at offset 99000 the step is min(3000,
            // 1000) = 1000. The next call then sees offset 100000, which is at least the size, and
            // ends the stream. That makes 34 writes in all.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink &sink) {
                                                 if (offset >= bigBody.size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::size_t step =
                                                     std::min<std::size_t>(3000, bigBody.size() - offset);
                                                 sink.write(bigBody.data() + offset, step);
                                                 return true;
                                             });
        });
        server.route("/missing", [](const httplib::Request &, httplib::Response &res) {
            // The body comes with an error status, so the test can check that a 404 still yields
            // its content and counts as a completed exchange.
            res.status = 404;
            res.set_content("<html><body>Yok</body></html>", "text/html");
        });
        server.route("/cookie", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_content("ok", "text/plain");
        });
        server.route("/moved", [](const httplib::Request &, httplib::Response &res) {
            // The target is relative and the body differs from it. A client that follows the
            // redirect sees the rates XML; one with AutoRedirect off sees "moved" and a 302.
            res.set_redirect("/rates.xml");
            res.set_content("moved", "text/plain");
        });
    }

    // Runs once after all tests, so the server lives across every test of the file.
    void TearDown() override { s_server.reset(); }

private:
    static inline std::unique_ptr<HttpServer> s_server;
};

// Googletest takes ownership of the environment; the variable only exists to make registration
// happen during static initialisation.
const auto *const environment = testing::AddGlobalTestEnvironment(new HttpServerEnvironment);

class InternetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Short timeouts keep failing exchanges in these tests to seconds. ASSERT_TRUE in SetUp
        // skips the test body when no session opens.
        platform::net::setTimeoutsForTesting(2000ms, 2000ms);
        ASSERT_TRUE(OpenInternetSession());
    }
    void TearDown() override
    {
        CloseInternetSession();
        // Resets the timeouts to 0ms after the session is gone, so the values set here do not
        // outlast the fixture.
        platform::net::setTimeoutsForTesting(0ms, 0ms);
    }
};

int fetch(TRequest &request, const std::string &url)
{
    // Prepare splits the URL into the request's slots before Execute sends it over the global
    // session. The tests treat a return of 0 as a finished exchange and -1 as a failure.
    request.Prepare("GET", url);
    return request.Execute(InternetSession);
}

TEST(TRequestTest, StartsWithItsDefaultsAndBoundsItsSlots)
{
    TRequest request;
    EXPECT_TRUE(request.AutoRedirect);
    EXPECT_FALSE(request.Secure);
    EXPECT_EQ(request.Context, 0u);
    EXPECT_EQ(request.Port, 0);
    EXPECT_TRUE(request.PostData.empty());
    EXPECT_TRUE(request.Headers.empty());
    // Of the twelve slots (0 to 11), a fresh request has only slot 2 (the method) and slot 8 (the
    // protocol) non-empty.
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(request.GetValue(index), index == 2 ? "GET" : index == 8 ? "HTTP/1.1" : "")
            << index;
    EXPECT_EQ(request.Response.GetContentText(), "");
    EXPECT_EQ(request.Response.RawHeaders, "");

    // Indexes outside 0..11 are ignored on write and read back as empty; 12 is the first one past
    // the end. The later loop over Response.Values shows that the out-of-range writes on the
    // response also changed nothing.
    for (int index : {-1, 12, 1000}) {
        request.SetValue(index, "x");
        request.Response.SetValue(index, "x");
        EXPECT_EQ(request.GetValue(index), "") << index;
    }
    request.SetValue(11, "last");
    EXPECT_EQ(request.GetValue(11), "last");
    for (const std::string &value : request.Response.Values)
        EXPECT_EQ(value, "");
}

TEST(TRequestTest, AddHeaderFormatsNonEmptyValues)
{
    TRequest request;
    // An empty value adds no line at all, not even the template's fixed text. Non-empty values are
    // formatted into the template and appended in call order.
    request.AddHeader("", "Cookie: %s\r\n");
    EXPECT_EQ(request.Headers, "");
    request.AddHeader("a=1", "Cookie: %s\r\n");
    request.AddHeader("text/xml", "Accept: %s\r\n");
    EXPECT_EQ(request.Headers, "Cookie: a=1\r\nAccept: text/xml\r\n");
}

TEST(TRequestTest, PrepareSplitsTheUrl)
{
    struct Case
    {
        const char *url;
        bool cracked;
        bool secure;
        std::uint16_t port;
        const char *host, *object;
    } const cases[] = {
        {"https://host/path?x=1", true, true, 0, "host", "/path?x=1"},
        {"HTTPS://host/", true, true, 0, "host", "/"},
        {"http://host:8080/a", true, false, 8080, "host", "/a"},
        {"http://www.tcmb.gov.tr/kurlar/today.xml", true, false, 0, "www.tcmb.gov.tr",
         "/kurlar/today.xml"},
        {"http://host/a#part", true, false, 0, "host", "/a#part"},
        {"www.tcmb.gov.tr/kurlar/today.xml", false, false, 0, "", ""},
        {"   ", false, false, 0, "", ""},
        {"", false, false, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The parts are prefilled with "stale" so that a failed CrackURL can be seen to clear all
        // four fields rather than leave them as they were.
        TURLComponentStrings parts{"stale", "stale", "stale", "stale"};
        EXPECT_EQ(CrackURL(c.url, parts), c.cracked);
        if (!c.cracked) {
            EXPECT_EQ(parts.Scheme + parts.Host + parts.Path + parts.Extra, "");
        }

        TRequest request;
        // Each URL also goes through Prepare, which sets Secure from a scheme matched in any case.
        // Port stays 0 when the URL writes none. Slot 0 gets the host and slot 1 the path with
        // query and fragment; a URL without a scheme leaves both empty.
        request.Prepare("POST", c.url);
        EXPECT_EQ(request.GetValue(2), "POST");
        EXPECT_EQ(request.Secure, c.secure);
        EXPECT_EQ(request.Port, c.port);
        EXPECT_EQ(request.GetValue(0), c.host);
        EXPECT_EQ(request.GetValue(1), c.object);
    }
}

TEST(TResponseTest, ContentTextIsTheWholeStreamZeroBytesIncluded)
{
    TResponse response;
    const std::string bytes("a\0b\0c", 5);
    // The stream is written in two pieces across the NUL bytes. Reading it twice checks that
    // GetContentText returns all 5 bytes each time without consuming them.
    response.Content.write(bytes.data(), 3);
    response.Content.write(bytes.data() + 3, 2);
    EXPECT_EQ(response.GetContentText(), bytes);
    EXPECT_EQ(response.GetContentText(), bytes);
}

TEST_F(InternetTest, SessionOpensAndCloses)
{
    platform::net::Handle first = InternetSession;
    ASSERT_TRUE(OpenInternetSession());
    EXPECT_NE(InternetSession, nullptr);
    // Reopening closed the first session.
    EXPECT_FALSE(platform::net::closeHandle(first));
    CloseInternetSession();
    EXPECT_EQ(InternetSession, nullptr);
    // A second close on an already closed session must leave the handle null and not fail.
    CloseInternetSession();
    EXPECT_EQ(InternetSession, nullptr);
}

TEST_F(InternetTest, BodiesArriveByteExact)
{
    // Case holds a reference, so each entry needs a named string that outlives the cases array.
    const std::string chunkedBody = bigBody;
    struct Case
    {
        const char *path;
        const std::string &body;
    } const cases[] = {
        {"/big", bigBody},
        {"/chunked", chunkedBody},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TRequest request;
        ASSERT_EQ(fetch(request, HttpServerEnvironment::url(c.path)), 0);
        // The comparison uses == inside EXPECT_TRUE, so a mismatch does not print two 100000-byte
        // strings.
        EXPECT_TRUE(request.Response.GetContentText() == c.body);
        EXPECT_EQ(request.Response.StatusCode, 200);
    }
    TRequest empty;
    EXPECT_EQ(fetch(empty, HttpServerEnvironment::url("/empty")), 0);
    EXPECT_EQ(empty.Response.GetContentText(), "");
    // Even with an empty body, RawHeaders carries the status line.
    EXPECT_NE(empty.Response.RawHeaders.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
}

// A session keeps the connections of exchanges that ask for it open for the next ones: exchanges
// one after another go over one connection, exchanges at once on several threads each over one of
// their own, which they keep.
TEST_F(InternetTest, ConnectionsAreKeptAliveForTheNextExchanges)
{
    // Each TCP connection has its own client port, so the number of distinct remote ports equals
    // the number of connections the server saw.
    const auto connectionsOf = [](const std::vector<HttpServer::Request> &requests) {
        std::set<int> ports;
        for (const HttpServer::Request &request : requests)
            ports.insert(request.remotePort);
        return ports.size();
    };
    HttpServer server;
    server.answerWith(200, "<Tarih_Date/>");
    for (int i = 0; i < 5; ++i) {
        TRequest request;
        request.KeepAlive = true;
        ASSERT_EQ(fetch(request, server.url("/kurlar/" + std::to_string(i) + ".xml")), 0);
    }
    EXPECT_EQ(server.requests().size(), 5U);
    // Five KeepAlive exchanges in a row share one connection. The two plain exchanges below add
    // one connection each, giving 1 + 2 = 3.
    EXPECT_EQ(connectionsOf(server.requests()), 1U);
    // Without asking for it, an exchange has a connection of its own.
    for (int i = 0; i < 2; ++i) {
        TRequest request;
        ASSERT_EQ(fetch(request, server.url("/kurlar/own.xml")), 0);
    }
    EXPECT_EQ(connectionsOf(server.requests()), 3U);

    HttpServer four;
    four.answerWith(200, "<Tarih_Date/>");
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) { // the server keeps a connection for five requests at most
                TRequest request;
                request.KeepAlive = true;
                // Counts non-zero results; it is atomic because all four threads add to it at
                // once.
                failed += fetch(request, four.url("/kurlar/x.xml")) != 0;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(four.requests().size(), 16U);
    // Sixteen exchanges come from four threads of four each. At most eight connections are
    // allowed, since connections may be opened again as threads take turns.
    EXPECT_LE(connectionsOf(four.requests()), 8U); // four at once, each kept for the next one or more

    // Another session starts with connections of its own.
    CloseInternetSession();
    ASSERT_TRUE(OpenInternetSession());
    TRequest again;
    again.KeepAlive = true;
    ASSERT_EQ(fetch(again, server.url("/kurlar/again.xml")), 0);
    // A fourth port on the first server shows that the new session did not reuse the kept
    // connection of the closed one.
    EXPECT_EQ(connectionsOf(server.requests()), 4U);
    CloseInternetSession(); // its kept connections close, and the servers need not wait for them
}

TEST_F(InternetTest, ErrorStatusBodyIsKept)
{
    TRequest request;
    // An HTTP error status is still a completed exchange, so Execute returns 0 and the error page
    // is kept.
    EXPECT_EQ(fetch(request, HttpServerEnvironment::url("/missing")), 0);
    EXPECT_EQ(request.Response.GetContentText(), "<html><body>Yok</body></html>");
    EXPECT_TRUE(request.Response.RawHeaders.starts_with("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_EQ(request.Response.StatusCode, 404);
}

TEST_F(InternetTest, SetCookieIsCapturedWhenSent)
{
    TRequest with;
    ASSERT_EQ(fetch(with, HttpServerEnvironment::url("/cookie")), 0);
    // Response slot 4 holds the raw Set-Cookie value, attributes included, and stays empty when
    // the header is absent.
    EXPECT_EQ(with.Response.Values[4], "session=abc; Path=/");

    TRequest without;
    ASSERT_EQ(fetch(without, HttpServerEnvironment::url("/rates.xml")), 0);
    EXPECT_EQ(without.Response.Values[4], "");
}

TEST_F(InternetTest, RedirectsFollowedUnlessSwitchedOff)
{
    TRequest followed;
    ASSERT_EQ(fetch(followed, HttpServerEnvironment::url("/moved")), 0);
    EXPECT_EQ(followed.Response.GetContentText(), "<Tarih_Date Tarih=\"11.12.2026\"/>");
    EXPECT_TRUE(followed.Response.RawHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
    // With redirects followed, StatusCode, RawHeaders and URL all describe the final response.
    EXPECT_EQ(followed.Response.StatusCode, 200); // the final response's, not the redirect's
    EXPECT_EQ(followed.Response.URL, HttpServerEnvironment::url("/rates.xml")); // where it came from

    TRequest kept;
    kept.AutoRedirect = false;
    ASSERT_EQ(fetch(kept, HttpServerEnvironment::url("/moved")), 0);
    // With AutoRedirect off, the 302 and its own body are returned as the result.
    EXPECT_EQ(kept.Response.GetContentText(), "moved");
    EXPECT_TRUE(kept.Response.RawHeaders.starts_with("HTTP/1.1 302 Found\r\n"));
    EXPECT_EQ(kept.Response.StatusCode, 302);
    EXPECT_EQ(kept.Response.URL, HttpServerEnvironment::url("/moved"));
}

TEST_F(InternetTest, FailuresBeforeTheExchangeLeaveAnEmptyBody)
{
    // The tests use this port as the unreachable case; the RawServer below would answer any
    // request that reached it.
    const std::uint16_t closedPort = testsupport::closedPort();
    RawServer server(answer(response("200 OK", "", "unexpected")));
    struct Case
    {
        const char *name;
        std::string url;
        bool session;
    } const cases[] = {
        {"unreachable port", "http://127.0.0.1:" + std::to_string(closedPort) + "/", true},
        {"unsplittable url", "127.0.0.1:" + std::to_string(server.port()) + "/", true},
        {"no session", server.url() + "/", false},
        // Schemes this client does not speak are never sent as plain HTTP to the port they name.
        {"ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/today.xml", true},
        {"ftps", "FTPS://127.0.0.1:" + std::to_string(server.port()) + "/today.xml", true},
        {"dict", "dict://127.0.0.1:" + std::to_string(server.port()) + "/info", true},
        {"gopher", "gopher://127.0.0.1:" + std::to_string(server.port()) + "/_x", true},
        {"wss", "wss://127.0.0.1:" + std::to_string(server.port()) + "/", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRequest request;
        // Every case must fail with -1 and leave body, headers and status at their empty values.
        // The final connections() check of 0 shows that none of them, including the schemeless URL
        // and the other schemes, reached the RawServer.
        request.Prepare("GET", c.url);
        EXPECT_EQ(request.Execute(c.session ? InternetSession : nullptr), -1);
        EXPECT_EQ(request.Response.GetContentText(), "");
        EXPECT_EQ(request.Response.RawHeaders, "");
        EXPECT_EQ(request.Response.StatusCode, 0);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(InternetTest, StalledServerFailsAfterTheTimeoutKeepingThePartialBody)
{
    // The server announces 100000 bytes, sends 20000, then stalls. The fetch must fail within 5s
    // and keep the 20000 bytes it got, along with the status from the complete head.
    platform::net::setTimeoutsForTesting(2000ms, 1000ms);
    RawServer server([](RawConnection &connection) {
        if (connection.readRequest() &&
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"))
            connection.sendPattern(0, 20000);
        connection.stall();
    });
    TRequest request;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(request, server.url() + "/"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(request.Response.GetContentText() == RawServer::body(20000));
    EXPECT_EQ(request.Response.StatusCode, 200); // the head arrived whole; the body did not
}

TEST_F(InternetTest, RequestOnTheWireHoldsOnlyWhatWasAsked)
{
    RawServer server(answer(response("200 OK", "", "ok")));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";

    TRequest plain;
    ASSERT_EQ(fetch(plain, server.url() + "/kurlar/today.xml?x=1#top"), 0);

    TRequest full;
    // The slots are set in one order, but the expected request shows that the headers go out in a
    // fixed order: Accept, Cookie, Referer, User-Agent, Connection, Content-Type.
    full.SetValue(3, "a=1");
    full.SetValue(4, "text/plain");
    full.SetValue(6, "text/xml");
    full.SetValue(7, "close");
    full.SetValue(9, "http://referrer.example/");
    full.SetValue(10, "Selvoran/1.0");
    full.Prepare("GET", server.url() + "/a");
    ASSERT_EQ(full.Execute(InternetSession), 0);
    // A second exchange on the same request sends each line once.
    ASSERT_EQ(full.Execute(InternetSession), 0);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "GET /kurlar/today.xml?x=1 HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n");
    const std::string expected = "GET /a HTTP/1.1\r\n" + host +
                                 "Accept: text/xml\r\nCookie: a=1\r\n"
                                 "Referer: http://referrer.example/\r\nUser-Agent: Selvoran/1.0\r\n"
                                 "Connection: close\r\nContent-Type: text/plain\r\n\r\n";
    EXPECT_EQ(requests[1], expected);
    EXPECT_EQ(requests[2], expected);
    // After two Execute calls, Headers still holds each line once, so a repeated exchange rebuilds
    // the header lines instead of appending to them.
    EXPECT_EQ(full.Headers, "Accept: text/xml\r\nCookie: a=1\r\nReferer: http://referrer.example/\r\n"
                            "User-Agent: Selvoran/1.0\r\nConnection: close\r\nContent-Type: text/plain\r\n");
}

TEST_F(InternetTest, HeaderValuesWithLineBreaksAreNotSent)
{
    RawServer server(answer(response("200 OK", "", "ok")));
    // Six header slots times three values make 18 fetches. Each must return -1, and the check of
    // zero connections afterwards shows that no bad header left the process.
    for (int slot : {3, 4, 6, 7, 9, 10}) {
        for (const std::string &value :
             {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
            TRequest request;
            request.SetValue(slot, value);
            EXPECT_EQ(fetch(request, server.url() + "/"), -1) << slot;
        }
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(InternetTest, PortWrittenInTheUrlIsUsed)
{
    // Every exchange of this file runs on an ephemeral port; this one checks the object too.
    RawServer server(answer(response("200 OK", "", "here")));
    TRequest request;
    ASSERT_EQ(fetch(request, "http://127.0.0.1:" + std::to_string(server.port()) + "/a"), 0);
    EXPECT_EQ(request.Response.GetContentText(), "here");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].starts_with("GET /a HTTP/1.1\r\n"));
}

// Letters outside ASCII in the path and query go on the request line percent-encoded as UTF-8, as
// browsers send them; escapes already written stay as they are.
TEST_F(InternetTest, NonAsciiInTheUrlIsPercentEncoded)
{
    RawServer server(answer(response("200 OK", "", "ok")));
    TRequest request;
    // The stored object in slot 1 keeps the raw bytes; only the request line on the wire is
    // encoded. The existing %41 must stay as it is, not become %2541, and the fragment after # is
    // dropped.
    ASSERT_EQ(fetch(request, server.url() + "/kurlar/d\xC3\xB6viz.xml?para=\xC5\x9F&x=%41#\xC3\xA7"), 0);
    EXPECT_EQ(request.GetValue(1), "/kurlar/d\xC3\xB6viz.xml?para=\xC5\x9F&x=%41#\xC3\xA7");
    ASSERT_EQ(server.requests().size(), 1u);
    // The hex digits of an escape may come in either case: both mean the same byte.
    std::string line = server.requests()[0].substr(0, server.requests()[0].find("\r\n"));
    // Upper-casing the whole line also upper-cases the path, which is why the expected line below
    // is written in capitals.
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(line, "GET /KURLAR/D%C3%B6VIZ.XML?PARA=%C5%9F&X=%41 HTTP/1.1");
}

TEST_F(InternetTest, HttpsInAnyCaseIsNeverFetchedInClear)
{
    RawServer server([](RawConnection &connection) {
        // The raw server records whatever bytes arrive within 2000ms and then replies in clear
        // text, which a TLS client cannot accept, so the fetch returns -1.
        connection.readSome(2000ms);
        connection.send(response("200 OK", "", "clear text"));
    });
    TRequest request;
    EXPECT_EQ(fetch(request, "HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/"), -1);
    EXPECT_TRUE(request.Secure);
    EXPECT_EQ(request.Response.GetContentText(), "");
    ASSERT_EQ(server.requests().size(), 1u);
    // The first bytes on the wire are a TLS handshake record, not a request line.
    ASSERT_FALSE(server.requests()[0].empty());
    EXPECT_EQ(server.requests()[0][0], '\x16');
}

TEST_F(InternetTest, ProxyFromTheEnvironmentIsUsed)
{
    RawServer proxy(answer(response("200 OK", "", "via proxy")));
    // A single RawServer plays the proxy, so any answer must have come through it.
    setenv("http_proxy", proxy.url().c_str(), 1);
    TRequest request;
    // Nothing listens on 127.0.0.2:9; only the proxy can answer.
    const int result = fetch(request, "http://127.0.0.2:9/kurlar/today.xml");
    // Unset before the expectations, so a failing check cannot leave the proxy set for later
    // tests.
    unsetenv("http_proxy");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request.Response.GetContentText(), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // Through a proxy, the request line carries the absolute URL instead of just the path.
    EXPECT_TRUE(proxy.requests()[0].starts_with("GET http://127.0.0.2:9/kurlar/today.xml HTTP/1.1\r\n"))
        << proxy.requests()[0];
}

TEST_F(InternetTest, HeadersTooLongForTheBufferLeaveRawHeadersEmpty)
{
    const std::string longHeader = "X-Long: " + std::string(9000, 'a') + "\r\n";
    // More than 9000 bytes of header follow the Set-Cookie line. The exchange still succeeds:
    // RawHeaders comes back empty, while the cookie value and the body are still captured.
    RawServer server(answer(response("200 OK", "Set-Cookie: k=v\r\n" + longHeader, "body")));
    TRequest request;
    EXPECT_EQ(fetch(request, server.url() + "/"), 0);
    EXPECT_EQ(request.Response.RawHeaders, "");
    EXPECT_EQ(request.Response.Values[4], "k=v");
    EXPECT_EQ(request.Response.GetContentText(), "body");
}

} // namespace
