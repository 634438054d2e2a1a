/*
 * Implements a handle-based HTTP client over libcurl. Sessions, connections and requests live in a
 * registry keyed by numbers that are never reused, and every public call first looks its handle up
 * there. The usual order is openSession, connect, openRequest, sendRequest, then queryInfo,
 * queryDataAvailable and readFile, with closeHandle for each handle. A request builds its easy and
 * multi handles in send and drives them only from inside its own calls, so the body is pulled from
 * the network only as the caller reads it. Each public call runs inside guarded, and every failure
 * is recorded in a per-thread error that lastError returns.
 */
#include "platform/net/net.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "platform/text/ascii.h"

namespace platform::net {

// Common base of every registered object: the virtual destructor lets the registry own all kinds
// through unique_ptr<Object>, and lookup uses dynamic_cast to check that a handle is of the kind
// asked for.
struct Object
{
    virtual ~Object() = default;
};

namespace {

using platform::text::equalsNoCase;
using platform::text::startsWithNoCase;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Also the values setTimeoutsForTesting falls back to when it is given a zero or negative
// duration.
constexpr milliseconds defaultConnectTimeout{30000};
constexpr milliseconds defaultIdleTimeout{30000};
// A server that trickles a byte now and then never trips the idle timeout: no exchange may take
// longer than this in all, so the window that waits for it is never blocked for good.
constexpr milliseconds defaultExchangeLimit{120000};
// A body is held in memory by the caller: one that goes on beyond this is refused rather than
// left to exhaust the memory. Far above any rates document, and above the largest body the
// program is meant to survive (256 MiB).
constexpr std::size_t maxBodyBytes = std::size_t{512} << 20;
// Passed as CURLOPT_MAXREDIRS; going past it ends the transfer with CURLE_TOO_MANY_REDIRECTS,
// which errorOf turns into Error::tooManyRedirects.
constexpr long maxRedirects = 10;
// A response head larger than this is treated as hostile rather than buffered.
constexpr std::size_t maxHeadBytes = 256 * 1024;
// Body bytes received beyond what the caller asked for are kept here until the next read; when it
// is full the transfer is paused, so the body is pulled from the network only as it is read.
constexpr std::size_t pendingCapacity = 256 * 1024;
// libcurl's receive buffer: one write callback hands over at most this much.
constexpr long receiveBufferSize = 128 * 1024;

// CURL and CURLM are both void in C++, so the easy and multi handles get deleters of their own.
struct CurlEasyDeleter
{
    void operator()(CURL *p) const { curl_easy_cleanup(p); }
};
struct CurlMultiDeleter
{
    void operator()(CURLM *p) const { curl_multi_cleanup(p); }
};
// One deleter overloaded for three libcurl types, so CurlPtr<T> picks the matching free function
// from the pointer type; the char overload is for strings that libcurl allocated, such as
// curl_url_get output.
struct CurlDeleter
{
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
    void operator()(CURLU *p) const { curl_url_cleanup(p); }
    void operator()(char *p) const { curl_free(p); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;
using EasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Only failures write this, so after a successful call it still holds the calling thread's
// previous failure; other threads never see it.
thread_local Error t_lastError = Error::none;

// Records the error and returns false, so a bool function can end with "return fail(x)" in one
// step.
bool fail(Error error)
{
    t_lastError = error;
    return false;
}

// The same for functions returning a handle; null is never a valid handle because enrol starts
// numbering at 1.
Handle failHandle(Error error)
{
    t_lastError = error;
    return nullptr;
}

// Snapshot of the adjustable settings; each Request copies it at send, so later changes reach only
// requests sent afterwards.
struct Settings
{
    milliseconds connectTimeout = defaultConnectTimeout;
    milliseconds idleTimeout = defaultIdleTimeout;
    milliseconds exchangeLimit = defaultExchangeLimit;
    std::string caFile;
};

std::mutex g_settingsMutex;
Settings g_settings;

// Returns a copy, caFile included, so the caller can use it after the lock is released.
Settings currentSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

// Every live object, owned here under a number that is never given out twice, so a stale handle
// cannot reach an object opened later at the same address. Looking a handle up here first makes
// a stale or foreign handle a clean failure instead of undefined behaviour.
std::mutex g_registryMutex;
std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> g_registry;
// Pre-incremented in enrol, so the first handle is 1 and no handle ever equals nullptr, the value
// failures return.
std::uintptr_t g_lastId = 0;

// The registry takes ownership; the returned number is the only way back to the object, through
// lookup or closeHandle.
Handle enrol(std::unique_ptr<Object> object)
{
    std::lock_guard lock(g_registryMutex);
    const std::uintptr_t id = ++g_lastId;
    g_registry.emplace(id, std::move(object));
    // The handle is only a number shaped as a pointer; it is never dereferenced.
    return reinterpret_cast<Handle>(id);
}

// Yields null both for an unknown number and for an object of another kind, such as a Connection
// handle passed where a Request is wanted.
template <class T>
T *lookup(Handle handle)
{
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == g_registry.end() ? nullptr : dynamic_cast<T *>(it->second.get());
}

// A missing part and a failed call both give an empty string. The std::string copy is made before
// owned frees the libcurl buffer at the end of scope.
std::string urlPart(CURLU *url, CURLUPart part)
{
    char *raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr)
        return {};
    CurlPtr<char> owned(raw);
    return std::string(raw);
}

// The HTTP token character set: letters, digits and the listed punctuation. std::strchr also
// matches the terminating zero, but a zero byte is refused separately in setHeaders.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// An empty text is not a token, so an empty header name or method is refused.
bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Only bytes below 0x20 and DEL count; bytes from 0x80 up pass.
bool hasControlChar(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Leading spaces and tabs go, and trailing CR and LF as well, so "  max-age=5\r\n" becomes
// "max-age=5".
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Maps a libcurl result to the public Error; any code not listed becomes internalError, for
// example CURLE_ABORTED_BY_CALLBACK.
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

// Holds nothing; it exists so that connect can check it was given a session handle.
struct Session : Object
{
};

// Only records the target; no network work happens here. openRequest reads host and port, and port
// 0 there means the default port of the scheme.
struct Connection : Object
{
    std::string host;
    std::uint16_t port = 0;
    std::uint32_t context = 0;
};

// One HTTP exchange. It starts in opened, send moves it to sent and any fatal error to failed. The
// libcurl callbacks fill in the head and body fields while pump drives the transfer inside send,
// queryDataAvailable and read.
class Request : public Object
{
public:
    // Only stores the parameters; no libcurl handle exists before send.
    Request(std::string url, std::string method, long httpVersion, bool followRedirects)
        : m_url(std::move(url)), m_method(std::move(method)), m_httpVersion(httpVersion),
          m_followRedirects(followRedirects)
    {
    }

    // Detaches the easy handle from the multi handle before either member is destroyed, so neither
    // is freed while still attached to the other.
    ~Request() override
    {
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi.get(), m_easy.get());
    }

    bool send(std::string_view headers, std::string_view optional);
    bool queryInfo(InfoLevel level, char *buffer, std::size_t &length, std::uint32_t &index) const;
    bool queryDataAvailable(std::size_t &available);
    bool read(char *buffer, std::size_t size, std::size_t &count);

private:
    // failed is final: reads then report m_result without driving libcurl again.
    enum class State { opened, sent, failed };

    static std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *self);
    static std::size_t onWrite(char *data, std::size_t size, std::size_t count, void *self);
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);

