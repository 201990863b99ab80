#pragma once
// The data document: a column set with its notes, model settings, event
// series, window placement and the view state a data window needs (the
// mapping from grid rows to data rows, selection, current cell, cell editor).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/base/WindowHost.h"
#include "core/columns/DataColumns.h"
#include "core/notes/Notes.h"
#include "core/stream/Stream.h"
#include "import/events/LiqHndlrInfo.h"

namespace kelvix {

class TDataConnection;  // the bundle that owns the document
class IPromptService;
class TTextFileHandler;
class IProgress;

// Grid coordinates: columns 1..ColCount, grid rows 1..GridRowCount (0 is
// the header row and column).
struct TGridRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// What the data window shows besides the cells. Without a window this is
// the whole view; the Qt data window mirrors it.
struct TGridViewState {
    TGridRect Selection;            // empty when Right or Bottom is 0 or less
    std::int32_t Col = 1, Row = 1;  // current cell
    std::int32_t TopRow = 1;        // first visible grid row
    bool EditorOpen = false;        // a cell editor is open on the current cell
    std::string EditorText;
    std::int32_t EditorSelStart = 0, EditorSelLength = 0;
};

// Told by the document when what it shows must be redrawn.
class IGridDataView {
public:
    virtual ~IGridDataView() = default;
    virtual void DataChanged() = 0;      // cell values or tags
    virtual void LayoutChanged() = 0;    // rows, columns or their properties
    virtual void CloseCellEditor() = 0;  // accept and close an open editor
};

struct TGridDataUndoData {
    TDataColumns* FDataColumns = nullptr;  // not owned
    std::unique_ptr<TDataColumnsUndoData> FDataColumnsUndoData;
    TGridRect FGridSelection;
    std::int32_t FCol = 0, FRow = 0;
};

class TGenericData {
public:
    explicit TGenericData(std::int32_t nIndex = 0) : m_nIndex(nIndex) {}
    virtual ~TGenericData() = default;
    TGenericData(const TGenericData&) = delete;
    TGenericData& operator=(const TGenericData&) = delete;

    virtual bool IsChanged() const = 0;
    virtual bool Setup(TDataConnection* DataConnection) = 0;
    virtual void Update() = 0;
    virtual void UpdateName() = 0;

    void SetForm(std::optional<TWindowId> Form) { m_Form = Form; }
    bool HasForm() const { return m_Form.has_value(); }
    std::optional<TWindowId> GetForm() const { return m_Form; }
    std::int32_t Index() const { return m_nIndex; }

protected:
    std::optional<TWindowId> m_Form;
    std::int32_t m_nIndex = 0;
};

// Opaque records of the instrument read from a binary acquisition file.
struct TInstrumentInfo {
    std::string FOpenedFileVersionString;
    std::vector<std::uint8_t> FOpenedFileGetEpromBootVersion;  // 8 bytes
    std::vector<std::uint8_t> FOpenedFileGetBootFileVersion;   // 8 bytes
    std::vector<std::uint8_t> FOpenedFileConfigEPROM;          // 62 bytes
    std::vector<std::uint8_t> FOpenedFileCalibrateEPROM;       // 124 bytes
    std::vector<std::uint8_t> FOpenedFileStatisticsEPROM;      // 92 bytes
    std::vector<std::uint8_t> FOpenedFileBootstatEPROM;        // 14 bytes
};

struct TStoredFormProps {
    bool FHasStoredFormProps = false;
    std::int32_t frmTop = 0, frmLeft = 0, frmWidth = 0, frmHeight = 0;
    bool frmMaximized = false;
};

class TGridData : public TGenericData {
public:
    explicit TGridData(std::int32_t nIndex = 0);
    ~TGridData() override;

    // ---- document -------------------------------------------------------
    bool IsChanged() const override;
    void SetNotChanged();
    bool Setup(TDataConnection* DataConnection) override;
    void Update() override;
    void UpdateName() override;
    bool New(std::int32_t nIndexNew);
    std::string GetName() const;  // FName, else the file name without folder and extension
    void SetName(const std::string& sName) { FName = sName; }
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& sFileName) { FFileName = sFileName; }
    const TKFileFormat& FileFormat() const { return FFileFormat; }
    void SetFileFormat(const TKFileFormat& Format) { FFileFormat = Format; }

