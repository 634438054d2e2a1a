// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The converter's sums: an amount of one currency in another at one of the bulletin's rate kinds.
// The bank quotes each currency in Turkish lira per its unit (100 JPY, 1 USD), so a rate is
// divided by its unit, and any other pair goes through the lira:
//
//   X -> TRY:  amount * rateX / unitX
//   TRY -> Y:  amount * unitY / rateY
//   X -> Y:    amount * rateX / unitX * unitY / rateY
//
// worked out exactly (decimal.h) and rounded once, half away from zero: to 2 decimals, or to 4
// when the result is below 1 (0,0067 USD would otherwise show as 0,01, and 0,0049 TRY as 0,00).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "rates/ratereader.h"
#include "rates/ratetable.h"

class QLocale;

namespace platform::data {
class Table;
}

/// The home currency, in which the bank quotes every rate.
inline constexpr char16_t kHomeCurrency[] = u"TRY";
/// Its name in the converter's lists.
inline constexpr char16_t kHomeCurrencyName[] = u"TÜRK LİRASI";

/// The rates of the bulletin on screen, as the converter uses them.
struct RateSheet
{
    struct Currency
    {
        QString code;
        QString name;
        std::optional<std::int32_t> unit;
        std::array<std::optional<double>, kRateKinds.size()> rates; ///< by kRateKinds
    };
    std::vector<Currency> currencies; ///< in the table's order, each code once, TRY never
    RatesBulletin bulletin;

    /// The currency with that code, or nullptr.
    const Currency *find(const QString &code) const;
};

/// The sheet of `table` (a table with the rate table's columns) and the bulletin shown with it.
/// Rows without a code, with the home currency's code or with a code met before are left out.
RateSheet rateSheetOf(const platform::data::Table &table, const RatesBulletin &bulletin);

/// What the converter is asked.
struct ConversionRequest
{
    QString amount; ///< as typed, in the user's locale; direction marks in it are dropped
    QString from;   ///< a currency code, or kHomeCurrency
    QString to;
    RateColumn kind = kRateKinds.front();
};

/// The converter's line: the result with the rates it used, or why there is none.
struct Conversion
{
    bool ok = false;
    QString line;
};

/// Converts as the request says, with the amount read and the numbers written in `locale`:
/// "100 USD = 4.890,08 TRY — TCMB Döviz Alış 48,9008, bülten 28.09.2026 (2026/182)"; a rate for
/// other than one unit names its unit ("32,5000 (100 JPY)"), and a cross names both rates
/// ("TCMB Döviz Alış EUR 57,1234, USD 48,9008"). Without a result the line says why in Turkish:
/// no amount, an amount that does not read, a currency or rate kind the bulletin lacks (a blank
/// banknote rate), a rate or unit that cannot be used, a result too large.
Conversion convert(const ConversionRequest &request, const RateSheet &sheet, const QLocale &locale);
