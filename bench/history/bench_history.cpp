// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window against a loopback stand-in for the bank's archive (https, a fixed delay on
// every answer, generated bulletins for every weekday, 404 on a few holidays), in one run:
//   cold 1 year, cold 5 years: from the command (the window made with its range) to the last day
//     stored and the chart drawn, against the floor: requests x delay / concurrency;
//   warm 5 years: the same range from a full store, to the chart and the table drawn, the first
//     time in the process and the next;
//   memory: the resident memory the first 5-year window adds, open and drawn;
//   store: the size of a store holding 1996 to today's generated bulletins.
// Prints one line per measure, then the table.
//   bench_history [DELAY_MS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "app/startup.h"
#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "history/historychart.h"
#include "bulletins/historyfetch.h"
#include "history/historywindow.h"
#include "platform/data/table.h"
#include "platform/ui/dbgrid.h"
#include "platform/net/net.h"
#include "platform/sql/database.h"
#include "platform/text/formatsettings.h"
#include "support/archiveserver.h"
#include "support/certificates.h"
#include "support/networkenvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// A few weekday holidays a year, as the bank has them.
std::set<QDate> holidays(QDate from, QDate to)
{
    std::set<QDate> days;
    for (int year = from.year(); year <= to.year(); ++year) {
        for (const QDate day : {QDate(year, 1, 1), QDate(year, 4, 23), QDate(year, 5, 1), QDate(year, 5, 19),
                                QDate(year, 7, 15), QDate(year, 8, 30), QDate(year, 10, 29)}) {
            if (day.dayOfWeek() <= Qt::Friday && day >= from && day <= to)
                days.insert(day);
        }
    }
    return days;
}

struct Run
{
    double ms = 0;
    std::size_t requests = 0;
    int rows = 0;
    long residentGrowthKb = 0;
};

// Opens a history window of USD over `range` and waits for its days stored and its chart drawn.
Run openAndWait(HistoryRange range, const FetchSettings &settings, const testsupport::ArchiveServer &archive)
{
    const std::size_t asked = archive.daysAsked().size();
    const long before = residentKb();
    Run run;
    QEventLoop loop;
    bool settled = false;
    const auto start = Clock::now();
    auto *window = new HistoryWindow("USD", QStringLiteral("ABD DOLARI"), settings, nullptr, range);
    QObject::connect(window, &HistoryWindow::settled, &loop, [&] {
        settled = true;
        settings.keeper->waitUntilWritten(); // the last day stored
        window->Chart->update();             // and the chart drawn with it
    });
    QObject::connect(window->Chart, &HistoryChart::painted, &loop, [&] {
        if (settled)
            loop.quit();
    });
    window->show();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.requests = archive.daysAsked().size() - asked;
    run.rows = window->HistoryGrid->model()->rowCount();
    run.residentGrowthKb = residentKb() - before;
    delete window;
    return run;
}

// Fills the store at `path` with the generated bulletin of every weekday from `from` to today
// (as the archive answers them: no holidays), written as fetches would write them; returns its
// size in bytes once its journal is folded in.
qint64 fillStore(const QString &path, QDate from, const std::set<QDate> &holidays)
{
    const platform::text::FormatSettings format = platform::text::feedFormat();
    const QDate today = QDate::currentDate();
    {
        BulletinStore store(path);
        std::vector<BulletinToKeep> batch;
        for (QDate day = from; day <= today; day = day.addDays(1)) {
            if (day.dayOfWeek() > Qt::Friday)
                continue;
            if (holidays.count(day))
                store.recordNoBulletin(day);
            else
                batch.push_back({day, readRates(testsupport::ArchiveServer::bulletinOf(day), format)});
            if (batch.size() == 260) {
                store.storeAll(batch);
                batch.clear();
            }
        }
        store.storeAll(batch);
    }
    platform::sql::Database db(QFile::encodeName(path).toStdString(), platform::sql::Database::Open::ReadWrite);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return QFileInfo(path).size();
}

} // namespace