    std::size_t header(std::string_view line);
    std::size_t write(const char *data, std::size_t size);
    bool refuseRedirect(std::string_view location);
    bool setHeaders(std::string_view headers, bool hasBody);
    template <class Done>
    bool pump(Done done);
    bool finishedFailure();
    // Bytes stored but not yet read. The offset moves on at each read; the vector itself is
    // emptied only in write, once everything has been read.
    std::size_t pendingSize() const { return m_pending.size() - m_pendingOffset; }

    std::string m_url;
    std::string m_method;
    long m_httpVersion;
    bool m_followRedirects;
    State m_state = State::opened;
    Settings m_settings;

    // The easy handle is declared last so that it goes first, before what it points to.
    CurlPtr<curl_slist> m_headerList;
    // CURLOPT_POSTFIELDS points into this string without copying it, so it must stay unchanged
    // while the easy handle is in use.
    std::string m_body;
    // CURLOPT_ERRORBUFFER makes libcurl write its message text here.
    std::array<char, CURL_ERROR_SIZE> m_errorText{};
    MultiPtr m_multi;
    EasyPtr m_easy;

    // The head of the response being received, and the last complete one.
    std::string m_head;
    // Location of the head being received; it decides whether a 3xx answer is a redirect to
    // follow.
    std::string m_location;
    long m_status = 0;
    // True from a status line until its blank line. It lets trailers be dropped and lets
    // CURLE_OUT_OF_MEMORY inside a head count as an oversized header.
    bool m_inHead = false;
    // Set when the final head is complete, when body bytes arrive, or when the transfer ends;
    // send's pump stops on it.
    bool m_headDone = false;
    // What queryInfo reports; m_finalStatus stays 0 until a head with status 200 or more that is
    // not followed as a redirect.
    std::string m_finalHead;
    long m_finalStatus = 0;
    // Why a callback aborted the transfer; it takes precedence over the code libcurl then reports.
    Error m_abortError = Error::none;

