// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's run and what it shows: the run under way, the bulletin on screen and where it came
// from, the look for a newer one, and the store's troubles.
//
//   start(FetchRun, kind, source) --> the worker's exchanges (FetchRun) --finished()--> the outcome:
//     rates                --> the table's rows, the bulletin shown; rowsShown(rates, shown) tells
//                              the window (the change marks follow), then focusWanted() unless the
//                              user moved the focus or typed meanwhile
//     no rates             --> the raised message (connection, reading, nothing found); after a
//                              connection failure, the kept bulletin the run read to stand in
//                              for the rates is shown first, and the message comes over it
//     cancelled            --> nothing
//   while it runs: the fetch button and the fetching commands off, the busy cursor, Esc cancels,
//   and after a short while the bottom row says what the exchange is doing. The URL box ends up
//   showing the day of the rows on screen after a step, and after a dated fetch that brought no
//   rates of its own (a URL typed stays as typed).
//
//   A quiet run (a look for a newer bulletin that the user did not ask for) takes nothing over:
//   it only ever replaces the rows with a newer bulletin (the same bulletin, on screen as a kept
//   copy, loses that note), and says nothing when it fails. A run the user starts cancels it.
//   While the rows are the newest bulletin's (the start-up URL's, or today's day), the refresh
//   (BulletinRefresh, and the wake-ups on the system bus) says when to look: lookWanted().
//
//   The store's troubles are said once, in the bulletin line, never in a box that takes the
//   user's keys (storeProblem() tells the window too).
//
// Everything here happens on the window's thread; the worker's side is FetchRun's.

#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QPointer>

#include "rates/bulletinlabel.h"
#include "bulletins/fetchrun.h"
#include "bulletins/keptrates.h"
#include "rates/ratereader.h"

class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;
class QWidget;
class WindowCommands;

class BulletinKeeper;
class BulletinRefresh;
class HistoryFetch;
class QDBusConnection;

namespace platform::data {
class Table;
} // namespace platform::data

namespace platform::ui {
class DBGrid;
class StatusLabel;
} // namespace platform::ui

/// The controls a run takes over while it lasts.
struct FetchControls
{
    QWidget *window = nullptr;          ///< the busy cursor, Esc, keys typed into it
    QLineEdit *urlBox = nullptr;        ///< takes the focus from the fetch button
    QPushButton *fetchButton = nullptr; ///< disabled during the run
    platform::ui::StatusLabel *status = nullptr; ///< the bulletin line, and the progress texts
    WindowCommands *commands = nullptr; ///< the commands a run disables
    platform::ui::DBGrid *grid = nullptr; ///< the rows; its caption names the bulletin
};

/// Where the rows a run brings come from, as far as keeping them current goes.
enum class RunSource
{
    Other,    ///< a URL other than the start-up one, or a past day
    StartURL, ///< the URL the start-up fetch asked for
    Today,    ///< today's day
    Step,     ///< a step: the newest when it lands on today's bulletin
};

/// Why a run was started, which decides what its end does to the window.
enum class RunKind
{
    Asked, ///< the user's fetch of what the URL box holds: a URL or a day
    Step,  ///< the previous or the next bulletin
    Quiet, ///< a look for a newer bulletin the user did not ask for
};

/// Whether `candidate` is newer than `shown`, the bulletin on screen: it has rates and a later
/// day, or there is no day on screen to compare with.
bool isNewerBulletin(const RatesDocument &candidate, const ShownBulletin &shown);

/// Runs one FetchRun at a time for the window, turns its outcome into rows, a message, or
/// nothing, and keeps the bulletin on screen current. A child of the window; the window must call
/// abandon() before its session goes.
class FetchController : public QObject
{
    Q_OBJECT
public:
    /// Shows what runs bring in `rates` (the window's table, which outlives this object).
    FetchController(platform::data::Table &rates, const FetchControls &controls, QObject *parent);
    ~FetchController() override;
    FetchController(const FetchController &) = delete;
    FetchController &operator=(const FetchController &) = delete;

    /// Starts `run`, whose rows come from `source`, and, unless it is quiet, takes the window's
    /// controls over until it ends; a quiet run under way is cancelled first.
    void start(std::unique_ptr<FetchRun> run, RunKind kind, RunSource source);
    /// True from the start of a run the user started until its clean-up.
    bool underWay() const { return m_run != nullptr && m_kind != RunKind::Quiet; }
    /// True while a quiet run is under way.
    bool quietUnderWay() const { return m_run != nullptr && m_kind == RunKind::Quiet; }
    /// Cancels the run under way, if any: no message, rows and bulletin as they were.
    void cancel();
    /// Cancels the run under way and waits for its worker; its end shows nothing.
    void abandon();

