// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Any day's bulletin in the window, headless: a day typed in the URL box is asked of an archive
// on a loopback https server (the window's archive folder pointed at it, which makes it the
// bank's stand-in), a weekend or holiday walks to the nearest bulletin, and the bulletins kept in a
// store in a temporary folder answer a past day without a request and stand in for the rates when
// the network cannot be reached. Only the stand-in's bulletins are kept; other servers' are shown.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "rates/bulletindate.h"
#include "main/mainunit.h"
#include "refresh/bulletinrefresh.h"
#include "rates/ratesaddress.h"
#include "platform/net/net.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"
#include "support/archivewindowtest.h"
#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"
#include "support/rows.h"
#include "support/windowtest.h"

using namespace std::chrono_literals;
using testsupport::closedPort;
using testsupport::columnTexts;
using testsupport::HttpServer;
using testsupport::TestCertificates;

namespace {

using windowtest::pathOf;
using windowtest::targets;

QDate day(const QString &text)
{
    return QDate::fromString(text, u"dd.MM.yyyy");
}

// A bulletin of `date` with two currencies; the USD rate tells bulletins apart.
std::string bulletinOf(QDate date, const std::string &number, const std::string &usd = "48.9008")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tarih_Date Tarih=\"" + date.toString(u"dd.MM.yyyy").toStdString()
           + "\" Bulten_No=\"" + number + "\">"
           + "<Currency CurrencyCode=\"USD\"><Unit>1</Unit><Isim>ABD DOLARI</Isim><ForexBuying>" + usd
           + "</ForexBuying></Currency>"
           + "<Currency CurrencyCode=\"EUR\"><Unit>1</Unit><Isim>EURO</Isim><ForexBuying>55.6</ForexBuying></Currency>"
           + "</Tarih_Date>\n";
}

// The number the loopback archive gives the bulletin of `date`: 2026/0925.
std::string numberOf(QDate date)
{
    return date.toString(u"yyyy/MMdd").toStdString();
}

std::string pathOf(const QString &date)
{
    return pathOf(day(date));
}

// A moment in Istanbul (UTC+3 all year), as the UTC time a clock gives.
QDateTime istanbul(int year, int month, int dayOfMonth, int hour, int minute)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute), QTimeZone(3 * 3600)).toUTC();
}

// Where a fetched document comes from (onlyTheBanksBulletinsAreKept).
enum class Source
{
    Bank,           // the archive's stand-in, over https
    RedirectWithin, // the stand-in, redirected to another of its paths
    OtherHttp,      // another loopback server, over http
    OtherHttps,     // another loopback server, over https with a trusted certificate
    RedirectAway,   // the stand-in, redirected to the other https server
};

// How the loopback archive answers for one day; a day it has no answer for gets a 404.
enum class Answer
{
    Bulletin,  // the day's bulletin
    Broken,    // the head, then the connection closes before the body
    ErrorPage, // an HTML page with 200
    Down,      // 503 with an HTML page
};

