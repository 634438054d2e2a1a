// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

/// A certificate authority made for this run and a server certificate it issued for the IP
/// address 127.0.0.1, so that only a client told to trust this CA accepts a loopback https
/// server. Made once per process with the openssl command, in a temporary folder removed at exit.
class TestCertificates
{
public:
    /// The run's certificates, made on first use.
    static const TestCertificates &get();

    /// False when openssl could not make them; the file names then name nothing.
    bool ready() const { return m_ready; }
    /// The CA's certificate (PEM), for the client to trust.
    std::string caFile() const { return (m_folder / "ca.pem").string(); }
    /// The server's certificate and its private key (PEM).
    std::string certificateFile() const { return (m_folder / "server.pem").string(); }
    std::string keyFile() const { return (m_folder / "server.key").string(); }

    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

private:
    TestCertificates();
    ~TestCertificates();

    std::filesystem::path m_folder;
    bool m_ready = false;
};

} // namespace testsupport
