// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's commands beyond the fetch: copy, save, the converter, the history, the calendar and
// the steps from one bulletin to the next.
#include "main/mainunit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSettings>

#include "rates/bulletindate.h"
#include "rates/conversion.h"
#include "converter/converterwindow.h"
#include "window/datepopup.h"
#include "bulletins/fetchrun.h"
#include "history/historymodule.h"
#include "export/rateexport.h"
#include "export/ratesave.h"
#include "main/savedialog.h"
#include "window/windowcommands.h"
#include "platform/core/exception.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"

using platform::ui::guarded;

namespace {

// Runs `command` whenever `action` is triggered, through the error display.
template <class Command>
void onCommand(TSelvoranForm *form, QAction *action, Command command)
{
    // The lambda holds its own copy of the command and runs it through guarded, so an exception
    // the command raises goes to the error display instead of leaving the slot. The form is the
    // connection's context, so the connection ends when the form is destroyed.
    QObject::connect(action, &QAction::triggered, form, [command] { guarded(command); });
}

} // namespace

// Connects each WindowCommands action to its form method. It reads EditURL and DBGridKurlar, so
// those controls must already exist when this runs.
void TSelvoranForm::wireCommands()
{
    m_commands = new WindowCommands(this, EditURL, DBGridKurlar);
    onCommand(this, m_commands->copyRow,
              [this] { QGuiApplication::clipboard()->setText(DBGridKurlar->currentRowText()); });
    onCommand(this, m_commands->copyAll, [this] { copyAllRates(); });
    onCommand(this, m_commands->saveAs, [this] { saveRatesAs(); });
    onCommand(this, m_commands->pickDate, [this] { pickDate(); });
    onCommand(this, m_commands->previousBulletin, [this] { stepBulletin(WalkDirection::Back); });
    onCommand(this, m_commands->nextBulletin, [this] { stepBulletin(WalkDirection::Forward); });
    onCommand(this, m_commands->history, [this] { openHistory(); });
    onCommand(this, m_commands->focusURL, [this] { focusURLBox(); });
    onCommand(this, m_commands->convert, [this] { openConverter(); });
    // Double-clicking a grid row opens the same history window that the history command opens.
    connect(DBGridKurlar, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { openHistory(); }); });
    connect(&DSKurlar, &platform::ui::DataSource::stateChanged, this, [this] {
        // This runs on every data-source state change, so copy and save are only offered while
        // rows exist, and the notice check follows the current row.
        m_commands->setRowsAvailable(CDSKurlar.rowCount() > 0);
        // Checked when the current row's currency is one the notification names.
        const int row = CDSKurlar.currentRow();
        // currentRow can be -1 or past the end when no row is current, so the bounds are checked
        // before displayText is read.
        m_commands->notice->setChecked(row >= 0 && row < CDSKurlar.rowCount()
                                       && noticeCurrencies().contains(CDSKurlar.displayText(row, DovizKodu)));
    });
    // Only the user's click changes the choice (triggered, not toggled: setChecked above is no choice).
    connect(m_commands->notice, &QAction::triggered, this, [this](bool shown) {
        // If no row is current, the click changes nothing in the settings.
        if (const int row = CDSKurlar.currentRow(); row >= 0 && row < CDSKurlar.rowCount())
            setNoticeCurrency(CDSKurlar.displayText(row, DovizKodu), shown);
    });
    // The rows change after the bulletin they belong to is recorded: an open converter follows.
    connect(&DSKurlar, &QAbstractItemModel::modelReset, this, [this] {
        // m_converter stays null until openConverter creates it, so only a converter that is
        // already open gets the new sheet.
        if (m_converter)
            guarded([this] { m_converter->setSheet(rateSheetOf(CDSKurlar, shown().bulletin)); });
    });
    // chooseSavePath is a hook that can be replaced. saveRatesAs treats an unset hook as a
    // cancelled choice.
    chooseSavePath = askSavePath;
}

void TSelvoranForm::copyAllRates()
{
    QGuiApplication::clipboard()->setText(rateTableText(CDSKurlar, bulletinText(shown())));
}

void TSelvoranForm::saveRatesAs()
{
    const QString suggested = suggestedSavePath(bulletinDate(shown().bulletin.tarih));
    const QString path = chooseSavePath ? chooseSavePath(this, suggested) : QString();
    // An empty path means no file was chosen: nothing is written and nothing is remembered.
    if (path.isEmpty())
        return;
    // saveRateTable returns a message only on failure. That message is raised for guarded to show,
    // so rememberSave runs only after a successful save.
    if (const std::optional<QString> failure = saveRateTable(path, CDSKurlar, bulletinText(shown())))
        throw platform::Exception(failure->toStdString());
    rememberSave(path);
}

