// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/text/formatsettings.h"

#include <charconv>
#include <cmath>
#include <utility>

#include <QLocale>

namespace platform::text {

namespace {

/// The integer and fraction digits of `magnitude` (finite, >= 0) with exactly `decimals` fraction
/// digits, rounded half away from zero from the value's shortest round-trip decimal form.
std::pair<std::string, std::string> roundedDecimal(double magnitude, std::size_t decimals)
{
    // Any double in shortest scientific form fits well within 64 bytes.
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double;
    // for example, 0.03575 becomes "3.575e-02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is skipped, while a '-' is parsed.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent; place the decimal point.
    std::string integerPart;
    std::string fractionPart;
    // For example, digits "3575" with exponent -2 give integer "0" and fraction "03575"; digits
    // "12" with exponent 3 give integer "1200" and no fraction.
    if (exponent >= 0) {
        const auto integerLength = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerLength) {
            integerPart = digits + std::string(integerLength - digits.size(), '0');
        } else {
            integerPart = digits.substr(0, integerLength);
            fractionPart = digits.substr(integerLength);
        }
    } else {
        integerPart = "0";
        fractionPart = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }

    // Only the first dropped digit decides, which rounds half away from zero since magnitude is
    // non-negative. For example, fraction "03575" at 4 decimals sees '5' and rounds "0357" up to
    // "0358".
    bool roundUp = fractionPart.size() > decimals && fractionPart[decimals] >= '5';
    fractionPart.resize(decimals, '0');
    // A carry runs left through the 9s and on into the integer part; for example, 9.996 at 2
    // decimals gives fraction "00" and integer "10".
    for (std::size_t i = fractionPart.size(); roundUp && i > 0; --i) {
        if (fractionPart[i - 1] == '9') {
            fractionPart[i - 1] = '0';
        } else {
            ++fractionPart[i - 1];
            roundUp = false;
        }
    }
    for (std::size_t i = integerPart.size(); roundUp && i > 0; --i) {
        if (integerPart[i - 1] == '9') {
            integerPart[i - 1] = '0';
        } else {
            ++integerPart[i - 1];
            roundUp = false;
        }
    }
    // A carry out of the top digit adds a new leading '1'.
    if (roundUp)
        integerPart.insert(0, 1, '1');
    return {integerPart, fractionPart};
}

} // namespace

FormatSettings formatSettingsOf(const QLocale &locale)
{
    return FormatSettings{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString(),
                          locale.negativeSign().toStdString(), locale.positiveSign().toStdString()};
}

FormatSettings feedFormat()
{
    // Starts from the user's locale so the signs come from it; only the two separators are fixed
    // for the document's figures.
    FormatSettings settings = formatSettingsOf(QLocale());
    settings.decimalSeparator = ".";
    settings.thousandSeparator = ",";
    return settings;
}

std::string formatFloat(double value, std::string_view pattern, const QLocale &locale)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // Read the pattern.
    const std::size_t point = pattern.find('.');
    const std::string_view integerPart = pattern.substr(0, point);
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    const bool grouping = integerPart.find(',') != std::string_view::npos;
    std::size_t minIntegerDigits = 0;
    for (char c : integerPart)
        minIntegerDigits += c == '0';
    std::size_t fixedDecimals = 0;
    std::size_t maxDecimals = 0;
    for (char c : fractionPart) {
        if (c == '0') {
            // fixedDecimals is the position of the last '0' after the point, so a '#' before a '0'
            // is also always shown: "0.#0" gives two decimals.
            fixedDecimals = ++maxDecimals;
        } else if (c == '#') {
            ++maxDecimals;
        }
    }

    // Round the shortest decimal form of the value (the digits that read back as it, e.g. 0.03575)
    // half away from zero, as a person rounds the figure written in the document, rather than the
    // binary value's exact expansion (0.0357499999...).
    const auto [integerDigits, fractionAll] = roundedDecimal(std::fabs(value), maxDecimals);
    std::string_view fractionDigits = fractionAll;
    // Trailing zeros are dropped only down to the fixed decimals, so '#' places appear only when
    // they hold a nonzero digit.
    while (fractionDigits.size() > fixedDecimals && fractionDigits.back() == '0')
        fractionDigits.remove_suffix(1);

    std::string integerText(integerDigits);
    // With no '0' in the integer part, a zero integer part is left out: 0.5 with pattern "#.##"
    // shows as ".5".
    if (integerText == "0" && minIntegerDigits == 0)
        integerText.clear();
    if (integerText.size() < minIntegerDigits)
        integerText.insert(0, minIntegerDigits - integerText.size(), '0');

    // A value that rounds to zero gets no minus sign, so -0.001 with "0.00" shows "0.00".
    const bool allZero = integerText.find_first_not_of('0') == std::string::npos &&
                         fractionDigits.find_first_not_of('0') == std::string_view::npos;

    std::string out;
    if (value < 0 && !allZero)
        out += locale.negativeSign().toStdString();
    const std::string groupSeparator = locale.groupSeparator().toStdString();
    for (std::size_t i = 0; i < integerText.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it, so
        // "1234567" becomes "1,234,567".
        if (grouping && i > 0 && (integerText.size() - i) % 3 == 0)
            out += groupSeparator;
        out += integerText[i];
    }
    if (!fractionDigits.empty()) {
        out += locale.decimalPoint().toStdString();
        out += fractionDigits;
    }
    // Reached when both parts are empty, for example 0 with the pattern "#" or "#.##".
    if (out.empty())
        out = "0";
    return out;
}

std::string formatFloat(double value, std::string_view pattern)
{
    return formatFloat(value, pattern, QLocale());
}

} // namespace platform::text
