// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Every way of asking the bank for a bulletin day, against a loopback stand-in for its archive
// (https, the test authority): a dated walk as the window and --print make it, and a history's
// range. One table of asks: what is shown, what is kept, what is recorded as "no bulletin", and
// which days the archive was asked. Then the program-wide limit on exchanges under way at once.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/fetchrun.h"
#include "bulletins/historyfetch.h"
#include "rates/ratereader.h"
#include "platform/net/net.h"
#include "platform/text/formatsettings.h"
#include "support/archiveserver.h"
#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"

using testsupport::ArchiveServer;
using Twist = testsupport::ArchiveServer::Twist;

using Twists = std::map<int, Twist>; // days after monday() answered with a twist
using Offsets = std::vector<int>;    // days after monday()
using OffsetSet = std::set<int>;

namespace {

// The Monday three weeks back: a week whose days are all at least two days old.
QDate monday()
{
    const QDate today = QDate::currentDate();
    return today.addDays(-(today.dayOfWeek() - 1) - 21);
}

QString text(QDate day)
{
    return day.toString(u"dd.MM.yyyy");
}

QString text(const std::vector<QDate> &days)
{
    QStringList list;
    for (QDate day : days)
        list << day.toString(u"ddd dd.MM");
    return list.join(u", ");
}

// The threads of this process now; with `pooledOnly`, only the pools' (Qt names them so), not
// the loopback server's, which starts one a connection.
int threadCount(bool pooledOnly = false)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!pooledOnly || (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")))
            ++count;
    }
    return count;
}

// Runs `run` to its end on this thread's event loop.
FetchRun::Outcome runToEnd(FetchRun &run)
{
    QEventLoop loop;
    FetchRun::Outcome outcome;
    QObject::connect(&run, &FetchRun::finished, &loop, [&](const FetchRun::Outcome &done) {
        outcome = done;
        loop.quit();
    });
    run.start();
    loop.exec();
    return outcome;
}

} // namespace

