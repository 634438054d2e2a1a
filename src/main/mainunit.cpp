// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/mainunit.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include "internet/internet.h"
#include "main/bulletindate.h"
#include "main/bulletinkeeper.h"
#include "main/bulletinrefresh.h"
#include "main/bulletinstore.h"
#include "main/changemarks.h"
#include "main/conversion.h"
#include "main/converterwindow.h"
#include "main/datepopup.h"
#include "main/fetchentry.h"
#include "main/fetchrun.h"
#include "main/historywindow.h"
#include "main/legacycache.h"
#include "main/newestbulletin.h"
#include "main/rateexport.h"
#include "main/ratesaddress.h"
#include "main/ratesave.h"
#include "main/ratetable.h"
#include "main/savedialog.h"
#include "main/storenotice.h"
#include "main/windowcommands.h"
#include "main/windowlook.h"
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

constexpr int kClientWidth = 641;
constexpr int kClientHeight = 347;
constexpr int kLoaderInterval = 100; // ms from the window's creation to the first fetch
constexpr int kModalWait = 100;      // ms between looks for a closed box before the first fetch
constexpr int kLinkRight = 625;      // the link's right edge lines up with the grid's

// The rate table gets its columns before the data source starts observing it.
platform::data::Table &defineColumns(platform::data::Table &table)
{
    DefineRateTable(table);
    return table;
}

// Runs `handler` of the window with `sender` as its sender whenever `signal` fires, through the
// error display.
template <class Sender, class Signal>
void bindHandler(TSelvoranForm *form, Sender *sender, Signal signal, void (TSelvoranForm::*handler)(QObject *))
{
    QObject::connect(sender, signal, form, [form, sender, handler] { guarded([&] { (form->*handler)(sender); }); });
}

