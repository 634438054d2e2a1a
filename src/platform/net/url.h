// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <curl/curl.h>

// URLs, always through libcurl's URL API: splitting one for crackUrl() (defined in url.cpp) and
// putting together the one a request fetches.
namespace platform::net {

/// The text of a part of url; empty when url has no such part.
std::string urlPart(CURLU *url, CURLUPart part);

/// Puts together the URL of a request for object (path plus query; a fragment is dropped) on
/// host and port (0: 80, or 443 when secure). Bytes of object outside ASCII are percent-encoded. False, with Error::invalidUrl left for lastError(),
/// when a part would change the URL's meaning (a '/' or '@' in the host, a space or control
/// character anywhere); Error::outOfMemory when libcurl runs out.
bool requestUrl(std::string_view host, std::uint16_t port, bool secure, std::string_view object,
                std::string &url);

/// "scheme://host:port" of an absolute URL, in lower case and with the scheme's default port
/// written out, so that two URLs of the same server compare equal; empty when url is no
/// absolute URL.
std::string originOf(const std::string &url);

} // namespace platform::net
