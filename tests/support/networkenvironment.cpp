#include "support/networkenvironment.h"

#include <csignal>
#include <cstdlib>

namespace testsupport {

NetworkTestEnvironment::NetworkTestEnvironment()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    // Initialised last, on a process already set up, as in the program's own main.
    m_internetLayer.emplace();
}

} // namespace testsupport