void TSelvoranForm::openConverter()
{
    // The converter is created once and reused. Its sheet is set here at creation, and the
    // modelReset connection keeps it current after that.
    if (!m_converter) {
        m_converter = new ConverterWindow(this);
        m_converter->setSheet(rateSheetOf(CDSKurlar, shown().bulletin));
    }
    // With a current row, the converter starts from that row's currency. With no current row, it
    // keeps its earlier choice.
    if (const int row = CDSKurlar.currentRow(); row >= 0)
        m_converter->convertFrom(CDSKurlar.displayText(row, DovizKodu));
    m_converter->show();
    m_converter->raise();
    m_converter->activateWindow();
}

QWidget *TSelvoranForm::openHistory()
{
    const int row = CDSKurlar.currentRow();
    // Returns nullptr when no row is current, and callers must check for it. Every other call
    // makes a new window.
    if (row < 0 || row >= CDSKurlar.rowCount())
        return nullptr;
    const std::string code = CDSKurlar.displayText(row, DovizKodu).toStdString();
    const QString name = CDSKurlar.displayText(row, DovizCinsi);
    QWidget *window = historyModule().newWindow(code, name, fetchSettings(false), this);
    window->setFont(font());
    window->show();
    return window;
}

void TSelvoranForm::pickDate()
{
    // Does nothing while a fetch is under way or while a modal dialog is open.
    if (fetchUnderWay() || QApplication::activeModalWidget() != nullptr)
        return;
    // The calendar opens on the day in the box, else on the bulletin shown, else on today.
    const QDate today = this->today();
    QDate selected = parseDateEntry(urlFromBox(EditURL->text()), today).date;
    if (!selected.isValid())
        selected = bulletinDate(shown().bulletin.tarih).value_or(today);
    auto *popup = new DatePopup(selected, today, this);
    // After a pick, the box gets the day's text and the fetch runs as if the Fetch button had been
    // pressed. It goes through guarded because this slot is not wrapped by onCommand.
    connect(popup, &DatePopup::picked, this, [this](QDate day) {
        EditURL->setText(dateText(day));
        guarded([this] { ButtonFetchClick(m_commands->pickDate); });
    });
    // The popup opens at the box's bottom-left corner, in screen coordinates.
    popup->popUp(EditURL->mapToGlobal(QPoint(0, EditURL->height())));
}

void TSelvoranForm::stepBulletin(WalkDirection direction)
{
    if (fetchUnderWay() || QApplication::activeModalWidget() != nullptr)
        return;
    const std::optional<QDate> shownDay = bulletinDate(shown().bulletin.tarih);
    // If the shown bulletin has no readable date, there is no day to step from, so it only beeps.
    if (!shownDay) {
        QApplication::beep();
        return;
    }
    const QDate today = this->today();
    // The walk starts one day past the shown bulletin. For example, if the shown day is the 10th,
    // Back starts on the 9th and Forward on the 11th.
    const DayWalk walk{shownDay->addDays(direction == WalkDirection::Back ? -1 : 1), direction, today, m_archiveBase};
    // When walkDays yields no day, nothing is fetched. Going Forward raises the nothing-found
    // message; going Back raises the refusal checkBulletinDay gives for the start day.
    if (walkDays(walk).empty()) {
        const DateEntry refusal = checkBulletinDay(walk.from, today);
        throw platform::Exception((direction == WalkDirection::Forward ? nothingFoundMessage(walk) : refusal.message)
                                      .toStdString());
    }
    // The box gets the day of the bulletin the step brings, once it has come.
    startRun(std::make_unique<FetchRun>(walk, fetchSettings(true)), RunKind::Step, RunSource::Step);
}

void TSelvoranForm::focusURLBox()
{
    EditURL->setFocus(Qt::ShortcutFocusReason);
    EditURL->selectAll();
}

namespace {

const QString kNoticeKey = QStringLiteral("bildirim/dovizler");

} // namespace

QStringList TSelvoranForm::noticeCurrencies()
{
    const QSettings settings(QStringLiteral("Selvoran"), QStringLiteral("Selvoran"));
    // When the key has never been written, USD and EUR are the default.
    return settings.value(kNoticeKey, QStringList{QStringLiteral("USD"), QStringLiteral("EUR")}).toStringList();
}

void TSelvoranForm::setNoticeCurrency(const QString &code, bool shown)
{
    QStringList codes = noticeCurrencies();
    // Removing before appending keeps each code only once. Unchecking drops the code; checking
    // puts it at the end.
    codes.removeAll(code);
    if (shown)
        codes.append(code);
    QSettings(QStringLiteral("Selvoran"), QStringLiteral("Selvoran")).setValue(kNoticeKey, codes);
}
