#pragma once
// The data window: one data document as a spreadsheet. The grid reads the
// document's columns in place through a table model; every change the user
// makes goes through the document's undo stack as an operation. The
// document keeps the view state (selection, current cell, cell editor) and
// this window mirrors it.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "calc/ui/datawin/ColPropertiesModel.h"
#include "calc/ui/datawin/DataGridModel.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/Types.h"
#include "core/base/WindowHost.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/GridData.h"
#include "core/stream/Stream.h"

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QTableView;
class QTimer;

namespace kelvix {
class TDataConnection;
class TUndo;
class TRowOffsetForm;
class TOffsetAndScaleForm;
class TCreateSeriesForm;
struct TCountDialogSetup;
}  // namespace kelvix

namespace kelvix::ui {

class TFormData;
class TDataCellDelegate;
class TPropertyDelegate;

inline constexpr int kDataWindowKind = 1;
inline constexpr int kDataWindowHelpContext = 200000;
using kelvix::kDataWindowSettingsBlockID;
inline constexpr int kDataGridRowHeight = 20;
inline constexpr int kDataGridFixedColWidth = 45;
// The widest a data column can be made: the column set hands widths out as
// bytes.
inline constexpr int kMaxDataColumnWidth = 255;

// What the data window needs from the dialogs and the layers above it. The
// program fills these at start; tests replace them. Empty entries make the
// command do nothing (dialogs count as cancelled).
struct TDataWindowHooks {
    // The bundle that owns a document (for its undo stack); without one the
    // window keeps an undo stack of its own.
    std::function<kelvix::TDataConnection*(kelvix::TGridData& Data)> ConnectionOf;
    // The main settings' data window rectangle and the default column width.
    std::function<kelvix::TWindowRect()> GetFormGridProperties;
    std::function<void(const kelvix::TWindowRect& Rect)> SetFormGridProperties;
    std::function<int()> DefaultColumnWidth;
    // Activation and deactivation refresh the main window's command states.
    std::function<void()> CommandStatesChanged;
    // A short note in the main window's status bar; without it the note is
    // shown as a warning.
    std::function<void(const std::string& Text)> ShowStatusMessage;

    // Dialogs. The count dialog returns the confirmed text, none when cancelled.
    std::function<std::optional<std::string>(const kelvix::TCountDialogSetup& Setup, QWidget* Parent)> ExecCountDialog;
    std::function<bool(kelvix::TOffsetAndScaleForm& Form, QWidget* Parent)> ExecOffsetAndScaleDialog;
    std::function<bool(kelvix::TRowOffsetForm& Form, QWidget* Parent)> ExecRowOffsetDialog;
    std::function<bool(kelvix::TCreateSeriesForm& Form, QWidget* Parent)> ExecCreateSeriesDialog;
    std::function<void(TFormData& Form)> ShowPrintPreview;
    // Print: the printer set-up, then the pages; false when cancelled.
    std::function<bool(TFormData& Form)> PrintGrid;

    // Commands that open windows of other layers, for the window's document.
    std::function<void(kelvix::TGridData& Data)> OpenFormulaEntry;
    std::function<void(kelvix::TGridData& Data)> ShowTranscriber;
    std::function<void(kelvix::TGridData& Data)> ShowAffinity;
    std::function<void(kelvix::TGridData& Data)> ShowSauerbrey;
    std::function<void(kelvix::TGridData& Data)> ShowModelingCenter;
};

TDataWindowHooks& DataWindowHooks();

// The data window settings block of a complete-modelling file for the
// bundle's document: its data window takes size, position and selection;
// without a window the block is read and dropped. The data window installs
// this as the document set's hook when none is set.
void ReadDataWindowSettings(kelvix::TDataConnection& Connection, kelvix::TStream& Stream);
// The data window showing a document, if any.
TFormData* DataWindowOf(const kelvix::TGridData& Data);



// The commands of the Data menu and the pop-up menu.
enum class TDataCommand {
    ShowColumnProperties,
    AddColumns,
    InsertColumns,
    DeleteColumns,
    AddRows,
    InsertRows,
    DeleteRows,
    MaskRows,
    MarkRows,
    MakeRowsPlain,
    ViewMaskedRows,
    ViewMarkedRows,
    ViewPlainRows,
    ViewAllRows,
    OffsetColumns,
    CreateSeries,
    FormulaEntry,
    KsdTranscriber,
    Affinity,
    Sauerbrey,
    ModelingCenter,
    Cut,
    Copy,
    Paste,
    PrintPreview,
};

class TFormData : public QWidget, private kelvix::IGridDataView {
    Q_OBJECT
public:
    explicit TFormData(kelvix::TGridData& data, QWidget* parent = nullptr);
    ~TFormData() override;

