#include "main/fetchcontroller.h"

#include <optional>
#include <utility>

#include <malloc.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "main/bulletindate.h"
#include "main/windowcommands.h"
#include "platform/core/exception.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"

using platform::ui::guarded;

namespace {

constexpr int kProgressInterval = 100; // ms between looks at a running exchange
constexpr int kProgressDelayTicks = 2; // a run shorter than this many looks shows no progress

} // namespace

FetchController::FetchController(FetchReceiver &receiver, const FetchControls &controls, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_controls(controls)
{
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

void FetchController::start(std::unique_ptr<FetchRun> run)
{
    connect(run.get(), &FetchRun::finished, this, [this] {
        guarded([this] { finish(); });
        // After the connection message, which the user sees first, the last rates kept.
        if (m_keptStandIn)
            guarded([this] { showKeptBulletin(); });
    });
    // The exchange starts first: the window's own changes below (the busy cursor is read from
    // the cursor theme the first time) then overlap it. Its end reaches this thread as a queued
    // call, after all of them.
    run->start();
    m_run = std::move(run);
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
}

// The rest of the fetch command, once the worker is done: the rows change here, in one go, or
// not at all.
void FetchController::finish()
{
    if (!m_run)
        return;
    // Declared first, so the run (and its request) goes after the clean-up below has run.
    const std::unique_ptr<FetchRun> run = std::move(m_run);
    const auto cleanup = qScopeGuard([this] { end(); });
    FetchRun::Outcome outcome = run->takeOutcome();
    if (outcome.cancelled)
        return;
    if (const std::optional<FetchFailure> failure = failureOf(outcome, run->walk())) {
        // A connection failure on an empty grid: the last rates kept follow the message.
        if (failure->connection && !m_receiver.hasRows())
            m_keptStandIn = std::move(outcome.keptStandIn);
        throw platform::Exception(failure->message);
    }
    ShownBulletin shown{outcome.rates->bulletin, {}, false};
    if (run->walk() && outcome.foundDay != run->walk()->from)
        shown.askedDay = run->walk()->from;
    m_receiver.showRates(*outcome.rates, shown);
    const bool userMoved = m_typedDuringRun || m_controls.window->focusWidget() != m_focusAtStart;
    if (!userMoved)
        m_receiver.focusRows();
}

// The clean-up of every run: the button comes back, the busy state ends, the bulletin shows again.
void FetchController::end()
{
    // Once the run is gone, the memory its body and the parsed document took is free but still
    // held by the allocator (much of it in the worker thread's own arena): hand it back to the
    // system, so that an idle window holds only its table.
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
    qApp->removeEventFilter(this);
    m_progressTimer->stop();
    m_cancelShortcut->setEnabled(false);
    m_controls.window->unsetCursor();
    m_controls.fetchButton->setEnabled(true);
    m_controls.commands->setFetching(false);
    m_receiver.showBulletin();
}

// The newest kept bulletin that loads (the run read it), in place of the empty grid of a failed
// fetch.
void FetchController::showKeptBulletin()
{
    const std::optional<KeptRates> kept = std::exchange(m_keptStandIn, std::nullopt);
    if (!kept)
        return;
    const auto show = qScopeGuard([this] { m_receiver.showBulletin(); });
    m_receiver.showRates(kept->rates, ShownBulletin{kept->rates.bulletin, {}, true});
}

// What the running exchange is doing, in the bottom row. A quick fetch never shows it.
void FetchController::showProgress()
{
    if (!m_run || ++m_progressTicks < kProgressDelayTicks)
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
