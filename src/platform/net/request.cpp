// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/request.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/net/failure.h"
#include "platform/net/headers.h"
#include "platform/net/truststore.h"
#include "platform/net/url.h"
#include "platform/text/ascii.h"

namespace platform::net {

namespace {

using std::chrono::milliseconds;
using text::startsWithNoCase;

// A body is held in memory by the caller: one that goes on beyond this is refused rather than
// left to exhaust the memory. Far above any rates document, and above the largest body the
// program is meant to survive (256 MiB).
constexpr std::size_t maxBodyBytes = std::size_t{512} << 20;
constexpr long maxRedirects = 10;
// A response head larger than this is treated as hostile rather than buffered.
constexpr std::size_t maxHeadBytes = 256 * 1024;
// Body bytes received beyond what the caller asked for are kept here until the next read; when it
// is full the transfer is paused, so the body is pulled from the network only as it is read.
constexpr std::size_t pendingCapacity = 256 * 1024;
// libcurl's receive buffer: one write callback hands over at most this much.
constexpr long receiveBufferSize = 128 * 1024;

Error errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return Error::none;
    case CURLE_OUT_OF_MEMORY:
        return Error::outOfMemory;
    case CURLE_URL_MALFORMAT:
        return Error::invalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Error::nameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return Error::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return Error::tooManyRedirects;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return Error::tlsFailure;
    // Requests are only ever made over http and https, so this is an answer that is no HTTP
    // (libcurl refuses to take it as HTTP/0.9).
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
        return Error::invalidResponse;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return Error::connectionLost;
    default:
        return Error::internalError;
    }
}

} // namespace

Request::Request(std::string url, std::string method, long httpVersion, bool followRedirects,
                 std::shared_ptr<DesktopProxy> desktopProxy, std::shared_ptr<MultiPool> pool)
    : m_url(std::move(url)), m_method(std::move(method)), m_httpVersion(httpVersion),
      m_followRedirects(followRedirects), m_desktopProxy(std::move(desktopProxy)), m_pool(std::move(pool)),
      m_poolTrust(m_pool ? sharedTrustStore(trustSources(currentSettings())) : nullptr),
      m_multi(m_pool ? m_pool->take(m_poolTrust) : MultiPtr(curl_multi_init()))
{
}

Request::~Request()
{
    dropHop();
    // The connection an exchange that came to its end leaves open is kept for the session's next
    // one (closing the handle, as every caller does, counts for nothing then); one broken off was
    // closed, and one of a hop that trusted other certificates than the pool knows this handle by
    // must not be reused.
    if (m_pool && m_finished && m_result == Error::none && !m_trustChanged)
        m_pool->give(std::move(m_multi), m_poolTrust);
}

bool Request::send(std::string_view headers, std::string_view optional)
{
    if (m_state != State::opened)
        return fail(Error::wrongState);
    if (!m_multi)
        return fail(Error::outOfMemory);
    m_settings = currentSettings();
    m_exchangeDeadline = Clock::now() + m_settings.exchangeLimit;
    m_hasBody = !optional.empty() || m_method == "POST";
    m_headers.assign(headers);
    m_body.assign(optional);
    m_firstOrigin = originOf(m_url);
    if (!startHop())
        return false;

    m_state = State::sent;
    if (!pump([this] { return m_headDone; }))
        return false;
    // Once the final head is in, a transfer that already broke off is reported by the reads,
    // after the body bytes that came before the break.
    if (m_finalStatus == 0 && m_finished && m_result != Error::none)
        return finishedFailure();
    if (m_finalStatus == 0)
        return fail(Error::invalidResponse);
    return true;
}