    // Body streaming: the caller's buffer while a read waits, and what did not fit in it.
    char *m_target = nullptr;
    std::size_t m_targetSize = 0;
    std::size_t m_targetFilled = 0;
    std::vector<char> m_pending;
    std::size_t m_pendingOffset = 0;
    // Set when write returned CURL_WRITEFUNC_PAUSE; pump resumes the transfer once pending is
    // drained.
    bool m_paused = false;

    bool m_finished = false;
    Error m_result = Error::none;
    // Reset at the start of each pump and by every callback that sees traffic; the idle timeout is
    // measured from it.
    Clock::time_point m_lastActivity;
    // Fixed once in send, so the overall limit holds across every pump call.
    Clock::time_point m_exchangeDeadline;
    std::size_t m_bodyBytes = 0;
    // Upload count seen by the last progress callback, so callbacks that report no new upload do
    // not count as activity.
    curl_off_t m_lastUpload = 0;
};

bool Request::setHeaders(std::string_view headers, bool hasBody)
{
    curl_slist *list = nullptr;
    // curl_slist_append returns null on failure without freeing the list, so list still holds
    // every earlier line.
    auto add = [&list](const std::string &line) {
        curl_slist *grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr)
            return false;
        list = grown;
        return true;
    };
    bool contentType = false;
    bool ok = true;
    while (ok && !headers.empty()) {
        std::size_t end = headers.find("\r\n");
        std::string_view line = headers.substr(0, end);
        // A last line without CRLF takes the whole remainder.
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
        if (line.empty())
            continue;
        // Each line must be one well-formed header: anything else could smuggle extra lines or
        // be cut short at a zero byte.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) ||
            std::any_of(line.begin(), line.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; })) {
            curl_slist_free_all(list);
            return fail(Error::invalidParameter);
        }
        std::string_view value = trim(line.substr(colon + 1));
        if (equalsNoCase(line.substr(0, colon), "Content-Type"))
            contentType = true;
        // "Name:" alone would make libcurl drop the header; "Name;" sends it with no value.
        ok = add(value.empty() ? std::string(line.substr(0, colon)) + ";" : std::string(line));
    }
    // libcurl adds these on its own for a body; only what the caller asked for goes out.
    if (ok)
        ok = add("Expect:");
    // When the caller gave a Content-Type, libcurl's own default is left to be replaced by theirs.
    if (ok && hasBody && !contentType)
        ok = add("Content-Type:");
    // Stored even after running out of memory, so a partial list is freed with the request.
    m_headerList.reset(list);
    return ok ? true : fail(Error::outOfMemory);
}

