// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's commands without a button, headless: the grid's context menu with the copy, save
// and bulletin commands and their shortcuts, the row's history and converter from the URL box,
// the focus given back after a message box, the whole table on the clipboard and in a CSV file
// in both locales (the file name asked of a stand-in for the file dialog), and the calendar that
// the URL box's context menu and Ctrl+D open, whose pick is fetched from a loopback archive.
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/startup.h"
#include "converter/converterwindow.h"
#include "history/historymodule.h"
#include "window/datepopup.h"
#include "main/mainunit.h"
#include "rates/ratesaddress.h"
#include "main/savedialog.h"
#include "window/windowcommands.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"
#include "support/fixtures.h"
#include "support/httpserver.h"
#include "support/qtestmain.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

using testsupport::HttpServer;
using testsupport::ShownErrors;

namespace {

// USD; GBP without banknote rates; JPY per 100, its name one a spreadsheet would take for a formula.
const std::string kDocument = testsupport::readFixture("three-currencies.xml");

// A window with the three currencies' rows and a store in `store`, whose archive never answers.
std::unique_ptr<TSelvoranForm> offlineForm(const QTemporaryDir &store)
{
    auto form = windowtest::quietForm();
    form->setStorePath(store.filePath(u"bulletins.sqlite"_qs));
    form->setArchiveBaseURL(u"https://127.0.0.1:1/kurlar/"_qs); // nothing answers there
    form->setMarksAskArchive(false);
    form->LoadRates(kDocument);
    return form;
}

QStringList texts(const QMenu &menu)
{
    QStringList list;
    for (const QAction *action : menu.actions())
        list << (action->isSeparator() ? u"|"_qs : action->text() + u'\t' + action->shortcut().toString());
    return list;
}

} // namespace

class TestWindowCommands : public QObject
{
    Q_OBJECT

private:
    ShownErrors m_shown;

    static std::unique_ptr<TSelvoranForm> quietForm() { return windowtest::quietForm(); }
    static bool showAndActivate(TSelvoranForm &form) { return windowtest::showAndActivate(form); }
    static void closePopups()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<DatePopup *>(window))
                window->close();
        }
    }
    // The calendar the window opened, once it is the active window.
    static DatePopup *activeCalendar(const TSelvoranForm &form)
    {
        auto *popup = form.findChild<DatePopup *>();
        return popup && popup->isVisible() && popup->isActiveWindow() ? popup : nullptr;
    }