// Sets up the transfer of the hop in m_url, m_method and m_hasBody on an easy handle of its own
// and hands it to the multi handle. False, with the reason left for lastError(), when the caller's
// headers are malformed or libcurl refuses.
bool Request::startHop()
{
    dropHop();
    // The caller's Host, Authorization and Cookie lines were written for the first server only.
    const bool sameServer = originOf(m_url) == m_firstOrigin;
    if (!makeHeaderList(sameServer ? m_headers : headersForOtherServer(m_headers), m_hasBody,
                        m_headerList))
        return false;
    m_easy.reset(curl_easy_init());
    if (!m_easy)
        return fail(Error::outOfMemory);
    m_abortError = Error::none;
    m_lastUpload = 0;

    CURL *e = m_easy.get();
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText.data()));
    set(curl_easy_setopt(e, CURLOPT_URL, m_url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, m_httpVersion));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receiveBufferSize));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(m_settings.connectTimeout.count())));
    set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    // The trust store: the system's, unless the user points elsewhere through OpenSSL's own
    // variables (as for a company's certificate authority), or a test adds its own. It is read
    // once and shared by the connections that trust the same; when it cannot be, libcurl reads
    // it for this connection itself.
    const TrustSources trust = trustSources(m_settings);
    m_trustStore = sharedTrustStore(trust);
    m_trustChanged = m_trustChanged || m_trustStore != m_poolTrust;
    if (m_trustStore) {
        set(curl_easy_setopt(e, CURLOPT_CAINFO, nullptr));
        set(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
        set(curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &useSharedTrustStore));
        set(curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, m_trustStore.get()));
    } else {
        if (!trust.file.empty())
            set(curl_easy_setopt(e, CURLOPT_CAINFO, trust.file.c_str()));
        if (!trust.folder.empty())
            set(curl_easy_setopt(e, CURLOPT_CAPATH, trust.folder.c_str()));
    }
    // The proxy variables keep priority: when one is set, libcurl reads them itself. Otherwise
    // the desktop names this hop's proxy; an empty answer (direct) also keeps libcurl from
    // looking at the variables again. libcurl copies the text, and applies no_proxy on top.
    // libproxy cannot be interrupted: a close() meanwhile takes effect once it has answered.
    if (m_desktopProxy && !proxyVariablesSet())
        set(curl_easy_setopt(e, CURLOPT_PROXY, m_desktopProxy->proxyFor(m_url).c_str()));
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList.get()));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Request::onHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Request::onWrite));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, this));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Request::onProgress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, this));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    if (m_hasBody) {
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size())));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_body.data()));
        if (m_method != "POST")
            set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_method.c_str()));
    } else if (m_method == "HEAD") {
        set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
    } else if (m_method != "GET") {
        set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_method.c_str()));
    }
    if (!ok)
        return fail(Error::internalError);
    if (curl_multi_add_handle(m_multi.get(), e) != CURLM_OK) {
        m_easy.reset();
        return fail(Error::internalError);
    }
    return true;
}

// Takes the hop's transfer out of the multi handle and frees it.
void Request::dropHop() noexcept
{
    if (m_multi && m_easy)
        curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_easy.reset();
}

// Starts the hop to m_nextUrl, which the last head redirected to.
bool Request::followRedirect()
{
    dropHop();
    ++m_redirects;
    // As browsers do: 303 asks for the other resource with GET (a HEAD stays one), 301 and 302
    // turn a POST into a GET, and 307 and 308 repeat the request as it was.
    if ((m_redirectStatus == 303 && m_method != "GET" && m_method != "HEAD") ||
        ((m_redirectStatus == 301 || m_redirectStatus == 302) && m_method == "POST")) {
        m_method = "GET";
        m_hasBody = false;
        m_body.clear();
    }
    m_url = std::move(m_nextUrl);
    m_nextUrl.clear();
    return startHop();
}

bool Request::finishedFailure()
{
    m_state = State::failed;
    return fail(m_result);
}

void Request::close() noexcept
{
    m_cancelled.store(true);
    // Ends a wait in curl_multi_poll() on the driving thread at once, or the next one when
    // none is under way; libcurl allows this call from any thread.
    if (m_multi)
        curl_multi_wakeup(m_multi.get());
}

bool Request::hopFailure()
{
    m_state = State::failed;
    m_finished = true;
    m_result = lastError();
    return false;
}

bool Request::cancelledFailure()
{
    m_state = State::failed;
    m_finished = true;
    m_result = Error::cancelled;
    return fail(Error::cancelled);
}

