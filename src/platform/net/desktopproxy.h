// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <mutex>
#include <string>

// libproxy's factory, never defined here: only desktopproxy.cpp includes <proxy.h>.
struct pxProxyFactory_;

// The proxy a request goes through when the proxy variables name none: the one the desktop's
// settings (GNOME's, KDE's, a PAC file) give for its URL, read through libproxy.
namespace platform::net {

/// True when one of the variables that name a proxy (http_proxy, https_proxy, all_proxy, in
/// either case) is set and not empty. The variables then decide alone, through libcurl, and the
/// desktop is not asked. HTTP_PROXY counts although libcurl ignores it (any web server's CGI
/// environment can set it): it still says that proxies come from the variables here. no_proxy
/// does not count: it names no proxy. libcurl honours it on top of the desktop's answer.
bool proxyVariablesSet();

// Frees a libproxy factory (and so stops what it started).
struct ProxyFactoryDeleter
{
    void operator()(pxProxyFactory_ *factory) const;
};

/// The desktop's proxy settings for one session. libproxy is set up on the first lookup, on the
/// thread that makes it, and kept until this object goes: setting it up loads libproxy's modules
/// and, in a GNOME session, starts its settings helper process (a process of ours, stopped and
/// reaped when the factory is freed). Lookups from several threads take turns. The first object
/// of the process to set itself up takes the set-up prepareDesktopProxy() made, when there is one.
class DesktopProxy
{
public:
    DesktopProxy() = default;
    ~DesktopProxy();
    DesktopProxy(const DesktopProxy &) = delete;
    DesktopProxy &operator=(const DesktopProxy &) = delete;

    /// The proxy for url as libcurl's CURLOPT_PROXY takes it, or empty for a direct connection.
    /// Empty too when libproxy cannot be set up or gives nothing libcurl can use. Blocks while
    /// libproxy reads the settings (and fetches a PAC file, when the desktop names one).
    std::string proxyFor(const std::string &url);

private:
    std::mutex m_mutex;
    bool m_setUp = false;
    std::unique_ptr<pxProxyFactory_, ProxyFactoryDeleter> m_factory;
};

/// Sets libproxy up ahead of the first lookup, on the calling thread, when the proxy variables
/// name no proxy: loads its modules and, in a GNOME session, starts its settings helper, which
/// there takes some 60 ms; but looks no URL up (a lookup may fetch a PAC file). The first
/// DesktopProxy of the process to set itself up takes this set-up, waiting for it while it is
/// being made, and owns it from then on. Does nothing once a DesktopProxy has set itself up.
void prepareDesktopProxy();

/// The first entry of libproxy's answer (a list ended by a null pointer) that libcurl can use, as
/// CURLOPT_PROXY takes it: empty for "direct://", the entry itself for an http or https proxy,
/// a SOCKS proxy in libcurl's spelling ("socks://" and "socks5://" become "socks5h://", so the
/// proxy resolves names, as a desktop's SOCKS proxy is expected to). Entries of other kinds are
/// passed over; when none is left, empty.
std::string curlProxyOf(const char *const *proxies);

} // namespace platform::net