class TestBulletinSource : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ArchiveServer> m_archive;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<BulletinKeeper> m_keeper;

    QString storePath() const { return m_folder->filePath(QStringLiteral("bulletins.sqlite")); }
    FetchSettings settings(AskPriority priority = AskPriority::User) const
    {
        FetchSettings result{InternetSession, platform::text::feedFormat(), m_keeper, m_archive->base()};
        result.priority = priority;
        return result;
    }
    // The days the store holds: with a bulletin, and recorded as without one.
    std::pair<std::vector<QDate>, std::vector<QDate>> kept(QDate from, QDate to)
    {
        m_keeper->waitUntilWritten();
        BulletinStore store(storePath());
        std::pair<std::vector<QDate>, std::vector<QDate>> days;
        QDate day = from;
        for (DayKept known : store.daysKept(from, to)) {
            if (known == DayKept::Bulletin)
                days.first.push_back(day);
            else if (known == DayKept::NoBulletin)
                days.second.push_back(day);
            day = day.addDays(1);
        }
        return days;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(testsupport::TestCertificates::get().ready(), "openssl could not make the test certificates");
        platform::net::addCaCertificateForTesting(testsupport::TestCertificates::get().caFile());
        QVERIFY(OpenInternetSession());
    }
    void cleanupTestCase()
    {
        CloseInternetSession();
        platform::net::addCaCertificateForTesting("");
    }
    void init()
    {
        m_archive = std::make_unique<ArchiveServer>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_keeper = std::make_shared<BulletinKeeper>(storePath(), QString(), nullptr);
    }
    void cleanup()
    {
        m_keeper.reset();
        m_archive.reset();
    }

    // One dated ask through the walk, as a typed day, a step or --print asks.
    void walk_data()
    {
        QTest::addColumn<int>("from");          // days after monday()
        QTest::addColumn<WalkDirection>("direction");
        QTest::addColumn<OffsetSet>("holidays");
        QTest::addColumn<Twists>("twists");
        QTest::addColumn<int>("found");         // the day shown; -1: none
        QTest::addColumn<QString>("message");   // the user's message when none
        QTest::addColumn<Offsets>("asked");
        QTest::addColumn<Offsets>("keptDays");
        QTest::addColumn<Offsets>("noBulletin");

        const QString transform = QString::fromUtf8(kTransformError);
        const Twists none;
        QTest::newRow("the day served") << 2 << WalkDirection::Back << OffsetSet{} << none << 2 << QString()
                                        << Offsets{2} << Offsets{2} << Offsets{};
        QTest::newRow("a Sunday walks back to Friday, no weekend asked")
            << 6 << WalkDirection::Back << OffsetSet{} << none << 4 << QString() << Offsets{4}
            << Offsets{4} << Offsets{};
        QTest::newRow("a step forward from Friday skips the weekend")
            << 5 << WalkDirection::Forward << OffsetSet{} << none << 7 << QString() << Offsets{7}
            << Offsets{7} << Offsets{};
        QTest::newRow("a holiday walked back: not recorded, no later bulletin backs it")
            << 3 << WalkDirection::Back << OffsetSet{3} << none << 2 << QString() << Offsets{3, 2}
            << Offsets{2} << Offsets{};
        QTest::newRow("a holiday stepped over forward: recorded, Friday's bulletin backs it")
            << 3 << WalkDirection::Forward << OffsetSet{3} << none << 4 << QString() << Offsets{3, 4}
            << Offsets{4} << Offsets{3};
        QTest::newRow("a 302 to another host: not shown, not kept")
            << 2 << WalkDirection::Back << OffsetSet{} << Twists{{2, Twist::Redirect}} << -1
            << transform << Offsets{2} << Offsets{} << Offsets{};
        QTest::newRow("a maintenance page with 200: a failed day, not 'no bulletin'")
            << 2 << WalkDirection::Back << OffsetSet{} << Twists{{2, Twist::Page}} << -1 << transform
            << Offsets{2} << Offsets{} << Offsets{};
        QTest::newRow("a bulletin dated 2099: not shown, not kept")
            << 2 << WalkDirection::Back << OffsetSet{} << Twists{{2, Twist::Future}} << -1
            << transform << Offsets{2} << Offsets{} << Offsets{};
    }
    void walk()
    {
        QFETCH(int, from);
        QFETCH(WalkDirection, direction);
        QFETCH(OffsetSet, holidays);
        QFETCH(Twists, twists);
        QFETCH(int, found);
        QFETCH(QString, message);
        QFETCH(Offsets, asked);
        QFETCH(Offsets, keptDays);
        QFETCH(Offsets, noBulletin);

        const QDate first = monday();
        const auto days = [&](const auto &offsets) {
            std::vector<QDate> list;
            for (int offset : offsets)
                list.push_back(first.addDays(offset));
            return list;
        };
        // The other host: a server of its own that answers every path with a bulletin of its own.
        testsupport::HttpServer other(testsupport::TestCertificates::get());
        other.setAnswer([first](const httplib::Request &, httplib::Response &response) {
            response.set_content(ArchiveServer::bulletinOf(first.addDays(2)), "text/xml");
        });
        m_archive->setRedirectBase(other.url(ArchiveServer::kFolder));
        const std::vector<QDate> holidayDays = days(holidays);
        m_archive->setHolidays(std::set<QDate>(holidayDays.begin(), holidayDays.end()));
        std::map<QDate, Twist> twistDays;
        for (const auto &[offset, twist] : twists)
            twistDays[first.addDays(offset)] = twist;
        m_archive->setTwists(twistDays);

        const DayWalk dayWalk{first.addDays(from), direction, QDate::currentDate(), m_archive->base()};
        FetchRun run(dayWalk, settings());
        const FetchRun::Outcome outcome = runToEnd(run);
        const std::optional<FetchFailure> failure = failureOf(outcome, dayWalk);
        if (found >= 0) {
            QVERIFY2(!failure, failure ? failure->message.c_str() : "");
            QCOMPARE(outcome.foundDay, first.addDays(found));
            QCOMPARE(QString::fromStdString(outcome.rates->bulletin.tarih), text(first.addDays(found)));
        } else {
            QVERIFY(!outcome.rates);
            QVERIFY(failure);
            QCOMPARE(QString::fromStdString(failure->message), message);
        }
        QCOMPARE(text(m_archive->daysAsked()), text(days(asked)));
        const auto [bulletins, without] = kept(first, first.addDays(13));
        QCOMPARE(text(bulletins), text(days(keptDays)));
        QCOMPARE(text(without), text(days(noBulletin)));
    }

    // An archive that answers 404 to everything for a while records nothing; once it is healthy
    // again the day is served.
    void notFoundStormThenHealthy()
    {
        const QDate first = monday();
        m_archive->setAllNotFound(true);
        {
            HistoryFetch history("USD", first, first.addDays(11), settings(AskPriority::Background));
            QSignalSpy finished(&history, &HistoryFetch::finished);
            history.start();
            QVERIFY(finished.wait(20000));
            QCOMPARE(history.failed(), 0);
        }
        const DayWalk dayWalk{first.addDays(9), WalkDirection::Back, QDate::currentDate(), m_archive->base()};
        {
            FetchRun run(dayWalk, settings());
            QVERIFY(runToEnd(run).nothingFound);
        }
        QVERIFY2(kept(first, first.addDays(11)).second.empty(), "a run of nothing but 404s recorded days");

        m_archive->setAllNotFound(false);
        FetchRun run(dayWalk, settings());
        const FetchRun::Outcome outcome = runToEnd(run);
        QCOMPARE(outcome.foundDay, first.addDays(9));
        QVERIFY(outcome.rates);
    }

    // A history shows and keeps only what passes the bank's check; every other answer is a gap.
    void historyTakesOnlyTheBanksBulletins()
    {
        const QDate first = monday();
        testsupport::HttpServer other(testsupport::TestCertificates::get());
        other.setAnswer([first](const httplib::Request &, httplib::Response &response) {
            response.set_content(ArchiveServer::bulletinOf(first.addDays(1)), "text/xml");
        });
        m_archive->setRedirectBase(other.url(ArchiveServer::kFolder));
        m_archive->setHolidays({first.addDays(7)});
        m_archive->setTwists({{first.addDays(1), Twist::Redirect},
                              {first.addDays(2), Twist::Page},
                              {first.addDays(3), Twist::Future}});

        HistoryFetch history("USD", first, first.addDays(11), settings(AskPriority::Background));
        std::map<QDate, DayOutcome> outcomes;
        std::set<QDate> rows;
        connect(&history, &HistoryFetch::arrived, this, [&](const std::vector<HistoryDay> &days) {
            for (const HistoryDay &day : days) {
                outcomes[day.day] = day.outcome;
                if (day.row)
                    rows.insert(day.day);
            }
        });
        QSignalSpy finished(&history, &HistoryFetch::finished);
        history.start();
        QVERIFY(finished.wait(20000));

        QCOMPARE(history.failed(), 3);
        for (int offset : {1, 2, 3})
            QCOMPARE(outcomes[first.addDays(offset)], DayOutcome::Failed);
        QCOMPARE(outcomes[first.addDays(7)], DayOutcome::NoBulletin);
        QCOMPARE(text(std::vector<QDate>(rows.begin(), rows.end())),
                 text(std::vector<QDate>{first, first.addDays(4), first.addDays(8), first.addDays(9),
                                         first.addDays(10), first.addDays(11)}));
        const auto [bulletins, without] = kept(first, first.addDays(11));
        QCOMPARE(text(bulletins), text(std::vector<QDate>(rows.begin(), rows.end())));
        // The holiday is backed by the later days' bulletins.
        QCOMPARE(text(without), text(std::vector<QDate>{first.addDays(7)}));
    }

    // Two histories and the window's own walks at once never have more than four exchanges with
    // the bank under way, and the user's walk goes ahead of the histories' queue.
    void fourExchangesAtMostProgramWide()
    {
        m_archive = std::make_unique<ArchiveServer>(std::chrono::milliseconds(20));
        const QDate first = monday().addDays(-70);
        m_archive->hold();
        HistoryFetch one("USD", first, first.addDays(60), settings(AskPriority::Background));
        HistoryFetch two("EUR", first, first.addDays(60), settings(AskPriority::Background));
        one.start();
        two.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->underWay(), kExchangeLanes, 10000);
        const DayWalk back{monday().addDays(9), WalkDirection::Back, QDate::currentDate(), m_archive->base()};
        FetchRun step(back, settings());
        QEventLoop loop;
        bool stepped = false;
        connect(&step, &FetchRun::finished, &loop, [&](const FetchRun::Outcome &outcome) {
            stepped = outcome.rates.has_value();
            loop.quit();
        });
        step.start();
        QTest::qWait(200);
        QCOMPARE(m_archive->underWay(), kExchangeLanes);
        m_archive->release();
        loop.exec();
        QVERIFY(stepped);
        // The step took the first lane freed: the histories are far from done.
        QVERIFY2(one.done() + two.done() < one.total() + two.total() - 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(one.done() + two.done()).arg(one.total() + two.total())));
        QTRY_VERIFY_WITH_TIMEOUT(!one.underWay() && !two.underWay(), 60000);
        QVERIFY2(m_archive->mostAtOnce() <= kExchangeLanes, qPrintable(QString::number(m_archive->mostAtOnce())));
    }

    // A walk reads what the store knows of its days before it asks the bank: a walk over kept
    // days and days recorded without a bulletin is answered while the histories hold every lane,
    // and a walk whose first day is unknown asks the archive for that day only, then ends on the
    // kept one, passing over the recorded holiday without asking it.
    void walkOverKeptDaysTakesNoLane()
    {
        const QDate first = monday();
        {
            BulletinStore store(storePath());
            QVERIFY(store.storeAll({BulletinToKeep{first.addDays(2),
                                                   readRates(ArchiveServer::bulletinOf(first.addDays(2)),
                                                             platform::text::feedFormat())}}));
            QVERIFY(store.recordNoBulletin(first.addDays(3)));
        }
        m_archive->setHolidays({first.addDays(4)});
        m_archive->hold();
        const QDate older = first.addDays(-70);
        HistoryFetch one("USD", older, older.addDays(60), settings(AskPriority::Background));
        HistoryFetch two("EUR", older, older.addDays(60), settings(AskPriority::Background));
        one.start();
        two.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->underWay(), kExchangeLanes, 10000);

        const auto walkBackFrom = [&](int offset) {
            return DayWalk{first.addDays(offset), WalkDirection::Back, QDate::currentDate(), m_archive->base()};
        };
        FetchRun kept(walkBackFrom(3), settings());
        QSignalSpy keptDone(&kept, &FetchRun::finished);
        kept.start();
        QVERIFY2(keptDone.wait(5000), "a walk over kept days waited for a lane");
        const auto keptOutcome = keptDone.takeFirst().at(0).value<FetchRun::Outcome>();
        QCOMPARE(keptOutcome.foundDay, first.addDays(2));
        QVERIFY(keptOutcome.fromCache);
        QVERIFY(keptOutcome.fromHasNone);
        QCOMPARE(m_archive->underWay(), kExchangeLanes);

        FetchRun asking(walkBackFrom(4), settings());
        QSignalSpy askingDone(&asking, &FetchRun::finished);
        asking.start();
        QVERIFY(!askingDone.wait(300));
        one.cancel();
        two.cancel();
        m_archive->release();
        QVERIFY(askingDone.wait(20000));
        const auto askedOutcome = askingDone.takeFirst().at(0).value<FetchRun::Outcome>();
        QCOMPARE(askedOutcome.foundDay, first.addDays(2));
        QVERIFY(askedOutcome.fromCache);
        QVERIFY(askedOutcome.fromHasNone);
        std::vector<QDate> walkAsked;
        for (QDate day : m_archive->daysAsked()) {
            if (day >= first)
                walkAsked.push_back(day);
        }
        QCOMPARE(text(walkAsked), text(std::vector<QDate>{first.addDays(4)}));
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->underWay(), 0, 10000);
    }

    // However many histories fetch at once, the threads that ask the bank are the pool's four,
    // and the store is read on one.
    void threadsStayFewWhateverAsks()
    {
        exchangePool().waitForDone();
        storeReaderPool().waitForDone();
        const int atRest = threadCount();
        const int pooledAtRest = threadCount(true);
        const QDate first = monday().addDays(-70);
        m_archive->hold();
        std::vector<std::unique_ptr<HistoryFetch>> histories;
        const auto open = [&](const char *code) {
            histories.push_back(std::make_unique<HistoryFetch>(code, first, first.addDays(60),
                                                               settings(AskPriority::Background)));
            histories.back()->start();
            QTRY_COMPARE_WITH_TIMEOUT(m_archive->underWay(), kExchangeLanes, 10000);
        };
        open("USD");
        const int withOne = threadCount();
        const int pooledWithOne = threadCount(true);
        open("EUR");
        open("GBP");
        QTest::qWait(200);
        const int withThree = threadCount();
        const int pooledWithThree = threadCount(true);
        qInfo("threads (the loopback server's included): %d at rest, %d with one history, %d with three; "
              "pooled: %d, %d, %d", atRest, withOne, withThree, pooledAtRest, pooledWithOne, pooledWithThree);
        // The exchange pool's four and the store reader's one, however many histories ask.
        QVERIFY2(pooledWithOne <= kExchangeLanes + 1, qPrintable(QString::number(pooledWithOne)));
        QVERIFY2(pooledWithThree <= kExchangeLanes + 1, qPrintable(QString::number(pooledWithThree)));
        QCOMPARE(m_archive->underWay(), kExchangeLanes);
        for (const auto &history : histories)
            history->cancel();
        m_archive->release();
        histories.clear(); // nothing waited for: the cancelled asks end on their own threads
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->underWay(), 0, 10000);
    }
};

SELVORAN_QTEST_MAIN(TestBulletinSource)

#include "tst_bulletinsource.moc"