// Works once per request: any call outside the opened state fails with wrongState. It builds both
// libcurl handles, sets every option and drives the transfer until the final head has arrived.
bool Request::send(std::string_view headers, std::string_view optional)
{
    if (m_state != State::opened)
        return fail(Error::wrongState);
    // Snapshot taken here, so the settings in force at send govern the whole exchange.
    m_settings = currentSettings();
    m_exchangeDeadline = Clock::now() + m_settings.exchangeLimit;
    m_easy.reset(curl_easy_init());
    m_multi.reset(curl_multi_init());
    if (!m_easy || !m_multi)
        return fail(Error::outOfMemory);
    // A POST counts as having a body even when optional is empty, so it still goes out with
    // POSTFIELDS, for example with a zero Content-Length.
    const bool hasBody = !optional.empty() || m_method == "POST";
    if (!setHeaders(headers, hasBody))
        return false;
    m_body.assign(optional);

    CURL *e = m_easy.get();
    bool ok = true;
    // Once any option fails, ok stays false; the remaining options are still set, and the failure
    // is reported once, after all of them.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText.data()));
    set(curl_easy_setopt(e, CURLOPT_URL, m_url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, m_httpVersion));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1L : 0L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, maxRedirects));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receiveBufferSize));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(m_settings.connectTimeout.count())));
    set(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    // An empty path leaves libcurl's default CA store in place.
    if (!m_settings.caFile.empty())
        set(curl_easy_setopt(e, CURLOPT_CAINFO, m_settings.caFile.c_str()));
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList.get()));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Request::onHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Request::onWrite));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, this));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Request::onProgress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, this));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    // "POST" with or without a body uses libcurl's POST; "PUT" with a body sends it with
    // CUSTOMREQUEST; "HEAD" sets NOBODY; "DELETE" without a body sets only CUSTOMREQUEST.
    if (hasBody) {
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
    if (curl_multi_add_handle(m_multi.get(), e) != CURLM_OK)
        return fail(Error::internalError);

    // Set before pump so that a failure inside pump can move the state to failed.
    m_state = State::sent;
    // Pump returns false only after a libcurl failure or a timeout, and it has already marked the
    // request failed.
    if (!pump([this] { return m_headDone; }))
        return false;
    // Once the final head is in, a transfer that already broke off is reported by the reads,
    // after the body bytes that came before the break.
    if (m_finalStatus == 0 && m_finished && m_result != Error::none)
        return finishedFailure();
    // Covers a transfer that ended, or sent body bytes, without any final head, such as one that
    // delivered only a 1xx answer.
    if (m_finalStatus == 0)
        return fail(Error::invalidResponse);
    return true;
}

// Marks the request failed, so later reads keep reporting the same m_result.
bool Request::finishedFailure()
{
    m_state = State::failed;
    return fail(m_result);
}

