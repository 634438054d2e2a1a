// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/text/conversions.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace platform::text {

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> tryReadInteger(std::string_view text) noexcept
{
    std::size_t i = 0;
    // Only leading spaces are skipped. Anything after the digits, trailing spaces included, gives
    // no value.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    // The sign comes before the prefix, as in "-$10". A lone "x" and "0x" both mark hexadecimal.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", gives no value. A plain "0"
    // stays decimal because nothing follows it.
    if (i == text.size())
        return std::nullopt;

    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so magnitude never exceeds 0xFFFFFFFF before the next
        // multiply and cannot overflow 64 bits.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }

    if (hex) {
        // A hexadecimal value is a 32-bit pattern.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        const auto value = static_cast<std::int32_t>(bits);
        // Negation wraps modulo 2^32 in unsigned arithmetic: "-$1" gives the pattern 0xFFFFFFFF,
        // which is -1, and "-$FFFFFFFF" gives 1.
        return negative ? static_cast<std::int32_t>(0u - bits) : value;
    }
    if (negative) {
        // Negative decimals reach one further than positive ones: "-2147483648" is accepted. It is
        // negated in 64 bits so the negation itself cannot overflow.
        if (magnitude > 0x80000000ull)
            return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

std::int32_t readInteger(std::string_view text) noexcept
{
    // Invalid text and a written "0" give the same result here.
    return tryReadInteger(text).value_or(0);
}

std::optional<double> tryReadNumber(std::string_view text, const FormatSettings &format)
{
    const std::string_view separator = format.decimalSeparator;
    std::size_t i = 0;
    std::size_t end = text.size();
    // Spaces are trimmed at both ends, and the sign must follow the leading spaces directly.
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;

    // Check the form and copy it with '.' as the separator, as from_chars expects.
    std::string plain;
    plain.reserve(end - i + 1);
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    // Appends the run of digits at i to plain and adds it to count. mantissaDigits counts digits
    // on both sides of the separator, so a lone separator with no digits is rejected.
    auto copyDigits = [&](std::size_t &count) {
        while (i < end && isDigit(text[i])) {
            plain += text[i++];
            ++count;
        }
    };
    copyDigits(mantissaDigits);
    // The separator may be several UTF-8 bytes and is matched whole. With an empty separator, no
    // fraction can be read.
    if (!separator.empty() && separator.size() <= end - i && text.substr(i, separator.size()) == separator) {
        i += separator.size();
        plain += '.';
        copyDigits(mantissaDigits);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" give no
    // value.
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        std::size_t exponentDigits = 0;
        copyDigits(exponentDigits);
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    double value = 0;
    const char *first = plain.data();
    const char *last = first + plain.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Values out of double's range set ec and are rejected along with any non-finite result. The
    // sign was kept out of plain and is applied afterwards.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

double readNumber(std::string_view text, const FormatSettings &format)
{
    // Invalid text and a written zero give the same result here.
    return tryReadNumber(text, format).value_or(0.0);
}

} // namespace platform::text
