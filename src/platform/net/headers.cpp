// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/headers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/net/failure.h"
#include "platform/text/ascii.h"

namespace platform::net {

namespace {

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// curl_slist_append returns the list's first node: a new one for an empty list, the same one
// otherwise, and nothing (the list untouched) when it runs out of memory.
bool append(CurlPtr<curl_slist> &list, const std::string &line)
{
    curl_slist *head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr)
        return false;
    if (!list)
        list.reset(head);
    return true;
}

} // namespace

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool makeHeaderList(std::string_view headers, bool hasBody, CurlPtr<curl_slist> &list)
{
    CurlPtr<curl_slist> built;
    bool contentType = false;
    while (!headers.empty()) {
        std::size_t end = headers.find("\r\n");
        std::string_view line = headers.substr(0, end);
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
        if (line.empty())
            continue;
        // Each line must be one well-formed header: anything else could smuggle extra lines or
        // be cut short at a zero byte.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) ||
            std::any_of(line.begin(), line.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; }))
            return fail(Error::invalidParameter);
        std::string_view value = trim(line.substr(colon + 1));
        if (text::equalsNoCase(line.substr(0, colon), "Content-Type"))
            contentType = true;
        // "Name:" alone would make libcurl drop the header; "Name;" sends it with no value.
        if (!append(built, value.empty() ? std::string(line.substr(0, colon)) + ";"
                                         : std::string(line)))
            return fail(Error::outOfMemory);
    }
    // libcurl adds these on its own for a body; only what the caller asked for goes out.
    if (!append(built, "Expect:") || (hasBody && !contentType && !append(built, "Content-Type:")))
        return fail(Error::outOfMemory);
    list = std::move(built);
    return true;
}

std::string headersForOtherServer(std::string_view headers)
{
    std::string kept;
    while (!headers.empty()) {
        const std::size_t end = headers.find("\r\n");
        const std::string_view line =
            headers.substr(0, end == std::string_view::npos ? headers.size() : end + 2);
        headers.remove_prefix(line.size());
        const std::string_view name = trim(line.substr(0, line.find(':')));
        if (!text::equalsNoCase(name, "Host") && !text::equalsNoCase(name, "Authorization") &&
            !text::equalsNoCase(name, "Cookie"))
            kept.append(line);
    }
    return kept;
}

} // namespace platform::net
