// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A currency's history in its own window, headless, against a loopback stand-in for the bank's
// archive (https, generated bulletins for every weekday): opening it from the main window, the
// days it asks for and how many at once, a second opening that asks nothing, Esc in the middle,
// a day that fails, the figures of a known series, the table and the chart in step, the keyboard,
// the copy, the CSV, the chart saved as PNG and SVG, and the chart in light and dark palettes.
#include <algorithm>
#include <chrono>
#include <thread>
#include <csignal>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractAxis>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "app/startup.h"
#include "rates/bulletindate.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "history/historychart.h"
#include "bulletins/historyfetch.h"
#include "history/historymodule.h"
#include "history/historywindow.h"
#include "main/mainunit.h"
#include "rates/ratechange.h"
#include "export/rateexport.h"
#include "window/windowcommands.h"
#include "platform/module/module.h"
#include "platform/net/net.h"
#include "platform/sql/database.h"
#include "platform/ui/contrast.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/statuslabel.h"
#include "support/archiveserver.h"
#include "support/certificates.h"
#include "support/childprocess.h"
#include "support/palettes.h"
#include "support/qtestmain.h"
#include "support/rows.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

using namespace std::chrono_literals;
using testsupport::ArchiveServer;
using testsupport::ShownErrors;
using testsupport::TestCertificates;

#ifndef SELVORAN_READ_XLSX
#error "SELVORAN_READ_XLSX must name the workbook reader script"
#endif

#ifndef SELVORAN_HISTORYFETCHER
#error "SELVORAN_HISTORYFETCHER must name the helper that fetches a range in a process of its own"
#endif

namespace {

const QDate kToday = QDate::currentDate();

// The weekdays from `from` to today: the days a history of that range asks for on an empty store.
std::vector<QDate> weekdaysFrom(QDate from)
{
    std::vector<QDate> days;
    for (QDate day = from; day <= kToday; day = day.addDays(1)) {
        if (day.dayOfWeek() <= Qt::Friday)
            days.push_back(day);
    }
    return days;
}

// The weekday `n` weekdays before today (0: the last weekday up to today).
QDate weekdayBack(int n)
{
    QDate day = kToday;
    for (int found = -1;; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= Qt::Friday && ++found == n)
            return day;
    }
}

