// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/bulletinsource.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <QCoreApplication>
#include <QThreadPool>

#include "internet/internet.h"
#include "rates/bulletindate.h"
#include "store/bulletinkeeper.h"
#include "bulletins/fetchrun.h"
#include "bulletins/keptrates.h"
#include "rates/ratesaddress.h"
#include "platform/core/exception.h"

class AskTicket
{
public:
    std::function<void()> task;
    AskPriority priority = AskPriority::Background;
    bool started = false;
    bool done = false;
};

struct AskPool::State
{
    QThreadPool threads;
    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    std::deque<std::shared_ptr<AskTicket>> queue;
    int running = 0;
};

AskPool::AskPool(int threads) : m_state(std::make_unique<State>())
{
    m_state->threads.setMaxThreadCount(threads);
    // Idle threads end after a while, so that an idle window holds none of them.
    m_state->threads.setExpiryTimeout(10000);
}

AskPool::~AskPool()
{
    waitForDone();
}

std::shared_ptr<AskTicket> AskPool::start(std::function<void()> task, AskPriority priority)
{
    auto ticket = std::make_shared<AskTicket>();
    ticket->task = std::move(task);
    ticket->priority = priority;
    {
        std::lock_guard lock(m_state->mutex);
        // A user's ask goes behind the other users' asks, ahead of every background one.
        auto at = m_state->queue.end();
        if (priority == AskPriority::User)
            at = std::find_if(m_state->queue.begin(), m_state->queue.end(),
                              [](const auto &queued) { return queued->priority != AskPriority::User; });
        m_state->queue.insert(at, ticket);
    }
    // Each queued ticket gets one run on a thread; which ticket a run takes is the queue's order.
    m_state->threads.start([this] { runOne(); });
    return ticket;
}

void AskPool::runOne()
{
    std::shared_ptr<AskTicket> ticket;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->queue.empty())
            return; // its ticket was taken back
        ticket = std::move(m_state->queue.front());
        m_state->queue.pop_front();
        ticket->started = true;
        ++m_state->running;
    }
    ticket->task();
    ticket->task = nullptr; // what it holds goes here, on its thread
    // Told under the mutex: whoever waits may destroy the pool as soon as it sees this.
    std::lock_guard lock(m_state->mutex);
    ticket->done = true;
    --m_state->running;
    m_state->changed.notify_all();
}

void AskPool::finish(const std::shared_ptr<AskTicket> &ticket)
{
    if (!ticket)
        return;
    std::unique_lock lock(m_state->mutex);
    if (!ticket->started) {
        std::erase(m_state->queue, ticket);
        ticket->done = true;
        return;
    }
    m_state->changed.wait(lock, [&] { return ticket->done; });
}

void AskPool::waitForDone()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->queue.empty() && m_state->running == 0; });
    lock.unlock();
    m_state->threads.waitForDone();
}

AskPool &exchangePool()
{
    // Both pools end their tasks as the application object goes, before the internet layer the
    // program or a test set up around it goes: a cancelled ask ends promptly, but it does end
    // later than the window that cancelled it.
    static AskPool pool = [] {
        qAddPostRoutine(waitForAsks);
        return AskPool(kExchangeLanes);
    }();
    return pool;
}

AskPool &storeReaderPool()
{
    static AskPool pool = [] {
        qAddPostRoutine(waitForAsks);
        return AskPool(1);
    }();
    return pool;
}

bool AskPool::idle()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.empty() && m_state->running == 0;
}

void waitForAsks()
{
    // Each pool's tasks may queue the other's (a walk reads the store, asks the bank, then reads a
    // stand-in): both are waited for until neither has anything left.
    do {
        storeReaderPool().waitForDone();
        exchangePool().waitForDone();
    } while (!storeReaderPool().idle() || !exchangePool().idle());
}

void judgeArchiveAnswer(ArchiveAnswer &answer, std::optional<RatesDocument> rates, const QString &archiveBase,
                        QDate today)
{
    answer.outcome = DayOutcome::Failed;
    answer.rates.reset();
    const bool fromBank = isBankAddress(answer.url, archiveBase);
    // The bank's own "not found": the day has no bulletin. A 404 from anywhere else (a proxy, a
    // redirect away from the bank) says nothing about the day.
    if (answer.status == 404) {
        answer.failure = fromBank ? AskFailure::None : AskFailure::NotBank;
        if (fromBank)
            answer.outcome = DayOutcome::NoBulletin;
        return;
    }
    // A server's error page says nothing about the day, whatever it holds.
    if (!rates || !worthKeeping(*rates) || answer.status >= 500) {
        answer.failure = AskFailure::NotBulletin;
        return;
    }
    if (!fromBank || answer.status < 200 || answer.status > 299) {
        answer.failure = AskFailure::NotBank;
        return;
    }
    const std::optional<QDate> dated = bulletinDate(rates->bulletin.tarih);
    if (dated && *dated > latestKeptDay(today)) {
        answer.failure = AskFailure::FutureDay;
        return;
    }
    if (dated != answer.day) {
        answer.failure = AskFailure::OtherDay;
        return;
    }
    answer.outcome = DayOutcome::Bulletin;
    answer.failure = AskFailure::None;
    answer.rates = std::move(rates);
}

ArchiveAnswer askArchiveDay(TRequest &request, QDate day, const FetchSettings &settings)
{
    ArchiveAnswer answer;
    answer.day = day;
    request.ContentLimit = kMaxRatesBody;
    request.Prepare("GET", archiveURL(day, settings.archiveBase).toStdString());
    answer.executeResult = request.Execute(settings.session);
    answer.status = request.Response.StatusCode;
    answer.url = request.Response.URL;
    if (request.Cancelled()) {
        answer.failure = AskFailure::Cancelled;
        return answer;
    }
    answer.bodyTooLarge = request.Response.Content.size() > kMaxRatesBody;
    std::optional<RatesDocument> rates;
    const std::string body = answer.bodyTooLarge ? std::string() : request.Response.GetContentText();
    request.Response.Content.clear();
    if (!body.empty() && answer.status != 404) {
        try {
            rates = readRates(body, settings.format);
        } catch (const platform::Exception &e) {
            answer.readError = e.message();
        }
    }
    // A body too large, or one cut short that does not read whole, is the connection's fault
    // whatever its status said; a whole document read before the exchange broke still counts.
    if (answer.bodyTooLarge || (answer.executeResult != 0 && !rates)) {
        answer.outcome = DayOutcome::Failed;
        answer.failure = AskFailure::Connection;
        return answer;
    }
    judgeArchiveAnswer(answer, std::move(rates), settings.archiveBase, QDate::currentDate());
    if (answer.outcome == DayOutcome::Bulletin && settings.keeper)
        settings.keeper->keep(day, *answer.rates);
    return answer;
}

std::vector<QDate> NoBulletinEvidence::backedDays(QDate today) const
{
    std::vector<QDate> days;
    if (!m_latestBulletin.isValid())
        return days;
    const QDate latestOld = today.addDays(-2);
    for (QDate day : m_notFound) {
        if (day.isValid() && isWeekday(day) && day <= latestOld && day < m_latestBulletin)
            days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

void NoBulletinEvidence::recordTo(BulletinKeeper &keeper, QDate today) const
{
    for (QDate day : backedDays(today))
        keeper.keepNoBulletin(day);
}
