// The program's internet layer in the internet helper: every call reaches the helper, started in
// the background or on first need, in a process of its own; a call blocked in it ends when
// another thread closes its handle; an idle helper is stopped and the next call starts another;
// a helper that ends in the middle of a call fails that call; and a helper that is missing or not
// this build's makes every call fail cleanly, with the reason on the standard error.
#include "platform/net/helper.h"
#include "platform/net/net.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/httpserver.h"
#include "support/rawserver.h"

using namespace std::chrono_literals;
namespace net = platform::net;

namespace {

std::string failure()
{
    return "failed: " + std::to_string(static_cast<unsigned>(net::lastError()));
}

std::string failure(net::Error error)
{
    return "failed: " + std::to_string(static_cast<unsigned>(error));
}

// GETs path from the server on port through the front's calls, over session; the body, or
// "failed: <error>".
std::string get(net::Handle session, std::uint16_t port, const std::string &path)
{
    const net::UniqueHandle connection(net::connect(session, "127.0.0.1", port, 0));
    const net::UniqueHandle request(net::openRequest(connection.get(), "GET", path, "HTTP/1.1", 0, 0));
    if (!request || !net::sendRequest(request.get(), {}, {}))
        return failure();
    std::string body;
    char buffer[4096];
    std::size_t read = 0;
    while (net::readFile(request.get(), buffer, sizeof buffer, read)) {
        if (read == 0)
            return body;
        body.append(buffer, read);
    }
    return failure();
}

bool mapped(const std::string &library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// A server that reads the request and never answers, until it is destroyed.
testsupport::RawServer silentServer()
{
    return testsupport::RawServer([](testsupport::RawConnection &connection) {
        connection.readRequest();
        connection.stall();
    });
}

TEST(NetHelper, CallsReachTheHelperStartedInTheBackground)
{
    // Sessions opened before the helper runs (as the window opens its own) do not start it, nor
    // does closing one unused.
    const net::UniqueHandle session(net::openSession());
    ASSERT_TRUE(session);
    const net::Handle unused = net::openSession();
    ASSERT_NE(unused, nullptr);
    EXPECT_NE(unused, session.get());
    EXPECT_TRUE(net::closeHandle(unused));
    EXPECT_FALSE(net::closeHandle(unused));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    EXPECT_FALSE(net::helperRunning());

    net::startHelperInBackground();
    testsupport::HttpServer server;
    server.answerWith(200, "<Tarih_Date/>");
    EXPECT_EQ(get(session.get(), server.port(), "/today.xml"), "<Tarih_Date/>");
    ASSERT_TRUE(net::helperRunning());
    EXPECT_NE(net::helperProcessForTesting(), ::getpid());
    // The exchange went through libcurl, but not in this process.
    EXPECT_FALSE(mapped("libcurl"));
    EXPECT_FALSE(mapped("libproxy"));
    const net::UniqueHandle later(net::openSession());
    EXPECT_EQ(get(later.get(), server.port(), "/today.xml"), "<Tarih_Date/>");

    net::UrlParts parts;
    ASSERT_TRUE(net::crackUrl("https://www.tcmb.gov.tr:8443/kurlar/today.xml?x=1", parts));
    EXPECT_EQ(parts.scheme, "https");
    EXPECT_EQ(parts.host, "www.tcmb.gov.tr");
    EXPECT_EQ(parts.port, 8443);
    EXPECT_EQ(parts.path, "/kurlar/today.xml");
    EXPECT_EQ(parts.extra, "?x=1");
    EXPECT_FALSE(net::crackUrl("not a url", parts));
    EXPECT_EQ(parts.host, "www.tcmb.gov.tr"); // untouched

    // Response heads come back whole, a buffer too small is told the size it needs.
    {
        const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", server.port(), 0));
        const net::UniqueHandle request(net::openRequest(connection.get(), "GET", "/a", "", 0, 0));
        ASSERT_TRUE(net::sendRequest(request.get(), "Accept: text/xml\r\n", {}));
        char status[4];
        std::size_t length = sizeof status;
        std::uint32_t index = 0;
        ASSERT_TRUE(net::queryInfo(request.get(), net::InfoLevel::statusCode, status, length, index));
        EXPECT_EQ(std::string(status), "200");
        EXPECT_EQ(length, 3u);
        char small[8];
        length = sizeof small;
        index = 0;
        EXPECT_FALSE(net::queryInfo(request.get(), net::InfoLevel::rawHeadersCrlf, small, length, index));
        EXPECT_EQ(net::lastError(), net::Error::insufficientBuffer);
        std::string head(length + 1, '\0');
        std::size_t headLength = head.size();
        ASSERT_TRUE(net::queryInfo(request.get(), net::InfoLevel::rawHeadersCrlf, head.data(), headLength, index));
        EXPECT_EQ(headLength + 1, length) << "the size needed counts the terminating zero";
        EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
        std::size_t available = 0;
        ASSERT_TRUE(net::queryDataAvailable(request.get(), available));
        EXPECT_EQ(available, std::string("<Tarih_Date/>").size());
    }

    // The helper's errors come back through lastError(), and the test settings reach it.
    EXPECT_FALSE(net::closeHandle(nullptr));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    EXPECT_EQ(net::openRequest(session.get(), "GET", "/", "", 0, 0), nullptr); // a session is no connection
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
    const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", server.port(), 0));
    EXPECT_EQ(net::openRequest(connection.get(), "GET", "/", "HTTP/2", 0, 0), nullptr);
    EXPECT_EQ(net::lastError(), net::Error::invalidParameter);
    const testsupport::RawServer silent = silentServer();
    net::setTimeoutsForTesting(0ms, 200ms);
    EXPECT_EQ(get(session.get(), silent.port(), "/slow.xml"), failure(net::Error::timeout));
    net::setTimeoutsForTesting(0ms, 0ms);
}

// Reads the body in pieces of `piece` bytes: the bytes read, and the error that ended the body
// (none at its end).
std::pair<std::string, net::Error> readInPieces(net::Handle request, std::size_t piece)
{
    std::string body;
    std::vector<char> buffer(piece);
    for (;;) {
        std::size_t available = 0;
        if (!net::queryDataAvailable(request, available))
            return {body, net::lastError()};
        std::size_t read = 0;
        if (!net::readFile(request, buffer.data(), buffer.size(), read))
            return {body, net::lastError()};
        if (read == 0)
            return {body, net::Error::none};
        if (available == 0 || read > piece)
            return {body + " (wrong sizes)", net::Error::internalError};
        body.append(buffer.data(), read);
    }
}

// The front takes a body from the helper in large pieces and hands it on in the caller's: every
// byte arrives once and in order, and a body cut short still gives every byte before the cut,
// then the error.
TEST(NetHelper, BodiesCrossWholeWhateverTheCallersPieces)
{
    const std::string body = testsupport::RawServer::body(300000);
    const testsupport::RawServer whole(testsupport::answer(testsupport::response("200 OK", "", body)));
    const testsupport::RawServer cut([](testsupport::RawConnection &connection) {
        connection.readRequest();
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n");
        connection.sendPattern(0, 100000);
        connection.pause(100ms);
        connection.reset();
    });
    const net::UniqueHandle session(net::openSession());
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{8192}, std::size_t{1} << 20}) {
        for (const testsupport::RawServer *server : {&whole, &cut}) {
            const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", server->port(), 0));
            const net::UniqueHandle request(net::openRequest(connection.get(), "GET", "/", "", 0, 0));
            ASSERT_TRUE(net::sendRequest(request.get(), {}, {})) << static_cast<unsigned>(net::lastError());
            const auto [read, error] = readInPieces(request.get(), piece);
            if (server == &whole) {
                EXPECT_EQ(error, net::Error::none) << piece;
                EXPECT_TRUE(read == body) << piece << ": " << read.size() << " bytes";
            } else {
                EXPECT_NE(error, net::Error::none) << piece;
                EXPECT_TRUE(read == body.substr(0, 100000)) << piece << ": " << read.size() << " bytes";
            }
        }
    }
}

