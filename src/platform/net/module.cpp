// The internet module: this layer's calls, built with libcurl and libproxy into a shared object of
// their own that the program loads once its window is up. Only the table of calls is exported;
// every other symbol stays inside, so nothing here can stand in for the program's own.
#include <optional>

#include "platform/net/calls.h"
#include "platform/net/truststore.h"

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

void warmUp()
{
    prepareTls();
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
