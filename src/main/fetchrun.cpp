// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/fetchrun.h"

#include <utility>

#include <QScopeGuard>

#include "main/bulletindate.h"
#include "main/keptrates.h"
#include "platform/core/exception.h"

namespace {

std::string hostOf(const std::string &url)
{
    TURLComponentStrings parts;
    // When CrackURL fails, the whole text stands as the host.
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
    if (m_worker.joinable())
        m_worker.join();
}

void FetchRun::start()
{
    // The worker runs work() at once. If the thread cannot be created, std::system_error leaves
    // m_worker non-joinable, so the destructor does not join.
    m_worker = std::thread([this] { work(); });
}

void FetchRun::cancel()
{
    // A store locked by another window is not waited for any longer: the owner may be about to
    // join the worker on its own thread.
    m_storeGivenUp = true;
    std::lock_guard lock(m_requestMutex);
    m_cancelled = true;
    // Before the first exchange there is no request; then only the flag stops the run, through
    // newRequest and the walk's check of cancelled().
    if (m_request)
        m_request->Cancel();
}

bool FetchRun::cancelled() const
{
    std::lock_guard lock(m_requestMutex);
    return m_cancelled;
}

TExchangeStage FetchRun::stage() const
{
    std::lock_guard lock(m_requestMutex);
    // The request is read under the lock because the worker replaces it in newRequest.
    return m_request ? m_request->Stage() : TExchangeStage::Idle;
}

std::size_t FetchRun::receivedBytes() const
{
    std::lock_guard lock(m_requestMutex);
    return m_request ? m_request->ReceivedBytes() : 0;
}

FetchRun::Outcome FetchRun::takeOutcome()
{
    std::lock_guard lock(m_outcomeMutex);
    // The outcome is moved out and replaced with an empty one, so a second call returns an empty
    // outcome.
    return std::exchange(m_outcome, Outcome());
}

TRequest &FetchRun::newRequest()
{
    auto request = std::make_unique<TRequest>();
    request->ContentLimit = kMaxRatesBody;
    std::lock_guard lock(m_requestMutex);
    // A cancelled request sends nothing: a cancel between two exchanges ends the walk there.
    if (m_cancelled)
        request->Cancel();
    // Assigning under the lock destroys the previous request, so stage() and receivedBytes() never
    // read a request that is gone.
    m_request = std::move(request);
    return *m_request;
}

void FetchRun::work() noexcept
{
    Outcome outcome;
    try {
        if (m_walk)
            fetchWalk(outcome);
        else
            fetchOnce(outcome);
        // This runs after either path, but it only acts after a connection failure.
        readStandIn(outcome);
    } catch (...) {
        // Any other exception is carried to the owner's thread, where failureOf rethrows it.
        outcome.failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_outcomeMutex);
        // The outcome is published once, under the mutex, before finished() is queued.
        m_outcome = std::move(outcome);
    }
    // Queued to the owner's thread. The owner joins this thread before the object goes, so the
    // object outlives the call; a destroyed object drops the event it has not received.
    QMetaObject::invokeMethod(this, &FetchRun::finished, Qt::QueuedConnection);
}

void FetchRun::fetchOnce(Outcome &outcome)
{
    exchange(m_url, outcome);
    keep(outcome, QDate());
}

