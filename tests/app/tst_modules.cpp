// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The parts loaded on first use, through the program's own loading: this executable is linked as
// the program is (selvoran_serve_modules) and links neither the history window's code nor the
// workbook writer's. The history window and the workbook come from the build's modules, found by
// absolute path, mapped only when first used; a module that cannot be loaded is said through the
// error display, and the window goes on working.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "history/historymodule.h"
#include "main/mainunit.h"
#include "window/windowcommands.h"
#include "platform/module/module.h"
#include "platform/ui/dbgrid.h"
#include "support/fixtures.h"
#include "support/qtestmain.h"
#include "support/shownerrors.h"

#ifndef SELVORAN_MODULE_FOLDER
#error "SELVORAN_MODULE_FOLDER must name the build's module folder"
#endif

namespace {

const QString kModuleFolder = QStringLiteral(SELVORAN_MODULE_FOLDER);

// The files this process maps.
QStringList mappedFiles()
{
    QStringList files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (const qsizetype slash = line.indexOf('/'); slash >= 0)
            files.append(QString::fromLocal8Bit(line.mid(slash)));
    }
    return files;
}

// The first file this process maps whose name starts with `name`: its path, or empty when none.
QString mappedFile(const QString &name)
{
    for (const QString &path : mappedFiles()) {
        if (path.section(u'/', -1).startsWith(name))
            return path;
    }
    return {};
}

QString moduleFile(const char *name)
{
    return QDir(kModuleFolder).filePath(QString::fromLatin1(name));
}

enum class Command
{
    History,
    Workbook,
};

// What a module's folder holds in a case.
enum class Folder
{
    Empty,
    NotALibrary, // a file of the module's name that is no library
    NoEntry,     // a library of the module's name without the module's entry (zlib's)
};

} // namespace

class TestModules : public QObject
{
    Q_OBJECT

private:
    testsupport::ShownErrors m_shown;
    std::unique_ptr<TSelvoranForm> m_form;
    QTemporaryDir m_files;

    QString savedPath() const { return m_files.filePath(QStringLiteral("kurlar.xlsx")); }