    TDataColumns& DataColumns() { return *FDataColumns; }
    const TDataColumns& DataColumns() const { return *FDataColumns; }
    TNotes& Notes() { return *FNotes; }
    const TNotes& Notes() const { return *FNotes; }
    TLiqHndlrInfo& LiqHndlr() { return FLiqHndlr; }
    const TLiqHndlrInfo& LiqHndlr() const { return FLiqHndlr; }
    TInstrumentInfo& InstrumentInfo() { return FInstrumentInfo; }
    std::vector<std::string>& FileHeader() { return m_FileHeader; }
    const std::vector<std::uint8_t>& ModelSettings() const { return FModelSettings; }
    void SetModelSettings(std::vector<std::uint8_t> Payload);  // marks the model settings changed
    bool HasSavedModelSettings() const { return FHasSavedModelSettings; }
    const TStoredFormProps& StoredFormProps() const { return FStoredFormProps; }
    // The window placement written to binary files; the data window keeps it
    // up to date (until it exists, a placement read from a file is kept).
    void SetStoredFormProps(const TStoredFormProps& Props) { FStoredFormProps = Props; }
    bool ModelSettingsChanged() const { return FModelSettingsChanged; }
    std::vector<std::unique_ptr<TNotes>>& MeaRunXtalNotes() { return FMeaRunXtalNotes; }
    TDateTime LastRowColDeleteTime() const { return FLastRowColDeleteTime; }

    // ---- files -----------------------------------------------------------
    // Loads a ".ktd" (binary or text) or an acquisition file. Raises the
    // loader's texts on a kind mismatch; stream errors pass on.
    // Reading reports its progress (may be null) and raises
    // EOperationCancelled when it cancels.
    void LoadDataFile(const std::string& sFileName, const std::string& sName, bool bTempFile, IProgress* Progress = nullptr);
    // Reads the file as a file of the given kind (the reading step of
    // LoadDataFile, which passes the detected kind).
    void ReadDataFile(const std::string& sFileName, const TKFileFormat& Format, IProgress* Progress = nullptr);
    // The dialog service asks the questions and shows the save dialog; a
    // null one is a missing dialog (SaveAs then shows "Failed to save data"
    // through the program's prompt service).
    bool Save(IPromptService& Prompts) { return Save(&Prompts); }
    bool Save(IPromptService* SaveDialog);
    bool SaveAs(IPromptService& Prompts) { return SaveAs(&Prompts); }
    bool SaveAs(IPromptService* SaveDialog);
    // FileVersion 1 = text, 2 = binary. Without a stream the file FFileName
    // is written (through a temporary file that replaces it only when
    // complete); with one, the binary form without header or messages.
    bool SaveData(TStream* FileStream, std::int32_t FileVersion);
    // The binary form without the file header into the stream, or the
    // binary file FFileName when there is none.
    bool SaveDataAsBinary(TStream* FileStream);
    bool Close(IPromptService& Prompts, bool AskBeforeClose, bool RememberFileName)
    {
        return Close(&Prompts, AskBeforeClose, RememberFileName);
    }
    bool Close(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName);
    void ReadFromBinaryStream(TStream& Stream);
    void WriteToBinaryStream(TStream& Stream) const;
    // The text form; in acquisition mode empty fields are dropped and "000"
    // counts as empty. Errors are shown and what was read stays.
    bool ReadTextFile(const std::string& sFileName, bool AcquisitionMode, IProgress* Progress = nullptr);
    void WriteTextFile(TStream& Stream, IProgress* Progress = nullptr) const;

