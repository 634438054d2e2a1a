// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/fetchcontroller.h"

#include <optional>
#include <utility>

#include <malloc.h>

#include <QApplication>
#include <QFileInfo>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "rates/bulletindate.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/historyfetch.h"
#include "refresh/bulletinrefresh.h"
#include "window/fetchentry.h"
#include "bulletins/keptrates.h"
#include "rates/ratesaddress.h"
#include "rates/ratetable.h"
#include "refresh/wakewatch.h"
#include "window/windowcommands.h"
#include "platform/core/exception.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"

using platform::ui::guarded;

namespace {

constexpr int kProgressInterval = 100; // ms between looks at a running exchange
constexpr int kProgressDelayTicks = 2; // a run shorter than this many looks shows no progress
constexpr int kStoreProblemMs = 10000; // how long the bulletin line says the store's trouble
constexpr int kCatchUpDays = 30;       // how far back the days missed while away are fetched

} // namespace

FetchController::FetchController(platform::data::Table &rates, const FetchControls &controls, QObject *parent)
    : QObject(parent), m_rates(rates), m_controls(controls), m_refresh(new BulletinRefresh(this))
{
    connect(m_refresh, &BulletinRefresh::lookWanted, this, &FetchController::lookWanted);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &FetchController::showProgress);
    // Esc cancels a run wherever the focus is in the window; with no run it is left alone.
    m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), m_controls.window);
    m_cancelShortcut->setContext(Qt::WindowShortcut);
    m_cancelShortcut->setEnabled(false);
    connect(m_cancelShortcut, &QShortcut::activated, this, &FetchController::cancel);
}

FetchController::~FetchController()
{
    abandon();
}

namespace {

// Whether the rates a run brought are the bank's own: fetched from it, or kept from its archive,
// and dated no later than tomorrow (a later day is no bulletin the bank has published).
bool fromBank(const FetchRun &run, const FetchRun::Outcome &outcome)
{
    const std::optional<QDate> day = bulletinDate(outcome.rates->bulletin.tarih);
    if (day && *day > latestKeptDay(QDate::currentDate()))
        return false;
    // A kept day answered a walk without an exchange: it is the bank's if the archive walked is.
    const std::string source = outcome.fromCache
                                   ? archiveURL(outcome.foundDay, run.walk()->archiveBase).toStdString()
                                   : outcome.url;
    return isBankAddress(source, run.walk() ? run.walk()->archiveBase : run.settings().archiveBase);
}

} // namespace

bool isNewerBulletin(const RatesDocument &candidate, const ShownBulletin &shown)
{
    if (candidate.rows.empty())
        return false;
    const std::optional<QDate> day = bulletinDate(candidate.bulletin.tarih);
    // A day after tomorrow is no bulletin the bank has published, however it came.
    if (day && *day > latestKeptDay(QDate::currentDate()))
        return false;
    const std::optional<QDate> shownDay = bulletinDate(shown.bulletin.tarih);
    if (!shownDay)
        return day.has_value();
    return day && *day > *shownDay;
}

void FetchController::start(std::unique_ptr<FetchRun> run, RunKind kind, RunSource source)
{
    // The user's run goes before a look for a newer bulletin; that look waits for its worker
    // here, which its cancellation makes prompt.
    if (quietUnderWay())
        m_run.reset();
    connect(run.get(), &FetchRun::finished, this,
            [this](const FetchRun::Outcome &outcome) { guarded([&] { finish(outcome); }); });
    // The exchange starts first: the window's own changes below (the busy cursor is read from
    // the cursor theme the first time) then overlap it. Its end reaches this thread as a queued
    // call, after all of them.
    run->start();
    m_run = std::move(run);
    m_kind = kind;
    m_runSource = source;
    if (kind == RunKind::Quiet)
        return;
    m_boxAtStart = m_controls.urlBox->text();
    // A disabled button cannot keep the focus. Left to itself it would pass it on to the grid,
    // whose old rows are about to go; the URL box, where a failed run is mended, takes it instead.
    if (m_controls.fetchButton->hasFocus())
        m_controls.urlBox->setFocus(Qt::OtherFocusReason);
    m_controls.fetchButton->setEnabled(false);
    m_controls.commands->setFetching(true);
    m_focusAtStart = m_controls.window->focusWidget();
    m_typedDuringRun = false;
    qApp->installEventFilter(this);
    m_controls.window->setCursor(Qt::BusyCursor);
    m_cancelShortcut->setEnabled(true);
    m_progressTicks = 0;
    m_progressTimer->start();
}

void FetchController::cancel()
{
    if (m_run)
        m_run->cancel();
}

void FetchController::abandon()
{
    m_run.reset(); // cancels a run under way and waits for its worker, which ends promptly
    m_catchUp.reset(); // breaks off its exchanges, waiting for nothing
}