void serve(HttpServer &archive, QDate date, Answer answer)
{
    archive.route(pathOf(date), [date, answer](const httplib::Request &, httplib::Response &res) {
        switch (answer) {
        case Answer::Bulletin:
            res.set_content(bulletinOf(date, numberOf(date)), "text/xml");
            break;
        case Answer::Broken:
            res.set_content_provider(30000, "text/xml",
                                     [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
            break;
        case Answer::ErrorPage:
            res.set_content("<html><body><p>Sayfa bulunamad\xc4\xb1<br></body></html>", "text/html");
            break;
        case Answer::Down:
            res.status = 503;
            res.set_content("<html><body>Bak\xc4\xb1mday\xc4\xb1z</body></html>", "text/html");
            break;
        }
    });
}

QStringList pathsOf(const QStringList &days)
{
    QStringList paths;
    for (const QString &d : days)
        paths << QString::fromStdString(pathOf(d));
    return paths;
}

RatesDocument ratesOf(const std::string &bytes)
{
    return readRates(bytes, platform::text::feedFormat());
}

} // namespace

class TestBulletinDays : public ArchiveWindowTest
{
    Q_OBJECT

private:
    void keep(QDate date, const std::string &bytes)
    {
        QVERIFY(BulletinStore(storePath()).store(date, ratesOf(bytes)));
    }
    // The days kept once the window's keeper has written all it was handed.
    std::vector<QDate> keptDays(const TSelvoranForm &form) const
    {
        form.keeper()->waitUntilWritten();
        return BulletinStore(storePath()).dates();
    }

    // A window on the loopback archive and the case's store; the requests counted here are the
    // runs' own.
    std::unique_ptr<TSelvoranForm> archiveForm() const { return ArchiveWindowTest::archiveForm(false); }
    static bool showAndActivate(TSelvoranForm &form) { return windowtest::showAndActivate(form); }
    static void waitForRun(const TSelvoranForm &form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 20000);
    }

private slots:
    // A day without a bulletin walks back to the nearest one, up to 15 days; a failure that is
    // not "not found" ends the walk at once. The box keeps the day typed and the label names both
    // days; after a failure the box shows the day of the rows on screen again, not the day that
    // failed. A bulletin from the network is kept under its day.
    void walkBackToTheNearestBulletin_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("bulletins");
        QTest::addColumn<QString>("odd");     // a day answered otherwise (Answer in "how")
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("label"); // empty: the run fails
        QTest::addColumn<QString>("message");
        const int none = -1;
        QTest::newRow("a bulletin day") << u"25.09.2026"_qs << QStringList{u"25.09.2026"_qs} << QString() << none
                                        << QStringList{u"25.09.2026"_qs} << u"Bülten: 25.09.2026 (2026/0925)"_qs
                                        << QString();
        QTest::newRow("a bulletin day in Arabic-Indic digits, in right-to-left marks")
            << u"\u200F٢٥.٠٩.٢٠٢٦\u200F"_qs << QStringList{u"25.09.2026"_qs} << QString() << none
            << QStringList{u"25.09.2026"_qs} << u"Bülten: 25.09.2026 (2026/0925)"_qs << QString();
        QTest::newRow("a weekend in fullwidth digits")
            << u"２７.０９.２０２６"_qs << QStringList{u"25.09.2026"_qs} << QString() << none
            << QStringList{u"25.09.2026"_qs} << u"Bülten: 25.09.2026 (2026/0925) — 27.09.2026 hafta sonu"_qs << QString();
        QTest::newRow("a weekend") << u"27.09.2026"_qs << QStringList{u"25.09.2026"_qs, u"28.09.2026"_qs} << QString()
                                   << none << QStringList{u"25.09.2026"_qs}
                                   << u"Bülten: 25.09.2026 (2026/0925) — 27.09.2026 hafta sonu"_qs << QString();
        // Nine days off between two weekends' worth of bulletins.
        QTest::newRow("a long holiday")
            << u"31.05.2026"_qs << QStringList{u"22.05.2026"_qs, u"01.06.2026"_qs} << QString() << none
            << QStringList{u"29.05.2026"_qs, u"28.05.2026"_qs, u"27.05.2026"_qs, u"26.05.2026"_qs, u"25.05.2026"_qs,
                           u"22.05.2026"_qs}
            << u"Bülten: 22.05.2026 (2026/0522) — 31.05.2026 hafta sonu"_qs << QString();
        // 11.09 has one, but it lies a 16th step away: the walk gives up before.
        QStringList tenWeekdays;
        for (int back = 0; back <= 15; ++back) {
            if (const QDate d = QDate(2026, 9, 27).addDays(-back); d.dayOfWeek() <= Qt::Friday)
                tenWeekdays << d.toString(u"dd.MM.yyyy");
        }
        QTest::newRow("15 steps and no more") << u"27.09.2026"_qs << QStringList{u"11.09.2026"_qs} << QString() << none
                                              << tenWeekdays << QString()
                                              << u"14.09.2026 – 25.09.2026 arasında bülten bulunamadı!"_qs;
        QTest::newRow("connection broken in the middle")
            << u"25.09.2026"_qs << QStringList{u"23.09.2026"_qs} << u"24.09.2026"_qs << int(Answer::Broken)
            << QStringList{u"25.09.2026"_qs, u"24.09.2026"_qs} << QString() << u"Bağlantı sırasında hata oluştu!"_qs;
        QTest::newRow("server down in the middle")
            << u"25.09.2026"_qs << QStringList{u"23.09.2026"_qs} << u"24.09.2026"_qs << int(Answer::Down)
            << QStringList{u"25.09.2026"_qs, u"24.09.2026"_qs} << QString() << u"Transform işleminde hata oluştu!"_qs;
        // A page that is no bulletin is a failed day, asked again later: not a day without one.
        QTest::newRow("an error page with 200 is a failed day")
            << u"25.09.2026"_qs << QStringList{u"23.09.2026"_qs} << u"24.09.2026"_qs << int(Answer::ErrorPage)
            << QStringList{u"25.09.2026"_qs, u"24.09.2026"_qs} << QString() << u"Transform işleminde hata oluştu!"_qs;
    }
    void walkBackToTheNearestBulletin()
    {
        QFETCH(QString, asked);
        QFETCH(QStringList, bulletins);
        QFETCH(QString, odd);
        QFETCH(int, how);
        QFETCH(QStringList, tried);
        QFETCH(QString, label);
        QFETCH(QString, message);
        for (const QString &d : bulletins)
            serve(*m_archive, day(d), Answer::Bulletin);
        if (!odd.isEmpty())
            serve(*m_archive, day(odd), static_cast<Answer>(how));
        auto form = archiveForm();
        // Rows shown before, so that a failure shows they stay.
        form->LoadRates(bulletinOf(QDate(2026, 10, 2), "2026/186", "40.0"));

        fetch(*form, asked);
        QCOMPARE(targets(*m_archive), pathsOf(tried));
        QCOMPARE(form->EditURL->text(), label.isEmpty() ? u"02.10.2026"_qs : asked);
        QVERIFY(form->ButtonFetch->isEnabled());
        if (label.isEmpty()) {
            QCOMPARE(m_shown.texts(), QStringList{message});
            QCOMPARE(form->LabelBulletin->text(), u"Bülten: 02.10.2026 (2026/186)"_qs);
            QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), u"40,0000"_qs);
            QCOMPARE(keptDays(*form), std::vector<QDate>());
            return;
        }
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(form->LabelBulletin->text(), label);
        QCOMPARE(columnTexts(form->DSKurlar, 0), (QStringList{u"USD"_qs, u"EUR"_qs}));
        QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), u"48,9008"_qs);
        const QDate found = day(tried.last());
        QCOMPARE(keptDays(*form), std::vector<QDate>{found});
        QCOMPARE(BulletinStore(storePath()).load(found)->bulletin.bultenNo, numberOf(found));
    }

    // A past bulletin never changes: a kept one answers its day, on its own or at the end of a
    // walk, without a request; and a day the bank's archive had none for is not asked again.
    void keptDayAnsweredWithoutARequest()
    {
        const QDate friday(2026, 9, 25);
        keep(friday, bulletinOf(friday, "2026/180", "41.0"));
        serve(*m_archive, friday, Answer::Bulletin);
        auto form = archiveForm();

        fetch(*form, u"25.09.2026"_qs);
        QCOMPARE(targets(*m_archive), QStringList());
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180)"_qs);
        QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), u"41,0000"_qs);

        // A Sunday: the weekend is never asked, and Friday is kept.
        fetch(*form, u"2026-09-27"_qs);
        QCOMPARE(targets(*m_archive), QStringList());
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180) — 27.09.2026 hafta sonu"_qs);

        // A holiday walked back over is not recorded as having no bulletin: no later bulletin in
        // the same run shows that the archive was serving. The next walk asks it again.
        serve(*m_archive, QDate(2026, 9, 23), Answer::Bulletin);
        fetch(*form, u"24.09.2026"_qs);
        QCOMPARE(targets(*m_archive), pathsOf({u"24.09.2026"_qs, u"23.09.2026"_qs}));
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 23.09.2026 (2026/0923) — 24.09.2026 tatil"_qs);
        form->keeper()->waitUntilWritten();
        QCOMPARE(BulletinStore(storePath()).dayKept(QDate(2026, 9, 24)), DayKept::Unknown);
        fetch(*form, u"24.09.2026"_qs);
        QCOMPARE(targets(*m_archive), pathsOf({u"24.09.2026"_qs, u"23.09.2026"_qs, u"24.09.2026"_qs}));
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // A plain URL is fetched once, as before, and the bank's bulletin is kept under its own day.
    void aURLIsFetchedOnceAndItsBulletinKept()
    {
        const QDate monday(2026, 9, 28);
        m_archive->route("/kurlar/today.xml", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(bulletinOf(monday, "2026/182"), "text/xml");
        });
        auto form = archiveForm();
        fetch(*form, QString::fromStdString(m_archive->url("/kurlar/today.xml")));
        QCOMPARE(targets(*m_archive), QStringList{u"/kurlar/today.xml"_qs});
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(keptDays(*form), std::vector<QDate>{monday});
        QCOMPARE(BulletinStore(storePath()).load(monday)->bulletin.bultenNo, "2026/182");

        // A 404 for a URL is what it always was: the page is no document, and nothing is walked.
        m_archive->answerWith(404, "<html><body>Yok</body></html>", "text/html");
        fetch(*form, QString::fromStdString(m_archive->url("/kurlar/202609/27092026.xml")));
        QCOMPARE(m_shown.texts(), QStringList{u"Transform işleminde hata oluştu!"_qs});
        QCOMPARE(targets(*m_archive).size(), 2);
    }

    // A bulletin is kept only when it came from the bank (here its stand-in, the https archive)
    // after redirects, carries the day asked for, and is of no day after tomorrow. Any other URL's
    // is shown as fetched, kept nowhere, and never answers its day later on: that day is asked of
    // the archive. An archive day that brings another day's bulletin is no bulletin of that day:
    // not shown, the reading's message instead.
    void onlyTheBanksBulletinsAreKept_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("typed"); // a day typed instead of a URL; empty: the source's URL
        QTest::addColumn<QDate>("tarih");   // the day the document carries
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("shown");
        const QDate monday(2026, 9, 28);
        const QDate future = QDate::currentDate().addDays(5);
        QTest::newRow("the bank's daily document") << int(Source::Bank) << QString() << monday << true << true;
        QTest::newRow("redirected within the bank") << int(Source::RedirectWithin) << QString() << monday << true << true;
        QTest::newRow("another server over http") << int(Source::OtherHttp) << QString() << monday << false << true;
        QTest::newRow("another server over https") << int(Source::OtherHttps) << QString() << monday << false << true;
        QTest::newRow("redirected away from the bank")
            << int(Source::RedirectAway) << QString() << monday << false << true;
        QTest::newRow("the bank's, dated after tomorrow") << int(Source::Bank) << QString() << future << false << true;
        QTest::newRow("an archive day with another day's bulletin")
            << int(Source::Bank) << u"28.09.2026"_qs << monday.addDays(-3) << false << false;
    }
    void onlyTheBanksBulletinsAreKept()
    {
        QFETCH(int, source);
        QFETCH(QString, typed);
        QFETCH(QDate, tarih);
        QFETCH(bool, kept);
        QFETCH(bool, shown);
        const std::string document = bulletinOf(tarih, "2026/999", "12.5");
        const auto answer = [document](const httplib::Request &, httplib::Response &res) {
            res.set_content(document, "text/xml");
        };
        HttpServer otherHttp;
        HttpServer otherHttps(TestCertificates::get());
        otherHttp.route("/kurlar/today.xml", answer);
        otherHttps.route("/kurlar/today.xml", answer);
        m_archive->route("/kurlar/today.xml", [&](const httplib::Request &req, httplib::Response &res) {
            if (static_cast<Source>(source) == Source::RedirectWithin)
                res.set_redirect(pathOf(QDate(2026, 9, 28)));
            else if (static_cast<Source>(source) == Source::RedirectAway)
                res.set_redirect(otherHttps.url("/kurlar/today.xml"));
            else
                answer(req, res);
        });
        m_archive->route(pathOf(QDate(2026, 9, 28)), answer);
        QString url = QString::fromStdString(m_archive->url("/kurlar/today.xml"));
        if (static_cast<Source>(source) == Source::OtherHttp)
            url = QString::fromStdString(otherHttp.url("/kurlar/today.xml"));
        else if (static_cast<Source>(source) == Source::OtherHttps)
            url = QString::fromStdString(otherHttps.url("/kurlar/today.xml"));
        auto form = archiveForm();

        fetch(*form, typed.isEmpty() ? url : typed);
        if (!shown) {
            QCOMPARE(m_shown.texts(), QStringList{u"Transform işleminde hata oluştu!"_qs});
            QCOMPARE(form->CDSKurlar.rowCount(), 0);
            QCOMPARE(keptDays(*form), std::vector<QDate>());
            return;
        }
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), u"12,5000"_qs); // shown all the same
        QCOMPARE(keptDays(*form), kept ? std::vector<QDate>{tarih} : std::vector<QDate>());
        if (kept || tarih > QDate::currentDate())
            return;

        // Its day, typed, is asked of the archive: nothing kept answers for the bank.
        m_archive->route(pathOf(tarih), [tarih](const httplib::Request &, httplib::Response &res) {
            res.set_content(bulletinOf(tarih, "2026/181", "48.9008"), "text/xml");
        });
        const qsizetype asked = targets(*m_archive).count(QString::fromStdString(pathOf(tarih)));
        fetch(*form, dateText(tarih));
        QCOMPARE(targets(*m_archive).count(QString::fromStdString(pathOf(tarih))), asked + 1);
        QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), u"48,9008"_qs);
    }

    // A day that cannot be asked for gets its message, and so does text meant as a day in none of
    // the forms; nothing is sent. Other text that is no URL gets the connection message, and is
    // not sent either.
    void refusedDaysSendNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QDate tomorrow = QDate::currentDate().addDays(1);
        QTest::newRow("no such day") << u"31.02.2026"_qs << u"Böyle bir tarih yok: 31.02.2026."_qs;
        QTest::newRow("no such day of a month by name") << u"32 Aralık"_qs << u"Böyle bir tarih yok: 32 Aralık."_qs;
        QTest::newRow("commas") << u"11,12,2026"_qs << u"Gün okunamadı: 11,12,2026 (örnek: 11.12.2026)"_qs;
        QTest::newRow("a month's name and a short year")
            << u"11 Aralık 206"_qs << u"Gün okunamadı: 11 Aralık 206 (örnek: 11.12.2026)"_qs;
        QTest::newRow("a word") << u"usd"_qs << u"Bağlantı sırasında hata oluştu!"_qs;
        QTest::newRow("an address without its scheme")
            << u"www.tcmb.gov.tr/kurlar/today.xml"_qs << u"Bağlantı sırasında hata oluştu!"_qs;
        QTest::newRow("in the future") << tomorrow.toString(u"yyyy-MM-dd")
                                       << u"Gelecekteki bir günün kuru henüz yayımlanmadı: %1."_qs.arg(
                                              tomorrow.toString(u"dd.MM.yyyy"));
        QTest::newRow("before the archive") << u"31.12.1995"_qs
                                            << u"Arşiv 1996'dan önceki günleri içermez: 31.12.1995."_qs;
    }
    void refusedDaysSendNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto form = archiveForm();
        fetch(*form, typed);
        QCOMPARE(m_shown.texts(), QStringList{message});
        QCOMPARE(targets(*m_archive), QStringList());
        QCOMPARE(form->EditURL->text(), typed);
    }

    // The bulletin line says why the day asked has no bulletin, on the window's clock (set here in
    // Istanbul's time): a weekend; today before the bank publishes at 15:30, with the bulletin in
    // force; a weekday the archive says has none (recorded in the store before, or answered now).
    // A weekday nothing is known of is no holiday. A weekday's name is read on the same clock.
    void missingDaySaidPlainly_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("recorded"); // recorded in the store as having no bulletin
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("label");
        const QDate none;
        QTest::newRow("Sunday") << istanbul(2026, 9, 27, 11, 0) << u"bugün"_qs << none
                                << QStringList{u"25.09.2026"_qs}
                                << u"Bülten: 25.09.2026 (2026/0925) — 27.09.2026 hafta sonu"_qs;
        QTest::newRow("Monday 09:00") << istanbul(2026, 9, 28, 9, 0) << u"bugün"_qs << none
                                      << QStringList{u"28.09.2026"_qs, u"25.09.2026"_qs}
                                      << u"Bülten: 25.09.2026 (2026/0925) — bugünün bülteni 15:30'da"_qs;
        QTest::newRow("Monday 15:29") << istanbul(2026, 9, 28, 15, 29) << u"28.09.2026"_qs << none
                                      << QStringList{u"28.09.2026"_qs, u"25.09.2026"_qs}
                                      << u"Bülten: 25.09.2026 (2026/0925) — bugünün bülteni 15:30'da"_qs;
        QTest::newRow("Monday 15:30, not out yet") << istanbul(2026, 9, 28, 15, 30) << u"bugün"_qs << none
                                                   << QStringList{u"28.09.2026"_qs, u"25.09.2026"_qs}
                                                   << u"Bülten: 25.09.2026 (2026/0925) — 28.09.2026 bülteni bulunamadı"_qs;
        QTest::newRow("a holiday the store knows") << istanbul(2026, 9, 28, 10, 0) << u"24.09.2026"_qs
                                                   << QDate(2026, 9, 24) << QStringList{u"23.09.2026"_qs}
                                                   << u"Bülten: 23.09.2026 (2026/0923) — 24.09.2026 tatil"_qs;
        QTest::newRow("a holiday the archive answers") << istanbul(2026, 9, 28, 10, 0) << u"24.09.2026"_qs << none
                                                       << QStringList{u"24.09.2026"_qs, u"23.09.2026"_qs}
                                                       << u"Bülten: 23.09.2026 (2026/0923) — 24.09.2026 tatil"_qs;
        QTest::newRow("Friday by its name on Sunday") << istanbul(2026, 9, 27, 11, 0) << u"Cuma"_qs << none
                                                      << QStringList{u"25.09.2026"_qs}
                                                      << u"Bülten: 25.09.2026 (2026/0925)"_qs;
    }
    void missingDaySaidPlainly()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, typed);
        QFETCH(QDate, recorded);
        QFETCH(QStringList, tried);
        QFETCH(QString, label);
        for (const QDate d : {QDate(2026, 9, 23), QDate(2026, 9, 25)})
            serve(*m_archive, d, Answer::Bulletin);
        if (recorded.isValid())
            QVERIFY(BulletinStore(storePath()).recordNoBulletin(recorded));
        auto form = archiveForm();
        form->bulletinRefresh()->setClock([now] { return now; });

        fetch(*form, typed);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(targets(*m_archive), pathsOf(tried));
        QCOMPARE(form->LabelBulletin->text(), label);
        QCOMPARE(form->EditURL->text(), typed);
    }

    // The bottom row shows the day being tried; Esc ends the walk there, with no message, the
    // rows and bulletin as they were, and their day in the box.
    void progressShowsTheDayAndEscCancels()
    {
        serve(*m_archive, QDate(2026, 9, 23), Answer::Bulletin);
        std::atomic<bool> release = false;
        m_archive->route(pathOf(u"24.09.2026"_qs), [&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 200 && !release; ++i)
                std::this_thread::sleep_for(10ms);
            res.status = 404;
        });
        auto form = archiveForm();
        form->LoadRates(bulletinOf(QDate(2026, 10, 2), "2026/186"));
        QVERIFY(showAndActivate(*form));
        form->EditURL->setText(u"25.09.2026"_qs);
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form->LabelBulletin->text(), u"Deneniyor: 24.09.2026…"_qs, 5000);
        QVERIFY(form->fetchUnderWay());

        QTest::keyClick(form->EditURL, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 1000); // without waiting for the server
        release = true;
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 02.10.2026 (2026/186)"_qs);
        QCOMPARE(form->EditURL->text(), u"02.10.2026"_qs);
        QTest::qWait(100);
        QCOMPARE(targets(*m_archive), pathsOf({u"25.09.2026"_qs, u"24.09.2026"_qs}));
    }

    // Alt+Left and Alt+Right step from the bulletin shown to the previous and the next day that
    // has a bulletin, whose day the box then holds, with no holiday note; past the newest there
    // is nothing to step to.
    void altArrowsStepBetweenBulletins()
    {
        for (const QDate d : {QDate(2026, 9, 24), QDate(2026, 9, 25), QDate(2026, 9, 28)})
            serve(*m_archive, d, Answer::Bulletin);
        auto form = archiveForm();
        QVERIFY(showAndActivate(*form));
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            waitForRun(*form);
        };

        // Nothing shown, nothing to step from.
        form->EditURL->setFocus();
        press(Qt::Key_Left);
        QCOMPARE(targets(*m_archive), QStringList());
        QCOMPARE(m_shown.texts(), QStringList());

        fetch(*form, u"25.09.2026"_qs);
        press(Qt::Key_Right);
        QCOMPARE(form->EditURL->text(), u"28.09.2026"_qs);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/0928)"_qs);
        QCOMPARE(targets(*m_archive).mid(1), pathsOf({u"28.09.2026"_qs})); // never the weekend

        // From the grid as well; 25.09 is kept by now, so nothing is asked.
        form->keeper()->waitUntilWritten();
        form->DBGridKurlar->setFocus();
        press(Qt::Key_Left);
        QCOMPARE(form->EditURL->text(), u"25.09.2026"_qs);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/0925)"_qs);
        QCOMPARE(targets(*m_archive).size(), 2);
        press(Qt::Key_Left);
        QCOMPARE(form->EditURL->text(), u"24.09.2026"_qs);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 24.09.2026 (2026/0924)"_qs);
        QCOMPARE(m_shown.texts(), QStringList());

        // A step that fails leaves the box as it was, and one that finds nothing too.
        serve(*m_archive, QDate(2026, 9, 23), Answer::Down);
        form->EditURL->setText(u"elle yazıldı"_qs);
        press(Qt::Key_Left);
        QCOMPARE(m_shown.texts(), QStringList{u"Transform işleminde hata oluştu!"_qs});
        QCOMPARE(form->EditURL->text(), u"elle yazıldı"_qs);
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 24.09.2026 (2026/0924)"_qs);
        m_shown.clear();

        // The weekday before the last one shown, and none out on the last weekday yet: that day is
        // asked, and there is no newer one.
        const QDate today = QDate::currentDate();
        QDate latest = today;
        while (latest.dayOfWeek() > Qt::Friday)
            latest = latest.addDays(-1);
        QDate before = latest.addDays(-1);
        while (before.dayOfWeek() > Qt::Friday)
            before = before.addDays(-1);
        serve(*m_archive, before, Answer::Bulletin);
        fetch(*form, before.toString(u"dd.MM.yyyy"));
        press(Qt::Key_Right);
        QCOMPARE(m_shown.texts(), QStringList{u"Daha yeni bir bülten yok!"_qs});
        QCOMPARE(targets(*m_archive).last(), QString::fromStdString(pathOf(latest)));
        QCOMPARE(form->LabelBulletin->text(), bulletinText(RatesBulletin{before.toString(u"dd.MM.yyyy").toStdString(),
                                                                         numberOf(before)}));

        // The last weekday's bulletin is the newest: Alt+Right says so and sends nothing.
        m_shown.clear();
        serve(*m_archive, latest, Answer::Bulletin);
        fetch(*form, latest.toString(u"dd.MM.yyyy"));
        const qsizetype asked = targets(*m_archive).size();
        press(Qt::Key_Right);
        QCOMPARE(m_shown.texts(), QStringList{u"Daha yeni bir bülten yok!"_qs});
        QCOMPARE(targets(*m_archive).size(), asked);
        QCOMPARE(form->EditURL->text(), latest.toString(u"dd.MM.yyyy"));
    }

    // With the network out of reach at start, the newest kept bulletin is shown, marked as a kept
    // copy, and the connection message comes over its rows; one kept under a day not yet come (the
    // clock was ahead, say) never stands in.
    void offlineStartShowsTheLastKeptBulletin_data()
    {
        QTest::addColumn<QStringList>("good");
        QTest::addColumn<bool>("odd"); // a newer bulletin of a day not yet come besides
        QTest::addColumn<QString>("label");
        QTest::newRow("kept bulletins") << QStringList{u"25.09.2026"_qs, u"28.09.2026"_qs} << false
                                        << u"Bülten: 28.09.2026 (2026/182) — kayıtlı kopya"_qs;
        QTest::newRow("a newer one of a day not yet come") << QStringList{u"25.09.2026"_qs} << true
                                                           << u"Bülten: 25.09.2026 (2026/182) — kayıtlı kopya"_qs;
        QTest::newRow("none kept") << QStringList() << false << QString();
    }
    void offlineStartShowsTheLastKeptBulletin()
    {
        QFETCH(QStringList, good);
        QFETCH(bool, odd);
        QFETCH(QString, label);
        for (const QString &d : good)
            keep(day(d), bulletinOf(day(d), "2026/182"));
        if (odd) {
            // Kept on a day when it was still to come: the store takes what its clock allows.
            const QDate future = QDate::currentDate().addDays(5);
            QVERIFY(BulletinStore(storePath()).store(future, ratesOf(bulletinOf(future, "2099/1")), future));
        }
        // The rows the window showed when the message came: the kept copy's, already there.
        const TSelvoranForm *watched = nullptr;
        QList<int> rowsAtMessage;
        QStringList messages;
        const platform::ui::ErrorSinkScope sink([&](const QString &, const QString &text) {
            messages << text;
            rowsAtMessage << (watched ? watched->CDSKurlar.rowCount() : -1);
        });

        TSelvoranForm form; // the start-up fetch runs
        watched = &form;
        form.setStorePath(storePath());
        form.EditURL->setText(QStringLiteral("http://127.0.0.1:%1/today.xml").arg(closedPort()));
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        waitForRun(form);
        QTest::qWait(50);
        QCOMPARE(messages, QStringList{u"Bağlantı sırasında hata oluştu!"_qs});
        QCOMPARE(rowsAtMessage, QList<int>{label.isEmpty() ? 0 : 2});
        QCOMPARE(form.LabelBulletin->text(), label);
        QCOMPARE(form.CDSKurlar.rowCount(), label.isEmpty() ? 0 : 2);
    }

    // Offline, a step or a dated fetch whose exchange fails shows the kept bulletin nearest to the
    // day that failed (on or before it going back, after it going forward), marked as a kept copy,
    // with its day in the box; the connection message comes over its rows. With none kept there,
    // the rows stay; the box shows their day after a day typed, and is left alone by a step.
    void offlineDaysShowTheNearestKeptBulletin_data()
    {
        QTest::addColumn<QString>("shown");   // the bulletin on screen first
        QTest::addColumn<QString>("command"); // "back", "forward" or a day typed
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("box");
        QTest::newRow("back to before a weekend")
            << u"29.09.2026"_qs << u"back"_qs << u"Bülten: 25.09.2026 (2026/0925) — kayıtlı kopya"_qs << u"25.09.2026"_qs;
        QTest::newRow("back from a kept copy")
            << u"25.09.2026"_qs << u"back"_qs << u"Bülten: 21.09.2026 (2026/0921) — kayıtlı kopya"_qs << u"21.09.2026"_qs;
        QTest::newRow("forward") << u"21.09.2026"_qs << u"forward"_qs
                                 << u"Bülten: 25.09.2026 (2026/0925) — kayıtlı kopya"_qs << u"25.09.2026"_qs;
        QTest::newRow("forward, none kept after")
            << u"28.09.2026"_qs << u"forward"_qs << u"Bülten: 28.09.2026 (2026/0928)"_qs << QString();
        QTest::newRow("a day typed") << u"28.09.2026"_qs << u"24.09.2026"_qs
                                     << u"Bülten: 21.09.2026 (2026/0921) — kayıtlı kopya"_qs << u"21.09.2026"_qs;
        QTest::newRow("a day typed, none kept before")
            << u"28.09.2026"_qs << u"20.09.2026"_qs << u"Bülten: 28.09.2026 (2026/0928)"_qs << u"28.09.2026"_qs;
    }
    void offlineDaysShowTheNearestKeptBulletin()
    {
        QFETCH(QString, shown);
        QFETCH(QString, command);
        QFETCH(QString, label);
        QFETCH(QString, box);
        for (const QDate d : {QDate(2026, 9, 21), QDate(2026, 9, 25)})
            keep(d, bulletinOf(d, numberOf(d), d == QDate(2026, 9, 21) ? "21.0" : "25.0"));
        const TSelvoranForm *watched = nullptr;
        QStringList labelAtMessage;
        QStringList messages;
        const platform::ui::ErrorSinkScope sink([&](const QString &, const QString &text) {
            messages << text;
            labelAtMessage << (watched ? watched->LabelBulletin->text() : QString());
        });
        auto form = archiveForm();
        watched = form.get();
        form->setArchiveBaseURL(QStringLiteral("http://127.0.0.1:%1/kurlar/").arg(closedPort()));
        form->LoadRates(bulletinOf(day(shown), numberOf(day(shown)), "28.0"));
        form->EditURL->setText(u"https://example.invalid/today.xml"_qs);
        QVERIFY(showAndActivate(*form));

        if (command == u"back" || command == u"forward") {
            form->stepBulletin(command == u"back" ? WalkDirection::Back : WalkDirection::Forward);
            waitForRun(*form);
        } else {
            fetch(*form, command);
        }
        QCOMPARE(messages, QStringList{u"Bağlantı sırasında hata oluştu!"_qs});
        QCOMPARE(labelAtMessage, QStringList{label});
        QCOMPARE(form->LabelBulletin->text(), label);
        QCOMPARE(form->EditURL->text(), box.isEmpty() ? u"https://example.invalid/today.xml"_qs : box);
        const QString usd = label.contains(u"21.09") ? u"21,0000"_qs : label.contains(u"25.09") ? u"25,0000"_qs
                                                                                              : u"28,0000"_qs;
        QCOMPARE(columnTexts(form->DSKurlar, 3).value(0), usd);
    }
};

SELVORAN_QTEST_MAIN(TestBulletinDays, setUpApplication)

#include "tst_bulletindays.moc"
