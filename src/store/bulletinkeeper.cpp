// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/bulletinkeeper.h"

#include <utility>
#include <vector>

BulletinKeeper::BulletinKeeper(QString path, QString legacyFolder, ProblemSink sink)
    : m_path(std::move(path)), m_legacyFolder(std::move(legacyFolder)), m_sink(std::move(sink))
{
    m_writer = std::thread([this] { run(); });
}

BulletinKeeper::~BulletinKeeper()
{
    // What is queued is still written, waiting for another program's lock as any write does
    // (the store's busy timeout): a bulletin fetched is not lost because the program ends.
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_writer.join();
}

std::unique_ptr<BulletinStore> BulletinKeeper::openStore(const std::atomic<bool> *giveUp)
{
    auto store = std::make_unique<BulletinStore>(m_path, m_legacyFolder, giveUp);
    // A wait given up by the caller (going away) is no trouble of the store's.
    if (giveUp == nullptr || !giveUp->load())
        report(store->problem());
    return store;
}

void BulletinKeeper::keep(QDate day, RatesDocument rates)
{
    handOver(Item{day, std::move(rates)});
}

void BulletinKeeper::keepNoBulletin(QDate day)
{
    handOver(Item{day, std::nullopt});
}

void BulletinKeeper::handOver(Item item)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(item));
        ++m_handedOver;
    }
    m_queueChanged.notify_all();
}

void BulletinKeeper::report(const QString &problem)
{
    if (problem.isEmpty())
        return;
    std::lock_guard lock(m_sinkMutex);
    if (m_told || !m_sink)
        return;
    m_told = true;
    m_sink(problem);
}

void BulletinKeeper::silence()
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = nullptr;
}

void BulletinKeeper::waitUntilWritten()
{
    std::unique_lock lock(m_queueMutex);
    const std::size_t target = m_handedOver;
    m_queueChanged.wait(lock, [&] { return m_written >= target; });
}

void BulletinKeeper::run()
{
    // Opened on the first write, on this thread, which alone uses it.
    std::unique_ptr<BulletinStore> store;
    for (;;) {
        std::deque<Item> batch;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            batch.swap(m_queue);
        }
        if (!store || !store->usable())
            store = openStore();
        const QDate today = QDate::currentDate();
        std::vector<BulletinToKeep> bulletins;
        for (Item &item : batch) {
            if (item.rates && BulletinStore::mayKeep(item.day, *item.rates, today))
                bulletins.push_back(BulletinToKeep{item.day, std::move(*item.rates)});
        }
        if (!bulletins.empty())
            store->storeAll(bulletins, today);
        for (const Item &item : batch) {
            if (!item.rates)
                store->recordNoBulletin(item.day, today);
        }
        report(store->problem());
        {
            std::lock_guard lock(m_queueMutex);
            m_written += batch.size();
        }
        m_queueChanged.notify_all();
    }
}