private slots:
    void init()
    {
        m_shown.clear();
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanup() { closePopups(); }

    // A right click on the grid opens its menu, which shows each command with its shortcut, the
    // ways to other bulletins too (the same actions as their shortcuts); the table's commands wait
    // for rows.
    void gridMenu()
    {
        auto form = quietForm();
        QVERIFY(showAndActivate(*form));
        WindowCommands *commands = form->commands();
        for (const QAction *action : {commands->copyRow, commands->copyAll, commands->saveAs, commands->convert, commands->history})
            QVERIFY(!action->isEnabled());
        form->LoadRates(kDocument);
        for (const QAction *action : {commands->copyRow, commands->copyAll, commands->saveAs, commands->convert, commands->history})
            QVERIFY(action->isEnabled());

        QWidget *viewport = form->DBGridKurlar->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 30), viewport->mapToGlobal(QPoint(40, 30)));
        QApplication::sendEvent(viewport, &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), u"GridMenu"_qs);
        QCOMPARE(texts(*menu), (QStringList{u"Satırı kopyala\tCtrl+C"_qs, u"Tümünü kopyala\tCtrl+Shift+C"_qs, u"|"_qs,
                                            u"Farklı kaydet…\tCtrl+S"_qs, u"|"_qs, u"Geçmiş…\tCtrl+H"_qs,
                                            u"Çevir…\tCtrl+K"_qs, u"Bildirimde göster\t"_qs, u"|"_qs,
                                            u"Önceki bülten\tAlt+Left"_qs,
                                            u"Sonraki bülten\tAlt+Right"_qs, u"Tarih seç…\tCtrl+D"_qs}));
        for (const QAction *action : menu->actions())
            QVERIFY(action->isSeparator() || action->isShortcutVisibleInContextMenu());
        const QList<QAction *> steps = menu->actions().mid(9);
        QCOMPARE(steps, (QList<QAction *>{commands->previousBulletin, commands->nextBulletin, commands->pickDate}));
        for (const QAction *action : steps)
            QVERIFY(action->isEnabled());
        menu->close();
        QVERIFY(!QApplication::activePopupWidget());

        // "Bildirimde göster" is checked on the currencies the notification names, and the user's
        // click adds or drops the current row's.
        QVERIFY(commands->notice->isChecked()); // USD
        form->CDSKurlar.last();                 // JPY
        QVERIFY(!commands->notice->isChecked());
        commands->notice->trigger();
        QCOMPARE(TSelvoranForm::noticeCurrencies(), (QStringList{u"USD"_qs, u"EUR"_qs, u"JPY"_qs}));
        form->CDSKurlar.first();
        QVERIFY(commands->notice->isChecked());
        commands->notice->trigger();
        QCOMPARE(TSelvoranForm::noticeCurrencies(), (QStringList{u"EUR"_qs, u"JPY"_qs}));
        form->CDSKurlar.last();
        commands->notice->trigger();
        form->CDSKurlar.first();
        commands->notice->trigger();
        QCOMPARE(TSelvoranForm::noticeCurrencies(), (QStringList{u"EUR"_qs, u"USD"_qs}));
    }

    void rowCommandsFromTheURLBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+H: the history") << int(Qt::Key_H);
        QTest::newRow("Ctrl+K: the converter") << int(Qt::Key_K);
    }
    // The current row's history and converter open from the URL box too, for that row, and the
    // box's text and cursor stay as they were.
    void rowCommandsFromTheURLBox()
    {
        QFETCH(int, key);
        QTemporaryDir store;
        QVERIFY(store.isValid());
        auto form = offlineForm(store);
        QVERIFY(showAndActivate(*form));
        form->CDSKurlar.last(); // JPY
        form->EditURL->setFocus();
        form->EditURL->setCursorPosition(5);
        const QString url = form->EditURL->text();

        QTest::keyClick(form->EditURL, Qt::Key(key), Qt::ControlModifier);
        if (key == Qt::Key_H) {
            const QList<QWidget *> windows = historyWindows(*form);
            QCOMPARE(windows.size(), 1);
            QVERIFY2(windows.first()->windowTitle().startsWith(u"Geçmiş — JPY "_qs),
                     qPrintable(windows.first()->windowTitle()));
            QVERIFY(windows.first()->isVisible());
            windows.first()->close();
        } else {
            QVERIFY(form->converter() && form->converter()->isVisible());
            QCOMPARE(form->converter()->fromBox->currentData().toString(), u"JPY"_qs);
            form->converter()->close();
        }
        QCOMPARE(form->EditURL->text(), url);
        QCOMPARE(form->EditURL->cursorPosition(), 5);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    void focusComesBackAfterAMessage_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("Alt+Left in the grid") << u"DBGridKurlar"_qs;
        QTest::newRow("Enter in the URL box") << u"EditURL"_qs;
    }
    // A fetch that fails says so in a message box (a real one here, closed by the test once it is
    // up); when it closes, the focus is back where it was before the box, ready for the next key.
    void focusComesBackAfterAMessage()
    {
        QFETCH(QString, from);
        QTemporaryDir store;
        QVERIFY(store.isValid());
        auto form = offlineForm(store);
        QVERIFY(showAndActivate(*form));
        auto *start = form->findChild<QWidget *>(from);
        QVERIFY(start);
        start->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), start);

        const platform::ui::ErrorSinkScope boxes{platform::ui::ErrorSink()}; // the real box
        QString message;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                message = box->text();
                box->accept();
            }
        });
        closer.start();
        if (start == form->EditURL) {
            form->EditURL->setText(u"01.10.2026"_qs);
            QTest::keyClick(form->EditURL, Qt::Key_Return);
        } else {
            QTest::keyClick(start, Qt::Key_Left, Qt::AltModifier);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 20000);
        closer.stop();
        QCOMPARE(message, u"Bağlantı sırasında hata oluştu!"_qs);
        QTRY_VERIFY(!form->fetchUnderWay());
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QVERIFY(form->isActiveWindow());
    }

    // "Tümünü kopyala" puts the table as shown on the clipboard, titles first and the bulletin
    // last; "Farklı kaydet…" writes the CSV under the name chosen, the bulletin's day suggested.
    void copyAllAndSave_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("tr_TR") << QLocale(QLocale::Turkish, QLocale::Turkey)
                               << u"Döviz Kodu\tBirim\tDöviz Cinsi\tDöviz Alış\tDöviz Satış\tEfektif Alış\tEfektif Satış\n"
                                  "USD\t1\tABD DOLARI\t48,9008\t48,9889\t48,8665\t49,0623\n"
                                  "GBP\t1\tİNGİLİZ STERLİNİ\t1.234,5678\t1.240,1000\t\t\n"
                                  "JPY\t100\t'=1+1\t32,5000\t32,7158\t32,3926\t32,9294\n"
                                  "Bülten: 02.10.2026 (2026/186)\n"_qs
                               << QByteArray("\xEF\xBB\xBF"
                                             "D\xC3\xB6viz Kodu;Birim;D\xC3\xB6viz Cinsi;D\xC3\xB6viz Al\xC4\xB1\xC5\x9F;"
                                             "D\xC3\xB6viz Sat\xC4\xB1\xC5\x9F;Efektif Al\xC4\xB1\xC5\x9F;"
                                             "Efektif Sat\xC4\xB1\xC5\x9F\r\n"
                                             "USD;1;ABD DOLARI;48,9008;48,9889;48,8665;49,0623\r\n"
                                             "GBP;1;\xC4\xB0NG\xC4\xB0L\xC4\xB0Z STERL\xC4\xB0N\xC4\xB0;"
                                             "1.234,5678;1.240,1000;;\r\n"
                                             "JPY;100;'=1+1;32,5000;32,7158;32,3926;32,9294\r\n");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << u"Döviz Kodu\tBirim\tDöviz Cinsi\tDöviz Alış\tDöviz Satış\tEfektif Alış\tEfektif Satış\n"
                                  "USD\t1\tABD DOLARI\t48.9008\t48.9889\t48.8665\t49.0623\n"
                                  "GBP\t1\tİNGİLİZ STERLİNİ\t1,234.5678\t1,240.1000\t\t\n"
                                  "JPY\t100\t'=1+1\t32.5000\t32.7158\t32.3926\t32.9294\n"
                                  "Bülten: 02.10.2026 (2026/186)\n"_qs
                               << QByteArray("\xEF\xBB\xBF"
                                             "D\xC3\xB6viz Kodu,Birim,D\xC3\xB6viz Cinsi,D\xC3\xB6viz Al\xC4\xB1\xC5\x9F,"
                                             "D\xC3\xB6viz Sat\xC4\xB1\xC5\x9F,Efektif Al\xC4\xB1\xC5\x9F,"
                                             "Efektif Sat\xC4\xB1\xC5\x9F\r\n"
                                             "USD,1,ABD DOLARI,48.9008,48.9889,48.8665,49.0623\r\n"
                                             "GBP,1,\xC4\xB0NG\xC4\xB0L\xC4\xB0Z STERL\xC4\xB0N\xC4\xB0,"
                                             "\"1,234.5678\",\"1,240.1000\",,\r\n"
                                             "JPY,100,'=1+1,32.5000,32.7158,32.3926,32.9294\r\n");
    }
    void copyAllAndSave()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, clipboard);
        QFETCH(QByteArray, csv);
        QLocale::setDefault(locale);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto form = quietForm();
        QVERIFY(showAndActivate(*form));
        form->LoadRates(kDocument);

        // From anywhere in the window: here the URL box, which has the focus.
        QGuiApplication::clipboard()->clear();
        form->EditURL->setFocus();
        QTest::keyClick(form->EditURL, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);

        QString suggested;
        const QString path = folder.filePath(u"kurlar.csv"_qs);
        form->chooseSavePath = [&](QWidget *parent, const QString &offered) {
            [&] { QCOMPARE(parent, form.get()); }();
            suggested = offered;
            return path;
        };
        QTest::keyClick(form->DBGridKurlar, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(QFileInfo(suggested).fileName(), u"kurlar-2026-10-02.csv"_qs);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), csv);
        QCOMPARE(m_shown.texts(), QStringList());
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    // No name chosen, nothing written; a save that fails names the file through the error display
    // and leaves nothing behind.
    void saveCancelledOrFailed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto form = quietForm();
        form->LoadRates(kDocument);
        form->chooseSavePath = [](QWidget *, const QString &) { return QString(); };
        form->commands()->saveAs->trigger();
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        const QString missing = folder.filePath(u"yok/kurlar.csv"_qs);
        form->chooseSavePath = [&](QWidget *, const QString &) { return missing; };
        form->commands()->saveAs->trigger();
        QCOMPARE(m_shown.texts(), QStringList{u"Dosya kaydedilemedi: %1."_qs.arg(missing)});
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // The save dialog starts in the documents folder, then in the folder saved into last, with the
    // format used last; a .xlsx name saves a workbook. What is remembered lives in the run's own
    // settings folder (qtestMain), the documents folder under a temporary home.
    void saveStartsWhereTheLastSaveWent()
    {
        QSettings(u"Selvoran"_qs, u"Selvoran"_qs).clear();
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
        const QString documents = QDir(home.path()).filePath(u"Documents"_qs);

        auto form = quietForm();
        form->LoadRates(kDocument);
        QStringList offered;
        QString answer;
        form->chooseSavePath = [&](QWidget *, const QString &suggested) {
            offered.append(suggested);
            return answer;
        };
        form->commands()->saveAs->trigger(); // cancelled
        QCOMPARE(offered.last(), documents + u"/kurlar-2026-10-02.csv"_qs);

        auto other = std::make_unique<QTemporaryDir>();
        QVERIFY(other->isValid());
        answer = other->filePath(u"tablo.xlsx"_qs);
        form->commands()->saveAs->trigger();
        QFile workbook(answer);
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        QVERIFY(workbook.readAll().startsWith("PK\x03\x04"));
        form->commands()->saveAs->trigger();
        QCOMPARE(offered.last(), other->path() + u"/kurlar-2026-10-02.xlsx"_qs);

        // A save that fails is not remembered.
        const QString missing = other->filePath(u"yok/kurlar.csv"_qs);
        answer = missing;
        form->commands()->saveAs->trigger();
        QCOMPARE(m_shown.texts().size(), 1);
        m_shown.clear();
        answer.clear();
        form->commands()->saveAs->trigger();
        QCOMPARE(offered.last(), other->path() + u"/kurlar-2026-10-02.xlsx"_qs);

        // A folder that is gone gives way to the documents folder.
        other.reset();
        form->commands()->saveAs->trigger();
        QCOMPARE(offered.last(), documents + u"/kurlar-2026-10-02.xlsx"_qs);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // The save dialog offers CSV and the workbook, starts at the name suggested with the filter of
    // its suffix, and choosing the other filter changes the name's suffix in the dialog itself, so
    // that the name the dialog checks before overwriting is the one saved under. Driven from a
    // timer while it runs; whatever happens, the timer closes it.
    void saveDialogKeepsTheSuffixWithTheFilter()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList filters;
        QString startName;
        QString startFilter;
        QString suffix;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            filters = dialog->nameFilters();
            startName = dialog->selectedFiles().value(0);
            startFilter = dialog->selectedNameFilter();
            // As a user's choice of the filter reaches the dialog.
            if (auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_qs)) {
                types->setCurrentIndex(1);
                emit types->activated(1);
                emit types->textActivated(types->itemText(1));
            }
            QTimer::singleShot(0, dialog, [dialog, &suffix] {
                suffix = dialog->defaultSuffix();
                // accept() is the dialog's own (protected) slot; reject() when accepting did not close it.
                QMetaObject::invokeMethod(dialog, "accept");
                if (dialog->isVisible())
                    dialog->reject();
            });
        });
        const QString chosen = askSavePath(nullptr, folder.filePath(u"kurlar-2026-10-02.csv"_qs));
        QCOMPARE(filters, (QStringList{u"CSV dosyaları (*.csv)"_qs, u"Excel çalışma kitabı (*.xlsx)"_qs,
                                       u"Tüm dosyalar (*)"_qs}));
        QCOMPARE(startName, folder.filePath(u"kurlar-2026-10-02.csv"_qs));
        QCOMPARE(startFilter, u"CSV dosyaları (*.csv)"_qs);
        QCOMPARE(chosen, folder.filePath(u"kurlar-2026-10-02.xlsx"_qs));
        QCOMPARE(suffix, u"xlsx"_qs); // a name typed without one gets the filter's
    }

    // Ctrl+D, in the URL box too, and "Tarih seç…" in the box's menu open a Turkish calendar, weeks
    // from Monday, the archive's days up to today, on the day in the box. A day picked goes into
    // the box and is fetched; Esc closes it and fetches nothing.
    void calendarPicksADayToFetch()
    {
        windowtest::TrustedArchive archive;
        const QDate friday(2026, 9, 25);
        archive.route(archiveURL(friday, u"/kurlar/"_qs).toStdString(), [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"(<Tarih_Date Tarih="25.09.2026" Bulten_No="2026/180"><Currency CurrencyCode="USD">)"
                            R"(<Unit>1</Unit><ForexBuying>48.1</ForexBuying></Currency></Tarih_Date>)",
                            "text/xml");
        });
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        auto form = quietForm();
        form->setMarksAskArchive(false); // the requests counted are the fetch's own
        form->setArchiveBaseURL(QString::fromStdString(archive.url("/kurlar/")));
        form->setStorePath(cache.filePath(u"bulletins.sqlite"_qs));
        QVERIFY(showAndActivate(*form));

        form->EditURL->setText(u"27.09.2026"_qs);
        form->EditURL->setFocus();
        QTest::keyClick(form->EditURL, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(activeCalendar(*form));
        DatePopup *popup = activeCalendar(*form);
        QVERIFY(popup->isWindow());
        QCOMPARE(QApplication::focusWidget()->parentWidget(), popup->calendar());
        QCalendarWidget *calendar = popup->calendar();
        QCOMPARE(calendar->selectedDate(), QDate(2026, 9, 27));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->minimumDate(), QDate(1996, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_qs);
        QVERIFY(month);
        QCOMPARE(month->text(), u"Eylül"_qs);
        QVERIFY(popup->geometry().top() >= form->EditURL->mapToGlobal(QPoint(0, form->EditURL->height())).y());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form->findChild<DatePopup *>());
        QTRY_VERIFY(form->isActiveWindow());
        QVERIFY(!form->fetchUnderWay());
        QCOMPARE(archive.requests().size(), std::size_t{0});

        // The URL box's own menu ends with the calendar.
        QMenu *menu = form->commands()->openURLBoxMenu(QPoint(5, 5));
        QVERIFY(menu->actions().size() > 2);
        QCOMPARE(texts(*menu).last(), u"Tarih seç…\tCtrl+D"_qs);
        QVERIFY(menu->actions().last()->isShortcutVisibleInContextMenu());
        menu->actions().last()->trigger();
        menu->close();
        QTRY_VERIFY(activeCalendar(*form));
        popup = activeCalendar(*form);

        // Going to another window closes it, as a click outside a popup does.
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTRY_VERIFY(!form->findChild<DatePopup *>());
        QVERIFY(!form->fetchUnderWay());
        elsewhere.close();
        QVERIFY(showAndActivate(*form));
        QTest::keyClick(form->EditURL, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(activeCalendar(*form));
        popup = activeCalendar(*form);

        // Two days back with the keyboard, then Enter.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(popup->calendar()->selectedDate(), friday);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!form->findChild<DatePopup *>());
        QCOMPARE(form->EditURL->text(), u"25.09.2026"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 20000);
        QCOMPARE(m_shown.texts(), QStringList());
        QCOMPARE(form->LabelBulletin->text(), u"Bülten: 25.09.2026 (2026/180)"_qs);
        QCOMPARE(archive.requests().size(), std::size_t{1});
    }
};

SELVORAN_QTEST_MAIN(TestWindowCommands, setUpApplication)

#include "tst_windowcommands.moc"