    // ---- row view ----------------------------------------------------------
    // Grid row g (1..GridRowCount) shows the g-th data row whose tag is in
    // RowVisibility. Changing rows through this class rebuilds the mapping;
    // after changing rows or tags through DataColumns() or
    // SetDataGridRowTag call Update (or RebuildRowMapping).
    TRowTags RowVisibility() const { return FRowVisibility; }
    void SetRowVisibility(TRowTags Value);
    void ShowAllRows();
    std::int32_t RowVisibilityCount(TRowTags RowTags) const;
    std::int32_t GridRowCount() const { return FGridRowCount; }
    std::int32_t GridRowToDataRow(std::int32_t GridRow) const;
    TRowTag GetGridRowTag(std::int32_t Row) const;
    TRowTag GetDataGridRowTag(std::int32_t Row) const;
    void SetDataGridRowTag(std::int32_t Row, TRowTag Value);
    std::int32_t GetRowIndexes(std::vector<std::int32_t>& Rows, std::int32_t FirstRow, TRowTags Tags, std::int32_t LastRow) const;
    std::int32_t GetRowIndexesWithValue(std::vector<std::int32_t>& Rows, std::int32_t FirstRow, TRowTags Tags, std::int32_t LastRow) const;
    void RebuildRowMapping();

    // ---- cells through grid coordinates --------------------------------------
    std::string GetDataGridAsFormatedString(std::int32_t Col, std::int32_t Row) const;
    std::string GetDataGridAsFullString(std::int32_t Col, std::int32_t Row) const;
    void SetDataGridAsFullString(std::int32_t Col, std::int32_t Row, const std::string& Text);
    void SetDataGridAsDouble(std::int32_t Col, std::int32_t Row, double Value);
    double GetDataGridAsDouble(std::int32_t Col, std::int32_t Row) const;
    void DataGridSetNoValue(std::int32_t Col, std::int32_t Row);
    std::string GetDataGridRowName(std::int32_t Row) const;

    // ---- columns and rows, view kept in step ---------------------------------
    // Row positions here are grid rows: InsertRows inserts before the data
    // row shown at FirstNewRowPos (GridRowCount + 1 appends); DeleteRows
    // deletes the data rows shown at the NumOfRowsToDelete grid rows from
    // FirstRowToDelete (with every row shown these are data rows).
    void InsertColumns(std::int32_t FirstNewColPos, std::int32_t NumOfColsToInsert);
    void InsertColumn(std::int32_t Pos);
    void AddColumns(std::int32_t NumOfCols);
    void DeleteColumn(std::int32_t Col);
    void DeleteColumns(std::int32_t FirstColToDelete, std::int32_t LastColToDelete);
    std::int32_t ColCount() const { return FDataColumns->ColCount(); }
    void SetColCount(std::int32_t Value);
    void InsertRows(std::int32_t FirstNewRowPos, std::int32_t NumOfRowsToAdd);
    void DeleteRows(std::int32_t FirstRowToDelete, std::int32_t NumOfRowsToDelete);
    void AddRows(std::int32_t NumOfRows);
    std::int32_t DataRowCount() const { return FDataColumns->RowCount(); }
    void SetDataRowCount(std::int32_t Value);
    std::string GetColName(std::int32_t Col) const;
    bool SetColName(std::int32_t Col, const std::string& Name);
    std::string GetColUnit(std::int32_t Col) const;
    void SetColUnit(std::int32_t Col, const std::string& Unit);
    TValueFormat GetColValueFormat(std::int32_t Col) const;
    void SetColValueFormat(std::int32_t Col, TValueFormat Format);
    std::string GetColValueFormatAsString(std::int32_t Col) const;
    void SetColValueFormatAsString(std::int32_t Col, const std::string& Format);
    std::int32_t GetColDigits(std::int32_t Col) const;
    void SetColDigits(std::int32_t Col, std::int32_t Digits);
    double GetColScale(std::int32_t Col) const;
    double GetColOffset(std::int32_t Col) const;
    std::int32_t GetColWidth(std::int32_t Col) const;
    void SetColWidth(std::int32_t Col, std::int32_t Width);

