// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <string>

// The settings each request takes when it is sent: the timeouts and the extra CA file, changed
// only by the test-only setters of net.h.
namespace platform::net {

struct Settings
{
    std::chrono::milliseconds connectTimeout{};
    std::chrono::milliseconds idleTimeout{};
    std::chrono::milliseconds exchangeLimit{};
    std::string caFile;
};

/// A copy of the settings as they are now; safe from any thread.
Settings currentSettings();

/// Makes libcurl's global initialisation, once; a caller that comes while another thread makes it
/// waits for it to end. Called before the first libcurl handle is made.
void setUpCurl();

} // namespace platform::net
