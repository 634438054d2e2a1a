// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A window that keeps itself current: the schedule of its looks for a newer bulletin (weekdays,
// 15:30 to 17:30 in Istanbul, every 5 minutes, until the day's bulletin is on screen), walked
// through on an injected clock; quiet looks at a loopback server whose bulletin changes, which
// never raise a message, never move the focus and only ever bring a newer bulletin; and the
// look made when the machine wakes up or its network comes back, told over D-Bus. The D-Bus case
// runs only on a private bus (its own CTest entry starts one) and is skipped elsewhere.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "main/bulletinstore.h"
#include "main/bulletinrefresh.h"
#include "main/mainunit.h"
#include "main/ratesaddress.h"
#include "main/wakewatch.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"
#include "support/rows.h"
#include "support/shownerrors.h"
#include "windowtest.h"

using testsupport::columnTexts;
using testsupport::HttpServer;
using testsupport::ShownErrors;

namespace {

// A moment in Istanbul (UTC+3 all year), as the UTC time a clock gives.
QDateTime istanbul(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(3 * 3600)).toUTC();
}

// A bulletin of `date` with one currency; the USD rate tells bulletins apart.
std::string bulletinOf(QDate date, const std::string &number, const std::string &usd)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tarih_Date Tarih=\"" + date.toString(u"dd.MM.yyyy").toStdString()
           + "\" Bulten_No=\"" + number + "\"><Currency CurrencyCode=\"USD\"><Unit>1</Unit><Isim>ABD DOLARI</Isim>"
           + "<ForexBuying>" + usd + "</ForexBuying></Currency></Tarih_Date>\n";
}

// The loopback bank: its today.xml answers with whatever it was last given.
class ChangingServer
{
public:
    ChangingServer()
    {
        m_server.route("/today.xml", [this](const httplib::Request &, httplib::Response &res) {
            const std::lock_guard lock(m_mutex);
            res.status = m_status;
            res.set_content(m_body, "text/xml");
        });
    }
    void publish(std::string body, int status = 200)
    {
        const std::lock_guard lock(m_mutex);
        m_body = std::move(body);
        m_status = status;
    }
    QString url() const { return QString::fromStdString(m_server.url("/today.xml")); }
    std::size_t requests() const { return m_server.requests().size(); }
    HttpServer &server() { return m_server; }

private:
    HttpServer m_server;
    std::mutex m_mutex;
    std::string m_body;
    int m_status = 200;
};

// Sends a signal on the bus, as logind or NetworkManager would.
void sendSignal(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &name,
                const QVariant &argument)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message << argument;
    QVERIFY(bus.send(message));
}

// Returns once the bus has handled what `bus` sent before: the rules of the signals a watch just
// subscribed to are then in place, and a signal sent from another connection reaches it. (The
// subscription goes out without waiting for the bus's answer.)
void waitForBus(const QDBusConnection &bus)
{
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_qs, u"/org/freedesktop/DBus"_qs, u"org.freedesktop.DBus"_qs, u"GetId"_qs));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

} // namespace

class TestBulletinRefresh : public QObject
{
    Q_OBJECT

private:
    ShownErrors m_shown;
    QDateTime m_now;
    std::unique_ptr<ChangingServer> m_bank;
    std::unique_ptr<QTemporaryDir> m_cache;

    // A window whose start-up fetch asks the loopback bank, on the test's clock.
    std::unique_ptr<TSelvoranForm> bankForm()
    {
        auto form = std::make_unique<TSelvoranForm>();
        form->setStorePath(m_cache->filePath(QStringLiteral("bulletins.sqlite")));
        form->bulletinRefresh()->setClock([this] { return m_now; });
        form->EditURL->setText(m_bank->url());
        return form;
    }
    // Shows the window and waits for its start-up fetch.
    void start(TSelvoranForm &form)
    {
        QVERIFY(windowtest::showAndActivate(form));
        QTRY_COMPARE_WITH_TIMEOUT(m_bank->requests(), std::size_t{1}, 10000);
        waitForRuns(form);
    }
    static void waitForRuns(const TSelvoranForm &form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay() && !form.lookUnderWay(), 20000);
    }
    // The clock moves to `now` and the refresh timer fires, as it would then.
    void tickAt(TSelvoranForm &form, const QDateTime &now)
    {
        m_now = now;
        form.bulletinRefresh()->tick();
        waitForRuns(form);
    }

