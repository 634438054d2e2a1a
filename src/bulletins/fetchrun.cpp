// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/fetchrun.h"

#include <utility>

#include <QScopeGuard>

#include "rates/bulletindate.h"
#include "bulletins/keptrates.h"
#include "platform/core/exception.h"

namespace {

std::string hostOf(const std::string &url)
{
    TURLComponentStrings parts;
    return CrackURL(url, parts) ? parts.Host : url;
}

} // namespace

FetchRun::FetchRun(std::string url, FetchSettings settings, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_settings(std::move(settings)), m_host(hostOf(m_url))
{
}

FetchRun::FetchRun(DayWalk walk, FetchSettings settings, QObject *parent)
    : QObject(parent), m_walk(std::move(walk)), m_settings(std::move(settings)),
      m_host(hostOf(m_walk->archiveBase.toStdString()))
{
}

FetchRun::~FetchRun()
{
    cancel();
    // Prompt once cancelled; a run still queued in the pool is taken out of it and never runs.
    exchangePool().finish(m_task);
}

void FetchRun::start()
{
    m_task = exchangePool().start([this] { work(); }, m_settings.priority);
}

void FetchRun::cancel()
{
    // A store locked by another window is not waited for any longer: the owner may be about to
    // join the worker on its own thread.
    m_storeGivenUp = true;
    {
        std::lock_guard lock(m_requestMutex);
        m_cancelled = true;
        if (m_request)
            m_request->Cancel();
    }
}

bool FetchRun::cancelled() const
{
    return m_cancelled.load();
}

TExchangeStage FetchRun::stage() const
{
    std::lock_guard lock(m_requestMutex);
    return m_request ? m_request->Stage() : TExchangeStage::Idle;
}

std::size_t FetchRun::receivedBytes() const
{
    std::lock_guard lock(m_requestMutex);
    return m_request ? m_request->ReceivedBytes() : 0;
}

void FetchRun::deliver()
{
    Outcome outcome;
    {
        std::lock_guard lock(m_outcomeMutex);
        outcome = std::exchange(m_outcome, Outcome());
    }
    emit finished(outcome);
}

TRequest &FetchRun::newRequest()
{
    auto request = std::make_unique<TRequest>();
    request->ContentLimit = kMaxRatesBody;
    std::lock_guard lock(m_requestMutex);
    // A cancelled request sends nothing: a cancel between two exchanges ends the walk there.
    if (m_cancelled)
        request->Cancel();
    m_request = std::move(request);
    return *m_request;
}

void FetchRun::work() noexcept
{
    Outcome outcome;
    try {
        if (cancelled())
            outcome.cancelled = true; // cancelled before it left the queue: nothing to do
        else if (m_walk)
            fetchWalk(outcome);
        else
            fetchOnce(outcome);
        readStandIn(outcome);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcome = std::move(outcome);
    }
    // Queued to this object, on the owner's thread: a run destroyed meanwhile drops the event, so
    // its end never reaches a controller that has moved on to another run. By name, so that the
    // queued call is made inside Qt, whose hand-over of it ThreadSanitizer cannot see; the data
    // it stands for went over under m_outcomeMutex.
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void FetchRun::fetchOnce(Outcome &outcome)
{
    outcome = Outcome();
    TRequest &request = newRequest();
    request.Prepare("GET", m_url);
    outcome.executeResult = request.Execute(m_settings.session);
    outcome.cancelled = request.Cancelled();
    const int status = request.Response.StatusCode;
    outcome.url = request.Response.URL;
    const platform::MemoryStream &content = request.Response.Content;
    outcome.bodyTooLarge = content.size() > kMaxRatesBody;
    if (outcome.cancelled)
        return;
    const std::string body = outcome.bodyTooLarge ? std::string() : request.Response.GetContentText();
    request.Response.Content.clear();
    // A whole document read before the exchange broke still counts; anything less is the
    // connection's fault (failedOnConnection, when no rates came of it).
    outcome.connectionFailed = outcome.bodyTooLarge || body.empty() || outcome.executeResult != 0;
    if (body.empty())
        return;
    try {
        outcome.rates = readRates(body, m_settings.format);
    } catch (const platform::Exception &e) {
        outcome.readError = e.message();
        return;
    }
    // A failure costs only the copy.
    if (m_settings.keeper)
        keepFetched(*m_settings.keeper, *outcome.rates, FetchedFrom{status, outcome.url, QDate()},
                    m_settings.archiveBase);
}

void FetchRun::takeAnswer(ArchiveAnswer answer, Outcome &outcome)
{
    outcome = Outcome();
    outcome.executeResult = answer.executeResult;
    outcome.bodyTooLarge = answer.bodyTooLarge;
    outcome.url = std::move(answer.url);
    switch (answer.failure) {
    case AskFailure::None:
        outcome.rates = std::move(answer.rates);
        outcome.foundDay = answer.day;
        return;
    case AskFailure::Cancelled:
        outcome.cancelled = true;
        return;
    case AskFailure::Connection:
        outcome.connectionFailed = true;
        return;
    case AskFailure::NotBulletin:
    case AskFailure::NotBank:
    case AskFailure::OtherDay:
    case AskFailure::FutureDay:
        // What came is no bulletin of the bank's for the day: it does not read as one.
        outcome.readError = answer.readError.empty() ? std::string(kTransformError) : std::move(answer.readError);
        return;
    }
}

void FetchRun::fetchWalk(Outcome &outcome)
{
    std::unique_ptr<BulletinStore> store = m_settings.keeper ? m_settings.keeper->openStore(&m_storeGivenUp) : nullptr;
    const auto reportProblem = qScopeGuard([&] {
        if (store && !m_storeGivenUp)
            m_settings.keeper->report(store->problem());
    });
    bool fromHasNone = false;
    const auto tellFrom = qScopeGuard([&] { outcome.fromHasNone = fromHasNone; });
    NoBulletinEvidence evidence;
    const auto recordEvidence = qScopeGuard([&] {
        if (m_settings.keeper)
            evidence.recordTo(*m_settings.keeper);
    });
    for (QDate day : walkDays(*m_walk)) {
        if (cancelled()) {
            outcome.cancelled = true;
            return;
        }
        m_dayTried = day.toJulianDay();
        if (store) {
            // A past bulletin never changes: a kept one answers without asking the bank again,
            // and a day known to have none is not asked either.
            if (std::optional<KeptRates> kept = keptRates(*store, day)) {
                outcome = Outcome();
                outcome.executeResult = 0;
                outcome.rates = std::move(kept->rates);
                outcome.foundDay = day;
                outcome.fromCache = true;
                return;
            }
            if (store->dayKept(day) == DayKept::NoBulletin) {
                fromHasNone = fromHasNone || day == m_walk->from;
                continue;
            }
        }
        if (m_walk->keptOnly)
            break;
        ArchiveAnswer answer = askArchiveDay(newRequest(), day, m_settings);
        switch (answer.outcome) {
        case DayOutcome::Bulletin:
            evidence.bulletin(day);
            takeAnswer(std::move(answer), outcome);
            return;
        case DayOutcome::Failed:
            takeAnswer(std::move(answer), outcome);
            return;
        case DayOutcome::NoBulletin:
            evidence.notFound(day);
            fromHasNone = fromHasNone || day == m_walk->from;
            break;
        }
    }
    outcome = Outcome();
    outcome.nothingFound = true;
}

void FetchRun::readStandIn(Outcome &outcome) const
{
    // A page of the bank's that does not read as a bulletin (its maintenance page, say) leaves the
    // user as the network's silence does: with the last rates kept.
    const bool bankPageUnread = !outcome.cancelled && !outcome.failure && !outcome.rates && !outcome.readError.empty()
                                && (m_walk || isBankAddress(m_url, m_settings.archiveBase));
    if (!m_settings.keptStandIn || !m_settings.keeper || !(outcome.failedOnConnection() || bankPageUnread))
        return;
    const std::unique_ptr<BulletinStore> store = m_settings.keeper->openStore(&m_storeGivenUp);
    if (m_walk)
        outcome.keptStandIn = nearestKeptRates(*store, dayTried(), m_walk->direction);
    else
        outcome.keptStandIn = newestKeptRates(*store);
    if (!m_storeGivenUp)
        m_settings.keeper->report(store->problem());
}

std::optional<FetchFailure> failureOf(const FetchRun::Outcome &outcome, const std::optional<DayWalk> &walk)
{
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if (outcome.nothingFound && walk)
        return FetchFailure{nothingFoundMessage(*walk).toStdString(), false};
    if (outcome.rates)
        return std::nullopt;
    if (outcome.failedOnConnection())
        return FetchFailure{kConnectionError, true};
    return FetchFailure{outcome.readError, false};
}
