#pragma once
// The export dialog without its window: the state of its controls, the
// choices it keeps in the per-user store, its rules and its OK command.
// The window only shows this state and forwards the clicks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/export/DataExport.h"

namespace kelvix {

class ISectionedStore;
class IPromptService;
class TGridData;

// The items of the file format group. The number is what the store keeps,
// so the work book came last.
enum class TExportFileFormat : std::int32_t { effText = 0, effXls = 1, effOpenInExcel = 2, effXlsx = 3 };

// The spreadsheet file a name's extension asks for (".xls" or ".xlsx", in
// any letter case); none for any other name.
std::optional<TExportFileFormat> SpreadsheetFormatOfName(const std::string& FileName);

// The spreadsheet program the "Open in Excel" path hands its cells to.
class ISpreadsheetLauncher {
public:
    virtual ~ISpreadsheetLauncher() = default;
    virtual bool IsInstalled() const = 0;
    // Opens the given work book in the program; the program owns it then.
    virtual void Open(const std::string& FileName) = 0;
};

inline constexpr const char* kExportDataRegistryKey = "Software\\Kardal\\Kelvix\\frmExportData\\";
inline constexpr const char* kExportDataSettingsSection = "Settings";
inline constexpr std::int32_t kExportDataHelpContext = 1000010;
inline constexpr const char* kExcelNotInstalledMessage = "Excel does not seem to be installed on this PC. Cannot export.";

struct TExportCheckBox {
    bool Checked = false;
    bool Enabled = true;
};

struct TExportRadioGroup {
    std::int32_t ItemIndex = 0;  // -1: no item chosen
    bool Enabled = true;
    std::vector<std::string> Items;
    // Chooses an item; an index past the items chooses the last, below -1 none.
    void SetItemIndex(std::int32_t Index);
};

struct TExportEdit {
    std::string Text;
    bool Enabled = false;
};

class TExportDataDialog {
public:
    // Reads the stored choices from the store's section for this dialog.
    explicit TExportDataDialog(ISectionedStore& Store);
    TExportDataDialog(const TExportDataDialog&) = delete;
    TExportDataDialog& operator=(const TExportDataDialog&) = delete;

    // The store's section that keeps the choices.
    static std::string SettingsSection();

    // Binds the document and prepares the controls; DefaultFileName is the
    // document's file name.
    void Initialize(const TGridData& GridData, const std::string& DefaultFileName);
    // Run on every click in either radio group.
    void ApplyEnablingRule();

    // OK: runs the chosen export (asking for the file where one is written)
    // and leaves the dialog to be closed. A failing export raises; the
    // window restores its cursor and closes before the error is reported.
    // Returns the file written, or empty text when nothing was.
    std::string Execute(IPromptService& Dialogs, ISpreadsheetLauncher* Launcher);

    // On closing, whichever way: the choices go back to the store,
    // including boxes that Initialize unchecked.
    void Close();

    // The export paths and their steps.
    void GetExportRange();
    std::string SaveTextFile(IPromptService& Dialogs);
    // Either spreadsheet file: the one chosen, unless the name typed ends
    // in the other one's extension; a name without either gets the chosen
    // one's extension.
    std::string SaveExcelFile(IPromptService& Dialogs, TExportFileFormat Format = TExportFileFormat::effXls);
    std::string SaveToExcel(ISpreadsheetLauncher& Launcher);

    const std::string& Caption() const { return FCaption; }
    const std::string& DefaultFileName() const { return FDefaultFileName; }
    const std::string& TextDelimiter() const { return FTextDelimiter; }
    const TExportRange& Range() const { return FRange; }

    // The controls.
    TExportCheckBox chbInclColNames;
    TExportCheckBox chbInclMasked;
    TExportCheckBox chbOnlySelection;
    TExportRadioGroup rgFileFormat;
    TExportRadioGroup rgDelimiter;
    TExportEdit ledtDelimiter;

private:
    void WriteSpreadsheet(const std::string& FileName, TExportFileFormat Format) const;

    ISectionedStore& FStore;
    const TGridData* FGridData = nullptr;
    TExportRange FRange;
    std::string FDefaultFileName;
    std::string FTextDelimiter;
    std::string FCaption;
};

}  // namespace kelvix
