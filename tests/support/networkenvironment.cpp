// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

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
    // With no proxy variable set, the network layer asks the desktop's settings through
    // libproxy. Pointed at a folder that cannot exist, libproxy loads none of its desktop modules
    // and answers "direct" for every URL, whatever desktop the tests run in.
    setenv("PX_MODULE_PATH", noDesktopProxyModules, 1);
    // Initialised last, on a process already set up, as in the program's own main.
    m_internetLayer.emplace();
}

} // namespace testsupport
