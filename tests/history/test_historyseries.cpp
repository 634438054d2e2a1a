// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A history's line and figures, apart from the window: per the newest day's unit, cut where a day
// could not be fetched, and the figures line in words; where the chart's axes put their ticks.
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

#include "history/chartscale.h"
#include "history/historyseries.h"

using platform::data::Value;

namespace {

CurrencyDay dayOf(QDate day, std::optional<int> unit, std::optional<double> selling)
{
    CurrencyDay row;
    row.day = day;
    if (unit)
        row.unit = std::int32_t{*unit};
    if (selling)
        row.rates[1] = *selling;
    return row;
}

const QDate kMonday(2026, 9, 21);

TEST(HistorySeries, LineIsPerTheNewestUnitAndCutAtFailedDays)
{
    HistorySeries series;
    // Kept: Monday to Wednesday, quoted per 1 on Monday, per 100 after.
    series.setKept({dayOf(kMonday, 1, 0.30), dayOf(kMonday.addDays(1), 100, 31.0), dayOf(kMonday.addDays(2), 100, 32.0)});
    // Fetched: Thursday failed, Friday came; the next Monday has no rate of this kind.
    series.add({{kMonday.addDays(3), DayOutcome::Failed, std::nullopt},
                {kMonday.addDays(4), DayOutcome::Bulletin, dayOf(kMonday.addDays(4), 100, 33.0)},
                {kMonday.addDays(5), DayOutcome::NoBulletin, std::nullopt},
                {kMonday.addDays(7), DayOutcome::Bulletin, dayOf(kMonday.addDays(7), 100, std::nullopt)}});

    const auto line = series.line(DovizSatis);
    ASSERT_EQ(line.size(), 2U);
    ASSERT_EQ(line[0].size(), 3U);
    EXPECT_EQ(line[0][0], HistoryPoint(kMonday, 30.0)); // 0.30 per 1 is 30 per 100
    EXPECT_EQ(line[0][2], HistoryPoint(kMonday.addDays(2), 32.0));
    EXPECT_EQ(line[1], (std::vector<HistoryPoint>{{kMonday.addDays(4), 33.0}}));
    EXPECT_TRUE(series.line(DovizAlis).empty());
    EXPECT_EQ(series.rowCount(), 5U); // the day without the rate is still a row of the table
    EXPECT_EQ(series.rows().front().day, kMonday.addDays(7));
    EXPECT_EQ(series.failedDays(), std::set<QDate>{kMonday.addDays(3)});

    const std::optional<HistoryFigures> figures = series.figures(DovizSatis);
    ASSERT_TRUE(figures);
    EXPECT_DOUBLE_EQ(figures->lowest, 30.0);
    EXPECT_DOUBLE_EQ(figures->highest, 33.0);
    EXPECT_DOUBLE_EQ(figures->average, 31.5);
    EXPECT_EQ(figuresText(figures, QLocale(QLocale::Turkish, QLocale::Turkey)).toStdString(),
              "En düşük 30,0000 · En yüksek 33,0000 · Ortalama 31,5000 · İlk → son +3,0000 (+%10,00)");
    EXPECT_EQ(figuresText(series.figures(DovizAlis), QLocale(QLocale::Turkish, QLocale::Turkey)).toStdString(),
              "Bu aralıkta veri yok");

    // A day fetched again after failing closes the gap.
    series.add({{kMonday.addDays(3), DayOutcome::Bulletin, dayOf(kMonday.addDays(3), 100, 32.5)}});
    EXPECT_EQ(series.line(DovizSatis).size(), 1U);
}

// Across the new lira's first day: the old lira's rates (1.000.000 to the lira) are held in the new
// lira, whether they were kept or fetched, and the figures line says so; rates of 2004 already in
// the new lira, and those of 2005, are left as they are.
TEST(HistorySeries, OldLiraRatesAreHeldInTheNewLira)
{
    const QDate lastOld(2004, 12, 31);
    const QDate firstNew(2005, 1, 3);
    HistorySeries series;
    series.setKept({dayOf(lastOld.addDays(-1), 1, 1'348'500.0), dayOf(firstNew, 1, 1.3485)});
    series.add({{lastOld, DayOutcome::Bulletin, dayOf(lastOld, 1, 1'351'100.0)}});
    const auto line = series.line(DovizSatis);
    ASSERT_EQ(line.size(), 1U);
    ASSERT_EQ(line[0].size(), 3U);
    EXPECT_DOUBLE_EQ(line[0][0].second, 1.3485);
    EXPECT_DOUBLE_EQ(line[0][1].second, 1.3511);
    EXPECT_DOUBLE_EQ(line[0][2].second, 1.3485);
    EXPECT_DOUBLE_EQ(std::get<double>(series.rows().back().rates[1]), 1.3485);
    EXPECT_DOUBLE_EQ(series.figures(DovizSatis)->highest, 1.3511);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_NE(figuresLine(series, DovizSatis, turkish).toStdString().find(
                  " · 2005 öncesi kurlar yeni liraya çevrildi (1.000.000 TL = 1 YTL)"),
              std::string::npos);

    HistorySeries newLiraOnly;
    newLiraOnly.setKept({dayOf(lastOld, 1, 1.3511), dayOf(firstNew, 1, 1.3485)});
    EXPECT_FALSE(newLiraOnly.hasOldLira());
    EXPECT_DOUBLE_EQ(newLiraOnly.line(DovizSatis)[0][0].second, 1.3511);
    EXPECT_EQ(figuresLine(newLiraOnly, DovizSatis, turkish).toStdString().find("2005 öncesi"), std::string::npos);
}

TEST(HistorySeries, FiguresOfAFallingLine)
{
    HistorySeries series;
    series.setKept({dayOf(kMonday, 1, 50.0), dayOf(kMonday.addDays(1), 1, 48.0), dayOf(kMonday.addDays(2), 1, 49.0)});
    EXPECT_EQ(figuresText(series.figures(DovizSatis), QLocale(QLocale::Turkish, QLocale::Turkey)).toStdString(),
              "En düşük 48,0000 · En yüksek 50,0000 · Ortalama 49,0000 · İlk → son -1,0000 (-%2,00)");
}

// The value axis: round steps, ends on the step around every value, never below 0, and no more
// ticks than asked.
struct ScaleCase
{
    double lowest, highest;
    double low, high, step;
    int decimals;
};

void PrintTo(const ScaleCase &c, std::ostream *os)
{
    *os << c.lowest << " to " << c.highest;
}

class ValueScaleTest : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(ValueScaleTest, RoundStepsAroundTheValues)
{
    const ScaleCase c = GetParam();
    const ValueScale scale = valueScale(c.lowest, c.highest, 7);
    EXPECT_NEAR(scale.step, c.step, c.step * 1e-9);
    EXPECT_NEAR(scale.low, c.low, c.step * 1e-6);
    EXPECT_NEAR(scale.high, c.high, c.step * 1e-6);
    EXPECT_EQ(scale.decimals, c.decimals);
    EXPECT_LE(scale.tickCount(), 7);
    EXPECT_GE(scale.tickCount(), 2);
    EXPECT_GE(scale.low, 0.0);
    EXPECT_LE(scale.low, c.lowest);
    EXPECT_GE(scale.high, c.highest);
    const double mantissa = scale.step / std::pow(10.0, std::floor(std::log10(scale.step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
        << mantissa;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ValueScaleTest,
    testing::Values(ScaleCase{38.1234, 41.5678, 38.0, 42.0, 1.0, 0},  // a dollar over three months
                    ScaleCase{27.01, 27.09, 27.0, 27.1, 0.02, 2},     // a quiet week
                    ScaleCase{0.0301, 0.0349, 0.03, 0.035, 0.001, 3}, // a won
                    ScaleCase{0.2, 3.7, 0.0, 4.0, 1.0, 0},            // down near zero: the axis starts at 0
                    ScaleCase{0.01, 100.0, 0.0, 100.0, 20.0, 0},      // thirty years: 0 rather than below
                    ScaleCase{1.0, 1000.0, 0.0, 1000.0, 200.0, 0},
                    ScaleCase{0.5, 0.5, 0.494, 0.506, 0.002, 3},      // a flat line has room around it
                    ScaleCase{48.81, 48.81, 48.2, 49.4, 0.2, 1}));

// The day axis: ticks on whole days, weeks, months or years, by the range's length.
struct DayCase
{
    QDate from, to;
    DayStep step;
    std::vector<QString> labels;
};

void PrintTo(const DayCase &c, std::ostream *os)
{
    *os << c.from.toString(Qt::ISODate).toStdString() << " to " << c.to.toString(Qt::ISODate).toStdString();
}

class DayTicksTest : public testing::TestWithParam<DayCase>
{
};

TEST_P(DayTicksTest, WholePeriodsByTheRange)
{
    const DayCase c = GetParam();
    const DayTicks ticks = dayTicks(c.from, c.to, 8);
    EXPECT_EQ(ticks.step, c.step);
    std::vector<QString> labels;
    for (QDate day : ticks.days) {
        EXPECT_TRUE(day >= c.from && day <= c.to) << day.toString().toStdString();
        labels.push_back(dayTickText(day, ticks.step));
    }
    EXPECT_EQ(labels, c.labels);
}

TEST(DayTicks, NoneWithoutARange)
{
    EXPECT_TRUE(dayTicks(QDate(), QDate(2026, 3, 31)).days.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, DayTicksTest,
    testing::Values(
        DayCase{QDate(2026, 3, 3), QDate(2026, 3, 9), DayStep::Day,
                {u"03.03.2026"_qs, u"04.03.2026"_qs, u"05.03.2026"_qs, u"06.03.2026"_qs, u"07.03.2026"_qs,
                 u"08.03.2026"_qs, u"09.03.2026"_qs}},
        DayCase{QDate(2026, 2, 13), QDate(2026, 3, 13), DayStep::Week, // Mondays
                {u"16.02.2026"_qs, u"23.02.2026"_qs, u"02.03.2026"_qs, u"09.03.2026"_qs}},
        DayCase{QDate(2026, 1, 1), QDate(2026, 3, 31), DayStep::TwoWeeks, // Mondays of even weeks
                {u"05.01.2026"_qs, u"19.01.2026"_qs, u"02.02.2026"_qs, u"16.02.2026"_qs, u"02.03.2026"_qs,
                 u"16.03.2026"_qs, u"30.03.2026"_qs}},
        DayCase{QDate(2026, 1, 15), QDate(2026, 7, 20), DayStep::Month,
                {u"Şub 2026"_qs, u"Mar 2026"_qs, u"Nis 2026"_qs, u"May 2026"_qs, u"Haz 2026"_qs, u"Tem 2026"_qs}},
        DayCase{QDate(2025, 12, 13), QDate(2026, 12, 13), DayStep::Quarter,
                {u"Oca 2026"_qs, u"Nis 2026"_qs, u"Tem 2026"_qs, u"Eki 2026"_qs}},
        DayCase{QDate(2021, 12, 13), QDate(2026, 12, 13), DayStep::Year,
                {u"2022"_qs, u"2023"_qs, u"2024"_qs, u"2025"_qs, u"2026"_qs}},
        DayCase{QDate(1996, 1, 2), QDate(2026, 12, 13), DayStep::FiveYears,
                {u"2000"_qs, u"2005"_qs, u"2010"_qs, u"2015"_qs, u"2020"_qs, u"2025"_qs}}));

} // namespace
