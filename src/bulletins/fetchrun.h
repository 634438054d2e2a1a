// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "bulletins/bulletinsource.h"
#include "bulletins/bulletinwalk.h"
#include "bulletins/keptrates.h"
#include "rates/ratereader.h"
#include "rates/ratesaddress.h"
#include "platform/net/net.h"
#include "platform/text/formatsettings.h"

/// What every run needs besides its target.
struct FetchSettings
{
    platform::net::Handle session = nullptr; ///< the internet session the exchanges go over
    platform::text::FormatSettings format;   ///< the number format rates are read with
    std::shared_ptr<BulletinKeeper> keeper;  ///< where bulletins are kept and read; none: nowhere
    /// The bank's archive folder (or a stand-in for it): only documents from under it, over https,
    /// are kept (keptDayOf).
    QString archiveBase = QString::fromLatin1(kArchiveBaseURL);
    /// A run that fails on the connection, or brings a page from the bank's address that is no
    /// bulletin, reads a kept bulletin to stand in for the rates (Outcome::keptStandIn).
    bool keptStandIn = false;
    /// Whose ask the run's exchanges are: the user's go ahead of the background's for a lane.
    AskPriority priority = AskPriority::User;
};

/// The network half of one fetch, off the owner's thread, so the window's thread stays free. A run
/// fetches either a URL, once, or a bulletin day (a DayWalk). A dated run first reads what the
/// store knows of the walk's days on the store's reader thread: a kept bulletin answers its day, a
/// day recorded without one is passed over. Only when a day before the first kept one is unknown
/// does the run take a lane of the exchange pool and ask the archive, day by day, until one has a
/// bulletin, one fails, or the walk reaches the kept day or runs out of days. So a step over kept
/// days never waits for a lane the histories hold. A bulletin with rates that came from the bank
/// (keptDayOf) is handed to the keeper under its own day, and so is a day the bank's archive
/// answered "not found". A run that fails on the connection may read a kept bulletin to stand in
/// for the rates it could not bring, on the reader thread again.
///
/// Created, started, cancelled, read and destroyed on the owner's thread. The worker's steps run
/// one after the other, each queued by the one before; the last hands the outcome over under a
/// mutex and queues a call to the owner's thread, which emits finished() with it. The owner's
/// thread reaches the exchange under way only to cancel it and to read its progress, under another
/// mutex. Destroying the run cancels it and waits for the step under way, which the cancellation
/// makes prompt.
class FetchRun : public QObject
{
    Q_OBJECT
public:
    /// What the run came to, as finished() carries it.
    struct Outcome
    {
        bool cancelled = false;
        /// The last exchange's TRequest::Execute result: 0 when its body was read to its end.
        int executeResult = -1;
        /// The last exchange's body went past kMaxRatesBody; it is not kept.
        bool bodyTooLarge = false;
        /// The last exchange brought no usable answer through the connection's fault: no body, a
        /// body cut short by a broken exchange or too large, a server's error.
        bool connectionFailed = false;
        /// The rates found; empty when the last body was empty, too large, or did not read.
        std::optional<RatesDocument> rates;
        /// The reader's message when the last body did not read as a rates document.
        std::string readError;
        /// A failure of another kind (out of memory) in the worker, to be raised on the owner's thread.
        std::exception_ptr failure;

        /// The URL the last exchange's answer came from, after any redirects; empty when none came.
        std::string url;
        /// A dated run: the day whose bulletin was found (the day asked for, or the nearest one
        /// with a bulletin); null when none was found, and for a URL.
        QDate foundDay;
        /// A dated run answered by a kept bulletin, without an exchange.
        bool fromCache = false;
        /// A dated run: the store records, or the bank's archive answered in this run, that the
        /// walk's first day (DayWalk::from) has no bulletin. An answer of the archive's may only
        /// mean "not yet" for a day not over.
        bool fromHasNone = false;
        /// A dated run none of whose days had a bulletin (nothingFoundMessage says so).
        bool nothingFound = false;
        /// For a run that failed on the connection, or whose page from the bank's address did not
        /// read as a bulletin, when FetchSettings::keptStandIn asked for it:
        /// a URL's run, the newest kept bulletin; a dated run, the kept bulletin nearest to the day
        /// that failed in the walk's direction (nearestKeptRates). Read here, off the owner's thread.
        std::optional<KeptRates> keptStandIn;

        /// The run ended without rates through the connection's fault.
        bool failedOnConnection() const
        {
            return !cancelled && !failure && !nothingFound && !rates && connectionFailed;
        }
    };

    /// A run of `url` (the URL box's text as it was when the run began): one GET, kept only when it
    /// is the bank's bulletin. Nothing happens before start().
    FetchRun(std::string url, FetchSettings settings, QObject *parent = nullptr);
    /// A dated run: the bulletin of `walk.from` or the nearest day in the walk's direction.
    FetchRun(DayWalk walk, FetchSettings settings, QObject *parent = nullptr);
    ~FetchRun() override;
    FetchRun(const FetchRun &) = delete;
    FetchRun &operator=(const FetchRun &) = delete;

