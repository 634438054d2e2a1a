// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

#include "platform/net/net.h"

namespace testsupport {

/// What PX_MODULE_PATH holds in the tests: a folder that cannot exist ("/dev/null" is no folder),
/// so that libproxy finds no desktop module in it.
inline constexpr char noDesktopProxyModules[] = "/dev/null/no-modules";

/// The process set-up of every test executable that reaches the network layer, for GoogleTest and
/// QtTest mains alike: SIGPIPE ignored (a peer that goes away mid-write must fail a call, not end
/// the run), the proxy variables of the surrounding environment unset and the desktop's proxy
/// settings out of reach (tests talk to 127.0.0.1 and set their own proxy where they need one),
/// and libcurl's process-wide initialisation owned for as long as this object lives, as the
/// program's main owns it. Create one at the top of main.
class NetworkTestEnvironment
{
public:
    NetworkTestEnvironment();
    NetworkTestEnvironment(const NetworkTestEnvironment &) = delete;
    NetworkTestEnvironment &operator=(const NetworkTestEnvironment &) = delete;

    /// The process-wide state of the network layer this environment owns.
    platform::net::GlobalInit &internetLayer() { return *m_internetLayer; }

private:
    std::optional<platform::net::GlobalInit> m_internetLayer;
};

} // namespace testsupport
