// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/text/controls.h"

namespace platform::text {

namespace {

// Tests each UTF-16 unit on its own. Neither predicate drops surrogates, so both halves of a pair
// are kept.
QString without(QStringView text, bool (*dropped)(char16_t) noexcept)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!dropped(c.unicode()))
            kept += c;
    }
    return kept;
}

bool isDroppedControl(char16_t c) noexcept
{
    // Tab, line feed and carriage return are kept so that each output can write them in its own
    // way.
    if (c == u'\t' || c == u'\n' || c == u'\r')
        return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiControl(c);
}

} // namespace

bool isBidiControl(char16_t c) noexcept
{
    return c == u'\u200E' || c == u'\u200F' || c == u'\u061C' || (c >= u'\u202A' && c <= u'\u202E') ||
           (c >= u'\u2066' && c <= u'\u2069');
}

QString withoutBidiControls(QStringView text)
{
    return without(text, isBidiControl);
}

QString withoutControls(QStringView text)
{
    return without(text, isDroppedControl);
}

} // namespace platform::text
