// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// "Farklı kaydet…": the rate table saved as CSV or as an Excel workbook, by the file's suffix.

#include <optional>

#include <QString>

namespace platform::data {
class Table;
}

/// The formats the table is saved in.
enum class SaveFormat
{
    Csv,  ///< rateTableCsv
    Xlsx, ///< rateTableXlsx
};

/// The format a file name asks for: Xlsx for a name ending in ".xlsx" (any case), Csv otherwise.
SaveFormat saveFormatOf(const QString &path);

/// The suffix of a format's files, without the dot: "csv", "xlsx".
QString saveSuffix(SaveFormat format);

/// Saves `table` at `path` in the format its name asks for, whole or not at all (a failed save
/// leaves no partial file, and a file that was there stays as it was); `bulletin`, the bulletin
/// label's text, goes under a workbook's table. Nothing on success, otherwise the Turkish message
/// to show, which names the file. A workbook's save raises platform::Exception, before anything is
/// written, when the workbook module cannot be loaded.
std::optional<QString> saveRateTable(const QString &path, const platform::data::Table &table, const QString &bulletin);
