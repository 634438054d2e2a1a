// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The newest kept bulletin as the window opens, headless, against a loopback https stand-in for
// the bank's archive: its rows are on the first paint, before any exchange; they stay usable
// while the start-up fetch waits; the fetch's rows replace them leaving the user where they were,
// and the weekdays missed in between are then fetched in the background; a fetch that fails, or
// brings the bank's maintenance page, leaves them with the message over them.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "store/bulletinstore.h"
#include "main/mainunit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "platform/text/formatsettings.h"
#include "support/archivewindowtest.h"
#include "support/fixtures.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"

using namespace std::chrono_literals;
using windowtest::pathOf;

namespace {

// The fixture's bulletin (21 currencies) as the bulletin of `day`, numbered `number`.
std::string bulletinOf(QDate day, const char *number)
{
    QByteArray bytes = QByteArray::fromStdString(testsupport::readFixture("today.xml"));
    bytes.replace("Tarih=\"28.09.2026\"", "Tarih=\"" + day.toString(u"dd.MM.yyyy").toLatin1() + "\"");
    bytes.replace("Bulten_No=\"2026/182\"", QByteArray("Bulten_No=\"") + number + "\"");
    return bytes.toStdString();
}

// The newest weekday no later than `day`.
QDate weekdayOnOrBefore(QDate day)
{
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

QString dayText(QDate day)
{
    return day.toString(u"dd.MM.yyyy");
}

int rowOf(const TSelvoranForm &form, const QString &code)
{
    for (int row = 0; row < form.CDSKurlar.rowCount(); ++row) {
        if (form.CDSKurlar.displayText(row, 0) == code)
            return row;
    }
    return -1;
}

} // namespace

class TestKeptRows : public ArchiveWindowTest
{
    Q_OBJECT

private:
    const QDate m_fresh = weekdayOnOrBefore(QDate::currentDate()); // the archive's newest
    const QDate m_kept = m_fresh.addDays(-7);                       // the store's newest

    void seedStore()
    {
        BulletinStore store(storePath());
        QVERIFY(store.store(m_kept, readRates(bulletinOf(m_kept, "2026/100"), platform::text::feedFormat())));
    }
    QString todayURL() const { return QString::fromStdString(m_archive->url("/kurlar/today.xml")); }
    // A window whose start-up fetch asks for `url` at its tick.
    std::unique_ptr<TSelvoranForm> startingForm(const QString &url) const
    {
        auto form = archiveForm(false);
        form->EditURL->setText(url);
        form->LoaderTimer->start();
        return form;
    }

private slots:
    void keptRowsComeFirstAndStayUsable()
    {
        seedStore();
        std::atomic<bool> release{false};
        m_archive->route("/kurlar/today.xml", [&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 400 && !release; ++i)
                std::this_thread::sleep_for(50ms);
            res.set_content(bulletinOf(m_fresh, "2026/105"), "text/xml");
        });
        QStringList missed; // the weekdays between the two bulletins
        for (QDate day = m_kept.addDays(1); day < m_fresh; day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            missed << QString::fromStdString(pathOf(day));
            m_archive->route(pathOf(day), [day](const httplib::Request &, httplib::Response &res) {
                res.set_content(bulletinOf(day, "2026/101"), "text/xml");
            });
        }

        auto form = startingForm(todayURL());
        form->show();
        // Before the first paint, and before any exchange.
        QCOMPARE(form->CDSKurlar.rowCount(), 21);
        QCOMPARE(form->LabelBulletin->text(),
                 u"Bülten: %1 (2026/100) — kayıtlı kopya, güncelleniyor…"_qs.arg(dayText(m_kept)));
        QVERIFY(m_archive->requests().empty());

        // The user moves to EUR's selling rate while the start-up fetch waits for the archive.
        const int eur = rowOf(*form, u"EUR"_qs);
        QVERIFY(eur > 0);
        form->DBGridKurlar->setCurrentIndex(form->DSKurlar.index(eur, 4));
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->requests().size(), std::size_t{1}, 10000);
        QVERIFY(form->fetchUnderWay());
        QTest::qWait(300); // past the moment the progress would show
        QCOMPARE(form->CDSKurlar.rowCount(), 21);
        QVERIFY(form->LabelBulletin->text().endsWith(u"güncelleniyor…"_qs));
        QVERIFY(form->DBGridKurlar->currentRowText().startsWith(u"EUR\t"_qs));
        form->openConverter();
        QVERIFY(form->converter() != nullptr);

        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(form->LabelBulletin->text(), u"Bülten: %1 (2026/105)"_qs.arg(dayText(m_fresh)), 10000);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(form->CDSKurlar.currentRow(), eur);
        QCOMPARE(form->DBGridKurlar->currentIndex(), form->DSKurlar.index(eur, 4));

        // Then the weekdays missed between the two, in the background, and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(m_archive->requests().size(), std::size_t(1 + missed.size()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->catchUpUnderWay(), 20000);
        QTest::qWait(200);
        QStringList asked = windowtest::targets(*m_archive).mid(1);
        asked.sort();
        QCOMPARE(asked, missed);
        QCOMPARE(m_shown.texts(), QStringList());
        form->keeper()->waitUntilWritten();
        BulletinStore store(storePath());
        for (QDate day = m_kept; day <= m_fresh; day = day.addDays(1))
            QCOMPARE(store.dayKept(day), day.dayOfWeek() > 5 ? DayKept::Unknown : DayKept::Bulletin);
    }

    // A start-up fetch that brings no rates: its message over the kept rows, which stay, and the
    // same when the rows were not on screen yet (the kept bulletin is read to stand in).
    void aFailedFetchLeavesTheKeptRows_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("shown"); // the window shown, its kept rows on the first paint
        QTest::addColumn<QString>("message");
        QTest::newRow("the bank's maintenance page") << u"maintenance"_qs << true << u"Transform işleminde hata oluştu!"_qs;
        QTest::newRow("the maintenance page, nothing on screen yet")
            << u"maintenance"_qs << false << u"Transform işleminde hata oluştu!"_qs;
        QTest::newRow("no connection") << u"closed"_qs << true << u"Bağlantı sırasında hata oluştu!"_qs;
    }
    void aFailedFetchLeavesTheKeptRows()
    {
        QFETCH(QString, answer);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        seedStore();
        m_archive->route("/kurlar/today.xml", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<!DOCTYPE html><html><body>Bakım çalışması</body></html>", "text/html");
        });
        const QString url = answer == u"closed"
                                ? u"https://127.0.0.1:%1/kurlar/today.xml"_qs.arg(testsupport::closedPort())
                                : todayURL();
        auto form = startingForm(url);
        if (shown)
            form->show();
        QTRY_VERIFY_WITH_TIMEOUT(!m_shown.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 10000);
        QCOMPARE(m_shown.texts(), QStringList{message});
        QCOMPARE(form->CDSKurlar.rowCount(), 21);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: %1 (2026/100) — kayıtlı kopya"_qs.arg(dayText(m_kept)));
    }
};

SELVORAN_QTEST_MAIN(TestKeptRows, setUpApplication)
#include "tst_keptrows.moc"