// Drives the transfer until done() holds, the transfer ends, or nothing has been received for the
// idle timeout. The clock starts afresh on each call: time the caller spends between reads, while
// the transfer is paused, does not count.
template <class Done>
bool Request::pump(Done done)
{
    m_lastActivity = Clock::now();
    while (!done() && !m_finished) {
        // The transfer is resumed only once pending is fully drained. Resuming may hand data to
        // onWrite at once and fill the caller's buffer, hence the done() check straight after.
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
        // Only the completion message of this request's own easy handle is acted on.
        while (CURLMsg *message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
                m_finished = true;
                // Set here too, so send's wait for a head ends even when no head ever came.
                m_headDone = true;
                const CURLcode code = message->data.result;
                if (code == CURLE_OK)
                    m_result = Error::none;
                else if (m_abortError != Error::none)
                    m_result = m_abortError;
                else if (code == CURLE_OUT_OF_MEMORY && m_inHead)
                    m_result = Error::invalidResponse; // a header line over libcurl's limit
                else
                    m_result = errorOf(code);
            }
        }
        if (done() || m_finished)
            break;
        const auto now = Clock::now();
        // The earlier of the idle and overall deadlines. For example, with a 30 s idle timeout,
        // last activity at t=0 and an overall deadline at t=10 s, the wait ends at t=10 s.
        const auto deadline = std::min(m_lastActivity + m_settings.idleTimeout, m_exchangeDeadline);
        if (now >= deadline) {
            m_state = State::failed;
            m_finished = true;
            m_result = Error::timeout;
            return fail(Error::timeout);
        }
        // One extra millisecond keeps poll from waking just before the deadline and looping idly.
        // The one-second cap makes the deadline be checked again at least once a second.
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
    // self is the Request given as HEADERDATA. Returning 0 instead of the size makes libcurl abort
    // the transfer, and m_abortError then supplies the reason.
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
    // The same as onHeader, for body data handed over through WRITEDATA.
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
    // Only upload progress counts as activity here; received bytes already refresh the clock in
    // header and write.
    auto *request = static_cast<Request *>(self);
    if (ulNow != request->m_lastUpload) {
        request->m_lastUpload = ulNow;
        request->m_lastActivity = Clock::now();
    }
    return 0;
}

// libcurl calls this once per line of each head, with its CRLF: the status line, every header line
// and the blank line that ends the head.
std::size_t Request::header(std::string_view line)
{
    m_lastActivity = Clock::now();
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);

    // A status line such as "HTTP/1.1 302 Found" gives status 302 and "HTTP/2 200" gives 200; a
    // code that is not three digits leaves status 0.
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
        // The limit counts the CRLF kept after each line; going over it aborts the transfer as an
        // invalid response.
        if (m_head.size() + text.size() + 2 > maxHeadBytes) {
            m_abortError = Error::invalidResponse;
            return 0;
        }
        m_head.append(text).append("\r\n");
        // The 9 skipped characters are "Location:" itself.
        if (startsWithNoCase(text, "Location:"))
            m_location = trim(text.substr(9));
        return line.size();
    }

    // The blank line: this head is complete.
    m_inHead = false;
    // Only 3xx answers other than 304 that carry a Location are followed, and only when following
    // is on; without it, a 3xx answer becomes the final head.
    const bool redirect = m_followRedirects && m_status >= 300 && m_status < 400 &&
                          m_status != 304 && !m_location.empty();
    if (redirect && refuseRedirect(m_location))
        return 0;
    // 1xx heads and followed redirects are never final: after "100 Continue" then "200 OK", the
    // final status is 200.
    if (m_status >= 200 && !redirect) {
        m_finalHead = m_head;
        m_finalStatus = m_status;
        m_headDone = true;
    }
    return line.size();
}

// True when following location would leave http/https or drop from https to http.
bool Request::refuseRedirect(std::string_view location)
{
    char *effective = nullptr;
    curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
    CurlPtr<CURLU> url(curl_url());
    const std::string target(location);
    if (!url || effective == nullptr ||
        curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, target.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK) {
        m_abortError = Error::redirectRefused;
        return true;
    }
    const std::string next = urlPart(url.get(), CURLUPART_SCHEME);
    const bool fromSecure = startsWithNoCase(effective, "https:");
    // https to http is refused; http to https, and a move within the same scheme, are allowed.
    const bool allowed = next == "https" || (next == "http" && !fromSecure);
    if (!allowed)
        m_abortError = Error::redirectRefused;
    return !allowed;
}

