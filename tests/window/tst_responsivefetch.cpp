// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window while a fetch is under way, headless: it keeps running its event loop, shows that it
// is busy and what the exchange is doing, starts no second run, keeps what the user types, and
// cancels on Esc or when it is closed, telling the server by closing the connection. Loopback
// servers only.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "main/mainunit.h"
#include "platform/ui/dbgrid.h"
#include "support/fixtures.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"
#include "support/rows.h"
#include "support/shownerrors.h"
#include "support/stalledserver.h"

using namespace std::chrono_literals;
using testsupport::columnTexts;
using testsupport::HttpServer;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::ShownErrors;
using testsupport::StalledServer;

namespace {

const std::string kDocument = "<Tarih_Date Tarih='02.10.2026' Bulten_No='2026/186'>"
                              "<Currency CurrencyCode='USD'><Unit>1</Unit><ForexBuying>48.9</ForexBuying></Currency>"
                              "<Currency CurrencyCode='EUR'><Unit>1</Unit><ForexBuying>55.6</ForexBuying></Currency>"
                              "<Currency CurrencyCode='GBP'><Unit>1</Unit><ForexBuying>64.7</ForexBuying></Currency>"
                              "</Tarih_Date>";

std::string okHead(std::size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Measures the longest wait between two ticks of a 5 ms timer on the window's thread: how long
// the event loop went without running.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_clock.isValid())
                m_longest = std::max(m_longest, m_clock.restart());
            else
                m_clock.start();
            ++m_ticks;
        });
        m_timer.start();
    }
    qint64 longestPauseMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

} // namespace

class TestResponsiveFetch : public QObject
{
    Q_OBJECT

private:
    ShownErrors m_shown;

    // A window with the rows of kDocument from `server`, its start-up fetch never run, shown and
    // active, the URL box pointed at `url` for the next fetch.
    std::unique_ptr<TSelvoranForm> loadedForm(const std::string &url)
    {
        HttpServer good;
        good.answerWith(200, kDocument);
        auto form = std::make_unique<TSelvoranForm>();
        form->LoaderTimer->stop();
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        form->EditURL->setText(QString::fromStdString(good.url("/today.xml")));
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !form->fetchUnderWay(); }, 10000) || form->CDSKurlar.rowCount() != 3)
            return nullptr;
        form->EditURL->setText(QString::fromStdString(url));
        m_shown.clear();
        return form;
    }

