/*
 * Runs the export dialog's logic apart from its window. The constructor loads the stored choices
 * into the control structs. Initialize binds the document and disables boxes that cannot apply,
 * and ApplyEnablingRule keeps the delimiter controls in step with the format group. Execute
 * computes the export range from the boxes, then dispatches on the format item to the text,
 * spreadsheet-file or launch path; each asks for a file where one is needed and writes through the
 * export functions with a progress report. Close writes the control state back to the same store
 * section.
 */
#include "calc/export/ExportDataDialog.h"

#include <algorithm>
#include <filesystem>

#include "calc/export/ExportFiles.h"
#include "calc/export/XlsxExport.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/base/SectionedStore.h"
#include "core/document/GridData.h"

namespace kelvix {

// Only the extension decides: "Book.XLSX" gives the work book, while "Book.csv" and a name without
// an extension give none.
std::optional<TExportFileFormat> SpreadsheetFormatOfName(const std::string& FileName)
{
    const std::string ext = ExtractFileExt(FileName);
    if (SameText(ext, ".xls")) return TExportFileFormat::effXls;
    if (SameText(ext, ".xlsx")) return TExportFileFormat::effXlsx;
    return std::nullopt;
}

void TExportRadioGroup::SetItemIndex(std::int32_t Index)
{
    // With an empty item list the range is -1..-1, so any index becomes -1; with the six delimiter
    // items, 9 becomes 5 (Special) and -4 becomes -1.
    const auto count = static_cast<std::int32_t>(Items.size());
    ItemIndex = std::clamp(Index, -1, count - 1);
}

TExportDataDialog::TExportDataDialog(ISectionedStore& Store) : FStore(Store)
{
    rgFileFormat.Items = {"Text file (ASCII)", "Excel file (*.xls)", "Open in Excel (if installed)", "Excel workbook (*.xlsx)"};
    rgDelimiter.Items = {"Tab", "Comma", "Colon", "Semicolon", "Space", "Special"};
    const std::string section = SettingsSection();
    chbInclColNames.Checked = FStore.ReadBool(section, "InclColNames", true);
    chbInclMasked.Checked = FStore.ReadBool(section, "InclMasked", false);
    chbOnlySelection.Checked = FStore.ReadBool(section, "OnlySelection", false);
    // Stored indices go through SetItemIndex, so a stored value outside the group still lands on a
    // valid item or on none.
    rgFileFormat.SetItemIndex(FStore.ReadInteger(section, "FileFormat", 0));
    rgDelimiter.SetItemIndex(FStore.ReadInteger(section, "Delimiter", 0));
    ledtDelimiter.Text = FStore.ReadString(section, "SpecialDelimiter", "#");
}

std::string TExportDataDialog::SettingsSection()
{
    return std::string(kExportDataRegistryKey) + kExportDataSettingsSection;
}

void TExportDataDialog::Initialize(const TGridData& GridData, const std::string& DefaultFileName)
{
    FGridData = &GridData;
    FCaption = "Export data - " + GridData.GetName();
    FDefaultFileName = RemoveFileExtension(DefaultFileName);
    const TGridRect selection = GridData.GridSelection();
    // A selection of a single cell counts as none: the box is disabled and unchecked, so
    // GetExportRange ignores it.
    if (selection.Top == selection.Bottom && selection.Left == selection.Right) {
        chbOnlySelection.Enabled = false;
        chbOnlySelection.Checked = false;
    }
    // When the data window does not show masked rows, there are none to include, so the box is
    // switched off.
    if (!GridData.RowVisibility().Contains(TRowTag::rtMasked)) {
        chbInclMasked.Checked = false;
        chbInclMasked.Enabled = false;
    }
    ApplyEnablingRule();
}

void TExportDataDialog::ApplyEnablingRule()
{
    // Delimiters matter only to the text format, and the edit box is live only for the Special
    // item, so choosing an Excel format greys out both.
    rgDelimiter.Enabled = rgFileFormat.ItemIndex == static_cast<std::int32_t>(TExportFileFormat::effText);
    ledtDelimiter.Enabled = rgDelimiter.Enabled && rgDelimiter.ItemIndex == static_cast<std::int32_t>(TExportDelimiter::edSpecial);
}

std::string TExportDataDialog::Execute(IPromptService& Dialogs, ISpreadsheetLauncher* Launcher)
{
    KX_ASSERT(FGridData != nullptr, "The export dialog has no document");
    const auto format = static_cast<TExportFileFormat>(rgFileFormat.ItemIndex);
    // The launch path is refused before the range is computed or any file is written.
    if (format == TExportFileFormat::effOpenInExcel && (Launcher == nullptr || !Launcher->IsInstalled())) {
        Dialogs.ShowError(kExcelNotInstalledMessage);
        return {};
    }
    // The range is fixed before any file dialog opens, from the boxes as they stand at OK.
    GetExportRange();
    try {
        // An item index outside the four formats, such as -1, matches no case and falls through to
        // the empty result.
        switch (format) {
            case TExportFileFormat::effText:
                return SaveTextFile(Dialogs);
            case TExportFileFormat::effXls:
            case TExportFileFormat::effXlsx:
                return SaveExcelFile(Dialogs, format);
            case TExportFileFormat::effOpenInExcel:
                return SaveToExcel(*Launcher);
        }
    } catch (const EOperationCancelled&) {
        // The writers leave no partial file behind; a cancel exports nothing.
    }
    return {};
}

namespace {

std::unique_ptr<IProgress> BeginExport(const std::string& FileName)
{
    // The caption shows only the last path part, with the name read as UTF-8.
    return ProgressService().Begin("Exporting " + std::filesystem::u8path(FileName).filename().string());
}

}  // namespace

void TExportDataDialog::Close()
{
    // Every control's state is written, so boxes that Initialize disabled and unchecked are stored
    // unchecked and come back that way next time.
    const std::string section = SettingsSection();
    FStore.WriteBool(section, "InclColNames", chbInclColNames.Checked);
    FStore.WriteBool(section, "InclMasked", chbInclMasked.Checked);
    FStore.WriteBool(section, "OnlySelection", chbOnlySelection.Checked);
    FStore.WriteInteger(section, "FileFormat", rgFileFormat.ItemIndex);
    FStore.WriteInteger(section, "Delimiter", rgDelimiter.ItemIndex);
    FStore.WriteString(section, "SpecialDelimiter", ledtDelimiter.Text);
}

void TExportDataDialog::GetExportRange()
{
    KX_ASSERT(FGridData != nullptr, "The export dialog has no document");
    TExportRangeOptions options;
    options.OnlySelection = chbOnlySelection.Checked;
    // The range follows the selection's columns only while this is true as well as Checked.
    options.OnlySelectionEnabled = chbOnlySelection.Enabled;
    options.InclMasked = chbInclMasked.Checked;
    FRange = kelvix::GetExportRange(*FGridData, options);
}

std::string TExportDataDialog::SaveTextFile(IPromptService& Dialogs)
{
    TFileDialogOptions options;
    options.DefaultExt = "txt";
    options.Filter = "Text files (*.txt)|*.txt";
    options.FileName = FDefaultFileName;
    options.OverwritePrompt = true;
    TFileDialogResult chosen;
    // A cancelled dialog, or one returning no name, exports nothing and returns empty text.
    if (!Dialogs.SaveFileDialog(options, chosen) || chosen.FileNames.empty()) return {};
    // No item chosen in the group leaves the delimiter as it was.
    if (rgDelimiter.ItemIndex >= 0) {
        FTextDelimiter = ExportDelimiterText(static_cast<TExportDelimiter>(rgDelimiter.ItemIndex), ledtDelimiter.Text);
    }
    const std::string& fileName = chosen.FileNames.front();
    // A spreadsheet program refuses text under its own extension.
    if (const auto spreadsheet = SpreadsheetFormatOfName(fileName)) {
        // So choosing text but typing "data.xls" writes the ".xls" record form instead, with the
        // same range and names option.
        WriteSpreadsheet(fileName, *spreadsheet);
        return fileName;
    }
    const auto progress = BeginExport(fileName);
    kelvix::SaveTextFile(fileName, *FGridData, FRange, FTextDelimiter, chbInclColNames.Checked, progress.get());
    return fileName;
}

std::string TExportDataDialog::SaveExcelFile(IPromptService& Dialogs, TExportFileFormat Format)
{
    const bool xlsx = Format == TExportFileFormat::effXlsx;
    TFileDialogOptions options;
    options.DefaultExt = xlsx ? "xlsx" : "xls";
    options.Filter = xlsx ? "Excel workbooks (*.xlsx)|*.xlsx" : "Excel files (*.xls)|*.xls";
    options.FileName = FDefaultFileName;
    options.OverwritePrompt = true;
    TFileDialogResult chosen;
    if (!Dialogs.SaveFileDialog(options, chosen) || chosen.FileNames.empty()) return {};
    // Example: with ".xls" chosen, "sheet.xlsx" is written as a work book, "sheet" becomes
    // "sheet.xls" and "sheet.txt" becomes "sheet.txt.xls".
    std::string fileName = chosen.FileNames.front();
    auto format = SpreadsheetFormatOfName(fileName);
    if (!format) {
        // The save dialog asked about the name as typed, not this one.
        fileName += "." + options.DefaultExt;
        format = Format;
        // Declining the question writes nothing and returns empty text.
        if (std::filesystem::exists(std::filesystem::u8path(fileName)) &&
            Dialogs.AskYesNo("\"" + fileName + "\" already exists. Do you want to replace it?") != TModalResult::Yes) {
            return {};
        }
    }
    WriteSpreadsheet(fileName, *format);
    return fileName;
}

void TExportDataDialog::WriteSpreadsheet(const std::string& FileName, TExportFileFormat Format) const
{
    const auto progress = BeginExport(FileName);
    // Callers pass only effXls or effXlsx here, so the else branch is the record form.
    if (Format == TExportFileFormat::effXlsx) {
        kelvix::SaveXlsxFile(FileName, *FGridData, FRange, chbInclColNames.Checked, progress.get());
    } else {
        SaveXlsFile(FileName, *FGridData, FRange, chbInclColNames.Checked, progress.get());
    }
}

std::string TExportDataDialog::SaveToExcel(ISpreadsheetLauncher& Launcher)
{
    // Execute has already checked that the launcher exists; the work book goes into a new
    // temporary folder under the document's name, and that path is returned as the file written.
    const auto progress = ProgressService().Begin("Exporting " + FGridData->GetName());
    const std::string fileName = WriteTemporaryXlsx(*FGridData, FRange, chbInclColNames.Checked, progress.get());
    Launcher.Open(fileName);
    return fileName;
}

}  // namespace kelvix