    // ---- selection, current cell, cell editor ---------------------------------
    TGridViewState& View() { return FView; }
    const TGridViewState& View() const { return FView; }
    // The selection, or the current cell when the selection is empty.
    TGridRect GridSelection() const;
    // All four edges must be above 0; the current cell moves to the top left.
    void SetGridSelection(const TGridRect& Rect);
    void SelectAllGridData();
    void ClearSelectedGridValues();
    // Accepts and closes an open cell editor: through the view when one is
    // set, else by storing the editor's text in the current cell.
    void CloseCellEditor();
    void SetView(IGridDataView* View) { FViewObserver = View; }
    void NotifyDataChanged();
    void NotifyLayoutChanged();

    // ---- clipboard -------------------------------------------------------------
    void CopySelectedGridValuesToClipboard();
    // At a grid cell; true when something was pasted.
    bool PasteClipboard(std::int32_t StartCol, std::int32_t StartRow);
    // False when the clipboard holds neither grid data nor complete text lines.
    bool GetColAndRowCountFromClipboard(std::int32_t& ColCount, std::int32_t& RowCount) const;

    // ---- undo ---------------------------------------------------------------------
    std::unique_ptr<TGridDataUndoData> GetUndoData(const std::vector<std::int32_t>& DataColIndices,
                                                   const std::vector<std::int32_t>& DataRowIndices) const;
    void RestoreUndoData(const TGridDataUndoData& UndoData, const std::vector<std::int32_t>& DataColIndices,
                         const std::vector<std::int32_t>& DataRowIndices);

    // ---- sensors ------------------------------------------------------------------
    void OffsetFDData(std::int32_t XtalIndex, std::int32_t OffsetRow);
    void CreateLiqHndlrEventSeriesList(bool SetHasLiqHndlrEventSeries);
    void FillXtalIndices(std::vector<std::string>& XtalIndices) const;
    std::int32_t GetXtalCount() const;
    std::int32_t GetXtalToKeep(std::int32_t XtalIndexToKeep) const;
    void RemoveOtherXtals(std::int32_t XtalIndexToKeep);

private:
    TDataColumn& Column(std::int32_t Col) const { return *FDataColumns->GetColumnByIndex(Col); }
    // The tag new rows get so that the view shows them.
    TRowTag NewRowTag() const;
    void InsertDataRows(std::int32_t DataRow, std::int32_t NumOfRows, TRowTag Tag);
    void ReadTextLines(TTextFileHandler& File, bool AcquisitionMode, IProgress* Progress);
    void WriteBinaryBody(TStream& Stream) const;
    bool WriteDataFile(std::int32_t FileVersion);

    std::unique_ptr<TDataColumns> FDataColumns;
    TDataConnection* FDataConnection = nullptr;
    TDateTime FLastRowColDeleteTime = 0;
    std::int32_t FGridRowCount = 0;
    std::vector<std::int32_t> FGridRowIndices{0};
    TRowTags FRowVisibility = TRowTags::All();
    std::string FFileName;
    TInstrumentInfo FInstrumentInfo;
    TKFileFormat FFileFormat{TKFileType::kftKelvixData, 2};
    std::string FName;
    std::vector<std::string> m_FileHeader;
    std::int32_t m_nIndexNew = 0;
    std::unique_ptr<TNotes> FNotes;
    std::vector<std::uint8_t> FModelSettings;
    bool FHasSavedModelSettings = false;
    bool FModelUseXFitLimits = false;
    double FModelXFitMaxLimit = 0, FModelXFitMinLimit = 0;
    bool FModelSettingsChanged = false;
    bool FClosingForm = false;
    TStoredFormProps FStoredFormProps;
    TLiqHndlrInfo FLiqHndlr;
    std::vector<std::unique_ptr<TNotes>> FMeaRunXtalNotes;
    TGridViewState FView;
    IGridDataView* FViewObserver = nullptr;
};

// File-kind detection from the first bytes and the extension; never raises.
TKFileFormat GetFileFormat(const std::string& FileName);
// 2 binary, 1 text of this program, -1 unknown.
std::int32_t GetPlotFileVersion(const std::string& FileName);
std::int32_t GetModelSettingsFileVersion(const std::string& FileName);

inline constexpr const char* kGridClipboardFormat = "CF_KelvixGrid";

}  // namespace kelvix
