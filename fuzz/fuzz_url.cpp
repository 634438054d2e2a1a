// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes typed into the URL box -> CrackURL, TRequest::Prepare, and the internet layer's building
// of the request (connect and openRequest make no traffic). Checks that the parts, Secure and
// the port agree with each other and with the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internet/internet.h"
#include "platform/net/net.h"

namespace net = platform::net;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool equalsNoCase(const std::string &a, const char *b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != other[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static net::GlobalInit curl;
    static net::Handle session = net::openSession();
    const std::string url(reinterpret_cast<const char *>(data), size);

    TURLComponentStrings parts;
    const bool cracked = CrackURL(url, parts);
    if (cracked) {
        check(!parts.Scheme.empty() && !parts.Host.empty());
        check(parts.Extra.empty() || parts.Extra.front() == '?' || parts.Extra.front() == '#');
    } else {
        check(parts.Scheme.empty() && parts.Host.empty() && parts.Path.empty() && parts.Extra.empty());
    }

    TRequest request;
    request.Prepare("GET", url);
    check(request.GetValue(2) == "GET");
    check(request.GetValue(8) == "HTTP/1.1");
    check(request.GetValue(0) == parts.Host);
    check(request.GetValue(1) == parts.Path + parts.Extra);
    check(request.Secure == (cracked && equalsNoCase(parts.Scheme, "https")));
    if (!cracked)
        check(request.Port == 0);

    // The layer builds the URL it will fetch from the slots; this must never misbehave, whatever
    // the slots hold, and must make no traffic.
    const std::uint16_t port = request.Port != 0 ? request.Port : request.Secure ? 443 : 80;
    const net::Handle connection = net::connect(session, request.GetValue(0), port, 0);
    check((connection != nullptr) == !request.GetValue(0).empty());
    if (connection != nullptr) {
        std::uint32_t flags = net::flagHyperlink;
        if (request.Secure)
            flags |= net::flagSecure;
        const net::Handle handle =
            net::openRequest(connection, "GET", request.GetValue(1), request.GetValue(8), flags, 0);
        if (handle != nullptr)
            check(net::closeHandle(handle));
        check(net::closeHandle(connection));
    }
    return 0;
}
