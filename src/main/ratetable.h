#pragma once

#include "platform/data/table.h"

/// Name of the rate table; its field objects are this name followed by the column's name.
inline constexpr char kRateTableName[] = "CDSKurlar";

/// Positions of the rate table's columns, in the grid's order.
enum RateColumn : int
{
    DovizKodu,    ///< currency code, string of 10
    Birim,        ///< unit the rates are quoted for, integer
    DovizCinsi,   ///< Turkish name, string of 100
    DovizAlis,    ///< forex buying rate
    DovizSatis,   ///< forex selling rate
    EfektifAlis,  ///< banknote buying rate
    EfektifSatis, ///< banknote selling rate
};

/// Display pattern of the four rate columns: four decimals, integer digits grouped by three.
inline constexpr char kRateDisplayFormat[] = "#,####0.0000";

/// Defines the rate table's seven columns (in RateColumn order) on `table`, which must be closed
/// and without columns, and opens it, empty. Field objects are named after the table
/// (CDSKurlarDovizKodu ... for a table named kRateTableName).
void DefineRateTable(platform::data::Table &table);
