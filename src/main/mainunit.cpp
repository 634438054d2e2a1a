// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/mainunit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>


#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "internet/internet.h"
#include "main/bulletinkeeper.h"
#include "main/bulletinstore.h"
#include "main/legacycache.h"
#include "main/bulletindate.h"
#include "main/changemarks.h"
#include "main/conversion.h"
#include "main/converterwindow.h"
#include "main/datepopup.h"
#include "main/fetchentry.h"
#include "main/historywindow.h"
#include "main/fetchrun.h"
#include "main/rateexport.h"
#include "main/ratesaddress.h"
#include "main/ratesave.h"
#include "main/ratetable.h"
#include "main/savedialog.h"
#include "main/windowcommands.h"
#include "main/wakewatch.h"
#include "main/windowfont.h"
#include "platform/core/exception.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/centring.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/fileicon.h"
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
constexpr int kLinkRight = 625;      // the link's right edge lines up with the grid's

// Widths of the grid's columns, indexed by RateColumn; 0 takes a width that fits the title.
constexpr std::array<int, kRateColumnCount> kColumnWidths = [] {
    std::array<int, kRateColumnCount> widths{};
    widths[Birim] = 48;
    widths[DovizCinsi] = 192;
    return widths;
}();
constexpr int kDefaultColumnWidth = 64;

// The rate table gets its columns before the data source starts observing it.
platform::data::Table &defineColumns(platform::data::Table &table)
{
    DefineRateTable(table);
    return table;
}

QIcon selvoranIcon()
{
    QList<platform::ui::IconFile> files;
    for (int size : {16, 24, 32, 48, 128, 256})
        files.append({QSize(size, size), QStringLiteral(":/icons/selvoran-%1.png").arg(size)});
    return platform::ui::iconFromFiles(std::move(files));
}

// Runs `handler` of the window with `sender` as its sender whenever `signal` fires, through the
// error display.
template <class Sender, class Signal>
void bindHandler(TSelvoranForm *form, Sender *sender, Signal signal, void (TSelvoranForm::*handler)(QObject *))
{
    QObject::connect(sender, signal, form, [form, sender, handler] { guarded([&] { (form->*handler)(sender); }); });
}