// `object`, named `name` for tests and accessibility tools to find.
template <class Object>
Object *named(Object *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

void underline(QWidget &widget, bool on)
{
    QFont font = widget.font();
    font.setUnderline(on);
    widget.setFont(font);
}

// Runs `command` whenever `action` is triggered, through the error display.
template <class Command>
void onCommand(TSelvoranForm *form, QAction *action, Command command)
{
    QObject::connect(action, &QAction::triggered, form, [command] { guarded(command); });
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
    LoaderTimer = named(new QTimer(this), "LoaderTimer");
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

    m_storeNotice = new StoreNotice(this);
    m_newest = new NewestBulletin(this);
    createControls();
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
    qDeleteAll(findChildren<HistoryWindow *>(Qt::FindDirectChildrenOnly));
    m_fetch->abandon();
    m_marks->cancel();
    m_keeper->silence();
    guarded([this] { FormDestroy(this); });
    // The grid and navigator (children, deleted after the members) must not reach the data
    // source or the table once these are gone.
    DBGridKurlar->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TSelvoranForm::createControls()
{
    setObjectName(QStringLiteral("SelvoranForm"));
    setWindowTitle(QStringLiteral("Selvoran"));
    // Fixed size, title bar with system menu, minimize and close; no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = named(new QLabel(QStringLiteral("TCMB Kur URL"), this), "Label1");
    // At least 68 wide; wider where the face needs it, so the caption is never cut.
    Label1->setGeometry(16, 16, std::max(68, QFontMetrics(windowFont()).horizontalAdvance(Label1->text()) + 1), 13);

    EditURL = named(new QLineEdit(QString::fromLatin1(kInitialURL), this), "EditURL");
    EditURL->setGeometry(104, 16, 281, 21);
    // A pasted URL is never cut short without a word: the box takes any length.
    EditURL->setMaxLength(std::numeric_limits<int>::max());
    EditURL->setAccessibleName(QStringLiteral("TCMB Kur URL"));
    EditURL->setAccessibleDescription(QStringLiteral("Kurların alınacağı adres ya da bülten günü"));
    EditURL->setPlaceholderText(QStringLiteral("Adres ya da tarih (GG.AA.YYYY)"));
    EditURL->setToolTip(QStringLiteral("Kurların adresi ya da bir gün: GG.AA.YYYY, G.A.YYYY, GG.AA.YY, GG/AA/YYYY,\n"
                                       "GG-AA-YYYY, YYYY-AA-GG, \"bugün\" veya \"dün\".\n"
                                       "Tatil günü için önceki bülten gelir. Takvim: Ctrl+D"));
    Label1->setBuddy(EditURL);

    ButtonFetch = named(new QPushButton(QStringLiteral("Getir"), this), "ButtonFetch");
    ButtonFetch->setGeometry(392, 16, 75, 25);
    ButtonFetch->setAccessibleName(QStringLiteral("Getir"));
    ButtonFetch->setAccessibleDescription(QStringLiteral("Kurları adresten getirir"));

    DBGridKurlar = named(new platform::ui::DBGrid(this), "DBGridKurlar");
    DBGridKurlar->setGeometry(16, 56, 609, 249);
    DBGridKurlar->setAccessibleName(QStringLiteral("Döviz kurları"));
    DBGridKurlar->setDataSource(&DSKurlar);
    setUpRateColumns(*DBGridKurlar, DSKurlar);

    DBNavigator1 = named(new platform::ui::DBNavigator(this), "DBNavigator1");
    DBNavigator1->setGeometry(16, 311, 125, 25);
    DBNavigator1->setAccessibleName(QStringLiteral("Kayıt gezgini"));
    DBNavigator1->setDataSource(&DSKurlar);

    const QUrl home(homePageURL());
    LabelHome = named(new platform::ui::LinkLabel(this), "LabelHome");
    LabelHome->setText(home.host());
    LabelHome->setToolTip(home.host());
    LabelHome->setAccessibleName(QStringLiteral("Ana sayfa: %1").arg(home.host()));
    // Left 560, width 65; a domain too long for that grows the label leftwards, so the text is
    // never cut and the right edge stays in line with the grid.
    const int linkWidth = std::max(65, QFontMetrics(windowFont()).horizontalAdvance(LabelHome->text()) + 1);
    LabelHome->setGeometry(kLinkRight - linkWidth, 320, linkWidth, 13);

    // The bulletin's date and number fill the free space between the navigator and the link.
    LabelBulletin = named(new platform::ui::StatusLabel(this), "LabelBulletin");
    LabelBulletin->setGeometry(152, 320, LabelHome->x() - 8 - 152, 13);
    LabelBulletin->setPurpose(QStringLiteral("Bülten tarihi ve numarası"));

    m_commands = new WindowCommands(this, EditURL, DBGridKurlar);
    m_fetch = new FetchController(*this, FetchControls{this, EditURL, ButtonFetch, LabelBulletin, m_commands}, this);
    m_marks = new ChangeMarks(DSKurlar, this);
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
    connect(DBGridKurlar, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { openHistory(); }); });
    connect(m_newest->refresh(), &BulletinRefresh::lookWanted, this,
            [this] { guarded([this] { lookForNewerBulletin(); }); });
    connect(&DSKurlar, &platform::ui::DataSource::stateChanged, this,
            [this] { m_commands->setRowsAvailable(CDSKurlar.rowCount() > 0); });
    // The rows change after the bulletin they belong to is recorded: an open converter follows.
    connect(&DSKurlar, &QAbstractItemModel::modelReset, this, [this] {
        if (m_converter)
            guarded([this] { m_converter->setSheet(rateSheetOf(CDSKurlar, m_shown.bulletin)); });
    });
    chooseSavePath = askSavePath;

    setTabOrder(EditURL, ButtonFetch);
    setTabOrder(ButtonFetch, DBGridKurlar);
    setTabOrder(DBGridKurlar, DBNavigator1);
    setTabOrder(DBNavigator1, LabelHome);
    EditURL->setFocus();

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
    const QDate today = QDate::currentDate();
    const FetchEntry entry = readFetchEntry(EditURL->text(), today);
    if (entry.day) {
        startRun(runFor(entry, today, fetchSettings(true)), RunKind::Asked,
                 *entry.day == today ? RunSource::Today : RunSource::Other);
        return;
    }
    // The last rates kept stand in for an empty grid's when the network cannot be reached.
    const QString &startURL = m_newest->startURL();
    startRun(runFor(entry, today, fetchSettings(!hasRows())), RunKind::Asked,
             !startURL.isEmpty() && entry.url == startURL ? RunSource::StartURL : RunSource::Other);
}

void TSelvoranForm::setStorePath(const QString &path, const QString &legacyFolder)
{
    if (m_keeper)
        m_keeper->silence();
    m_keeper = m_storeNotice->keeper(path, legacyFolder);
}

void TSelvoranForm::lookForNewerBulletin()
{
    if (fetchUnderWay() || lookUnderWay())
        return;
    FetchSettings settings = fetchSettings(false);
    settings.priority = AskPriority::Background;
    if (std::unique_ptr<FetchRun> run = m_newest->lookRun(settings))
        m_fetch->start(std::move(run), RunKind::Quiet);
}

