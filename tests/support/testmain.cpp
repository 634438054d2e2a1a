#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/net/net.h"

// The main of the network tests: owns libcurl's global initialisation like the program does,
// and keeps proxies of the surrounding environment out of tests that talk to 127.0.0.1.
int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    platform::net::GlobalInit curl;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