std::vector<QDate> sorted(std::vector<QDate> days)
{
    std::sort(days.begin(), days.end());
    return days;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private:
    ShownErrors m_shown;
    std::unique_ptr<ArchiveServer> m_archive;
    std::unique_ptr<QTemporaryDir> m_storeFolder;
    std::unique_ptr<TSelvoranForm> m_form;

    QString storePath() const { return m_storeFolder->filePath(QStringLiteral("bulletins.sqlite")); }

    // The main window on the test's store and archive, showing today's rows (USD first).
    void makeForm()
    {
        m_form = windowtest::quietForm();
        m_form->setStorePath(storePath());
        m_form->setMarksAskArchive(false);
        m_form->setArchiveBaseURL(m_archive->base());
        m_form->LoadRates(ArchiveServer::bulletinOf(weekdayBack(0)));
    }
    // A history window of USD from the main window, through Ctrl+H on the grid.
    HistoryWindow *openUsd()
    {
        if (!windowtest::showAndActivate(*m_form))
            return nullptr;
        m_form->DBGridKurlar->setFocus();
        QTest::keyClick(m_form->DBGridKurlar, Qt::Key_H, Qt::ControlModifier);
        const QList<HistoryWindow *> windows = m_form->findChildren<HistoryWindow *>();
        return windows.isEmpty() ? nullptr : windows.last();
    }
    // A history window of the currency `code`, from its row of the main window's grid.
    HistoryWindow *openCurrency(const QString &code)
    {
        if (!windowtest::showAndActivate(*m_form))
            return nullptr;
        for (int row = 0; row < m_form->DSKurlar.rowCount(); ++row) {
            if (m_form->DSKurlar.index(row, 0).data().toString() == code) {
                m_form->DBGridKurlar->setCurrentIndex(m_form->DSKurlar.index(row, 0));
                m_form->DBGridKurlar->setFocus();
                QTest::keyClick(m_form->DBGridKurlar, Qt::Key_H, Qt::ControlModifier);
                const QList<HistoryWindow *> windows = m_form->findChildren<HistoryWindow *>();
                return windows.isEmpty() || windows.last()->code() != code.toStdString() ? nullptr : windows.last();
            }
        }
        return nullptr;
    }
    static void settle(HistoryWindow &window)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!window.fetching(), 30000);
    }
    // What the store holds from `from` to today, once everything handed to the keeper is written.
    std::vector<DayKept> kept(QDate from) const
    {
        m_form->keeper()->waitUntilWritten();
        return BulletinStore(storePath()).daysKept(from, kToday);
    }
    // The table's values in a column, newest first.
    static QStringList column(HistoryWindow &window, int column)
    {
        return testsupport::columnTexts(*window.HistoryGrid->model(), column);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestCertificates::get().ready(), "openssl could not make the test certificates");
        platform::net::addCaCertificateForTesting(TestCertificates::get().caFile());
        // The window's code is linked in, for its classes to be looked at: the main window opens
        // it from here instead of loading the module (test_modules loads the real one).
        platform::module::provideForTesting(kHistoryModuleFile, selvoran_history_module());
    }
    void cleanupTestCase()
    {
        platform::module::provideForTesting(kHistoryModuleFile, nullptr);
        platform::net::addCaCertificateForTesting("");
    }
    void init()
    {
        m_shown.clear();
        m_archive = std::make_unique<ArchiveServer>(5ms);
        m_storeFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_storeFolder->isValid());
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QApplication::setPalette(testsupport::lightPalette());
        QSettings(u"Selvoran"_qs, u"Selvoran"_qs).remove(u"history"_qs); // what an earlier window left
        makeForm();
    }
    void cleanup()
    {
        m_form.reset(); // its history windows and their exchanges go first
        m_archive.reset();
        m_storeFolder.reset();
    }

    // Ctrl+H, the grid's menu and a double click each open the current row's history in a window
    // of its own, titled after the currency; more than one may be open.
    void opensFromTheGrid()
    {
        HistoryWindow *first = openUsd();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), u"Geçmiş — USD ABD DOLARI"_qs);
        QVERIFY(first->isWindow());
        QCOMPARE(first->RangeBox->currentText(), u"1 ay"_qs);
        QCOMPARE(first->KindBox->currentText(), u"Döviz Satış"_qs);
        QCOMPARE(first->RangeBox->count(), 7);
        QCOMPARE(first->RangeBox->itemText(5), u"1996'dan bu yana"_qs);

        QMenu *menu = m_form->commands()->openGridMenu(QPoint(5, 5));
        QAction *history = m_form->commands()->history;
        QVERIFY(menu->actions().contains(history));
        QCOMPARE(history->text(), u"Geçmiş…"_qs);
        history->trigger();
        menu->close();
        QVERIFY(windowtest::showAndActivate(*m_form));
        const QRect cell = m_form->DBGridKurlar->visualRect(m_form->DSKurlar.index(3, 0)); // EUR
        QSignalSpy doubleClicked(m_form->DBGridKurlar, &QAbstractItemView::doubleClicked);
        QTest::mouseClick(m_form->DBGridKurlar->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(m_form->DBGridKurlar->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(doubleClicked.size(), 1);
        const QList<HistoryWindow *> windows = m_form->findChildren<HistoryWindow *>();
        QCOMPARE(windows.size(), 3);
        QCOMPARE(windows.last()->windowTitle(), u"Geçmiş — EUR EURO"_qs);
        for (HistoryWindow *window : windows)
            settle(*window);
    }

    // The range is asked of the archive weekday by weekday, never more than four at once over
    // kept-alive connections; the table holds one row per bulletin day, newest first, as the main
    // grid shows rates; what came is kept, so a second opening asks nothing.
    void aRangeAsksEachWeekdayOnce()
    {
        const QDate month = kToday.addMonths(-1);
        const QDate from = kToday.addMonths(-3);
        const QDate holiday = weekdayBack(30);
        m_archive->setHolidays({holiday});
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        QCOMPARE(sorted(m_archive->daysAsked()), weekdaysFrom(month));

        // Three months: only the weekdays the store knows nothing of, each once.
        const std::size_t before = m_archive->daysAsked().size();
        QSignalSpy settled(window, &HistoryWindow::settled);
        window->RangeBox->setCurrentIndex(int(HistoryRange::ThreeMonths));
        emit window->RangeBox->activated(int(HistoryRange::ThreeMonths));
        QCOMPARE(window->StartEdit->date(), from);
        QCOMPARE(window->EndEdit->date(), kToday);
        settle(*window);
        QCOMPARE(settled.size(), 1);
        const std::vector<QDate> all = m_archive->daysAsked();
        std::vector<QDate> expected;
        for (QDate day : weekdaysFrom(from)) {
            if (day < month)
                expected.push_back(day);
        }
        QCOMPARE(sorted(std::vector<QDate>(all.begin() + qsizetype(before), all.end())), expected);
        QVERIFY2(m_archive->mostAtOnce() <= HistoryFetch::kConcurrency, qPrintable(QString::number(m_archive->mostAtOnce())));
        QVERIFY2(m_archive->connections() <= std::size_t{2 * HistoryFetch::kConcurrency},
                 qPrintable(QString::number(m_archive->connections())));

        expected = weekdaysFrom(from);
        expected.erase(std::find(expected.begin(), expected.end(), holiday));
        QCOMPARE(window->HistoryGrid->model()->rowCount(), int(expected.size()));
        QCOMPARE(column(*window, 0).first(), dateText(expected.back()));
        QCOMPARE(column(*window, 0).last(), dateText(expected.front()));
        QCOMPARE(column(*window, 3).first(), rateText(ArchiveServer::rateOf(expected.back(), "USD", 1)));
        QCOMPARE(window->HistoryStatus->text(), QString());
        QVERIFY(!window->FetchProgress->isVisible());
        QCOMPARE(m_shown.texts(), QStringList());

        // Kept: every weekday's bulletin, and the holiday as a day without one.
        const std::vector<DayKept> store = kept(from);
        for (QDate day = from; day <= kToday; day = day.addDays(1)) {
            const DayKept expectedKept = day == holiday              ? DayKept::NoBulletin
                                         : day.dayOfWeek() <= Qt::Friday ? DayKept::Bulletin
                                                                         : DayKept::Unknown;
            QCOMPARE(store[std::size_t(from.daysTo(day))], expectedKept);
        }

        // A second opening of the same range: the rows from the store, no request.
        const std::size_t asked = m_archive->daysAsked().size();
        HistoryWindow *again = openUsd();
        again->showRange(from, kToday);
        settle(*again);
        QCOMPARE(m_archive->daysAsked().size(), asked);
        QCOMPARE(column(*again, 0), column(*window, 0));
        QCOMPARE(column(*again, 5), column(*window, 5));
    }

    // Two windows fetching at once share the four exchanges: no more are ever under way, and both
    // get every day.
    void windowsShareTheFourExchanges()
    {
        m_archive->hold();
        HistoryWindow *first = openUsd();
        QVERIFY(first);
        QTRY_COMPARE(m_archive->underWay(), HistoryFetch::kConcurrency);
        HistoryWindow *second = openUsd();
        QVERIFY(second && second != first);
        QVERIFY(second->fetching());
        QTest::qWait(300); // time for a fifth exchange to reach the server, were one let through
        QCOMPARE(m_archive->underWay(), HistoryFetch::kConcurrency);
        m_archive->release();
        settle(*first);
        settle(*second);
        QVERIFY2(m_archive->mostAtOnce() <= HistoryFetch::kConcurrency, qPrintable(QString::number(m_archive->mostAtOnce())));
        QCOMPARE(first->HistoryGrid->model()->rowCount(), int(weekdaysFrom(kToday.addMonths(-1)).size()));
        QCOMPARE(column(*second, 0), column(*first, 0));
    }

    // The count of days in Turkish, thousands grouped with a dot: "0 / 1.305 gün".
    void progressCountsInThousands()
    {
        m_archive->hold();
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        window->RangeBox->setCurrentIndex(int(HistoryRange::FiveYears));
        emit window->RangeBox->activated(int(HistoryRange::FiveYears));
        QTRY_VERIFY(window->FetchProgress->isVisible());
        const int days = int(weekdaysFrom(rangeStart(HistoryRange::FiveYears, kToday)).size());
        QVERIFY(days >= 1000);
        QTRY_COMPARE(window->FetchProgress->text(),
                     u"0 / %1.%2 gün"_qs.arg(days / 1000).arg(days % 1000, 3, 10, QLatin1Char('0')));
        window->close();
        m_archive->release();
    }

    // The days that came before Esc are shown, however busy the window's thread was: the table
    // holds as many days as the line says came.
    void escShowsWhatCame()
    {
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window); // the month
        const int month = window->HistoryGrid->model()->rowCount();
        const std::size_t asked = m_archive->daysAsked().size();
        m_archive->hold();
        window->RangeBox->setCurrentIndex(int(HistoryRange::Year));
        emit window->RangeBox->activated(int(HistoryRange::Year));
        QVERIFY(window->fetching());
        // Some days answered while no event is handled, then every exchange held again.
        const QDeadlineTimer deadline(30000);
        m_archive->release();
        while (m_archive->daysAsked().size() < asked + 12 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_archive->hold();
        while (m_archive->underWay() < HistoryFetch::kConcurrency && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QVERIFY(!deadline.hasExpired());
        window->stopFetching();
        const QRegularExpressionMatch stopped =
            QRegularExpression(u"^Durduruldu: (\\d+) / [\\d.]+ gün alındı\\.$"_qs).match(window->HistoryStatus->text());
        QVERIFY2(stopped.hasMatch(), qPrintable(window->HistoryStatus->text()));
        QVERIFY(stopped.captured(1).toInt() >= 8);
        QCOMPARE(window->HistoryGrid->model()->rowCount(), month + stopped.captured(1).toInt());
        m_archive->release();
    }

    // Esc stops the fetching at once, mid-range: the exchanges under way are broken off, nothing
    // more is asked, what arrived stays in the store, and the next opening asks only the rest.
    void escStopsMidRange()
    {
        HistoryWindow *window = openUsd();
        settle(*window); // the month
        m_archive->hold();
        window->RangeBox->setCurrentIndex(int(HistoryRange::Year));
        emit window->RangeBox->activated(int(HistoryRange::Year));
        QVERIFY(window->fetching());
        QTRY_COMPARE(m_archive->underWay(), HistoryFetch::kConcurrency);
        QTRY_VERIFY(window->FetchProgress->isVisible());
        QCOMPARE(window->FetchProgress->text(),
                 u"0 / %1 gün"_qs.arg(QLocale().toString(int(weekdaysFrom(kToday.addYears(-1)).size()
                                                            - weekdaysFrom(kToday.addMonths(-1)).size()))));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->RangeBox, Qt::Key_Escape);
        QVERIFY(!window->fetching());
        QVERIFY(!window->FetchProgress->isVisible());
        QVERIFY(window->HistoryStatus->text().startsWith(u"Durduruldu: "_qs));
        const std::size_t askedAtEsc = m_archive->daysAsked().size();
        m_archive->release();
        QTRY_COMPARE(m_archive->underWay(), 0);
        QTest::qWait(50);
        QCOMPARE(m_archive->daysAsked().size(), askedAtEsc);

        // The month came before Esc and is kept; the next opening of the year asks for the rest.
        std::set<QDate> keptDays;
        const std::vector<DayKept> store = kept(kToday.addYears(-1));
        for (std::size_t i = 0; i < store.size(); ++i) {
            if (store[i] != DayKept::Unknown)
                keptDays.insert(kToday.addYears(-1).addDays(qint64(i)));
        }
        QVERIFY(keptDays.size() >= weekdaysFrom(kToday.addMonths(-1)).size());
        const std::size_t before = m_archive->daysAsked().size();
        window->showRange(kToday.addYears(-1), kToday);
        settle(*window);
        const std::vector<QDate> all = m_archive->daysAsked();
        std::vector<QDate> rest(all.begin() + qsizetype(before), all.end());
        std::vector<QDate> expected;
        for (QDate day : weekdaysFrom(kToday.addYears(-1))) {
            if (!keptDays.count(day))
                expected.push_back(day);
        }
        QCOMPARE(sorted(rest), expected);
    }

    // A day that fails is a gap in the line and missing from the table; one line says so; it is
    // not kept, and the next opening asks for it alone.
    void aFailingDayIsAGapAskedAgain()
    {
        const QDate failing = weekdayBack(7);
        m_archive->setFailing({failing});
        HistoryWindow *window = openUsd();
        settle(*window);
        QCOMPARE(window->HistoryStatus->text(), u"1 gün alınamadı; bir dahaki açılışta yeniden denenecek."_qs);
        QCOMPARE(window->Chart->partCount(), 2);
        QVERIFY(!column(*window, 0).contains(dateText(failing)));
        QCOMPARE(kept(failing)[0], DayKept::Unknown);

        m_archive->setFailing({});
        const std::size_t before = m_archive->daysAsked().size();
        HistoryWindow *again = openUsd();
        settle(*again);
        const std::vector<QDate> all = m_archive->daysAsked();
        QCOMPARE(std::vector<QDate>(all.begin() + qsizetype(before), all.end()), std::vector<QDate>{failing});
        QCOMPARE(again->HistoryStatus->text(), QString());
        QCOMPARE(again->Chart->partCount(), 1);
        QVERIFY(column(*again, 0).contains(dateText(failing)));
    }

    // Days that could not be fetched are said in the figures line, with the days the figures do
    // cover; Yeniden dene asks for those days alone, and once they come the line is whole.
    void missingDaysAreSaidAndAskedAgain()
    {
        const std::set<QDate> failing{weekdayBack(3), weekdayBack(8)};
        m_archive->setFailing(failing);
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        window->show();
        const std::vector<QDate> days = weekdaysFrom(window->from());
        const int covered = int(days.size()) - 2;
        QCOMPARE(int(window->Chart->pointCount()), covered);
        const QString figures = window->FiguresLabel->text();
        QVERIFY2(figures.endsWith(u" · %1 günün rakamları (%2 – %3) · 2 gün eksik"_qs.arg(covered).arg(
                     dateText(days.front()), dateText(days.back()))),
                 qPrintable(figures));
        QVERIFY(figures.startsWith(u"En düşük "_qs));
        QVERIFY(window->RetryButton->isVisible());
        QCOMPARE(window->RetryButton->text(), u"Yeniden dene"_qs);

        m_archive->setFailing({});
        const std::size_t before = m_archive->daysAsked().size();
        QSignalSpy settled(window, &HistoryWindow::settled);
        QTest::mouseClick(window->RetryButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, 30000);
        const std::vector<QDate> all = m_archive->daysAsked();
        QCOMPARE(sorted(std::vector<QDate>(all.begin() + qsizetype(before), all.end())),
                 std::vector<QDate>(failing.begin(), failing.end()));
        QVERIFY(!window->FiguresLabel->text().contains(u"eksik"_qs));
        QCOMPARE(int(window->Chart->pointCount()), int(days.size()));
        QVERIFY(!window->RetryButton->isVisible());
        QCOMPARE(window->HistoryStatus->text(), QString());
    }

    // A typed day takes effect when its editing ends (Tab, Enter, or a day picked from the
    // calendar), never at a keystroke: Başlangıç 01.01.2026, Tab, Bitiş 31.03.2026, Enter.
    void typedDatesTakeEffectWhenDone()
    {
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QDate from = window->from();
        const QDate start(2026, 1, 1);
        const QDate end(2026, 3, 31);
        QVERIFY(end <= kToday);
        // The calendars are made when a box is first used, not with the window.
        QVERIFY(!window->StartEdit->findChild<QCalendarWidget *>());
        QVERIFY(!window->EndEdit->findChild<QCalendarWidget *>());

        window->StartEdit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(window->StartEdit->hasFocus());
        QSignalSpy settled(window, &HistoryWindow::settled);
        for (const QChar c : u"01.01.2026"_qs) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCOMPARE(window->from(), from); // nothing yet
            QVERIFY(!window->fetching());
        }
        QCOMPARE(window->StartEdit->date(), start);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(window->EndEdit->hasFocus());
        QCOMPARE(window->from(), start);
        QCOMPARE(window->RangeBox->currentText(), u"Özel aralık"_qs);
        for (const QChar c : u"31.03.2026"_qs)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCOMPARE(window->to(), kToday);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(window->from(), start);
        QCOMPARE(window->to(), end);
        settle(*window);
        QCOMPARE(column(*window, 0).first(), dateText(end));
        QCOMPARE(column(*window, 0).last(), dateText(start));

        // A day picked from the calendar takes effect as it is picked: the calendar opened by its
        // arrow, as a user opens it.
        QTest::mouseClick(window->EndEdit, Qt::LeftButton, {},
                          QPoint(window->EndEdit->width() - 4, window->EndEdit->height() / 2));
        QTRY_VERIFY(window->EndEdit->calendarWidget()->isVisible());
        const QDate picked(2026, 2, 27);
        window->EndEdit->calendarWidget()->setSelectedDate(picked);
        emit window->EndEdit->calendarWidget()->clicked(picked);
        QTRY_COMPARE(window->to(), picked);
        QCOMPARE(window->from(), start);
        settle(*window);
    }

    // A kind the currency has no rate of in the range (RUB's banknote buying rate) cannot be
    // chosen and says why; chosen all the same, the chart shows no values, only a message in its
    // middle, as the figures line does.
    void aKindWithoutRatesIsEmpty()
    {
        HistoryWindow *window = openCurrency(u"RUB"_qs);
        QVERIFY(window);
        settle(*window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto *kinds = qobject_cast<QStandardItemModel *>(window->KindBox->model());
        QVERIFY(kinds);
        const int banknoteBuying = window->KindBox->findText(u"Efektif Alış"_qs);
        for (int i = 0; i < window->KindBox->count(); ++i) {
            QCOMPARE(kinds->item(i)->isEnabled(), i != banknoteBuying);
            QCOMPARE(kinds->item(i)->toolTip(),
                     i == banknoteBuying ? u"Bu aralıkta RUB için Efektif Alış kuru yayımlanmamış"_qs : QString());
        }
        QCOMPARE(window->Chart->emptyText(), QString());
        QVERIFY(window->Chart->pointCount() > 0);

        window->KindBox->setCurrentIndex(banknoteBuying);
        QCOMPARE(window->Chart->pointCount(), std::size_t{0});
        QCOMPARE(window->FiguresLabel->text(), u"Bu aralıkta veri yok"_qs);
        QCOMPARE(window->Chart->emptyText(), u"Bu aralıkta veri yok"_qs);
        const QRectF plot = window->Chart->chart()->plotArea();
        const QRectF message = window->Chart->emptyTextBox();
        QVERIFY(plot.contains(message));
        QVERIFY(std::abs(message.center().x() - plot.center().x()) <= 2);
        QVERIFY(std::abs(message.center().y() - plot.center().y()) <= 2);
        for (QAbstractAxis *axis : window->Chart->chart()->axes())
            QVERIFY(!axis->labelsVisible());

        // Back to a kind with rates: its values again.
        window->KindBox->setCurrentIndex(window->KindBox->findText(u"Döviz Satış"_qs));
        QCOMPARE(window->Chart->emptyText(), QString());
        for (QAbstractAxis *axis : window->Chart->chart()->axes())
            QVERIFY(axis->labelsVisible());
    }

    // The range and the kind last chosen are the next window's: a preset, then a custom range.
    void remembersTheRangeAndKind()
    {
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        window->RangeBox->setCurrentIndex(int(HistoryRange::ThreeMonths));
        emit window->RangeBox->activated(int(HistoryRange::ThreeMonths));
        const int banknoteSelling = window->KindBox->findText(u"Efektif Satış"_qs);
        window->KindBox->setCurrentIndex(banknoteSelling);
        emit window->KindBox->activated(banknoteSelling);
        settle(*window);
        window->close();

        HistoryWindow *next = openUsd();
        QVERIFY(next);
        QCOMPARE(next->RangeBox->currentText(), u"3 ay"_qs);
        QCOMPARE(next->from(), kToday.addMonths(-3));
        QCOMPARE(next->to(), kToday);
        QCOMPARE(next->KindBox->currentText(), u"Efektif Satış"_qs);
        QCOMPARE(next->kind(), EfektifSatis);
        settle(*next);

        const QDate from = weekdayBack(12);
        const QDate to = weekdayBack(2);
        next->StartEdit->setDate(from);
        emit next->StartEdit->editingFinished();
        next->EndEdit->setDate(to);
        emit next->EndEdit->editingFinished();
        settle(*next);
        next->close();
        HistoryWindow *third = openUsd();
        QVERIFY(third);
        QCOMPARE(third->RangeBox->currentText(), u"Özel aralık"_qs);
        QCOMPARE(third->from(), from);
        QCOMPARE(third->to(), to);
        QCOMPARE(third->KindBox->currentText(), u"Efektif Satış"_qs);
        settle(*third);
    }

    // The figures line for a known series: the generated rates of the last five weekdays, for
    // each kind; the table and the chart show the same points, and the point under the pointer
    // is the table's.
    void figuresTableAndChartAgree()
    {
        HistoryWindow *window = openUsd();
        settle(*window);
        // A start day of one's own makes a custom range.
        const QDate from = weekdayBack(4);
        window->StartEdit->setDate(from);
        emit window->StartEdit->editingFinished();
        QCOMPARE(window->RangeBox->currentText(), u"Özel aralık"_qs);
        QCOMPARE(window->from(), from);
        settle(*window);
        const std::vector<QDate> days = weekdaysFrom(from);
        QCOMPARE(days.size(), std::size_t{5});
        for (int k = 0; k < 4; ++k) {
            window->KindBox->setCurrentIndex(k);
            std::vector<double> values;
            for (QDate day : days)
                values.push_back(ArchiveServer::rateOf(day, "USD", k));
            const double lowest = *std::min_element(values.begin(), values.end());
            const double highest = *std::max_element(values.begin(), values.end());
            double sum = 0;
            for (double v : values)
                sum += v;
            const double change = values.back() - values.front();
            const QString figures = u"En düşük %1 · En yüksek %2 · Ortalama %3 · İlk → son %4 (%5)"_qs.arg(
                rateText(lowest), rateText(highest), rateText(sum / 5), signedRateText(change),
                signedPercentText(change / values.front() * 100));
            QCOMPARE(window->FiguresLabel->text(), figures);
            QCOMPARE(int(window->Chart->pointCount()), window->HistoryGrid->model()->rowCount());

            // The point under the pointer is the table's value of that day and kind.
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QRectF area = window->Chart->chart()->plotArea();
            window->Chart->pointAt(window->Chart->mapFromScene(QPointF(area.right() - 1, area.center().y())));
            const QString newest = column(*window, 0).first() + u": "_qs + column(*window, 2 + k).first();
            QCOMPARE(window->Chart->pointerText(), newest);
            // The readout hides no point of the line.
            const QRectF box = window->Chart->pointerBox();
            QVERIFY(!box.isEmpty());
            for (const QPointF &point : window->Chart->pointPositions())
                QVERIFY2(!box.contains(point), qPrintable(u"%1,%2"_qs.arg(point.x()).arg(point.y())));
        }
        // Kopyala: the titles, a line per day, the figures.
        QTest::mouseClick(window->CopyButton, Qt::LeftButton);
        const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), u"USD — ABD DOLARI · Birim 1 · Efektif Satış"_qs); // the kind last shown
        QCOMPARE(lines[1], u"Tarih\tBirim\tDöviz Alış\tDöviz Satış\tEfektif Alış\tEfektif Satış"_qs);
        QCOMPARE(lines.size(), 1 + 1 + 5 + 1);
        QCOMPARE(lines.last(), window->FiguresLabel->text());
    }

    // The chart has at least half the window's height when it opens and as the window grows; the
    // splitter's handle is there to move, and where it was left is where the next window has it.
    void chartHasHalfTheHeight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("opened") << QSize();
        QTest::newRow("taller") << QSize(780, 1000);
        QTest::newRow("larger") << QSize(1400, 1200);
        QTest::newRow("smaller") << QSize(700, 450);
    }
    void chartHasHalfTheHeight()
    {
        QFETCH(QSize, size);
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (size.isValid()) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
        }
        QTRY_VERIFY2(window->Chart->height() >= window->height() / 2,
                     qPrintable(u"%1 of %2"_qs.arg(window->Chart->height()).arg(window->height())));
        QVERIFY(window->HistoryGrid->height() >= 60);
        QSplitterHandle *handle = window->HistorySplit->handle(1);
        QVERIFY(handle->isVisible());
        QVERIFY(handle->height() >= 6);

        // Dragged down by 20 pixels: the next window gives the chart the same share.
        const int before = window->Chart->height();
        const QPoint grip = handle->rect().center();
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        send(QEvent::MouseMove, grip + QPoint(0, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + QPoint(0, 20), Qt::NoButton);
        QCOMPARE(window->Chart->height(), before + 20);
        HistoryWindow *next = openUsd();
        QVERIFY(next);
        next->show();
        QVERIFY(QTest::qWaitForWindowExposed(next));
        next->resize(window->size());
        QTRY_COMPARE(next->size(), window->size());
        QTRY_VERIFY(std::abs(next->Chart->height() - window->Chart->height()) <= 2);
        settle(*window);
        settle(*next);
    }

    // The CSV of the table and the PNG of the chart, written whole; a failed save is said.
    void savesTheTableAndTheChart()
    {
        HistoryWindow *window = openUsd();
        settle(*window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTemporaryDir out;
        QString answer;
        window->choosePath = [&](QWidget *, const QString &, const QString &) { return answer; };

        answer = out.filePath(u"gecmis.csv"_qs);
        QTest::mouseClick(window->CsvButton, Qt::LeftButton);
        QFile csv(answer);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFUSD — ABD DOLARI · Birim 1 · Döviz Satış\r\nTarih;Birim;"));
        QCOMPARE(bytes.count("\r\n"), 1 + 1 + window->HistoryGrid->model()->rowCount());

        // The chart at the size offered (1600×900 the first time), then at one of the user's.
        std::optional<QSize> size;
        QSize offered;
        window->chooseChartSize = [&](QWidget *, QSize suggested) {
            offered = suggested;
            return size ? size : std::optional<QSize>(suggested);
        };
        QCOMPARE(window->ChartButton->text(), u"Grafiği kaydet…"_qs);
        answer = out.filePath(u"gecmis.png"_qs);
        QTest::mouseClick(window->ChartButton, Qt::LeftButton);
        QCOMPARE(offered, QSize(1600, 900));
        QCOMPARE(QImage(answer).size(), QSize(1600, 900));
        size = QSize(800, 450);
        QTest::mouseClick(window->ChartButton, Qt::LeftButton);
        QCOMPARE(QImage(answer).size(), QSize(800, 450));
        size.reset();
        QTest::mouseClick(window->ChartButton, Qt::LeftButton);
        QCOMPARE(offered, QSize(800, 450)); // the size last chosen

        // The SVG says what it shows in text: the title, the period, the lowest and highest days,
        // the source.
        answer = out.filePath(u"gecmis.svg"_qs);
        QTest::mouseClick(window->ChartButton, Qt::LeftButton);
        QFile svg(answer);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QStringList texts;
        QXmlStreamReader xml(&svg);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
                texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        const std::vector<std::vector<HistoryPoint>> line = window->series().line(window->kind());
        const QDate first = line.front().front().first;
        const QDate last = line.back().back().first;
        const std::optional<HistoryFigures> figures = window->series().figures(window->kind());
        QVERIFY(figures);
        QDate lowestDay;
        QDate highestDay;
        for (const auto &part : line)
            for (const auto &[day, value] : part) {
                if (value == figures->lowest && !lowestDay.isValid())
                    lowestDay = day;
                if (value == figures->highest && !highestDay.isValid())
                    highestDay = day;
            }
        for (const QString &expected :
             {u"USD — ABD DOLARI · Döviz Satış"_qs, u"%1 – %2"_qs.arg(dateText(window->from()), dateText(window->to())),
              u"Kaynak: TCMB gösterge niteliğindeki kurlar, bülten %1 – %2"_qs.arg(dateText(first), dateText(last)),
              u"En düşük %1 · %2"_qs.arg(rateText(figures->lowest), dateText(lowestDay)),
              u"En yüksek %1 · %2"_qs.arg(rateText(figures->highest), dateText(highestDay))})
            QVERIFY2(texts.contains(expected), qPrintable(expected + u" not in: "_qs + texts.join(u" | ")));

        answer = out.filePath(u"no/such/folder/gecmis.png"_qs);
        QTest::mouseClick(window->ChartButton, Qt::LeftButton);
        QCOMPARE(m_shown.texts(), QStringList{u"Dosya kaydedilemedi: %1."_qs.arg(answer)});
    }

    // The workbook: the days, each month's and each year's figures of the four kinds, as typed
    // numbers; one month's average is the hand-computed one.
    void savesAWorkbook()
    {
#ifdef __SANITIZE_THREAD__
        // The workbook is read back by a python process, and ThreadSanitizer's runtime refuses to
        // fork a process that has threads: the other builds run this case.
        QSKIP("reads the workbook back in a child process, which ThreadSanitizer cannot fork");
#endif
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        const QDate monthStart = QDate(kToday.year(), kToday.month(), 1).addMonths(-1);
        const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
        window->showRange(monthStart.addDays(-10), monthEnd);
        settle(*window);
        QTemporaryDir out;
        const QString path = out.filePath(u"gecmis.xlsx"_qs);
        window->choosePath = [&](QWidget *, const QString &, const QString &) { return path; };
        QCOMPARE(window->XlsxButton->text(), u"Excel olarak kaydet…"_qs);
        QTest::mouseClick(window->XlsxButton, Qt::LeftButton);
        QCOMPARE(m_shown.texts(), QStringList());

        const auto read = [&](const QString &sheet) {
            QProcess reader;
            reader.start(QStringLiteral(SELVORAN_READ_XLSX), {path, sheet});
            [&] { QVERIFY(reader.waitForFinished(30000)); }();
            return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        };
        const QJsonObject days = read(u"Günler"_qs);
        QCOMPARE(days[u"sheets"_qs].toVariant().toStringList(),
                 (QStringList{u"Günler"_qs, u"Aylık ortalama"_qs, u"Yıllık ortalama"_qs}));
        const auto cell = [](const QJsonObject &sheet, const QString &ref) {
            for (const QJsonValue &c : sheet[u"cells"_qs].toArray()) {
                if (c[u"ref"_qs].toString() == ref)
                    return c.toObject();
            }
            return QJsonObject();
        };
        QCOMPARE(cell(days, u"A1"_qs)[u"value"_qs].toString(), u"Tarih"_qs);
        QCOMPARE(cell(days, u"D2"_qs)[u"type"_qs].toString(), u"n"_qs);
        QCOMPARE(cell(days, u"D2"_qs)[u"value"_qs].toDouble(), ArchiveServer::rateOf(monthEnd.dayOfWeek() <= Qt::Friday ? monthEnd : monthEnd.addDays(Qt::Friday - monthEnd.dayOfWeek()), "USD", 1));

        // The month wholly in the range: its row in the months' sheet, the second (after the
        // month the range begins in).
        const QJsonObject months = read(u"Aylık ortalama"_qs);
        QCOMPARE(cell(months, u"A1"_qs)[u"value"_qs].toString(), u"Ay"_qs);
        QCOMPARE(cell(months, u"E1"_qs)[u"value"_qs].toString(), u"Döviz Satış ortalama"_qs);
        QCOMPARE(cell(months, u"A3"_qs)[u"value"_qs].toString(),
                 QLocale(QLocale::Turkish, QLocale::Turkey).toString(monthStart, u"MMMM yyyy"_qs));
        double sum = 0;
        double lowest = 1e9;
        int count = 0;
        for (QDate day = monthStart; day <= monthEnd; day = day.addDays(1)) {
            if (day.dayOfWeek() > Qt::Friday)
                continue;
            const double value = ArchiveServer::rateOf(day, "USD", 1);
            sum += value;
            lowest = std::min(lowest, value);
            ++count;
        }
        const QJsonObject average = cell(months, u"E3"_qs);
        QCOMPARE(average[u"type"_qs].toString(), u"n"_qs);
        QCOMPARE(average[u"format"_qs].toString(), u"#,##0.0000"_qs);
        QVERIFY2(std::abs(average[u"value"_qs].toDouble() - sum / count) < 1e-9,
                 qPrintable(QString::number(average[u"value"_qs].toDouble(), 'f', 10)));
        QCOMPARE(cell(months, u"F3"_qs)[u"value"_qs].toDouble(), lowest);

        const QJsonObject years = read(u"Yıllık ortalama"_qs);
        QCOMPARE(cell(years, u"A1"_qs)[u"value"_qs].toString(), u"Yıl"_qs);
        QCOMPARE(cell(years, u"A2"_qs)[u"value"_qs].toString(), QString::number(monthStart.addDays(-10).year()));
        QCOMPARE(cell(years, u"B2"_qs)[u"type"_qs].toString(), u"n"_qs);
    }

    // Every control is reached by Tab, in order; the figures line is read as text; the table is
    // an accessible table of the days.
    void keyboardAndScreenReaders()
    {
        HistoryWindow *window = openUsd();
        settle(*window);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->RangeBox->setFocus();
        const QList<QWidget *> order = {window->RangeBox, window->StartEdit, window->EndEdit, window->KindBox,
                                        window->HistoryGrid, window->FiguresLabel, window->CopyButton,
                                        window->CsvButton, window->XlsxButton, window->ChartButton};
        const auto within = [](QWidget *control) {
            return QApplication::focusWidget() == control || control->isAncestorOf(QApplication::focusWidget());
        };
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The grid keeps Tab for its cells (Ctrl+Tab leaves it); a date's Tab steps through
            // its day, month and year first.
            for (int presses = 0; presses < 4 && within(order[i - 1]); ++presses)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                within(window->HistoryGrid) ? Qt::ControlModifier : Qt::NoModifier);
            QVERIFY2(within(order[i]), qPrintable(order[i]->objectName() + u" != "_qs
                                                  + QApplication::focusWidget()->objectName()));
        }
        QAccessibleInterface *figures = QAccessible::queryAccessibleInterface(window->FiguresLabel);
        QCOMPARE(figures->text(QAccessible::Name), window->FiguresLabel->text());
        QVERIFY(window->FiguresLabel->text().startsWith(u"En düşük "_qs));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(window->HistoryGrid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QCOMPARE(grid->tableInterface()->rowCount(), window->HistoryGrid->model()->rowCount());
        QCOMPARE(grid->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), column(*window, 0).first());
    }

    // Everything Tab reaches has a name a screen reader can say, the retry button too.
    void everyStopHasAName()
    {
        m_archive->setFailing({weekdayBack(2)});
        HistoryWindow *window = openUsd();
        QVERIFY(window);
        settle(*window);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(window->RetryButton->isVisible());
        window->RangeBox->setFocus(Qt::TabFocusReason);
        QStringList unnamed;
        std::set<QWidget *> seen;
        for (int presses = 0; presses < 60; ++presses) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (!seen.insert(focus).second && focus == window->RangeBox)
                break;
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(focus);
            if (!reader || reader->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << focus->metaObject()->className() + (u" "_qs + focus->objectName());
            // Ctrl+Tab leaves the grid, whose Tab moves between its cells.
            QTest::keyClick(focus, Qt::Key_Tab,
                            qobject_cast<platform::ui::DBGrid *>(focus) ? Qt::ControlModifier : Qt::NoModifier);
        }
        QVERIFY(seen.count(window->RetryButton));
        QVERIFY(seen.count(window->XlsxButton));
        QCOMPARE(unnamed, QStringList());
    }

    // A range fetch killed in the middle (SIGKILL, while bulletins are being written) leaves a
    // store that passes SQLite's integrity check and holds every day committed before the kill,
    // each whole; the next fetch asks only for the days it lacks.
    void killedMidFetch()
    {
        m_form.reset();
        m_archive = std::make_unique<ArchiveServer>(2ms);
        const QDate from = kToday.addYears(-1);
        const std::vector<std::string> arguments{SELVORAN_HISTORYFETCHER, QFile::encodeName(storePath()).toStdString(),
                                                 m_archive->base().toStdString(), from.toString(Qt::ISODate).toStdString(),
                                                 kToday.toString(Qt::ISODate).toStdString(),
                                                 TestCertificates::get().caFile()};
        testsupport::ChildProcess fetcher(arguments);
        QVERIFY(fetcher.started());
        // The days it has seen committed: "kept YYYY-MM-DD", one a line.
        std::set<QDate> committed;
        while (committed.size() < 40) {
            const std::optional<std::string> line = fetcher.readLine(std::chrono::seconds(30));
            QVERIFY2(line && line->rfind("kept ", 0) == 0, line ? line->c_str() : "no line");
            committed.insert(QDate::fromString(QString::fromStdString(line->substr(5)), Qt::ISODate));
        }
        fetcher.kill(SIGKILL);
        QCOMPARE(fetcher.wait(), -SIGKILL);
        const std::vector<QDate> asked = sorted(m_archive->daysAsked());
        QVERIFY(asked.size() < weekdaysFrom(from).size()); // killed before the end

        {
            platform::sql::Database db(QFile::encodeName(storePath()).toStdString(),
                                       platform::sql::Database::Open::ReadWrite);
            QCOMPARE(db.queryText("PRAGMA integrity_check"), std::string("ok"));
        }
        BulletinStore store(storePath());
        const std::vector<QDate> keptDays = store.dates();
        const std::set<QDate> kept(keptDays.begin(), keptDays.end());
        for (QDate day : committed)
            QVERIFY2(kept.count(day), qPrintable(day.toString()));
        for (QDate day : keptDays) {
            const std::optional<RatesDocument> rates = store.load(day);
            QVERIFY(rates);
            QCOMPARE(rates->rows.size(), std::size_t{20});
            QCOMPARE(rates->bulletin.tarih, day.toString(u"dd.MM.yyyy").toStdString());
            QVERIFY(std::binary_search(asked.begin(), asked.end(), day));
        }

        // Again, to the end: only the days the store lacks are asked.
        const std::size_t before = m_archive->daysAsked().size();
        testsupport::ChildProcess again(arguments);
        QVERIFY(again.started());
        const std::string output = again.readAll();
        QCOMPARE(again.wait(), 0);
        QVERIFY(output.size() >= 5 && output.substr(output.size() - 5) == "done\n");
        const std::vector<QDate> all = m_archive->daysAsked();
        std::vector<QDate> expected;
        for (QDate day : weekdaysFrom(from)) {
            if (!kept.count(day))
                expected.push_back(day);
        }
        QCOMPARE(sorted(std::vector<QDate>(all.begin() + qsizetype(before), all.end())), expected);
        QCOMPARE(BulletinStore(storePath()).dates().size(), weekdaysFrom(from).size());
    }

    // The chart is drawn from the palette, light or dark, its line at 3:1 or more against its face.
    void chartFollowsThePalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << testsupport::lightPalette();
        QTest::newRow("dark") << testsupport::darkPalette();
    }
    void chartFollowsThePalette()
    {
        QFETCH(QPalette, palette);
        HistoryWindow *window = openUsd();
        settle(*window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::setPalette(palette);
        QTRY_COMPARE(window->Chart->palette().color(QPalette::Base), palette.color(QPalette::Base));
        const QImage image = window->Chart->grab().toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), palette.color(QPalette::Base));
        QVERIFY(platform::ui::contrastRatio(window->Chart->lineColour(), palette.color(QPalette::Base)) >= 3.0);
        // Both axes are drawn, with their labels in readable ink: the days below the plot, the
        // rates left of it.
        const QRect plot = window->Chart->chart()->plotArea().toRect();
        const double dpr = window->Chart->devicePixelRatio();
        const auto scaled = [dpr](QRect r) { return QRect((QRectF(r).topLeft() * dpr).toPoint(), r.size() * dpr); };
        const QRect days(plot.left(), plot.bottom() + 3, plot.width(), window->Chart->height() - plot.bottom() - 4);
        const QRect rates(1, plot.top(), plot.left() - 3, plot.height());
        QVERIFY2(testsupport::inkContrast(image.convertToFormat(QImage::Format_RGB32), scaled(days)) >= 3.0, "no day labels");
        QVERIFY2(testsupport::inkContrast(image.convertToFormat(QImage::Format_RGB32), scaled(rates)) >= 3.0, "no rate labels");
        // The line is there, in its colour (or within the shading of its antialiased edge).
        const QColor line = window->Chart->lineColour();
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x) {
                const QColor pixel(image.pixel(x, y));
                found = std::abs(pixel.red() - line.red()) + std::abs(pixel.green() - line.green())
                            + std::abs(pixel.blue() - line.blue()) < 24;
            }
        QVERIFY(found);
    }
};

SELVORAN_QTEST_MAIN(TestHistory, setUpApplication)

#include "tst_history.moc"
