// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The fetch command against servers that misbehave, through the real window: each fetch ends in
// the message a user should see (or in the rows of a valid document the server did deliver), with
// the rows of the previous load kept, the button enabled, and the window able to fetch again.
// Loopback servers only; the internet layer's timeouts are shortened through its test-only setter,
// and the https server's certificate comes from a CA made for this run.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "bulletins/fetchrun.h"
#include "main/mainunit.h"
#include "platform/net/net.h"
#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/memory.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"
#include "support/rows.h"
#include "support/shownerrors.h"

using namespace std::chrono_literals;
using testsupport::answer;
using testsupport::columnTexts;
using testsupport::HttpServer;
using testsupport::kAllocatorSlackKb;
using testsupport::peakResidentKb;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::response;
using testsupport::TestCertificates;

namespace {

const QString kConnectionMessage = u"Bağlantı sırasında hata oluştu!"_qs;
const QString kTransformMessage = u"Transform işleminde hata oluştu!"_qs;

// The document of the good server, loaded before each hostile fetch.
const std::string kEarlierDocument = "<Tarih_Date Tarih='01.10.2026' Bulten_No='2026/185'>"
                                     "<Currency CurrencyCode='USD'><Unit>1</Unit><ForexBuying>48.9</ForexBuying></Currency>"
                                     "<Currency CurrencyCode='EUR'><Unit>1</Unit><ForexBuying>55.6</ForexBuying></Currency>"
                                     "</Tarih_Date>";
// A valid document some hostile servers deliver after all.
const std::string kOtherDocument = "<?xml version='1.0' encoding='UTF-8'?>\n<Tarih_Date Tarih='02.10.2026'>"
                                   "<Currency CurrencyCode='CHF'><Unit>1</Unit><Isim>İSVİÇRE FRANGI</Isim>"
                                   "<ForexBuying>58.7026</ForexBuying></Currency></Tarih_Date>\n";

constexpr std::size_t kHugeBody = 256u << 20;

enum class Server { raw, https, httpsTrusted };

struct Case
{
    const char *name;
    Server server;
    RawServer::Handler handler; // raw: the hostile server; https: unused
    std::string httpsRedirect;  // https: where it redirects every request ("" serves kOtherDocument)
    QString message;            // what the user is shown; empty when the rows are replaced
    QStringList rowsAfter;
    std::chrono::milliseconds exchangeLimit{0}; // the layer's limit on a whole exchange; 0: its own
};

} // namespace

