// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A currency's history in a window of its own:
//
//   RangeBox, StartEdit, EndEdit --> a range --> HistoryFetch: the store's rows, then the days it
//     lacks from the archive, four at a time --> HistorySeries --> the table (HistoryGrid, the
//     chart's accessible and copyable twin), the chart (HistoryChart) and the figures line, all
//     for the rate kind of KindBox
//   FetchProgress ("312 / 1.250 gün") while days are asked; Esc stops; HistoryStatus says how many
//     days could not be had, and RetryButton asks for them again (the store knows nothing of them,
//     so a new fetch of the range asks for those alone)
//   CopyButton, CsvButton, XlsxButton, ChartButton: the table to the clipboard, a CSV file or a
//     workbook with the months' and years' figures besides the days, the chart to a
//     PNG or SVG file of a chosen size (chartreport), with its title, period and source
//
// Top-level and resizable; more than one may be open. Everything here happens on the window's
// thread; the store is read and the archive asked on HistoryFetch's threads.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDate>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QWidget>

#include "bulletins/fetchrun.h"
#include "history/historyseries.h"
#include "platform/data/table.h"
#include "platform/ui/datasource.h"

class HistoryChart;
class HistoryFetch;
class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;

namespace platform::ui {
class DBGrid;
class StatusLabel;
} // namespace platform::ui

/// The range presets, in the order RangeBox offers them; the last item is the custom range.
enum class HistoryRange
{
    Week,
    Month,
    ThreeMonths,
    Year,
    FiveYears,
    SinceFirst,
    Custom,
};

/// The first day of `range` ending on `today` (the archive's first day for SinceFirst); null for
/// Custom.
QDate rangeStart(HistoryRange range, QDate today);

class HistoryWindow : public QWidget
{
    Q_OBJECT
public:
    /// The history of the currency `code` named `name` ("ABD DOLARI"), over `settings` (the
    /// window's session, number format, keeper and archive). Its first range, `range` up to today,
    /// is asked for at once; unless given, the range and the kind are the ones last chosen in a
    /// history window (one month of Döviz Satış the first time).
    HistoryWindow(std::string code, const QString &name, FetchSettings settings, QWidget *parent = nullptr,
                  std::optional<HistoryRange> range = std::nullopt);
    ~HistoryWindow() override;
    HistoryWindow(const HistoryWindow &) = delete;
    HistoryWindow &operator=(const HistoryWindow &) = delete;

    /// Shows the range from `from` to `to` (a custom one), asking for the days it lacks.
    void showRange(QDate from, QDate to);
    /// Stops asking the archive; what arrived stays, and is kept.
    void stopFetching();
    /// Whether days are being asked of the archive.
    bool fetching() const;

    const std::string &code() const { return m_code; }
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    RateColumn kind() const;
    const HistorySeries &series() const { return m_series; }

    /// What the table is of: "USD — ABD DOLARI · Birim 1 · Döviz Satış" (the unit of the newest
    /// day, the kind chosen), the first line of the copy and of the CSV.
    QString subjectText() const;
    /// The table's text for the clipboard (Kopyala): the subject, the titles, a line per day, the
    /// figures.
    QString tableText() const;
    /// Asks where to save (a CSV or PNG file), suggesting a path; an empty answer cancels. A file
    /// dialog by default; tests put their own answer here.
    std::function<QString(QWidget *parent, const QString &suggested, const QString &filter)> choosePath;
    /// Asks the size to save the chart at, offering `suggested`; nothing cancels. A dialog by
    /// default; tests put their own answer here.
    std::function<std::optional<QSize>(QWidget *parent, QSize suggested)> chooseChartSize;
    /// What a saved chart says besides its line: the title, the period and the source.
    QString chartTitle() const;
    QString chartPeriod() const;
    QString chartSource() const;

    // Controls, owned by the window.
    QComboBox *RangeBox = nullptr;
    QDateEdit *StartEdit = nullptr;
    QDateEdit *EndEdit = nullptr;
    QComboBox *KindBox = nullptr;
    HistoryChart *Chart = nullptr;
    platform::ui::DBGrid *HistoryGrid = nullptr;
    platform::ui::StatusLabel *FiguresLabel = nullptr;
    QProgressBar *FetchProgress = nullptr;
    platform::ui::StatusLabel *HistoryStatus = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *CsvButton = nullptr;
    QPushButton *XlsxButton = nullptr;
    QPushButton *ChartButton = nullptr;
    QPushButton *RetryButton = nullptr; ///< asks again for the days that could not be fetched
    QSplitter *HistorySplit = nullptr; ///< between the chart and the table

signals:
    /// The range's days have all been answered (or there were none to ask) and shown.
    void settled();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls(const QString &name);
    void rangeChosen(int index);
    /// The days in the date boxes, typed or picked, as the range shown when they changed.
    void datesEdited();
    /// Follows the days picked in `edit`'s calendar, made now if it is not yet.
    void followCalendar(QDateEdit *edit);
    /// Keeps the range and the kind shown for the next window.
    void rememberChoice() const;
    void load();
    void loaded(const std::vector<CurrencyDay> &rows, int toAsk);
    void arrived(const std::vector<HistoryDay> &days);
    void finished();
    void refresh();
    void showProgress();
    void copyTable();
    /// The path chosen (choosePath) to save the range's table or chart under, suggesting
    /// gecmis-CODE-FROM-TO.`extension` in `folder`; empty when none is chosen.
    QString askSavePath(QStandardPaths::StandardLocation folder, const QString &extension, const QString &filter);
    void saveCsv();
    void saveChart();
    void saveXlsx();
    /// Gives the chart its share of the splitter, and never less than half the window's height.
    void applyChartShare();
    void chartShareMoved();

    const std::string m_code;
    const QString m_name;
    const FetchSettings m_settings;
    QDate m_from;
    QDate m_to;
    HistorySeries m_series;
    // Declared in this order: the data source stops observing the table before the table goes.
    platform::data::Table m_table;
    platform::ui::DataSource m_source;
    std::unique_ptr<HistoryFetch> m_fetch;
    QTimer *m_refreshTimer = nullptr;
    bool m_choosing = false; // the dates are being set from a preset
    // The date boxes' calendars, once followed; made on first use, children of their boxes.
    QCalendarWidget *m_startCalendar = nullptr;
    QCalendarWidget *m_endCalendar = nullptr;
    double m_chartShare;     // the chart's part of the splitter's height, as last set by the user
};
