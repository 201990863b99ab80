/*
 * Writes a document to the file a command names, choosing the writer by the output extension: the
 * data file format directly, or a text, xls or xlsx export of the document's export range. It also
 * maps the short -o option to --output.
 */
#include "app/cli/CliOutput.h"

#include <filesystem>

#include "app/cli/CliArgs.h"
#include "calc/export/DataExport.h"
#include "calc/export/ExportFiles.h"
#include "calc/export/XlsxExport.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"

namespace kelvix::cli {

TOutputKind OutputKind(const std::string& out)
{
    // The extension is compared ignoring case, and .txt and .csv both give the text export.
    const std::string ext = ExtractFileExt(out);
    if (SameText(ext, ".ktd")) return TOutputKind::Ktd;
    if (SameText(ext, ".txt") || SameText(ext, ".csv")) return TOutputKind::Text;
    if (SameText(ext, ".xls")) return TOutputKind::Xls;
    if (SameText(ext, ".xlsx")) return TOutputKind::Xlsx;
    throw EUsage("the output file must end in .ktd, .txt, .csv, .xls or .xlsx");
}

void SaveDocument(TGridData& doc, const std::string& out, const TOutputOptions& options)
{
    const std::string target = std::filesystem::absolute(out).string();
    const TOutputKind kind = OutputKind(out);
    // A data file is saved as the document itself, which takes the new name and format; no export
    // range is used.
    if (kind == TOutputKind::Ktd) {
        doc.SetFileName(target);
        doc.SetFileFormat({TKFileType::kftKelvixData, options.TextForm ? 1 : 2});
        if (!doc.SaveData(nullptr, doc.FileFormat().Version)) throw Exception("Could not save file \"" + out + "\"");
        return;
    }
    TExportRangeOptions rangeOptions;
    rangeOptions.InclMasked = options.InclMasked;
    // Masked rows are left out unless the options ask for them.
    const TExportRange range = GetExportRange(doc, rangeOptions);
    switch (kind) {
        case TOutputKind::Text: {
            std::string delimiter = options.Delimiter;
            // An empty delimiter means comma for .csv and tab for .txt.
            if (delimiter.empty()) {
                delimiter = ExportDelimiterText(SameText(ExtractFileExt(out), ".csv") ? TExportDelimiter::edComma : TExportDelimiter::edTab, {});
            }
            SaveTextFile(target, doc, range, delimiter, options.Names);
            break;
        }
        case TOutputKind::Xls:
            SaveXlsFile(target, doc, range, options.Names);
            break;
        case TOutputKind::Xlsx:
            SaveXlsxFile(target, doc, range, options.Names);
            break;
        case TOutputKind::Ktd:
            break;
    }
}

std::vector<std::string> ExpandShortOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    // Only the exact word "-o" is replaced; "-ofile" or "-o=x" stay as they are.
    for (const std::string& a : args) out.push_back(a == "-o" ? "--output" : a);
    return out;
}

}  // namespace kelvix::cli
