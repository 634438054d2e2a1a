// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "internet/internet.h"

#include <algorithm>

#include "platform/text/ascii.h"

namespace net = platform::net;

namespace {

constexpr int slotCount = 12;
constexpr std::size_t chunkSize = 8192;

enum Slot {
    slotHost = 0,
    slotObject = 1,
    slotMethod = 2,
    slotCookie = 3,
    slotContentType = 4,
    slotAccept = 6,
    slotConnection = 7,
    slotVersion = 8,
    slotReferer = 9,
    slotUserAgent = 10,
};

bool validIndex(int index)
{
    return index >= 0 && index < slotCount;
}

bool crack(const std::string &url, TURLComponentStrings &parts, std::uint16_t &port)
{
    net::UrlParts split;
    if (!net::crackUrl(url, split))
        return false;
    parts.Scheme = std::move(split.scheme);
    parts.Host = std::move(split.host);
    parts.Path = std::move(split.path);
    parts.Extra = std::move(split.extra);
    port = split.port;
    return true;
}

// A header value with a line break or a zero byte would end its line early and smuggle in
// lines of its own; such a request is not sent at all.
bool safeHeaderValue(const std::string &value)
{
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The status as the head gives it, three decimal digits; 0 for anything else.
int statusCodeOf(const std::string &text)
{
    int code = 0;
    if (text.size() != 3)
        return 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

} // namespace

net::Handle InternetSession = nullptr;

bool OpenInternetSession()
{
    CloseInternetSession();
    if (InternetSession != nullptr)
        return false;
    InternetSession = net::openSession();
    return InternetSession != nullptr;
}

void CloseInternetSession()
{
    if (InternetSession != nullptr && net::closeHandle(InternetSession))
        InternetSession = nullptr;
}

bool CrackURL(const std::string &url, TURLComponentStrings &parts)
{
    std::uint16_t port = 0;
    if (crack(url, parts, port))
        return true;
    parts = TURLComponentStrings();
    return false;
}

void TResponse::SetValue(int index, const std::string &text)
{
    if (validIndex(index))
        Values[static_cast<std::size_t>(index)] = text;
}

void TResponse::SetRawHeaders(const std::string &text)
{
    RawHeaders = text;
}

std::string TResponse::GetContentText() const
{
    return Content.text();
}

TRequest::TRequest()
{
    Values[slotMethod] = "GET";
    Values[slotVersion] = "HTTP/1.1";
}

std::string TRequest::GetValue(int index) const
{
    return validIndex(index) ? Values[static_cast<std::size_t>(index)] : std::string();
}

void TRequest::SetValue(int index, const std::string &text)
{
    if (validIndex(index))
        Values[static_cast<std::size_t>(index)] = text;
}

void TRequest::AddHeader(const std::string &value, const std::string &format)
{
    if (value.empty())
        return;
    const std::size_t mark = format.find("%s");
    if (mark == std::string::npos)
        Headers += format;
    else
        Headers.append(format, 0, mark).append(value).append(format, mark + 2);
}

void TRequest::Prepare(const std::string &method, const std::string &url)
{
    TURLComponentStrings parts;
    std::uint16_t port = 0;
    crack(url, parts, port);
    Values[slotMethod] = method;
    Secure = platform::text::equalsNoCase(parts.Scheme, "https");
    // Any other scheme (ftp, ftps, gopher, dict, wss...) names no exchange this client makes:
    // sending it as plain HTTP to the port it names would be wrong and, for the secure ones, go out
    // in clear. Such a request is never sent.
    m_foreignScheme = !parts.Scheme.empty() && !Secure && !platform::text::equalsNoCase(parts.Scheme, "http");
    Port = port;
    Values[slotHost] = parts.Host;
    Values[slotObject] = parts.Path + parts.Extra;
}

std::string TRequest::QueryInfoText(net::Handle request, net::InfoLevel level)
{
    std::array<char, chunkSize> buffer{};
    std::size_t length = buffer.size();
    std::uint32_t index = 0;
    if (!net::queryInfo(request, level, buffer.data(), length, index))
        return {};
    const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length), '\0');
    return std::string(buffer.begin(), end);
}

