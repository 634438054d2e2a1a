// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

// A small blocking HTTP(S) client layer over libcurl, shaped as a handle-based internet interface:
// a session, a connection (host and port) under it, a request under that. Every call blocks the
// calling thread until it has an answer; nothing here throws, prints or keeps global state other
// than the handle table and the test-only settings below. Failures return false (or a none handle)
// and leave an error code for lastError().
//
// Threads. Once GlobalInit exists, any call may come from any thread, and different requests may
// be driven on different threads at once. A request is driven (sendRequest, queryInfo, queryDataAvailable, readFile) by
// one thread at a time: it may pass from one thread to another between calls, but a call made
// while another thread is inside one on the same request fails with Error::wrongState.
// closeHandle() may come from any thread at any time, also while another thread is blocked in a
// call on that very handle: that call then returns promptly with Error::cancelled and the
// exchange's connection is closed. An object is freed when the handle is closed and no call is
// using it any more, by whichever thread lets go last. lastError() is kept per thread.
namespace platform::net {

/// Never defined: a Handle points at nothing.
struct HandleTag;

/// A handle is an opaque number naming an object this layer keeps; it is never dereferenced, and
/// it has a pointer's shape only so that "none" is nullptr. It stays valid until closeHandle(), and
/// no number is ever given out twice, so a closed handle stays unknown.
using Handle = HandleTag *;

/// Error codes left by a failed call, read with lastError().
enum class Error : std::uint32_t {
    none = 0,
    invalidHandle = 6,
    invalidParameter = 87,
    insufficientBuffer = 122,
    /// An operation still in progress. This layer blocks, so it never reports it.
    ioPending = 997,
    outOfMemory = 1000,
    invalidUrl,
    nameNotResolved,
    cannotConnect,
    timeout,
    connectionLost,
    invalidResponse,
    tlsFailure,
    redirectRefused,
    tooManyRedirects,
    headerNotFound,
    wrongState,
    internalError,
    /// The handle was closed, on another thread, while the call was waiting on the network.
    cancelled,
};

/// Request flags for openRequest().
enum RequestFlag : std::uint32_t {
    /// Exchange over TLS (https), verifying the server's certificate against the system's CA store
    /// (or the file and folder that OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR variables name).
    flagSecure = 0x00800000,
    /// Accepted for compatibility; this layer keeps no cache, so it changes nothing.
    flagHyperlink = 0x00000400,
    /// Do not follow redirects: the redirect response itself is the answer.
    flagNoAutoRedirect = 0x00200000,
    /// Keep the connection open once the exchange is over, for the session's next exchanges that
    /// ask for it too, and go over such a kept connection when one to the server is idle (at most
    /// eight are kept per session). Without it an exchange has a connection of its own, closed
    /// when its request is.
    flagKeepAlive = 0x00400000,
};

/// What queryInfo() can read from the final response head.
enum class InfoLevel : std::uint32_t {
    /// The status code as decimal text.
    statusCode = 19,
    /// The status line and every header line of the final response, each ended by CR LF.
    rawHeadersCrlf = 22,
    /// The value of the first Set-Cookie header.
    setCookie = 43,
    /// Not a header: the URL the final response came from, the request's own or where its
    /// redirects led, as the last hop sent it.
    url = 1000,
};

/// The parts of a URL as written in it (nothing escaped or unescaped). port is 0 when the URL
/// names none; extra is the query and fragment with their leading '?' and '#'.
struct UrlParts
{
    std::string scheme;
    std::string host;
    std::string user;
    std::string password;
    std::uint16_t port = 0;
    std::string path;
    std::string extra;
};

/// Owns libcurl's process-wide state: create one in main() (and in each test main) before any
/// other call of this layer, and let it die after the last one. Creating it sets nothing up:
/// libcurl's global initialisation is made once, by prepareInBackground() or by the first request
/// opened, whichever comes first; a request opened while the set-up is being made waits for it.
/// The destructor waits for the background set-up to end, then undoes libcurl's initialisation.
class GlobalInit
{
public:
    GlobalInit();
    ~GlobalInit();
    GlobalInit(const GlobalInit &) = delete;
    GlobalInit &operator=(const GlobalInit &) = delete;

