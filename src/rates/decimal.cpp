// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/decimal.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <QLocale>

namespace {

__extension__ typedef unsigned __int128 Magnitude;

constexpr int kMaxReadDigits = 30;

// Multiplies `value` by ten `times` times in place; on overflow it returns false at once and
// `value` is left holding the wrapped product, so callers must give up rather than use it.
bool timesTen(Magnitude &value, int times)
{
    for (int i = 0; i < times; ++i) {
        if (__builtin_mul_overflow(value, Magnitude{10}, &value))
            return false;
    }
    return true;
}

Magnitude magnitudeOf(DecimalUnits units)
{
    // Two's complement: the negation of the most negative value is still right as unsigned.
    return units < 0 ? Magnitude{0} - static_cast<Magnitude>(units) : static_cast<Magnitude>(units);
}

// Refuses any magnitude above 2^127 - 1, so even -2^127, which the signed type could hold, comes
// back as nothing when `negative` is set.
std::optional<DecimalUnits> signedUnits(Magnitude magnitude, bool negative)
{
    constexpr auto kMax = static_cast<Magnitude>(~Magnitude{0} >> 1);
    if (magnitude > kMax)
        return std::nullopt;
    const auto units = static_cast<DecimalUnits>(magnitude);
    return negative ? -units : units;
}

// The decimal digits of `value`, most significant first ("0" for zero).
QString digitsOf(Magnitude value)
{
    // The do-while writes one digit even for zero; 4890 is built from the right as "0", "90",
    // "890", "4890".
    QString digits;
    do {
        digits.prepend(QChar(u'0' + static_cast<char16_t>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

// With fixed format and no precision, to_chars writes the shortest digits that read back as
// `value`; each digit is folded into the magnitude and `scale` counts those after the point. For
// example, "48.9008" becomes units 489008 with scale 4, while 1e300 needs 301 digits, overflows
// the 128-bit magnitude and gives nothing.
std::optional<Decimal> decimalFromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The fixed form of the shortest round trip: at most 309 integer digits or 324 fraction ones.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return std::nullopt;
    Magnitude magnitude = 0;
    int scale = 0;
    bool fraction = false;
    bool negative = false;
    for (const char c : std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer))) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            fraction = true;
        } else {
            if (!timesTen(magnitude, 1) || __builtin_add_overflow(magnitude, Magnitude(c - '0'), &magnitude))
                return std::nullopt;
            scale += fraction ? 1 : 0;
        }
    }
    const std::optional<DecimalUnits> units = signedUnits(magnitude, negative);
    if (!units)
        return std::nullopt;
    return Decimal{*units, scale};
}

// For example, "1.234,56" in tr_TR runs like this: '1' opens a group of one digit, '.' closes it,
// "234" makes a group of three, ',' starts the fraction, and "56" gives scale 2, for units 123456
// with scale 2.
std::optional<Decimal> readDecimal(QStringView text, const QLocale &locale)
{
    const QStringView trimmed = text.trimmed();
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Where the locale's group separator is a single blank (such as a no-break space), any blank
    // the user types is accepted in its place.
    const bool blankGroups = group.size() == 1 && group.front().isSpace();

    Magnitude magnitude = 0;
    int digits = 0;
    int scale = 0;
    bool fraction = false;
    int groupDigits = 0;    // digits since the last group separator (or the start)
    bool grouped = false;   // a group separator has been seen
    for (qsizetype at = 0; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        // Requiring Number_DecimalDigit keeps out characters such as superscript digits, which
        // also have a digit value.
        if (const int digit = c.digitValue(); digit >= 0 && c.category() == QChar::Number_DecimalDigit) {
            if (++digits > kMaxReadDigits)
                return std::nullopt;
            // The overflow result is ignored because the 30-digit cap keeps the magnitude below
            // 10^30, far under 2^127.
            timesTen(magnitude, 1);
            magnitude += static_cast<Magnitude>(digit);
            if (fraction)
                ++scale;
            else
                ++groupDigits;
            continue;
        }
        // The point is tried before the group separator and only until a fraction has begun, so a
        // second point falls through to the group test and is refused.
        if (!fraction && trimmed.mid(at).startsWith(point)) {
            if (grouped && groupDigits != 3)
                return std::nullopt;
            fraction = true;
            at += point.size() - 1;
            continue;
        }
        // Separators are refused inside the fraction, so "1,234.5" with a separator after the
        // point never reads.
        const bool isGroup = trimmed.mid(at).startsWith(group) || (blankGroups && c.isSpace());
        if (!fraction && isGroup && !group.isEmpty()) {
            // "1.234.567": one to three digits first, then groups of exactly three.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            at += (c.isSpace() && blankGroups) ? 0 : group.size() - 1;
            continue;
        }
        return std::nullopt;
    }
    // With no digits there is nothing to read. In tr_TR, "1.23" ends in a group of two and is
    // refused, while "12," reads as 12 with scale 0.
    if (digits == 0 || (grouped && !fraction && groupDigits != 3))
        return std::nullopt;
    return Decimal{static_cast<DecimalUnits>(magnitude), scale};
}