    /// Queues the run's first step: a dated run's store read on the reader thread when there is a
    /// store, otherwise its exchange on the exchange pool; ahead of background asks when the
    /// settings' priority is the user's.
    void start();
    /// Ends the run promptly, between exchanges or within one; finished() follows with
    /// Outcome::cancelled set (unless the run had already come to an end).
    void cancel();

    /// What the run was started with.
    const FetchSettings &settings() const { return m_settings; }
    /// The dated run's walk; nothing for a run of a URL.
    const std::optional<DayWalk> &walk() const { return m_walk; }
    /// The host the URL (or the archive) names (the URL itself when it names none), for progress texts.
    const std::string &host() const { return m_host; }
    /// The day a dated run is trying now; null before the first and for a URL. Any time.
    QDate dayTried() const { return QDate::fromJulianDay(m_dayTried.load()); }
    /// How far the exchange under way has come, and how many body bytes have arrived; any time.
    TExchangeStage stage() const;
    std::size_t receivedBytes() const;


signals:
    /// The worker is done, and `outcome` is what it came to; emitted on the owner's thread. A
    /// receiver may destroy the run.
    void finished(const FetchRun::Outcome &outcome);

private:
    /// On the owner's thread, queued by the worker: takes the outcome it handed over and tells it.
    Q_INVOKABLE void deliver();

    /// One step of the worker, returning the step that follows it, if any.
    struct Next;
    using Step = Next (FetchRun::*)();
    struct Next
    {
        AskPool *pool = nullptr; ///< where the next step runs; none when the run is over
        Step step = nullptr;
    };
    /// Queues `step` on `pool` as the run's task under way.
    void queue(AskPool &pool, Step step);
    /// Runs `step` on a pool's thread, then queues the step that follows it, as its very last
    /// act, or hands the outcome over when the run is over.
    void run(Step step) noexcept;
    /// On the reader thread: what the store knows of the walk's days; then the walk, when no day
    /// needs the archive, or the exchange pool's step.
    Next readWalkDays();
    /// On an exchange lane: the URL's GET, or the walk's asks of the archive.
    Next askBank();
    /// On the reader thread: the kept bulletin that stands in for the rates the run could not bring.
    Next readStandIn();
    /// readStandIn when the run failed on the connection and the settings ask for one.
    Next standInIfWanted() const;
    void fetchOnce(Outcome &outcome);
    /// Walks the days of m_plan, asking the archive for the unknown ones unless the walk looks only
    /// in the store; on the reader thread, only when no day is unknown (or the run is cancelled).
    void walkPlan(Outcome &outcome);
    /// Fills `outcome` with a day's answer that ends the walk.
    static void takeAnswer(ArchiveAnswer answer, Outcome &outcome);
    /// A fresh request for the next exchange, made the one that cancel() reaches.
    TRequest &newRequest();
    bool cancelled() const;

    const std::string m_url;
    const std::optional<DayWalk> m_walk;
    const FetchSettings m_settings;
    std::string m_host;
    std::atomic<qint64> m_dayTried{QDate().toJulianDay()};
    // The request of the exchange under way. The worker replaces it under the mutex and drives it
    // outside; the owner's thread only cancels it and reads its progress, under the mutex.
    mutable std::mutex m_requestMutex;
    std::unique_ptr<TRequest> m_request;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_storeGivenUp{false}; // set by cancel(): the store's busy wait ends at once
    std::mutex m_outcomeMutex;
    Outcome m_outcome; // handed over to the owner's thread under m_outcomeMutex

    /// What a dated run knows of its days before asking the archive for any.
    struct WalkPlan
    {
        struct Day
        {
            QDate day;
            bool noBulletin = false; ///< the store records that it has none
        };
        std::vector<Day> days;         ///< the walk's days before the first kept one, in order
        std::optional<KeptRates> kept; ///< the first kept bulletin in the walk's order: it ends the walk
    };
    // The worker's own, touched by one step at a time: each step hands them to the next through
    // the pool's queue.
    WalkPlan m_plan;
    Outcome m_running;

    std::mutex m_taskMutex; // guards the step under way
    AskPool *m_taskPool = nullptr;
    std::shared_ptr<AskTicket> m_task;
};

/// The message of a run whose exchange broke or brought no body.
inline constexpr char kConnectionError[] = "Bağlantı sırasında hata oluştu!";

/// Why a run brought no rates, as the user hears it.
struct FetchFailure
{
    std::string message; ///< Turkish, ready to show
    /// The connection's fault (no body, one cut short or too large): the network could not be
    /// reached, and kept rates may stand in.
    bool connection = false;
};

/// What the outcome of a run that was not cancelled tells the user when it brought no rates:
/// nothing found on any day of `walk` (the run's walk), the connection message, or the reader's;
/// nothing when it brought rates. Rethrows `outcome.failure` when there is one.
std::optional<FetchFailure> failureOf(const FetchRun::Outcome &outcome, const std::optional<DayWalk> &walk);
