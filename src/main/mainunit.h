#pragma once

// Selvoran's window unit. The window wires the pieces and holds them for its whole life:
//
//   EditURL --(ButtonFetchClick: one TRequest per run, over InternetSession)--> body bytes
//   body --(LoadRates with FeedFormat)--> CDSKurlar (platform::data::Table) + bulletin record
//   CDSKurlar --(observer)--> DSKurlar (model adapter) --> DBGridKurlar and DBNavigator1
//
// A run's exchange and the reading of its body happen on a worker thread (FetchRun), so the
// window keeps painting and answering; everything else, the table's change included, happens on
// the window's thread, in one go when the worker is done. One run at a time; Esc or closing the
// window cancels it. Every handler that Qt calls runs through the application's error display, so
// a raised platform::Exception is shown and the window stays usable.

#include <memory>
#include <string>
#include <string_view>

#include <QWidget>

#include "main/ratereader.h"
#include "platform/data/table.h"
#include "platform/text/formatsettings.h"
#include "platform/ui/datasource.h"
#include "platform/ui/statuslabel.h"

class FetchRun;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;

namespace platform::ui {
class DBGrid;
class DBNavigator;
class LinkLabel;
} // namespace platform::ui

/// The URL box's text as a URL to fetch: blanks at both ends dropped, the invisible ones a copy
/// from a web page brings (no-break and zero-width spaces, word joiners, a byte-order mark)
/// included.
QString urlFromBox(const QString &text);

/// The maker's home page that LabelHome opens (set at build time).
QString homePageURL();

/// "Bülten: <date> (<number>)" for the bulletin a load recorded; the parts that are absent are
/// left out, and a bulletin with neither gives the empty text.
QString bulletinText(const RatesBulletin &bulletin);

/// Selvoran's one window: the URL box, the fetch button, the rates grid with its navigator, the
/// bulletin's date and number, and the link to the maker's home page. Creating it opens the
/// internet session and arms the start-up fetch; destroying it closes the session.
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

    /// True from the start of a fetch run until its clean-up.
    bool fetchUnderWay() const;
    /// Cancels the run under way, if any: no message, rows and bulletin as they were.
    void cancelFetch();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void centreOnScreen();
    void finishFetch();
    void endFetch();
    void showProgress();

    RatesBulletin m_bulletin;
    std::unique_ptr<FetchRun> m_run;
    QTimer *m_progressTimer = nullptr;
    int m_progressTicks = 0;
    QShortcut *m_cancelShortcut = nullptr;
    QWidget *m_focusAtStart = nullptr;
    bool m_typedDuringRun = false;
    bool m_shownOnce = false;
    bool m_frameCentrePending = false;
    QPoint m_requestedPos;
};