// Drives the transfer until done() holds, the transfer ends, nothing has been received for the
// idle timeout, or the request is closed from another thread. The clock starts afresh on each
// call: time the caller spends between reads, while the transfer is paused, does not count.
template <class Done>
bool Request::pump(Done done)
{
    m_lastActivity = Clock::now();
    while (!done() && !m_finished) {
        // Checked before each wait: close() sets the flag before it wakes the poll, so a close
        // that comes during the steps below still ends the next poll at once.
        if (m_cancelled.load())
            return cancelledFailure();
        if (m_paused && pendingSize() == 0) {
            m_paused = false;
            // Unpausing hands the data libcurl held back to onWrite at once.
            if (curl_easy_pause(m_easy.get(), CURLPAUSE_CONT) != CURLE_OK) {
                m_state = State::failed;
                return fail(Error::internalError);
            }
            if (done())
                break;
        }
        int running = 0;
        if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK) {
            m_state = State::failed;
            return fail(Error::internalError);
        }
        int queued = 0;
        bool hopDone = false;
        CURLcode code = CURLE_OK;
        while (CURLMsg *message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
                hopDone = true;
                code = message->data.result;
            }
        }
        if (hopDone && !m_nextUrl.empty()) {
            if (!followRedirect())
                return hopFailure();
            m_lastActivity = Clock::now();
            continue;
        }
        if (hopDone) {
            m_finished = true;
            m_headDone = true;
            if (code == CURLE_OK)
                m_result = Error::none;
            else if (m_abortError != Error::none)
                m_result = m_abortError;
            else if (code == CURLE_OUT_OF_MEMORY && m_inHead)
                m_result = Error::invalidResponse; // a header line over libcurl's limit
            else
                m_result = errorOf(code);
        }
        if (done() || m_finished)
            break;
        const auto now = Clock::now();
        const auto deadline = std::min(m_lastActivity + m_settings.idleTimeout, m_exchangeDeadline);
        if (now >= deadline) {
            m_state = State::failed;
            m_finished = true;
            m_result = Error::timeout;
            return fail(Error::timeout);
        }
        auto wait = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
        wait = std::min(wait, milliseconds(1000));
        if (curl_multi_poll(m_multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
            CURLM_OK) {
            m_state = State::failed;
            return fail(Error::internalError);
        }
    }
    return true;
}

// libcurl calls these from C: no exception may leave them. Running out of memory aborts the
// transfer instead.
std::size_t Request::onHeader(char *data, std::size_t size, std::size_t count, void *self)
{
    auto *request = static_cast<Request *>(self);
    try {
        return request->header(std::string_view(data, size * count));
    } catch (...) {
        request->m_abortError = Error::outOfMemory;
        return 0;
    }
}

std::size_t Request::onWrite(char *data, std::size_t size, std::size_t count, void *self)
{
    auto *request = static_cast<Request *>(self);
    try {
        return request->write(data, size * count);
    } catch (...) {
        request->m_abortError = Error::outOfMemory;
        return 0;
    }
}

int Request::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow)
{
    auto *request = static_cast<Request *>(self);
    if (ulNow != request->m_lastUpload) {
        request->m_lastUpload = ulNow;
        request->m_lastActivity = Clock::now();
    }
    return 0;
}

std::size_t Request::header(std::string_view line)
{
    m_lastActivity = Clock::now();
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);

    if (startsWithNoCase(text, "HTTP/")) {
        // A new response head: an interim 1xx answer or the next hop of a redirect.
        m_inHead = true;
        m_head.clear();
        m_location.clear();
        m_status = 0;
        std::size_t space = text.find(' ');
        if (space != std::string_view::npos) {
            std::string_view code = text.substr(space + 1, 3);
            if (code.size() == 3 && std::all_of(code.begin(), code.end(),
                                                [](char c) { return c >= '0' && c <= '9'; }))
                m_status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        }
    } else if (!m_inHead) {
        // Trailer lines after a chunked body belong to no head.
        return line.size();
    }

    if (!text.empty()) {
        if (m_head.size() + text.size() + 2 > maxHeadBytes) {
            m_abortError = Error::invalidResponse;
            return 0;
        }
        m_head.append(text).append("\r\n");
        if (startsWithNoCase(text, "Location:"))
            m_location = trim(text.substr(9));
        return line.size();
    }

    // The blank line: this head is complete.
    m_inHead = false;
    const bool redirect = m_followRedirects && m_status >= 300 && m_status < 400 &&
                          m_status != 304 && !m_location.empty();
    if (redirect) {
        // The hop ends here, its body unread: the next one is a transfer of its own, to a server
        // and through a proxy of its own. Returning 0 aborts the transfer; the pump then follows
        // m_nextUrl, or fails with m_abortError.
        if (redirectTarget(m_location, m_nextUrl)) {
            if (m_redirects == maxRedirects) {
                m_nextUrl.clear();
                m_abortError = Error::tooManyRedirects;
            }
            m_redirectStatus = m_status;
        }
        return 0;
    }
    if (m_status >= 200) {
        m_finalHead = m_head;
        m_finalStatus = m_status;
        m_headDone = true;
    }
    return line.size();
}

