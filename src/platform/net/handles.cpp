#include "platform/net/net.h"

#include <memory>

#include "platform/net/failure.h"
#include "platform/net/headers.h"
#include "platform/net/registry.h"
#include "platform/net/request.h"
#include "platform/net/url.h"

// The public calls of net.h on handles: each looks its handle up in the registry and hands the
// work to the object behind it.
namespace platform::net {

namespace {

struct Session : Object
{
};

struct Connection : Object
{
    std::string host;
    std::uint16_t port = 0;
};

} // namespace

Handle openSession()
{
    return guarded<Handle>(nullptr, [] { return enrol(std::make_unique<Session>()); });
}

bool closeHandle(Handle handle)
{
    return guarded(false, [&] {
        std::unique_ptr<Object> object = withdraw(handle);
        if (!object)
            return fail(Error::invalidHandle);
        // Destroyed outside the registry's lock: a request's clean-up talks to libcurl.
        object.reset();
        return true;
    });
}

Handle connect(Handle session, std::string_view host, std::uint16_t port,
               std::uint32_t /*context*/)
{
    return guarded<Handle>(nullptr, [&] {
        if (lookup<Session>(session) == nullptr)
            return failHandle(Error::invalidHandle);
        if (host.empty())
            return failHandle(Error::invalidUrl);
        auto connection = std::make_unique<Connection>();
        connection->host = host;
        connection->port = port;
        return enrol(std::move(connection));
    });
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t /*context*/)
{
    return guarded<Handle>(nullptr, [&] {
        const Connection *target = lookup<Connection>(connection);
        if (target == nullptr)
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
        return enrol(std::make_unique<Request>(std::move(url), std::move(verb), httpVersion,
                                               (flags & flagNoAutoRedirect) == 0));
    });
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    return guarded(false, [&] {
        Request *target = lookup<Request>(request);
        return target != nullptr ? target->send(headers, optional) : fail(Error::invalidHandle);
    });
}

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length,
               std::uint32_t &index)
{
    return guarded(false, [&] {
        const Request *target = lookup<Request>(request);
        return target != nullptr ? target->queryInfo(level, buffer, length, index)
                                 : fail(Error::invalidHandle);
    });
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    return guarded(false, [&] {
        Request *target = lookup<Request>(request);
        available = 0;
        return target != nullptr ? target->queryDataAvailable(available)
                                 : fail(Error::invalidHandle);
    });
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    return guarded(false, [&] {
        Request *target = lookup<Request>(request);
        read = 0;
        if (target == nullptr)
            return fail(Error::invalidHandle);
        if (buffer == nullptr && size > 0)
            return fail(Error::invalidParameter);
        return target->read(buffer, size, read);
    });
}

} // namespace platform::net
