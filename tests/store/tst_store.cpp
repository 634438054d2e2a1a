// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The store of kept bulletins as the window meets it, headless, against a loopback https archive
// (the bank's stand-in): a day read back from the store is the day fetched, to the last letter of
// the grid, the bulletin label, the copy and the CSV; a store the user cannot write still serves
// its days; and a store that is damaged, locked by another process or unwritable never keeps the
// rows from showing, and is told of in one line, once.
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "window/changemarks.h"
#include "main/mainunit.h"
#include "export/rateexport.h"
#include "rates/ratesaddress.h"
#include "platform/net/net.h"
#include "platform/sql/database.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"
#include "support/archivewindowtest.h"
#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/permissionsbind.h"
#include "support/qtestmain.h"
#include "support/rawserver.h"
#include "support/rows.h"

#ifndef SELVORAN_STORELOCKER
#error "SELVORAN_STORELOCKER must name the helper that holds the store's lock"
#endif


namespace {

using windowtest::pathOf;

// The fixture's bulletin (21 currencies, Turkish names) as the bulletin of `day`.
std::string bulletinOf(QDate day, const char *number = "2026/180")
{
    QByteArray bytes = QByteArray::fromStdString(testsupport::readFixture("today.xml"));
    bytes.replace("Tarih=\"28.09.2026\"", "Tarih=\"" + day.toString(u"dd.MM.yyyy").toLatin1() + "\"");
    bytes.replace("Bulten_No=\"2026/182\"", QByteArray("Bulten_No=\"") + number + "\"");
    return bytes.toStdString();
}

// Everything the window shows of a bulletin and gives away of it.
struct Seen
{
    QList<QStringList> rows;
    QString label;
    QString copy;
    QByteArray csv;
    bool operator==(const Seen &) const = default;
};

Seen seen(TSelvoranForm &form)
{
    Seen s;
    for (int row = 0; row < form.DSKurlar.rowCount(); ++row)
        s.rows << testsupport::rowTexts(form.DSKurlar, row);
    s.label = form.LabelBulletin->text();
    form.copyAllRates();
    s.copy = QGuiApplication::clipboard()->text();
    s.csv = rateTableCsv(form.CDSKurlar);
    return s;
}

} // namespace

class TestStore : public ArchiveWindowTest
{
    Q_OBJECT

private:
    // In a folder of its own, which the store makes.
    QString storePath() const override { return m_storeFolder->filePath(QStringLiteral("Selvoran/bulletins.sqlite")); }
    void serve(QDate day)
    {
        m_archive->route(pathOf(day), [day](const httplib::Request &, httplib::Response &res) {
            res.set_content(bulletinOf(day), "text/xml");
        });
    }
    // The requests counted here are the runs' own.
    std::unique_ptr<TSelvoranForm> archiveForm() const { return ArchiveWindowTest::archiveForm(false); }

private slots:
    // A day fetched, then the same day with the archive gone: answered from the store without a
    // request, and the window shows and gives away exactly what it did; an offline start shows
    // the same rows, marked as a kept copy.
    void aDayFromTheStoreIsTheDayFetched()
    {
        const QDate friday(2026, 9, 25);
        serve(friday);
        Seen fetched;
        {
            auto form = archiveForm();
            fetch(*form, friday);
            QCOMPARE(m_archive->requests().size(), std::size_t{1});
            fetched = seen(*form);
            QCOMPARE(fetched.rows.size(), 21);
            QCOMPARE(fetched.label, u"Bülten: 25.09.2026 (2026/180)"_qs);
            form->keeper()->waitUntilWritten();
        }
        m_archive.reset();

        auto form = archiveForm();
        fetch(*form, friday);
        QCOMPARE(m_shown.texts(), QStringList());
        QVERIFY(seen(*form) == fetched);

        TSelvoranForm offline; // the start-up fetch runs, and cannot connect
        offline.setStorePath(storePath());
        offline.setMarksAskArchive(false);
        offline.EditURL->setText(QStringLiteral("http://127.0.0.1:%1/today.xml").arg(testsupport::closedPort()));
        QTRY_COMPARE_WITH_TIMEOUT(offline.CDSKurlar.rowCount(), 21, 10000);
        Seen kept = seen(offline);
        QCOMPARE(kept.label, fetched.label + u" — kayıtlı kopya"_qs);
        QCOMPARE(kept.rows, fetched.rows);
        QCOMPARE(kept.csv, fetched.csv);
        QCOMPARE(m_shown.texts(), QStringList{u"Bağlantı sırasında hata oluştu!"_qs});
    }

