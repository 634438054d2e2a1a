// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/xlsxexport.h"

#include <cmath>
#include <memory>
#include <string>

#include <locale.h>

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include "rates/ratetable.h"
#include "platform/data/table.h"

namespace {

// A workbook not closed is freed without being written; workbook_close(release()) writes one.
struct WorkbookFree
{
    void operator()(lxw_workbook *workbook) const noexcept { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

// libxlsxwriter writes numbers with printf's "%.16G", which follows LC_NUMERIC: under tr_TR,
// which the program's locale set-up gives it, 48.9008 would go into the file as "48,9008", a
// number no spreadsheet reads. For the life of the guard this thread alone formats numbers in
// the "C" locale; other threads and the rest of the process keep theirs.
class CNumericOnThisThread
{
public:
    CNumericOnThisThread()
    {
        // newlocale takes the copy over, or leaves it to be freed when it fails.
        const locale_t copy = duplocale(uselocale(locale_t{}));
        if (!copy)
            return;
        m_locale = newlocale(LC_NUMERIC_MASK, "C", copy);
        if (!m_locale) {
            freelocale(copy);
            return;
        }
        m_previous = uselocale(m_locale);
    }
    ~CNumericOnThisThread()
    {
        if (m_previous)
            uselocale(m_previous);
        if (m_locale)
            freelocale(m_locale);
    }
    CNumericOnThisThread(const CNumericOnThisThread &) = delete;
    CNumericOnThisThread &operator=(const CNumericOnThisThread &) = delete;

    bool active() const noexcept { return m_previous != nullptr; }

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

// Column widths in characters, by RateColumn.
constexpr double kColumnWidths[] = {11, 7, 24, 13, 13, 13, 13};
static_assert(std::size(kColumnWidths) == kRateColumnCount);

constexpr char kRateFormat[] = "#,##0.0000";
constexpr char kUnitFormat[] = "0";

bool writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const platform::data::Value &value,
               lxw_format *unitFormat, lxw_format *rateFormat, const QString &shown)
{
    if (const auto *text = std::get_if<std::string>(&value))
        return worksheet_write_string(sheet, row, column, text->c_str(), nullptr) == LXW_NO_ERROR;
    if (const auto *unit = std::get_if<std::int32_t>(&value))
        return worksheet_write_number(sheet, row, column, *unit, unitFormat) == LXW_NO_ERROR;
    if (const auto *rate = std::get_if<double>(&value)) {
        // A workbook has no "not a number": such a value goes in as the grid shows it.
        if (!std::isfinite(*rate))
            return worksheet_write_string(sheet, row, column, shown.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
        return worksheet_write_number(sheet, row, column, *rate, rateFormat) == LXW_NO_ERROR;
    }
    return true; // null: an empty cell
}

} // namespace

std::optional<QByteArray> rateTableXlsx(const platform::data::Table &table, const QString &bulletin)
{
    // The library writes a file; it is made in a folder of its own and read back.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("kurlar.xlsx")));

    const CNumericOnThisThread numbers;
    if (!numbers.active())
        return std::nullopt;
    const QByteArray tempFolder = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tempFolder.constData()); // the library only reads it
    WorkbookPtr workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        return std::nullopt;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), "Kurlar");
    lxw_format *titleFormat = workbook_add_format(workbook.get());
    lxw_format *unitFormat = workbook_add_format(workbook.get());
    lxw_format *rateFormat = workbook_add_format(workbook.get());
    if (!sheet || !titleFormat || !unitFormat || !rateFormat)
        return std::nullopt;
    format_set_bold(titleFormat);
    format_set_num_format(unitFormat, kUnitFormat);
    format_set_num_format(rateFormat, kRateFormat);

    bool written = true;
    for (const RateColumnDef &column : kRateColumns) {
        const auto at = static_cast<lxw_col_t>(column.id);
        written = written && worksheet_set_column(sheet, at, at, kColumnWidths[column.id], nullptr) == LXW_NO_ERROR;
        written = written && worksheet_write_string(sheet, 0, at, QString::fromUtf16(column.title).toUtf8().constData(),
                                                    titleFormat) == LXW_NO_ERROR;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    for (int row = 0; written && row < table.rowCount(); ++row) {
        for (const RateColumnDef &column : kRateColumns) {
            written = written && writeCell(sheet, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column.id),
                                           table.value(row, column.id), unitFormat, rateFormat,
                                           table.displayText(row, column.id));
        }
    }
    if (written && !bulletin.isEmpty()) {
        const auto row = static_cast<lxw_row_t>(table.rowCount() + 2);
        written = worksheet_write_string(sheet, row, 0, bulletin.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
    }
    if (!written || workbook_close(workbook.release()) != LXW_NO_ERROR)
        return std::nullopt;

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