    /// The bulletin on screen.
    const ShownBulletin &shown() const { return m_shown; }
    /// Rows read from a document, not brought by a run: replaces the rows with `rates` (raises as
    /// storeRates does) and shows its bulletin, which nothing keeps current.
    void showLoaded(const RatesDocument &rates);
    /// Puts the bulletin line back to the bulletin on screen.
    void showBulletin();
    /// Shows the newest bulletin `keeper`'s store holds, if any, as the window opens on `today`:
    /// a kept copy that the start-up fetch of `boxText` (the URL box's text) brings up to date
    /// when `updating`. That fetch's rows replace it leaving the current currency, the column and
    /// the scroll as they were; if it fails, the copy stays.
    void showNewestKept(BulletinKeeper &keeper, const QString &boxText, QDate today, bool updating);
    /// Whether the weekdays missed since the bulletin shown before are being fetched.
    bool catchUpUnderWay() const;

    /// When a look for a newer bulletin is due.
    BulletinRefresh *refresh() const { return m_refresh; }
    /// The URL the start-up fetch asked for: the newest bulletin's. Empty when it asked for a day.
    void setStartURL(const QString &url) { m_startURL = url; }
    const QString &startURL() const { return m_startURL; }
    /// Starts a look for a newer bulletin than the rows on screen, made with `settings`: the
    /// start-up URL again, or today's day walked back. Nothing when the rows are not the newest,
    /// or a run is under way.
    void lookForNewer(const FetchSettings &settings);
    /// Listens on `bus` for the machine waking up and its network coming back (WakeWatch).
    void watchWakeUps(const QDBusConnection &bus);

    /// A keeper of the store at `path` (old cache files taken in from `legacyFolder`) whose
    /// troubles come as storeProblem(). The keeper must be silenced before this object goes.
    std::shared_ptr<BulletinKeeper> keeperFor(const QString &path, const QString &legacyFolder);

signals:
    /// New rows are in the table: `rates`, the bulletin `shown`.
    void rowsShown(const RatesDocument &rates, const ShownBulletin &shown);
    /// The rows just brought by the user's run may take the focus.
    void focusWanted();
    /// Trouble with the store, in one Turkish line, on the window's thread; the bulletin line says
    /// it for a while, and keeps it as its tooltip.
    void storeProblem(const QString &problem);
    /// A look for a newer bulletin is due.
    void lookWanted();
    /// A quiet look brought `fresh`, a newer bulletin than `before`, which it replaced on screen.
    void newerBulletinShown(const RatesDocument &fresh, const RatesDocument &before);

private:
    /// Where the user is in the grid: the current row's currency, the column, the scroll.
    struct GridPlace
    {
        QString code;
        int column = 0;
        int top = 0;
        int left = 0;
    };

    void finish(FetchRun::Outcome outcome);
    void finishQuietly(FetchRun &run, FetchRun::Outcome outcome);
    void end();
    /// The rows of `rates` in the table, `shown` the bulletin on screen; `keepPlace` leaves the
    /// user's place in the grid as it was. `settings`, those of the run that brought the rows,
    /// fetch the days missed before them when they are the newest.
    void show(const RatesDocument &rates, const ShownBulletin &shown, bool keepPlace = false,
              const FetchSettings *settings = nullptr);
    /// Fetches, in the background, the weekdays after `after` up to `until` (no more than the last
    /// 30 days) that the store knows nothing of.
    void catchUp(QDate after, QDate until, const FetchSettings &settings);
    GridPlace gridPlace() const;
    void restorePlace(const GridPlace &place);
    void settleURLBox(const FetchRun &run, bool rowsChanged);
    void showProgress();
    void takeStoreProblem();
    void sayStoreProblem(const QString &problem);
    bool eventFilter(QObject *watched, QEvent *event) override;

    platform::data::Table &m_rates;
    const FetchControls m_controls;
    std::unique_ptr<FetchRun> m_run;
    RunKind m_kind = RunKind::Asked;
    QString m_boxAtStart; // the URL box's text when the run began
    QTimer *m_progressTimer = nullptr;
    int m_progressTicks = 0;
    QShortcut *m_cancelShortcut = nullptr;
    QPointer<QWidget> m_focusAtStart;
    bool m_typedDuringRun = false;

    ShownBulletin m_shown;
    RatesDocument m_shownRates; // the rows on screen, as they came
    QString m_storeProblem; // said in the bulletin line for a while
    std::mutex m_problemMutex; // guards m_problemToSay, handed over by the keeper's thread
    QString m_problemToSay;
    BulletinRefresh *m_refresh = nullptr;
    QString m_startURL;
    RunSource m_runSource = RunSource::Other;  // the run under way's
    RunSource m_rowsSource = RunSource::Other; // the rows on screen's
    std::unique_ptr<HistoryFetch> m_catchUp;    // the days missed before the newest bulletin
};
