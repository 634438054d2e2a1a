// The internet module: this layer's calls, built with libcurl and libproxy into a shared object of
// their own that the program loads once its window is up. Only the table of calls is exported;
// every other symbol stays inside, so nothing here can stand in for the program's own.
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "platform/net/calls.h"

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

namespace platform::net {
namespace {

std::optional<GlobalInit> g_globalInit;

void start()
{
    g_globalInit.emplace();
}

void finish()
{
    g_globalInit.reset();
}

// A transfer handle set up for https makes the TLS library load its configuration, error texts
// and algorithms, which the first exchange would otherwise do while the user waits.
void warmUp()
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (easy)
        curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
}

constexpr Calls g_calls{
    sizeof(Calls),
    SELVORAN_VERSION,
    &start,
    &finish,
    &warmUp,
    &openSession,
    &closeHandle,
    &crackUrl,
    &connect,
    &openRequest,
    &sendRequest,
    &queryInfo,
    &queryDataAvailable,
    &readFile,
    &lastError,
    &setTimeoutsForTesting,
    &addCaCertificateForTesting,
};

} // namespace
} // namespace platform::net

extern "C" __attribute__((visibility("default"))) const platform::net::Calls *selvoran_net_calls()
{
    return &platform::net::g_calls;
}
