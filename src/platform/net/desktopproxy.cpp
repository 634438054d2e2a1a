// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/desktopproxy.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include <proxy.h>

#include "platform/text/ascii.h"

namespace platform::net {

namespace {

// libproxy's answer: an array of strings ended by a null pointer, freed in one call.
struct ProxyListDeleter
{
    void operator()(char **proxies) const { px_proxy_factory_free_proxies(proxies); }
};
using ProxyList = std::unique_ptr<char *[], ProxyListDeleter>;

// An entry as libproxy spells it, and the scheme libcurl takes for it.
struct ProxyKind
{
    std::string_view scheme;
    std::string_view curlScheme;
};

constexpr ProxyKind usableKinds[] = {
    {"http", "http"},       {"https", "https"},     {"socks", "socks5h"}, {"socks5", "socks5h"},
    {"socks4", "socks4"},   {"socks4a", "socks4a"}, {"socks5h", "socks5h"},
};

// The set-up prepareDesktopProxy() makes, until the first DesktopProxy to set itself up takes
// it. Its lock is held while it is being made, so that a lookup arriving meanwhile waits for it
// instead of starting a second settings helper.
struct PreparedFactory
{
    std::mutex mutex;
    bool claimed = false; // a DesktopProxy has set itself up: nothing more is made ahead
    std::unique_ptr<pxProxyFactory_, ProxyFactoryDeleter> factory;
};

PreparedFactory &preparedFactory()
{
    static PreparedFactory prepared;
    return prepared;
}

std::unique_ptr<pxProxyFactory_, ProxyFactoryDeleter> claimPreparedFactory()
{
    PreparedFactory &prepared = preparedFactory();
    std::lock_guard lock(prepared.mutex);
    prepared.claimed = true;
    return std::move(prepared.factory);
}

} // namespace

bool proxyVariablesSet()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

std::string curlProxyOf(const char *const *proxies)
{
    for (const char *const *entry = proxies; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t mark = text.find("://");
        if (mark == std::string_view::npos)
            continue;
        const std::string_view scheme = text.substr(0, mark);
        const std::string_view rest = text.substr(mark + 3);
        if (text::equalsNoCase(scheme, "direct"))
            return {};
        if (rest.empty())
            continue;
        for (const ProxyKind &kind : usableKinds) {
            if (text::equalsNoCase(scheme, kind.scheme))
                return std::string(kind.curlScheme) + "://" + std::string(rest);
        }
    }
    return {};
}

void ProxyFactoryDeleter::operator()(pxProxyFactory_ *factory) const
{
    px_proxy_factory_free(factory);
}

void prepareDesktopProxy()
{
    if (proxyVariablesSet())
        return;
    PreparedFactory &prepared = preparedFactory();
    std::lock_guard lock(prepared.mutex);
    if (!prepared.claimed && !prepared.factory)
        prepared.factory.reset(px_proxy_factory_new());
}

DesktopProxy::~DesktopProxy() = default;

std::string DesktopProxy::proxyFor(const std::string &url)
{
    // libproxy's factory keeps caches and its modules' state: one lookup at a time.
    std::lock_guard lock(m_mutex);
    if (!m_setUp) {
        // Tried once: a factory that cannot be made now will not be made on the next request
        // either, and each attempt loads the modules again.
        m_setUp = true;
        m_factory = claimPreparedFactory();
        if (!m_factory)
            m_factory.reset(px_proxy_factory_new());
    }
    if (!m_factory)
        return {};
    const ProxyList proxies(px_proxy_factory_get_proxies(m_factory.get(), url.c_str()));
    return curlProxyOf(proxies.get());
}

} // namespace platform::net