void FetchRun::fetchWalk(Outcome &outcome)
{
    // The store can be null without a keeper. Passing m_storeGivenUp lets cancel() stop a wait for
    // the store.
    std::unique_ptr<BulletinStore> store = m_settings.keeper ? m_settings.keeper->openStore(&m_storeGivenUp) : nullptr;
    // The store's problem is reported on every exit from the walk, unless the store was given up.
    const auto reportProblem = qScopeGuard([&] {
        if (store && !m_storeGivenUp)
            m_settings.keeper->report(store->problem());
    });
    for (QDate day : walkDays(*m_walk)) {
        if (cancelled()) {
            outcome.cancelled = true;
            return;
        }
        // The day is recorded before the weekday skip, so the progress text moves on even over
        // skipped days.
        m_dayTried = day.toJulianDay();
        if (m_walk->weekdaysOnly && !isWeekday(day))
            continue;
        if (store) {
            // A past bulletin never changes: a kept one answers without asking the bank again,
            // and a day known to have none is not asked either.
            if (std::optional<KeptRates> kept = keptRates(*store, day)) {
                // The outcome is reset, so that the status or body of an earlier day's exchange
                // does not linger beside the kept rates.
                outcome = Outcome();
                outcome.executeResult = 0;
                outcome.rates = std::move(kept->rates);
                outcome.foundDay = day;
                outcome.fromCache = true;
                return;
            }
            if (store->dayKept(day) == DayKept::NoBulletin)
                continue;
        }
        // A walk of kept bulletins only stops at the first day with no kept copy and ends as
        // nothing found.
        if (m_walk->keptOnly)
            break;
        exchange(archiveURL(day, m_walk->archiveBase).toStdString(), outcome);
        if (outcome.cancelled)
            return;
        // On Failed, the outcome of this exchange is kept, so failureOf reports its connection or
        // reading error. On NotFound, the day is recorded as having no bulletin and the walk goes
        // on.
        switch (judgeAnswer(outcome.executeResult, m_lastStatus, outcome.rates.has_value())) {
        case DayAnswer::Found:
            outcome.foundDay = day;
            keep(outcome, day);
            return;
        case DayAnswer::Failed:
            return;
        case DayAnswer::NotFound:
            if (m_settings.keeper)
                keepNotFound(*m_settings.keeper, day, FetchedFrom{m_lastStatus, m_lastURL, day}, m_walk->archiveBase);
            break;
        }
    }
    // The walk ran out of days: the last exchange's fields are dropped, leaving only nothingFound.
    outcome = Outcome();
    outcome.nothingFound = true;
}

void FetchRun::exchange(const std::string &url, Outcome &outcome)
{
    outcome = Outcome();
    TRequest &request = newRequest();
    request.Prepare("GET", url);
    outcome.executeResult = request.Execute(m_settings.session);
    outcome.cancelled = request.Cancelled();
    m_lastStatus = request.Response.StatusCode;
    m_lastURL = request.Response.URL;
    outcome.url = m_lastURL;
    const platform::MemoryStream &content = request.Response.Content;
    // A body that is too large is neither read nor kept, and rates stays empty.
    outcome.bodyTooLarge = content.size() > kMaxRatesBody;
    if (outcome.cancelled || outcome.bodyTooLarge)
        return;
    outcome.body = request.Response.GetContentText();
    // The raw content is dropped once its text has been taken, so the body is not held twice.
    request.Response.Content.clear();
    // An empty body leaves both rates and readError empty.
    if (outcome.body.empty())
        return;
    try {
        outcome.rates = ReadRates(outcome.body, m_settings.format);
    } catch (const platform::Exception &e) {
        outcome.readError = e.message();
    }
}

// A plain URL fetch passes an invalid dayAsked.
void FetchRun::keep(const Outcome &outcome, QDate dayAsked) const
{
    if (!outcome.rates || !m_settings.keeper)
        return;
    // A failure costs only the copy.
    keepFetched(*m_settings.keeper, *outcome.rates, FetchedFrom{m_lastStatus, m_lastURL, dayAsked},
                m_settings.archiveBase);
}

void FetchRun::readStandIn(Outcome &outcome) const
{
    if (!m_settings.keptStandIn || !m_settings.keeper || !outcome.failedOnConnection())
        return;
    const std::unique_ptr<BulletinStore> store = m_settings.keeper->openStore(&m_storeGivenUp);
    // A walk takes the nearest kept bulletin from the last day tried, in the walk's direction; a
    // URL fetch takes the newest kept bulletin.
    if (m_walk)
        outcome.keptStandIn = nearestKeptRates(*store, dayTried(), m_walk->direction);
    else
        outcome.keptStandIn = newestKeptRates(*store);
    if (!m_storeGivenUp)
        m_settings.keeper->report(store->problem());
}

std::optional<FetchFailure> failureOf(const FetchRun::Outcome &outcome, const std::optional<DayWalk> &walk)
{
    // The checks run in order: a worker failure is rethrown first, and nothing found counts only
    // for a walk. Rates mean no failure; otherwise the failure is a connection failure or the
    // reader's message.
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
