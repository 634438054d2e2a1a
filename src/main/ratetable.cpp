/*
 * Adds the seven fields in RateColumn order: two strings of 10 and 100 characters, one integer for
 * the unit, and four floats sharing the rate display pattern. It then opens the table, which is
 * left empty.
 */
#include "main/ratetable.h"

using platform::data::FieldType;

void DefineRateTable(platform::data::Table &table)
{
    table.addField({"DovizKodu", FieldType::String, 10, {}});
    table.addField({"Birim", FieldType::Integer, 0, {}});
    table.addField({"DovizCinsi", FieldType::String, 100, {}});
    table.addField({"DovizAlis", FieldType::Float, 0, kRateDisplayFormat});
    table.addField({"DovizSatis", FieldType::Float, 0, kRateDisplayFormat});
    table.addField({"EfektifAlis", FieldType::Float, 0, kRateDisplayFormat});
    table.addField({"EfektifSatis", FieldType::Float, 0, kRateDisplayFormat});
    table.open();
}
