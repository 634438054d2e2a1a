// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/mainunit.h"

#include <memory>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "internet/internet.h"
#include "rates/bulletindate.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "window/changemarks.h"
#include "window/fetchentry.h"
#include "bulletins/fetchrun.h"
#include "refresh/bulletinnotifier.h"
#include "history/historymodule.h"
#include "store/legacycache.h"
#include "rates/ratechange.h"
#include "rates/ratesaddress.h"
#include "rates/ratetable.h"
#include "window/windowlook.h"
#include "platform/core/exception.h"
#include "platform/ui/centring.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/linklabel.h"
#include "platform/ui/statuslabel.h"

#ifndef SELVORAN_HOME_URL
#error "SELVORAN_HOME_URL must come from the build"
#endif

using platform::ui::guarded;

namespace {

constexpr int kLoaderInterval = 100; // ms from the window's creation to the first fetch
constexpr int kModalWait = 100;      // ms between looks for a closed box before the first fetch

// The rate table gets its columns before the data source starts observing it.
platform::data::Table &defineColumns(platform::data::Table &table)
{
    defineRateTable(table);
    return table;
}

// Runs `handler` of the window with `sender` as its sender whenever `signal` fires, through the
// error display.
template <class Sender, class Signal>
void bindHandler(TSelvoranForm *form, Sender *sender, Signal signal, void (TSelvoranForm::*handler)(QObject *))
{
    QObject::connect(sender, signal, form, [form, sender, handler] { guarded([&] { (form->*handler)(sender); }); });
}

void underline(QWidget &widget, bool on)
{
    QFont font = widget.font();
    font.setUnderline(on);
    widget.setFont(font);
}

} // namespace

QString homePageURL()
{
    return QStringLiteral(SELVORAN_HOME_URL);
}

TSelvoranForm::TSelvoranForm(QWidget *parent)
    : QWidget(parent), CDSKurlar(kRateTableName), DSKurlar(defineColumns(CDSKurlar)),
      m_archiveBase(QString::fromLatin1(kArchiveBaseURL))
{
    // The start-up timer runs from the moment the window's creation begins; its one tick is
    // handled by the event loop, so not before the window is shown.
    LoaderTimer = new QTimer(this);
    LoaderTimer->setObjectName(QStringLiteral("LoaderTimer"));
    LoaderTimer->setInterval(kLoaderInterval);
    LoaderTimer->setTimerType(Qt::PreciseTimer);
    LoaderTimer->start();
    CDSKurlarDovizKodu = &CDSKurlar.field(DovizKodu);
    CDSKurlarBirim = &CDSKurlar.field(Birim);
    CDSKurlarDovizCinsi = &CDSKurlar.field(DovizCinsi);
    CDSKurlarDovizAlis = &CDSKurlar.field(DovizAlis);
    CDSKurlarDovizSatis = &CDSKurlar.field(DovizSatis);
    CDSKurlarEfektifAlis = &CDSKurlar.field(EfektifAlis);
    CDSKurlarEfektifSatis = &CDSKurlar.field(EfektifSatis);
    DSKurlar.setObjectName(QStringLiteral("DSKurlar"));

    createControls();
    wireCommands();
    m_fetch = new FetchController(
        CDSKurlar, FetchControls{this, EditURL, ButtonFetch, LabelBulletin, m_commands, DBGridKurlar}, this);
    m_marks = new ChangeMarks(DSKurlar, this);
    connect(m_marks, &ChangeMarks::marked, this, &TSelvoranForm::showCurrentChange);
    connect(DBGridKurlar->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSelvoranForm::showCurrentChange);
    connect(&DSKurlar, &platform::ui::DataSource::cursorMoved, this, &TSelvoranForm::showCurrentChange);
    connect(m_fetch, &FetchController::rowsShown, this, &TSelvoranForm::followChanges);
    connect(m_fetch, &FetchController::focusWanted, this, &TSelvoranForm::focusRows);
    connect(m_fetch, &FetchController::lookWanted, this, [this] { guarded([this] { lookForNewerBulletin(); }); });
    m_notifier = new BulletinNotifier(WakeWatch::sessionBus(), this);
    connect(m_fetch, &FetchController::newerBulletinShown, this, &TSelvoranForm::noticeNewBulletin);
    connect(m_notifier, &BulletinNotifier::activated, this, &TSelvoranForm::raiseFromNotice);
    bindHandlers();
    setStorePath(BulletinStore::defaultPath(), LegacyCache::defaultFolder());
    platform::ui::centreWhenFirstShown(*this);
    // Decoding the icon's six images (up to 256 pixels) takes longer than drawing the whole
    // window: the window manager gets them just after the window's first paint, not before it.
    platform::ui::afterFirstPaint(*this, [this] { setWindowIcon(selvoranIcon()); });
    guarded([this] { FormCreate(this); });
}