// Returns size when every byte is taken, CURL_WRITEFUNC_PAUSE to have libcurl hold the data and
// pass it again after resuming, or 0 to abort.
std::size_t Request::write(const char *data, std::size_t size)
{
    m_lastActivity = Clock::now();
    m_headDone = true;
    // m_pending.size() also counts bytes already read, since the vector is emptied only when
    // drained. With 200 KiB stored, 150 KiB of it read, a new 100 KiB chunk gives 300 KiB, over
    // 256 KiB, so the transfer pauses.
    if (pendingSize() > 0 && m_pending.size() + size > pendingCapacity) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Written as a subtraction so that m_bodyBytes + size cannot overflow.
    if (size > maxBodyBytes - m_bodyBytes) {
        m_abortError = Error::invalidResponse;
        return 0; // ends the transfer; the reads report the failure after the bytes before it
    }
    m_bodyBytes += size;
    std::size_t taken = 0;
    // Copies straight into the caller's buffer only when nothing is pending, so bytes keep their
    // order.
    if (m_target != nullptr && pendingSize() == 0) {
        taken = std::min(size, m_targetSize - m_targetFilled);
        std::memcpy(m_target + m_targetFilled, data, taken);
        m_targetFilled += taken;
    }
    if (taken < size) {
        // The vector is reset only when fully drained, so unread bytes keep their place ahead of
        // the new ones.
        if (pendingSize() == 0) {
            m_pending.clear();
            m_pendingOffset = 0;
        }
        m_pending.insert(m_pending.end(), data + taken, data + size);
    }
    return size;
}

// Valid only once a final head exists; the values always come from that head, never from interim
// or redirect heads.
bool Request::queryInfo(InfoLevel level, char *buffer, std::size_t &length,
                        std::uint32_t &index) const
{
    if (m_state == State::opened || !m_headDone || m_finalStatus == 0)
        return fail(Error::wrongState);
    std::string value;
    bool found = false;
    switch (level) {
    case InfoLevel::statusCode:
        // A single-valued level answers only index 0.
        found = index == 0;
        value = std::to_string(m_finalStatus);
        break;
    case InfoLevel::rawHeadersCrlf:
        found = index == 0;
        value = m_finalHead;
        break;
    case InfoLevel::setCookie: {
        std::uint32_t seen = 0;
        std::string_view head = m_finalHead;
        while (!head.empty() && !found) {
            std::size_t end = head.find("\r\n");
            std::string_view line = head.substr(0, end);
            head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
            // index picks a Set-Cookie line, counting from 0: with two such lines, index 1 gives
            // the second.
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
    // For a value "200", length 3 is set to 4 with insufficientBuffer; length 4 receives "200" and
    // its zero, and length becomes 3. On success length excludes the terminator.
    if (buffer == nullptr || length < value.size() + 1) {
        length = value.size() + 1;
        return fail(Error::insufficientBuffer);
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    length = value.size();
    // Advancing index lets repeated calls walk through the Set-Cookie values until headerNotFound.
    ++index;
    return true;
}

// With nothing pending, drives the transfer until bytes are pending. m_target is null here, so
// write stores every byte in pending. Returns 0 with true at the end of a body that arrived whole.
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
    // A zero size returns at once without driving the transfer.
    if (size == 0)
        return true;
    // Bytes already stored are served first, without touching the network.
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
    // Bytes reached pending without reaching the buffer; the recursive call serves them from
    // pending.
    if (pendingSize() > 0)
        return read(buffer, size, count);
    if (m_finished && m_result != Error::none)
        return finishedFailure();
    // A count of 0 with true means the body has ended.
    return true;
}

} // namespace

// libcurl's global state is set up for this object's lifetime and torn down in its destructor.
GlobalInit::GlobalInit()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

GlobalInit::~GlobalInit()
{
    curl_global_cleanup();
}

static Handle openSessionUnguarded()
{
    return enrol(std::make_unique<Session>());
}

// Closes a handle of any kind. Numbers are never reused, so closing the same handle twice gives
// invalidHandle the second time.
bool closeHandle(Handle handle)
{
    std::unique_ptr<Object> object;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_registry.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == g_registry.end())
            return fail(Error::invalidHandle);
        object = std::move(it->second);
        g_registry.erase(it);
    }
    // Destroyed outside the lock: a request's clean-up talks to libcurl.
    object.reset();
    return true;
}

