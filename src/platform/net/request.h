// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/curlptr.h"
#include "platform/net/desktopproxy.h"
#include "platform/net/multipool.h"
#include "platform/net/net.h"
#include "platform/net/registry.h"
#include "platform/net/settings.h"
#include "platform/net/truststore.h"

namespace platform::net {

/// One HTTP exchange over libcurl's multi interface, driven by the calls of net.h: send() pumps
/// the transfer until the final response head is in, the reads pump it until body bytes are in.
/// Reads the response head as it arrives, follows redirects itself (each hop a transfer of its
/// own, set up afresh for its URL) within http and https, and holds body bytes the caller has not
/// read yet.
///
/// Threads: one thread at a time drives it (a Drive held for the length of each call makes sure),
/// and close() may come from any other thread meanwhile. close() touches only the cancellation
/// flag and the multi handle, which is made with the request and never replaced, so it cannot
/// race the driving thread.
class Request : public Object
{
public:
    /// url as requestUrl() put it together; httpVersion a CURL_HTTP_VERSION_ value;
    /// desktopProxy the session's, asked for each hop's proxy when no proxy variable is set; pool
    /// the session's kept connections (none: the exchange's connection goes with it).
    Request(std::string url, std::string method, long httpVersion, bool followRedirects,
            std::shared_ptr<DesktopProxy> desktopProxy, std::shared_ptr<MultiPool> pool = nullptr);
    ~Request() override;

    /// Claims the request for the calling thread for the length of one call; false when another
    /// thread drives it already. The claim orders one driver's work before the next one's.
    class Drive
    {
    public:
        explicit Drive(Request &request)
            : m_request(request),
              m_claimed(!request.m_driven.exchange(true, std::memory_order_acquire))
        {
        }
        ~Drive()
        {
            if (m_claimed)
                m_request.m_driven.store(false, std::memory_order_release);
        }
        Drive(const Drive &) = delete;
        Drive &operator=(const Drive &) = delete;
        explicit operator bool() const { return m_claimed; }

    private:
        Request &m_request;
        bool m_claimed;
    };

    /// Cancels the exchange from any thread: a call waiting on the network returns at once with
    /// Error::cancelled, and so does every later one that would wait.
    void close() noexcept override;

    bool send(std::string_view headers, std::string_view optional);
    bool queryInfo(InfoLevel level, char *buffer, std::size_t &length, std::uint32_t &index) const;
    bool queryDataAvailable(std::size_t &available);
    bool read(char *buffer, std::size_t size, std::size_t &count);

private:
    using Clock = std::chrono::steady_clock;
    enum class State { opened, sent, failed };

    static std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *self);
    static std::size_t onWrite(char *data, std::size_t size, std::size_t count, void *self);
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);

    std::size_t header(std::string_view line);
    std::size_t write(const char *data, std::size_t size);
    bool redirectTarget(std::string_view location, std::string &next);
    bool startHop();
    void dropHop() noexcept;
    bool followRedirect();
    template <class Done>
    bool pump(Done done);
    bool finishedFailure();
    bool cancelledFailure();
    bool hopFailure();
    std::size_t pendingSize() const { return m_pending.size() - m_pendingOffset; }

    // The hop under way: its URL and method, and whether it sends m_body. A redirect changes
    // them for the next hop.
    std::string m_url;
    std::string m_method;
    bool m_hasBody = false;
    long m_httpVersion;
    bool m_followRedirects;
    std::shared_ptr<DesktopProxy> m_desktopProxy;
    State m_state = State::opened;
    Settings m_settings;
    // The caller's header lines as given to send(), and the server they were meant for.
    std::string m_headers;
    std::string m_firstOrigin;
    // Set by a redirect's head: where the next hop goes, and the status that sent it there.
    std::string m_nextUrl;
    long m_redirectStatus = 0;
    long m_redirects = 0;

    // The only members touched by more than one thread: the flag by the closing thread, the
    // claim by every thread that would drive. Everything else belongs to the driving thread.
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_driven{false};

    // The easy handle is declared last so that it goes first, before what it points to; each
    // hop has one of its own. The multi handle is taken with the request (from the session's
    // pool, with the connection an earlier exchange left open) and never replaced while the
    // request lives: close() wakes it from another thread. It goes back to the pool at the end.
    CurlPtr<curl_slist> m_headerList;
    std::shared_ptr<x509_store_st> m_trustStore; // the hop's, shared with other exchanges
    std::string m_body;
    std::array<char, CURL_ERROR_SIZE> m_errorText{};
    const std::shared_ptr<MultiPool> m_pool;
    const std::shared_ptr<x509_store_st> m_poolTrust; // the trust its connections were made with
    MultiPtr m_multi;
    bool m_trustChanged = false; // a hop trusted other certificates than m_poolTrust
    EasyPtr m_easy;

    // The head of the response being received, and the last complete one.
    std::string m_head;
    std::string m_location;
    long m_status = 0;
    bool m_inHead = false;
    bool m_headDone = false;
    std::string m_finalHead;
    long m_finalStatus = 0;
    Error m_abortError = Error::none;

    // Body streaming: the caller's buffer while a read waits, and what did not fit in it.
    char *m_target = nullptr;
    std::size_t m_targetSize = 0;
    std::size_t m_targetFilled = 0;
    std::vector<char> m_pending;
    std::size_t m_pendingOffset = 0;
    bool m_paused = false;

    bool m_finished = false;
    Error m_result = Error::none;
    Clock::time_point m_lastActivity;
    Clock::time_point m_exchangeDeadline;
    std::size_t m_bodyBytes = 0;
    curl_off_t m_lastUpload = 0;
};

} // namespace platform::net