private slots:
    void init()
    {
        m_shown.clear();
        platform::net::setTimeoutsForTesting(0ms, 0ms);
    }

    // During a slow exchange the event loop runs, the window shows that it is busy and what the
    // exchange is doing, and neither clicks, Enter nor the start-up timer start a second run.
    void windowStaysAliveDuringARun()
    {
        std::atomic<int> requests = 0;
        RawServer slow([&](RawConnection &c) {
            if (!c.readRequest())
                return;
            ++requests;
            c.pause(800ms); // connecting, as far as the client can tell
            const std::string body = kDocument + std::string(6000, ' ');
            c.send(okHead(body.size()) + body.substr(0, 5000));
            c.pause(800ms); // receiving
            c.send(body.substr(5000));
            while (c.readRequest())
                ++requests;
        });
        auto form = loadedForm(slow.url() + "/today.xml");
        QVERIFY(form);
        form->EditURL->setFocus();
        const Heartbeat heartbeat;

        QTest::keyClick(form->EditURL, Qt::Key_Return);
        QVERIFY(form->fetchUnderWay());
        QVERIFY(!form->ButtonFetch->isEnabled());
        QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
        QTRY_COMPARE(form->LabelBulletin->text(), QStringLiteral("Bağlanıyor: 127.0.0.1…"));
        // A second run is refused from every side while this one lasts.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QTest::keyClick(form->EditURL, Qt::Key_Return);
        form->LoaderTimer->start(1);
        QTRY_COMPARE_WITH_TIMEOUT(form->LabelBulletin->text(), QStringLiteral("Alınıyor… 5 KB"), 5000);
        QVERIFY(form->fetchUnderWay());

        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 10000);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(requests.load(), 1);
        QCOMPARE(columnTexts(form->DSKurlar, 0), (QStringList{"USD", "EUR", "GBP"}));
        QVERIFY(form->ButtonFetch->isEnabled());
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->LabelBulletin->text(), QStringLiteral("Bülten: 02.10.2026 (2026/186)"));
        // The loop never stopped for anything like the exchange's 1.6 s.
        QVERIFY2(heartbeat.longestPauseMs() < 700, qPrintable(QString::number(heartbeat.longestPauseMs())));
        QVERIFY(heartbeat.ticks() > 50);
    }

    // What the user types during a run stays where it was typed: the run neither moves the focus
    // nor lets the keys reach the grid, and it fetches the URL the box held when it began.
    void typingDuringARunStaysInTheURLBox()
    {
        HttpServer slow;
        slow.setAnswer([](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(600ms);
            res.set_content(kDocument, "text/xml");
        });
        auto form = loadedForm(slow.url("/today.xml"));
        QVERIFY(form);
        form->EditURL->setFocus();
        QTest::keyClick(form->EditURL, Qt::Key_Return);
        QVERIFY(form->fetchUnderWay());
        QTest::keyClick(form->EditURL, Qt::Key_End);
        QTest::keyClicks(form->EditURL, "?gun=2");
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 10000);

        QCOMPARE(QApplication::focusWidget(), form->EditURL);
        QCOMPARE(form->EditURL->text(), QString::fromStdString(slow.url("/today.xml?gun=2")));
        QCOMPARE(form->CDSKurlar.currentRow(), 0);
        QCOMPARE(slow.requests().size(), std::size_t{1});
        QCOMPARE(slow.requests()[0].target, std::string("/today.xml"));
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // Esc cancels the run wherever the focus is: no message, rows and bulletin as they were, the
    // button back, and the server sees the connection go. With no run, Esc does nothing.
    void escapeCancelsTheRun()
    {
        StalledServer stalled;
        auto form = loadedForm(stalled.url() + "/today.xml");
        QVERIFY(form);
        const QString bulletin = form->LabelBulletin->text();
        form->DBGridKurlar->setFocus();
        QTest::keyClick(form->DBGridKurlar, Qt::Key_Escape); // no run: nothing happens
        QCOMPARE(QApplication::focusWidget(), form->DBGridKurlar);

        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY(stalled.hasRequest());
        QVERIFY(form->fetchUnderWay());
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 5000);
        qInfo("cancelled in %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(stalled.closedByClient(), 5000);

        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(columnTexts(form->DSKurlar, 0), (QStringList{"USD", "EUR", "GBP"}));
        QCOMPARE(form->LabelBulletin->text(), bulletin);
        QVERIFY(form->ButtonFetch->isEnabled());
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    }

    // Closing the window during a run abandons it at once: the server sees the connection go, no
    // message follows, and the window is gone without waiting for the exchange.
    void closingTheWindowEndsTheRun()
    {
        StalledServer stalled;
        auto form = loadedForm(stalled.url() + "/today.xml");
        QVERIFY(form);
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY(stalled.hasRequest());

        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->close());
        form.reset();
        qInfo("closed and destroyed in %lld ms", clock.elapsed());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(stalled.closedByClient(), 5000);
        QTest::qWait(50);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // While one of the window's message boxes is open, nothing starts a run: not a click that a
    // screen reader makes on the button, not the start-up timer, whose fetch waits for the box to
    // close and then runs, once.
    void noRunBehindAMessageBox()
    {
        HttpServer server;
        server.answerWith(200, kDocument);
        auto form = loadedForm(server.url("/today.xml"));
        QVERIFY(form);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Selvoran"), QStringLiteral("Bağlantı sırasında hata oluştu!"),
                        QMessageBox::Ok, form.get());
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(form->ButtonFetch);
        QVERIFY(button && button->actionInterface());
        // The press comes as an animated click, a moment later: wait it out with the box open.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        form->ButtonFetch->click();
        form->LoaderTimer->start(1);
        QTest::qWait(400);
        QVERIFY(!form->fetchUnderWay());
        QCOMPARE(server.requests().size(), std::size_t{0});
        box.close();
        QTRY_COMPARE(server.requests().size(), std::size_t{1});
        QTRY_VERIFY(!form->fetchUnderWay());
        QTest::qWait(200);
        QCOMPARE(server.requests().size(), std::size_t{1});
        QVERIFY(form->ButtonFetch->isEnabled());
    }
};

SELVORAN_QTEST_MAIN(TestResponsiveFetch, setUpApplication)
#include "tst_responsivefetch.moc"