int main(int argc, char **argv)
{
    const testsupport::NetworkTestEnvironment network;
    QApplication app(argc, argv);
    setUpApplication(app);
    const auto delay = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 40);
    if (!testsupport::TestCertificates::get().ready()) {
        std::fprintf(stderr, "bench_history: openssl could not make the test certificates\n");
        return 1;
    }
    platform::net::addCaCertificateForTesting(testsupport::TestCertificates::get().caFile());
    if (!OpenInternetSession())
        return 1;
    QTemporaryDir folder;
    const QDate today = QDate::currentDate();
    testsupport::ArchiveServer archive(delay);
    archive.setHolidays(holidays(QDate(1996, 1, 1), today));
    const QString base = archive.base();
    const auto settingsFor = [&](const QString &store) {
        auto keeper = std::make_shared<BulletinKeeper>(store, QString(), [](const QString &problem) {
            std::fprintf(stderr, "store: %s\n", problem.toUtf8().constData());
        });
        return FetchSettings{InternetSession, platform::text::feedFormat(), keeper, base};
    };
    const double concurrency = HistoryFetch::kConcurrency;
    const auto floorMs = [&](const Run &run) {
        return static_cast<double>(run.requests) * static_cast<double>(delay.count()) / concurrency;
    };

    // Warm first, in a process that has opened no history window yet: the memory it adds is all
    // the window's, its chart library's first use included. Then once more, measured again.
    const std::set<QDate> holidayDays = holidays(QDate(1996, 1, 1), today);
    const QString warmStore = folder.filePath(QStringLiteral("warm.sqlite"));
    fillStore(warmStore, rangeStart(HistoryRange::FiveYears, today), holidayDays);
    const FetchSettings warmSettings = settingsFor(warmStore);
    const Run warmFirst = openAndWait(HistoryRange::FiveYears, warmSettings, archive);
    const Run warm = openAndWait(HistoryRange::FiveYears, warmSettings, archive);
    std::printf("warm 5 years: %zu requests, %d rows, %.0f ms the first time, %.0f ms the next (goal 150 ms)\n",
                warmFirst.requests, warmFirst.rows, warmFirst.ms, warm.ms);
    std::printf("memory: the first 5-year window open adds %.1f MB resident (goal 30 MB)\n",
                static_cast<double>(warmFirst.residentGrowthKb) / 1024.0);

    const Run year = openAndWait(HistoryRange::Year, settingsFor(folder.filePath(QStringLiteral("year.sqlite"))), archive);
    std::printf("cold 1 year: %zu requests, %d rows, %.0f ms, floor %.0f ms, ratio %.2f\n", year.requests, year.rows,
                year.ms, floorMs(year), year.ms / floorMs(year));
    const Run cold = openAndWait(HistoryRange::FiveYears, settingsFor(folder.filePath(QStringLiteral("five.sqlite"))),
                                 archive);
    std::printf("cold 5 years: %zu requests, %d rows, %.0f ms, floor %.0f ms, ratio %.2f\n", cold.requests, cold.rows,
                cold.ms, floorMs(cold), cold.ms / floorMs(cold));
    const qint64 size = fillStore(folder.filePath(QStringLiteral("full.sqlite")), QDate(1996, 1, 1), holidayDays);
    std::printf("store, 1996 to today: %.1f MB\n", static_cast<double>(size) / (1024.0 * 1024.0));

    std::printf("\n| measure | result | goal |\n|---|---|---|\n");
    std::printf("| cold 1 year (%zu requests, %lld ms each) | %.0f ms = %.2f x floor (%.0f ms) | <= 1.3 x |\n",
                year.requests, static_cast<long long>(delay.count()), year.ms, year.ms / floorMs(year), floorMs(year));
    std::printf("| cold 5 years (%zu requests) | %.0f ms = %.2f x floor (%.0f ms) | <= 1.3 x |\n", cold.requests,
                cold.ms, cold.ms / floorMs(cold), floorMs(cold));
    std::printf("| warm 5 years (%d rows), chart and table drawn | %.0f ms first, %.0f ms next | <= 150 ms |\n",
                warm.rows, warmFirst.ms, warm.ms);
    std::printf("| memory, 5-year window open | +%.1f MB | <= 30 MB |\n",
                static_cast<double>(warmFirst.residentGrowthKb) / 1024.0);
    int weekdays = 0;
    for (QDate day(1996, 1, 1); day <= today; day = day.addDays(1))
        weekdays += day.dayOfWeek() <= Qt::Friday ? 1 : 0;
    std::printf("| store, 1996 to today (%d weekdays, 20 currencies each) | %.1f MB | - |\n", weekdays,
                static_cast<double>(size) / (1024.0 * 1024.0));
    CloseInternetSession();
    return 0;
}
