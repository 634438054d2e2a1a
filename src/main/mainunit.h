// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Selvoran's window unit. The window wires the pieces and holds them for its whole life:
//
//   EditURL --(ButtonFetchClick)--> a URL: one TRequest, over InternetSession --> body bytes
//           \-> a day (bulletindate): a DayWalk (bulletinwalk) over the kept bulletins
//                (BulletinStore) and the bank's archive --> the nearest day's body bytes
//   body --(readRates with FeedFormat)--> storeRates --> CDSKurlar (platform::data::Table),
//           and the bulletin shown (bulletinlabel) --> LabelBulletin; rates from the bank
//           (keptrates) are handed to the BulletinKeeper, which writes them into the store under
//           their day
//   CDSKurlar --(observer)--> DSKurlar (model adapter) --> DBGridKurlar and DBNavigator1
//   CDSKurlar --(rateexport, ratesave)--> the clipboard, a CSV file or a workbook (WindowCommands:
//           menus and shortcuts); --(conversion)--> the converter window, given each new sheet
//
// A run's exchanges, its look into the kept bulletins and the reading of its body happen on the
// program's exchange pool (FetchRun, asking through askArchiveDay), so the window keeps painting
// and answering; the run's life on the window's thread (busy state, progress, Esc, the outcome
// turned into rows or a message, the kept bulletin after a failure), the bulletin on screen and
// keeping it current are FetchController's, which tells the window what changed through its
// signals. One run at a time; Esc or closing the window cancels it. While the window shows the
// newest bulletin (the start-up URL's, or today's day), the controller's BulletinRefresh says
// when to look for a newer one, and the window looks with a quiet run that only ever brings a
// newer bulletin; a WakeWatch on the system bus asks for a look when the machine wakes up or its
// network comes back. The store's troubles are said once in the bulletin line, never in a box.
// Once rows are shown, ChangeMarks looks for the bulletin before them and marks how each rate
// moved, and LabelChange says the current cell's change; the grid's row opens its currency's
// history (HistoryWindow). Every handler that Qt calls runs through the application's error
// display, so a raised platform::Exception is shown and the window stays usable.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QWidget>

#include "rates/bulletinlabel.h"
#include "refresh/bulletinrefresh.h"
#include "bulletins/bulletinwalk.h"
#include "window/fetchcontroller.h"
#include "window/fetchentry.h"
#include "rates/ratereader.h"
#include "platform/data/table.h"
#include "platform/text/formatsettings.h"
#include "platform/ui/datasource.h"
#include "platform/ui/statuslabel.h"

class BulletinKeeper;
class BulletinNotifier;
class ChangeMarks;
class ConverterWindow;
class FetchRun;
struct FetchSettings;
class QDBusConnection;
class WindowCommands;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace platform::ui {
class DBGrid;
class DBNavigator;
class LinkLabel;
} // namespace platform::ui

/// The maker's home page that LabelHome opens (set at build time).
QString homePageURL();