// The rest of the fetch command, once the worker is done: the rows change here, in one go, or
// not at all.
void FetchController::finish(FetchRun::Outcome outcome)
{
    if (!m_run)
        return;
    // Declared first, so the run (and its request) goes after the clean-up below has run.
    const std::unique_ptr<FetchRun> run = std::move(m_run);
    // Once the run is gone, the memory its body and the parsed document took is free but still
    // held by the allocator (much of it in the worker thread's own arena): hand it back to the
    // system, so that an idle window holds only its table.
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
    if (m_kind == RunKind::Quiet) {
        finishQuietly(*run, std::move(outcome));
        return;
    }
    const auto cleanup = qScopeGuard([this] { end(); });
    bool rowsChanged = false;
    const auto box = qScopeGuard([&] { settleURLBox(*run, rowsChanged); });
    if (outcome.cancelled)
        return;
    if (const std::optional<FetchFailure> failure = failureOf(outcome, run->walk())) {
        // The kept bulletin standing in for the rates is on screen before the message comes over it.
        if (outcome.keptStandIn) {
            rowsChanged = true;
            show(outcome.keptStandIn->rates, ShownBulletin{outcome.keptStandIn->rates.bulletin, {}, true});
        }
        throw platform::Exception(failure->message);
    }
    // A day typed or picked that had no bulletin: the label names both days, and why the one asked
    // has none, on the window's clock. A step goes to the day that has one, and the box says which.
    ShownBulletin shown = m_kind == RunKind::Asked ? shownAsked(outcome, run->walk(), m_refresh->now())
                                                   : ShownBulletin{outcome.rates->bulletin, {}, false};
    rowsChanged = true;
    shown.fromBank = fromBank(*run, outcome);
    // Rows that bring a kept copy up to date leave the user where they were in it.
    show(*outcome.rates, shown, m_shown.updating, &run->settings());
    const bool userMoved = m_typedDuringRun || m_controls.window->focusWidget() != m_focusAtStart;
    if (!userMoved)
        emit focusWanted();
}

// A quiet run's end: a newer bulletin replaces the rows and is announced by the bottom row; the
// bulletin on screen as a kept copy, come again from the network, is current again; anything else
// (no answer, an error page, an older bulletin) leaves the window as it is.
void FetchController::finishQuietly(FetchRun &run, FetchRun::Outcome outcome)
{
    if (outcome.cancelled || outcome.failure || !outcome.rates)
        return;
    if (m_shown.keptCopy && outcome.rates->bulletin.tarih == m_shown.bulletin.tarih
        && outcome.rates->bulletin.bultenNo == m_shown.bulletin.bultenNo) {
        m_shown.keptCopy = false;
        showBulletin();
        return;
    }
    if (!isNewerBulletin(*outcome.rates, m_shown))
        return;
    const auto line = qScopeGuard([this] { showBulletin(); });
    const RatesDocument before = std::move(m_shownRates);
    show(*outcome.rates, ShownBulletin{outcome.rates->bulletin, {}, false, fromBank(run, outcome)}, true,
         &run.settings());
    emit newerBulletinShown(*outcome.rates, before);
}

// The clean-up of every run the user started: the button comes back, the busy state ends, the
// bulletin shows again.
void FetchController::end()
{
    qApp->removeEventFilter(this);
    m_progressTimer->stop();
    m_cancelShortcut->setEnabled(false);
    m_controls.window->unsetCursor();
    m_controls.fetchButton->setEnabled(true);
    m_controls.commands->setFetching(false);
    // A kept copy the run did not replace is no longer being brought up to date.
    m_shown.updating = false;
    showBulletin();
}

// The rows of `rates` in the table, and `shown` as the bulletin on screen, kept current when it is
// the newest. The bulletin is recorded before the rows change (storeRates may raise on the way).
void FetchController::show(const RatesDocument &rates, const ShownBulletin &shown, bool keepPlace,
                           const FetchSettings *settings)
{
    // The newest bulletin's day before these rows, when the rows on screen were the newest.
    const std::optional<QDate> dayBefore =
        m_rowsSource != RunSource::Other ? bulletinDate(m_shown.bulletin.tarih) : std::nullopt;
    const GridPlace place = keepPlace ? gridPlace() : GridPlace();
    m_shown = shown;
    m_shownRates = RatesDocument();
    storeRates(rates, m_rates);
    m_shownRates = rates;
    restorePlace(place);
    // A step is the newest when it lands on today's bulletin; a bulletin dated after tomorrow is
    // none the bank has published, and is not kept current.
    const QDate today = QDate::currentDate();
    const std::optional<QDate> day = bulletinDate(m_shown.bulletin.tarih);
    const bool future = day && *day > latestKeptDay(today);
    m_rowsSource = (m_runSource == RunSource::Step && day != today) || future ? RunSource::Other : m_runSource;
    m_refresh->follow(m_rowsSource != RunSource::Other, day.value_or(QDate()));
    // The newest bulletin from the bank after an older one: the weekdays between them, missed
    // while the machine was off, asleep or offline, are fetched in the background.
    if (settings && dayBefore && day && *dayBefore < *day && m_rowsSource != RunSource::Other && shown.fromBank
        && !shown.keptCopy)
        catchUp(*dayBefore, *day, *settings);
    emit rowsShown(rates, m_shown);
}

