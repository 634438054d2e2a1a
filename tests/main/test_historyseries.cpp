// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A history's line and figures, apart from the window: per the newest day's unit, cut where a day
// could not be fetched, and the figures line in words.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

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

TEST(HistorySeries, FiguresOfAFallingLine)
{
    HistorySeries series;
    series.setKept({dayOf(kMonday, 1, 50.0), dayOf(kMonday.addDays(1), 1, 48.0), dayOf(kMonday.addDays(2), 1, 49.0)});
    EXPECT_EQ(figuresText(series.figures(DovizSatis), QLocale(QLocale::Turkish, QLocale::Turkey)).toStdString(),
              "En düşük 48,0000 · En yüksek 50,0000 · Ortalama 49,0000 · İlk → son -1,0000 (-%2,00)");
}

} // namespace
