// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A currency's history over a range of days, for the history window: what the store holds first,
// then the days it lacks from the bank's archive, several at a time.
//
//   start() --> the store's reader thread: the store's rows for the range --loaded()--> the window
//                 then the weekdays the store knows nothing of, up to today --> kConcurrency
//                 chains of tasks on the program's exchange pool, each task one day over a
//                 kept-alive connection (the window's session), asked through askArchiveDay: a
//                 bulletin is kept and its row delivered, a failure counted as a gap; the
//                 archive's "not found" is recorded at the end, where the run's later bulletins
//                 back it. A task queues its chain's next day behind what others have queued, so
//                 several histories, and the window's own fetches ahead of them, share the pool.
//               --arrived(), in batches--> the window; --finished()--> the window
//
// Saturdays and Sundays are never asked. cancel() breaks off every exchange under way at once and
// waits for nothing; what was handed to the keeper is written all the same.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "bulletins/bulletinsource.h"
#include "store/bulletinstore.h"
#include "bulletins/fetchrun.h"

class TRequest;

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
    /// How many days of one history are asked at once, at most; the exchanges with the bank are
    /// bounded program-wide by the exchange pool's threads.
    static constexpr int kConcurrency = kExchangeLanes;

    /// The history of `code` from `from` to `to`, over `settings` (session, format, keeper, and
    /// the archive asked). Nothing happens before start().
    HistoryFetch(std::string code, QDate from, QDate to, FetchSettings settings, QObject *parent = nullptr);
    /// Cancels; nothing is waited for (what is under way ends promptly on its own threads).
    ~HistoryFetch() override;
    HistoryFetch(const HistoryFetch &) = delete;
    HistoryFetch &operator=(const HistoryFetch &) = delete;

    /// Hands the store's read to the store's reader thread.
    void start();
    /// Breaks off every exchange under way and asks nothing more; nothing is delivered any more.
    void cancel();
    /// Delivers at once (loaded(), arrived(), finished() as due) what has come and is still on its
    /// way to the owner's thread; called there, before cancel(), so that what came is shown.
    void deliverPending() { deliver(); }

    /// How many days are to be asked of the archive (known once loaded() came), how many have
    /// been answered (failures included) and how many failed. Any time.
    int total() const;
    int done() const;
    int failed() const;
    /// How many days answered by the archive have been delivered (arrived()); the owner's thread.
    int delivered() const { return m_delivered; }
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

public:
    /// What the pool's tasks of one fetch share with it.
    struct Work;

private:
    void deliver();

    // What the pool's tasks share with this object; they hold it for as long as they run, so
    // this object may go at any time.
    std::shared_ptr<Work> m_work;
    bool m_started = false; // the owner's
    bool m_over = false;    // the owner's
    int m_delivered = 0;    // the owner's
};
