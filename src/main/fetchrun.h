#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QObject>

#include "internet/internet.h"
#include "main/ratereader.h"
#include "platform/net/net.h"
#include "platform/text/formatsettings.h"

/// The most body bytes a fetch takes: a daily bulletin is about 30 KB, and no rates document
/// comes near this. A longer body fails the exchange as it arrives.
inline constexpr std::size_t kMaxRatesBody = std::size_t{16} << 20;

/// The network half of one fetch: the exchange for a URL and the reading of its body as a rates
/// document, on a worker thread of its own, so the window's thread stays free. Created, started,
/// cancelled, read and destroyed on the owner's thread; the worker touches only the request and
/// the outcome, and hands the outcome over under a mutex before finished() is queued to the
/// owner's thread. Destroying it cancels the exchange and waits for the worker, which the
/// cancellation makes prompt.
class FetchRun : public QObject
{
    Q_OBJECT
public:
    /// What the run came to, read on the owner's thread once finished() has been emitted.
    struct Outcome
    {
        bool cancelled = false;
        /// TRequest::Execute's result: 0 when the body was read to its end.
        int executeResult = -1;
        /// The body went past kMaxRatesBody; it is not kept.
        bool bodyTooLarge = false;
        /// The body's bytes, as they came.
        std::string body;
        /// The body read as a rates document; empty when it was empty, too large, or did not read.
        std::optional<RatesDocument> rates;
        /// The reader's message when the body did not read as a rates document.
        std::string readError;
        /// A failure of another kind (out of memory) in the worker, to be raised on the owner's thread.
        std::exception_ptr failure;
    };

    /// A run of `url` (the URL box's text as it was when the run began) over `session`, reading
    /// numbers with `format`. Nothing happens before start().
    FetchRun(std::string url, platform::net::Handle session, platform::text::FormatSettings format,
             QObject *parent = nullptr);
    ~FetchRun() override;
    FetchRun(const FetchRun &) = delete;
    FetchRun &operator=(const FetchRun &) = delete;

    /// Starts the worker. Raises std::system_error when no thread can be started.
    void start();
    /// Ends the exchange promptly; finished() follows with Outcome::cancelled set.
    void cancel();

    /// The host the URL names (the URL itself when it names none), for progress texts.
    const std::string &host() const { return m_host; }
    /// How far the exchange has come, and how many body bytes have arrived; any time.
    TExchangeStage stage() const { return m_request.Stage(); }
    std::size_t receivedBytes() const { return m_request.ReceivedBytes(); }

    /// The outcome, once finished() has been emitted (an empty outcome before).
    Outcome takeOutcome();

signals:
    /// The worker is done; emitted on the owner's thread.
    void finished();

private:
    void work() noexcept;

    const std::string m_url;
    const platform::net::Handle m_session;
    const platform::text::FormatSettings m_format;
    std::string m_host;
    // The worker drives it; the owner's thread only cancels it and reads its progress.
    TRequest m_request;
    std::mutex m_outcomeMutex;
    Outcome m_outcome;
    std::thread m_worker;
};
