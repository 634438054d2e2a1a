// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/historyfetch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

#include <QScopeGuard>

#include "internet/internet.h"
#include "rates/bulletindate.h"
#include "bulletins/bulletinwalk.h"
#include "bulletins/keptrates.h"
#include "rates/ratesaddress.h"

namespace {

// The row of `code` in `rates` as a day of its history; none when the bulletin lacks it.
std::optional<CurrencyDay> rowOf(const RatesDocument &rates, QDate day, const std::string &code)
{
    for (const auto &row : rates.rows) {
        if (const auto *rowCode = std::get_if<std::string>(&row[DovizKodu]); rowCode && *rowCode == code)
            return CurrencyDay{day, row[Birim], {row[DovizAlis], row[DovizSatis], row[EfektifAlis], row[EfektifSatis]}};
    }
    return std::nullopt;
}

} // namespace

std::vector<QDate> daysToAsk(QDate from, QDate to, const std::vector<DayKept> &kept, QDate today)
{
    std::vector<QDate> days;
    const QDate first = archiveFirstDay();
    for (QDate day = from; day.isValid() && day <= to && day <= today; day = day.addDays(1)) {
        const auto index = static_cast<std::size_t>(from.daysTo(day));
        if (day < first || !isWeekday(day) || (index < kept.size() && kept[index] != DayKept::Unknown))
            continue;
        days.push_back(day);
    }
    return days;
}

struct HistoryFetch::Work
{
    Work(std::string codeAsked, QDate first, QDate last, FetchSettings asked)
        : code(std::move(codeAsked)), from(first), to(last), settings(std::move(asked))
    {
    }

    const std::string code;
    const QDate from;
    const QDate to;
    const FetchSettings settings;

    std::atomic<bool> cancelled{false};
    std::atomic<int> total{0};
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    std::vector<QDate> days;             // written by the read, before any chain starts
    std::atomic<std::size_t> next{0};    // the next of `days` to ask
    std::atomic<int> chainsUnderWay{0};

    std::mutex mutex; // guards what follows
    HistoryFetch *owner = nullptr;      // null once the owner is gone
    std::vector<TRequest *> requests;   // the exchanges under way, for cancel() to reach
    std::vector<HistoryDay> results;    // answered, waiting for the owner's thread
    std::optional<std::vector<CurrencyDay>> loaded;
    int toAsk = 0;
    bool deliveryQueued = false;
    bool allAnswered = false;
    NoBulletinEvidence evidence;

    /// Queues a delivery to the owner's thread, unless one is queued or the owner is gone. Under
    /// the mutex: the owner cannot go meanwhile, and a destroyed object drops the call it has
    /// not received.
    void deliverLater()
    {
        std::lock_guard lock(mutex);
        if (deliveryQueued || owner == nullptr)
            return;
        deliveryQueued = true;
        QMetaObject::invokeMethod(owner, &HistoryFetch::deliver, Qt::QueuedConnection);
    }
};

