#pragma once

#include <string>
#include <string_view>

#include "platform/data/table.h"
#include "platform/text/formatsettings.h"

/// The bulletin a rates document carries on its root element.
struct RatesBulletin
{
    std::string tarih;    ///< bulletin date as written, e.g. "28.09.2026"; empty when absent
    std::string bultenNo; ///< bulletin number as written, e.g. "2026/182"; empty when absent
};

/// Message raised when the body is not a well-formed document or nothing can be selected in it.
inline constexpr char kTransformError[] = "Transform işleminde hata oluştu!";

/// Reads a rates document (`text`: the response body's bytes) into `table`, a table with the
/// rate table's columns (DefineRateTable; a missing column raises before anything changes): the table is emptied (opened first when closed) and gets one row per
/// currency of the document in document order, except the "XDR" entry and entries without a
/// code, then its first row is current. Rates are read with `format`'s decimal separator; a
/// value that is absent, empty or not a number leaves its cell null. Observers of the table are
/// told once, at the end, whatever happens.
///
/// Raises platform::Exception with kTransformError when the text is not a well-formed XML
/// document or the selection fails; the table and `bulletin` are then untouched. Otherwise
/// `bulletin` gets the root's Tarih and Bulten_No attributes. Other failures (out of memory)
/// raise with their own message, leaving the rows posted so far.
void LoadRates(std::string_view text, platform::data::Table &table, const platform::text::FormatSettings &format,
               RatesBulletin &bulletin);

/// LoadRates without keeping the bulletin.
void LoadRates(std::string_view text, platform::data::Table &table, const platform::text::FormatSettings &format);
