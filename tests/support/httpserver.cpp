// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/httpserver.h"

#include <stdexcept>
#include <utility>

#include "support/certificates.h"

namespace testsupport {

namespace {

// The answer until setAnswer: status 404 and an empty body.
void notFound(const httplib::Request &, httplib::Response &response)
{
    response.status = 404;
}

} // namespace

HttpServer::HttpServer() : HttpServer(std::make_unique<httplib::Server>(), false)
{
}

HttpServer::HttpServer(const TestCertificates &certificates)
    : HttpServer(std::make_unique<httplib::SSLServer>(certificates.certificateFile().c_str(),
                                                      certificates.keyFile().c_str()),
                 true)
{
}

HttpServer::HttpServer(std::unique_ptr<httplib::Server> server, bool secure)
    : m_server(std::move(server)), m_secure(secure), m_answer(notFound)
{
    // An SSLServer is not valid when its certificate or key could not be loaded.
    if (!m_server->is_valid())
        throw std::runtime_error("loopback HTTP server: the certificate or key could not be loaded");
    // One catch-all GET pattern; the dispatch happens in answer() under the mutex, so routes and
    // the answer can change while the server runs.
    m_server->Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        answer(request, response);
    });
    // Listens on loopback only, on a port the system picks; a port of 0 or below means none was
    // bound.
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("loopback HTTP server: no port to listen on");
    m_port = static_cast<std::uint16_t>(port);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Until the loop runs, stop() would find nothing to stop and the destructor would wait forever.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer()
{
    // stop() ends the listen loop first; join() would otherwise wait forever.
    m_server->stop();
    m_thread.join();
}

void HttpServer::route(const std::string &path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // A second route for the same path replaces the first.
    m_routes[path] = std::move(handler);
}

void HttpServer::setKeepAliveMaxCount(std::size_t count)
{
    m_server->set_keep_alive_max_count(count);
}

void HttpServer::setAnswer(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_answer = std::move(handler);
}

void HttpServer::answerWith(int status, std::string body, std::string type)
{
    // Body and type are moved into the handler, which owns them, so type.c_str() stays valid each
    // time it runs.
    setAnswer([status, body = std::move(body), type = std::move(type)](const httplib::Request &,
                                                                        httplib::Response &response) {
        response.status = status;
        response.set_content(body, type.c_str());
    });
}

std::string HttpServer::baseUrl() const
{
    return (m_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
}

std::string HttpServer::url(std::string_view path) const
{
    return baseUrl().append(path);
}

std::vector<HttpServer::Request> HttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller can go through it while more requests come in.
    return m_requests;
}

void HttpServer::answer(const httplib::Request &request, httplib::Response &response)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before its handler runs, so a request whose handler blocks is already counted;
        // routes match request.path, which has no query.
        m_requests.push_back({request.target, std::chrono::steady_clock::now(), request.remote_port});
        const auto route = m_routes.find(request.path);
        handler = route != m_routes.end() ? route->second : m_answer;
    }
    // The handler is copied under the lock and called outside it, so a slow handler does not block
    // other requests, and a handler may call route() or setAnswer() itself.
    handler(request, response);
}

} // namespace testsupport
