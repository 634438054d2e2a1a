// Stand-ins for a wrong internet module: with OTHER_BUILD, a table of another shape; without it,
// no table at all.
#include "platform/net/calls.h"

#ifdef OTHER_BUILD
namespace {
const platform::net::Calls g_calls{sizeof(platform::net::Calls) - sizeof(void *), "0.0.0-other",
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
} // namespace

extern "C" __attribute__((visibility("default"))) const platform::net::Calls *selvoran_net_calls()
{
    return &g_calls;
}
#else
extern "C" __attribute__((visibility("default"))) int selvoran_net_something_else()
{
    return 0;
}
#endif