    /// Sets up, on threads of their own, what the first exchange needs: libcurl's global
    /// initialisation, the TLS library and the shared trust store, and (when the proxy variables
    /// name no proxy) libproxy's factory for the desktop's settings. Sends nothing. Returns at
    /// once; later calls do nothing. Whatever a thread could not be started for is done by the
    /// first exchange itself.
    void prepareInBackground();

private:
    std::jthread m_tls;
    std::jthread m_desktopProxy;
};

/// Opens a session. Returns none on failure.
/// Proxies are chosen for each hop of a request. When one of the variables http_proxy,
/// https_proxy or all_proxy (in either case) is set, they decide, as libcurl reads them. Otherwise
/// the desktop's settings (GNOME's, KDE's, a PAC file: whatever libproxy reads on this machine)
/// name the proxy for the hop's URL; no_proxy still exempts its hosts. The session's first request
/// sets libproxy up, on that request's thread (tens of milliseconds in a GNOME session, which
/// starts libproxy's settings helper; about one without a desktop), and the session keeps it until
/// it and its requests are closed.
Handle openSession();

/// Closes a session, connection or request handle: the handle is unknown from then on, and what it
/// holds is freed once no call is using it. A request in the middle of an exchange is abandoned and
/// its connection closed; a call blocked in it on another thread returns with Error::cancelled.
/// Safe from any thread. False for none or an unknown handle.
bool closeHandle(Handle handle);

/// Owns a handle and closes it when destroyed or given another; move-only, like std::unique_ptr.
class UniqueHandle
{
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : m_handle(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle &&other) noexcept : m_handle(other.release()) {}
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    Handle get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }
    /// Gives the handle up without closing it; the caller closes it from then on.
    Handle release() noexcept
    {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    /// Closes the handle held, if any, and holds handle instead.
    void reset(Handle handle = nullptr) noexcept
    {
        Handle old = m_handle;
        m_handle = handle;
        if (old != nullptr)
            closeHandle(old);
    }

private:
    Handle m_handle = nullptr;
};

/// Splits an absolute URL into its parts. False, with parts untouched, when the text has no scheme
/// or no host, or is not a URL at all.
bool crackUrl(std::string_view url, UrlParts &parts);

/// Records the server to talk to; no traffic yet. port 0 means the default of each request's
/// scheme (80, or 443 when secure). Returns none for a none session or an empty host. context,
/// here and in openRequest(), is accepted and not used: this layer calls nothing back.
Handle connect(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context);

/// Creates a request for method and object (path plus query, "/" when empty; bytes outside ASCII
/// are sent percent-encoded, as UTF-8 text is by browsers) with the given HTTP version text
/// ("HTTP/1.1", or "HTTP/1.0"; empty means HTTP/1.1). Returns none when the
/// connection is unknown or a part cannot be sent safely (a method that is not a token, an object
/// with control characters, another version).
Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t context);

/// Sends the request with the extra header lines (each "Name: value" ended by CR LF) and the
/// optional body, then waits for the head of the final response (redirects followed unless the
/// request said otherwise: at most 10 hops, http and https only, never from https to http).
/// Each hop is a request of its own: after a 303, and after a 301 or 302 to a POST, it is a GET
/// without the body; the caller's Host, Authorization and Cookie lines go only to the server of
/// the first request.
/// No header is sent that the caller did not give, except Host, Accept: */* when the caller gave
/// no Accept, Content-Length with a body, and Proxy-Connection through a proxy.
bool sendRequest(Handle request, std::string_view headers, std::string_view optional);

/// Copies a value of the final response head into buffer with a terminating zero; length is the
/// buffer's size on entry and the text's length on return. When the buffer is too small: false,
/// Error::insufficientBuffer, length set to the size needed. index picks among repeated headers
/// and is advanced on success.
bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length,
               std::uint32_t &index);

/// Waits until body bytes can be read or the body has ended; available is how many can be read
/// at once without waiting (0 at the end).
bool queryDataAvailable(Handle request, std::size_t &available);

/// Reads up to size body bytes into buffer, waiting for the network when nothing is buffered.
/// read is 0 with success at the end of the body. False when the exchange failed (timeout, reset,
/// a body cut short, a body beyond 512 MiB, an exchange over 120 s in all...); bytes received
/// before the failure have been returned by earlier reads.
bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read);

/// The error left by the last failed call of this layer on this thread.
Error lastError();

/// Test-only: shortens the connect timeout, the time allowed without receiving a byte (30 s each
/// by default) and the time allowed for a whole exchange (120 s) for requests sent afterwards.
/// Zero restores a default.
void setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds idle,
                           std::chrono::milliseconds exchange = std::chrono::milliseconds(0));

/// Test-only: trusts the CA certificates of a PEM file in addition to the system's CA store for
/// requests sent afterwards; an empty path removes it. Verification itself always stays on.
void addCaCertificateForTesting(const std::string &pemFile);

} // namespace platform::net
