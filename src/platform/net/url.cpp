// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/url.h"

#include <algorithm>
#include <charconv>

#include "platform/net/curlptr.h"
#include "platform/net/failure.h"
#include "platform/net/net.h"
#include "platform/text/ascii.h"

namespace platform::net {

namespace {

// True for any C0 control byte (0x00 to 0x1F, tab and newline included) or DEL (0x7F); bytes of
// 0x80 and above are not controls here, so UTF-8 text passes.
bool hasControlChar(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Bytes outside ASCII (a path or query typed with Turkish letters, as UTF-8) go on the request
// line percent-encoded, as browsers send them; everything else is left as it was written, escapes
// included.
std::string percentEncodeNonAscii(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Only a first guess: every byte of 0x80 or above grows to three characters, and the string
    // reallocates as it needs.
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Each high byte becomes two upper-case hex digits: the UTF-8 of 'ş' is C5 9F, and
            // 0xC5 gives hex[0xC] and hex[0x5], so the output is "%C5%9F".
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace

std::string urlPart(CURLU *url, CURLUPart part)
{
    char *raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr)
        return {};
    // raw is given to CurlPtr so that it is released on return, after the copy below has been
    // made.
    CurlPtr<char> owned(raw);
    return std::string(raw);
}

bool crackUrl(std::string_view url, UrlParts &parts)
{
    return guarded(false, [&] {
        // libcurl takes the text as a C string, so an embedded NUL would cut the URL short and
        // parse less than was given.
        if (url.find('\0') != std::string_view::npos)
            return fail(Error::invalidUrl);
        CurlPtr<CURLU> handle(curl_url());
        if (!handle)
            return fail(Error::outOfMemory);
        const std::string text(url);
        // Any scheme is split (it is the caller's business what to do with it), but one must be
        // written: a bare "host/path" is not guessed into a URL.
        if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                         CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK)
            return fail(Error::invalidUrl);
        UrlParts result;
        result.scheme = urlPart(handle.get(), CURLUPART_SCHEME);
        result.host = urlPart(handle.get(), CURLUPART_HOST);
        // libcurl can accept a URL whose host is empty; it is refused here anyway.
        if (result.scheme.empty() || result.host.empty())
            return fail(Error::invalidUrl);
        result.user = urlPart(handle.get(), CURLUPART_USER);
        result.password = urlPart(handle.get(), CURLUPART_PASSWORD);
        const std::string port = urlPart(handle.get(), CURLUPART_PORT);
        if (!port.empty()) {
            unsigned long value = 0;
            const char *last = port.data() + port.size();
            // end != last refuses trailing characters, and 0 or anything above 65535 is refused
            // too: "8080" gives 8080, "0" fails. Without a written port, result.port keeps
            // UrlParts' default.
            const auto [end, error] = std::from_chars(port.data(), last, value);
            if (error != std::errc() || end != last || value == 0 || value > 65535)
                return fail(Error::invalidUrl);
            result.port = static_cast<std::uint16_t>(value);
        }
        result.path = urlPart(handle.get(), CURLUPART_PATH);
        const std::string query = urlPart(handle.get(), CURLUPART_QUERY);
        const std::string fragment = urlPart(handle.get(), CURLUPART_FRAGMENT);
        if (!query.empty())
            result.extra += "?" + query;
        if (!fragment.empty())
            result.extra += "#" + fragment;
        // parts is written only here, so on any failure the caller's parts keep what they held.
        parts = std::move(result);
        return true;
    });
}

bool requestUrl(std::string_view host, std::uint16_t port, bool secure, std::string_view object,
                std::string &url)
{
    // The URL is put together through libcurl's URL API, so a host or object that would change
    // its meaning (a '/' or '@' in the host, control characters anywhere) is refused.
    CurlPtr<CURLU> handle(curl_url());
    if (!handle)
        return fail(Error::outOfMemory);
    std::string hostText(host);
    // An IPv6 literal such as "::1" is bracketed to "[::1]"; an already bracketed host is left as
    // it is. An empty host has no ':', so front() is never reached for it.
    if (hostText.find(':') != std::string::npos && hostText.front() != '[')
        hostText = "[" + hostText + "]";
    const std::string target = percentEncodeNonAscii(object.substr(0, object.find('#')));
    std::string_view path = target;
    std::string query;
    // The split is at the first '?': "/a?b?c" gives path "/a" and query "b?c".
    if (std::size_t mark = path.find('?'); mark != std::string_view::npos) {
        query = path.substr(mark + 1);
        path = path.substr(0, mark);
    }
    // An empty path becomes "/", and "index.html" becomes "/index.html".
    std::string pathText = path.empty() ? std::string("/") : std::string(path);
    if (pathText.front() != '/')
        pathText.insert(pathText.begin(), '/');
    const std::string portText = std::to_string(port != 0 ? port : secure ? 443 : 80);
    // The checks run on object as given, fragment included. A query is set only when non-empty, so
    // "/p?" yields no '?'.
    if (hasControlChar(object) || hasControlChar(hostText) ||
        object.find(' ') != std::string_view::npos ||
        curl_url_set(handle.get(), CURLUPART_SCHEME, secure ? "https" : "http", 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_HOST, hostText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_PATH, pathText.c_str(), CURLU_PATH_AS_IS) !=
            CURLUE_OK ||
        (!query.empty() &&
         curl_url_set(handle.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK))
        return fail(Error::invalidUrl);
    char *raw = nullptr;
    // The URL is read back whole from libcurl, in the form libcurl writes it; url is assigned only
    // on success.
    if (curl_url_get(handle.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK || raw == nullptr)
        return fail(Error::invalidUrl);
    CurlPtr<char> text(raw);
    url = raw;
    return true;
}

std::string originOf(const std::string &url)
{
    CurlPtr<CURLU> handle(curl_url());
    // No flag permits other schemes here, so unlike crackUrl only schemes libcurl supports give an
    // origin.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    char *raw = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_PORT, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK ||
        raw == nullptr)
        return {};
    // port keeps raw alive until the return, where it is appended.
    const CurlPtr<char> port(raw);
    std::string origin = urlPart(handle.get(), CURLUPART_SCHEME) + "://" +
                         urlPart(handle.get(), CURLUPART_HOST);
    for (char &c : origin)
        c = text::asciiLower(c);
    return origin + ":" + raw;
}

} // namespace platform::net
