// The whole import of an export: read, map, build, and the note of how the
// file was read; and the data document's hook for these files.

#include <filesystem>
#include <system_error>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Progress.h"
#include "core/columns/DataColumns.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix {

namespace {

// Names the delimiter that HowRead reports. Auto has no name of its own, so it falls through to a
// generic phrase instead of naming a character.
std::string DelimiterText(TForeignDelimiter delimiter)
{
    switch (delimiter) {
        case TForeignDelimiter::Comma: return "comma";
        case TForeignDelimiter::Semicolon: return "semicolon";
        case TForeignDelimiter::Tab: return "tab";
        case TForeignDelimiter::Space: return "space";
        case TForeignDelimiter::Auto: break;
    }
    return "detected delimiter";
}

std::string HowRead(const TForeignTable& table)
{
    const std::string header = table.HeaderLine > 0 ? "header line " + std::to_string(table.HeaderLine) : "no header line";
    if (!table.Sheet.empty()) return "sheet \"" + table.Sheet + "\", " + header;
    const std::string decimal = table.Decimal == TForeignDecimal::Comma ? "decimal comma" : "decimal point";
    return DelimiterText(table.Delimiter) + ", " + decimal + ", " + header;
}

// Keeps only the last path component, so the note shows "run.csv" for "C:/data/run.csv" and not
// the folder.
std::string FileNameOnly(const std::string& fileName) { return std::filesystem::path(fileName).filename().string(); }

// The options last chosen, by file: a split reads the file once per sensor,
// and the user chooses once.
struct TChosen {
    // Together with Size and Time, identifies the exact file whose options are stored. A file of
    // the same name but another size or write time counts as a different file.
    std::string FileName;
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Time;
    // The options the user chose on the first read, reused as they stand for each re-read.
    TForeignImportOptions Options;
    // How many more reads of the same file may reuse Options without asking. Each re-read takes
    // one away.
    std::int32_t RereadsLeft = 0;
    // The OpeningNumber() value when the options were chosen, so a later opening of the same file
    // asks again.
    std::uint64_t Opening = 0;
};

// A function-local static holds one record, shared by every call of the import hook.
TChosen& LastChosen()
{
    static TChosen chosen;
    return chosen;
}

bool SameFileAgain(const TChosen& chosen, const std::string& fileName)
{
    // Only the re-reads of a split within the same opening: a file opened
    // again later is chosen for anew, also when the split was declined.
    if (chosen.RereadsLeft <= 0 || chosen.FileName != fileName || chosen.Opening != OpeningNumber()) return false;
    // Size and write time are compared so that a file changed on disk between the split's reads is
    // chosen for anew. A failed query means no reuse.
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) return false;
    const auto time = std::filesystem::last_write_time(fileName, ec);
    return !ec && size == chosen.Size && time == chosen.Time;
}

}  // namespace

// One static hooks object, created on first use. The import hook reads ChooseOptions from it at
// every import, so it may be set at any time before a file is opened.
TForeignImportHooks& ForeignImportHooks()
{
    static TForeignImportHooks hooks;
    return hooks;
}

// Reads every row (maxRows 0), resolves the mapping from the table and the options, and builds the
// document. It then hands the document its notes: how the file was read, and which columns were
// left out.
void ImportForeignFile(TGridData& document, const std::string& fileName, const TForeignImportOptions& options, IProgress* progress)
{
    const TForeignTable table = ReadForeignTable(fileName, options.Read, 0, progress);
    const std::vector<TForeignColumnMap> mapping = ResolveForeignMapping(table, options);
    BuildForeignDocument(document, table, mapping);

    std::vector<std::string> notes{"Imported from " + FileNameOnly(fileName) + " (" + HowRead(table) + ")"};
    std::string skipped;
    // The mapping is indexed like the table's columns. A skipped column is named by its caption,
    // or by its 1-based number when it has none. Skipped columns 2 (no caption) and 5 ("Pressure")
    // give "Not imported: column 2, Pressure".
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        if (mapping[i].Role != TForeignRole::Skip) continue;
        const std::string& name = table.Columns[i].Name;
        skipped += (skipped.empty() ? "" : ", ") + (name.empty() ? "column " + std::to_string(i + 1) : name);
    }
    if (!skipped.empty()) notes.push_back("Not imported: " + skipped);
    document.Notes().SetStrings(std::move(notes));
}

void RegisterForeignImport()
{
    // The data document's reader for these files. A re-read within a split reuses the stored
    // options; any other read resets the record and asks through ChooseOptions.
    DocumentHooks().ImportForeignTable = [](TGridData& document, const std::string& fileName, IProgress* progress) {
        TChosen& chosen = LastChosen();
        TForeignImportOptions options;
        const bool reread = SameFileAgain(chosen, fileName);
        if (reread) {
            options = chosen.Options;
            // One fewer re-read remains, so after the last one the next opening asks again.
            --chosen.RereadsLeft;
        } else {
            // Cleared before asking, so a cancelled or failed choice leaves no options behind for
            // the next read.
            chosen = TChosen{};
            const auto& choose = ForeignImportHooks().ChooseOptions;
            // Without a ChooseOptions hook the default options stand, and detection and
            // recognition decide. A false answer aborts the import with EOperationCancelled.
            if (choose && !choose(fileName, options)) throw EOperationCancelled();
        }
        ImportForeignFile(document, fileName, options, progress);
        // Recorded only after a first import succeeded, so the sensor count comes from the built
        // document.
        if (!reread) {
            const std::int32_t sensors = document.GetXtalCount();
            const TDocumentPreferences& preferences = DocumentPreferences();
            std::error_code ec;
            chosen.FileName = fileName;
            chosen.Size = std::filesystem::file_size(fileName, ec);
            chosen.Time = std::filesystem::last_write_time(fileName, ec);
            chosen.Options = options;
            chosen.Opening = OpeningNumber();
            // With the split preference on and k sensors, k-1 re-reads follow; 3 sensors give 2.
            // With one sensor, the preference off, or ec reporting a failed stamp query, nothing
            // is reused.
            chosen.RereadsLeft = preferences.SplitKavel401Files && sensors > 1 && !ec ? sensors - 1 : 0;
        }
    };
}

}  // namespace kelvix
