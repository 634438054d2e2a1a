// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The one place where a bulletin day is asked of the bank's archive, and its answer judged, kept
// or recorded. The window's fetches and steps, the change marks, the quiet looks, the history and
// --print all ask through askArchiveDay, so every answer passes the same rules:
//
//   a task on the exchange pool (at most kExchangeLanes exchanges with the bank at once,
//   program-wide; the user's own fetch goes ahead of background asks) --> one GET of the day's
//   archive address
//   --> judged (judgeArchiveAnswer): a bulletin only when it came from the bank's https archive
//       after any redirects, with a 2xx status, reads as rates, carries the day asked and no day
//       after tomorrow; the bank's own 404 is "no bulletin"; anything else is a failed day
//   --> a bulletin is handed to the keeper there and then; a "no bulletin" only on evidence, once
//       the run is over (NoBulletinEvidence)

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDate>

#include "rates/ratereader.h"

class BulletinKeeper;
class TRequest;
struct FetchSettings;

/// How many exchanges with the bank are under way at once, at most, for the whole program.
inline constexpr int kExchangeLanes = 4;

/// Who asks: the user's own fetch goes ahead of what the program asks in the background.
enum class AskPriority
{
    User,       ///< the window's fetch, step or typed day
    Background, ///< change marks, quiet looks, histories
};

/// A task handed to an AskPool, for its asker to take back or wait for.
class AskTicket;

/// A queue of tasks run on a bounded set of threads (a QThreadPool's). The tasks and their order
/// are kept here, under a std::mutex: a task reaches its thread, and its end reaches whoever waits
/// for it, through that mutex, so every hand-over is one that ThreadSanitizer can follow. A
/// user's ask runs before the background's that wait.
class AskPool
{
public:
    explicit AskPool(int threads);
    ~AskPool();
    AskPool(const AskPool &) = delete;
    AskPool &operator=(const AskPool &) = delete;

    /// Queues `task`; its ticket lets the asker take it back or wait for its end.
    std::shared_ptr<AskTicket> start(std::function<void()> task, AskPriority priority = AskPriority::Background);
    /// Takes `ticket`'s task out of the queue when it has not started (it never runs then), or
    /// waits for its end.
    void finish(const std::shared_ptr<AskTicket> &ticket);
    /// Waits until no task is queued or running.
    void waitForDone();
    /// No task is queued or running now.
    bool idle();

private:
    struct State;
    void runOne();
    std::unique_ptr<State> m_state;
};

/// The program's threads for asking the bank: at most kExchangeLanes, shared by every window's
/// fetches, change marks, quiet looks, histories and --print, and the only threads that make
/// exchanges with the bank; so no more than kExchangeLanes are ever under way at once.
AskPool &exchangePool();
/// The one thread on which the store is read for the program's asks: a dated run's days and its
/// stand-in, and the histories' ranges.
AskPool &storeReaderPool();
/// Waits until every ask queued on the program's pools has ended (cancelled asks end promptly):
/// before the internet layer goes, at the program's end.
void waitForAsks();

/// How one archive day's answer came out.
enum class DayOutcome
{
    Bulletin,   ///< its bulletin: the bank's, of that day
    NoBulletin, ///< the bank's own 404: the day has no bulletin (a holiday), if the run backs it
    Failed,     ///< anything else: a gap, asked again later
};

/// Why a day's answer is no bulletin.
enum class AskFailure
{
    None,        ///< a bulletin, or the bank's "no bulletin"
    Cancelled,   ///< the asker gave up
    Connection,  ///< no answer, an exchange broken part-way, a body too large, a server error
    NotBulletin, ///< an answer that does not read as a bulletin with rates (a maintenance page)
    NotBank,     ///< an answer that did not come from the bank's https archive
    OtherDay,    ///< a bulletin of another day than the one asked
    FutureDay,   ///< a bulletin dated after tomorrow
};

/// What the archive said about one day.
struct ArchiveAnswer
{
    QDate day; ///< the day asked
    DayOutcome outcome = DayOutcome::Failed;
    AskFailure failure = AskFailure::Connection;
    /// The bulletin's rates, for DayOutcome::Bulletin only.
    std::optional<RatesDocument> rates;

    // How the exchange went, for the window's messages and progress.
    int executeResult = -1;   ///< TRequest::Execute's result: 0 when the body was read to its end
    int status = 0;           ///< the final response's HTTP status; 0 when none came
    std::string url;          ///< the final response's URL, after any redirects
    bool bodyTooLarge = false;
    std::string readError;    ///< the reader's message when the body did not read as rates
};

/// Judges a rates document (or none, when the body did not read as one) that came for `day` with
/// `status` from `url`, on `today`, against the archive folder `archiveBase`.
/// Fills outcome and failure; the exchange's own failures (executeResult, body size) are judged
/// by askArchiveDay before this.
void judgeArchiveAnswer(ArchiveAnswer &answer, std::optional<RatesDocument> rates, const QString &archiveBase,
                        QDate today);

/// Asks the archive of `settings` for the bulletin of `day` over `request` (a fresh or kept-alive
/// request of the caller's, which another thread may Cancel), on an exchange pool thread, and
/// judges the answer. A bulletin is handed to the settings' keeper. Never raises but for lack of
/// memory.
ArchiveAnswer askArchiveDay(TRequest &request, QDate day, const FetchSettings &settings);

/// What one run of asks learned of the days without a bulletin. The bank's 404 counts only where
/// the archive evidently served: a day at least two days old before which, in the same run, a
/// later weekday brought a bulletin. A run whose every answer was a 404 records nothing.
class NoBulletinEvidence
{
public:
    void notFound(QDate day) { m_notFound.push_back(day); }
    void bulletin(QDate day)
    {
        if (!m_latestBulletin.isValid() || day > m_latestBulletin)
            m_latestBulletin = day;
    }
    /// The days that may be recorded as having no bulletin, on `today`.
    std::vector<QDate> backedDays(QDate today) const;
    /// Hands backedDays(today) to `keeper`.
    void recordTo(BulletinKeeper &keeper, QDate today = QDate::currentDate()) const;

private:
    std::vector<QDate> m_notFound;
    QDate m_latestBulletin;
};
