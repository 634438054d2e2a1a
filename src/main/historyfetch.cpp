// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/historyfetch.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <utility>

#include <QScopeGuard>

#include "internet/internet.h"
#include "main/bulletindate.h"
#include "main/bulletinwalk.h"
#include "main/keptrates.h"
#include "main/ratesaddress.h"
#include "platform/core/exception.h"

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

// The exchanges under way for every history of the program: at most kConcurrency at once, however
// many windows are fetching.
struct Lanes
{
    std::mutex mutex;
    std::condition_variable freed;
    int busy = 0;
};

Lanes &lanes()
{
    static Lanes instance;
    return instance;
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

HistoryFetch::HistoryFetch(std::string code, QDate from, QDate to, FetchSettings settings, QObject *parent)
    : QObject(parent), m_code(std::move(code)), m_from(from), m_to(to), m_settings(std::move(settings)),
      m_requests(kConcurrency, nullptr)
{
}

HistoryFetch::~HistoryFetch()
{
    cancel();
    if (m_reader.joinable())
        m_reader.join();
}

void HistoryFetch::start()
{
    m_reader = std::thread([this] { read(); });
    m_started = true;
}

void HistoryFetch::cancel()
{
    m_cancelled = true;
    m_over = true;
    {
        // Under the lanes' lock, so that a worker waiting for a lane sees the cancellation.
        std::lock_guard lanesLock(lanes().mutex);
    }
    lanes().freed.notify_all();
    std::lock_guard lock(m_requestMutex);
    for (TRequest *request : m_requests) {
        if (request)
            request->Cancel();
    }
}

void HistoryFetch::read() noexcept
{
    std::vector<QDate> days;
    try {
        std::unique_ptr<BulletinStore> store =
            m_settings.keeper ? m_settings.keeper->openStore(&m_cancelled) : nullptr;
        std::vector<CurrencyDay> rows;
        std::vector<DayKept> kept;
        if (store) {
            rows = store->history(m_code, m_from, m_to);
            kept = store->daysKept(m_from, m_to);
            m_settings.keeper->report(store->problem());
        }
        days = daysToAsk(m_from, m_to, kept, QDate::currentDate());
        m_total = static_cast<int>(days.size());
        {
            std::lock_guard lock(m_resultMutex);
            m_loaded = std::move(rows);
            m_toAsk = static_cast<int>(days.size());
        }
        deliverLater();

        std::vector<std::thread> workers;
        const auto wanted = std::min<std::size_t>(kConcurrency, days.size());
        try {
            for (std::size_t slot = 1; slot < wanted; ++slot)
                workers.emplace_back([this, &days, slot] { work(days, static_cast<int>(slot)); });
        } catch (const std::system_error &) {
            // Fewer workers than wished: the ones there are take all the days.
        }
        if (wanted > 0)
            work(days, 0);
        for (std::thread &worker : workers)
            worker.join();
    } catch (...) {
        // Out of memory on the way: what was answered stays answered; the rest is not asked.
    }
    {
        std::lock_guard lock(m_resultMutex);
        m_allAnswered = true;
    }
    deliverLater();
}

void HistoryFetch::work(const std::vector<QDate> &days, int slot) noexcept
{
    for (std::size_t index = m_next++; index < days.size() && !cancelled(); index = m_next++) {
        try {
            HistoryDay answer = ask(days[index], slot);
            if (cancelled())
                return;
            if (answer.outcome == DayOutcome::Failed)
                ++m_failed;
            ++m_done;
            {
                std::lock_guard lock(m_resultMutex);
                m_results.push_back(std::move(answer));
            }
            deliverLater();
        } catch (...) {
            return; // out of memory: this worker stops, the others go on
        }
    }
}

HistoryDay HistoryFetch::ask(QDate day, int slot)
{
    HistoryDay answer{day, DayOutcome::Failed, std::nullopt};
    Lanes &shared = lanes();
    {
        std::unique_lock lock(shared.mutex);
        shared.freed.wait(lock, [&] { return cancelled() || shared.busy < kConcurrency; });
        if (cancelled())
            return answer;
        ++shared.busy;
    }
    // The lane is free again once the exchange is over, before its body is read.
    bool laneHeld = true;
    const auto freeLane = [&] {
        if (!std::exchange(laneHeld, false))
            return;
        {
            std::lock_guard lock(shared.mutex);
            --shared.busy;
        }
        shared.freed.notify_all();
    };
    const auto freeLaneOnExit = qScopeGuard(freeLane);
    TRequest request;
    request.KeepAlive = true;
    request.ContentLimit = kMaxRatesBody;
    {
        std::lock_guard lock(m_requestMutex);
        if (cancelled())
            return answer;
        m_requests[static_cast<std::size_t>(slot)] = &request;
    }
    request.Prepare("GET", archiveURL(day, m_settings.archiveBase).toStdString());
    const int result = request.Execute(m_settings.session);
    freeLane();
    {
        std::lock_guard lock(m_requestMutex);
        m_requests[static_cast<std::size_t>(slot)] = nullptr;
    }
    const int status = request.Response.StatusCode;
    const std::string url = request.Response.URL;
    std::optional<RatesDocument> rates;
    if (request.Response.Content.size() <= kMaxRatesBody) {
        const std::string body = request.Response.GetContentText();
        request.Response.Content.clear();
        try {
            if (!body.empty())
                rates = ReadRates(body, m_settings.format);
        } catch (const platform::Exception &e) {
            if (e.message() != kTransformError)
                throw;
        }
    }
    switch (judgeAnswer(result, status, rates.has_value())) {
    case DayAnswer::Found:
        // Another day's bulletin under this day's address is no answer for the day.
        if (bulletinDate(rates->bulletin.tarih) != day)
            return answer;
        answer.outcome = DayOutcome::Bulletin;
        answer.row = rowOf(*rates, day, m_code);
        if (m_settings.keeper)
            keepFetched(*m_settings.keeper, std::move(*rates), FetchedFrom{status, url, day}, m_settings.archiveBase);
        return answer;
    case DayAnswer::NotFound:
        answer.outcome = DayOutcome::NoBulletin;
        if (m_settings.keeper)
            keepNotFound(*m_settings.keeper, day, FetchedFrom{status, url, day}, m_settings.archiveBase);
        return answer;
    case DayAnswer::Failed:
        break;
    }
    return answer;
}

void HistoryFetch::deliverLater()
{
    std::lock_guard lock(m_resultMutex);
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    // Queued to the owner's thread. What it delivers is handed over under m_resultMutex, and so is
    // the queued call's own object, made under it. The owner joins the threads before the object
    // goes, and a destroyed object drops the call it has not received.
    QMetaObject::invokeMethod(this, &HistoryFetch::deliver, Qt::QueuedConnection);
}

void HistoryFetch::deliver()
{
    std::optional<std::vector<CurrencyDay>> loadedRows;
    std::vector<HistoryDay> answered;
    int toAsk = 0;
    bool allAnswered = false;
    {
        std::lock_guard lock(m_resultMutex);
        m_deliveryQueued = false;
        loadedRows = std::exchange(m_loaded, std::nullopt);
        answered.swap(m_results);
        toAsk = m_toAsk;
        allAnswered = m_allAnswered;
    }
    if (cancelled())
        return;
    if (loadedRows)
        emit loaded(*loadedRows, toAsk);
    if (!answered.empty())
        emit arrived(answered);
    if (allAnswered && !m_over) {
        m_over = true;
        emit finished();
    }
}
