// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/historywindow.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "rates/bulletindate.h"
#include "history/chartreport.h"
#include "history/historychart.h"
#include "bulletins/historyfetch.h"
#include "export/rateexport.h"
#include "rates/ratechange.h"
#include "rates/ratesaddress.h"
#include "export/xlsxexport.h"
#include "platform/core/exception.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"

using platform::data::FieldType;
using platform::ui::guarded;

namespace {

// arrived starts this single-shot timer only when it is idle, so however many batches come in 100
// ms, the table and chart are rebuilt at most once in that time.
constexpr int kRefreshInterval = 100; // ms between redraws while days arrive

// The chart's part of the splitter's height when the user has not moved it, and the most it may
// take (the table keeps a few rows in view).
constexpr double kDefaultChartShare = 0.7;
// The constructor and chartShareMoved both clamp the stored share to [0.5, kMostChartShare].
constexpr double kMostChartShare = 0.85;
// All keys are read and written through windowSettings, so a choice made in one window is what the
// next window starts with.
constexpr char kChartShareKey[] = "history/chartShare";
constexpr char kChartSizeKey[] = "history/chartSize";
// The range and kind last chosen: the preset's index, and the days when it is a custom range.
constexpr char kRangeKey[] = "history/range";
constexpr char kFromKey[] = "history/from";
constexpr char kToKey[] = "history/to";
constexpr char kKindKey[] = "history/kind";

// The size to save the chart at, asked in a small dialog.
std::optional<QSize> askChartSize(QWidget *parent, QSize suggested)
{
    // Returns nullopt on cancel. Both boxes accept only 200 to 10000 pixels, so an accepted size
    // is never empty. The boxes belong to the dialog on the stack and are read before it goes out
    // of scope.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Grafiğin boyutu"));
    const auto spin = [&dialog](int value, const QString &name) {
        auto *box = new QSpinBox(&dialog);
        box->setRange(200, 10000);
        box->setSuffix(QStringLiteral(" piksel"));
        box->setValue(value);
        box->setAccessibleName(name);
        return box;
    };
    QSpinBox *width = spin(suggested.width(), QStringLiteral("Genişlik"));
    QSpinBox *height = spin(suggested.height(), QStringLiteral("Yükseklik"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("&Genişlik"), width);
    form->addRow(QStringLiteral("&Yükseklik"), height);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return QSize(width->value(), height->value());
}

// A new QSettings is made on each call; all of them share one organisation and application name,
// so they reach the same stored values.
QSettings windowSettings()
{
    return QSettings(QStringLiteral("Selvoran"), QStringLiteral("Selvoran"));
}

// The range presets' texts, in HistoryRange order.
const char16_t *const kRangeTexts[] = {u"1 hafta", u"1 ay", u"3 ay", u"1 yıl", u"5 yıl", u"1996'dan bu yana",
                                       u"Özel aralık"};

// The table's columns: the day, then the unit and the four rates as the main grid has them.
constexpr RateColumn kTableRates[] = {Birim, DovizAlis, DovizSatis, EfektifAlis, EfektifSatis};

// The order here must match defineHistoryTable's fields and the field indices used in refresh:
// day, unit, then the rates.
QStringList tableTitles()
{
    QStringList titles{QStringLiteral("Tarih")};
    for (RateColumn column : kTableRates)
        titles << QString::fromUtf16(kRateColumns[column].title);
    return titles;
}

// The day is held as text of at most 10 characters. The table is opened and returned so the
// constructor's member initializer can build m_source on a table that is already defined.
platform::data::Table &defineHistoryTable(platform::data::Table &table)
{
    table.addField({"Tarih", FieldType::String, 10, {}});
    for (RateColumn column : kTableRates) {
        const RateColumnDef &def = kRateColumns[column];
        table.addField({def.fieldName, def.type, def.size, def.displayFormat});
    }
    table.open();
    return table;
}

} // namespace

// Custom has no start of its own and gives an invalid date, so callers keep their own dates for
// it. Qt's addMonths lands the 31st of a month on the last day of a shorter month.
QDate rangeStart(HistoryRange range, QDate today)
{
    switch (range) {
    case HistoryRange::Week:
        return today.addDays(-7);
    case HistoryRange::Month:
        return today.addMonths(-1);
    case HistoryRange::ThreeMonths:
        return today.addMonths(-3);
    case HistoryRange::Year:
        return today.addYears(-1);
    case HistoryRange::FiveYears:
        return today.addYears(-5);
    case HistoryRange::SinceFirst:
        return archiveFirstDay();
    case HistoryRange::Custom:
        break;
    }
    return {};
}

HistoryWindow::HistoryWindow(std::string code, const QString &name, FetchSettings settings, QWidget *parent,
                             std::optional<HistoryRange> range)
    : QWidget(parent, Qt::Window), m_code(std::move(code)), m_name(name), m_settings(std::move(settings)), m_table("Gecmis"),
      m_source(defineHistoryTable(m_table)),
      m_chartShare(std::clamp(windowSettings().value(QLatin1String(kChartShareKey), kDefaultChartShare).toDouble(), 0.5,
                              kMostChartShare))
{
    // Closing the window deletes it, which also ends its fetch in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { guarded([this] { refresh(); }); });
    // Both dialogs are held in members that can be replaced. askSavePath and saveChart stop
    // without saving when these give an empty path or no size.
    choosePath = [](QWidget *owner, const QString &suggested, const QString &filter) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Farklı kaydet"), suggested, filter);
    };
    chooseChartSize = askChartSize;
    createControls(name);
    const QDate today = QDate::currentDate();
    const QSettings kept = windowSettings();
    QDate from;
    QDate to = today;
    // With no range given, the last kind and range come back from the settings. A stored index
    // outside HistoryRange falls back to Month. So does a stored Custom range that is missing
    // either day.
    if (!range) {
        const int keptKind = KindBox->findData(kept.value(QLatin1String(kKindKey), -1).toInt());
        if (keptKind >= 0)
            KindBox->setCurrentIndex(keptKind);
        const int keptRange = kept.value(QLatin1String(kRangeKey), static_cast<int>(HistoryRange::Month)).toInt();
        range = keptRange >= 0 && keptRange <= static_cast<int>(HistoryRange::Custom) ? static_cast<HistoryRange>(keptRange)
                                                                                     : HistoryRange::Month;
        if (range == HistoryRange::Custom) {
            from = kept.value(QLatin1String(kFromKey)).toDate();
            to = kept.value(QLatin1String(kToKey)).toDate();
            if (!from.isValid() || !to.isValid())
                range = HistoryRange::Month;
        }
    } else if (range == HistoryRange::Custom) {
        // A Custom range passed in comes with no days, so it becomes Month.
        range = HistoryRange::Month;
    }
    // Only a custom range keeps its stored end; every preset ends today.
    if (range != HistoryRange::Custom)
        from = rangeStart(*range, today);
    // m_choosing is set while the box is changed in code, the same way it is around every change
    // of the boxes made in code.
    m_choosing = true;
    RangeBox->setCurrentIndex(static_cast<int>(*range));
    m_choosing = false;
    // showRange clamps the days and starts the first fetch.
    showRange(from, to);
}

