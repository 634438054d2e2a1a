// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A table's cells as a spreadsheet will take them, from a CSV file or a paste: one place for the
// guard that keeps a document's text from running as a formula, shared by every way out.

#include <QString>

#include "platform/data/field.h"

namespace platform::data {

/// A cell's display text as a spreadsheet should read it: a text cell (`type` String) that a
/// spreadsheet would run as a formula (it starts with '=', '+', '-', '@', a tab or a CR) gets a
/// leading apostrophe, which spreadsheets read as "this is text"; a number's text (a negative
/// rate, say) stays as it is, so it still reads as a number.
QString guardFormula(const QString &text, FieldType type);

/// `text` with each tab or line break in it made a blank, so that it stays one cell of one line.
QString oneLine(QString text);

/// A cell's display text for a tab-separated paste: guardFormula, then oneLine, so the row stays
/// one line of the same columns.
QString pasteCell(const QString &text, FieldType type);

} // namespace platform::data
