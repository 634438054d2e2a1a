// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/core/memorystream.h"
#include "platform/net/net.h"

// The HTTP client: the process-wide internet session, URL splitting, and one request object per
// exchange that owns its response. Nothing here throws: results are Booleans, 0/-1 and empty
// strings. Byte strings are std::string holding bytes, zero bytes included.

/// The process-wide session; none (nullptr) until OpenInternetSession succeeds.
extern platform::net::Handle InternetSession;

/// Closes any session held, then opens a new one (proxies from the environment). True when a
/// session was obtained; InternetSession is none otherwise.
bool OpenInternetSession();

/// Closes the session; InternetSession becomes none when closing succeeded.
void CloseInternetSession();

/// The four parts of a URL as written in it.
struct TURLComponentStrings
{
    std::string Scheme;
    std::string Host;
    std::string Path;
    /// The query and fragment with their leading '?' and '#'.
    std::string Extra;
};

/// Splits url into parts. False when it has no scheme or host or is no URL; parts is then
/// emptied.
bool CrackURL(const std::string &url, TURLComponentStrings &parts);

/// The answer of one exchange.
class TResponse
{
public:
    /// Header values; index 4 holds the Set-Cookie value after an exchange.
    std::array<std::string, 12> Values;
    /// The body, appended chunk by chunk as it arrives.
    platform::MemoryStream Content;
    /// The status line and header lines of the final response, each ended by CR LF.
    std::string RawHeaders;
    /// The status code of the final response (200, 404...); 0 when no response head arrived.
    int StatusCode = 0;
    /// The URL the final response came from: the request's own, or where its redirects led;
    /// empty when no response head arrived.
    std::string URL;

    /// Sets slot index for 0 <= index <= 11; any other index is ignored.
    void SetValue(int index, const std::string &text);
    void SetRawHeaders(const std::string &text);
    /// The whole body from its first byte to its last, zero bytes included.
    std::string GetContentText() const;
};

/// How far an exchange has come, for a progress display.
enum class TExchangeStage
{
    Idle,       ///< not started, or over
    Connecting, ///< name lookup, connection, TLS handshake, request sent, waiting for the answer
    Receiving,  ///< the answer's head is in; the body is arriving
};

/// One HTTP exchange: set slots, Prepare, Execute once, read Response.
///
/// Slots of Values: 0 host, 1 object (path and query), 2 method, 3 Cookie, 4 Content-Type,
/// 6 Accept, 7 Connection, 8 HTTP version, 9 Referer, 10 User-Agent; 5 and 11 have no role.
/// A header slot is sent only when it is not empty.
///
/// Threads: one thread at a time sets up the request, runs Execute and reads Response. While
/// Execute runs, another thread may call Cancel, Stage and ReceivedBytes, and nothing else.
class TRequest
{
public:
    TRequest();
    TRequest(const TRequest &) = delete;
    TRequest &operator=(const TRequest &) = delete;

    TResponse Response;
    /// Bytes sent after the headers.
    std::string PostData;
    std::array<std::string, 12> Values;
    /// Handed as the context value to every call of the internet layer.
    std::uint32_t Context = 0;
    /// The extra request header lines, built by Execute from the slots.
    std::string Headers;
    /// The URL's scheme is https (in any letter case): the exchange runs over TLS.
    bool Secure = false;
    /// Let the internet layer follow redirects.
    bool AutoRedirect = true;
    /// Go over a connection the session kept open from an earlier such exchange, when one to the
    /// server is idle, and keep this one's open for the next (a series of exchanges with one
    /// server: a range of bulletin days, say).
    bool KeepAlive = false;
    /// The port written in the URL, 0 when it names none (then 443 when Secure, else 80).
    std::uint16_t Port = 0;
    /// The most body bytes the exchange may bring; 0 for no limit but the internet layer's own.
    /// A body that goes beyond fails the exchange as soon as the excess arrives; Response.Content
    /// then holds what arrived up to that point (a little more than the limit).
    std::size_t ContentLimit = 0;

    /// The slot for 0 <= index <= 11, the empty string for any other index.
    std::string GetValue(int index) const;
    /// Sets the slot for 0 <= index <= 11; any other index is ignored.
    void SetValue(int index, const std::string &text);
    /// Appends format with value in place of its "%s" to Headers; an empty value adds nothing.
    void AddHeader(const std::string &value, const std::string &format);
    /// Splits url into host, object, Secure and Port, and sets the method. An unsplittable URL
    /// leaves host and object empty, and a scheme other than http or https (in any letter case)
    /// marks the request as one Execute refuses without sending anything.
    void Prepare(const std::string &method, const std::string &url);
    /// Performs the exchange over session: 0 when the body was read to its end, -1 on any failure
    /// (a cancelled exchange included). Whatever body arrived is in Response.Content either way.
    int Execute(platform::net::Handle session);

    /// Ends the exchange: a running Execute returns -1 promptly, its connection closed, and an
    /// Execute that starts afterwards sends nothing. May be called from any thread, any number of
    /// times.
    void Cancel();
    /// True once Cancel has been called.
    bool Cancelled() const;
    /// How far the running exchange has come; may be read from any thread.
    TExchangeStage Stage() const { return m_stage.load(); }
    /// Body bytes received so far; may be read from any thread.
    std::size_t ReceivedBytes() const { return m_received.load(); }

    /// Reads a value of the response head through an 8192-byte buffer; empty on any failure,
    /// a value that does not fit included.
    static std::string QueryInfoText(platform::net::Handle request, platform::net::InfoLevel level);

private:
    int execute(platform::net::Handle session);
    bool enterExchange(platform::net::Handle request);
    void leaveExchange();

    bool m_foreignScheme = false;
    std::atomic<TExchangeStage> m_stage{TExchangeStage::Idle};
    std::atomic<std::size_t> m_received{0};
    // The request handle of the running exchange, for Cancel to close from another thread.
    mutable std::mutex m_cancelMutex;
    platform::net::Handle m_live = nullptr;
    bool m_cancelled = false;
};
