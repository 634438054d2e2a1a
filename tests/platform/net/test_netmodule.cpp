// The program's internet layer loaded as a module: every call reaches the module, loaded in the
// background or on first need, and a module that is missing or not this build's makes every call
// fail cleanly, with the reason on the standard error.
#include "platform/net/module.h"
#include "platform/net/net.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/httpserver.h"

using namespace std::chrono_literals;
namespace net = platform::net;

namespace {

// GETs path from server through the module's calls, over session; the body, or "failed: <error>".
std::string get(net::Handle session, const testsupport::HttpServer &server, const std::string &path)
{
    const net::UniqueHandle connection(net::connect(session, "127.0.0.1", server.port(), 0));
    const net::UniqueHandle request(net::openRequest(connection.get(), "GET", path, "HTTP/1.1", 0, 0));
    if (!request || !net::sendRequest(request.get(), {}, {}))
        return "failed: " + std::to_string(static_cast<unsigned>(net::lastError()));
    std::string body;
    char buffer[4096];
    std::size_t read = 0;
    while (net::readFile(request.get(), buffer, sizeof buffer, read) && read > 0)
        body.append(buffer, read);
    return body;
}

TEST(NetModule, CallsReachTheModuleLoadedInTheBackground)
{
    // Sessions opened before the module is loaded (as the window opens its own) do not load it,
    // nor does closing one unused.
    const net::UniqueHandle session(net::openSession());
    ASSERT_TRUE(session);
    const net::Handle unused = net::openSession();
    ASSERT_NE(unused, nullptr);
    EXPECT_NE(unused, session.get());
    EXPECT_TRUE(net::closeHandle(unused));
    EXPECT_FALSE(net::closeHandle(unused));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    EXPECT_FALSE(net::moduleLoaded());

    net::loadModuleInBackground();
    testsupport::HttpServer server;
    server.answerWith(200, "<Tarih_Date/>");
    EXPECT_EQ(get(session.get(), server, "/today.xml"), "<Tarih_Date/>");
    EXPECT_TRUE(net::moduleLoaded());
    const net::UniqueHandle later(net::openSession()); // the module's own, now
    EXPECT_EQ(get(later.get(), server, "/today.xml"), "<Tarih_Date/>");

    net::UrlParts parts;
    ASSERT_TRUE(net::crackUrl("https://www.tcmb.gov.tr:8443/kurlar/today.xml", parts));
    EXPECT_EQ(parts.host, "www.tcmb.gov.tr");
    EXPECT_EQ(parts.port, 8443);

    // The module's errors come back through lastError(), and its test settings reach it.
    EXPECT_FALSE(net::closeHandle(nullptr));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    server.setAnswer([](const httplib::Request &, httplib::Response &response) {
        std::this_thread::sleep_for(1500ms);
        response.set_content("late", "text/plain");
    });
    net::setTimeoutsForTesting(0ms, 200ms);
    EXPECT_EQ(get(session.get(), server, "/slow.xml"),
              "failed: " + std::to_string(static_cast<unsigned>(net::Error::timeout)));
    net::setTimeoutsForTesting(0ms, 0ms);
}

struct BadModule
{
    const char *name;
    const char *path;
    const char *message; // on the standard error
};

class NetModuleUnavailable : public testing::TestWithParam<BadModule>
{
};

// Each case runs in a process of its own, where the module has not been loaded yet.
TEST_P(NetModuleUnavailable, FailsEveryCallCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BadModule bad = GetParam();
    EXPECT_EXIT(
        {
            net::setModulePath(bad.path);
            // Opening a session needs no module yet; its first use does, and fails.
            const net::Handle session = net::openSession();
            const bool allFailed = session != nullptr &&
                                   net::connect(session, "127.0.0.1", 80, 0) == nullptr &&
                                   net::lastError() == net::Error::internalError &&
                                   net::closeHandle(session) && !net::closeHandle(reinterpret_cast<net::Handle>(1)) &&
                                   net::lastError() == net::Error::internalError && !net::moduleLoaded();
            std::exit(allFailed ? 0 : 1);
        },
        testing::ExitedWithCode(0), bad.message);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, NetModuleUnavailable,
    testing::Values(BadModule{"Missing", "/nonexistent/selvoran/libselvoran-net.so",
                              "cannot load the internet module: /nonexistent"},
                    BadModule{"WithoutCalls", SELVORAN_TEST_MODULE_WITHOUT_CALLS, "is not this build's internet module"},
                    BadModule{"OfAnotherBuild", SELVORAN_TEST_MODULE_OF_ANOTHER_BUILD,
                              "is not this build's internet module"},
                    BadModule{"NoPlaceGiven", "", "the internet module's place is not known"}),
    [](const testing::TestParamInfo<BadModule> &param) { return param.param.name; });

} // namespace

int main(int argc, char **argv)
{
    net::setModulePath(SELVORAN_NET_MODULE_PATH);
    const net::GlobalInit internetLayer;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