QFont windowFont()
{
    QFont font(windowFontFamily());
    font.setPixelSize(11); // 8 pt at 96 pixels per inch, the size the layout is drawn for
    return font;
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

    Label1 = new QLabel(QStringLiteral("TCMB Kur URL"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // At least 68 wide; wider where the face needs it, so the caption is never cut.
    Label1->setGeometry(16, 16, std::max(68, QFontMetrics(windowFont()).horizontalAdvance(Label1->text()) + 1), 13);

    EditURL = new QLineEdit(QString::fromLatin1(kInitialURL), this);
    EditURL->setObjectName(QStringLiteral("EditURL"));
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

    ButtonFetch = new QPushButton(QStringLiteral("Getir"), this);
    ButtonFetch->setObjectName(QStringLiteral("ButtonFetch"));
    ButtonFetch->setGeometry(392, 16, 75, 25);
    ButtonFetch->setAccessibleName(QStringLiteral("Getir"));
    ButtonFetch->setAccessibleDescription(QStringLiteral("Kurları adresten getirir"));

    DBGridKurlar = new platform::ui::DBGrid(this);
    DBGridKurlar->setObjectName(QStringLiteral("DBGridKurlar"));
    DBGridKurlar->setGeometry(16, 56, 609, 249);
    DBGridKurlar->setAccessibleName(QStringLiteral("Döviz kurları"));
    DBGridKurlar->setDataSource(&DSKurlar);
    const QFontMetrics titleMetrics(DBGridKurlar->horizontalHeader()->font());
    for (const RateColumnDef &column : kRateColumns) {
        const QString title = QString::fromUtf16(column.title);
        DSKurlar.setColumnTitle(column.id, title);
        const int fitting = titleMetrics.horizontalAdvance(title) + 10;
        const int width = kColumnWidths[column.id];
        DBGridKurlar->setColumnWidth(column.id, width > 0 ? width : std::max(kDefaultColumnWidth, fitting));
    }

    DBNavigator1 = new platform::ui::DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(16, 311, 125, 25);
    DBNavigator1->setAccessibleName(QStringLiteral("Kayıt gezgini"));
    DBNavigator1->setDataSource(&DSKurlar);


    const QUrl home(homePageURL());
    LabelHome = new platform::ui::LinkLabel(this);
    LabelHome->setObjectName(QStringLiteral("LabelHome"));
    LabelHome->setText(home.host());
    LabelHome->setToolTip(home.host());
    LabelHome->setAccessibleName(QStringLiteral("Ana sayfa: %1").arg(home.host()));
    // Left 560, width 65; a domain too long for that grows the label leftwards, so the text is
    // never cut and the right edge stays in line with the grid.
    const int linkWidth = std::max(65, QFontMetrics(windowFont()).horizontalAdvance(LabelHome->text()) + 1);
    LabelHome->setGeometry(kLinkRight - linkWidth, 320, linkWidth, 13);

    // The bulletin's date and number fill the free space between the navigator and the link.
    LabelBulletin = new platform::ui::StatusLabel(this);
    LabelBulletin->setObjectName(QStringLiteral("LabelBulletin"));
    LabelBulletin->setGeometry(152, 320, LabelHome->x() - 8 - 152, 13);
    LabelBulletin->setPurpose(QStringLiteral("Bülten tarihi ve numarası"));

    m_commands = new WindowCommands(this, EditURL, DBGridKurlar);
    m_fetch = new FetchController(*this, FetchControls{this, EditURL, ButtonFetch, LabelBulletin, m_commands}, this);
    m_marks = new ChangeMarks(DSKurlar, this);
    connect(m_commands->copyRow, &QAction::triggered, this,
            [this] { guarded([this] { QGuiApplication::clipboard()->setText(DBGridKurlar->currentRowText()); }); });
    connect(m_commands->copyAll, &QAction::triggered, this, [this] { guarded([this] { copyAllRates(); }); });
    connect(m_commands->saveAs, &QAction::triggered, this, [this] { guarded([this] { saveRatesAs(); }); });
    connect(m_commands->pickDate, &QAction::triggered, this, [this] { guarded([this] { pickDate(); }); });
    connect(m_commands->previousBulletin, &QAction::triggered, this,
            [this] { guarded([this] { stepBulletin(WalkDirection::Back); }); });
    connect(m_commands->nextBulletin, &QAction::triggered, this,
            [this] { guarded([this] { stepBulletin(WalkDirection::Forward); }); });
    connect(m_commands->history, &QAction::triggered, this, [this] { guarded([this] { openHistory(); }); });
    connect(DBGridKurlar, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { openHistory(); }); });
    connect(m_commands->focusURL, &QAction::triggered, this, [this] { guarded([this] { focusURLBox(); }); });
    m_refresh = new BulletinRefresh(this);
    connect(m_refresh, &BulletinRefresh::lookWanted, this, [this] { guarded([this] { lookForNewerBulletin(); }); });
    connect(m_commands->convert, &QAction::triggered, this, [this] { guarded([this] { openConverter(); }); });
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
    startRun(runFor(entry, today, fetchSettings(!hasRows())), RunKind::Asked,
             !m_startURL.isEmpty() && entry.url == m_startURL ? RunSource::StartURL : RunSource::Other);
}

FetchSettings TSelvoranForm::fetchSettings(bool keptStandIn) const
{
    return FetchSettings{InternetSession, FeedFormat, m_keeper, m_archiveBase, keptStandIn};
}

void TSelvoranForm::setStorePath(const QString &path, const QString &legacyFolder)
{
    if (m_keeper)
        m_keeper->silence();
    // What goes wrong with the store is said once, on this thread, through the error display,
    // and on the standard error output; the window goes on showing rates without it. The line is
    // handed over under a mutex, the queued call (made under it too, so that the call's own object
    // is handed over with it) only says that it is there.
    m_keeper = std::make_shared<BulletinKeeper>(path, legacyFolder, [this](const QString &problem) {
        qWarning().noquote() << problem;
        const std::lock_guard lock(m_storeProblemMutex);
        m_storeProblem = problem;
        QMetaObject::invokeMethod(this, &TSelvoranForm::showStoreProblem, Qt::QueuedConnection);
    });
}

void TSelvoranForm::showStoreProblem()
{
    QString problem;
    {
        const std::lock_guard lock(m_storeProblemMutex);
        problem = std::exchange(m_storeProblem, QString());
    }
    if (!problem.isEmpty())
        platform::ui::showError(problem);
}

