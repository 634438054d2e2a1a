// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

namespace testsupport {

class TestCertificates;

/// An ordinary HTTP (or https) server on 127.0.0.1 and an ephemeral port, in threads of its own
/// from construction to destruction, for tests that need a well-behaved server: routes, chunked
/// bodies, redirects, TLS. Tests that need exact bytes on the wire, stalls or resets use RawServer.
///
/// Every GET is recorded, then answered by the handler routed to its exact path or, for any other
/// target (a proxied request's whole URL included), by the server's answer (404 until set).
/// Routes and the answer may be changed while the server runs; a handler runs on one of the
/// server's threads.
class HttpServer
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    struct Request
    {
        std::string target; // as sent: a path with its query, or a whole URL through a proxy
        std::chrono::steady_clock::time_point at;
        int remotePort = 0; // the client's end of the connection it came over
    };

    /// A plain HTTP server.
    HttpServer();
    /// An https server presenting the certificates' server certificate.
    explicit HttpServer(const TestCertificates &certificates);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    /// Answers GET requests for exactly `path` with handler.
    void route(const std::string &path, Handler handler);
    /// Answers every request no route takes with handler.
    void setAnswer(Handler handler);
    /// Answers every request no route takes with this status and body.
    void answerWith(int status, std::string body, std::string type = "text/xml; charset=UTF-8");

    /// How many requests one connection may carry before the server closes it (5 unless set).
    void setKeepAliveMaxCount(std::size_t count);

    /// "http://127.0.0.1:<port>", or https.
    std::string baseUrl() const;
    /// baseUrl() followed by path ("/today.xml").
    std::string url(std::string_view path) const;
    std::uint16_t port() const { return m_port; }
    /// Every request received so far, in order.
    std::vector<Request> requests() const;

private:
    HttpServer(std::unique_ptr<httplib::Server> server, bool secure);
    void answer(const httplib::Request &request, httplib::Response &response);

    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler, std::less<>> m_routes;
    Handler m_answer;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace testsupport