// Puts the absolute URL that location names, from this hop's URL, into next. False, with the
// reason left in m_abortError, when it is no URL or following it would leave http and https or
// drop from https to http. Spaces and bytes beyond ASCII in location are escaped.
bool Request::redirectTarget(std::string_view location, std::string &next)
{
    CurlPtr<CURLU> url(curl_url());
    const std::string target(location);
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, m_url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, target.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE |
                         CURLU_PATH_AS_IS) != CURLUE_OK) {
        m_abortError = Error::redirectRefused;
        return false;
    }
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const bool fromSecure = startsWithNoCase(m_url, "https:");
    const bool allowed = scheme == "https" || (scheme == "http" && !fromSecure);
    std::string resolved = allowed ? urlPart(url.get(), CURLUPART_URL) : std::string();
    if (resolved.empty()) {
        m_abortError = Error::redirectRefused;
        return false;
    }
    next = std::move(resolved);
    return true;
}

std::size_t Request::write(const char *data, std::size_t size)
{
    m_lastActivity = Clock::now();
    m_headDone = true;
    if (pendingSize() > 0 && m_pending.size() + size > pendingCapacity) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (size > maxBodyBytes - m_bodyBytes) {
        m_abortError = Error::invalidResponse;
        return 0; // ends the transfer; the reads report the failure after the bytes before it
    }
    m_bodyBytes += size;
    std::size_t taken = 0;
    if (m_target != nullptr && pendingSize() == 0) {
        taken = std::min(size, m_targetSize - m_targetFilled);
        std::memcpy(m_target + m_targetFilled, data, taken);
        m_targetFilled += taken;
    }
    if (taken < size) {
        if (pendingSize() == 0) {
            m_pending.clear();
            m_pendingOffset = 0;
        }
        m_pending.insert(m_pending.end(), data + taken, data + size);
    }
    return size;
}

bool Request::queryInfo(InfoLevel level, char *buffer, std::size_t &length,
                        std::uint32_t &index) const
{
    if (m_state == State::opened || !m_headDone || m_finalStatus == 0)
        return fail(Error::wrongState);
    std::string value;
    bool found = false;
    switch (level) {
    case InfoLevel::statusCode:
        found = index == 0;
        value = std::to_string(m_finalStatus);
        break;
    case InfoLevel::rawHeadersCrlf:
        found = index == 0;
        value = m_finalHead;
        break;
    case InfoLevel::url:
        found = index == 0;
        value = m_url;
        break;
    case InfoLevel::setCookie: {
        std::uint32_t seen = 0;
        std::string_view head = m_finalHead;
        while (!head.empty() && !found) {
            std::size_t end = head.find("\r\n");
            std::string_view line = head.substr(0, end);
            head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
            if (startsWithNoCase(line, "Set-Cookie:") && seen++ == index) {
                value = trim(line.substr(11));
                found = true;
            }
        }
        break;
    }
    default:
        return fail(Error::invalidParameter);
    }
    if (!found)
        return fail(Error::headerNotFound);
    if (buffer == nullptr || length < value.size() + 1) {
        length = value.size() + 1;
        return fail(Error::insufficientBuffer);
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    length = value.size();
    ++index;
    return true;
}

bool Request::queryDataAvailable(std::size_t &available)
{
    available = 0;
    if (m_state == State::opened)
        return fail(Error::wrongState);
    if (pendingSize() == 0) {
        if (m_state == State::failed)
            return fail(m_result);
        if (!pump([this] { return pendingSize() > 0; }))
            return false;
    }
    available = pendingSize();
    if (available == 0 && m_finished && m_result != Error::none)
        return finishedFailure();
    return true;
}

bool Request::read(char *buffer, std::size_t size, std::size_t &count)
{
    count = 0;
    if (m_state == State::opened)
        return fail(Error::wrongState);
    if (size == 0)
        return true;
    if (pendingSize() > 0) {
        count = std::min(size, pendingSize());
        std::memcpy(buffer, m_pending.data() + m_pendingOffset, count);
        m_pendingOffset += count;
        return true;
    }
    if (m_state == State::failed)
        return fail(m_result);
    m_target = buffer;
    m_targetSize = size;
    m_targetFilled = 0;
    const bool pumped = pump([this] { return m_targetFilled > 0 || pendingSize() > 0; });
    count = m_targetFilled;
    m_target = nullptr;
    m_targetSize = 0;
    m_targetFilled = 0;
    if (count > 0)
        return true;
    if (!pumped)
        return false;
    if (pendingSize() > 0)
        return read(buffer, size, count);
    if (m_finished && m_result != Error::none)
        return finishedFailure();
    return true;
}

} // namespace platform::net
