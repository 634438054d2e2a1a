// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A window that keeps itself current: the schedule of its looks for a newer bulletin (weekdays,
// 15:30 to 17:30 in Istanbul, every 5 minutes, until the day's bulletin is on screen), walked
// through on an injected clock; quiet looks at a loopback server whose bulletin changes, which
// never raise a message, never move the focus and only ever bring a newer bulletin; and the
// look made when the machine wakes up or its network comes back, told over D-Bus. The D-Bus case
// runs only on a private bus (its own CTest entry starts one) and is skipped elsewhere.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "store/bulletinstore.h"
#include "refresh/bulletinrefresh.h"
#include "main/mainunit.h"
#include "rates/ratesaddress.h"
#include "refresh/wakewatch.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"
#include "support/rows.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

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

// A Unix socket that takes every connection (the system's backlog does) and never reads nor
// writes: a bus that hangs.
class SilentServer
{
public:
    explicit SilentServer(const QString &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
            return;
        std::copy(name.begin(), name.end(), address.sun_path);
        m_listening = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 16) == 0;
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_listening; }

private:
    int m_fd;
    bool m_listening = false;
};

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
                    .store(friday, readRates(usdEur, platform::text::feedFormat())));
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
    // coming back to a connected state; going to sleep, losing the network, a signal from
    // elsewhere and one from a connection that does not own the service's name ask for nothing,
    // and a wake-up is told at most once a minute. Without a bus the watch stays silent.
    void wakeWatch()
    {
        {
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
            WakeWatch none(QDBusConnection(u"no such bus"_qs), nullptr);
            QTRY_VERIFY(none.state() == WakeWatch::State::NoBus);
        }
        if (!qEnvironmentVariableIsSet("SELVORAN_TEST_PRIVATE_BUS"))
            QSKIP("Needs a private D-Bus session: run through its CTest entry (dbus-run-session)");
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // logind and NetworkManager, as far as the bus knows: the owner of their names.
        QDBusConnection services = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"services"_qs);
        QVERIFY(services.isConnected());
        QVERIFY(services.registerService(u"org.freedesktop.login1"_qs));
        QVERIFY(services.registerService(u"org.freedesktop.NetworkManager"_qs));
        // Anyone else on the bus, sending the same signals.
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"stranger"_qs);
        QVERIFY(stranger.isConnected());
        const auto sleep = [](const QDBusConnection &from, bool goingToSleep) {
            sendSignal(from, u"/org/freedesktop/login1"_qs, u"org.freedesktop.login1.Manager"_qs,
                       u"PrepareForSleep"_qs, goingToSleep);
        };
        const auto network = [](const QDBusConnection &from, unsigned state,
                                const QString &path = u"/org/freedesktop/NetworkManager"_qs) {
            sendSignal(from, path, u"org.freedesktop.NetworkManager"_qs, u"StateChanged"_qs, state);
        };

        // The bus is found the way the program finds the system bus: its address answers first.
        WakeWatch watch(WakeWatch::sessionBus(), nullptr);
        auto clock = std::chrono::steady_clock::now();
        watch.setClock([&clock] { return clock; });
        const auto aMinuteLater = [&clock] { clock += WakeWatch::kQuietInterval; };
        QSignalSpy woke(&watch, &WakeWatch::wokeUp);
        // What was sent has reached the watch and been handled, and no more was told.
        const auto toldSoFar = [&](qsizetype told) {
            waitForBus(stranger);
            waitForBus(services);
            QTest::qWait(100);
            QCOMPARE(woke.size(), told);
        };
        QTRY_VERIFY(watch.state() == WakeWatch::State::Listening);
        waitForBus(bus);
        // Whatever a stranger sends asks for nothing; what the owner sends asks at once.
        sleep(stranger, false);
        network(stranger, WakeWatch::kConnectedGlobal);
        toldSoFar(0);
        sleep(services, true);
        sleep(services, false);
        QTRY_COMPARE(woke.size(), 1);
        aMinuteLater();
        network(services, WakeWatch::kConnectedGlobal);
        QTRY_COMPARE(woke.size(), 2);
        aMinuteLater();
        network(services, WakeWatch::kConnectedGlobal); // still connected: nothing came back
        network(services, 20);                          // disconnected
        network(services, 60);                          // a local network, no internet
        network(services, WakeWatch::kConnectedGlobal, u"/org/freedesktop/Elsewhere"_qs);
        network(stranger, 20);                          // no word of NetworkManager's
        network(stranger, WakeWatch::kConnectedGlobal); // nor this
        sleep(stranger, false);
        toldSoFar(2);
        sleep(services, false);
        QTRY_COMPARE(woke.size(), 3);
        // Within the minute, a wake-up or a return of the network is not told again.
        network(services, WakeWatch::kConnectedGlobal);
        sleep(services, false);
        toldSoFar(3);
        aMinuteLater();
        sleep(services, false);
        QTRY_COMPARE(woke.size(), 4);
        // When logind's name changes hands, its new owner is heard, the old one no more.
        services.unregisterService(u"org.freedesktop.login1"_qs);
        QVERIFY(stranger.registerService(u"org.freedesktop.login1"_qs));
        waitForBus(stranger);
        waitForBus(bus);
        aMinuteLater();
        sleep(services, false);
        toldSoFar(4);
        sleep(stranger, false);
        QTRY_COMPARE(woke.size(), 5);
        stranger.unregisterService(u"org.freedesktop.login1"_qs);
        QVERIFY(services.registerService(u"org.freedesktop.login1"_qs));
        waitForBus(services);

        // The window listening on the bus looks at once when told, whatever the time.
        m_bank->publish(bulletinOf(QDate(2026, 9, 25), "2026/180", "41.0"));
        m_now = istanbul(2026, 9, 28, 9, 0);
        auto form = bankForm();
        start(*form);
        form->watchWakeUps(bus);
        auto *formWatch = form->findChild<WakeWatch *>();
        QVERIFY(formWatch);
        QTRY_VERIFY(formWatch->state() == WakeWatch::State::Listening);
        waitForBus(bus);
        m_bank->publish(bulletinOf(QDate(2026, 9, 28), "2026/182", "42.0"));
        sleep(services, false);
        QTRY_COMPARE(m_bank->requests(), std::size_t{2});
        waitForRuns(*form);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // A system bus that takes the connection and then says nothing, one that is not there and one
    // the watch cannot reach: the thread of the watch's owner keeps running its events (a 10 ms
    // timer is never late by more than a fraction of the time the watch gives the bus), the watch
    // gives up within its limit, and a watch that goes while the bus keeps it waiting goes at once.
    void wakeWatchOnABusThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("silent"); // the address leads to the silent server
        QTest::newRow("accepts and stays silent") << QString() << true;
        QTest::newRow("no socket") << u"unix:path=/nonexistent/selvoran-bus"_qs << false;
        QTest::newRow("unreachable transport") << u"tcp:host=127.0.0.1,port=9"_qs << false;
        QTest::newRow("empty") << u";"_qs << false;
    }
    void wakeWatchOnABusThatDoesNotAnswer()
    {
        QFETCH(QString, address);
        QFETCH(bool, silent);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const SilentServer server(folder.filePath(u"bus"_qs));
        QVERIFY(server.listening());
        if (silent)
            address = u"unix:path="_qs + folder.filePath(u"bus"_qs);
        const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        const auto restore = qScopeGuard([&saved] { qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved); });
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        const auto latest = [](std::chrono::milliseconds span, const std::function<bool()> &done) {
            // The worst lateness of a 10 ms timer over `span` or until `done`.
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            qint64 worst = 0;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                worst = std::max(worst, clock.elapsed() - last - 10);
                last = clock.elapsed();
            });
            tick.start(10);
            while (clock.elapsed() < span.count() && !done())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            return std::max(worst, clock.elapsed() - last - 10);
        };
        const qint64 bound = WakeWatch::kBusTimeout.count() / 6;

        QObject owner;
        auto *watch = new WakeWatch(WakeWatch::systemBus(), &owner); // owned by `owner`
        QSignalSpy woke(watch, &WakeWatch::wokeUp);
        QElapsedTimer waited;
        waited.start();
        const qint64 lateness = latest(WakeWatch::kBusTimeout * 2,
                                       [watch] { return watch->state() != WakeWatch::State::Opening; });
        QVERIFY2(lateness < bound, qPrintable(u"the owner's thread was held %1 ms"_qs.arg(lateness)));
        QCOMPARE(watch->state(), WakeWatch::State::NoBus);
        QVERIFY2(waited.elapsed() < WakeWatch::kBusTimeout.count() + 1000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(woke.size(), 0);

        // Gone while the bus keeps it waiting: the owner is not held, and nothing comes after.
        auto leavingOwner = std::make_unique<QObject>();
        new WakeWatch(WakeWatch::systemBus(), leavingOwner.get()); // owned by `leavingOwner`
        QTest::qWait(100);
        QElapsedTimer going;
        going.start();
        leavingOwner.reset();
        QVERIFY2(going.elapsed() < bound, qPrintable(u"going took %1 ms"_qs.arg(going.elapsed())));
        QVERIFY(latest(std::chrono::milliseconds(300), [] { return false; }) < bound);
    }
};

SELVORAN_QTEST_MAIN(TestBulletinRefresh, setUpApplication)

#include "tst_bulletinrefresh.moc"
