#include "main/fetchrun.h"

#include <utility>

#include "platform/core/exception.h"

FetchRun::FetchRun(std::string url, platform::net::Handle session, platform::text::FormatSettings format,
                   QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_session(session), m_format(std::move(format))
{
    TURLComponentStrings parts;
    m_host = CrackURL(m_url, parts) ? parts.Host : m_url;
    m_request.ContentLimit = kMaxRatesBody;
}

FetchRun::~FetchRun()
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void FetchRun::start()
{
    m_worker = std::thread([this] { work(); });
}

void FetchRun::cancel()
{
    m_request.Cancel();
}

FetchRun::Outcome FetchRun::takeOutcome()
{
    std::lock_guard lock(m_outcomeMutex);
    return std::exchange(m_outcome, Outcome());
}

void FetchRun::work() noexcept
{
    Outcome outcome;
    try {
        m_request.Prepare("GET", m_url);
        outcome.executeResult = m_request.Execute(m_session);
        outcome.cancelled = m_request.Cancelled();
        const platform::MemoryStream &content = m_request.Response.Content;
        outcome.bodyTooLarge = content.size() > kMaxRatesBody;
        if (!outcome.cancelled && !outcome.bodyTooLarge) {
            outcome.body = m_request.Response.GetContentText();
            m_request.Response.Content.clear();
            if (!outcome.body.empty()) {
                try {
                    outcome.rates = ReadRates(outcome.body, m_format);
                } catch (const platform::Exception &e) {
                    outcome.readError = e.message();
                }
            }
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcome = std::move(outcome);
    }
    // Queued to the owner's thread. The owner joins this thread before the object goes, so the
    // object outlives the call; a destroyed object drops the event it has not received.
    QMetaObject::invokeMethod(this, &FetchRun::finished, Qt::QueuedConnection);
}
