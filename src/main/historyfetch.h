// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A currency's history over a range of days, for the history window: what the store holds first,
// then the days it lacks from the bank's archive, several at a time.
//
//   start() --> a reader thread: the store's rows for the range --loaded()--> the window
//                 then the weekdays the store knows nothing of, up to today --> kConcurrency
//                 workers, each one exchange at a time over a kept-alive connection (TRequest,
//                 the window's session): a bulletin is handed to the keeper (keptrates' rules)
//                 and its row delivered, the archive's "not found" recorded, a failure counted
//               --arrived(), in batches--> the window; --finished()--> the window
//
// Saturdays and Sundays are never asked. cancel() breaks off every exchange under way at once;
// what was handed to the keeper is written all the same.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "main/bulletinstore.h"
#include "main/fetchrun.h"

class TRequest;

/// How a day of the range came out.
enum class DayOutcome
{
    Bulletin,   ///< its bulletin came, or was kept before
    NoBulletin, ///< the archive has none for it
    Failed,     ///< the exchange or the server failed: a gap, asked again next time
};

/// One day of the range.
struct HistoryDay
{
    QDate day;
    DayOutcome outcome = DayOutcome::Bulletin;
    /// The currency's row that day; none when the bulletin lacks it, or for the other outcomes.
    std::optional<CurrencyDay> row;
};

/// The weekdays from `from` to `to` (no later than `today`, no earlier than the archive's first
/// year) that `kept` (daysKept from `from`) knows nothing of: the days a history must ask for.
std::vector<QDate> daysToAsk(QDate from, QDate to, const std::vector<DayKept> &kept, QDate today);

class HistoryFetch : public QObject
{
    Q_OBJECT
public:
    /// How many exchanges are under way at once, at most, for all the histories of the program.
    static constexpr int kConcurrency = 4;

    /// The history of `code` from `from` to `to`, over `settings` (session, format, keeper, and
    /// the archive asked). Nothing happens before start().
    HistoryFetch(std::string code, QDate from, QDate to, FetchSettings settings, QObject *parent = nullptr);
    /// Cancels and waits for the threads, which the cancellation makes prompt.
    ~HistoryFetch() override;
    HistoryFetch(const HistoryFetch &) = delete;
    HistoryFetch &operator=(const HistoryFetch &) = delete;

    /// Starts the reader thread. Raises std::system_error when no thread can be started.
    void start();
    /// Breaks off every exchange under way and asks nothing more; nothing is delivered any more.
    void cancel();
    /// Delivers at once (loaded(), arrived(), finished() as due) what has come and is still on its
    /// way to the owner's thread; called there, before cancel(), so that what came is shown.
    void deliverPending() { deliver(); }

    /// How many days are to be asked of the archive (known once loaded() came), how many have
    /// been answered (failures included) and how many failed. Any time.
    int total() const { return m_total.load(); }
    int done() const { return m_done.load(); }
    int failed() const { return m_failed.load(); }
    /// Whether the fetch is under way: from start() until finished() or cancel().
    bool underWay() const { return m_started && !m_over; }

signals:
    /// What the store holds for the range (days with a bulletin, newest first), and how many days
    /// will be asked of the archive.
    void loaded(const std::vector<CurrencyDay> &rows, int toAsk);
    /// Days answered by the archive since the last call, in no particular order.
    void arrived(const std::vector<HistoryDay> &days);
    /// Every day has been answered; what failed is counted in failed().
    void finished();

private:
    void read() noexcept;
    void work(const std::vector<QDate> &days, int slot) noexcept;
    HistoryDay ask(QDate day, int slot);
    void deliverLater();
    void deliver();
    bool cancelled() const { return m_cancelled.load(); }

    const std::string m_code;
    const QDate m_from;
    const QDate m_to;
    const FetchSettings m_settings;

    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_total{0};
    std::atomic<int> m_done{0};
    std::atomic<int> m_failed{0};
    std::atomic<std::size_t> m_next{0};
    bool m_started = false; // the owner's
    bool m_over = false;    // the owner's

    // The exchange each worker has under way, for cancel() to reach.
    std::mutex m_requestMutex;
    std::vector<TRequest *> m_requests;

    // Days answered, waiting for the owner's thread; one delivery queued at a time.
    std::mutex m_resultMutex;
    std::vector<HistoryDay> m_results;
    std::optional<std::vector<CurrencyDay>> m_loaded;
    int m_toAsk = 0;
    bool m_deliveryQueued = false;
    bool m_allAnswered = false;

    std::thread m_reader; // joins the workers it starts before it ends
};
