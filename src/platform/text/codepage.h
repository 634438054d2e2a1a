// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace platform::text {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes) noexcept;

/// Decodes a name as it stood in a document's bytes and returns it as UTF-8: bytes that are valid
/// UTF-8 are returned unchanged; any other byte string is read as Windows-1254 (the Turkish legacy
/// code page), a byte that code page leaves undefined becoming U+FFFD. Raises platform::Exception
/// when the system cannot convert from Windows-1254.
std::string decodeName(std::string_view bytes);

/// Cuts UTF-8 `text` to at most `maxChars` characters (code points), never inside a character.
std::string truncateToChars(std::string_view text, std::size_t maxChars);

} // namespace platform::text
