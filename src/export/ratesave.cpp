// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/ratesave.h"

#include "export/rateexport.h"
#include "export/xlsxexport.h"

SaveFormat saveFormatOf(const QString &path)
{
    // A name such as "Kurlar.XLSX" asks for Xlsx; "kurlar.xlsx.bak", or a name with no suffix at
    // all, asks for Csv.
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? SaveFormat::Xlsx : SaveFormat::Csv;
}

QString saveSuffix(SaveFormat format)
{
    return format == SaveFormat::Xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

std::optional<QString> saveRateTable(const QString &path, const platform::data::Table &table, const QString &bulletin)
{
    // A CSV carries no bulletin line, so `bulletin` is used only for a workbook.
    if (saveFormatOf(path) == SaveFormat::Csv)
        return saveCsv(path, rateTableCsv(table));
    if (const std::optional<QByteArray> workbook = rateTableXlsx(table, bulletin))
        return saveFile(path, *workbook);
    // rateTableXlsx gave nothing, so saveFile is never called and saveFailure's message is
    // returned.
    return saveFailure(path);
}