    // A store the user cannot write (a read-only file in a read-only folder; root's rights bound
    // too) serves the days it holds without a request. What is fetched is shown and not kept:
    // asked again the next time, and the bulletin line says once that the store cannot be
    // written, never a box.
    void aReadOnlyStoreServesItsDays()
    {
        const QDate monday(2026, 9, 21);
        const QDate tuesday(2026, 9, 22);
        serve(monday);
        serve(tuesday);
        Seen fetched;
        {
            auto form = archiveForm();
            fetch(*form, monday);
            fetched = seen(*form);
            QCOMPARE(fetched.rows.size(), 21);
            form->keeper()->waitUntilWritten();
        }
        {
            platform::sql::Database db(QFile::encodeName(storePath()).toStdString(),
                                       platform::sql::Database::Open::ReadWrite);
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        const QString folder = QFileInfo(storePath()).absolutePath();
        QVERIFY(QFile::setPermissions(storePath(), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        testsupport::PermissionsBind permissions; // binds the threads to come too
        QVERIFY(permissions.applied() || geteuid() != 0);
        const std::size_t asked = m_archive->requests().size();

        auto form = archiveForm();
        fetch(*form, monday);
        QCOMPARE(m_archive->requests().size(), asked);
        QVERIFY(seen(*form) == fetched);

        const QString line = u"Bülten deposuna yazılamıyor: %1"_qs.arg(QDir::toNativeSeparators(storePath()));
        QStringList said; // what the bulletin line said, in order
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (said.isEmpty() || said.last() != form->LabelBulletin->text())
                said << form->LabelBulletin->text();
        });
        watch.start(1);
        fetch(*form, tuesday);
        QCOMPARE(form->CDSKurlar.rowCount(), 21);
        QTRY_COMPARE_WITH_TIMEOUT(form->LabelBulletin->toolTip(), line, 15000);
        fetch(*form, tuesday);
        form->keeper()->waitUntilWritten();
        QTest::qWait(50);
        QCOMPARE(m_archive->requests().size(), asked + 2);
        QCOMPARE(said.count(line), 1);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // The store's troubles: the rows come all the same, and one line says what is wrong, once
    // for the window however many fetches meet it.
    void troubleNeverStopsTheRows_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("line"); // %1: the store's path
        QTest::newRow("cut short") << u"truncated"_qs << u"Bülten deposu bozuk, kullanılamıyor: %1"_qs;
        QTest::newRow("a file of garbage") << u"garbage"_qs << u"Bülten deposu bozuk, kullanılamıyor: %1"_qs;
        QTest::newRow("a read-only folder") << u"read-only"_qs << u"Bülten deposuna yazılamıyor: %1"_qs;
        QTest::newRow("another process holds the lock")
            << u"locked"_qs << u"Bülten deposu başka bir program tarafından kilitli; bültenler kaydedilemedi."_qs;
        QTest::newRow("a trigger planted in it") << u"trigger"_qs << u"Bülten deposu bozuk, kullanılamıyor: %1"_qs;
    }
    void troubleNeverStopsTheRows()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, line);
        const QDate tuesday(2026, 9, 22);
        const QDate wednesday(2026, 9, 23);
        const QDate thursday(2026, 9, 24);
        for (QDate day : {tuesday, wednesday, thursday})
            serve(day);
        // A store of two bulletins, in one file (its journal folded in), to be spoilt.
        {
            BulletinStore store(storePath());
            QVERIFY(store.store(QDate(2026, 9, 18), readRates(bulletinOf(QDate(2026, 9, 18)), platform::text::feedFormat())));
            QVERIFY(store.store(QDate(2026, 9, 21), readRates(bulletinOf(QDate(2026, 9, 21)), platform::text::feedFormat())));
            platform::sql::Database db(QFile::encodeName(storePath()).toStdString(),
                                       platform::sql::Database::Open::ReadWrite);
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        std::optional<testsupport::ChildProcess> locker;
        std::optional<testsupport::PermissionsBind> permissions; // binds root too, and the threads to come
        if (trouble == u"truncated") {
            QFile file(storePath());
            QVERIFY(file.resize(file.size() / 2));
        } else if (trouble == u"garbage") {
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (int i = 0; i < 5000; ++i)
                file.write(QByteArray::number(i * 7919 % 65521, 36));
        } else if (trouble == u"read-only") {
            const QString folder = QFileInfo(storePath()).absolutePath();
            QVERIFY(QFile::setPermissions(storePath(), QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            permissions.emplace();
            QVERIFY(permissions->applied() || geteuid() != 0);
        } else if (trouble == u"trigger") {
            platform::sql::Database db(QFile::encodeName(storePath()).toStdString(),
                                       platform::sql::Database::Open::ReadWrite);
            db.exec("CREATE TRIGGER watch AFTER INSERT ON rate BEGIN DELETE FROM bulletin; END");
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } else {
            locker.emplace(std::vector<std::string>{SELVORAN_STORELOCKER, QFile::encodeName(storePath()).toStdString()});
            QVERIFY(locker->started());
            QCOMPARE(locker->readLine(std::chrono::seconds(10)), std::optional<std::string>("locked"));
        }
        const QByteArray before = [&] {
            QFile file(storePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        auto form = archiveForm();
        QStringList said; // what the bulletin line said, in order
        const auto listen = [&] {
            if (said.isEmpty() || said.last() != form->LabelBulletin->text())
                said << form->LabelBulletin->text();
        };
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, listen);
        watch.start(1);
        fetch(*form, tuesday);
        QCOMPARE(form->CDSKurlar.rowCount(), 21);
        const QString expected = line.contains(u"%1") ? line.arg(QDir::toNativeSeparators(storePath())) : line;
        // Said in the bulletin line, not in a box that would take the user's keys.
        QTRY_COMPARE_WITH_TIMEOUT(form->LabelBulletin->toolTip(), expected, 15000);
        QTRY_VERIFY(said.contains(expected));

        fetch(*form, wednesday);
        fetch(*form, thursday);
        // The line holds the trouble for a while; the rows' caption names their bulletin.
        QCOMPARE(form->DBGridKurlar->caption(), u"Bülten: 24.09.2026 (2026/180)"_qs);
        QCOMPARE(testsupport::columnTexts(form->DSKurlar, 0).size(), 21);
        form->keeper()->waitUntilWritten();
        QTest::qWait(50);
        QCOMPARE(said.count(expected), 1); // once
        QCOMPARE(m_shown.texts(), QStringList());

        form.reset();
        if (locker) {
            locker->closeInput();
            QCOMPARE(locker->wait(), 0);
        }
        if (trouble != u"locked") { // spoilt files are left as they were, for the user to look at
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        if (permissions) {
            permissions.reset();
            QFile::setPermissions(QFileInfo(storePath()).absolutePath(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
};

SELVORAN_QTEST_MAIN(TestStore, setUpApplication)

#include "tst_store.moc"
