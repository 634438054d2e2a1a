// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

// Letter case of ASCII text, for protocol words (schemes, header names) that compare without
// regard to case. Only A-Z and a-z are folded: any other byte, a UTF-8 one included, must match
// exactly, so the answer never depends on the locale. Header-only and free of Qt, so the network
// layer can use it without pulling Qt in.
namespace platform::text {

/// c with A-Z folded to a-z; every other byte unchanged.
constexpr char asciiLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// True when a and b are the same text up to the letter case of A-Z.
constexpr bool equalsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

/// True when text begins with prefix, up to the letter case of A-Z.
constexpr bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace platform::text