class TestHostileServers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RawServer> m_good;
    std::vector<Case> m_cases;
    testsupport::ShownErrors m_shown;

    void defineCases()
    {
        const std::string good = m_good->url() + "/today.xml";
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 std::to_string(kOtherDocument.size()) + "\r\n\r\n";
        m_cases = {
            {"accepts and never answers", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.stall();
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            {"stalls mid-body", Server::raw,
             [head](RawConnection &c) {
                 c.readRequest();
                 c.send(head + kOtherDocument.substr(0, 100));
                 c.stall();
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            // A byte now and then keeps the idle timeout from firing; the limit on the whole
            // exchange ends it.
            {"trickles a byte at a time", Server::raw,
             [head](RawConnection &c) {
                 c.readRequest();
                 c.send(head);
                 for (std::size_t i = 0; c.send(kOtherDocument.substr(i % 50, 1)); ++i)
                     c.pause(200ms);
             },
             {}, kConnectionMessage, {"USD", "EUR"}, 3000ms},
            {"resets mid-body", Server::raw,
             [head](RawConnection &c) {
                 c.readRequest();
                 c.send(head + kOtherDocument.substr(0, 100));
                 c.pause(100ms);
                 c.reset();
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            // The exchange broke, but only after the whole document had come: it loads.
            {"whole document, then a reset", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kOtherDocument.size() + 500) +
                        "\r\n\r\n" + kOtherDocument);
                 c.pause(100ms);
                 c.reset();
             },
             {}, {}, {"CHF"}},
            // A well-formed rates document, but larger than any the bank publishes.
            {"valid document past the body limit", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 const std::string currency = "<Currency CurrencyCode='AAA'><Unit>1</Unit></Currency>";
                 const std::size_t count = kMaxRatesBody / currency.size() + 1;
                 c.send("HTTP/1.1 200 OK\r\nContent-Length: " +
                        std::to_string(count * currency.size() + 25) + "\r\n\r\n<Tarih_Date>");
                 std::string block;
                 for (int i = 0; i < 1000; ++i)
                     block += currency;
                 for (std::size_t sent = 0; sent < count; sent += 1000)
                     if (!c.send(sent + 1000 <= count ? block : block.substr(0, (count - sent) * currency.size())))
                         return;
                 c.send("</Tarih_Date>");
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            {"resets before answering", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.reset();
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            {"redirect loop", Server::raw, answer(response("302 Found", "Location: /again\r\n", "weiter")), {},
             kConnectionMessage, {"USD", "EUR"}},
            {"redirect to file:", Server::raw,
             answer(response("302 Found", "Location: file:///etc/passwd\r\n", "")), {}, kConnectionMessage,
             {"USD", "EUR"}},
            {"redirect to ftp:", Server::raw,
             answer(response("301 Moved Permanently", "Location: ftp://127.0.0.1/today.xml\r\n", "")), {},
             kConnectionMessage, {"USD", "EUR"}},
            {"redirect from https down to http", Server::httpsTrusted, {}, good, kConnectionMessage, {"USD", "EUR"}},
            {"256 MiB body", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kHugeBody) + "\r\n\r\n");
                 c.sendPattern(0, kHugeBody);
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            // A body without end is refused as soon as it passes what any rates document needs.
            {"endless body", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
                 for (std::size_t offset = 0;; offset += 65536) {
                     if (!c.send("10000\r\n") || !c.sendPattern(offset, 65536) || !c.send("\r\n"))
                         break;
                 }
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            // The head is read, but does not fit the 8192-byte buffer of the header query: the
            // raw headers stay empty and the body is read as usual.
            {"head larger than 8 KiB", Server::raw,
             answer(response("200 OK", "X-Filler: " + std::string(9000, 'a') + "\r\n", kOtherDocument)), {}, {},
             {"CHF"}},
            {"head of 1 MiB", Server::raw,
             answer(response("200 OK", repeatedHeader(1 << 20), kOtherDocument)), {}, kConnectionMessage,
             {"USD", "EUR"}},
            {"answer that is not HTTP", Server::raw,
             [](RawConnection &c) {
                 c.readRequest();
                 c.send("SSH-2.0-OpenSSH_9.2p1\r\n" + RawServer::body(4096));
             },
             {}, kConnectionMessage, {"USD", "EUR"}},
            {"invalid chunked encoding", Server::raw,
             answer(response("200 OK", "Transfer-Encoding: chunked\r\n", "zz\r\n<Tarih_Date/>\r\n0\r\n\r\n")), {},
             kConnectionMessage, {"USD", "EUR"}},
            {"chunked encoding broken midway", Server::raw,
             answer(response("200 OK", "Transfer-Encoding: chunked\r\n",
                                "40\r\n" + kOtherDocument.substr(0, 64) + "\r\n-5\r\nhello\r\n0\r\n\r\n")),
             {}, kConnectionMessage, {"USD", "EUR"}},
            {"untrusted TLS certificate", Server::https, {}, {}, kConnectionMessage, {"USD", "EUR"}},
            // The same https server, its CA trusted: the refusal above is the certificate's doing.
            {"trusted TLS certificate", Server::httpsTrusted, {}, {}, {}, {"CHF"}},
        };
    }

    static std::string repeatedHeader(std::size_t size)
    {
        std::string lines;
        while (lines.size() < size)
            lines += "X-Filler: " + std::string(100, 'a') + "\r\n";
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestCertificates::get().ready(), "openssl could not make the test certificates");
        m_good = std::make_unique<RawServer>(answer(response("200 OK", "Content-Type: text/xml\r\n", kEarlierDocument)));
        defineCases();
    }
    void cleanupTestCase()
    {
        platform::net::setTimeoutsForTesting(0ms, 0ms);
        platform::net::addCaCertificateForTesting("");
        m_good.reset();
    }

    void fetchFromHostileServer_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < m_cases.size(); ++i)
            QTest::newRow(m_cases[i].name) << static_cast<int>(i);
    }
    void fetchFromHostileServer()
    {
        QFETCH(int, index);
        const Case &c = m_cases[static_cast<std::size_t>(index)];

        TSelvoranForm form;
        form.LoaderTimer->stop();
        form.show();
        form.EditURL->setText(QString::fromStdString(m_good->url() + "/today.xml"));
        QTest::mouseClick(form.ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 60000);
        QCOMPARE(columnTexts(form.DSKurlar, 0), (QStringList{"USD", "EUR"}));
        const QString bulletin = form.LabelBulletin->text();
        m_shown.clear();

        // The hostile server.
        std::unique_ptr<RawServer> raw;
        std::unique_ptr<HttpServer> https;
        QString url;
        if (c.server == Server::raw) {
            raw = std::make_unique<RawServer>(c.handler);
            url = QString::fromStdString(raw->url() + "/today.xml");
        } else {
            https = std::make_unique<HttpServer>(TestCertificates::get());
            https->setAnswer([redirect = c.httpsRedirect](const httplib::Request &, httplib::Response &res) {
                if (redirect.empty())
                    res.set_content(kOtherDocument, "text/xml");
                else
                    res.set_redirect(redirect);
            });
            url = QString::fromStdString(https->url("/today.xml"));
        }
        platform::net::addCaCertificateForTesting(
            c.server == Server::httpsTrusted ? TestCertificates::get().caFile() : std::string());

        // A stalled exchange fails after a second without a byte instead of thirty.
        platform::net::setTimeoutsForTesting(2000ms, 1000ms, c.exchangeLimit);
        const std::size_t goodRequests = m_good->requests().size();
        const long peakBefore = peakResidentKb();
        QElapsedTimer clock;
        clock.start();
        form.EditURL->setText(url);
        QTest::mouseClick(form.ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 60000);
        const qint64 elapsed = clock.elapsed();
        const long grownKb = peakResidentKb() - peakBefore;
        qInfo("%s: %s in %lld ms, peak memory grew by %ld MB", c.name,
              m_shown.isEmpty() ? "rows replaced" : qPrintable(m_shown.value(0).text), elapsed, grownKb / 1024);

        https.reset();
        raw.reset();
        platform::net::addCaCertificateForTesting("");

        if (c.message.isEmpty()) {
            QCOMPARE(m_shown.size(), 0);
        } else {
            QCOMPARE(m_shown.size(), 1);
            QCOMPARE(m_shown[0].caption, u"Selvoran"_qs);
            QCOMPARE(m_shown[0].text, c.message);
            QCOMPARE(form.LabelBulletin->text(), bulletin);
        }
        QCOMPARE(columnTexts(form.DSKurlar, 0), c.rowsAfter);
        QVERIFY(form.ButtonFetch->isEnabled());
        QCOMPARE(m_good->requests().size(), goodRequests); // no redirect reached the plain server
        const std::string name = c.name;
        if (name == "256 MiB body" || name == "endless body" || name == "valid document past the body limit") {
            // Refused as it passes the limit: nothing near the body's size is ever held.
            const long limitKb = static_cast<long>(kMaxRatesBody >> 10);
            QVERIFY2(grownKb < limitKb * 3 + kAllocatorSlackKb, qPrintable(QString::number(grownKb)));
        }

        // The window is still usable: the next fetch from the good server works.
        m_shown.clear();
        form.EditURL->setText(QString::fromStdString(m_good->url() + "/today.xml"));
        QTest::mouseClick(form.ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 60000);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.texts().join(u'|')));
        QCOMPARE(columnTexts(form.DSKurlar, 0), (QStringList{"USD", "EUR"}));
    }
};

SELVORAN_QTEST_MAIN(TestHostileServers, setUpApplication)
#include "tst_hostileservers.moc"