void FetchController::showNewestKept(BulletinKeeper &keeper, const QString &boxText, QDate today, bool updating)
{
    // The store is read before the first paint only when its file is there: a new store is made
    // after the paint, by the fetch that keeps something in it.
    if (keeper.path().isEmpty() || !QFileInfo::exists(keeper.path()))
        return;
    BulletinStore store(keeper.path());
    const std::optional<KeptRates> kept = newestKeptRates(store, today);
    keeper.report(store.problem());
    if (!kept)
        return;
    // The rows are the newest bulletin's, kept current, when the start-up fetch asks for the
    // newest: the start-up URL, or today's day.
    const QString start = urlFromBox(boxText);
    const DateEntry entry = parseDateEntry(start, today);
    m_runSource = RunSource::Other;
    if (entry.kind == DateEntryKind::NotADate) {
        m_startURL = start;
        m_runSource = RunSource::StartURL;
    } else if (entry.date == today) {
        m_runSource = RunSource::Today;
    }
    const auto line = qScopeGuard([this] { showBulletin(); });
    // Only the bank's own bulletins are kept.
    show(kept->rates, ShownBulletin{kept->rates.bulletin, {}, true, true, updating});
}

void FetchController::catchUp(QDate after, QDate until, const FetchSettings &settings)
{
    if (m_catchUp && m_catchUp->underWay())
        return;
    const QDate from = std::max(after.addDays(1), QDate::currentDate().addDays(-kCatchUpDays));
    if (from > until)
        return;
    FetchSettings background = settings;
    background.priority = AskPriority::Background;
    // Every currency's days, no currency's rows: what the fetch keeps is what is wanted.
    m_catchUp = std::make_unique<HistoryFetch>(std::string(), from, until, std::move(background));
    m_catchUp->start();
}

bool FetchController::catchUpUnderWay() const
{
    return m_catchUp && m_catchUp->underWay();
}

FetchController::GridPlace FetchController::gridPlace() const
{
    GridPlace place;
    const int row = m_rates.currentRow();
    if (row < 0 || row >= m_rates.rowCount())
        return place;
    place.code = m_rates.displayText(row, DovizKodu);
    const platform::ui::DBGrid &grid = *m_controls.grid;
    place.column = grid.currentIndex().isValid() ? grid.currentIndex().column() : 0;
    place.top = grid.verticalScrollBar()->value();
    place.left = grid.horizontalScrollBar()->value();
    return place;
}

