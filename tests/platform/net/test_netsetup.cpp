// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The network layer's set-up made ahead of the first exchange, on threads of its own, while
// exchanges may already be starting on others.
#include "platform/net/net.h"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/networkenvironment.h"

namespace net = platform::net;
using testsupport::HttpServer;
using testsupport::TestCertificates;

namespace {

testsupport::NetworkTestEnvironment *g_network = nullptr;

// One https GET of path on the loopback server, read to its end; the body, or "<failed>".
std::string fetchOverTls(std::uint16_t port, const std::string &path)
{
    const net::UniqueHandle session(net::openSession());
    const net::UniqueHandle connection(net::connect(session.get(), "127.0.0.1", port, 0));
    const net::UniqueHandle request(
        net::openRequest(connection.get(), "GET", path, "HTTP/1.1", net::flagSecure, 0));
    if (!net::sendRequest(request.get(), {}, {}))
        return "<failed>";
    std::string body;
    char buffer[4096];
    for (;;) {
        std::size_t count = 0;
        if (!net::readFile(request.get(), buffer, sizeof buffer, count))
            return "<failed>";
        if (count == 0)
            return body;
        body.append(buffer, count);
    }
}

// The first exchanges of the process start while the background set-up (libcurl's global
// initialisation, the TLS library, the trust store, libproxy) is under way: each waits for the
// part it needs instead of making it a second time beside it, and all of them succeed. Under
// ThreadSanitizer this is the test of the hand-over.
TEST(NetSetUp, ExchangesStartedDuringTheBackgroundSetUpWaitForItAndSucceed)
{
    ASSERT_TRUE(TestCertificates::get().ready()) << "openssl could not make the test certificates";
    HttpServer server(TestCertificates::get());
    server.answerWith(200, "kurlar");
    net::addCaCertificateForTesting(TestCertificates::get().caFile());

    g_network->internetLayer().prepareInBackground();
    std::vector<std::future<std::string>> exchanges;
    for (int i = 0; i < 4; ++i)
        exchanges.push_back(std::async(std::launch::async, fetchOverTls, server.port(), "/today.xml"));
    g_network->internetLayer().prepareInBackground(); // a second call changes nothing
    for (std::future<std::string> &exchange : exchanges)
        EXPECT_EQ(exchange.get(), "kurlar");
    EXPECT_EQ(server.requests().size(), 4u);
    // A later exchange finds everything in place.
    EXPECT_EQ(fetchOverTls(server.port(), "/today.xml"), "kurlar");
}

} // namespace

int main(int argc, char **argv)
{
    testsupport::NetworkTestEnvironment network;
    g_network = &network;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