TSelvoranForm::~TSelvoranForm()
{
    // The history windows' exchanges, and the runs', go before the session they run over.
    qDeleteAll(historyWindows(*this));
    m_fetch->abandon();
    m_marks->cancel();
    m_keeper->silence();
    guarded([this] { FormDestroy(this); });
    // The grid and navigator (children, deleted after the members) must not reach the data
    // source or the table once these are gone.
    DBGridKurlar->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TSelvoranForm::bindHandlers()
{
    bindHandler(this, ButtonFetch, &QPushButton::clicked, &TSelvoranForm::ButtonFetchClick);
    bindHandler(this, EditURL, &QLineEdit::returnPressed, &TSelvoranForm::ButtonFetchClick);
    bindHandler(this, LoaderTimer, &QTimer::timeout, &TSelvoranForm::LoaderTimerTimer);
    bindHandler(this, LabelHome, &platform::ui::LinkLabel::clicked, &TSelvoranForm::LabelHomeClick);
    bindHandler(this, LabelHome, &platform::ui::LinkLabel::mouseEntered, &TSelvoranForm::LabelHomeMouseEnter);
    bindHandler(this, LabelHome, &platform::ui::LinkLabel::mouseLeft, &TSelvoranForm::LabelHomeMouseLeave);
}

void TSelvoranForm::FormCreate(QObject *)
{
    // Without a session every fetch ends in the connection message; nothing to do here.
    OpenInternetSession();
    FeedFormat = platform::text::feedFormat();
}

void TSelvoranForm::FormDestroy(QObject *)
{
    CloseInternetSession();
}

void TSelvoranForm::ButtonFetchClick(QObject *)
{
    // One run at a time, and none behind an open message box (a screen reader can press the
    // button while the box holds the window's input).
    if (fetchUnderWay() || QApplication::activeModalWidget() != nullptr)
        return;
    const QDate today = this->today();
    const FetchEntry entry = readFetchEntry(EditURL->text(), today);
    if (entry.day) {
        startRun(runFor(entry, today, fetchSettings(true)), RunKind::Asked,
                 *entry.day == today ? RunSource::Today : RunSource::Other);
        return;
    }
    // The last rates kept stand in for an empty grid's when the network cannot be reached.
    const QString &startURL = m_fetch->startURL();
    startRun(runFor(entry, today, fetchSettings(CDSKurlar.rowCount() == 0)), RunKind::Asked,
             !startURL.isEmpty() && entry.url == startURL ? RunSource::StartURL : RunSource::Other);
}

void TSelvoranForm::setStorePath(const QString &path, const QString &legacyFolder)
{
    if (m_keeper)
        m_keeper->silence();
    m_keeper = m_fetch->keeperFor(path, legacyFolder);
}

void TSelvoranForm::lookForNewerBulletin()
{
    if (fetchUnderWay() || lookUnderWay())
        return;
    FetchSettings settings = fetchSettings(false);
    settings.priority = AskPriority::Background;
    m_fetch->lookForNewer(settings);
}

// The rows are shown: how they moved since the previous bulletin follows, when it is found.
void TSelvoranForm::followChanges(const RatesDocument &rates, const ShownBulletin &shown)
{
    const QDate day = bulletinDate(shown.bulletin.tarih).value_or(QDate());
    // A kept copy about to be brought up to date asks only the store: the start-up fetch goes
    // first to the network, and its rows ask again.
    m_marks->follow(rates, day, fetchSettings(false), shown.fromBank && m_marksAskArchive && !shown.updating);
    showCurrentChange();
}

void TSelvoranForm::showCurrentChange()
{
    const QModelIndex cell = DBGridKurlar->currentIndex();
    const auto column = static_cast<RateColumn>(cell.isValid() ? cell.column() : DovizSatis);
    const RateColumn rate = rateKindIndex(column) < kRateKinds.size() ? column : DovizSatis;
    LabelChange->setText(m_marks->lineFor(CDSKurlar.currentRow(), rate));
}

void TSelvoranForm::focusRows()
{
    DBGridKurlar->setFocus();
    // The focus landing in the grid is announced after the event loop's turn (the grid's, then
    // its current cell's); the new bulletin is told after that, so the focus does not cut it off.
    QTimer::singleShot(0, this, [this] { announceBulletin(); });
}

void TSelvoranForm::announceBulletin()
{
    if (!QAccessible::isActive() || LabelBulletin->text().isEmpty())
        return;
    QAccessibleEvent event(LabelBulletin, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TSelvoranForm::closeEvent(QCloseEvent *event)
{
    // The window goes at once; the exchange is abandoned, and its end shows nothing.
    cancelFetch();
    m_marks->cancel();
    QWidget::closeEvent(event);
}

void TSelvoranForm::showEvent(QShowEvent *event)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        guarded([this] { showNewestKept(); });
    }
    QWidget::showEvent(event);
}

// The rates a user opening the window most likely wants are the newest the store holds: they are
// there at once, whatever the network does, and the start-up fetch brings them up to date.
void TSelvoranForm::showNewestKept()
{
    if (CDSKurlar.rowCount() == 0 && !fetchUnderWay() && m_keeper)
        m_fetch->showNewestKept(*m_keeper, EditURL->text(), today(), LoaderTimer->isActive());
}

// A newer bulletin brought while the user is elsewhere is told on the desktop, once.
void TSelvoranForm::noticeNewBulletin(const RatesDocument &fresh, const RatesDocument &before)
{
    if (isActiveWindow())
        return;
    const QString bulletin = bulletinName(fresh.bulletin);
    if (bulletin == m_noticedBulletin)
        return;
    m_noticedBulletin = bulletin;
    const BulletinNotice notice = newBulletinNotice(fresh, before, noticeCurrencies());
    m_notifier->notify(notice.title, notice.body);
}

void TSelvoranForm::raiseFromNotice()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TSelvoranForm::LoaderTimerTimer(QObject *)
{
    LoaderTimer->stop();
    // A box open at the tick holds the window's input, and the fetch would not start behind it:
    // the start-up fetch waits until the box has closed.
    if (QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(kModalWait, this, [this] { guarded([this] { LoaderTimerTimer(LoaderTimer); }); });
        return;
    }
    // The URL the start-up fetch asks for is the newest bulletin's, which the window keeps current.
    const QString start = urlFromBox(EditURL->text());
    if (parseDateEntry(start, today()).kind == DateEntryKind::NotADate)
        m_fetch->setStartURL(start);
    ButtonFetchClick(LoaderTimer);
}

void TSelvoranForm::LabelHomeClick(QObject *)
{
    QDesktopServices::openUrl(QUrl(homePageURL())); // whether a browser opened is not our concern
}

void TSelvoranForm::LabelHomeMouseEnter(QObject *)
{
    underline(*LabelHome, true);
}

void TSelvoranForm::LabelHomeMouseLeave(QObject *)
{
    underline(*LabelHome, false);
}

void TSelvoranForm::LoadRates(std::string_view text)
{
    m_fetch->showLoaded(readRates(text, FeedFormat));
}
