// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How each currency's rates moved since the previous bulletin day: which way, by how much, and
// the words a cell's tooltip and screen readers say about it.

#include <optional>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "rates/ratereader.h"
#include "rates/ratetable.h"

/// The unit a row's unit value quotes for; none when missing or not positive.
std::optional<int> unitOf(const platform::data::Value &value);

/// Which way a rate went.
enum class RateMove
{
    Same, ///< unchanged at the precision the grid shows
    Up,
    Down,
};

/// One rate compared with the previous bulletin's.
struct RateChange
{
    int row = 0;                  ///< the row in the current bulletin
    RateColumn column = DovizAlis; ///< one of kRateKinds
    double previous = 0.0;        ///< the previous rate, for the current row's unit
    double change = 0.0;          ///< the current rate less `previous`
    std::optional<double> percent; ///< the change in percent of `previous`; none when it is 0
    RateMove move = RateMove::Same;
    /// The units of the two days differ: `previous` is the previous rate per unit times the
    /// current unit (this unit).
    std::optional<int> convertedTo;
};

/// Each rate of `current` against the same currency (by code; its first row) in `previous`,
/// compared per unit where the two days quote it for different units. A currency the previous
/// bulletin lacks, a rate missing on either day, and a unit missing or not positive on one day
/// only give no change.
std::vector<RateChange> compareRates(const RatesDocument &current, const RatesDocument &previous);

/// A rate as the grid shows it: "48,8120" in Turkish.
QString rateText(double rate, const QLocale &locale = QLocale());
/// A change of a rate with its sign, as the grid shows rates: "+0,0888", "-0,1120"; "0,0000" for
/// one smaller than the grid shows.
QString signedRateText(double change, const QLocale &locale = QLocale());
/// A change in percent with its sign, two decimals: "+%0,18", "-%0,23".
QString signedPercentText(double percent, const QLocale &locale = QLocale());

/// The change in words, with the numbers as the grid shows them in `locale`:
/// "Önceki bülten 25.09.2026: 48,8120 — değişim +0,0888 (+%0,18)", "... — değişim yok" when it
/// did not move, "Önceki bülten 25.09.2026: 30,0000 (100 birim için) — ..." when the previous
/// rate was converted to this unit.
QString changeText(const RateChange &change, QDate previousDay, const QLocale &locale = QLocale());

/// The change in a few words, said after the rate by screen readers: "yükseldi: +0,0888 (+%0,18)",
/// "düştü: -0,2000 (-%0,36)", "değişmedi".
QString moveText(const RateChange &change, const QLocale &locale = QLocale());

/// One rate's change on a line of its own, named by the currency's `code` and the rate's column:
/// "USD Döviz Satış: +0,0888 (+%0,18), önceki bülten 25.09.2026"; "... : değişim yok, önceki
/// bülten ..." when it did not move.
QString changeLine(const QString &code, const RateChange &change, QDate previousDay,
                   const QLocale &locale = QLocale());

/// What the desktop's notification of a new bulletin says.
struct BulletinNotice
{
    QString title; ///< "Yeni bülten 14.12.2026"
    QString body;  ///< "USD 50,8512 ▼%0,07 · EUR 60,1200 ▲%0,10"; empty when none of the codes is there
    /// The two in one line: "Yeni bülten 14.12.2026: USD 50,8512 ▼%0,07 · EUR 60,1200 ▲%0,10".
    QString text() const { return body.isEmpty() ? title : title + QStringLiteral(": ") + body; }
};

/// The notification of the new bulletin `fresh`: the selling rate of each of `codes` (in that
/// order, those it carries), with its move since `before` in percent. A currency `before` lacks,
/// or that did not move, has no arrow.
BulletinNotice newBulletinNotice(const RatesDocument &fresh, const RatesDocument &before, const QStringList &codes,
                                 const QLocale &locale = QLocale());
