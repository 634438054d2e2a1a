// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/certificates.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace testsupport {

const TestCertificates &TestCertificates::get()
{
    static const TestCertificates certificates;
    return certificates;
}

// The folder's name carries the process id, so test processes that run at the same time each make
// and remove their own certificates.
TestCertificates::TestCertificates()
    : m_folder(std::filesystem::temp_directory_path() / ("selvoran-certificates-" + std::to_string(getpid())))
{
    std::filesystem::create_directories(m_folder);
    // A P-256 key with no passphrase (-nodes), so the server can load it without a prompt.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script =
        "cd '" + m_folder.string() + "' && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
        "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Selvoran Test CA' && "
        "openssl req " + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem "
        "-days 2 -extfile san.ext";
    // True only when every step of the && chain exited 0; their output is thrown away.
    m_ready = std::system(("( " + script + " ) >/dev/null 2>&1").c_str()) == 0;
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    // The error_code overload, so a removal that fails at exit throws nothing.
    std::filesystem::remove_all(m_folder, ignored);
}

} // namespace testsupport
