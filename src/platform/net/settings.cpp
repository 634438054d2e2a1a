// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/settings.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include <curl/curl.h>

#include "platform/net/desktopproxy.h"
#include "platform/net/net.h"
#include "platform/net/truststore.h"

namespace platform::net {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds defaultConnectTimeout{30000};
constexpr milliseconds defaultIdleTimeout{30000};
// A server that trickles a byte now and then never trips the idle timeout: no exchange may take
// longer than this in all, so the window that waits for it is never blocked for good.
constexpr milliseconds defaultExchangeLimit{120000};

std::mutex g_settingsMutex;
Settings g_settings{defaultConnectTimeout, defaultIdleTimeout, defaultExchangeLimit, {}};

} // namespace

Settings currentSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

namespace {

// libcurl's global initialisation, made at most once in the process.
std::once_flag g_curlSetUpOnce;
std::atomic<bool> g_curlSetUp{false};

} // namespace

void setUpCurl()
{
    // call_once makes a second caller wait until the first one's initialisation has ended.
    std::call_once(g_curlSetUpOnce, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        g_curlSetUp = true;
    });
}

GlobalInit::GlobalInit() = default;

GlobalInit::~GlobalInit()
{
    // The set-up threads use libcurl's and OpenSSL's state, which the clean-up below tears down.
    if (m_tls.joinable())
        m_tls.join();
    if (m_desktopProxy.joinable())
        m_desktopProxy.join();
    if (g_curlSetUp)
        curl_global_cleanup();
}

void GlobalInit::prepareInBackground()
{
    if (m_tls.joinable() || m_desktopProxy.joinable())
        return;
    try {
        m_tls = std::jthread([] {
            setUpCurl();
            prepareTls();
        });
        // libproxy's set-up (in a GNOME session it starts a settings helper, some 60 ms) does not
        // wait for the TLS library's.
        m_desktopProxy = std::jthread(prepareDesktopProxy);
    } catch (const std::system_error &) {
        // No thread to spare: the first exchange makes the set-up itself.
    }
}

void setTimeoutsForTesting(milliseconds connect, milliseconds idle, milliseconds exchange)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings.connectTimeout = connect.count() > 0 ? connect : defaultConnectTimeout;
    g_settings.idleTimeout = idle.count() > 0 ? idle : defaultIdleTimeout;
    g_settings.exchangeLimit = exchange.count() > 0 ? exchange : defaultExchangeLimit;
}

void addCaCertificateForTesting(const std::string &pemFile)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings.caFile = pemFile;
}

} // namespace platform::net
