// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "internet/internet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include "platform/net/truststore.h"
#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/rawserver.h"

using namespace std::chrono_literals;
using testsupport::answer;
using testsupport::HttpServer;
using testsupport::RawServer;
using testsupport::response;
using testsupport::TestCertificates;

namespace {

// An https server on 127.0.0.1 whose certificate is issued by a CA made for this run, so only a
// client told to trust that CA accepts it.
class TlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestCertificates::get().ready()) << "openssl could not make the test certificates";
        platform::net::setTimeoutsForTesting(2000ms, 2000ms);
        ASSERT_TRUE(OpenInternetSession());
        m_server = std::make_unique<HttpServer>(TestCertificates::get());
        m_server->route("/rates.xml", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<Tarih_Date/>", "text/xml");
        });
        m_server->route("/same", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(url("/rates.xml"));
        });
    }

    void TearDown() override
    {
        m_server.reset();
        platform::net::addCaCertificateForTesting("");
        platform::net::setTimeoutsForTesting(0ms, 0ms);
        CloseInternetSession();
    }

    std::string url(const std::string &path, const std::string &scheme = "https") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_server->port()) + path;
    }

    static void trustTestCa() { platform::net::addCaCertificateForTesting(TestCertificates::get().caFile()); }

    std::unique_ptr<HttpServer> m_server;
};

// Unsets environment variables for its life, and puts back what the environment running the tests
// had.
class VariablesUnset
{
public:
    VariablesUnset(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            const char *value = std::getenv(name);
            m_before.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~VariablesUnset()
    {
        for (const auto &[name, value] : m_before) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    VariablesUnset(const VariablesUnset &) = delete;
    VariablesUnset &operator=(const VariablesUnset &) = delete;

private:
    std::vector<std::pair<const char *, std::optional<std::string>>> m_before;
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

// A user's own trust store, named through OpenSSL's SSL_CERT_FILE, is the one that decides; with
// it gone the system's decides again.
TEST_F(TlsTest, TrustStoreFromOpenSslVariable)
{
    ::setenv("SSL_CERT_FILE", TestCertificates::get().caFile().c_str(), 1);
    TRequest trusted;
    const int result = fetch(trusted, url("/rates.xml"));
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(trusted.Response.GetContentText(), "<Tarih_Date/>");

    TRequest untrusted;
    EXPECT_EQ(fetch(untrusted, url("/rates.xml")), -1);
}

// The trusted certificates are read once for all exchanges, and again as soon as their file
// changes: a certificate taken out of it is not trusted any more, one put back is.
TEST_F(TlsTest, TrustStoreReadAgainWhenItsFileChanges)
{
    const std::filesystem::path trusted = std::filesystem::temp_directory_path() /
                                          ("selvoran-trust-" + std::to_string(::getpid()) + ".pem");
    const auto write = [&trusted](const std::string &text) {
        std::ofstream(trusted, std::ios::binary | std::ios::trunc) << text;
    };
    std::ifstream caFile(TestCertificates::get().caFile(), std::ios::binary);
    const std::string ca((std::istreambuf_iterator<char>(caFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(ca.empty());
    platform::net::addCaCertificateForTesting(trusted.string());

    const std::pair<std::string, int> steps[] = {{ca, 0}, {ca, 0}, {"", -1}, {ca, 0}};
    for (const auto &[content, expected] : steps) {
        write(content);
        TRequest request;
        EXPECT_EQ(fetch(request, url("/rates.xml")), expected) << content.size() << " bytes trusted";
    }
    std::filesystem::remove(trusted);
}

// The certificates the handshake needs, looked up by subject hash in a folder: the system's own
// (Debian's /etc/ssl/certs) when no variable names another. Nothing is read before a handshake,
// and a handshake reads its authority alone; an authority found in the folder that SSL_CERT_DIR
// names is trusted, and one missing from it is not.
TEST_F(TlsTest, TrustedFolderIsReadAsHandshakesNeedIt)
{
    const VariablesUnset unset{"SSL_CERT_FILE", "SSL_CERT_DIR"};
    const auto certificatesIn = [](const std::shared_ptr<x509_store_st> &store) {
        return store ? sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())) : -1;
    };
    EXPECT_EQ(certificatesIn(platform::net::sharedTrustStore(platform::net::trustSources({}))), 0)
        << "the system's certificates are read before any handshake";

    // The test authority under its hash, as OpenSSL's rehash names a trusted folder's files.
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("selvoran-trusted-" + std::to_string(::getpid()));
    const std::filesystem::path trusting = base / "trusting";
    const std::filesystem::path empty = base / "empty";
    std::filesystem::create_directories(trusting);
    std::filesystem::create_directories(empty);
    std::FILE *pem = std::fopen(TestCertificates::get().caFile().c_str(), "r");
    ASSERT_NE(pem, nullptr);
    X509 *ca = PEM_read_X509(pem, nullptr, nullptr, nullptr);
    std::fclose(pem);
    ASSERT_NE(ca, nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
    X509_free(ca);
    std::filesystem::copy_file(TestCertificates::get().caFile(), trusting / name);

    ::setenv("SSL_CERT_DIR", trusting.c_str(), 1);
    TRequest trusted;
    const int trustedResult = fetch(trusted, url("/rates.xml"));
    const int read = certificatesIn(platform::net::sharedTrustStore(platform::net::trustSources({})));
    ::setenv("SSL_CERT_DIR", empty.c_str(), 1);
    TRequest untrusted;
    const int untrustedResult = fetch(untrusted, url("/rates.xml"));
    ::unsetenv("SSL_CERT_DIR");
    std::filesystem::remove_all(base);

    EXPECT_EQ(trustedResult, 0);
    EXPECT_EQ(trusted.Response.GetContentText(), "<Tarih_Date/>");
    EXPECT_EQ(read, 1);
    EXPECT_EQ(untrustedResult, -1);
}

TEST_F(TlsTest, RedirectsStayOnHttps)
{
    trustTestCa();
    RawServer plain(answer(response("200 OK", "", "in clear")));
    m_server->route("/down", [target = plain.url() + "/rates.xml"](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(target);
    });

    TRequest same;
    EXPECT_EQ(fetch(same, url("/same")), 0);
    EXPECT_EQ(same.Response.GetContentText(), "<Tarih_Date/>");

    TRequest down;
    EXPECT_EQ(fetch(down, url("/down")), -1);
    EXPECT_EQ(down.Response.GetContentText(), "");
    EXPECT_EQ(plain.connections(), 0);
}

} // namespace