TEST(NetHelper, ClosingAHandleEndsACallBlockedOnAnotherThread)
{
    const net::UniqueHandle session(net::openSession());
    const testsupport::RawServer silent = silentServer();
    const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", silent.port(), 0));
    const net::Handle request = net::openRequest(connection.get(), "GET", "/today.xml", "", 0, 0);
    ASSERT_NE(request, nullptr);
    auto sent = std::async(std::launch::async, [request] {
        const bool ok = net::sendRequest(request, {}, {});
        return ok ? std::string("sent") : failure();
    });
    ASSERT_TRUE(waitFor([&silent] { return !silent.requests().empty(); }));
    EXPECT_EQ(sent.wait_for(100ms), std::future_status::timeout);
    EXPECT_TRUE(net::closeHandle(request));
    ASSERT_EQ(sent.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(sent.get(), failure(net::Error::cancelled));
    EXPECT_FALSE(net::closeHandle(request));
    EXPECT_EQ(net::lastError(), net::Error::invalidHandle);
}

TEST(NetHelper, AnIdleHelperIsStoppedAndTheNextCallStartsAnother)
{
    net::setHelperIdleTimeForTesting(100ms);
    testsupport::HttpServer server;
    server.answerWith(200, "<Tarih_Date/>");
    const net::UniqueHandle session(net::openSession());
    ASSERT_EQ(get(session.get(), server.port(), "/today.xml"), "<Tarih_Date/>");
    const pid_t first = net::helperProcessForTesting();
    ASSERT_NE(first, 0);
    {
        // An open connection keeps it.
        const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", server.port(), 0));
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(net::helperProcessForTesting(), first);
    }
    ASSERT_TRUE(waitFor([] { return !net::helperRunning(); }));
    EXPECT_TRUE(waitFor([first] { return !processExists(first); })) << "stopped and reaped";
    // The session carries on in the next helper.
    EXPECT_EQ(get(session.get(), server.port(), "/today.xml"), "<Tarih_Date/>");
    EXPECT_NE(net::helperProcessForTesting(), first);
    net::setHelperIdleTimeForTesting(20s);
}

TEST(NetHelper, AHelperEndingInACallFailsItAndTheNextCallStartsAnother)
{
    const net::UniqueHandle session(net::openSession());
    const testsupport::RawServer silent = silentServer();
    const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", silent.port(), 0));
    const net::UniqueHandle request(net::openRequest(connection.get(), "GET", "/today.xml", "", 0, 0));
    ASSERT_TRUE(request);
    const pid_t helper = net::helperProcessForTesting();
    ASSERT_NE(helper, 0);
    auto sent = std::async(std::launch::async, [&request] {
        const bool ok = net::sendRequest(request.get(), {}, {});
        return ok ? std::string("sent") : failure();
    });
    ASSERT_TRUE(waitFor([&silent] { return !silent.requests().empty(); }));
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    ASSERT_EQ(sent.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(sent.get(), failure(net::Error::internalError));
    // Its handles are of no more use, but close.
    char buffer[16];
    std::size_t read = 0;
    EXPECT_FALSE(net::readFile(request.get(), buffer, sizeof buffer, read));
    EXPECT_EQ(net::lastError(), net::Error::internalError);
    testsupport::HttpServer server;
    server.answerWith(200, "<Tarih_Date/>");
    EXPECT_EQ(get(session.get(), server.port(), "/today.xml"), "<Tarih_Date/>");
    EXPECT_NE(net::helperProcessForTesting(), helper);
}

struct BadHelper
{
    const char *name;
    std::string (*path)(); // made in the test's own process
    const char *message;   // on the standard error
};

// A program that greets as a helper of another build would.
std::string helperOfAnotherBuild()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("selvoran-other-helper-" + std::to_string(::getpid()));
    std::ofstream(path) << "#!/usr/bin/python3\n"
                           "import os, struct, time\n"
                           "os.write(3, struct.pack('=I', 11) + b'0.0.0-other')\n"
                           "time.sleep(5)\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

class NetHelperUnavailable : public testing::TestWithParam<BadHelper>
{
};

// Each case runs in a process of its own, where no helper has been started yet.
TEST_P(NetHelperUnavailable, FailsEveryCallCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BadHelper bad = GetParam();
    EXPECT_EXIT(
        {
            const std::string path = bad.path();
            net::setHelperPath(path);
            // Opening a session needs no helper yet; its first use does, and fails.
            const net::Handle session = net::openSession();
            net::UrlParts parts;
            const bool allFailed = session != nullptr && net::connect(session, "127.0.0.1", 80, 0) == nullptr &&
                                   net::lastError() == net::Error::internalError &&
                                   !net::crackUrl("http://127.0.0.1/", parts) &&
                                   net::lastError() == net::Error::internalError && net::closeHandle(session) &&
                                   !net::helperRunning();
            if (path.find("selvoran-other-helper-") != std::string::npos)
                std::filesystem::remove(path);
            std::exit(allFailed ? 0 : 1);
        },
        testing::ExitedWithCode(0), bad.message);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, NetHelperUnavailable,
    testing::Values(BadHelper{"Missing", [] { return std::string("/nonexistent/selvoran/selvoran-net"); },
                              "cannot start the internet helper /nonexistent/selvoran/selvoran-net: No such file"},
                    BadHelper{"NotAHelper", [] { return std::string("/bin/true"); },
                              "/bin/true is not this build's internet helper"},
                    BadHelper{"OfAnotherBuild", helperOfAnotherBuild, "is not this build's internet helper"},
                    BadHelper{"NoPlaceGiven", [] { return std::string(); }, "the internet helper's place is not known"}),
    [](const testing::TestParamInfo<BadHelper> &param) { return param.param.name; });

} // namespace

int main(int argc, char **argv)
{
    net::setHelperPath(SELVORAN_NET_HELPER_PATH);
    const net::GlobalInit internetLayer;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
