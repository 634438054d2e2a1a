#include "platform/net/settings.h"

#include <mutex>

#include <curl/curl.h>

#include "platform/net/net.h"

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

GlobalInit::GlobalInit()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

GlobalInit::~GlobalInit()
{
    curl_global_cleanup();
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