static bool crackUrlUnguarded(std::string_view url, UrlParts &parts)
{
    // A zero byte would silently cut the text at c_str.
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
    // Both a scheme and a host are required; user, password, port, path, query and fragment may be
    // absent.
    if (result.scheme.empty() || result.host.empty())
        return fail(Error::invalidUrl);
    result.user = urlPart(handle.get(), CURLUPART_USER);
    result.password = urlPart(handle.get(), CURLUPART_PASSWORD);
    const std::string port = urlPart(handle.get(), CURLUPART_PORT);
    if (!port.empty()) {
        unsigned long value = 0;
        // "8080" gives 8080; "0", "70000" or "80x" give invalidUrl.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return fail(Error::invalidUrl);
        result.port = static_cast<std::uint16_t>(value);
    }
    result.path = urlPart(handle.get(), CURLUPART_PATH);
    const std::string query = urlPart(handle.get(), CURLUPART_QUERY);
    const std::string fragment = urlPart(handle.get(), CURLUPART_FRAGMENT);
    // extra keeps the marks: query "a=1" and fragment "top" give "?a=1#top".
    if (!query.empty())
        result.extra += "?" + query;
    if (!fragment.empty())
        result.extra += "#" + fragment;
    // parts is written only on success, and then replaced whole.
    parts = std::move(result);
    return true;
}

static Handle connectUnguarded(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context)
{
    // Opens no connection; it only records the target under a new handle.
    if (lookup<Session>(session) == nullptr)
        return failHandle(Error::invalidHandle);
    if (host.empty())
        return failHandle(Error::invalidUrl);
    auto connection = std::make_unique<Connection>();
    connection->host = host;
    connection->port = port;
    connection->context = context;
    return enrol(std::move(connection));
}

static Handle openRequestUnguarded(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t /*context*/)
{
    const Connection *target = lookup<Connection>(connection);
    if (target == nullptr)
        return failHandle(Error::invalidHandle);

    // An empty version or "HTTP/1.1" gives HTTP/1.1 and "HTTP/1.0" gives 1.0; anything else is
    // refused.
    long httpVersion = CURL_HTTP_VERSION_1_1;
    if (version == "HTTP/1.0")
        httpVersion = CURL_HTTP_VERSION_1_0;
    else if (!version.empty() && version != "HTTP/1.1")
        return failHandle(Error::invalidParameter);
    // An empty method means GET.
    const std::string verb = method.empty() ? std::string("GET") : std::string(method);
    if (!isToken(verb))
        return failHandle(Error::invalidParameter);

    // The URL is put together through libcurl's URL API, so a host or object that would change
    // its meaning (a '/' or '@' in the host, control characters anywhere) is refused.
    const bool secure = (flags & flagSecure) != 0;
    CurlPtr<CURLU> url(curl_url());
    if (!url)
        return failHandle(Error::outOfMemory);
    std::string host = target->host;
    // An IPv6 literal gets brackets: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    // The fragment is dropped and the query split off: "/a?b=1#c" gives path "/a" and query "b=1".
    std::string_view path = object.substr(0, object.find('#'));
    std::string query;
    if (std::size_t mark = path.find('?'); mark != std::string_view::npos) {
        query = path.substr(mark + 1);
        path = path.substr(0, mark);
    }
    // "index" becomes "/index" and an empty object becomes "/".
    std::string pathText = path.empty() ? std::string("/") : std::string(path);
    if (pathText.front() != '/')
        pathText.insert(pathText.begin(), '/');
    // Port 0 on the connection means 443 for a secure request and 80 otherwise.
    const std::uint16_t port = target->port != 0 ? target->port : secure ? 443 : 80;
    const std::string portText = std::to_string(port);
    if (hasControlChar(object) || hasControlChar(host) || object.find(' ') != std::string_view::npos ||
        curl_url_set(url.get(), CURLUPART_SCHEME, secure ? "https" : "http", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, pathText.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
        (!query.empty() &&
         curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK))
        return failHandle(Error::invalidUrl);
    char *raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK || raw == nullptr)
        return failHandle(Error::invalidUrl);
    CurlPtr<char> text(raw);
    // Redirects are followed unless flagNoAutoRedirect is set.
    return enrol(std::make_unique<Request>(std::string(raw), verb, httpVersion,
                                           (flags & flagNoAutoRedirect) == 0));
}

