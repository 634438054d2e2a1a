#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/net.h"

// The table of calls the internet module hands to the program that loads it: one entry per
// public call of net.h, and the module's own start and end. The program and the module are built
// together; a table of another shape (another build) is refused.
namespace platform::net {

struct Calls
{
    std::size_t size; ///< sizeof(Calls) in the module's build
    const char *version; ///< the module's build version

    void (*start)();  ///< the library stack's process-wide initialisation
    void (*finish)(); ///< its clean-up, after the last call
    /// Work the first exchange would otherwise do while the user waits (the TLS library's set-up
    /// and reading the trust store); safe to skip.
    void (*warmUp)();

    Handle (*openSession)();
    bool (*closeHandle)(Handle handle);
    bool (*crackUrl)(std::string_view url, UrlParts &parts);
    Handle (*connect)(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context);
    Handle (*openRequest)(Handle connection, std::string_view method, std::string_view object,
                          std::string_view version, std::uint32_t flags, std::uint32_t context);
    bool (*sendRequest)(Handle request, std::string_view headers, std::string_view optional);
    bool (*queryInfo)(Handle request, InfoLevel level, char *buffer, std::size_t &length,
                      std::uint32_t &index);
    bool (*queryDataAvailable)(Handle request, std::size_t &available);
    bool (*readFile)(Handle request, char *buffer, std::size_t size, std::size_t &read);
    Error (*lastError)();
    void (*setTimeoutsForTesting)(std::chrono::milliseconds connect, std::chrono::milliseconds idle,
                                  std::chrono::milliseconds exchange);
    void (*addCaCertificateForTesting)(const std::string &pemFile);
};

} // namespace platform::net

/// The module's one exported symbol.
#define SELVORAN_NET_CALLS_SYMBOL "selvoran_net_calls"