    kelvix::TGridData& Data() const { return FGridData; }
    // The bundle, when the window found one.
    kelvix::TDataConnection* DataConnection() const { return FDataConnection; }
    void SetDataConnection(kelvix::TDataConnection* Connection);
    kelvix::TUndo& Undo() const;

    QTableView* DataGrid() const { return FasgData; }
    QTableView* ColPropertiesGrid() const { return FasgColProperties; }
    TDataGridModel* DataModel() const { return FDataModel; }
    TColPropertiesModel* PropertiesModel() const { return FPropsModel; }
    QMenu* DataMenu() const { return FDataMenu; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QAction* Action(TDataCommand Command) const;

    // ---- view ---------------------------------------------------------------
    void UpdateName();
    // Refreshes the view and the size limits.
    void UpdateForm();
    // The same with a wait cursor.
    void SetDataToGrid();
    bool HasFocus() const;
    bool ColumnPropertiesShown() const;
    // The grid the edit commands act on: the data grid unless the user last
    // clicked the properties grid.
    bool DataGridActive() const { return FDataGridActive; }
    void SetDataGridActive(bool DataGrid) { FDataGridActive = DataGrid; }
    // The start rectangle from the main settings' rectangle and the screen.
    static kelvix::TWindowRect StartRect(kelvix::TWindowRect Stored, int ScreenHeight, int MinHeight);
    // The rectangle the main settings hold until a data window was closed
    // once: no size of the user's.
    static constexpr kelvix::TWindowRect kFirstRunRect{1, 1, 650, 299};
    static bool IsFirstRunRect(const kelvix::TWindowRect& Rect);
    // The first data window's frame in a main-window area of that size
    // (Decoration: the frame's height beyond the window).
    QRect FirstOpenRect(const QSize& Area, int Decoration) const;
    // The window's size limits from its content.
    QSize MinimumContentSize() const;
    QSize MaximumContentSize() const;

    // The data window settings block of a complete-modelling file: size,
    // position and the grid selection.
    void ReadFormSettingsFromStream(kelvix::TStream& Stream, std::uint16_t ExpectBlockID = kDataWindowSettingsBlockID);

    // ---- cell editing -------------------------------------------------------
    // The accepted text of a data cell (grid coordinates, 1-based): recorded
    // as a cell-edit operation when it differs from the full-precision
    // text, then stored. Text that is not a number leaves the value as it
    // was and says why. False (and a beep) when it failed.
    bool AcceptCellEdit(std::int32_t Col, std::int32_t Row, const std::string& Text);
    // A property cell (Row as in TColPropertiesModel::TRow).
    bool AcceptPropertyEdit(int Row, std::int32_t Col, const std::string& Text);
    // A click on the offset or scale row opens the offset and scale dialog.
    void EditOffsetAndScale(std::int32_t Col, bool FocusOnOffset);
    // The data grid's open cell editor, if any.
    QLineEdit* CellEditor() const;
    // Accepts what is being typed in either grid, so that a command reading
    // the document sees it.
    void CommitEditors();
    // The width of the row-number column: the default, or the widest row
    // number when that is wider.
    int RowNumberWidth() const { return FRowNumberWidth; }

    // ---- commands -------------------------------------------------------------
    void ExecuteCommand(TDataCommand Command);
    void ShowColumnProperties(bool Show);
    void AddColumns();
    void InsertColumns();
    void DeleteColumns();
    void AddRows();
    void InsertRows();
    void DeleteRows();
    void ChangeRowTag(kelvix::TRowTag Tag);
    void ToggleRowVisibility(kelvix::TRowTag Tag);
    void ViewAllRows();
    void OffsetColumns();
    void CreateSeries();
    // Tab in the last cell of the last row: one more row, not undoable.
    void AppendRowFromTab();
    // Tab there appends a row.
    bool IsLastCell(const QModelIndex& Index) const;

    // Mouse selection started in a header: 0 none, 1 rows, 2 columns, 3 cells.
    int SelectType() const { return FnSelectType; }
    enum class TScrollDirection { sdNone, sdLeft, sdRight, sdUp, sdDown };
    TScrollDirection ScrollDirection() const { return FScrollDirection; }
    // One step of the automatic scrolling of a row or column selection
    // dragged past the grid's edge (the timer runs it every 100 ms).
    void AutoScrollStep();

    // The grid's print settings (defaults set on first use by the printing).
    TGridPrintSettings& PrintSettings() { return FPrintSettings; }

public slots:
    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();
    void Print();
    void PrintPreview();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TDataCellDelegate;

    // IGridDataView
    void DataChanged() override;
    void LayoutChanged() override;
    void CloseCellEditor() override;

    void CreateActions();
    void ApplyColumnWidths();
    void UpdateRowNumberWidth();
    void KeepDraggedWidth(int Section, int NewSize);
    void SyncSelectionToView();
    void SyncSelectionFromView();
    void SyncEditorToView();
    void SyncEditorFromView();
    void UpdateActionStates();
    void UpdateSizeLimits();
    void PostFitMessage();
    void FitToContent();
    void RememberPlacement();
    bool RunOperation(std::unique_ptr<kelvix::TOperation> Operation);
    bool HeaderMouseEvent(QObject* Watched, QEvent* Event);
    void StopAutoScroll();
    void SelectHeaderRange(int FromSection, int ToSection);
    void WatchSubWindow();
    void ShowContextMenu(const QPoint& Pos);
    QWidget* Frame() const;

    kelvix::TGridData& FGridData;
    kelvix::TDataConnection* FDataConnection = nullptr;
    std::unique_ptr<kelvix::TUndo> FOwnUndo;
    TGridPrintSettings FPrintSettings;
    TDataGridModel* FDataModel = nullptr;
    TColPropertiesModel* FPropsModel = nullptr;
    QTableView* FasgData = nullptr;
    QTableView* FasgColProperties = nullptr;
    QMenuBar* FMenuBar = nullptr;
    QMenu* FDataMenu = nullptr;
    QMenu* FPopupMenu = nullptr;
    std::map<TDataCommand, QAction*> FActions;
    TDataCellDelegate* FCellDelegate = nullptr;
    TPropertyDelegate* FPropertyDelegate = nullptr;
    QTimer* FFitTimer = nullptr;
    QTimer* FScrollTimer = nullptr;
    int FnSelectType = 0;
    int FInitiallySelectedSection = -1;
    int FLastSelectedSection = -1;
    bool FMouseDown = false;
    TScrollDirection FScrollDirection = TScrollDirection::sdNone;
    bool FWatchingSubWindow = false;
    QRect FFrameRect;
    bool FDataGridActive = true;
    bool FCreatingForm = true;
    bool FClosingForm = false;
    bool FSyncingSelection = false;
    bool FPlacedOnce = false;
    bool FApplyingWidths = false;
    int FRowNumberWidth = kDataGridFixedColWidth;
};

}  // namespace kelvix::ui
