// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rates/ratetable.h"
#include "platform/data/table.h"
#include "platform/text/formatsettings.h"

/// The bulletin a rates document carries on its root element.
struct RatesBulletin
{
    std::string tarih;    ///< bulletin date as written, e.g. "28.09.2026"; empty when absent
    std::string bultenNo; ///< bulletin number as written, e.g. "2026/182"; empty when absent
};

/// The most bytes a rates document is taken with: a daily bulletin is about 30 KB, and no rates
/// document comes near this. A longer body fails the exchange as it arrives, and a longer kept
/// file is not read.
inline constexpr std::size_t kMaxRatesBody = std::size_t{16} << 20;

/// Message raised when the body is not a well-formed rates document or nothing can be selected in it.
inline constexpr char kTransformError[] = "Transform işleminde hata oluştu!";

/// The rates of one document, read but not stored anywhere yet.
struct RatesDocument
{
    RatesBulletin bulletin;
    /// One row per currency in document order (except the "XDR" entry and entries without a
    /// code), its values by RateColumn; null where the document has no value that reads.
    std::vector<std::array<platform::data::Value, kRateColumnCount>> rows;
};

/// Reads a rates document (`text`: the response body's bytes, a UTF-8 byte-order mark allowed).
/// Rates are read with `format`'s decimal separator; a value that is absent, empty or not a number
/// stays null. Touches no table and no shared state, so it may run on any thread.
///
/// Raises platform::Exception with kTransformError when the text is not a well-formed XML
/// document, its root is not Tarih_Date, or the selection fails, and with its own message when
/// memory runs out. A Tarih_Date document without currencies gives no rows.
RatesDocument readRates(std::string_view text, const platform::text::FormatSettings &format);

/// Replaces the rows of `table`, a table with the rate table's columns (defineRateTable), with
/// `document`'s: a missing column raises before anything changes; the table is emptied (opened
/// first when closed) and gets the document's rows, then its first row is current. Observers of
/// the table are told once, at the end, whatever happens. A failed write raises with the table's
/// message, leaving the rows posted before it.
void storeRates(const RatesDocument &document, platform::data::Table &table);

/// readRates, then storeRates: the table and `bulletin` are untouched when reading fails;
/// otherwise `bulletin` gets the root's Tarih and Bulten_No attributes, even if storing fails.
void LoadRates(std::string_view text, platform::data::Table &table, const platform::text::FormatSettings &format,
               RatesBulletin &bulletin);

/// LoadRates without keeping the bulletin.
void LoadRates(std::string_view text, platform::data::Table &table, const platform::text::FormatSettings &format);
