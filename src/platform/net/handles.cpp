// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/net.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/desktopproxy.h"
#include "platform/net/failure.h"
#include "platform/net/headers.h"
#include "platform/net/multipool.h"
#include "platform/net/registry.h"
#include "platform/net/request.h"
#include "platform/net/settings.h"
#include "platform/net/url.h"

// The public calls of net.h on handles: each looks its handle up in the registry and hands the
// work to the object behind it.
namespace platform::net {

namespace {

// The session owns the desktop's proxy settings; its connections and their requests share them,
// so a request keeps them for as long as it lives, also after its session is closed.
// The session also keeps its exchanges' connections open for the next ones (MultiPool).
struct Session : Object
{
    std::shared_ptr<DesktopProxy> desktopProxy = std::make_shared<DesktopProxy>();
    std::shared_ptr<MultiPool> connections = std::make_shared<MultiPool>();
};

struct Connection : Object
{
    std::string host;
    std::uint16_t port = 0;
    std::shared_ptr<DesktopProxy> desktopProxy;
    std::shared_ptr<MultiPool> connections;
};

// Runs call on the request behind handle. The reference held here keeps the request alive for
// the length of the call, whatever closeHandle() does on another thread meanwhile.
template <class Call>
bool withRequest(Handle handle, Call call)
{
    const std::shared_ptr<Request> request = lookup<Request>(handle);
    if (!request)
        return fail(Error::invalidHandle);
    const Request::Drive drive(*request);
    if (!drive)
        return fail(Error::wrongState);
    return call(*request);
}

} // namespace

Handle openSession()
{
    return guarded<Handle>(nullptr, [] { return enrol(std::make_shared<Session>()); });
}

bool closeHandle(Handle handle)
{
    return guarded(false, [&] {
        std::shared_ptr<Object> object = withdraw(handle);
        if (!object)
            return fail(Error::invalidHandle);
        // A call on another thread may still hold the object: close() ends its wait, and the
        // object is destroyed when that call lets go of it. When none does, it goes here, outside
        // the registry's lock: a request's clean-up talks to libcurl.
        object->close();
        object.reset();
        return true;
    });
}

Handle connect(Handle session, std::string_view host, std::uint16_t port,
               std::uint32_t /*context*/)
{
    return guarded<Handle>(nullptr, [&] {
        const std::shared_ptr<const Session> owner = lookup<Session>(session);
        if (!owner)
            return failHandle(Error::invalidHandle);
        if (host.empty())
            return failHandle(Error::invalidUrl);
        auto connection = std::make_shared<Connection>();
        connection->host = host;
        connection->port = port;
        connection->desktopProxy = owner->desktopProxy;
        connection->connections = owner->connections;
        return enrol(std::move(connection));
    });
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t /*context*/)
{
    return guarded<Handle>(nullptr, [&] {
        const std::shared_ptr<const Connection> target = lookup<Connection>(connection);
        if (!target)
            return failHandle(Error::invalidHandle);
        long httpVersion = CURL_HTTP_VERSION_1_1;
        if (version == "HTTP/1.0")
            httpVersion = CURL_HTTP_VERSION_1_0;
        else if (!version.empty() && version != "HTTP/1.1")
            return failHandle(Error::invalidParameter);
        std::string verb = method.empty() ? std::string("GET") : std::string(method);
        if (!isToken(verb))
            return failHandle(Error::invalidParameter);
        std::string url;
        if (!requestUrl(target->host, target->port, (flags & flagSecure) != 0, object, url))
            return Handle{nullptr};
        setUpCurl(); // the request's handles are libcurl's
        return enrol(std::make_shared<Request>(std::move(url), std::move(verb), httpVersion,
                                               (flags & flagNoAutoRedirect) == 0,
                                               target->desktopProxy,
                                               (flags & flagKeepAlive) != 0 ? target->connections : nullptr));
    });
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    return guarded(false, [&] {
        return withRequest(request,
                           [&](Request &target) { return target.send(headers, optional); });
    });
}

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length,
               std::uint32_t &index)
{
    return guarded(false, [&] {
        return withRequest(request, [&](const Request &target) {
            return target.queryInfo(level, buffer, length, index);
        });
    });
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    return guarded(false, [&] {
        available = 0;
        return withRequest(request,
                           [&](Request &target) { return target.queryDataAvailable(available); });
    });
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    return guarded(false, [&] {
        read = 0;
        return withRequest(request, [&](Request &target) {
            if (buffer == nullptr && size > 0)
                return fail(Error::invalidParameter);
            return target.read(buffer, size, read);
        });
    });
}

} // namespace platform::net
