// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The workbook module's code: sheets written with libxlsxwriter, which nothing else of the
// program links.

#include "export/xlsxmodule.h"

#include <cmath>
#include <memory>
#include <string>

#include <locale.h>

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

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

constexpr char kRateFormat[] = "#,##0.0000";
constexpr char kUnitFormat[] = "0";

bool writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const XlsxCell &cell, lxw_format *unitFormat,
               lxw_format *rateFormat)
{
    const platform::data::Value &value = cell.value;
    if (const auto *text = std::get_if<std::string>(&value))
        return worksheet_write_string(sheet, row, column, text->c_str(), nullptr) == LXW_NO_ERROR;
    if (const auto *unit = std::get_if<std::int32_t>(&value))
        return worksheet_write_number(sheet, row, column, *unit, unitFormat) == LXW_NO_ERROR;
    if (const auto *rate = std::get_if<double>(&value)) {
        // A workbook has no "not a number": such a value goes in as the grid shows it.
        if (!std::isfinite(*rate))
            return worksheet_write_string(sheet, row, column, cell.shown.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
        return worksheet_write_number(sheet, row, column, *rate, rateFormat) == LXW_NO_ERROR;
    }
    return true; // null: an empty cell
}

bool writeSheet(lxw_workbook *workbook, const XlsxSheet &sheet, lxw_format *titleFormat, lxw_format *unitFormat,
                lxw_format *rateFormat)
{
    lxw_worksheet *page = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
    if (!page)
        return false;
    bool written = true;
    for (std::size_t column = 0; column < sheet.titles.size(); ++column) {
        const auto at = static_cast<lxw_col_t>(column);
        if (column < sheet.widths.size())
            written = written && worksheet_set_column(page, at, at, sheet.widths[column], nullptr) == LXW_NO_ERROR;
        written = written
                  && worksheet_write_string(page, 0, at, sheet.titles[column].toUtf8().constData(), titleFormat)
                         == LXW_NO_ERROR;
    }
    worksheet_freeze_panes(page, 1, 0);
    for (std::size_t row = 0; written && row < sheet.rows.size(); ++row) {
        for (std::size_t column = 0; written && column < sheet.rows[row].size(); ++column)
            written = writeCell(page, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column),
                                sheet.rows[row][column], unitFormat, rateFormat);
    }
    for (std::size_t note = 0; written && note < sheet.notes.size(); ++note) {
        const auto row = static_cast<lxw_row_t>(sheet.rows.size() + 2 + note);
        written = worksheet_write_string(page, row, 0, sheet.notes[note].toUtf8().constData(), nullptr) == LXW_NO_ERROR;
    }
    return written;
}


class XlsxWriter final : public XlsxModule
{
public:
    std::optional<QByteArray> workbook(const std::vector<XlsxSheet> &sheets) const override;
};

std::optional<QByteArray> XlsxWriter::workbook(const std::vector<XlsxSheet> &sheets) const
{
    // The library writes a file; it is made in a folder of its own and read back.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("kitap.xlsx")));

    const CNumericOnThisThread numbers;
    if (!numbers.active())
        return std::nullopt;
    const QByteArray tempFolder = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tempFolder.constData()); // the library only reads it
    WorkbookPtr workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        return std::nullopt;
    lxw_format *titleFormat = workbook_add_format(workbook.get());
    lxw_format *unitFormat = workbook_add_format(workbook.get());
    lxw_format *rateFormat = workbook_add_format(workbook.get());
    if (!titleFormat || !unitFormat || !rateFormat)
        return std::nullopt;
    format_set_bold(titleFormat);
    format_set_num_format(unitFormat, kUnitFormat);
    format_set_num_format(rateFormat, kRateFormat);

    bool written = true;
    for (const XlsxSheet &sheet : sheets)
        written = written && writeSheet(workbook.get(), sheet, titleFormat, unitFormat, rateFormat);
    if (!written || workbook_close(workbook.release()) != LXW_NO_ERROR)
        return std::nullopt;

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}


} // namespace

extern "C" XlsxModule *selvoran_xlsx_module()
{
    static XlsxWriter module;
    return &module;
}
