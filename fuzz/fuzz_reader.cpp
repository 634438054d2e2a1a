// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes from a server -> LoadRates on a fresh rate table. The reader's own error (the transform
// message) is an expected answer; any other exception, a crash, a sanitizer report or a broken
// table invariant is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rates/ratereader.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/text/codepage.h"
#include "platform/text/formatsettings.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::size_t countChars(std::string_view text)
{
    std::size_t chars = 0;
    for (char c : text)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars;
}

// Every string cell is UTF-8 within its column's size; the first row is current after a load.
void checkTable(const platform::data::Table &table)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.fieldCount(); ++column) {
            const platform::data::Value &value = table.value(row, column);
            if (const auto *text = std::get_if<std::string>(&value)) {
                check(platform::text::isValidUtf8(*text));
                check(countChars(*text) <= static_cast<std::size_t>(table.field(column).size()));
            }
            // What the grid would show must be computable for every cell.
            (void)table.displayText(row, column);
        }
    }
    check(table.rowCount() == 0 || table.currentRow() == 0);
    check(!table.controlsDisabled());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const platform::text::FormatSettings format = platform::text::feedFormat();
    const std::string_view body(reinterpret_cast<const char *>(data), size);

    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    RatesBulletin bulletin;
    try {
        LoadRates(body, table, format, bulletin);
    } catch (const platform::Exception &e) {
        // A refused document leaves the (fresh, empty) table as it was.
        if (std::strcmp(e.what(), kTransformError) == 0)
            check(table.rowCount() == 0 && bulletin.tarih.empty() && bulletin.bultenNo.empty());
        checkTable(table);
        return 0;
    }
    check(platform::text::isValidUtf8(bulletin.tarih));
    check(platform::text::isValidUtf8(bulletin.bultenNo));
    checkTable(table);
    return 0;
}