    void run(Command command)
    {
        if (command == Command::History) {
            m_form->DBGridKurlar->setFocus();
            QTest::keyClick(m_form->DBGridKurlar, Qt::Key_H, Qt::ControlModifier);
        } else {
            m_form->commands()->saveAs->trigger();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // The program and the libraries it links: none of what the modules bring.
        for (const char *name : {"libselvoran-", "libQt6Charts", "libQt6OpenGL", "libQt6Svg", "libxlsxwriter"})
            QVERIFY2(mappedFile(QString::fromLatin1(name)).isEmpty(), name);
    }

    void init()
    {
        m_shown.clear();
        m_form = std::make_unique<TSelvoranForm>();
        m_form->LoaderTimer->stop();
        m_form->setStorePath(QString());
        m_form->LoadRates(testsupport::readFixture("today.xml"));
        m_form->chooseSavePath = [this](QWidget *, const QString &) { return savedPath(); };
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        platform::module::setFolderForTesting({});
        QFile::remove(savedPath());
    }

    // Declared first, so that it runs while no module is loaded yet (a loaded one stays): with
    // the module's folder holding nothing usable, the command says why once, opens nothing and
    // writes nothing, and the window goes on: a CSV save and a copy still work.
    void unloadableModule_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Folder>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");

        const QString history = u"Geçmiş penceresi açılamadı: modül yüklenemedi ("_qs;
        const QString workbook = u"Çalışma kitabı yazılamadı: modül yüklenemedi ("_qs;
        QTest::newRow("history, no module") << Command::History << Folder::Empty << history
                                            << u"libselvoran-history.so bulunamadı: %1)"_qs;
        QTest::newRow("history, no library") << Command::History << Folder::NotALibrary << history
                                             << u"%1/libselvoran-history.so: "_qs;
        QTest::newRow("history, no entry") << Command::History << Folder::NoEntry << history
                                           << u"%1/libselvoran-history.so: selvoran_history_module yok)"_qs;
        QTest::newRow("workbook, no module") << Command::Workbook << Folder::Empty << workbook
                                             << u"libselvoran-xlsx.so bulunamadı: %1)"_qs;
        QTest::newRow("workbook, no library") << Command::Workbook << Folder::NotALibrary << workbook
                                              << u"%1/libselvoran-xlsx.so: "_qs;
        QTest::newRow("workbook, no entry") << Command::Workbook << Folder::NoEntry << workbook
                                            << u"%1/libselvoran-xlsx.so: selvoran_xlsx_module yok)"_qs;
    }
    void unloadableModule()
    {
        QFETCH(Command, command);
        QFETCH(Folder, folder);
        QFETCH(QString, message);
        QFETCH(QString, reason);

        const QTemporaryDir modules;
        QVERIFY(modules.isValid());
        const QString file = command == Command::History ? u"libselvoran-history.so"_qs : u"libselvoran-xlsx.so"_qs;
        if (folder == Folder::NotALibrary) {
            QFile text(modules.filePath(file));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("no library\n");
        } else if (folder == Folder::NoEntry) {
            const QString zlib = mappedFile(u"libz.so"_qs);
            QVERIFY(!zlib.isEmpty());
            QVERIFY(QFile::copy(zlib, modules.filePath(file)));
        }
        platform::module::setFolderForTesting(QFile::encodeName(modules.path()).toStdString());

        run(command);
        QCOMPARE(m_shown.size(), 1);
        const QString shown = m_shown.texts().constFirst();
        QVERIFY2(shown.startsWith(message + reason.arg(modules.path())), qPrintable(shown));
        QVERIFY(!QFile::exists(savedPath()));
        QVERIFY(historyWindows(*m_form).isEmpty());

        m_form->chooseSavePath = [this](QWidget *, const QString &) { return m_files.filePath(u"kurlar.csv"_qs); };
        m_form->commands()->saveAs->trigger();
        QVERIFY(QFile::exists(m_files.filePath(u"kurlar.csv"_qs)));
        QVERIFY(QFile::remove(m_files.filePath(u"kurlar.csv"_qs)));
        m_form->commands()->copyRow->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(u"USD\t"_qs));
        QCOMPARE(m_shown.size(), 1);
    }

    // The real modules, from the build's module folder: each is mapped at its command's first use
    // and not before, with the library it brings; the history window it opens is the module's,
    // with its chart, and the workbook is one.
    void loadedOnFirstUse()
    {
        QVERIFY(!mappedFiles().contains(moduleFile("libselvoran-history.so")));
        QVERIFY(!mappedFiles().contains(moduleFile("libselvoran-xlsx.so")));
        run(Command::History);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.texts().join(u'\n')));
        const QList<QWidget *> windows = historyWindows(*m_form);
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.constFirst()->isVisible());
        QCOMPARE(windows.constFirst()->windowTitle(), u"Geçmiş — USD ABD DOLARI"_qs);
        const QList<QWidget *> parts = windows.constFirst()->findChildren<QWidget *>();
        QVERIFY(std::any_of(parts.begin(), parts.end(), [](QWidget *part) { return part->inherits("QChartView"); }));
        QVERIFY(mappedFiles().contains(moduleFile("libselvoran-history.so")));
        QVERIFY(!mappedFile(u"libQt6Charts"_qs).isEmpty());
        QVERIFY(mappedFile(u"libxlsxwriter"_qs).isEmpty());

        run(Command::Workbook);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.texts().join(u'\n')));
        QFile saved(savedPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.read(4), QByteArray("PK\x03\x04"));
        QVERIFY(mappedFiles().contains(moduleFile("libselvoran-xlsx.so")));
        QVERIFY(!mappedFile(u"libxlsxwriter"_qs).isEmpty());
    }
};

SELVORAN_QTEST_MAIN(TestModules)

#include "tst_modules.moc"