void TSelvoranForm::startRun(std::unique_ptr<FetchRun> run, RunKind kind, RunSource source)
{
    m_fetch->start(std::move(run), kind);
    m_runSource = source;
}

bool TSelvoranForm::fetchUnderWay() const
{
    return m_fetch->underWay();
}

bool TSelvoranForm::lookUnderWay() const
{
    return m_fetch->quietUnderWay();
}

void TSelvoranForm::cancelFetch()
{
    m_fetch->cancel();
}

void TSelvoranForm::lookForNewerBulletin()
{
    if (fetchUnderWay() || lookUnderWay())
        return;
    // A look fetches what brought the rows on screen: the start-up URL, or today's day.
    const QDate today = QDate::currentDate();
    switch (m_rowsSource) {
    case RunSource::StartURL:
        startRun(std::make_unique<FetchRun>(m_startURL.toStdString(), fetchSettings(false)), RunKind::Quiet,
                 RunSource::StartURL);
        break;
    case RunSource::Today:
    case RunSource::Step:
        startRun(std::make_unique<FetchRun>(DayWalk{today, WalkDirection::Back, today, m_archiveBase},
                                            fetchSettings(false)),
                 RunKind::Quiet, RunSource::Today);
        break;
    case RunSource::Other:
        break;
    }
}

void TSelvoranForm::wokeUp()
{
    m_refresh->wokeUp();
}

void TSelvoranForm::watchWakeUps()
{
    watchWakeUps(QDBusConnection::systemBus());
}

void TSelvoranForm::watchWakeUps(const QDBusConnection &bus)
{
    auto *watch = new WakeWatch(bus, this);
    connect(watch, &WakeWatch::wokeUp, this, &TSelvoranForm::wokeUp);
}

bool TSelvoranForm::hasRows() const
{
    return CDSKurlar.rowCount() > 0;
}

void TSelvoranForm::showRates(const RatesDocument &rates, const ShownBulletin &shown)
{
    m_shown = shown;
    StoreRates(rates, CDSKurlar);
    const std::optional<QDate> day = bulletinDate(m_shown.bulletin.tarih);
    // A step is the newest when it lands on today's bulletin.
    m_rowsSource = m_runSource == RunSource::Step && day != QDate::currentDate() ? RunSource::Other : m_runSource;
    m_refresh->follow(m_rowsSource != RunSource::Other, day.value_or(QDate()));
    followChanges(rates);
}

// The rows are shown: how they moved since the previous bulletin follows, when it is found.
void TSelvoranForm::followChanges(const RatesDocument &rates)
{
    const QDate day = bulletinDate(m_shown.bulletin.tarih).value_or(QDate());
    m_marks->follow(rates, day, fetchSettings(false), m_archiveBase, m_shown.fromBank && m_marksAskArchive);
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

void TSelvoranForm::confirmKeptCopy()
{
    m_shown.keptCopy = false;
    showBulletin();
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
    auto *window = new HistoryWindow(code, name, fetchSettings(false), m_archiveBase, this);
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
    // The URL the start-up fetch asks for is the newest bulletin's, which the window keeps current.
    const QString start = urlFromBox(EditURL->text());
    if (parseDateEntry(start, QDate::currentDate()).kind == DateEntryKind::NotADate)
        m_startURL = start;
    ButtonFetchClick(LoaderTimer);
}

void TSelvoranForm::LabelHomeClick(QObject *)
{
    QDesktopServices::openUrl(QUrl(homePageURL())); // whether a browser opened is not our concern
}

void TSelvoranForm::LabelHomeMouseEnter(QObject *)
{
    QFont font = LabelHome->font();
    font.setUnderline(true);
    LabelHome->setFont(font);
}

void TSelvoranForm::LabelHomeMouseLeave(QObject *)
{
    QFont font = LabelHome->font();
    font.setUnderline(false);
    LabelHome->setFont(font);
}

void TSelvoranForm::LoadRates(std::string_view text)
{
    const RatesDocument document = ReadRates(text, FeedFormat);
    // A load that gets past the reading replaces the bulletin, even if storing fails later on.
    m_shown = ShownBulletin{document.bulletin, {}, false};
    m_rowsSource = RunSource::Other;
    m_refresh->follow(false, QDate());
    const auto show = qScopeGuard([this] { showBulletin(); });
    StoreRates(document, CDSKurlar);
    followChanges(document);
}