static bool sendRequestUnguarded(Handle request, std::string_view headers, std::string_view optional)
{
    Request *target = lookup<Request>(request);
    return target != nullptr ? target->send(headers, optional) : fail(Error::invalidHandle);
}

static bool queryInfoUnguarded(Handle request, InfoLevel level, char *buffer, std::size_t &length,
               std::uint32_t &index)
{
    const Request *target = lookup<Request>(request);
    return target != nullptr ? target->queryInfo(level, buffer, length, index)
                             : fail(Error::invalidHandle);
}

static bool queryDataAvailableUnguarded(Handle request, std::size_t &available)
{
    Request *target = lookup<Request>(request);
    available = 0;
    // available is zeroed even for an invalid handle.
    return target != nullptr ? target->queryDataAvailable(available) : fail(Error::invalidHandle);
}

static bool readFileUnguarded(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    Request *target = lookup<Request>(request);
    read = 0;
    if (target == nullptr)
        return fail(Error::invalidHandle);
    // A null buffer is accepted only with size 0, which read then answers at once.
    if (buffer == nullptr && size > 0)
        return fail(Error::invalidParameter);
    return target->read(buffer, size, read);
}

// The public operations never throw: running out of memory anywhere inside is a failure like any
// other.
template <class Result, class Body>
Result guarded(Result onFailure, Body body) noexcept
{
    // Any exception, not only bad_alloc, is reported as outOfMemory, and onFailure is returned.
    try {
        return body();
    } catch (...) {
        t_lastError = Error::outOfMemory;
        return onFailure;
    }
}

// Each public operation wraps its unguarded counterpart in guarded, with null or false as the
// failure value.
Handle openSession()
{
    return guarded<Handle>(nullptr, [] { return openSessionUnguarded(); });
}

bool crackUrl(std::string_view url, UrlParts &parts)
{
    return guarded(false, [&] { return crackUrlUnguarded(url, parts); });
}

Handle connect(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context)
{
    return guarded<Handle>(nullptr, [&] { return connectUnguarded(session, host, port, context); });
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t context)
{
    return guarded<Handle>(nullptr, [&] {
        return openRequestUnguarded(connection, method, object, version, flags, context);
    });
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    return guarded(false, [&] { return sendRequestUnguarded(request, headers, optional); });
}

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length,
               std::uint32_t &index)
{
    return guarded(false, [&] { return queryInfoUnguarded(request, level, buffer, length, index); });
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    return guarded(false, [&] { return queryDataAvailableUnguarded(request, available); });
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    return guarded(false, [&] { return readFileUnguarded(request, buffer, size, read); });
}

// The error of the calling thread's most recent failure.
Error lastError()
{
    return t_lastError;
}

// A zero or negative duration restores that setting's default; only requests sent afterwards see
// the change.
void setTimeoutsForTesting(milliseconds connect, milliseconds idle, milliseconds exchange)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings.connectTimeout = connect.count() > 0 ? connect : defaultConnectTimeout;
    g_settings.idleTimeout = idle.count() > 0 ? idle : defaultIdleTimeout;
    g_settings.exchangeLimit = exchange.count() > 0 ? exchange : defaultExchangeLimit;
}

// An empty path restores libcurl's default CA store, since send sets CURLOPT_CAINFO only for a
// non-empty path.
void addCaCertificateForTesting(const std::string &pemFile)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings.caFile = pemFile;
}

} // namespace platform::net
