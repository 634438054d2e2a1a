// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "main/mainunit.h"
#include "platform/net/net.h"
#include "support/certificates.h"
#include "support/httpserver.h"

// What the window's tests share.
namespace windowtest {

/// A loopback https stand-in for the bank's archive, its certificate authority trusted for as long
/// as it lives: only what comes from an https archive is the bank's.
class TrustedArchive : public testsupport::HttpServer
{
public:
    TrustedArchive() : testsupport::HttpServer(testsupport::TestCertificates::get())
    {
        platform::net::addCaCertificateForTesting(testsupport::TestCertificates::get().caFile());
    }
    ~TrustedArchive() { platform::net::addCaCertificateForTesting(""); }
    TrustedArchive(const TrustedArchive &) = delete;
    TrustedArchive &operator=(const TrustedArchive &) = delete;
};

/// A window whose start-up fetch never runs.
inline std::unique_ptr<TSelvoranForm> quietForm()
{
    auto form = std::make_unique<TSelvoranForm>();
    form->LoaderTimer->stop();
    return form;
}

/// Shows the window and makes it the active one; false when it never became active.
inline bool showAndActivate(TSelvoranForm &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

} // namespace windowtest
