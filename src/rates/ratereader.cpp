// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/ratereader.h"

#include <array>

#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/text/codepage.h"
#include "platform/text/conversions.h"
#include "platform/xml/document.h"

using platform::data::Field;
using platform::data::Table;
using platform::data::Value;
using platform::xml::Node;

namespace {

/// Turns a node's text back into what the body said. The document is read one byte per
/// character, so characters up to U+00FF are the body's bytes: runs of them are decoded as a
/// name (UTF-8, else Windows-1254). Characters above U+00FF can only come from character
/// references and stand for themselves.
std::string decodeText(std::string_view chars)
{
    bool ascii = true;
    for (char c : chars)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return std::string(chars);

    std::string decoded;
    std::string bytes;
    for (std::size_t i = 0; i < chars.size();) {
        const auto lead = static_cast<unsigned char>(chars[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++i;
        } else if (lead < 0xC4 && i + 1 < chars.size()) { // U+0080..U+00FF: C2 xx or C3 xx
            bytes += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(chars[i + 1]) & 0x3F));
            i += 2;
        } else {
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            decoded += platform::text::decodeName(bytes);
            bytes.clear();
            decoded.append(chars.substr(i, length));
            i += length;
        }
    }
    decoded += platform::text::decodeName(bytes);
    return decoded;
}

// The node that holds a column's value in a Currency element, or none.
Node sourceOf(const Node &currency, const RateColumnDef &column)
{
    return column.source == RateSource::Attribute ? currency.attribute(column.sourceName)
                                                  : currency.firstChildElement(column.sourceName);
}

// Reads a node's text as its column's type; a value that does not read stays null.
Value valueOf(const RateColumnDef &column, const Node &node, const platform::text::FormatSettings &format)
{
    switch (column.type) {
    case platform::data::FieldType::String:
        return decodeText(node.text());
    case platform::data::FieldType::Integer:
        if (const auto value = platform::text::tryReadInteger(node.text()))
            return *value;
        break;
    case platform::data::FieldType::Float:
        if (const auto value = platform::text::tryReadNumber(node.text(), format))
            return *value;
        break;
    }
    return {};
}

} // namespace

RatesDocument readRates(std::string_view text, const platform::text::FormatSettings &format)
{
    platform::xml::Document document;

    // A UTF-8 byte-order mark is not part of the document.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    if (!document.loadXml(text))
        throw platform::Exception(kTransformError);
    // A well-formed page of another kind (a maintenance page, an XHTML error page) is no rates
    // document: refused like one that is not well-formed, so the rows shown are kept.
    const Node root = document.documentElement();
    if (root.name() != "Tarih_Date")
        throw platform::Exception(kTransformError);
    const auto currencies = document.selectNodes("/Tarih_Date/Currency");
    if (!currencies)
        throw platform::Exception(kTransformError);

    RatesDocument result;
    result.bulletin.tarih = decodeText(root.attribute("Tarih").text());
    result.bulletin.bultenNo = decodeText(root.attribute("Bulten_No").text());
    result.rows.reserve(currencies->length());
    for (std::size_t i = 0; i < currencies->length(); ++i) {
        const Node currency = currencies->item(i);
        const Node codeAttribute = sourceOf(currency, kRateColumns[DovizKodu]);
        if (!codeAttribute)
            continue;
        std::string code = decodeText(codeAttribute.text());
        if (code == "XDR")
            continue;
        auto &row = result.rows.emplace_back();
        row[DovizKodu] = std::move(code);
        for (const RateColumnDef &column : kRateColumns) {
            if (column.id == DovizKodu)
                continue;
            if (const Node node = sourceOf(currency, column))
                row[column.id] = valueOf(column, node, format);
        }
    }
    return result;
}

void storeRates(const RatesDocument &document, Table &table)
{
    // The field objects in column order, looked up first, so a table that lacks a column is
    // refused before anything changes.
    std::array<Field *, kRateColumnCount> fields{};
    for (const RateColumnDef &column : kRateColumns)
        fields[column.id] = &table.fieldByName(column.fieldName);

    // Observers hear of the load once, when it ends, on every path.
    const platform::data::ControlsDisabler quiet(table);
    if (!table.active())
        table.open();
    table.emptyTable();
    try {
        for (const auto &row : document.rows) {
            table.append();
            for (std::size_t column = 0; column < row.size(); ++column)
                fields[column]->setValue(row[column]);
            table.post();
        }
    } catch (...) {
        table.cancel(); // a row cut short is not kept
        throw;
    }
    table.first();
}

void LoadRates(std::string_view text, Table &table, const platform::text::FormatSettings &format,
               RatesBulletin &bulletin)
{
    const RatesDocument document = readRates(text, format);
    bulletin = document.bulletin;
    storeRates(document, table);
}

void LoadRates(std::string_view text, Table &table, const platform::text::FormatSettings &format)
{
    RatesBulletin ignored;
    LoadRates(text, table, format, ignored);
}
