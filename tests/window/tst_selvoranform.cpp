// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a user meets it, headless: definition, start-up fetch, fetch command, messages,
// grid, navigator, link and keyboard. A loopback server started here answers every request; the
// initial URL reaches it only through http_proxy, and tests that do not need the start-up fetch
// stop the timer before the event loop can run it.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/startup.h"
#include "main/mainunit.h"
#include "window/windowfont.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/linklabel.h"
#include "support/fixtures.h"
#include "support/httpserver.h"
#include "support/navigator.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"
#include "support/rows.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

using namespace std::chrono_literals;
using platform::ui::DBNavigator;
using testsupport::closedPort;
using testsupport::enabledMask;
using testsupport::HttpServer;
using testsupport::RawServer;
using testsupport::readFixture;
using testsupport::rowTexts;
using testsupport::ShownErrors;

namespace {

// A small document: Turkish letters, an XDR entry (never a row), empty banknote rates.
const std::string smallDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Tarih_Date Tarih="02.10.2026" Date="10/02/2026" Bulten_No="2026/186">
  <Currency CurrencyCode="USD"><Unit>1</Unit><Isim>ABD DOLARI</Isim>
    <ForexBuying>48.9008</ForexBuying><ForexSelling>48.9889</ForexSelling>
    <BanknoteBuying>48.8665</BanknoteBuying><BanknoteSelling>49.0623</BanknoteSelling></Currency>
  <Currency CurrencyCode="GBP"><Unit>1</Unit><Isim>İNGİLİZ STERLİNİ</Isim>
    <ForexBuying>1234.5678</ForexBuying><ForexSelling>1240.1</ForexSelling>
    <BanknoteBuying>1230</BanknoteBuying><BanknoteSelling>1245.25</BanknoteSelling></Currency>
  <Currency CurrencyCode="XDR"><Unit>1</Unit><Isim>ÖZEL ÇEKME HAKKI (SDR)</Isim>
    <ForexBuying>66.5</ForexBuying><ForexSelling/><BanknoteBuying/><BanknoteSelling/></Currency>
  <Currency CurrencyCode="JPY"><Unit>100</Unit><Isim>JAPON YENİ</Isim>
    <ForexBuying>31.0524</ForexBuying><ForexSelling>31.2580</ForexSelling>
    <BanknoteBuying></BanknoteBuying><BanknoteSelling></BanknoteSelling></Currency>
</Tarih_Date>
)";

void setProxy(const QByteArray &proxy)
{
    if (proxy.isEmpty())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", proxy);
}

} // namespace

// Stands in for the desktop's URL opener (QDesktopServices calls open by name).
class DesktopStub : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

class TestSelvoranForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<HttpServer> m_server;
    ShownErrors m_shown;

    // A window whose start-up fetch never runs, its URL box pointed at the loopback server.
    std::unique_ptr<TSelvoranForm> quietForm()
    {
        auto form = windowtest::quietForm();
        form->EditURL->setText(QString::fromStdString(m_server->url("/today.xml")));
        return form;
    }
    // Clicks "Getir" and waits until the run it started has ended.
    static void fetch(TSelvoranForm &form)
    {
        QTest::mouseClick(form.ButtonFetch, Qt::LeftButton);
        waitForRun(form);
    }
    static void waitForRun(const TSelvoranForm &form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 20000);
    }
    void showAndActivate(TSelvoranForm &form) { QVERIFY(windowtest::showAndActivate(form)); }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<HttpServer>();
    }
    void init()
    {
        m_shown.clear();
        m_server->answerWith(200, smallDocument);
        setProxy({});
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanupTestCase()
    {
        m_server.reset();
    }

    void windowDefinition()
    {
        auto form = quietForm();
        QCOMPARE(form->windowTitle(), u"Selvoran"_qs);
        QCOMPARE(form->size(), QSize(641, 347));
        QCOMPARE(form->minimumSize(), QSize(641, 347));
        QCOMPARE(form->maximumSize(), QSize(641, 347));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QCOMPARE(form->font().family(), windowFontFamily());
        QCOMPARE(form->font().pixelSize(), 11);

        QCOMPARE(form->Label1->text(), u"TCMB Kur URL"_qs);
        QCOMPARE(form->ButtonFetch->text(), u"Getir"_qs);
        QCOMPARE(TSelvoranForm().EditURL->text(), u"https://www.tcmb.gov.tr/kurlar/today.xml"_qs);
        QCOMPARE(form->LabelHome->text(), u"selvoran.example"_qs);
        QCOMPARE(form->LabelBulletin->text(), QString());

        // Every control where the layout puts it (labels may only grow to fit their text).
        const struct
        {
            const char *name;
            QRect geometry;
        } controls[] = {
            {"EditURL", {104, 16, 281, 21}},     {"ButtonFetch", {392, 16, 75, 25}},
            {"DBGridKurlar", {16, 56, 609, 249}}, {"DBNavigator1", {16, 311, 125, 25}},
        };
        for (const auto &c : controls) {
            auto *w = form->findChild<QWidget *>(QLatin1String(c.name));
            QVERIFY2(w, c.name);
            QCOMPARE(w->geometry(), c.geometry);
        }
        QCOMPARE(form->Label1->pos(), QPoint(16, 16));
        QVERIFY(form->Label1->width() >= 68 && form->Label1->geometry().right() < 104);
        QCOMPARE(form->LabelHome->geometry().top(), 320);
        QCOMPARE(form->LabelHome->geometry().right() + 1, 625);
        QVERIFY(form->LabelHome->geometry().left() <= 560);
        QVERIFY(form->LabelBulletin->geometry().left() > form->DBNavigator1->geometry().right());
        QVERIFY(form->LabelBulletin->geometry().right() < form->LabelHome->geometry().left());
        // The current row's change: a line of its own between the grid and the bulletin line.
        const QRect change = form->LabelChange->geometry();
        QCOMPARE(change.left(), form->LabelBulletin->geometry().left());
        QCOMPARE(change.width(), form->LabelBulletin->width());
        QVERIFY(change.top() > form->DBGridKurlar->geometry().bottom());
        QVERIFY(change.bottom() < form->LabelBulletin->geometry().top());
        QCOMPARE(form->LabelChange->text(), QString());

        // The rate table: open, empty, seven columns with their field objects, titles in order.
        QVERIFY(form->CDSKurlar.active());
        QCOMPARE(form->CDSKurlar.rowCount(), 0);
        QCOMPARE(form->CDSKurlar.fieldCount(), 7);
        QCOMPARE(form->CDSKurlarDovizKodu->name(), "CDSKurlarDovizKodu");
        QCOMPARE(form->CDSKurlarEfektifSatis->name(), "CDSKurlarEfektifSatis");
        QStringList titles;
        for (int c = 0; c < 7; ++c)
            titles << form->DSKurlar.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{u"Döviz Kodu"_qs, u"Birim"_qs, u"Döviz Cinsi"_qs, u"Döviz Alış"_qs,
                                      u"Döviz Satış"_qs, u"Efektif Alış"_qs, u"Efektif Satış"_qs}));
        QCOMPARE(form->DBGridKurlar->columnWidth(1), 48);
        QCOMPARE(form->DBGridKurlar->columnWidth(2), 192);
        // The rate columns, widened for their change marks, still fit the grid beside a vertical
        // scroll bar: the grid never scrolls sideways.
        form->LoadRates(readFixture("today.xml"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->DBGridKurlar->verticalScrollBar()->isVisible());
        QVERIFY(!form->DBGridKurlar->horizontalScrollBar()->isVisible());
        QVERIFY(form->DBGridKurlar->horizontalHeader()->length() <= form->DBGridKurlar->viewport()->width());
        form->hide();
        QCOMPARE(form->LoaderTimer->interval(), 100);

        // Every control has a Turkish name for screen readers.
        for (QWidget *w : std::initializer_list<QWidget *>{form->Label1, form->EditURL, form->ButtonFetch,
                                                           form->DBGridKurlar, form->DBNavigator1,
                                                           form->LabelBulletin, form->LabelChange,
                                                           form->LabelHome}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
    }

    // Shown, the window gets its icon (just after its first paint), is centred on its screen and
    // the keyboard starts in the URL box.
    void placementAndTabOrder()
    {
        auto form = quietForm();
        showAndActivate(*form);
        QTRY_VERIFY(!form->windowIcon().isNull());
        for (int size : {16, 24, 32, 48, 128, 256})
            QCOMPARE(form->windowIcon().pixmap(size, size).size(), QSize(size, size));
        const QRect area = form->screen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= 1, qPrintable(QString::number(frame.x())));
        QVERIFY2(qAbs(frame.center().y() - area.center().y()) <= 1, qPrintable(QString::number(frame.y())));

        QCOMPARE(QApplication::focusWidget(), form->EditURL);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->ButtonFetch);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->DBGridKurlar);
        // An empty grid has no cell to tab to: Tab goes on to the navigator, whose only enabled
        // button then is refresh.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->DBNavigator1->button(DBNavigator::Refresh));
    }

    // The rates appear by themselves about 100 ms after start, once; or the connection message
    // comes first when the network is unreachable.
    void startupFetch_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server answers") << true;
        QTest::newRow("network unreachable") << false;
    }
    void startupFetch()
    {
        QFETCH(bool, reachable);
        m_server->answerWith(200, readFixture("today.xml"));
        const auto before = m_server->requests().size();
        // Unreachable: the initial URL itself, its only way out a proxy where nothing listens.
        // Reachable: the box pointed at the loopback server before the timer can tick.
        qputenv("https_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort()));
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");

        const auto created = std::chrono::steady_clock::now();
        TSelvoranForm form;
        QVERIFY(form.LoaderTimer->isActive());
        form.setStorePath(QString()); // no kept copy of an earlier case stands in
        if (reachable)
            form.EditURL->setText(QString::fromStdString(m_server->url("/today.xml")));
        form.show();

        if (reachable) {
            QTRY_COMPARE_WITH_TIMEOUT(form.CDSKurlar.rowCount(), 21, 10000);
            const auto requests = m_server->requests();
            QCOMPARE(requests.size(), before + 1);
            QCOMPARE(requests.back().target, std::string("/today.xml"));
            const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(requests.back().at - created);
            QVERIFY2(delay >= 95ms, qPrintable(QString::number(delay.count())));
            QCOMPARE(rowTexts(form.DSKurlar, 0).mid(0, 3), (QStringList{u"USD"_qs, u"1"_qs, u"ABD DOLARI"_qs}));
            QCOMPARE(form.LabelBulletin->text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
            QVERIFY(m_shown.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), 1, 10000);
            QCOMPARE(m_shown[0].caption, u"Selvoran"_qs);
            QCOMPARE(m_shown[0].text, u"Bağlantı sırasında hata oluştu!"_qs);
            QCOMPARE(form.CDSKurlar.rowCount(), 0);
            QVERIFY(form.ButtonFetch->isEnabled());
        }
        // Never again by itself.
        QTest::qWait(400);
        QVERIFY(!form.LoaderTimer->isActive());
        QCOMPARE(m_server->requests().size(), before + (reachable ? 1 : 0));
        QCOMPARE(m_shown.size(), reachable ? 0 : 1);
        qunsetenv("https_proxy");
    }

    // A box open when the start-up timer ticks holds the fetch back until it closes; the fetch is
    // not lost.
    void startupFetchWaitsForAnOpenBox()
    {
        m_server->answerWith(200, readFixture("today.xml"));
        const auto before = m_server->requests().size();
        TSelvoranForm form;
        form.setStorePath(QString());
        form.EditURL->setText(QString::fromStdString(m_server->url("/today.xml")));
        form.show();
        QDialog box(&form);
        box.setModal(true);
        box.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        QTRY_VERIFY(!form.LoaderTimer->isActive());
        QTest::qWait(300);
        QCOMPARE(m_server->requests().size(), before);
        box.close();
        QTRY_COMPARE_WITH_TIMEOUT(form.CDSKurlar.rowCount(), 21, 10000);
        QCOMPARE(m_server->requests().size(), before + 1);
        QVERIFY(m_shown.isEmpty());
    }

    // What the grid shows after a fetch, in the user's locale.
    void gridShowsRates_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("gbp");
        QTest::addColumn<QStringList>("jpy");
        QTest::newRow("tr_TR") << QLocale(QLocale::Turkish, QLocale::Turkey)
                               << QStringList{u"GBP"_qs, u"1"_qs, u"İNGİLİZ STERLİNİ"_qs, u"1.234,5678"_qs,
                                              u"1.240,1000"_qs, u"1.230,0000"_qs, u"1.245,2500"_qs}
                               << QStringList{u"JPY"_qs, u"100"_qs, u"JAPON YENİ"_qs, u"31,0524"_qs,
                                              u"31,2580"_qs, QString(), QString()};
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << QStringList{u"GBP"_qs, u"1"_qs, u"İNGİLİZ STERLİNİ"_qs, u"1,234.5678"_qs,
                                              u"1,240.1000"_qs, u"1,230.0000"_qs, u"1,245.2500"_qs}
                               << QStringList{u"JPY"_qs, u"100"_qs, u"JAPON YENİ"_qs, u"31.0524"_qs,
                                              u"31.2580"_qs, QString(), QString()};
    }
    void gridShowsRates()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, gbp);
        QFETCH(QStringList, jpy);
        QLocale::setDefault(locale);
        auto form = quietForm();
        showAndActivate(*form);
        fetch(*form);
        QVERIFY(m_shown.isEmpty());

        QCOMPARE(form->DSKurlar.rowCount(), 3); // XDR gets no row
        QCOMPARE(rowTexts(form->DSKurlar, 1), gbp);
        QCOMPARE(rowTexts(form->DSKurlar, 2), jpy);
        // Numbers right-aligned.
        QVERIFY(form->DSKurlar.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        // After success the grid has the focus and the first row is current and highlighted.
        QCOMPARE(QApplication::focusWidget(), form->DBGridKurlar);
        QCOMPARE(form->CDSKurlar.currentRow(), 0);
        QCOMPARE(form->DBGridKurlar->currentIndex().row(), 0);
        QVERIFY(form->DBGridKurlar->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 02.10.2026 (2026/186)"_qs);

        // Screen readers read the cells.
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->DBGridKurlar);
        QVERIFY(grid && grid->tableInterface());
        QAccessibleInterface *cell = grid->tableInterface()->cellAt(1, 2);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), u"İNGİLİZ STERLİNİ"_qs);
    }

    // Each failure shows its message with the title as caption; the rows of the last good fetch
    // and the bulletin stay, and the button is enabled again.
    void fetchFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsAfter");
        const QString server = QString::fromStdString(m_server->url("/today.xml"));
        QTest::newRow("empty URL") << QString() << 200 << QByteArray() << u"URL boş olamaz!"_qs << 3;
        QTest::newRow("only blanks") << u"   "_qs << 200 << QByteArray() << u"Bağlantı sırasında hata oluştu!"_qs << 3;
        QTest::newRow("connection refused")
            << QStringLiteral("http://127.0.0.1:%1/today.xml").arg(closedPort()) << 200 << QByteArray()
            << u"Bağlantı sırasında hata oluştu!"_qs << 3;
        QTest::newRow("empty body") << server << 200 << QByteArray() << u"Bağlantı sırasında hata oluştu!"_qs << 3;
        QTest::newRow("404 page") << server << 404 << QByteArray("<html><body><p>Bulunamadı<br></body></html>")
                                  << u"Transform işleminde hata oluştu!"_qs << 3;
        QTest::newRow("not XML") << server << 200 << QByteArray("Kurlar bugün yayımlanmadı")
                                 << u"Transform işleminde hata oluştu!"_qs << 3;
        // Well-formed, but a page of another kind: no rates document, so the rows stay.
        QTest::newRow("XHTML page") << server << 503
                                    << QByteArray("<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'>"
                                                  "<body><p>Bak\xc4\xb1mday\xc4\xb1z</p></body></html>")
                                    << u"Transform işleminde hata oluştu!"_qs << 3;
        // Schemes other than http and https are never fetched; nothing is sent.
        QTest::newRow("ftp URL") << QString::fromStdString("ftp://127.0.0.1:" + std::to_string(m_server->port()) + "/today.xml")
                                 << 200 << QByteArray() << u"Bağlantı sırasında hata oluştu!"_qs << 3;
        QTest::newRow("ftps URL") << QString::fromStdString("FTPS://127.0.0.1:" + std::to_string(m_server->port()) + "/today.xml")
                                  << 200 << QByteArray() << u"Bağlantı sırasında hata oluştu!"_qs << 3;
        // Well-formed but without currencies: the table empties, no message.
        QTest::newRow("no currencies") << server << 200 << QByteArray("<Tarih_Date/>") << QString() << 0;
    }
    void fetchFailures()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, rowsAfter);
        auto form = quietForm();
        showAndActivate(*form);
        fetch(*form);
        QCOMPARE(form->CDSKurlar.rowCount(), 3);
        form->CDSKurlar.last();
        const QString bulletin = form->LabelBulletin->text();

        m_server->answerWith(status, body.toStdString());
        const auto requestsBefore = m_server->requests().size();
        form->EditURL->setText(url);
        fetch(*form);

        if (message.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
            QCOMPARE(form->LabelBulletin->text(), QString());
        } else {
            QCOMPARE(m_shown.size(), 1);
            QCOMPARE(m_shown[0].caption, u"Selvoran"_qs);
            QCOMPARE(m_shown[0].text, message);
            QCOMPARE(form->CDSKurlar.currentRow(), 2); // rows and position as they were
            QCOMPARE(form->LabelBulletin->text(), bulletin);
        }
        QCOMPARE(form->CDSKurlar.rowCount(), rowsAfter);
        QVERIFY(form->ButtonFetch->isEnabled());
        if (url.isEmpty() || url.trimmed().isEmpty() || !url.startsWith(u"http"_qs))
            QCOMPARE(m_server->requests().size(), requestsBefore); // nothing sent
    }

    // A URL pasted with blanks around it, the invisible ones of a web page included, is fetched as
    // the URL it is; the box keeps what was pasted.
    void blanksAroundTheURLAreDropped()
    {
        auto form = quietForm();
        const QString pasted = u"\u00a0 "_qs + QString::fromStdString(m_server->url("/today.xml")) + u"\u200b\t\ufeff"_qs;
        form->EditURL->setText(pasted);
        const auto before = m_server->requests().size();
        fetch(*form);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(form->CDSKurlar.rowCount(), 3);
        QCOMPARE(m_server->requests().size(), before + 1);
        QCOMPARE(m_server->requests().back().target, std::string("/today.xml"));
        QCOMPARE(form->EditURL->text(), pasted);
    }

    // A pasted URL longer than a line edit usually takes is kept whole and fetched whole.
    void longPastedURLIsNotCut()
    {
        RawServer server(testsupport::answer(testsupport::response("200 OK", "", smallDocument)));
        const std::string path = "/kurlar/" + std::string(40000, 'a') + ".xml";
        const QString url = QString::fromStdString(server.url() + path);
        auto form = quietForm();
        showAndActivate(*form);
        QGuiApplication::clipboard()->setText(url);
        form->EditURL->clear();
        form->EditURL->setFocus();
        QTest::keyClick(form->EditURL, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->EditURL->text(), url);
        fetch(*form);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(server.requests().size(), std::size_t{1});
        QVERIFY(server.requests()[0].starts_with("GET " + path + " HTTP/1.1\r\n"));
    }

    // An empty URL box ends the command before it touches the button.
    void emptyURLLeavesTheButtonAlone()
    {
        auto form = quietForm();
        form->EditURL->clear();
        form->ButtonFetch->setEnabled(false);
        platform::ui::guarded([&] { form->ButtonFetchClick(form->ButtonFetch); });
        QCOMPARE(m_shown.texts(), QStringList{u"URL boş olamaz!"_qs});
        QVERIFY(!form->ButtonFetch->isEnabled());
    }

    // While the server holds the request the button is disabled; it comes back after. The run's
    // exchange may reach the server before the window disables the button, so the server holds
    // its answer until the button is disabled (or 10 s have passed) and notes when it answered.
    void buttonDisabledDuringExchange()
    {
        std::atomic<bool> buttonDisabled = false;
        std::atomic<bool> answered = false;
        m_server->setAnswer([&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 1000 && !buttonDisabled; ++i)
                std::this_thread::sleep_for(10ms);
            answered = true;
            res.set_content(smallDocument, "text/xml");
        });
        auto form = quietForm();
        struct Change
        {
            bool enabled;
            bool serverHadAnswered;
        };
        QList<Change> changes;
        struct Filter : QObject
        {
            std::function<void()> onChange;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::EnabledChange)
                    onChange();
                return false;
            }
        } filter;
        filter.onChange = [&] {
            changes.append({form->ButtonFetch->isEnabled(), answered.load()});
            if (!form->ButtonFetch->isEnabled())
                buttonDisabled = true;
        };
        form->ButtonFetch->installEventFilter(&filter);

        fetch(*form);
        form->ButtonFetch->removeEventFilter(&filter);
        QCOMPARE(changes.size(), 2);
        QVERIFY(!changes[0].enabled && !changes[0].serverHadAnswered);
        QVERIFY(changes[1].enabled && changes[1].serverHadAnswered);
        QCOMPARE(form->CDSKurlar.rowCount(), 3);
    }

    void navigatorAndGridMoveTogether()
    {
        auto form = quietForm();
        showAndActivate(*form);
        DBNavigator *nav = form->DBNavigator1;
        QCOMPARE(enabledMask(*nav), u"00001"_qs); // open and empty: only refresh
        // Each button says that it moves between the grid's rows.
        QStringList tips;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            tips << nav->button(DBNavigator::Button(i))->toolTip();
        QCOMPARE(tips, (QStringList{u"İlk satır"_qs, u"Önceki satır"_qs, u"Sonraki satır"_qs, u"Son satır"_qs,
                                    u"Satırları yenile"_qs}));

        // Refresh is refused before any load, and after one with the table's own words.
        nav->press(DBNavigator::Refresh);
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(m_shown[0].text.startsWith(u"CDSKurlar: "_qs));
        QCOMPARE(m_shown[0].caption, u"Selvoran"_qs);

        fetch(*form);
        QCOMPARE(enabledMask(*nav), u"00111"_qs);
        QTest::mouseClick(nav->button(DBNavigator::Next), Qt::LeftButton);
        QCOMPARE(form->DBGridKurlar->currentIndex().row(), 1);
        QVERIFY(form->DBGridKurlar->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(enabledMask(*nav), u"11111"_qs);
        QTest::mouseClick(nav->button(DBNavigator::Last), Qt::LeftButton);
        QCOMPARE(form->DBGridKurlar->currentIndex().row(), 2);
        QCOMPARE(enabledMask(*nav), u"11001"_qs);

        // A click on a row moves the table, and the navigator follows.
        const QRect first = form->DBGridKurlar->visualRect(form->DSKurlar.index(0, 2));
        QTest::mouseClick(form->DBGridKurlar->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(form->CDSKurlar.currentRow(), 0);
        QCOMPARE(enabledMask(*nav), u"00111"_qs);

        nav->press(DBNavigator::Refresh);
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown[1].text, u"CDSKurlar: Must apply updates before refreshing data."_qs);
        QCOMPARE(form->CDSKurlar.rowCount(), 3);
    }

    void linkLabel()
    {
        auto form = quietForm();
        showAndActivate(*form);
        platform::ui::LinkLabel *link = form->LabelHome;
        QCOMPARE(link->toolTip(), u"selvoran.example"_qs);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(!link->font().underline());

        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());

        DesktopStub desktop;
        QDesktopServices::setUrlHandler(u"https"_qs, &desktop, "open");
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(u"https://selvoran.example/"_qs)});
        QVERIFY(m_shown.isEmpty());
    }

    // Enter in the URL box fetches as the button does; Ctrl+C in the grid copies the current row.
    void keyboard()
    {
        auto form = quietForm();
        showAndActivate(*form);
        form->EditURL->setFocus();
        const auto before = m_server->requests().size();
        QTest::keyClick(form->EditURL, Qt::Key_Return);
        waitForRun(*form);
        QCOMPARE(m_server->requests().size(), before + 1);
        QCOMPARE(form->CDSKurlar.rowCount(), 3);
        QCOMPARE(QApplication::focusWidget(), form->DBGridKurlar);

        QTest::keyClick(form->DBGridKurlar, Qt::Key_Down);
        QCOMPARE(form->CDSKurlar.currentRow(), 1);
        QTest::keyClick(form->DBGridKurlar, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"GBP\t1\tİNGİLİZ STERLİNİ\t1.234,5678\t1.240,1000\t1.230,0000\t1.245,2500"_qs);
    }

    void bulletinText_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << u"28.09.2026"_qs << u"2026/182"_qs << u"Bülten: 28.09.2026 (2026/182)"_qs;
        QTest::newRow("date only") << u"28.09.2026"_qs << QString() << u"Bülten: 28.09.2026"_qs;
        QTest::newRow("number only") << QString() << u"2026/182"_qs << u"Bülten: 2026/182"_qs;
        QTest::newRow("neither") << QString() << QString() << QString();
    }
    void bulletinText()
    {
        QFETCH(QString, date);
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(::bulletinText(RatesBulletin{date.toStdString(), number.toStdString()}), shown);
    }
};

SELVORAN_QTEST_MAIN(TestSelvoranForm, setUpApplication)

#include "tst_selvoranform.moc"
