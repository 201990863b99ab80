#pragma once
// The data window's dialogs on Qt: row offset, offset and scale, series,
// count, export, and the grid's print preview and printing. Each presents
// an existing logic object; the caller runs what the confirmed dialog asks
// for (operations through the undo stack).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QPoint>

#include "calc/export/PrintPreview.h"
#include "calc/tools/AddRowsOrCols.h"

class QWidget;
class QPrinter;

namespace kelvix {
class TRowOffsetForm;
class TOffsetAndScaleForm;
class TCreateSeriesForm;
class TGridData;
class TUndo;
class ISectionedStore;
}  // namespace kelvix

namespace kelvix::ui {

// Row offset: shows the filled form; true when "Offset" confirmed it. Fits
// TRowOffsetDialog's ShowModal:
//   TRowOffsetDialog dlg([w](TRowOffsetForm& f) { return ExecRowOffsetDialog(f, w); });
bool ExecRowOffsetDialog(kelvix::TRowOffsetForm& Form, QWidget* Parent);

// Offset and scale on a form the caller has initialised. True when Set or
// Recalculate confirmed it (Form.ModalResult() tells which); the caller then
// runs Form.CreateOperation(). With MousePos the dialog is placed 40 pixels
// above and 20 to the left of it, inside the screen's work area.
bool ExecOffsetAndScaleDialog(kelvix::TOffsetAndScaleForm& Form, QWidget* Parent, std::optional<QPoint> MousePos = std::nullopt);

// Series on a form made for the active document (SetColumnIndex done by the
// caller). Execute runs operations itself and the dialog stays open until
// "Close"; true when at least one series was written.
bool ExecCreateSeriesDialog(kelvix::TCreateSeriesForm& Form, QWidget* Parent);

// The count dialog: the trimmed text of edtCount after "OK", none after Cancel.
std::optional<std::string> ExecCountDialog(const kelvix::TCountDialogSetup& Setup, QWidget* Parent);
// The whole Add Rows / Add Columns command after the data window's own
// checks: count dialog, reading the count (telling a bad one), appending
// through the undo stack. True when something was added.
bool ExecAddRowsOrColsDialog(kelvix::TGridData& GridData, kelvix::TUndo& Undo, kelvix::TAddKind Kind, QWidget* Parent);

// Export dialog over the per-user store (kelvix::UserStore()). True when a
// file was written or handed to the spreadsheet program. A failing export
// closes the dialog and raises.
bool ExecExportDialog(kelvix::TGridData& GridData, const std::string& DefaultFileName, QWidget* Parent);
bool ExecExportDialog(kelvix::TGridData& GridData, const std::string& DefaultFileName, kelvix::ISectionedStore& Store, QWidget* Parent);

// "Open in Excel" writes a temporary work book and opens it with the
// desktop's spreadsheet program; false when none took it. Replaceable for
// tests; an empty function restores the desktop's opener.
using TSpreadsheetOpener = std::function<bool(const std::string& FileName)>;
void SetSpreadsheetOpener(TSpreadsheetOpener Opener);
inline constexpr const char* kSpreadsheetNotInstalledMessage =
    "A spreadsheet program does not seem to be installed on this PC. Cannot export.";

// Print settings of one data window's grid; the data window keeps one per
// window. The defaults are set on first use by the functions below.
struct TGridPrintSettings {
    bool DefaultsSet = false;
    std::int32_t FontSize = 7;  // points
    std::int32_t Orientation = kelvix::kPrintOrientationLandscape;
    std::int32_t PreviewPage = 1;
    std::int32_t PageCount = 0;  // of the last preview or print
    std::string Title;           // above every page
};
// Landscape, 7 point, title "   " + name + ": " + the current date and time.
void SetDefaultGridPrintSettings(TGridPrintSettings& Settings, const kelvix::TGridData& GridData);

// The data window's Print Preview command (sets the preview page to 1).
void ShowPrintPreview(kelvix::TGridData& GridData, TGridPrintSettings& Settings, QWidget* Parent);
// The data window's Print command: the selected rectangle when it spans at
// least three columns and more than one row, else the whole grid. More than
// ten pages ask first. False when the question was declined or the printer
// set-up or the progress cancelled.
bool PrintGrid(kelvix::TGridData& GridData, TGridPrintSettings& Settings, QWidget* Parent);

// Prepares the printer before a print (by default the print dialog); false
// cancels. Replaceable for tests; an empty function restores the default.
using TPrinterSetup = std::function<bool(QPrinter& Printer, QWidget* Parent)>;
void SetPrinterSetup(TPrinterSetup Setup);

}  // namespace kelvix::ui