int TRequest::Execute(net::Handle session)
{
    // The unit reports by result only; running out of memory is one more failure.
    int result = -1;
    try {
        result = execute(session);
    } catch (...) {
    }
    leaveExchange();
    return result;
}

void TRequest::Cancel()
{
    std::lock_guard lock(m_cancelMutex);
    m_cancelled = true;
    // The call blocked on this handle returns at once; the handle is never reused, so closing it
    // again when Execute ends does no harm.
    if (m_live != nullptr)
        net::closeHandle(m_live);
}

bool TRequest::Cancelled() const
{
    std::lock_guard lock(m_cancelMutex);
    return m_cancelled;
}

// Makes the request's handle reachable for Cancel; false when the exchange was cancelled already.
bool TRequest::enterExchange(net::Handle request)
{
    std::lock_guard lock(m_cancelMutex);
    if (m_cancelled)
        return false;
    m_live = request;
    m_stage = TExchangeStage::Connecting;
    return true;
}

void TRequest::leaveExchange()
{
    std::lock_guard lock(m_cancelMutex);
    m_live = nullptr;
    m_stage = TExchangeStage::Idle;
}

int TRequest::execute(net::Handle session)
{
    if (session == nullptr || m_foreignScheme)
        return -1;
    for (int slot : {slotAccept, slotCookie, slotReferer, slotUserAgent, slotConnection,
                     slotContentType})
        if (!safeHeaderValue(Values[static_cast<std::size_t>(slot)]))
            return -1;

    const std::uint16_t port = Port != 0 ? Port : Secure ? 443 : 80;
    net::UniqueHandle connection(net::connect(session, Values[slotHost], port, Context));
    if (!connection)
        return -1;

    std::uint32_t flags = net::flagHyperlink;
    if (Secure)
        flags |= net::flagSecure;
    if (!AutoRedirect)
        flags |= net::flagNoAutoRedirect;
    if (KeepAlive)
        flags |= net::flagKeepAlive;
    net::UniqueHandle request(net::openRequest(connection.get(), Values[slotMethod],
                                               Values[slotObject], Values[slotVersion], flags,
                                               Context));
    if (!request)
        return -1;

    // Built afresh on each call, so a second exchange does not send every line twice.
    Headers.clear();
    AddHeader(Values[slotAccept], "Accept: %s\r\n");
    AddHeader(Values[slotCookie], "Cookie: %s\r\n");
    AddHeader(Values[slotReferer], "Referer: %s\r\n");
    AddHeader(Values[slotUserAgent], "User-Agent: %s\r\n");
    AddHeader(Values[slotConnection], "Connection: %s\r\n");
    AddHeader(Values[slotContentType], "Content-Type: %s\r\n");

    if (!enterExchange(request.get()) || !net::sendRequest(request.get(), Headers, PostData))
        return -1;
    m_stage = TExchangeStage::Receiving;

    Response.SetValue(4, QueryInfoText(request.get(), net::InfoLevel::setCookie));
    Response.SetRawHeaders(QueryInfoText(request.get(), net::InfoLevel::rawHeadersCrlf));
    Response.StatusCode = statusCodeOf(QueryInfoText(request.get(), net::InfoLevel::statusCode));
    Response.URL = QueryInfoText(request.get(), net::InfoLevel::url);

    std::array<char, chunkSize> buffer;
    std::size_t count = 0;
    bool failed = false;
    do {
        std::size_t available = 0;
        if (net::queryDataAvailable(request.get(), available)) {
            count = 0;
            if (!net::readFile(request.get(), buffer.data(), buffer.size(), count)) {
                if (net::lastError() != net::Error::ioPending) {
                    failed = true;
                    break;
                }
            }
            Response.Content.write(buffer.data(), count);
            m_received += count;
            if (ContentLimit != 0 && Response.Content.size() > ContentLimit) {
                failed = true;
                break;
            }
        } else if (net::lastError() != net::Error::ioPending) {
            failed = true;
            break;
        }
    } while (count != 0);
    return failed ? -1 : 0;
}
