#pragma once

// The life of one fetch run, from the command that starts it to the rows it brings, for the
// window that shows them.
//
//   start(FetchRun) --> the worker's exchanges (FetchRun) --finished()--> the outcome, read here:
//     rates                --> FetchReceiver::showRates, then the rows take the focus unless the
//                              user moved it or typed meanwhile
//     no rates             --> the raised message (connection, reading, nothing found); after a
//                              connection failure on an empty grid, the newest kept bulletin,
//                              which the run's worker read
//     cancelled            --> nothing
//   while it runs: the fetch button and the fetching commands off, the busy cursor, Esc cancels,
//   and after a short while the bottom row says what the exchange is doing.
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
    /// Replaces the rows with `rates` and records `shown` as the bulletin on screen. Raises as
    /// StoreRates does.
    virtual void showRates(const RatesDocument &rates, const ShownBulletin &shown) = 0;
    /// Puts the bottom row back to the bulletin on screen, after the run's progress texts.
    virtual void showBulletin() = 0;
    /// Moves the focus to the rows just shown.
    virtual void focusRows() = 0;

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

    /// Starts `run` and takes the window's controls over until it ends. Raises std::system_error
    /// when no worker thread can be started; nothing has changed then.
    void start(std::unique_ptr<FetchRun> run);
    /// True from the start of a run until its clean-up.
    bool underWay() const { return m_run != nullptr; }
    /// Cancels the run under way, if any: no message, rows and bulletin as they were.
    void cancel();
    /// Cancels the run under way and waits for its worker; its end shows nothing.
    void abandon();

private:
    void finish();
    void end();
    void showKeptBulletin();
    void showProgress();
    bool eventFilter(QObject *watched, QEvent *event) override;

    FetchReceiver &m_receiver;
    const FetchControls m_controls;
    std::unique_ptr<FetchRun> m_run;
    std::optional<KeptRates> m_keptStandIn; // a failed run's stand-in, shown after its message
    QTimer *m_progressTimer = nullptr;
    int m_progressTicks = 0;
    QShortcut *m_cancelShortcut = nullptr;
    QPointer<QWidget> m_focusAtStart;
    bool m_typedDuringRun = false;
};
