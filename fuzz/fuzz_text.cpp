// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes of a document's values -> the integer and number readers, the name decoding and the
// display of numbers. Checks the results' invariants as well as crashes and undefined behaviour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QLocale>

#include "platform/text/codepage.h"
#include "platform/text/conversions.h"
#include "platform/text/formatsettings.h"

namespace text = platform::text;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::size_t countChars(std::string_view utf8)
{
    std::size_t chars = 0;
    for (char c : utf8)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const text::FormatSettings dot = text::feedFormat();
    static const text::FormatSettings comma{",", ".", "-", "+"};
    static const text::FormatSettings wide{"\xD9\xAB", "\xD9\xAC", "-", "+"}; // Arabic separators
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    // Integers: the lenient and the strict reader agree.
    const auto integer = text::tryReadInteger(bytes);
    check(text::readInteger(bytes) == integer.value_or(0));

    // Numbers: finite when read, and shown in both locales without trouble.
    for (const text::FormatSettings *format : {&dot, &comma, &wide}) {
        const auto number = text::tryReadNumber(bytes, *format);
        check(text::readNumber(bytes, *format) == number.value_or(0.0));
        if (number) {
            check(std::isfinite(*number));
            const std::string shown = text::formatFloat(*number, "#,####0.0000", turkish);
            check(!shown.empty() && text::isValidUtf8(shown));
            (void)text::formatFloat(*number, "#,##0.00", english);
        }
    }

    // Names: always UTF-8 out; UTF-8 in stays as it was.
    const std::string name = text::decodeName(bytes);
    check(text::isValidUtf8(name));
    if (text::isValidUtf8(bytes))
        check(name == bytes);
    const std::string cut = text::truncateToChars(name, 100);
    check(text::isValidUtf8(cut) && countChars(cut) <= 100 && name.compare(0, cut.size(), cut) == 0);
    return 0;
}
