// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QDate>
#include <QString>

#include "store/bulletinstore.h"

/// The store as a window and its fetches reach it: where its file is, one thread that writes into
/// it, and the one notice of what went wrong with it.
///
/// Reads happen on the reader's own thread (never the window's), through a BulletinStore of its
/// own (openStore). Every write goes through the keeper's thread, in the order handed over, so a
/// write waiting for another window's lock never holds up rows or a fetch; whatever is waiting
/// when the thread comes to it is written in one transaction. When the keeper goes, what is still
/// queued is written first, each write waiting for a lock no longer than the store's busy timeout.
///
/// Shared (std::shared_ptr) by the window, its runs and its history windows; any of its calls may
/// come from any thread.
class BulletinKeeper
{
public:
    /// Receives what went wrong, in one Turkish line; called on whichever thread met it.
    using ProblemSink = std::function<void(const QString &problem)>;

    /// A keeper of the store at `path` (BulletinStore; an empty path keeps nothing), taking in the
    /// files of `legacyFolder` when it is first opened. Starts the writing thread; raises
    /// std::system_error when it cannot be started.
    BulletinKeeper(QString path, QString legacyFolder, ProblemSink sink);
    ~BulletinKeeper();
    BulletinKeeper(const BulletinKeeper &) = delete;
    BulletinKeeper &operator=(const BulletinKeeper &) = delete;

    const QString &path() const noexcept { return m_path; }

    /// A connection of the caller's own to the store, for the caller's thread; `giveUp` as for
    /// BulletinStore. A problem in opening it is reported (report()), unless the wait was given up.
    std::unique_ptr<BulletinStore> openStore(const std::atomic<bool> *giveUp = nullptr);

    /// Hands `rates` over to be kept as the bulletin of `day` (when BulletinStore::mayKeep on the
    /// day it is written).
    void keep(QDate day, RatesDocument rates);
    /// Hands over that the archive has no bulletin for `day` (BulletinStore::recordNoBulletin).
    void keepNoBulletin(QDate day);

    /// Says `problem` through the sink, unless it is empty or a problem was said before: the user
    /// hears of trouble with the store once.
    void report(const QString &problem);
    /// Says nothing more from now on: the sink's owner is going. Waits for a call under way.
    void silence();

    /// Blocks until everything handed over so far has been written, or has failed.
    void waitUntilWritten();

private:
    struct Item
    {
        QDate day;
        std::optional<RatesDocument> rates; // none: the day has no bulletin
    };

    /// Puts `item` in the writer's queue.
    void handOver(Item item);
    void run();

    const QString m_path;
    const QString m_legacyFolder;

    std::mutex m_sinkMutex;
    ProblemSink m_sink;
    bool m_told = false;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Item> m_queue;
    std::size_t m_handedOver = 0;
    std::size_t m_written = 0;
    bool m_stopping = false;
    std::thread m_writer;
};
