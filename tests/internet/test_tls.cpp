#include "internet/internet.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/rawserver.h"

using namespace std::chrono_literals;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::response;

namespace {

// An https server on 127.0.0.1 whose certificate is issued by a CA made for this run, so only a
// client told to trust that CA accepts it.
class TlsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::filesystem::temp_directory_path() / ("selvoran-tls-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_dir);
        const std::string d = s_dir.string();
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script =
            "cd '" + d + "' && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
            "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Selvoran Test CA' && "
            "openssl req " + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile san.ext";
        s_ready = std::system(("( " + script + " ) >/dev/null 2>&1").c_str()) == 0;
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "openssl could not make the test certificates";
        platform::net::setTimeoutsForTesting(2000ms, 2000ms);
        ASSERT_TRUE(OpenInternetSession());
        m_server = std::make_unique<httplib::SSLServer>((s_dir / "server.pem").c_str(),
                                                        (s_dir / "server.key").c_str());
        m_server->Get("/rates.xml", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<Tarih_Date/>", "text/xml");
        });
        m_server->Get("/same", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(url("/rates.xml"));
        });
        m_server->Get("/down", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(m_downgradeTarget);
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(1ms);
    }

    void TearDown() override
    {
        if (m_server) {
            m_server->stop();
            m_thread.join();
        }
        platform::net::addCaCertificateForTesting("");
        platform::net::setTimeoutsForTesting(0ms, 0ms);
        CloseInternetSession();
    }

    std::string url(const std::string &path, const std::string &scheme = "https") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    static void trustTestCa() { platform::net::addCaCertificateForTesting((s_dir / "ca.pem").string()); }

    static inline std::filesystem::path s_dir;
    static inline bool s_ready = false;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_downgradeTarget;
};

int fetch(TRequest &request, const std::string &url)
{
    request.Prepare("GET", url);
    return request.Execute(InternetSession);
}

TEST_F(TlsTest, CertificateIsVerified)
{
    TRequest untrusted;
    EXPECT_EQ(fetch(untrusted, url("/rates.xml")), -1);
    EXPECT_EQ(untrusted.Response.GetContentText(), "");

    trustTestCa();
    for (const char *scheme : {"https", "HTTPS", "Https"}) {
        SCOPED_TRACE(scheme);
        TRequest trusted;
        EXPECT_EQ(fetch(trusted, url("/rates.xml", scheme)), 0);
        EXPECT_TRUE(trusted.Secure);
        EXPECT_EQ(trusted.Response.GetContentText(), "<Tarih_Date/>");
    }
}

TEST_F(TlsTest, RedirectsStayOnHttps)
{
    trustTestCa();
    RawServer plain([](RawConnection &connection) {
        while (connection.readRequest())
            connection.send(response("200 OK", "", "in clear"));
    });
    m_downgradeTarget = plain.url() + "/rates.xml";

    TRequest same;
    EXPECT_EQ(fetch(same, url("/same")), 0);
    EXPECT_EQ(same.Response.GetContentText(), "<Tarih_Date/>");

    TRequest down;
    EXPECT_EQ(fetch(down, url("/down")), -1);
    EXPECT_EQ(down.Response.GetContentText(), "");
    EXPECT_EQ(plain.connections(), 0);
}

} // namespace
