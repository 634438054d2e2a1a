// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/data/table.h"

/// Name of the rate table; its field objects are this name followed by the column's name.
inline constexpr char kRateTableName[] = "CDSKurlar";

/// The rate table's columns, in the grid's order.
enum RateColumn : int
{
    DovizKodu,    ///< currency code
    Birim,        ///< unit the rates are quoted for
    DovizCinsi,   ///< Turkish name
    DovizAlis,    ///< forex buying rate
    DovizSatis,   ///< forex selling rate
    EfektifAlis,  ///< banknote buying rate
    EfektifSatis, ///< banknote selling rate
};

/// Display pattern of the four rate columns: four decimals, integer digits grouped by three.
inline constexpr char kRateDisplayFormat[] = "#,####0.0000";

/// Where a column's value stands in a `Currency` element of the rates document.
enum class RateSource
{
    Attribute,    ///< an attribute of the element
    ChildElement, ///< the text of the element's first child element of that name
};

/// One column of the rate table: what it is called and holds, and where the reader finds it.
struct RateColumnDef
{
    RateColumn id;
    const char *fieldName;
    const char16_t *title; ///< the column's title in the grid and in copies and exports of the table
    platform::data::FieldType type;
    int size;                  ///< maximum characters of a string column; 0 otherwise
    const char *displayFormat; ///< display pattern of a number column; "" otherwise
    RateSource source;
    const char *sourceName; ///< the attribute or child element that fills it
};

/// Every column of the rate table, in RateColumn order: the table's definition, the reader's map
/// from the document to the columns, and the grid's column order and titles all come from here.
inline constexpr std::array<RateColumnDef, 7> kRateColumns = {{
    {DovizKodu, "DovizKodu", u"Döviz Kodu", platform::data::FieldType::String, 10, "", RateSource::Attribute,
     "CurrencyCode"},
    {Birim, "Birim", u"Birim", platform::data::FieldType::Integer, 0, "", RateSource::ChildElement, "Unit"},
    {DovizCinsi, "DovizCinsi", u"Döviz Cinsi", platform::data::FieldType::String, 100, "", RateSource::ChildElement,
     "Isim"},
    {DovizAlis, "DovizAlis", u"Döviz Alış", platform::data::FieldType::Float, 0, kRateDisplayFormat,
     RateSource::ChildElement, "ForexBuying"},
    {DovizSatis, "DovizSatis", u"Döviz Satış", platform::data::FieldType::Float, 0, kRateDisplayFormat,
     RateSource::ChildElement, "ForexSelling"},
    {EfektifAlis, "EfektifAlis", u"Efektif Alış", platform::data::FieldType::Float, 0, kRateDisplayFormat,
     RateSource::ChildElement, "BanknoteBuying"},
    {EfektifSatis, "EfektifSatis", u"Efektif Satış", platform::data::FieldType::Float, 0, kRateDisplayFormat,
     RateSource::ChildElement, "BanknoteSelling"},
}};

/// Number of the rate table's columns.
inline constexpr std::size_t kRateColumnCount = kRateColumns.size();

/// The four rate kinds, in the grid's order.
inline constexpr std::array<RateColumn, 4> kRateKinds = {DovizAlis, DovizSatis, EfektifAlis, EfektifSatis};

/// The place of `kind` in kRateKinds; kRateKinds.size() for a column that is no rate.
constexpr std::size_t rateKindIndex(RateColumn kind)
{
    return static_cast<std::size_t>(std::find(kRateKinds.begin(), kRateKinds.end(), kind) - kRateKinds.begin());
}

namespace detail {
constexpr bool rateColumnsInOrder()
{
    for (std::size_t i = 0; i < kRateColumns.size(); ++i) {
        if (static_cast<std::size_t>(kRateColumns[i].id) != i || kRateColumns[i].title == nullptr)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::rateColumnsInOrder(), "kRateColumns must list the columns in RateColumn order, each with a title");

/// Defines the rate table's columns (kRateColumns, in order) on `table`, which must be closed and
/// without columns, and opens it, empty. Field objects are named after the table
/// (CDSKurlarDovizKodu ... for a table named kRateTableName).
void defineRateTable(platform::data::Table &table);
