// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rates as `selvoran --print` writes them on standard output, besides the CSV of rateexport:
// an aligned text table for people, and JSON for programs.

#include <QByteArray>
#include <QString>

#include "rates/ratereader.h"

namespace platform::data {
class Table;
}

/// The rate table (`table`, as defineRateTable makes it) as an aligned text table: `bulletin`
/// (the bulletin's line, left out when empty) and an empty line, then the column titles and one
/// line per row, values as the grid shows them (Table::displayText). Text columns are aligned
/// left, numbers right, two blanks apart; widths count what a terminal shows (a letter with its
/// combining marks is one); a line has no blanks at its end. A tab or line break inside a value
/// becomes a blank, so every row stays one line. Lines end in '\n'.
QString rateTableAligned(const platform::data::Table &table, const QString &bulletin);

/// `document` as a JSON object, UTF-8, ending in a line break:
///   {"Tarih": the bulletin's day as YYYY-MM-DD, or null when its Tarih names no day;
///    "BultenNo": the bulletin's number as written, or null when absent;
///    "KayitliKopya": `keptCopy`, true when the rates come from the kept bulletins rather than
///                    from the bank in this run;
///    "Kurlar": one object per row, in document order, its keys the rate table's field names in
///              column order (DovizKodu, Birim, DovizCinsi, DovizAlis, ...): texts as JSON strings
///              cut to their column's size as the grid cuts them,
///              the unit and the rates as JSON numbers (the shortest form that reads back as the
///              same number), a blank as null}.
/// Control characters (C0, DEL, C1) and bidirectional controls in a text are written as \uXXXX.
QByteArray ratesJson(const RatesDocument &document, bool keptCopy);
