// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>

#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "main/mainunit.h"
#include "rates/ratesaddress.h"
#include "platform/net/net.h"
#include "support/certificates.h"
#include "support/httpserver.h"
#include "support/shownerrors.h"

namespace windowtest {

/// The archive's folder on the loopback server.
inline constexpr char kArchiveFolder[] = "/kurlar/";

/// The path of the bulletin of `date` on the loopback archive.
inline std::string pathOf(QDate date)
{
    return archiveURL(date, QString::fromLatin1(kArchiveFolder)).toStdString();
}

/// The targets of the requests `server` was sent, in order.
inline QStringList targets(const testsupport::HttpServer &server)
{
    QStringList list;
    for (const testsupport::HttpServer::Request &request : server.requests())
        list << QString::fromStdString(request.target);
    return list;
}

} // namespace windowtest

/// The base of the window's tests against a loopback https stand-in for the bank's archive. The
/// test authority is trusted for the whole test; each case gets a new archive server
/// (m_archive), a store in a new temporary folder, the Turkish locale and an empty record of the
/// messages shown (m_shown).
class ArchiveWindowTest : public QObject
{
    Q_OBJECT

protected:
    /// The case's store; the file is made by the first window that keeps a bulletin.
    virtual QString storePath() const { return m_storeFolder->filePath(QStringLiteral("bulletins.sqlite")); }
    /// A window on the archive (an address where nothing answers once it is gone) and the case's
    /// store, its start-up fetch stopped. `marksAskArchive` off where a case counts the runs' own
    /// requests.
    std::unique_ptr<TSelvoranForm> archiveForm(bool marksAskArchive = true) const
    {
        auto form = std::make_unique<TSelvoranForm>();
        form->LoaderTimer->stop();
        form->setStorePath(storePath());
        form->setMarksAskArchive(marksAskArchive);
        form->setArchiveBaseURL(QString::fromStdString(m_archive ? m_archive->url(windowtest::kArchiveFolder)
                                                                 : std::string("https://127.0.0.1:1/kurlar/")));
        return form;
    }
    /// Types `text` into the URL box, presses Getir and waits for the run to end.
    static void fetch(TSelvoranForm &form, const QString &text)
    {
        form.EditURL->setText(text);
        QTest::mouseClick(form.ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.fetchUnderWay(), 20000);
    }
    static void fetch(TSelvoranForm &form, QDate day) { fetch(form, day.toString(u"dd.MM.yyyy")); }

    testsupport::ShownErrors m_shown;
    std::unique_ptr<testsupport::HttpServer> m_archive;
    std::unique_ptr<QTemporaryDir> m_storeFolder;

private slots:
    void initTestCase()
    {
        QVERIFY2(testsupport::TestCertificates::get().ready(), "openssl could not make the test certificates");
        platform::net::addCaCertificateForTesting(testsupport::TestCertificates::get().caFile());
    }
    void cleanupTestCase() { platform::net::addCaCertificateForTesting(""); }
    void init()
    {
        m_shown.clear();
        m_archive = std::make_unique<testsupport::HttpServer>(testsupport::TestCertificates::get());
        m_storeFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_storeFolder->isValid());
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanup()
    {
        m_archive.reset();
        m_storeFolder.reset();
    }
};