// Scales add: 100 (scale 0) times 489008 (scale 4) gives 48900800 at scale 4, which is 4890.08.
std::optional<Decimal> product(const Decimal &a, const Decimal &b)
{
    DecimalUnits units = 0;
    if (__builtin_mul_overflow(a.units, b.units, &units))
        return std::nullopt;
    return Decimal{units, a.scale + b.scale};
}

// The division works on magnitudes and applies the sign afterwards, which is why rounding up the
// magnitude rounds half away from zero.
std::optional<Decimal> roundedQuotient(const Decimal &a, const Decimal &b, int decimals)
{
    if (b.units == 0 || decimals < 0)
        return std::nullopt;
    // a / b * 10^decimals = a.units * 10^shift / b.units.
    const int shift = b.scale - a.scale + decimals;
    const Magnitude dividend = magnitudeOf(a.units);
    Magnitude divisor = magnitudeOf(b.units);
    // A negative shift means `a` has more decimals than the result needs, so the divisor takes the
    // powers of ten instead. For example, a at scale 6, b at scale 0 and 2 decimals gives shift
    // -4, and the divisor becomes b.units * 10^4.
    if (shift < 0 && !timesTen(divisor, -shift))
        return std::nullopt;
    Magnitude quotient = dividend / divisor;
    Magnitude remainder = dividend % divisor;
    // The dividend's powers of ten as further digits of the long division, so that they never
    // have to fit beside it.
    for (int i = 0; i < shift; ++i) {
        Magnitude tenfold = 0;
        if (!timesTen(quotient, 1) || __builtin_mul_overflow(remainder, Magnitude{10}, &tenfold))
            return std::nullopt;
        quotient += tenfold / divisor;
        remainder = tenfold % divisor;
    }
    // This test means remainder * 2 >= divisor, without doubling a remainder that could overflow.
    // Exactly half rounds up: a remainder of 5 against a divisor of 10 adds one.
    if (remainder >= divisor - remainder && __builtin_add_overflow(quotient, Magnitude{1}, &quotient))
        return std::nullopt;
    // The result is negative exactly when one operand is negative; a zero quotient stays zero
    // either way.
    const std::optional<DecimalUnits> units = signedUnits(quotient, a.isNegative() != b.isNegative());
    if (!units)
        return std::nullopt;
    return Decimal{*units, decimals};
}

QString formatDecimal(const Decimal &value, int minDecimals, const QLocale &locale)
{
    // Zeros are prepended until there is at least one integer digit: units 5 at scale 3 gives "5",
    // then "0005", so the integer part is "0" and the fraction "005".
    QString digits = digitsOf(magnitudeOf(value.units));
    if (digits.size() <= value.scale)
        digits.prepend(QString(value.scale - digits.size() + 1, u'0'));
    const QString integer = digits.left(digits.size() - value.scale);
    QString fraction = digits.right(value.scale);
    // `minDecimals` only pads and never cuts digits, so a value at scale 4 keeps all four
    // decimals.
    if (fraction.size() < minDecimals)
        fraction += QString(minDecimals - fraction.size(), u'0');

    QString text;
    if (value.isNegative())
        text += locale.negativeSign();
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it: "4890"
        // gives "4.890" in tr_TR.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            text += locale.groupSeparator();
        text += integer[i];
    }
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return text;
}