/// Selvoran's one window: the URL box (a URL or a bulletin day), the fetch button, the rates grid
/// with its navigator, the bulletin's date and number, and the link to the maker's home page; the
/// grid's and the URL box's context menus. Creating it opens the internet session and arms the
/// start-up fetch; destroying it closes the session.
class TSelvoranForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSelvoranForm(QWidget *parent = nullptr);
    ~TSelvoranForm() override;
    TSelvoranForm(const TSelvoranForm &) = delete;
    TSelvoranForm &operator=(const TSelvoranForm &) = delete;

    // The rate table (open and empty from creation), its field objects and the data source that
    // links it to the grid and the navigator. Declared in this order: the data source stops
    // observing the table before the table goes.
    platform::data::Table CDSKurlar;
    platform::data::Field *CDSKurlarDovizKodu = nullptr;
    platform::data::Field *CDSKurlarBirim = nullptr;
    platform::data::Field *CDSKurlarDovizCinsi = nullptr;
    platform::data::Field *CDSKurlarDovizAlis = nullptr;
    platform::data::Field *CDSKurlarDovizSatis = nullptr;
    platform::data::Field *CDSKurlarEfektifAlis = nullptr;
    platform::data::Field *CDSKurlarEfektifSatis = nullptr;
    platform::ui::DataSource DSKurlar;
    /// The number format for reading the rates document: '.' decimals, ',' grouping.
    platform::text::FormatSettings FeedFormat;

    // Controls, owned by the window.
    QLabel *Label1 = nullptr;
    QLineEdit *EditURL = nullptr;
    QPushButton *ButtonFetch = nullptr;
    platform::ui::DBGrid *DBGridKurlar = nullptr;
    platform::ui::DBNavigator *DBNavigator1 = nullptr;
    platform::ui::StatusLabel *LabelBulletin = nullptr;
    /// The current row's change since the previous bulletin (ChangeMarks::lineFor), for the rate
    /// column the current cell is in, or the forex selling rate while it is in another column;
    /// empty while there is none to tell.
    platform::ui::StatusLabel *LabelChange = nullptr;
    platform::ui::LinkLabel *LabelHome = nullptr;
    QTimer *LoaderTimer = nullptr;

    // Handlers; each takes the object that caused it. The fetch command raises
    // platform::Exception on failure; the wiring shows it through the error display. It starts a
    // run and returns; the run ends later on the window's thread, raising there on failure.
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void ButtonFetchClick(QObject *Sender);
    void LoaderTimerTimer(QObject *Sender);
    void LabelHomeClick(QObject *Sender);
    void LabelHomeMouseEnter(QObject *Sender);
    void LabelHomeMouseLeave(QObject *Sender);

    /// Replaces the table's rows with the rates of `text` (the body's bytes) and shows the
    /// bulletin it carries. Raises as ::LoadRates does; the bulletin label then keeps its text.
    void LoadRates(std::string_view text);

    /// True from the start of a fetch run the user started until its clean-up.
    bool fetchUnderWay() const { return m_fetch->underWay(); }
    /// True while a quiet look for a newer bulletin is under way.
    bool lookUnderWay() const { return m_fetch->quietUnderWay(); }
    /// Cancels the run under way, if any: no message, rows and bulletin as they were.
    void cancelFetch() { m_fetch->cancel(); }

    /// The commands without a button: copy, save, the calendar, the bulletin steps.
    WindowCommands *commands() const { return m_commands; }
    /// Copies the whole table, titles and bulletin included, to the clipboard (rateTableText).
    void copyAllRates();
    /// Asks for a file name (chooseSavePath, starting at suggestedSavePath) and saves the table
    /// there, as a workbook for a .xlsx name and as CSV otherwise (saveRateTable); raises the
    /// save's message when it fails. Nothing happens when no name is chosen.
    void saveRatesAs();
    /// Opens the history of the current row's currency in a window of its own (a HistoryWindow,
    /// from the history module, loaded the first time) and returns it; nothing without a current
    /// row. Raises "Geçmiş penceresi açılamadı: modül yüklenemedi (…)" when the module cannot be
    /// loaded.
    QWidget *openHistory();
    /// Opens the converter (or brings it to the front) for the current row's currency.
    void openConverter();
    /// The converter window, once opened; it follows every new table of rates.
    ConverterWindow *converter() const { return m_converter; }
    /// Opens the calendar under the URL box; a day picked goes into the box and is fetched.
    void pickDate();
    /// Fetches the bulletin before (Back) or after (Forward) the bulletin shown: the nearest day
    /// that has one in that direction, whose day then goes into the box. Raises "Daha yeni bir
    /// bülten yok!" when the bulletin shown is today's, sending nothing; without a bulletin shown
    /// nothing happens but a beep.
    void stepBulletin(WalkDirection direction);
    /// Puts the focus in the URL box with its text selected (Ctrl+L, F6).
    void focusURLBox();

    /// When the window looks for a newer bulletin, on its clock (tests set their own). The same
    /// clock says which day it is for the URL box ("bugün", a weekday's name, the newest day that
    /// may be asked) and whether today's bulletin is due yet.
    BulletinRefresh *bulletinRefresh() const { return m_fetch->refresh(); }
    /// Looks for a newer bulletin with a quiet run, while the window shows the newest one and no
    /// other run is under way; the rows change only if a newer bulletin comes.
    void lookForNewerBulletin();
    /// The machine woke up or its network came back: one look, if the bulletin shown may be old.
    void wokeUp() { m_fetch->refresh()->wokeUp(); }
    /// Listens on `bus` for the machine waking up and its network coming back (WakeWatch).
    void watchWakeUps(const QDBusConnection &bus) { m_fetch->watchWakeUps(bus); }

    /// Asks for the path to save the table under, suggesting `suggested`; an empty result cancels.
    /// A file dialog by default (askSavePath); tests put their own answer here.
    std::function<QString(QWidget *parent, const QString &suggested)> chooseSavePath;

    /// The store bulletins are kept in: BulletinStore::defaultPath() unless set (before the window
    /// is shown, for its newest bulletin to be on the first paint; before the start-up fetch, to
    /// take part in it); an empty path keeps none. Old cache files are taken in
    /// from `legacyFolder` (LegacyCache).
    void setStorePath(const QString &path, const QString &legacyFolder = QString());
    /// Who keeps the bulletins for the window and its runs.
    const std::shared_ptr<BulletinKeeper> &keeper() const { return m_keeper; }
    /// The folder of the archive that dated fetches ask: the bank's unless set (a stand-in that
    /// answers the same paths, for tests). It is the bank's address for keeping too: only
    /// documents fetched over https from under it are kept (keptDayOf).
    void setArchiveBaseURL(const QString &url) { m_archiveBase = url; }
    /// Whether the change marks may ask the bank's archive for the bulletin before the one shown
    /// (they always look in the store): on unless set (off where a test counts a run's requests).
    void setMarksAskArchive(bool ask) { m_marksAskArchive = ask; }
    /// The marks of the rates' changes since the previous bulletin.
    ChangeMarks *changeMarks() const { return m_marks; }

    /// Tells the desktop of a newer bulletin a quiet look brought while the window was not the
    /// active one; activating the notification raises the window.
    BulletinNotifier *notifier() const { return m_notifier; }
    /// The currencies the notification names, in order: USD and EUR until the user chooses
    /// ("Bildirimde göster"), kept in the user's settings.
    static QStringList noticeCurrencies();
    /// Names `code` in the notification, or no longer.
    static void setNoticeCurrency(const QString &code, bool shown);

    /// Whether the weekdays missed since the bulletin shown before are being fetched in the
    /// background.
    bool catchUpUnderWay() const { return m_fetch->catchUpUnderWay(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    /// The first time: the newest kept bulletin goes into the empty grid before the first paint.
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void wireCommands();
    void bindHandlers();
    FetchSettings fetchSettings(bool keptStandIn) const
    {
        return FetchSettings{InternetSession, FeedFormat, m_keeper, m_archiveBase, keptStandIn};
    }
    void startRun(std::unique_ptr<FetchRun> run, RunKind kind, RunSource source)
    {
        m_fetch->start(std::move(run), kind, source);
    }
    const ShownBulletin &shown() const { return m_fetch->shown(); }
    QDate today() const { return m_fetch->refresh()->now().toLocalTime().date(); }
    void followChanges(const RatesDocument &rates, const ShownBulletin &shown);
    void showCurrentChange();
    void focusRows();
    void announceBulletin();
    void showNewestKept();
    void noticeNewBulletin(const RatesDocument &fresh, const RatesDocument &before);
    void raiseFromNotice();

    std::shared_ptr<BulletinKeeper> m_keeper;
    QString m_archiveBase;
    WindowCommands *m_commands = nullptr;
    ConverterWindow *m_converter = nullptr;
    FetchController *m_fetch = nullptr;
    ChangeMarks *m_marks = nullptr;
    bool m_marksAskArchive = true;
    bool m_shownOnce = false;
    BulletinNotifier *m_notifier = nullptr;
    QString m_noticedBulletin; // the bulletin last told of, by day and number
};
