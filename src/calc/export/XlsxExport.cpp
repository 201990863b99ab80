#include "calc/export/XlsxExport.h"

#include <cmath>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

#include "calc/export/ExportFiles.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "core/document/GridData.h"
#include "core/document/SafeFileWriter.h"

namespace kelvix {

namespace fs = std::filesystem;

namespace {

// The writer prints numbers with printf: it must not meet a decimal comma
// that the process locale may have set.
class TScopedCNumericLocale {
public:
    TScopedCNumericLocale() : FLocale(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (FLocale != static_cast<locale_t>(nullptr)) FPrevious = ::uselocale(FLocale);
    }
    ~TScopedCNumericLocale()
    {
        if (FLocale == static_cast<locale_t>(nullptr)) return;
        ::uselocale(FPrevious);
        ::freelocale(FLocale);
    }
    TScopedCNumericLocale(const TScopedCNumericLocale&) = delete;
    TScopedCNumericLocale& operator=(const TScopedCNumericLocale&) = delete;

private:
    locale_t FLocale;
    locale_t FPrevious = static_cast<locale_t>(nullptr);
};

struct TWorkbookFree {
    void operator()(lxw_workbook* Workbook) const { lxw_workbook_free(Workbook); }
};
using TWorkbookPtr = std::unique_ptr<lxw_workbook, TWorkbookFree>;

// A text the sheet's XML can carry: valid UTF-8 (stray bytes taken as
// Windows-1252, as everywhere else) without control characters.
std::string SheetText(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size());
    std::size_t pos = 0;
    while (pos < Text.size()) {
        const std::size_t start = pos;
        long cp = DecodeUtf8(Text, pos);
        if (cp < 0) cp = static_cast<long>(Cp1252ToUnicode(static_cast<unsigned char>(Text[start])));
        if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') cp = '?';
        AppendUtf8(out, static_cast<unsigned long>(cp));
    }
    return out;
}

[[noreturn]] void Fail(const std::string& FileName, lxw_error Error)
{
    throw EWriteError("Error writing file \"" + FileName + "\". " + lxw_strerror(Error));
}

void WriteXlsxAs(const std::string& Target, const std::string& FileName, const TGridData& GridData, const TExportRange& Range,
                 bool InclColNames, IProgress* Progress)
{
    CheckExcelLimits(Range, kXlsxMaxRows, kXlsxMaxCols);
    const TScopedCNumericLocale cLocale;

    const std::vector<const double*> values = ExportColumnValues(GridData, Range);
    const auto cols = static_cast<lxw_col_t>(values.size());

    // The sheet's XML waits in temporary files beside the target rather
    // than in a temporary folder that may live in memory.
    std::string tmpdir = fs::path(FileName).parent_path().string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
    // About 50 bytes of XML per cell; a part beyond 4 GB needs ZIP64.
    const double xmlBytes = 50.0 * static_cast<double>(Range.RowCount()) * static_cast<double>(cols);
    options.use_zip64 = xmlBytes > 3.5e9 ? LXW_TRUE : LXW_FALSE;

    TWorkbookPtr workbook(workbook_new_opt(FileName.c_str(), &options));
    if (!workbook) Fail(Target, LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    if (sheet == nullptr) Fail(Target, LXW_ERROR_MEMORY_MALLOC_FAILED);

    lxw_row_t row = 0;
    if (InclColNames) {
        for (lxw_col_t c = 0; c < cols; ++c) {
            const std::string name = SheetText(GridData.GetColName(Range.StartCol + static_cast<std::int32_t>(c)));
            const lxw_error e = worksheet_write_string(sheet, row, c, name.c_str(), nullptr);
            if (e != LXW_NO_ERROR) Fail(Target, e);
        }
        ++row;
    }
    const std::size_t rows = Range.RowIndexes.size();
    for (std::size_t i = 0; i < rows; ++i) {
        // A cancel frees the work book unwritten: the target is not touched.
        if (i % kExportProgressRows == 0) CheckProgress(Progress, i, rows);
        const auto r = static_cast<std::size_t>(Range.RowIndexes[i]);
        for (lxw_col_t c = 0; c < cols; ++c) {
            const double v = values[c][r];
            if (IsEmptyValue(v)) continue;
            // The sheet has no number for an infinity; its text stands in.
            const lxw_error e = std::isinf(v) ? worksheet_write_string(sheet, row, c, v < 0 ? "-INF" : "INF", nullptr)
                                              : worksheet_write_number(sheet, row, c, v, nullptr);
            if (e != LXW_NO_ERROR) Fail(Target, e);
        }
        ++row;
    }
    // Closing writes the file and frees the work book, also on failure.
    const lxw_error e = workbook_close(workbook.release());
    if (e != LXW_NO_ERROR) Fail(Target, e);
    CheckProgress(Progress, rows, rows);
}

}  // namespace

void WriteXlsx(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames, IProgress* Progress)
{
    const std::string name = AbsoluteFileName(FileName);
    WriteXlsxAs(name, name, GridData, Range, InclColNames, Progress);
}

void SaveXlsxFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames, IProgress* Progress)
{
    CheckExcelLimits(Range, kXlsxMaxRows, kXlsxMaxCols);
    // The writer opens the temporary file by its name, truncating it; the
    // safe writer then syncs and renames it over the target.
    TSafeFileWriter file(AbsoluteFileName(FileName));
    WriteXlsxAs(file.FileName(), file.TempFileName(), GridData, Range, InclColNames, Progress);
    file.Commit();
}

std::string WriteTemporaryXlsx(const TGridData& GridData, const TExportRange& Range, bool InclColNames, IProgress* Progress)
{
    CheckExcelLimits(Range, kXlsxMaxRows, kXlsxMaxCols);
    std::string name = GridData.GetName();
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "Export";
    const std::string path = (fs::path(MakeTemporaryExportFolder()) / (name + ".xlsx")).string();
    WriteXlsxAs(path, path, GridData, Range, InclColNames, Progress);
    return path;
}

}  // namespace kelvix
