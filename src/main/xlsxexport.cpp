#include "main/xlsxexport.h"

#include <cmath>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <locale.h>

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include "main/ratetable.h"
#include "platform/data/table.h"

#ifndef SELVORAN_XLSXWRITER_SONAME
#error "SELVORAN_XLSXWRITER_SONAME must come from the build"
#endif

namespace {

struct LibraryClose
{
    void operator()(void *library) const noexcept { dlclose(library); }
};
using LibraryPtr = std::unique_ptr<void, LibraryClose>;

// libxlsxwriter, loaded for one save and let go after it. It needs OpenSSL's libcrypto, which the
// window's process otherwise never loads (the network layer, which needs it too, runs in a helper
// process): linked to the program, it would be mapped at every start for a command seldom used.
// The header gives each function's type; the library gives its address.
struct XlsxWriter
{
    LibraryPtr library;
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::lxw_workbook_free) lxw_workbook_free = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;

    // Nothing when the library or one of its functions cannot be found.
    static std::optional<XlsxWriter> load()
    {
        XlsxWriter writer;
        writer.library.reset(dlopen(SELVORAN_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL));
        if (!writer.library)
            return std::nullopt;
        const bool found = writer.resolve(writer.workbook_new_opt, "workbook_new_opt") &&
                           writer.resolve(writer.workbook_add_worksheet, "workbook_add_worksheet") &&
                           writer.resolve(writer.workbook_add_format, "workbook_add_format") &&
                           writer.resolve(writer.workbook_close, "workbook_close") &&
                           writer.resolve(writer.lxw_workbook_free, "lxw_workbook_free") &&
                           writer.resolve(writer.format_set_bold, "format_set_bold") &&
                           writer.resolve(writer.format_set_num_format, "format_set_num_format") &&
                           writer.resolve(writer.worksheet_set_column, "worksheet_set_column") &&
                           writer.resolve(writer.worksheet_write_string, "worksheet_write_string") &&
                           writer.resolve(writer.worksheet_write_number, "worksheet_write_number") &&
                           writer.resolve(writer.worksheet_freeze_panes, "worksheet_freeze_panes");
        if (!found)
            return std::nullopt;
        return writer;
    }

private:
    template <class Function>
    bool resolve(Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(dlsym(library.get(), name));
        return function != nullptr;
    }
};

// A workbook not closed is freed without being written; close(release()) writes one.
struct WorkbookFree
{
    decltype(&::lxw_workbook_free) free;
    void operator()(lxw_workbook *workbook) const noexcept { free(workbook); }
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

bool writeCell(const XlsxWriter &x, lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const platform::data::Value &value,
               lxw_format *unitFormat, lxw_format *rateFormat, const QString &shown)
{
    if (const auto *text = std::get_if<std::string>(&value))
        return x.worksheet_write_string(sheet, row, column, text->c_str(), nullptr) == LXW_NO_ERROR;
    if (const auto *unit = std::get_if<std::int32_t>(&value))
        return x.worksheet_write_number(sheet, row, column, *unit, unitFormat) == LXW_NO_ERROR;
    if (const auto *rate = std::get_if<double>(&value)) {
        // A workbook has no "not a number": such a value goes in as the grid shows it.
        if (!std::isfinite(*rate))
            return x.worksheet_write_string(sheet, row, column, shown.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
        return x.worksheet_write_number(sheet, row, column, *rate, rateFormat) == LXW_NO_ERROR;
    }
    return true; // null: an empty cell
}

} // namespace

std::optional<QByteArray> rateTableXlsx(const platform::data::Table &table, const QString &bulletin)
{
    const std::optional<XlsxWriter> x = XlsxWriter::load();
    if (!x)
        return std::nullopt;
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
    WorkbookPtr workbook(x->workbook_new_opt(path.constData(), &options), WorkbookFree{x->lxw_workbook_free});
    if (!workbook)
        return std::nullopt;
    lxw_worksheet *sheet = x->workbook_add_worksheet(workbook.get(), "Kurlar");
    lxw_format *titleFormat = x->workbook_add_format(workbook.get());
    lxw_format *unitFormat = x->workbook_add_format(workbook.get());
    lxw_format *rateFormat = x->workbook_add_format(workbook.get());
    if (!sheet || !titleFormat || !unitFormat || !rateFormat)
        return std::nullopt;
    x->format_set_bold(titleFormat);
    x->format_set_num_format(unitFormat, kUnitFormat);
    x->format_set_num_format(rateFormat, kRateFormat);

    bool written = true;
    for (const RateColumnDef &column : kRateColumns) {
        const auto at = static_cast<lxw_col_t>(column.id);
        written = written && x->worksheet_set_column(sheet, at, at, kColumnWidths[column.id], nullptr) == LXW_NO_ERROR;
        const QByteArray title = QString::fromUtf16(column.title).toUtf8();
        written = written && x->worksheet_write_string(sheet, 0, at, title.constData(), titleFormat) == LXW_NO_ERROR;
    }
    x->worksheet_freeze_panes(sheet, 1, 0);
    for (int row = 0; written && row < table.rowCount(); ++row) {
        for (const RateColumnDef &column : kRateColumns) {
            written = written && writeCell(*x, sheet, static_cast<lxw_row_t>(row + 1),
                                           static_cast<lxw_col_t>(column.id), table.value(row, column.id), unitFormat,
                                           rateFormat, table.displayText(row, column.id));
        }
    }
    if (written && !bulletin.isEmpty()) {
        const auto row = static_cast<lxw_row_t>(table.rowCount() + 2);
        written = x->worksheet_write_string(sheet, row, 0, bulletin.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
    }
    if (!written || x->workbook_close(workbook.release()) != LXW_NO_ERROR)
        return std::nullopt;

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