private slots:
    void init()
    {
        m_shown.clear();
        m_bank = std::make_unique<ChangingServer>();
        m_cache = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cache->isValid());
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanup()
    {
        m_bank.reset();
        m_cache.reset();
    }

    // When a look is due and when the next one comes, for the bulletin shown; times in Istanbul.
    void schedule_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<bool>("due");
        QTest::addColumn<QDateTime>("next");
        const QDate friday(2026, 9, 25);
        const QDate monday(2026, 9, 28);
        QTest::newRow("a minute before") << istanbul(2026, 9, 28, 15, 29) << friday << false
                                         << istanbul(2026, 9, 28, 15, 30);
        QTest::newRow("the first look") << istanbul(2026, 9, 28, 15, 30) << friday << true
                                        << istanbul(2026, 9, 28, 15, 35);
        QTest::newRow("between two") << istanbul(2026, 9, 28, 16, 2, 30) << friday << true
                                     << istanbul(2026, 9, 28, 16, 5);
        QTest::newRow("the last look") << istanbul(2026, 9, 28, 17, 30) << friday << true
                                       << istanbul(2026, 9, 29, 15, 30);
        QTest::newRow("the last look, late") << istanbul(2026, 9, 28, 17, 30, 40) << friday << true
                                             << istanbul(2026, 9, 29, 15, 30);
        QTest::newRow("after the last") << istanbul(2026, 9, 28, 17, 31) << friday << false
                                        << istanbul(2026, 9, 29, 15, 30);
        QTest::newRow("the day's bulletin is shown") << istanbul(2026, 9, 28, 15, 45) << monday << false
                                                     << istanbul(2026, 9, 29, 15, 30);
        QTest::newRow("nothing shown") << istanbul(2026, 9, 28, 16, 0) << QDate() << true
                                       << istanbul(2026, 9, 28, 16, 5);
        QTest::newRow("Friday evening") << istanbul(2026, 10, 2, 18, 0) << QDate(2026, 10, 2) << false
                                        << istanbul(2026, 10, 5, 15, 30);
        QTest::newRow("Saturday afternoon") << istanbul(2026, 10, 3, 16, 0) << QDate(2026, 10, 2) << false
                                            << istanbul(2026, 10, 5, 15, 30);
        // 15:30 in Istanbul is 12:30 UTC, whatever the machine's own zone.
        QTest::newRow("told in UTC") << QDateTime(QDate(2026, 9, 28), QTime(12, 30), Qt::UTC) << friday << true
                                     << istanbul(2026, 9, 28, 15, 35);
        QTest::newRow("a bulletin from days ahead") << istanbul(2026, 9, 28, 16, 0) << QDate(2026, 10, 30) << false
                                                    << QDateTime();
    }
    void schedule()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, shown);
        QFETCH(bool, due);
        QFETCH(QDateTime, next);
        QCOMPARE(isLookDue(now, shown), due);
        QCOMPARE(nextLook(now, shown), next);
        QCOMPARE(bankDay(istanbul(2026, 9, 28, 0, 30)), QDate(2026, 9, 28)); // still the 27th in UTC
    }

    // The timer waits exactly until the next look (at most half an hour before it reads the clock
    // again), a tick at the look asks for it once even when the timer fires a moment early, and a
    // wake-up asks at once while the bulletin shown may be old.
    void timerFollowsTheSchedule()
    {
        BulletinRefresh refresh(nullptr);
        QDateTime now = istanbul(2026, 9, 28, 15, 20);
        refresh.setClock([&now] { return now; });
        QSignalSpy looks(&refresh, &BulletinRefresh::lookWanted);

        QVERIFY(!refresh.timer()->isActive());
        refresh.follow(true, QDate(2026, 9, 25));
        QCOMPARE(refresh.nextLookAt(), istanbul(2026, 9, 28, 15, 30));
        QCOMPARE(refresh.timer()->interval(), 10 * 60 * 1000);

        now = istanbul(2026, 9, 28, 15, 29, 59).addMSecs(600); // 400 ms early
        refresh.tick();
        QCOMPARE(looks.size(), 1);
        QCOMPARE(refresh.nextLookAt(), istanbul(2026, 9, 28, 15, 35));
        QCOMPARE(refresh.timer()->interval(), 5 * 60 * 1000 + 400);

        // A tick that is not a look's (the clock was set back) asks for nothing.
        now = istanbul(2026, 9, 28, 15, 31);
        refresh.tick();
        QCOMPARE(looks.size(), 1);

        // The day's bulletin came: tomorrow's first look, read again within half an hour.
        refresh.follow(true, QDate(2026, 9, 28));
        QCOMPARE(refresh.nextLookAt(), istanbul(2026, 9, 29, 15, 30));
        QCOMPARE(refresh.timer()->interval(), BulletinRefresh::kLongestWaitMs);
        refresh.wokeUp();
        QCOMPARE(looks.size(), 1);
        refresh.follow(true, QDate(2026, 9, 25));
        refresh.wokeUp();
        QCOMPARE(looks.size(), 2);

        // A past day shown: no timer, and a wake-up asks for nothing.
        refresh.follow(false, QDate(2026, 9, 25));
        QVERIFY(!refresh.timer()->isActive());
        QCOMPARE(refresh.nextLookAt(), QDateTime());
        refresh.wokeUp();
        now = istanbul(2026, 9, 28, 15, 35);
        refresh.tick();
        QCOMPARE(looks.size(), 2);
    }

    // The start-up URL's bulletin is kept current: looks from 15:30 bring nothing until the bank
    // publishes, then the new bulletin replaces the rows and is told by the bottom row; the focus
    // and what the user typed stay, no message comes, and after that there are no more looks
    // that day. A failed look or an older bulletin changes nothing.
    void looksBringTheNewBulletinQuietly()
    {
        const QDate friday(2026, 9, 25);
        const QDate monday(2026, 9, 28);
        m_bank->publish(bulletinOf(friday, "2026/180", "41.0"));
        m_now = istanbul(2026, 9, 28, 15, 29);
        auto form = bankForm();
        start(*form);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180)"_qs);
        QCOMPARE(form->bulletinRefresh()->nextLookAt(), istanbul(2026, 9, 28, 15, 30));
        QVERIFY(form->bulletinRefresh()->timer()->isActive());

        // The user is typing in the URL box.
        form->EditURL->setFocus();
        QTest::keyClicks(form->EditURL, " yaziyor");
        const QString typed = form->EditURL->text();

        tickAt(*form, istanbul(2026, 9, 28, 15, 30));
        QCOMPARE(m_bank->requests(), std::size_t{2});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180)"_qs);

        m_bank->publish(bulletinOf(monday, "2026/182", "42.0"));
        tickAt(*form, istanbul(2026, 9, 28, 15, 35));
        QCOMPARE(m_bank->requests(), std::size_t{3});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(form->DBGridKurlar->caption(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(columnTexts(form->DSKurlar, 3), QStringList{u"42,0000"_qs});
        QCOMPARE(QApplication::focusWidget(), form->EditURL);
        QCOMPARE(form->EditURL->text(), typed);
        QCOMPARE(form->bulletinRefresh()->nextLookAt(), istanbul(2026, 9, 29, 15, 30));
        tickAt(*form, istanbul(2026, 9, 28, 15, 40));
        QCOMPARE(m_bank->requests(), std::size_t{3});

        // Tuesday: the bank is down, then serves an older bulletin; the rows stay Monday's.
        m_bank->publish("<html><body>Bakımdayız</body></html>", 503);
        tickAt(*form, istanbul(2026, 9, 29, 15, 30));
        m_bank->publish(bulletinOf(friday, "2026/180", "41.0"));
        tickAt(*form, istanbul(2026, 9, 29, 15, 35));
        QCOMPARE(m_bank->requests(), std::size_t{5});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(columnTexts(form->DSKurlar, 3), QStringList{u"42,0000"_qs});
        QCOMPARE(QApplication::focusWidget(), form->EditURL);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // Offline at start, the newest kept bulletin stands in; when the network comes back, a look
    // that brings that very bulletin makes it current again (the note goes, the rows and the
    // current row stay), and a newer one replaces it.
    void aKeptCopyIsMadeCurrentWhenTheNetworkIsBack()
    {
        const QDate friday(2026, 9, 25);
        const std::string fridays = bulletinOf(friday, "2026/180", "41.0");
        std::string usdEur = fridays;
        usdEur.insert(usdEur.find("</Tarih_Date>"),
                      "<Currency CurrencyCode=\"EUR\"><Unit>1</Unit><ForexBuying>48.0</ForexBuying></Currency>");
        QVERIFY(BulletinStore(m_cache->filePath(QStringLiteral("bulletins.sqlite")))
                    .store(friday, ReadRates(usdEur, platform::text::feedFormat())));
        m_bank->publish("", 200); // an empty answer: the connection's fault, as when offline
        m_now = istanbul(2026, 9, 28, 11, 0);
        auto form = bankForm();
        start(*form);
        QCOMPARE(m_shown.texts(), QStringList{u"Bağlantı sırasında hata oluştu!"_qs});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180) — kayıtlı kopya"_qs);
        form->CDSKurlar.last();

        m_bank->publish(usdEur);
        form->wokeUp();
        waitForRuns(*form);
        QCOMPARE(m_bank->requests(), std::size_t{2});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180)"_qs);
        QCOMPARE(form->CDSKurlar.currentRow(), 1);

        m_bank->publish(bulletinOf(QDate(2026, 9, 28), "2026/182", "42.0"));
        tickAt(*form, istanbul(2026, 9, 28, 15, 30));
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(m_shown.texts(), QStringList{u"Bağlantı sırasında hata oluştu!"_qs});
    }

    // Only the newest bulletin is kept current: after a past day is fetched there are no looks;
    // fetching the start-up URL again brings them back. A look under way gives way to the user's
    // fetch.
    void onlyTheNewestIsFollowed()
    {
        windowtest::TrustedArchive archive;
        const QDate thursday(2026, 9, 24);
        archive.route(archiveURL(thursday, u"/kurlar/"_qs).toStdString(),
                      [&](const httplib::Request &, httplib::Response &res) {
                          res.set_content(bulletinOf(thursday, "2026/179", "40.0"), "text/xml");
                      });
        m_bank->publish(bulletinOf(QDate(2026, 9, 25), "2026/180", "41.0"));
        m_now = istanbul(2026, 9, 28, 16, 0);
        auto form = bankForm();
        start(*form);
        form->setArchiveBaseURL(QString::fromStdString(archive.url("/kurlar/")));
        QVERIFY(form->bulletinRefresh()->following());

        form->EditURL->setText(u"24.09.2026"_qs);
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        waitForRuns(*form);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 24.09.2026 (2026/179)"_qs);
        QVERIFY(!form->bulletinRefresh()->following());
        form->lookForNewerBulletin();
        form->wokeUp();
        QVERIFY(!form->lookUnderWay());
        QCOMPARE(m_bank->requests(), std::size_t{1});

        form->EditURL->setText(m_bank->url());
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        waitForRuns(*form);
        QVERIFY(form->bulletinRefresh()->following());

        // A look held up by the bank, then the user's own fetch: the look is dropped.
        std::atomic<bool> release = false;
        m_bank->server().route("/today.xml", [&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(bulletinOf(QDate(2026, 9, 28), "2026/182", "42.0"), "text/xml");
        });
        form->wokeUp();
        QVERIFY(form->lookUnderWay());
        QVERIFY(form->ButtonFetch->isEnabled());
        QTRY_COMPARE(m_bank->requests(), std::size_t{3});
        form->EditURL->setText(u"24.09.2026"_qs);
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QVERIFY(!form->lookUnderWay());
        release = true;
        waitForRuns(*form);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 24.09.2026 (2026/179)"_qs);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // The look made at a wake-up, over D-Bus: logind's PrepareForSleep(false) and NetworkManager
    // coming back to a connected state; going to sleep, losing the network and a signal from
    // elsewhere ask for nothing. Without a bus the watch stays silent.
    void wakeWatch()
    {
        {
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
            WakeWatch none(QDBusConnection(u"no such bus"_qs), nullptr);
        }
        if (!qEnvironmentVariableIsSet("SELVORAN_TEST_PRIVATE_BUS"))
            QSKIP("Needs a private D-Bus session: run through its CTest entry (dbus-run-session)");
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        const QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"sender"_qs);
        QVERIFY(sender.isConnected());
        const auto sleep = [&](bool goingToSleep) {
            sendSignal(sender, u"/org/freedesktop/login1"_qs, u"org.freedesktop.login1.Manager"_qs,
                       u"PrepareForSleep"_qs, goingToSleep);
        };
        const auto network = [&](unsigned state, const QString &path = u"/org/freedesktop/NetworkManager"_qs) {
            sendSignal(sender, path, u"org.freedesktop.NetworkManager"_qs, u"StateChanged"_qs, state);
        };

        WakeWatch watch(bus, nullptr);
        QSignalSpy woke(&watch, &WakeWatch::wokeUp);
        waitForBus(bus);
        sleep(true);
        sleep(false);
        QTRY_COMPARE(woke.size(), 1);
        network(WakeWatch::kConnectedGlobal);
        QTRY_COMPARE(woke.size(), 2);
        network(WakeWatch::kConnectedGlobal); // still connected: nothing came back
        network(20);                          // disconnected
        network(60);                          // a local network, no internet
        network(WakeWatch::kConnectedGlobal, u"/org/freedesktop/Elsewhere"_qs);
        sleep(false);
        QTRY_COMPARE(woke.size(), 3);
        network(WakeWatch::kConnectedGlobal);
        QTRY_COMPARE(woke.size(), 4);

        // The window listening on the bus looks at once when told, whatever the time.
        m_bank->publish(bulletinOf(QDate(2026, 9, 25), "2026/180", "41.0"));
        m_now = istanbul(2026, 9, 28, 9, 0);
        auto form = bankForm();
        start(*form);
        form->watchWakeUps(bus);
        waitForBus(bus);
        m_bank->publish(bulletinOf(QDate(2026, 9, 28), "2026/182", "42.0"));
        sleep(false);
        QTRY_COMPARE(m_bank->requests(), std::size_t{2});
        waitForRuns(*form);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(m_shown.texts(), QStringList());
    }
};

SELVORAN_QTEST_MAIN(TestBulletinRefresh, setUpApplication)

#include "tst_bulletinrefresh.moc"