void FetchController::restorePlace(const GridPlace &place)
{
    if (place.code.isEmpty())
        return;
    for (int row = 0; row < m_rates.rowCount(); ++row) {
        if (m_rates.displayText(row, DovizKodu) != place.code)
            continue;
        m_rates.moveTo(row);
        platform::ui::DBGrid &grid = *m_controls.grid;
        if (QAbstractItemModel *model = grid.model(); model && place.column < model->columnCount())
            grid.selectionModel()->setCurrentIndex(model->index(row, place.column),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid.verticalScrollBar()->setValue(place.top);
        grid.horizontalScrollBar()->setValue(place.left);
        return;
    }
}

void FetchController::showLoaded(const RatesDocument &rates)
{
    // A load that gets past the reading replaces the bulletin, even if storing fails later on.
    m_shown = ShownBulletin{rates.bulletin, {}, false};
    m_rowsSource = RunSource::Other;
    m_refresh->follow(false, QDate());
    const auto line = qScopeGuard([this] { showBulletin(); });
    m_shownRates = RatesDocument();
    storeRates(rates, m_rates);
    m_shownRates = rates;
    emit rowsShown(rates, m_shown);
}

void FetchController::showBulletin()
{
    const QString text = bulletinText(m_shown);
    // The store's trouble holds the line for a while, so that it can be read; the grid's caption
    // (what a screen reader says of the rows) names the bulletin all the same.
    m_controls.status->setText(m_storeProblem.isEmpty() ? text : m_storeProblem);
    m_controls.grid->setCaption(text);
}

void FetchController::takeStoreProblem()
{
    QString problem;
    {
        const std::lock_guard lock(m_problemMutex);
        problem = std::exchange(m_problemToSay, QString());
    }
    if (!problem.isEmpty())
        sayStoreProblem(problem);
}

void FetchController::sayStoreProblem(const QString &problem)
{
    m_storeProblem = problem;
    m_controls.status->setToolTip(problem);
    if (!m_run || m_kind == RunKind::Quiet)
        showBulletin();
    QTimer::singleShot(kStoreProblemMs, this, [this] {
        m_storeProblem.clear();
        if (!underWay())
            showBulletin();
    });
    emit storeProblem(problem);
}

void FetchController::lookForNewer(const FetchSettings &settings)
{
    if (m_run)
        return;
    // A look fetches what brought the rows on screen: the start-up URL, or today's day.
    const QDate today = m_refresh->now().toLocalTime().date();
    switch (m_rowsSource) {
    case RunSource::StartURL:
        start(runFor(FetchEntry{std::nullopt, m_startURL}, today, settings), RunKind::Quiet, RunSource::StartURL);
        return;
    case RunSource::Today:
    case RunSource::Step:
        start(runFor(FetchEntry{today, {}}, today, settings), RunKind::Quiet, RunSource::Today);
        return;
    case RunSource::Other:
        return;
    }
}

void FetchController::watchWakeUps(const QDBusConnection &bus)
{
    auto *watch = new WakeWatch(bus, this);
    connect(watch, &WakeWatch::wokeUp, m_refresh, &BulletinRefresh::wokeUp);
}

std::shared_ptr<BulletinKeeper> FetchController::keeperFor(const QString &path, const QString &legacyFolder)
{
    // Said on whichever thread met it; heard here, on the window's thread, through a queued call
    // (a call queued to this object is dropped when it goes).
    return std::make_shared<BulletinKeeper>(path, legacyFolder, [this](const QString &problem) {
        qWarning().noquote() << problem;
        // Handed over under a mutex, the queued call made under it too: it carries no data of its
        // own, and what it is made of reaches the window's thread through the same mutex.
        const std::lock_guard lock(m_problemMutex);
        m_problemToSay = problem;
        QMetaObject::invokeMethod(this, &FetchController::takeStoreProblem, Qt::QueuedConnection);
    });
}

// The URL box after a run: a step leaves the day of the rows it brought (or of the kept bulletin
// standing in for them); a dated fetch that brought no rates of its own leaves the day of the
// rows on screen, not the day that failed. A day typed that walked to an earlier bulletin stays
// as typed (the label names both days), and so does a URL, and anything the user typed meanwhile.
void FetchController::settleURLBox(const FetchRun &run, bool rowsChanged)
{
    QLineEdit &box = *m_controls.urlBox;
    if (box.text() != m_boxAtStart)
        return;
    const bool succeeded = rowsChanged && !m_shown.keptCopy;
    const bool settle = m_kind == RunKind::Step ? rowsChanged : run.walk() && !succeeded;
    if (!settle)
        return;
    if (const std::optional<QDate> day = bulletinDate(m_shown.bulletin.tarih))
        box.setText(dateText(*day));
}

// What the running exchange is doing, in the bottom row. A quick fetch never shows it.
void FetchController::showProgress()
{
    if (!m_run || ++m_progressTicks < kProgressDelayTicks)
        return;
    // A kept copy on screen already says that it is being brought up to date.
    if (m_shown.updating)
        return;
    platform::ui::StatusLabel &status = *m_controls.status;
    if (m_run->walk()) {
        if (const QDate day = m_run->dayTried(); day.isValid())
            status.setText(QStringLiteral("Deneniyor: %1…").arg(dateText(day)));
        return;
    }
    const QString host = QString::fromStdString(m_run->host());
    if (m_run->stage() != TExchangeStage::Receiving) {
        status.setText(QStringLiteral("Bağlanıyor: %1…").arg(host));
        return;
    }
    const double kib = static_cast<double>(m_run->receivedBytes()) / 1024.0;
    const QLocale locale;
    status.setText(kib < 1024.0 ? QStringLiteral("Alınıyor… %1 KB").arg(locale.toString(qRound64(kib)))
                                : QStringLiteral("Alınıyor… %1 MB").arg(locale.toString(kib / 1024.0, 'f', 1)));
}

bool FetchController::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into the window during a run: the user has taken over the keyboard, so the run
    // must not move the focus when it ends. A key is counted where it is first delivered, at the
    // focus widget, not again as it travels up to the parents (as the Enter that started the run
    // does once the URL box has handled it).
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        static_cast<QWidget *>(watched)->window() == m_controls.window)
        m_typedDuringRun = true;
    return QObject::eventFilter(watched, event);
}
