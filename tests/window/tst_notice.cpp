// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's notification of a new bulletin, on a private session bus with a stand-in for the
// notification server: a quiet look that brings a newer bulletin while the window is elsewhere
// tells it once, naming the user's currencies with their moves, and leaves the user's place; activating it raises the window,
// and only the server that took it can say it was activated.
#include <memory>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "main/mainunit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "rates/ratechange.h"
#include "refresh/bulletinnotifier.h"
#include "support/archivewindowtest.h"
#include "support/fixtures.h"
#include "support/qtestmain.h"

namespace {

// The fixture's bulletin as the bulletin of `day`; `moved`: USD's selling rate up 0,10 %, EUR's
// down 0,07 %.
std::string bulletinOf(QDate day, const char *number, bool moved)
{
    QByteArray bytes = QByteArray::fromStdString(testsupport::readFixture("today.xml"));
    bytes.replace("Tarih=\"28.09.2026\"", "Tarih=\"" + day.toString(u"dd.MM.yyyy").toLatin1() + "\"");
    bytes.replace("Bulten_No=\"2026/182\"", QByteArray("Bulten_No=\"") + number + "\"");
    if (moved) {
        bytes.replace("<ForexSelling>48.9889<", "<ForexSelling>49.0379<");
        bytes.replace("<ForexSelling>55.7310<", "<ForexSelling>55.6920<");
    }
    return bytes.toStdString();
}

QDate weekdayOnOrBefore(QDate day)
{
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

} // namespace

/// The notification server, as far as the test needs one.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        QString app;
        QString title;
        QString body;
        QStringList actions;
    };
    QList<Notice> notices;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &title, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        notices.append(Notice{app, title, body, actions});
        return 7;
    }
};

class TestNotice : public ArchiveWindowTest
{
    Q_OBJECT

private slots:
    void theNoticeText()
    {
        const platform::text::FormatSettings format = platform::text::feedFormat();
        const QDate day(2026, 12, 14);
        const RatesDocument before = readRates(bulletinOf(day.addDays(-3), "2026/237", false), format);
        const RatesDocument fresh = readRates(bulletinOf(day, "2026/238", true), format);
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        QCOMPARE(newBulletinNotice(fresh, before, {u"USD"_qs, u"EUR"_qs}, turkish).text(),
                 u"Yeni bülten 14.12.2026: USD 49,0379 ▲%0,10 · EUR 55,6920 ▼%0,07"_qs);
        // Unmoved, unknown before, or not in the bulletin at all.
        QCOMPARE(newBulletinNotice(fresh, before, {u"GBP"_qs, u"XYZ"_qs}, turkish).body, u"GBP 65,0643"_qs);
        QCOMPARE(newBulletinNotice(fresh, RatesDocument(), {u"EUR"_qs}, turkish).body, u"EUR 55,6920"_qs);
        QCOMPARE(newBulletinNotice(fresh, before, {u"XYZ"_qs}, turkish).text(), u"Yeni bülten 14.12.2026"_qs);

        // The user's choice of currencies, kept in the settings.
        QCOMPARE(TSelvoranForm::noticeCurrencies(), (QStringList{u"USD"_qs, u"EUR"_qs}));
        TSelvoranForm::setNoticeCurrency(u"GBP"_qs, true);
        TSelvoranForm::setNoticeCurrency(u"EUR"_qs, false);
        QCOMPARE(TSelvoranForm::noticeCurrencies(), (QStringList{u"USD"_qs, u"GBP"_qs}));
        TSelvoranForm::setNoticeCurrency(u"GBP"_qs, false);
        TSelvoranForm::setNoticeCurrency(u"EUR"_qs, true);
    }

    void aNewerBulletinIsToldOnce()
    {
        if (!qEnvironmentVariableIsSet("SELVORAN_TEST_PRIVATE_BUS"))
            QSKIP("Needs a private D-Bus session: run through its CTest entry (dbus-run-session)");
        QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"server"_qs);
        QVERIFY(serverBus.isConnected());
        NotificationServer server;
        QVERIFY(serverBus.registerObject(u"/org/freedesktop/Notifications"_qs, &server, QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService(u"org.freedesktop.Notifications"_qs));
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"stranger"_qs);
        QVERIFY(stranger.isConnected());

        const QDate fresh = weekdayOnOrBefore(QDate::currentDate());
        const QDate older = fresh.addDays(-1).dayOfWeek() > 5 ? fresh.addDays(-3) : fresh.addDays(-1);
        std::string document = bulletinOf(older, "2026/237", false);
        std::mutex documentMutex;
        m_archive->route("/kurlar/today.xml", [&](const httplib::Request &, httplib::Response &res) {
            const std::lock_guard lock(documentMutex);
            res.set_content(document, "text/xml");
        });
        auto form = archiveForm(false);
        form->EditURL->setText(QString::fromStdString(m_archive->url("/kurlar/today.xml")));
        form->LoaderTimer->start();
        QTRY_VERIFY_WITH_TIMEOUT(form->LabelBulletin->text().contains(u"2026/237"_qs), 10000);
        QVERIFY(!form->isActiveWindow());

        // The quiet look brings the newer bulletin: one notice, of it.
        {
            const std::lock_guard lock(documentMutex);
            document = bulletinOf(fresh, "2026/238", true);
        }
        QSignalSpy delivered(form->notifier(), &BulletinNotifier::delivered);
        int row = 0; // EUR's, on its selling rate: the quiet look leaves the user there
        while (row < form->CDSKurlar.rowCount() && form->CDSKurlar.displayText(row, 0) != u"EUR")
            ++row;
        QVERIFY(row > 0 && row < form->CDSKurlar.rowCount());
        form->DBGridKurlar->setCurrentIndex(form->DSKurlar.index(row, 4));
        form->lookForNewerBulletin();
        QTRY_VERIFY_WITH_TIMEOUT(form->LabelBulletin->text().contains(u"2026/238"_qs), 10000);
        QCOMPARE(form->CDSKurlar.displayText(form->CDSKurlar.currentRow(), 0), u"EUR"_qs);
        QCOMPARE(form->DBGridKurlar->currentIndex(), form->DSKurlar.index(row, 4));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 10000);
        QCOMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices[0].title, u"Yeni bülten %1"_qs.arg(fresh.toString(u"dd.MM.yyyy")));
        QCOMPARE(server.notices[0].body, u"USD 49,0379 ▲%0,10 · EUR 55,6920 ▼%0,07"_qs);
        QVERIFY(server.notices[0].actions.contains(u"default"_qs));
        QCOMPARE(m_shown.texts(), QStringList());

        // The same bulletin again is not told again.
        form->lookForNewerBulletin();
        QTRY_VERIFY_WITH_TIMEOUT(!form->lookUnderWay(), 10000);
        QTest::qWait(300);
        QCOMPARE(server.notices.size(), 1);

        // Activated: by the server that took it only.
        QSignalSpy activated(form->notifier(), &BulletinNotifier::activated);
        const auto invoke = [](const QDBusConnection &from, uint id) {
            QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_qs,
                                                             u"org.freedesktop.Notifications"_qs, u"ActionInvoked"_qs);
            signal << id << u"default"_qs;
            QVERIFY(from.send(signal));
        };
        invoke(stranger, 7);
        invoke(serverBus, 8);
        QTest::qWait(300);
        QCOMPARE(activated.size(), 0);
        invoke(serverBus, 7);
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    }
};

SELVORAN_QTEST_MAIN(TestNotice, setUpApplication)
#include "tst_notice.moc"
