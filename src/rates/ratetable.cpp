// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/ratetable.h"

// Adds each kRateColumns entry as a field, with its type, size and display pattern, then opens the
// table.
void defineRateTable(platform::data::Table &table)
{
    for (const RateColumnDef &column : kRateColumns)
        table.addField({column.fieldName, column.type, column.size, column.displayFormat});
    table.open();
}
