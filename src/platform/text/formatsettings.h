// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

class QLocale;

namespace platform::text {

/// Number-format settings: the separators used to read and show numbers (UTF-8 text).
struct FormatSettings
{
    std::string decimalSeparator;
    std::string thousandSeparator;
    std::string negativeSign;
    std::string positiveSign;
};

/// The separators of `locale`.
FormatSettings formatSettingsOf(const QLocale &locale);

/// The format for reading the rates document's numbers: the user's locale (QLocale()) with
/// decimal separator '.' and grouping separator ','.
FormatSettings feedFormat();

/// Formats `value` by a pattern of the form "#,##0.00": '0' digits are always shown, '#' digits
/// only when significant, a ',' in the integer part groups its digits by three, the digits after
/// '.' fix the decimals. Separators and the minus sign come from `locale` (the user's by default).
/// Non-finite values are shown as "NAN", "INF" or "-INF".
std::string formatFloat(double value, std::string_view pattern, const QLocale &locale);
std::string formatFloat(double value, std::string_view pattern);

} // namespace platform::text
