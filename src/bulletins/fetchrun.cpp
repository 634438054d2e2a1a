// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/fetchrun.h"

#include <algorithm>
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
    // Prompt once cancelled; a step still queued in its pool is taken out of it and never runs. A
    // step that ends by queuing the next one leaves that one to be waited for in turn.
    for (;;) {
        AskPool *pool = nullptr;
        std::shared_ptr<AskTicket> task;
        {
            std::lock_guard lock(m_taskMutex);
            pool = m_taskPool;
            task = m_task;
        }
        if (!task)
            return;
        pool->finish(task);
        std::lock_guard lock(m_taskMutex);
        if (m_task == task)
            return;
    }
}

void FetchRun::start()
{
    if (m_walk && m_settings.keeper) {
        queue(storeReaderPool(), &FetchRun::readWalkDays);
        return;
    }
    if (m_walk) {
        for (QDate day : ::walkDays(*m_walk))
            m_plan.days.push_back(WalkPlan::Day{day, false});
    }
    queue(exchangePool(), &FetchRun::askBank);
}

void FetchRun::queue(AskPool &pool, Step step)
{
    std::lock_guard lock(m_taskMutex);
    m_taskPool = &pool;
    m_task = pool.start([this, step] { run(step); }, m_settings.priority);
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

void FetchRun::run(Step step) noexcept
{
    Next next;
    try {
        if (cancelled()) {
            // Cancelled before this step left the queue: nothing more to do.
            m_running = Outcome();
            m_running.cancelled = true;
        } else {
            next = (this->*step)();
        }
    } catch (...) {
        next = Next();
        m_running = Outcome();
        m_running.failure = std::current_exception();
    }
    if (next.pool) {
        // Last: once the next step is queued, the owner may wait for it alone and destroy the run.
        queue(*next.pool, next.step);
        return;
    }
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcome = std::exchange(m_running, Outcome());
    }
    // Queued to this object, on the owner's thread: a run destroyed meanwhile drops the event, so
    // its end never reaches a controller that has moved on to another run. By name, so that the
    // queued call is made inside Qt, whose hand-over of it ThreadSanitizer cannot see; the data
    // it stands for went over under m_outcomeMutex.
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

FetchRun::Next FetchRun::readWalkDays()
{
    std::unique_ptr<BulletinStore> store = m_settings.keeper->openStore(&m_storeGivenUp);
    const auto reportProblem = qScopeGuard([&] {
        if (!m_storeGivenUp)
            m_settings.keeper->report(store->problem());
    });
    // A past bulletin never changes: a kept one answers without asking the bank again, and a day
    // known to have none is not asked either. One read of the days' marks, and the rates of the
    // first kept day only, since the walk ends there.
    const std::vector<QDate> days = ::walkDays(*m_walk);
    if (!days.empty()) {
        const auto [earliest, latest] = std::minmax(days.front(), days.back());
        const std::vector<DayKept> known = store->daysKept(earliest, latest);
        for (QDate day : days) {
            const auto index = static_cast<std::size_t>(earliest.daysTo(day));
            const DayKept marked = index < known.size() ? known[index] : DayKept::Unknown;
            if (marked == DayKept::Bulletin) {
                if ((m_plan.kept = keptRates(*store, day)))
                    break;
            }
            m_plan.days.push_back(WalkPlan::Day{day, marked == DayKept::NoBulletin});
        }
    }
    const bool asksBank = !m_walk->keptOnly && std::any_of(m_plan.days.begin(), m_plan.days.end(),
                                                           [](const WalkPlan::Day &day) { return !day.noBulletin; });
    if (asksBank && !cancelled())
        return Next{&exchangePool(), &FetchRun::askBank};
    walkPlan(m_running);
    return Next();
}

FetchRun::Next FetchRun::askBank()
{
    if (m_walk)
        walkPlan(m_running);
    else
        fetchOnce(m_running);
    return standInIfWanted();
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

void FetchRun::walkPlan(Outcome &outcome)
{
    bool fromHasNone = false;
    const auto tellFrom = qScopeGuard([&] { outcome.fromHasNone = fromHasNone; });
    NoBulletinEvidence evidence;
    const auto recordEvidence = qScopeGuard([&] {
        if (m_settings.keeper)
            evidence.recordTo(*m_settings.keeper);
    });
    outcome = Outcome();
    for (const WalkPlan::Day &planned : m_plan.days) {
        if (cancelled()) {
            outcome.cancelled = true;
            return;
        }
        const QDate day = planned.day;
        m_dayTried = day.toJulianDay();
        if (planned.noBulletin) {
            fromHasNone = fromHasNone || day == m_walk->from;
            continue;
        }
        if (m_walk->keptOnly) {
            // Only the kept bulletins were to be looked in, and this day is not one of them.
            outcome.nothingFound = true;
            return;
        }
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
    if (m_plan.kept) {
        m_dayTried = m_plan.kept->day.toJulianDay();
        outcome.executeResult = 0;
        outcome.rates = std::move(m_plan.kept->rates);
        outcome.foundDay = m_plan.kept->day;
        outcome.fromCache = true;
        return;
    }
    outcome.nothingFound = true;
}

FetchRun::Next FetchRun::standInIfWanted() const
{
    // A page of the bank's that does not read as a bulletin (its maintenance page, say) leaves the
    // user as the network's silence does: with the last rates kept.
    const Outcome &outcome = m_running;
    const bool bankPageUnread = !outcome.cancelled && !outcome.failure && !outcome.rates && !outcome.readError.empty()
                                && (m_walk || isBankAddress(m_url, m_settings.archiveBase));
    if (!m_settings.keptStandIn || !m_settings.keeper || !(outcome.failedOnConnection() || bankPageUnread)
        || cancelled())
        return Next();
    return Next{&storeReaderPool(), &FetchRun::readStandIn};
}

FetchRun::Next FetchRun::readStandIn()
{
    const std::unique_ptr<BulletinStore> store = m_settings.keeper->openStore(&m_storeGivenUp);
    if (m_walk)
        m_running.keptStandIn = nearestKeptRates(*store, dayTried(), m_walk->direction);
    else
        m_running.keptStandIn = newestKeptRates(*store);
    if (!m_storeGivenUp)
        m_settings.keeper->report(store->problem());
    return Next();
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
