// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A race ThreadSanitizer must report with the project's suppressions, or they hide Selvoran's own
// races: a thread started from a handler that Qt's event loop runs writes a number, and a timer's
// handler on the event loop's thread reads it once a flag says it is written. The flag is a
// relaxed atomic, which orders nothing, so the read races with the write: a real race, in code of
// ours with Qt's frames below it on both sides. Prints "no race reported" when the run ends
// without a report.
#include <atomic>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

namespace {

class Canary : public QObject
{
public:
    ~Canary() override
    {
        if (m_worker.joinable())
            m_worker.join();
    }

    void start()
    {
        m_worker = std::thread([this] {
            m_number = 42;
            m_written.store(true, std::memory_order_relaxed);
        });
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &Canary::readWhenWritten);
        m_poll.start();
    }

private:
    void readWhenWritten()
    {
        if (!m_written.load(std::memory_order_relaxed))
            return;
        std::printf("read %d\n", m_number);
        QCoreApplication::quit();
    }

    int m_number = 0;
    std::atomic<bool> m_written{false};
    QTimer m_poll;
    std::thread m_worker;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Canary canary;
    QTimer::singleShot(0, &canary, &Canary::start);
    const int status = QCoreApplication::exec();
    std::puts("no race reported");
    return status;
}
