// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The life of one fetch run, from the command that starts it to the rows it brings, for the
// window that shows them.
//
//   start(FetchRun, kind) --> the worker's exchanges (FetchRun) --finished()--> the outcome, read here:
//     rates                --> FetchReceiver::showRates, then the rows take the focus unless the
//                              user moved it or typed meanwhile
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
//
// Everything here happens on the window's thread; the worker's side is FetchRun's.

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include "main/bulletinlabel.h"
#include "main/fetchrun.h"
#include "main/keptrates.h"
#include "main/ratereader.h"

class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;
class QWidget;
class WindowCommands;

namespace platform::ui {
class StatusLabel;
} // namespace platform::ui

/// What the window does with what a run brings. Its calls come on the window's thread, from
/// FetchController.
class FetchReceiver
{
public:
    /// Whether the grid shows any rows now.
    virtual bool hasRows() const = 0;
    /// The bulletin on screen, as the last showRates recorded it.
    virtual const ShownBulletin &shownBulletin() const = 0;
    /// Replaces the rows with `rates` and records `shown` as the bulletin on screen. Raises as
    /// StoreRates does.
    virtual void showRates(const RatesDocument &rates, const ShownBulletin &shown) = 0;
    /// Puts the bottom row back to the bulletin on screen, after the run's progress texts.
    virtual void showBulletin() = 0;
    /// Moves the focus to the rows just shown.
    virtual void focusRows() = 0;
    /// The bulletin on screen, shown as a kept copy, came again from the network: it is current.
    virtual void confirmKeptCopy() = 0;

protected:
    ~FetchReceiver() = default;
};

/// The controls a run takes over while it lasts.
struct FetchControls
{
    QWidget *window = nullptr;          ///< the busy cursor, Esc, keys typed into it
    QLineEdit *urlBox = nullptr;        ///< takes the focus from the fetch button
    QPushButton *fetchButton = nullptr; ///< disabled during the run
    platform::ui::StatusLabel *status = nullptr; ///< the progress texts
    WindowCommands *commands = nullptr; ///< the commands a run disables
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

/// Runs one FetchRun at a time for the window and turns its outcome into rows, a message, or
/// nothing. A child of the window; the window must call abandon() before its session or its
/// receiver goes.
class FetchController : public QObject
{
    Q_OBJECT
public:
    FetchController(FetchReceiver &receiver, const FetchControls &controls, QObject *parent);
    ~FetchController() override;
    FetchController(const FetchController &) = delete;
    FetchController &operator=(const FetchController &) = delete;

    /// Starts `run` and, unless it is quiet, takes the window's controls over until it ends; a
    /// quiet run under way is cancelled first. Raises std::system_error when no worker thread can
    /// be started; nothing has changed then.
    void start(std::unique_ptr<FetchRun> run, RunKind kind);
    /// True from the start of a run the user started until its clean-up.
    bool underWay() const { return m_run != nullptr && m_kind != RunKind::Quiet; }
    /// True while a quiet run is under way.
    bool quietUnderWay() const { return m_run != nullptr && m_kind == RunKind::Quiet; }
    /// Cancels the run under way, if any: no message, rows and bulletin as they were.
    void cancel();
    /// Cancels the run under way and waits for its worker; its end shows nothing.
    void abandon();

private:
    void finish();
    void finishQuietly(FetchRun &run);
    void end();
    void showStandIn(const KeptRates &kept);
    void settleURLBox(const FetchRun &run, bool rowsChanged);
    void showProgress();
    bool eventFilter(QObject *watched, QEvent *event) override;

    FetchReceiver &m_receiver;
    const FetchControls m_controls;
    std::unique_ptr<FetchRun> m_run;
    RunKind m_kind = RunKind::Asked;
    QString m_boxAtStart; // the URL box's text when the run began
    QTimer *m_progressTimer = nullptr;
    int m_progressTicks = 0;
    QShortcut *m_cancelShortcut = nullptr;
    QPointer<QWidget> m_focusAtStart;
    bool m_typedDuringRun = false;
};