// The days are stored even for a preset, but the constructor reads them back only when the stored
// range is Custom.
void HistoryWindow::rememberChoice() const
{
    QSettings kept = windowSettings();
    kept.setValue(QLatin1String(kRangeKey), RangeBox->currentIndex());
    kept.setValue(QLatin1String(kFromKey), m_from);
    kept.setValue(QLatin1String(kToKey), m_to);
    kept.setValue(QLatin1String(kKindKey), static_cast<int>(kind()));
}

HistoryWindow::~HistoryWindow()
{
    // The date boxes lose their focus as the children go, after this window has stopped being
    // one: their editing's end must not reach it then.
    for (QDateEdit *edit : {StartEdit, EndEdit})
        edit->disconnect(this);
    for (QCalendarWidget *calendar : {m_startCalendar, m_endCalendar}) {
        if (calendar)
            calendar->disconnect(this);
    }
    m_fetch.reset(); // its exchanges are broken off
    // Members are destroyed before the QWidget base deletes the children, so the grid is detached
    // here and never reaches m_source after it is gone.
    HistoryGrid->setDataSource(nullptr);
}

void HistoryWindow::createControls(const QString &name)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Geçmiş — %1 %2").arg(QString::fromStdString(m_code), name));
    resize(780, 600);

    RangeBox = new QComboBox(this);
    RangeBox->setObjectName(QStringLiteral("RangeBox"));
    // The items are added in kRangeTexts order, so an item's index is its HistoryRange value; both
    // rangeChosen and the constructor rely on this.
    for (const char16_t *text : kRangeTexts)
        RangeBox->addItem(QString::fromUtf16(text));
    auto *rangeLabel = new QLabel(QStringLiteral("Aralık"), this);
    rangeLabel->setBuddy(RangeBox);

    const QDate today = QDate::currentDate();
    const auto dateEdit = [this, today](const char *objectName, const QString &label) {
        auto *edit = new QDateEdit(this);
        edit->setObjectName(QLatin1String(objectName));
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        // Up to the year's end, not today: a day typed part by part passes through later days
        // (31 with this month's number, say) on its way; showRange brings it back to today.
        edit->setDateRange(archiveFirstDay(), QDate(today.year(), 12, 31));
        edit->setAccessibleName(label);
        edit->installEventFilter(this); // the dots typed between the day, month and year
        return edit;
    };
    StartEdit = dateEdit("StartEdit", QStringLiteral("Başlangıç"));
    EndEdit = dateEdit("EndEdit", QStringLiteral("Bitiş"));
    auto *startLabel = new QLabel(QStringLiteral("Başlangıç"), this);
    startLabel->setBuddy(StartEdit);
    auto *endLabel = new QLabel(QStringLiteral("Bitiş"), this);
    endLabel->setBuddy(EndEdit);

    KindBox = new QComboBox(this);
    KindBox->setObjectName(QStringLiteral("KindBox"));
    for (RateColumn kind : kRateKinds)
        KindBox->addItem(QString::fromUtf16(kRateColumns[kind].title), static_cast<int>(kind));
    KindBox->setCurrentIndex(KindBox->findData(static_cast<int>(kDefaultHistoryKind)));
    auto *kindLabel = new QLabel(QStringLiteral("Kur"), this);
    kindLabel->setBuddy(KindBox);

    Chart = new HistoryChart(this);
    HistoryGrid = new platform::ui::DBGrid(this);
    HistoryGrid->setObjectName(QStringLiteral("HistoryGrid"));
    HistoryGrid->setAccessibleName(QStringLiteral("Geçmiş tablosu"));
    HistoryGrid->setDataSource(&m_source);
    const QStringList titles = tableTitles();
    // Column titles are set by position, in tableTitles order.
    for (int column = 0; column < titles.size(); ++column)
        m_source.setColumnTitle(column, titles[column]);
    HistoryGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The chart keeps its share of the height as the window is resized (applyChartShare); the
    // handle is wide enough to see and to take.
    HistorySplit = new QSplitter(Qt::Vertical, this);
    HistorySplit->setObjectName(QStringLiteral("HistorySplit"));
    HistorySplit->addWidget(Chart);
    HistorySplit->addWidget(HistoryGrid);
    // Neither pane can be dragged down to nothing; handle(1) is the handle between the chart and
    // the grid.
    HistorySplit->setChildrenCollapsible(false);
    HistorySplit->setHandleWidth(8);
    HistorySplit->handle(1)->setToolTip(QStringLiteral("Grafikle tablo arasındaki sınırı sürükleyin"));
    HistorySplit->handle(1)->setAccessibleName(QStringLiteral("Grafikle tablo arasındaki sınır"));
    HistorySplit->installEventFilter(this);
    connect(HistorySplit, &QSplitter::splitterMoved, this, [this] { chartShareMoved(); });

    FiguresLabel = new platform::ui::StatusLabel(this);
    FiguresLabel->setObjectName(QStringLiteral("FiguresLabel"));
    FiguresLabel->setPurpose(QStringLiteral("Aralığın rakamları"));
    // Read as text: Tab reaches it (the flags alone would leave it to a click), and a screen
    // reader reads what it holds.
    FiguresLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    FiguresLabel->setFocusPolicy(Qt::StrongFocus);

    FetchProgress = new QProgressBar(this);
    FetchProgress->setObjectName(QStringLiteral("FetchProgress"));
    FetchProgress->setAccessibleName(QStringLiteral("Alınan günler"));
    FetchProgress->hide();
    HistoryStatus = new platform::ui::StatusLabel(this);
    HistoryStatus->setObjectName(QStringLiteral("HistoryStatus"));
    HistoryStatus->setPurpose(QStringLiteral("Günlerin alınması"));
    RetryButton = new QPushButton(QStringLiteral("Yeniden dene"), this);
    RetryButton->setObjectName(QStringLiteral("RetryButton"));
    RetryButton->setAutoDefault(false);
    RetryButton->setAccessibleName(RetryButton->text());
    RetryButton->setAccessibleDescription(QStringLiteral("Alınamayan günleri yeniden ister"));
    RetryButton->hide();

    const auto button = [this](const char *objectName, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(objectName));
        b->setAutoDefault(false);
        return b;
    };
    CopyButton = button("CopyButton", QStringLiteral("Kopyala"));
    CsvButton = button("CsvButton", QStringLiteral("CSV olarak kaydet…"));
    XlsxButton = button("XlsxButton", QStringLiteral("Excel olarak kaydet…"));
    ChartButton = button("ChartButton", QStringLiteral("Grafiği kaydet…"));

    auto *choices = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{rangeLabel, RangeBox, startLabel, StartEdit, endLabel, EndEdit,
                                                       kindLabel, KindBox})
        choices->addWidget(w);
    choices->addStretch(1);
    auto *state = new QHBoxLayout;
    state->addWidget(FetchProgress);
    state->addWidget(HistoryStatus, 1);
    state->addWidget(RetryButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QWidget *w : {CopyButton, CsvButton, XlsxButton, ChartButton})
        buttons->addWidget(w);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(HistorySplit, 1);
    layout->addWidget(FiguresLabel);
    layout->addLayout(state);
    layout->addLayout(buttons);

    // The chart is left out of the focus chain, so Tab goes from the kind box straight to the
    // grid.
    setTabOrder(RangeBox, StartEdit);
    setTabOrder(StartEdit, EndEdit);
    setTabOrder(EndEdit, KindBox);
    setTabOrder(KindBox, HistoryGrid);
    setTabOrder(HistoryGrid, FiguresLabel);
    setTabOrder(FiguresLabel, RetryButton);
    setTabOrder(RetryButton, CopyButton);
    setTabOrder(CopyButton, CsvButton);
    setTabOrder(CsvButton, XlsxButton);
    setTabOrder(XlsxButton, ChartButton);

    // activated fires only on a user's choice, so setCurrentIndex in the constructor and in
    // datesEdited never calls rangeChosen.
    connect(RangeBox, &QComboBox::activated, this, [this](int index) { guarded([this, index] { rangeChosen(index); }); });
    // A typed day counts once its editing ends (Enter, Tab, leaving the box), a picked one as it
    // is picked (followCalendar); a keystroke alone never makes a range.
    for (QDateEdit *edit : {StartEdit, EndEdit})
        connect(edit, &QDateEdit::editingFinished, this, &HistoryWindow::datesEdited);
    // Any change of kind redraws, including the kept kind set in the constructor, but only a
    // user's choice is stored.
    connect(KindBox, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { refresh(); }); });
    connect(KindBox, &QComboBox::activated, this, [this] { guarded([this] { rememberChoice(); }); });
    // Retrying runs load again over the whole range with a new fetch.
    connect(RetryButton, &QPushButton::clicked, this, [this] { guarded([this] { load(); }); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { guarded([this] { copyTable(); }); });
    connect(CsvButton, &QPushButton::clicked, this, [this] { guarded([this] { saveCsv(); }); });
    connect(XlsxButton, &QPushButton::clicked, this, [this] { guarded([this] { saveXlsx(); }); });
    connect(ChartButton, &QPushButton::clicked, this, [this] { guarded([this] { saveChart(); }); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &HistoryWindow::stopFetching);
}

// Reads back the RateColumn stored as item data in createControls.
RateColumn HistoryWindow::kind() const
{
    return static_cast<RateColumn>(KindBox->currentData().toInt());
}

// False both when there is no fetch and when the fetch has ended.
bool HistoryWindow::fetching() const
{
    return m_fetch && m_fetch->underWay();
}

void HistoryWindow::rangeChosen(int index)
{
    const auto range = static_cast<HistoryRange>(index);
    if (range == HistoryRange::Custom)
        return; // the dates stay as they are, for the user to change
    const QDate today = QDate::currentDate();
    showRange(rangeStart(range, today), today);
    rememberChoice();
}

// Both days are clamped to [archiveFirstDay, today] and swapped when reversed, so a start later
// than the end gives the same range as the two typed the other way. A day up to the year's end,
// which the date boxes allow, comes back to today here.
void HistoryWindow::showRange(QDate from, QDate to)
{
    const QDate first = archiveFirstDay();
    const QDate today = QDate::currentDate();
    from = std::clamp(from, first, today);
    to = std::clamp(to, first, today);
    if (to < from)
        std::swap(from, to);
    m_from = from;
    m_to = to;
    m_choosing = true;
    StartEdit->setDate(from);
    EndEdit->setDate(to);
    m_choosing = false;
    load();
}

// The old fetch is dropped first, so its signals stop before the series is emptied. refresh then
// shows the empty state. The new fetch is connected before start, so no signal is missed.
void HistoryWindow::load()
{
    m_fetch.reset();
    m_series = HistorySeries();
    HistoryStatus->setText(QString());
    RetryButton->hide();
    FetchProgress->hide();
    refresh();
    m_fetch = std::make_unique<HistoryFetch>(m_code, m_from, m_to, m_settings);
    connect(m_fetch.get(), &HistoryFetch::loaded, this, [this](const std::vector<CurrencyDay> &rows, int toAsk) {
        guarded([&] { loaded(rows, toAsk); });
    });
    connect(m_fetch.get(), &HistoryFetch::arrived, this,
            [this](const std::vector<HistoryDay> &days) { guarded([&] { arrived(days); }); });
    connect(m_fetch.get(), &HistoryFetch::finished, this, [this] { guarded([this] { finished(); }); });
    m_fetch->start();
}

// The rows already kept replace the series. toAsk is the number of days still to fetch, and the
// progress bar appears only when there are some.
void HistoryWindow::loaded(const std::vector<CurrencyDay> &rows, int toAsk)
{
    m_series.setKept(rows);
    refresh();
    if (toAsk > 0) {
        FetchProgress->setRange(0, toAsk);
        showProgress();
        FetchProgress->show();
    }
}

// The series takes the days at once; only the redraw waits for the timer.
void HistoryWindow::arrived(const std::vector<HistoryDay> &days)
{
    m_series.add(days);
    showProgress();
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

// The pending redraw is done at once, so the last days do not wait for the timer. settled is
// emitted whether or not days failed.
void HistoryWindow::finished()
{
    m_refreshTimer->stop();
    refresh();
    FetchProgress->hide();
    const int failed = m_fetch->failed();
    if (failed > 0) {
        HistoryStatus->setText(
            QStringLiteral("%1 gün alınamadı; bir dahaki açılışta yeniden denenecek.").arg(QLocale().toString(failed)));
        RetryButton->show();
    }
    emit settled();
}

void HistoryWindow::stopFetching()
{
    if (!fetching())
        return;
    // The days that came before Esc are shown, and counted in the line below.
    m_fetch->deliverPending();
    // Delivering the pending days can end the fetch by itself, and then finished has already done
    // the rest.
    if (!fetching())
        return; // they were the last: the fetch ended as it does
    m_fetch->cancel();
    m_refreshTimer->stop();
    refresh();
    FetchProgress->hide();
    const QLocale locale;
    HistoryStatus->setText(QStringLiteral("Durduruldu: %1 / %2 gün alındı.")
                               .arg(locale.toString(m_fetch->delivered()), locale.toString(m_fetch->total())));
}

// Does nothing without a fetch, since both numbers come from it.
void HistoryWindow::showProgress()
{
    if (!m_fetch)
        return;
    const QLocale locale;
    FetchProgress->setValue(m_fetch->done());
    FetchProgress->setFormat(QStringLiteral("%1 / %2 gün").arg(locale.toString(m_fetch->done()),
                                                                locale.toString(m_fetch->total())));
}

// The table, the chart and the figures from the series as it stands, for the kind chosen.
void HistoryWindow::refresh()
{
    // The table is rebuilt from nothing each time. Field 0 holds the day as text, field 1 the
    // unit, and field 2 onwards the rates in row.rates order.
    const std::vector<CurrencyDay> rows = m_series.rows();
    {
        const platform::data::ControlsDisabler quiet(m_table); // one reset for the whole reload
        m_table.emptyTable();
        for (const CurrencyDay &row : rows) {
            m_table.append();
            m_table.field(0).setAsString(dateText(row.day).toStdString());
            m_table.field(1).setValue(row.unit);
            for (std::size_t k = 0; k < row.rates.size(); ++k)
                m_table.field(static_cast<int>(k) + 2).setValue(row.rates[k]);
            m_table.post();
        }
        // The cursor goes to the first row, which is the newest day.
        m_table.first();
    }
    // A kind the currency has no rate of in the range (banknote rates of some currencies) cannot
    // be chosen, and says why; while nothing has come, every kind can.
    auto *kinds = qobject_cast<QStandardItemModel *>(KindBox->model());
    // The loop is skipped when the box's model is not a QStandardItemModel, since items cannot be
    // disabled then.
    for (int i = 0; kinds && i < KindBox->count(); ++i) {
        const auto each = static_cast<RateColumn>(KindBox->itemData(i).toInt());
        const bool has = m_series.rowCount() == 0 || !m_series.line(each).empty();
        if (QStandardItem *item = kinds->item(i)) {
            item->setEnabled(has);
            item->setToolTip(has ? QString()
                                 : QStringLiteral("Bu aralıkta %1 için %2 kuru yayımlanmamış")
                                       .arg(QString::fromStdString(m_code), KindBox->itemText(i)));
        }
    }
    Chart->setLine(m_series.line(kind()), m_from, m_to);
    FiguresLabel->setText(figuresLine(m_series, kind()));
}

// The unit comes from the newest row, the same unit the line and figures are scaled to.
QString HistoryWindow::subjectText() const
{
    QString text = QStringLiteral("%1 — %2").arg(QString::fromStdString(m_code), m_name);
    const std::vector<CurrencyDay> rows = m_series.rows();
    if (const std::optional<int> unit = rows.empty() ? std::nullopt : unitOf(rows.front().unit))
        text += QStringLiteral(" · Birim %1").arg(*unit);
    return text + QStringLiteral(" · ") + QString::fromUtf16(kRateColumns[kind()].title);
}

QString HistoryWindow::tableText() const
{
    // ::tableText is the free function; without the scope this call would be the member itself.
    return subjectText() + u'\n' + ::tableText(m_table, tableTitles(), FiguresLabel->text());
}

void HistoryWindow::copyTable()
{
    QGuiApplication::clipboard()->setText(tableText());
}

QString HistoryWindow::askSavePath(QStandardPaths::StandardLocation folder, const QString &extension,
                                   const QString &filter)
{
    // The suggested name is built from the currency code and both days in year-month-day form,
    // inside the given standard folder.
    const QString suggested = QDir(QStandardPaths::writableLocation(folder))
                                  .filePath(QStringLiteral("gecmis-%1-%2-%3.%4")
                                                .arg(QString::fromStdString(m_code), m_from.toString(u"yyyy-MM-dd"),
                                                     m_to.toString(u"yyyy-MM-dd"), extension));
    return choosePath ? choosePath(this, suggested, filter) : QString();
}

void HistoryWindow::saveCsv()
{
    const QString path = askSavePath(QStandardPaths::DocumentsLocation, QStringLiteral("csv"),
                                     QStringLiteral("CSV dosyaları (*.csv);;Tüm dosyalar (*)"));
    if (path.isEmpty())
        return;
    // The subject goes first, as a record of one field, after the byte-order mark.
    QByteArray csv = tableCsv(m_table, tableTitles());
    // The subject is inserted after the byte-order mark when tableCsv wrote one, otherwise at the
    // start. Its field uses the same locale separator as the table.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray subject = csvField(subjectText(), csvSeparator(QLocale())).toUtf8() + "\r\n";
    csv.insert(csv.startsWith(bom) ? bom.size() : 0, subject);
    // saveFile returns a message on failure, and the message is thrown for guarded to show.
    if (const std::optional<QString> failure = saveFile(path, csv))
        throw platform::Exception(failure->toStdString());
}

void HistoryWindow::saveXlsx()
{
    const QString path = askSavePath(QStandardPaths::DocumentsLocation, QStringLiteral("xlsx"),
                                     QStringLiteral("Excel çalışma kitabı (*.xlsx);;Tüm dosyalar (*)"));
    if (path.isEmpty())
        return;
    std::vector<XlsxSheet> sheets;
    // The days, as the table has them.
    XlsxSheet days{QStringLiteral("Günler"), {}, {11, 7, 13, 13, 13, 13}, {}, {subjectText(), FiguresLabel->text()}};
    for (const QString &title : tableTitles())
        days.titles.push_back(title);
    for (int row = 0; row < m_table.rowCount(); ++row) {
        std::vector<XlsxCell> cells;
        // Each cell carries the stored value and the text the grid shows for it.
        for (int column = 0; column < m_table.fieldCount(); ++column)
            cells.push_back({m_table.value(row, column), m_table.displayText(row, column)});
        days.rows.push_back(std::move(cells));
    }
    sheets.push_back(std::move(days));
    // Each month's and each year's average, lowest and highest, per the newest day's unit.
    for (const bool byYear : {false, true}) {
        XlsxSheet period{byYear ? QStringLiteral("Yıllık ortalama") : QStringLiteral("Aylık ortalama"),
                         {byYear ? QStringLiteral("Yıl") : QStringLiteral("Ay")},
                         {14},
                         {},
                         {subjectText()}};
        for (RateColumn each : kRateKinds) {
            const QString title = QString::fromUtf16(kRateColumns[each].title);
            for (const char16_t *what : {u"ortalama", u"en düşük", u"en yüksek"}) {
                period.titles.push_back(title + u' ' + QString::fromUtf16(what));
                period.widths.push_back(20);
            }
        }
        // Month names are written in Turkish, whatever the user's locale is.
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        for (const PeriodFigures &figures : periodFigures(m_series, byYear)) {
            std::vector<XlsxCell> cells{{(byYear ? QString::number(figures.start.year())
                                                 : turkish.toString(figures.start, u"MMMM yyyy"))
                                             .toStdString(),
                                         {}}};
            for (const std::optional<HistoryFigures> &kindFigures : figures.kinds) {
                // A kind with no point in the period gets empty cells, so its three columns stay
                // in line with the titles.
                for (const double HistoryFigures::*value :
                     {&HistoryFigures::average, &HistoryFigures::lowest, &HistoryFigures::highest})
                    cells.push_back(kindFigures ? XlsxCell{(*kindFigures).*value, {}} : XlsxCell{});
            }
            period.rows.push_back(std::move(cells));
        }
        sheets.push_back(std::move(period));
    }
    const std::optional<QByteArray> bytes = workbookXlsx(sheets);
    // When no workbook could be built, the same save-failure message as for a failed write is
    // used.
    if (!bytes)
        throw platform::Exception(saveFailure(path).toStdString());
    if (const std::optional<QString> failure = saveFile(path, *bytes))
        throw platform::Exception(failure->toStdString());
}

QString HistoryWindow::chartTitle() const
{
    return QStringLiteral("%1 — %2 · %3")
        .arg(QString::fromStdString(m_code), m_name, QString::fromUtf16(kRateColumns[kind()].title));
}

QString HistoryWindow::chartPeriod() const
{
    return QStringLiteral("%1 – %2").arg(dateText(m_from), dateText(m_to));
}

// The kept rows carry no bulletin numbers: the bulletins are named by their days.
QString HistoryWindow::chartSource() const
{
    // The bulletin days named are those of the line's first and last point, not the range's ends.
    const auto parts = m_series.line(kind());
    QString text = QStringLiteral("Kaynak: TCMB gösterge niteliğindeki kurlar");
    if (!parts.empty())
        text += QStringLiteral(", bülten %1 – %2")
                    .arg(dateText(parts.front().front().first), dateText(parts.back().back().first));
    return text;
}

void HistoryWindow::saveChart()
{
    const QString path = askSavePath(QStandardPaths::PicturesLocation, QStringLiteral("png"),
                                     QStringLiteral("PNG resmi (*.png);;SVG çizimi (*.svg);;Tüm dosyalar (*)"));
    if (path.isEmpty())
        return;
    QSettings kept = windowSettings();
    // The last saved size is suggested, or kDefaultChartSize. A cancel or an empty size stops
    // before anything is saved. The chosen size is stored before the chart is drawn.
    const QSize suggested = kept.value(QLatin1String(kChartSizeKey), kDefaultChartSize).toSize();
    const std::optional<QSize> size = chooseChartSize ? chooseChartSize(this, suggested) : suggested;
    if (!size || size->isEmpty())
        return;
    kept.setValue(QLatin1String(kChartSizeKey), *size);
    const ChartReport report{chartTitle(), chartPeriod(), chartSource(), m_series.line(kind()), m_from, m_to};
    std::optional<QByteArray> bytes;
    // Only an svg suffix, in any case, gives SVG; any other suffix gives PNG.
    if (QFileInfo(path).suffix().compare(u"svg", Qt::CaseInsensitive) == 0)
        bytes = chartSvg(report, *size);
    else
        bytes = chartPng(report, *size);
    if (!bytes)
        throw platform::Exception(saveFailure(path).toStdString());
    if (const std::optional<QString> failure = saveFile(path, *bytes))
        throw platform::Exception(failure->toStdString());
}

// Leaving a date box ends its editing too: only a changed day makes a new range.
void HistoryWindow::datesEdited()
{
    // m_choosing stops a run that showRange's own setDate calls could set off. Unchanged days do
    // nothing. The work is wrapped in guarded because this slot is connected directly, not through
    // a guarding lambda.
    if (m_choosing || (StartEdit->date() == m_from && EndEdit->date() == m_to))
        return;
    guarded([this] {
        m_choosing = true;
        RangeBox->setCurrentIndex(static_cast<int>(HistoryRange::Custom));
        m_choosing = false;
        showRange(StartEdit->date(), EndEdit->date());
        rememberChoice();
    });
}

void HistoryWindow::followCalendar(QDateEdit *edit)
{
    // followed is a reference to the member, so assigning it records the calendar. The early
    // return connects each box's calendar only once.
    QCalendarWidget *&followed = edit == StartEdit ? m_startCalendar : m_endCalendar;
    if (followed)
        return;
    // The box makes its calendar here, the first time it is asked for it; a day picked counts
    // after the box has taken it, hence queued.
    followed = edit->calendarWidget();
    connect(followed, &QCalendarWidget::clicked, this, &HistoryWindow::datesEdited, Qt::QueuedConnection);
    connect(followed, &QCalendarWidget::activated, this, &HistoryWindow::datesEdited, Qt::QueuedConnection);
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A date box's calendar is made when the box is first focused, pressed or typed in, before
    // it can open: not with the window, which it would cost Qt's image plug-ins and a month's
    // table that most windows never show.
    if ((watched == StartEdit || watched == EndEdit)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::KeyPress))
        followCalendar(static_cast<QDateEdit *>(watched));
    // A day or month typed in full moves on to the next part by itself; the dot typed after it
    // then only confirms that move, rather than skipping the part it moved to.
    if ((watched == StartEdit || watched == EndEdit) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->text() == u".") {
        if (const auto *line = watched->findChild<QLineEdit *>()) {
            // The place typed at is the selection's start when there is a selection. If the
            // character before it is already a dot, the box has just moved on by itself, so the
            // typed dot is eaten rather than skipping the next part.
            const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            if (at > 0 && line->text().at(at - 1) == u'.')
                return true;
        }
    }
    // The share is applied again on every resize of the splitter, so the chart keeps its
    // proportion.
    if (watched == HistorySplit && event->type() == QEvent::Resize)
        applyChartShare();
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::applyChartShare()
{
    // The chart gets its share of the room, but at least half the window's height (rounded up) and
    // at most kMostChartShare of the room; the cap is applied last, so it wins. With room 500,
    // share 0.7 and a window 600 high: max(350, 300) = 350, min(350, 425) = 350, and the table
    // gets 150.
    const int room = HistorySplit->height() - HistorySplit->handleWidth();
    if (room <= 0)
        return;
    const int most = static_cast<int>(room * kMostChartShare);
    const int chart = std::min(std::max(static_cast<int>(room * m_chartShare), (height() + 1) / 2), most);
    HistorySplit->setSizes({chart, room - chart});
}

// The user's own share is kept for the next window, within what applyChartShare allows.
void HistoryWindow::chartShareMoved()
{
    // The chart's share of the two panes is clamped, stored for the next window and used from now
    // on. A drag that left the chart below half the window's height is pulled back by
    // applyChartShare.
    const QList<int> sizes = HistorySplit->sizes();
    const int room = sizes.value(0) + sizes.value(1);
    if (room <= 0)
        return;
    m_chartShare = std::clamp(static_cast<double>(sizes.value(0)) / room, 0.5, kMostChartShare);
    windowSettings().setValue(QLatin1String(kChartShareKey), m_chartShare);
    if (sizes.value(0) < (height() + 1) / 2)
        applyChartShare();
}

void HistoryWindow::changeEvent(QEvent *event)
{
    // The figures and the table follow the locale's number format, the chart the palette.
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}
