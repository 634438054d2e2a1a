// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// How a rate moved since the previous bulletin, and the words a cell's tooltip, screen readers and
// the line under the grid say about it.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include "rates/ratechange.h"

using platform::data::Value;

namespace {

// Date of the previous bulletin; every expected text prints it in day.month.year form, and the
// cases with nothing to compare never use it.
const QDate kPrevious(2026, 9, 25);

// A bulletin of one currency with its unit and forex buying rate; null where not given.
RatesDocument bulletinOf(const std::string &code, std::optional<int> unit, std::optional<double> rate)
{
    // The code is always set, but the unit and rate cells are written only when given, so a
    // missing optional leaves the cell absent instead of zero; the unit goes in as std::int32_t.
    RatesDocument rates;
    auto &row = rates.rows.emplace_back();
    row[DovizKodu] = code;
    if (unit)
        row[Birim] = std::int32_t{*unit};
    if (rate)
        row[DovizAlis] = *rate;
    return rates;
}

// One comparison scenario: the two bulletins, the expected direction, and the three texts that
// changeText, moveText and changeLine must produce; when move is nullopt the texts are empty and
// never checked.
struct Case
{
    const char *name;
    RatesDocument current;
    RatesDocument previous;
    std::optional<RateMove> move; // none: nothing to compare
    const char *text;
    const char *brief; // said after the rate
    const char *line;  // the rate's change on a line of its own
};

// Rates are compared per unit: in "the unit changed", the previous 0.3 for 1 unit is scaled to
// 30.0000 for 100, so the change is 30.5 − 30.0 = +0.5 and 0.5 / 30 gives +%1,67; the unit note
// appears in the text only when the two units differ.
TEST(RateChange, SaysWhichWayAndHowFarPerUnit)
{
    // Worked cases: 48.9008 − 48.8120 = 0.0888, and 0.0888 / 48.8120 ≈ 0.18 %; 48.81204 differs by
    // 0.00004, below the four decimals shown, so it counts as Same; from a previous rate of zero
    // no percentage is printed; a missing code, a missing rate on either day, or a unit on only
    // one day gives no change at all.
    const Case cases[] = {
        {"up", bulletinOf("USD", 1, 48.9008), bulletinOf("USD", 1, 48.8120), RateMove::Up,
         "Önceki bülten 25.09.2026: 48,8120 — değişim +0,0888 (+%0,18)", "yükseldi: +0,0888 (+%0,18)",
         "USD Döviz Alış: +0,0888 (+%0,18), önceki bülten 25.09.2026"},
        {"down", bulletinOf("USD", 1, 48.7), bulletinOf("USD", 1, 48.8120), RateMove::Down,
         "Önceki bülten 25.09.2026: 48,8120 — değişim -0,1120 (-%0,23)", "düştü: -0,1120 (-%0,23)",
         "USD Döviz Alış: -0,1120 (-%0,23), önceki bülten 25.09.2026"},
        {"equal", bulletinOf("USD", 1, 48.812), bulletinOf("USD", 1, 48.8120), RateMove::Same,
         "Önceki bülten 25.09.2026: 48,8120 — değişim yok", "değişmedi",
         "USD Döviz Alış: değişim yok, önceki bülten 25.09.2026"},
        {"less than the grid shows", bulletinOf("USD", 1, 48.81204), bulletinOf("USD", 1, 48.8120), RateMove::Same,
         "Önceki bülten 25.09.2026: 48,8120 — değişim yok", "değişmedi",
         "USD Döviz Alış: değişim yok, önceki bülten 25.09.2026"},
        {"grouped digits", bulletinOf("KWD", 1, 1234.5), bulletinOf("KWD", 1, 1200.0), RateMove::Up,
         "Önceki bülten 25.09.2026: 1.200,0000 — değişim +34,5000 (+%2,88)", "yükseldi: +34,5000 (+%2,88)",
         "KWD Döviz Alış: +34,5000 (+%2,88), önceki bülten 25.09.2026"},
        {"the unit changed", bulletinOf("JPY", 100, 30.5), bulletinOf("JPY", 1, 0.3), RateMove::Up,
         "Önceki bülten 25.09.2026: 30,0000 (100 birim için) — değişim +0,5000 (+%1,67)",
         "yükseldi: +0,5000 (+%1,67)", "JPY Döviz Alış: +0,5000 (+%1,67), önceki bülten 25.09.2026"},
        {"the unit changed, the rate per unit did not", bulletinOf("JPY", 1, 0.305), bulletinOf("JPY", 100, 30.5),
         RateMove::Same, "Önceki bülten 25.09.2026: 0,3050 (1 birim için) — değişim yok", "değişmedi",
         "JPY Döviz Alış: değişim yok, önceki bülten 25.09.2026"},
        {"from zero", bulletinOf("XAU", 1, 2.5), bulletinOf("XAU", 1, 0.0), RateMove::Up,
         "Önceki bülten 25.09.2026: 0,0000 — değişim +2,5000", "yükseldi: +2,5000",
         "XAU Döviz Alış: +2,5000, önceki bülten 25.09.2026"},
        {"no unit on either day", bulletinOf("USD", std::nullopt, 2.0), bulletinOf("USD", std::nullopt, 1.0),
         RateMove::Up, "Önceki bülten 25.09.2026: 1,0000 — değişim +1,0000 (+%100,00)", "yükseldi: +1,0000 (+%100,00)",
         "USD Döviz Alış: +1,0000 (+%100,00), önceki bülten 25.09.2026"},
        {"not in the previous bulletin", bulletinOf("USD", 1, 48.9), bulletinOf("EUR", 1, 55.0), std::nullopt, "", "",
         ""},
        {"no rate the day before", bulletinOf("USD", 1, 48.9), bulletinOf("USD", 1, std::nullopt), std::nullopt, "",
         "", ""},
        {"no rate today", bulletinOf("USD", 1, std::nullopt), bulletinOf("USD", 1, 48.9), std::nullopt, "", "", ""},
        {"a unit on one day only", bulletinOf("USD", 1, 48.9), bulletinOf("USD", std::nullopt, 48.8), std::nullopt,
         "", "", ""},
    };
    // Turkish formatting puts a comma before the decimals, a dot between thousands (1.200,0000)
    // and the percent sign ahead of the number.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const Case &c : cases) {
        const std::vector<RateChange> changes = compareRates(c.current, c.previous);
        // Nothing comparable means compareRates returns no entry for the row, rather than one with
        // some neutral move.
        if (!c.move) {
            EXPECT_TRUE(changes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(changes.size(), 1U) << c.name; // only the forex buying rate is given
        EXPECT_EQ(changes[0].row, 0) << c.name;
        EXPECT_EQ(changes[0].column, DovizAlis) << c.name;
        EXPECT_EQ(changes[0].move, *c.move) << c.name;
        EXPECT_EQ(changeText(changes[0], kPrevious, turkish).toStdString(), c.text) << c.name;
        EXPECT_EQ(moveText(changes[0], turkish).toStdString(), c.brief) << c.name;
        // The code passed to changeLine is the one in the current bulletin's row; bulletinOf
        // always stores it as std::string, so std::get finds that alternative.
        const QString code = QString::fromStdString(std::get<std::string>(c.current.rows[0][DovizKodu]));
        EXPECT_EQ(changeLine(code, changes[0], kPrevious, turkish).toStdString(), c.line) << c.name;
    }
}

// Each row is matched by its code wherever it stands, and each of the four rates on its own.
TEST(RateChange, MatchesRowsByCodeAndComparesEachRate)
{
    // Current has USD then EUR while previous has EUR first, so rows must be paired by code, not
    // by position.
    RatesDocument current = bulletinOf("USD", 1, 48.9);
    current.rows.push_back(bulletinOf("EUR", 1, 55.0).rows.front());
    current.rows[1][EfektifSatis] = 56.0;
    RatesDocument previous = bulletinOf("EUR", 1, 55.5);
    previous.rows[0][EfektifSatis] = 55.0;
    previous.rows.push_back(bulletinOf("USD", 1, 48.9).rows.front());
    previous.rows.push_back(bulletinOf("USD", 1, 10.0).rows.front()); // a second USD row: the first counts

    // Only rates present on both sides are compared: USD forex buying 48.9 against the first USD
    // row (Same, not Up against 10.0), EUR forex buying 55.0 against 55.5 (Down), and EUR banknote
    // selling 56.0 against 55.0 (Up); the expected order is the current row first, then the column
    // within it.
    const std::vector<RateChange> changes = compareRates(current, previous);
    ASSERT_EQ(changes.size(), 3U);
    EXPECT_EQ(changes[0].row, 0);
    EXPECT_EQ(changes[0].move, RateMove::Same);
    EXPECT_EQ(changes[1].row, 1);
    EXPECT_EQ(changes[1].column, DovizAlis);
    EXPECT_EQ(changes[1].move, RateMove::Down);
    EXPECT_EQ(changes[2].column, EfektifSatis);
    EXPECT_EQ(changes[2].move, RateMove::Up);
}

} // namespace
