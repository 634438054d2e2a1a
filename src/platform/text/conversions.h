// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/formatsettings.h"

namespace platform::text {

/// Reads a signed 32-bit integer: spaces before, an optional '+' or '-', then decimal digits, or
/// hexadecimal digits after a '$', 'x', 'X', '0x' or '0X' prefix (hexadecimal takes any 32-bit
/// pattern, so "$FFFFFFFF" is -1). Nothing may follow. Empty text, any other form and values
/// outside 32 bits give no value.
std::optional<std::int32_t> tryReadInteger(std::string_view text) noexcept;

/// tryReadInteger, with 0 where it gives no value.
std::int32_t readInteger(std::string_view text) noexcept;

/// Reads a number written with `format`'s decimal separator: spaces before and after, an optional
/// '+' or '-', digits with an optional separator and fraction digits (at least one digit in all),
/// an optional exponent ('E' or 'e', optional sign, digits). Grouping separators are not accepted.
/// Correctly rounded and independent of the process locale. Empty text, any other form and values
/// beyond the range of double give no value.
std::optional<double> tryReadNumber(std::string_view text, const FormatSettings &format);

/// tryReadNumber, with 0 where it gives no value.
double readNumber(std::string_view text, const FormatSettings &format);

} // namespace platform::text