namespace {

using Work = std::shared_ptr<HistoryFetch::Work>;

void askNext(const Work &work);

// One chain has no day left to ask; the last one to end records what the run showed of the days
// without a bulletin and says that all are answered.
void chainEnded(const Work &work)
{
    if (--work->chainsUnderWay > 0)
        return;
    {
        std::lock_guard lock(work->mutex);
        if (work->settings.keeper)
            work->evidence.recordTo(*work->settings.keeper);
        work->allAnswered = true;
    }
    work->deliverLater();
}

// Asks the next day of the range, then queues the chain's next task behind what waits in the pool.
void askNext(const Work &work)
{
    const std::size_t index = work->next++;
    if (index >= work->days.size() || work->cancelled.load()) {
        chainEnded(work);
        return;
    }
    const QDate day = work->days[index];
    HistoryDay answer{day, DayOutcome::Failed, std::nullopt};
    try {
        TRequest request;
        request.KeepAlive = true;
        {
            std::lock_guard lock(work->mutex);
            work->requests.push_back(&request);
        }
        const auto forget = qScopeGuard([&] {
            std::lock_guard lock(work->mutex);
            std::erase(work->requests, &request);
        });
        // A cancel that came before the request was listed: it is not sent.
        if (work->cancelled.load())
            request.Cancel();
        ArchiveAnswer asked = askArchiveDay(request, day, work->settings);
        if (asked.failure != AskFailure::Cancelled) {
            answer.outcome = asked.outcome;
            if (asked.outcome == DayOutcome::Bulletin)
                answer.row = rowOf(*asked.rates, day, work->code);
            std::lock_guard lock(work->mutex);
            // Counted with the answer handed over: a count never runs ahead of what can be delivered.
            if (answer.outcome == DayOutcome::Failed)
                ++work->failed;
            ++work->done;
            if (asked.outcome == DayOutcome::Bulletin)
                work->evidence.bulletin(day);
            else if (asked.outcome == DayOutcome::NoBulletin)
                work->evidence.notFound(day);
            work->results.push_back(std::move(answer));
        }
    } catch (...) {
        // Out of memory: this chain stops, the others go on.
        chainEnded(work);
        return;
    }
    work->deliverLater();
    exchangePool().start([work] { askNext(work); });
}

// The store's rows for the range, then the chains that ask the archive for the days it lacks.
void readStore(const Work &work)
{
    try {
        // What the program fetched before is read back, not asked again: the bulletins still on
        // their way into the store are written first.
        if (work->settings.keeper)
            work->settings.keeper->waitUntilWritten();
        std::unique_ptr<BulletinStore> store =
            work->settings.keeper ? work->settings.keeper->openStore(&work->cancelled) : nullptr;
        std::vector<CurrencyDay> rows;
        std::vector<DayKept> kept;
        if (store) {
            rows = store->history(work->code, work->from, work->to);
            kept = store->daysKept(work->from, work->to);
            work->settings.keeper->report(store->problem());
        }
        work->days = daysToAsk(work->from, work->to, kept, QDate::currentDate());
        work->total = static_cast<int>(work->days.size());
        {
            std::lock_guard lock(work->mutex);
            work->loaded = std::move(rows);
            work->toAsk = static_cast<int>(work->days.size());
        }
    } catch (...) {
        // Out of memory on the way: nothing is asked.
        work->days.clear();
    }
    work->deliverLater();
    const int chains = static_cast<int>(std::min<std::size_t>(HistoryFetch::kConcurrency, work->days.size()));
    work->chainsUnderWay = std::max(chains, 1);
    if (chains == 0) {
        chainEnded(work);
        return;
    }
    for (int chain = 0; chain < chains; ++chain)
        exchangePool().start([work] { askNext(work); });
}

} // namespace

HistoryFetch::HistoryFetch(std::string code, QDate from, QDate to, FetchSettings settings, QObject *parent)
    : QObject(parent), m_work(std::make_shared<Work>(std::move(code), from, to, std::move(settings)))
{
    m_work->owner = this;
}

HistoryFetch::~HistoryFetch()
{
    cancel();
    std::lock_guard lock(m_work->mutex);
    m_work->owner = nullptr;
}

int HistoryFetch::total() const
{
    return m_work->total.load();
}

int HistoryFetch::done() const
{
    return m_work->done.load();
}

int HistoryFetch::failed() const
{
    return m_work->failed.load();
}

void HistoryFetch::start()
{
    storeReaderPool().start([work = m_work] { readStore(work); });
    m_started = true;
}

void HistoryFetch::cancel()
{
    m_work->cancelled = true;
    m_over = true;
    std::lock_guard lock(m_work->mutex);
    for (TRequest *request : m_work->requests)
        request->Cancel();
}

void HistoryFetch::deliver()
{
    std::optional<std::vector<CurrencyDay>> loadedRows;
    std::vector<HistoryDay> answered;
    int toAsk = 0;
    bool allAnswered = false;
    {
        std::lock_guard lock(m_work->mutex);
        m_work->deliveryQueued = false;
        loadedRows = std::exchange(m_work->loaded, std::nullopt);
        answered.swap(m_work->results);
        toAsk = m_work->toAsk;
        allAnswered = m_work->allAnswered;
    }
    if (m_work->cancelled.load())
        return;
    if (loadedRows)
        emit loaded(*loadedRows, toAsk);
    if (!answered.empty()) {
        m_delivered += static_cast<int>(answered.size());
        emit arrived(answered);
    }
    if (allAnswered && !m_over) {
        m_over = true;
        emit finished();
    }
}
