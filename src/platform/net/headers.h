// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "platform/net/curlptr.h"

// The text of HTTP heads: tokens, trimming, and the caller's header lines checked and turned into
// the list libcurl sends.
namespace platform::net {

/// True for a non-empty HTTP token (a method or a header name).
bool isToken(std::string_view text);

/// text without the spaces and tabs around it and the line break after it.
std::string_view trim(std::string_view text);

/// Turns headers (lines "Name: value", each ended by CR LF) into the list libcurl sends, adding
/// the lines that keep libcurl from sending headers of its own the caller did not ask for.
/// False, with Error::invalidParameter left for lastError(), when a line is not one well-formed
/// header; Error::outOfMemory when the list cannot grow.
bool makeHeaderList(std::string_view headers, bool hasBody, CurlPtr<curl_slist> &list);

/// headers (lines "Name: value", each ended by CR LF) without the lines meant for the server the
/// request was made for alone: Host, Authorization and Cookie. What a redirect to another server
/// is sent.
std::string headersForOtherServer(std::string_view headers);

} // namespace platform::net