void TSelvoranForm::watchWakeUps()
{
    watchWakeUps(QDBusConnection::systemBus());
}

void TSelvoranForm::showRates(const RatesDocument &rates, const ShownBulletin &shown)
{
    m_shown = shown;
    StoreRates(rates, CDSKurlar);
    m_newest->rowsShown(bulletinDate(m_shown.bulletin.tarih));
    followChanges(rates);
}

// The rows are shown: how they moved since the previous bulletin follows, when it is found.
void TSelvoranForm::followChanges(const RatesDocument &rates)
{
    const QDate day = bulletinDate(m_shown.bulletin.tarih).value_or(QDate());
    m_marks->follow(rates, day, fetchSettings(false), m_shown.fromBank && m_marksAskArchive);
}

void TSelvoranForm::showBulletin()
{
    const QString text = bulletinText(m_shown);
    LabelBulletin->setText(text);
    DBGridKurlar->setCaption(text);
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

void TSelvoranForm::copyAllRates()
{
    QGuiApplication::clipboard()->setText(rateTableText(CDSKurlar, bulletinText(m_shown)));
}

void TSelvoranForm::saveRatesAs()
{
    const QString suggested = suggestedSavePath(bulletinDate(m_shown.bulletin.tarih));
    const QString path = chooseSavePath ? chooseSavePath(this, suggested) : QString();
    if (path.isEmpty())
        return;
    if (const std::optional<QString> failure = saveRateTable(path, CDSKurlar, bulletinText(m_shown)))
        throw platform::Exception(failure->toStdString());
    rememberSave(path);
}

void TSelvoranForm::openConverter()
{
    if (!m_converter) {
        m_converter = new ConverterWindow(this);
        m_converter->setSheet(rateSheetOf(CDSKurlar, m_shown.bulletin));
    }
    if (const int row = CDSKurlar.currentRow(); row >= 0)
        m_converter->convertFrom(CDSKurlar.displayText(row, DovizKodu));
    m_converter->show();
    m_converter->raise();
    m_converter->activateWindow();
}

HistoryWindow *TSelvoranForm::openHistory()
{
    const int row = CDSKurlar.currentRow();
    if (row < 0 || row >= CDSKurlar.rowCount())
        return nullptr;
    const std::string code = CDSKurlar.displayText(row, DovizKodu).toStdString();
    const QString name = CDSKurlar.displayText(row, DovizCinsi);
    auto *window = new HistoryWindow(code, name, fetchSettings(false), this);
    window->setFont(font());
    window->show();
    return window;
}

void TSelvoranForm::pickDate()
{
    if (fetchUnderWay() || QApplication::activeModalWidget() != nullptr)
        return;
    // The calendar opens on the day in the box, else on the bulletin shown, else on today.
    const QDate today = QDate::currentDate();
    QDate selected = parseDateEntry(urlFromBox(EditURL->text()), today).date;
    if (!selected.isValid())
        selected = bulletinDate(m_shown.bulletin.tarih).value_or(today);
    auto *popup = new DatePopup(selected, today, this);
    connect(popup, &DatePopup::picked, this, [this](QDate day) {
        EditURL->setText(dateText(day));
        guarded([this] { ButtonFetchClick(m_commands->pickDate); });
    });
    popup->popUp(EditURL->mapToGlobal(QPoint(0, EditURL->height())));
}

void TSelvoranForm::stepBulletin(WalkDirection direction)
{
    if (fetchUnderWay() || QApplication::activeModalWidget() != nullptr)
        return;
    const std::optional<QDate> shown = bulletinDate(m_shown.bulletin.tarih);
    if (!shown) {
        QApplication::beep();
        return;
    }
    const QDate today = QDate::currentDate();
    const DayWalk walk{shown->addDays(direction == WalkDirection::Back ? -1 : 1), direction, today, m_archiveBase};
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

void TSelvoranForm::closeEvent(QCloseEvent *event)
{
    // The window goes at once; the exchange is abandoned, and its end shows nothing.
    cancelFetch();
    m_marks->cancel();
    QWidget::closeEvent(event);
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
    if (parseDateEntry(start, QDate::currentDate()).kind == DateEntryKind::NotADate)
        m_newest->setStartURL(start);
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
    const RatesDocument document = ReadRates(text, FeedFormat);
    // A load that gets past the reading replaces the bulletin, even if storing fails later on.
    m_shown = ShownBulletin{document.bulletin, {}, false};
    m_newest->rowsLoaded();
    const auto show = qScopeGuard([this] { showBulletin(); });
    StoreRates(document, CDSKurlar);
    followChanges(document);
}
