// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Exact decimal numbers for the converter. The rate table holds rates as doubles, the nearest
// binary value to the decimal the bank wrote (48.9008 is 48.900799999...). Arithmetic on those
// would round 1.005 down to 1.00; so each rate is taken back to its shortest decimal form (the
// digits the document had), and amounts, rates and units are multiplied and divided as scaled
// 128-bit integers, with one decimal rounding, half away from zero, at the end: the rounding the
// grid's display of a rate uses.

#include <optional>

#include <QString>
#include <QStringView>

class QLocale;

/// The integer that holds a Decimal's digits: up to 38 of them.
__extension__ typedef __int128 DecimalUnits;

/// A decimal number: units / 10^scale, exactly.
struct Decimal
{
    DecimalUnits units = 0;
    int scale = 0; ///< digits after the decimal point, >= 0

    bool isZero() const noexcept { return units == 0; }
    bool isNegative() const noexcept { return units < 0; }
};

/// The shortest decimal that reads back as `value` (48.9008 for the double nearest to it):
/// nothing for a value that is not finite or needs more digits than a Decimal holds.
std::optional<Decimal> decimalFromDouble(double value);

/// A non-negative amount written in `locale`: digits with an optional decimal separator and
/// fraction digits; the integer digits may be grouped by three with the locale's group separator
/// ("1.234,56" in tr_TR, "1,234.56" in en_US; a blank where the separator is a blank), blanks
/// around. Nothing for any other text ("1.2" in tr_TR, a sign, letters), or for one of more
/// than 30 digits.
std::optional<Decimal> readDecimal(QStringView text, const QLocale &locale);

/// a * b, exactly; nothing when it does not fit.
std::optional<Decimal> product(const Decimal &a, const Decimal &b);

/// a / b rounded half away from zero to `decimals` digits after the point (its scale); nothing
/// when b is zero or the result does not fit.
std::optional<Decimal> roundedQuotient(const Decimal &a, const Decimal &b, int decimals);

/// `value` written in `locale` with all its digits, and at least `minDecimals` after the
/// separator (zeros added): integer digits grouped by three ("4.890,08" in tr_TR).
QString formatDecimal(const Decimal &value, int minDecimals, const QLocale &locale);
