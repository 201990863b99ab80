/*
 * Keeps a data document as a sheet of columns over data rows and shows it through a grid whose
 * rows are only the data rows with a tag in the visibility set. Grid row g maps to data row
 * FGridRowIndices[g], and entry 0 stands for the header. Any change to rows, tags or visibility
 * must rebuild that map before grid coordinates are used again. The cell, selection, clipboard and
 * undo methods take grid coordinates, convert them to data rows, and tell the attached view
 * observer of data or layout changes. IsChanged combines the columns, the notes and the stored
 * model settings.
 */
#include "core/document/GridData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/Clipboard.h"
#include "core/base/Clock.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

namespace {

// Unknown attribute bytes count as untagged rows, so they show whenever untagged rows do.
TRowTag TagOfByte(std::uint8_t tag)
{
    switch (tag) {
        case kRowTagMasked: return TRowTag::rtMasked;
        case kRowTagMarked: return TRowTag::rtMarked;
        default: return TRowTag::rtNone;
    }
}

// True only when the set holds masked rows and nothing else; a set with both masked and marked
// rows is not it.
bool OnlyMasked(TRowTags Tags) { return Tags == TRowTags{TRowTag::rtMasked}; }

// The parts of a clipboard text: complete lines (ended by a line feed,
// with or without a carriage return before it) split at the separator.
std::vector<std::vector<std::string>> SplitClipboardText(const std::string& Text)
{
    std::vector<std::vector<std::string>> lines;
    std::size_t pos = 0;
    char separator = 0;
    for (;;) {
        // Text after the last line feed is not a complete line and is dropped: "1\t2\r\n3\t4"
        // yields the single line {"1", "2"}, and text with no line feed yields no lines at all.
        const std::size_t nl = Text.find('\n', pos);
        if (nl == std::string::npos) break;
        std::size_t end = nl;
        if (end > pos && Text[end - 1] == '\r') --end;
        const std::string line = Text.substr(pos, end - pos);
        // The separator is chosen once, from the first line: a tab if that line has one, else the
        // locale's list separator. Later lines are split the same way even if they differ.
        if (separator == 0) separator = line.find('\t') != std::string::npos ? '\t' : UserLocale().ListSeparator();
        std::vector<std::string> fields;
        std::size_t f = 0;
        // Every line gives at least one field: an empty line gives one empty field, and n
        // separators give n + 1 fields.
        for (;;) {
            const std::size_t sep = line.find(separator, f);
            if (sep == std::string::npos) {
                fields.push_back(line.substr(f));
                break;
            }
            fields.push_back(line.substr(f, sep - f));
            f = sep + 1;
        }
        lines.push_back(std::move(fields));
        pos = nl + 1;
    }
    return lines;
}

// The counts of the internal clipboard format when its payload matches
// them exactly.
bool GridClipboardCounts(const std::vector<std::uint8_t>& Data, std::int32_t& Cols, std::int32_t& Rows)
{
    // The header is eight bytes: the column count, then the row count, each a 32-bit integer in
    // native byte order.
    if (Data.size() < 8) return false;
    std::int32_t c = 0;
    std::int32_t r = 0;
    std::memcpy(&c, Data.data(), 4);
    std::memcpy(&r, Data.data() + 4, 4);
    if (c <= 0 || r <= 0) return false;
    // The payload holds 8 bytes per cell and one byte per row, so 2 columns by 3 rows need 8 + 48
    // + 3 = 59 bytes. The sum is done in 64 bits so that large counts cannot wrap into a false
    // match.
    const std::uint64_t expected = 8 + static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(r) * 8 + static_cast<std::uint64_t>(r);
    if (expected != Data.size()) return false;
    // The out-parameters stay untouched unless the payload fits its counts.
    Cols = c;
    Rows = r;
    return true;
}

}  // namespace

// The document owns its columns, which get a pointer back to it, and its notes.
TGridData::TGridData(std::int32_t nIndex)
    : TGenericData(nIndex), FDataColumns(std::make_unique<TDataColumns>(this)), FNotes(std::make_unique<TNotes>())
{
}

TGridData::~TGridData() = default;

// ---- Document ------------------------------------------------------------------------

bool TGridData::IsChanged() const { return FDataColumns->IsChanged() || FNotes->Modified() || FModelSettingsChanged; }

// Clears all three sources of IsChanged; the model settings bytes themselves are kept.
void TGridData::SetNotChanged()
{
    FDataColumns->SetNotChanged();
    FNotes->SetModified(false);
    FModelSettingsChanged = false;
}

bool TGridData::Setup(TDataConnection* DataConnection)
{
    FDataConnection = DataConnection;
    if (ColCount() == 0) {
        // The empty sheet of a new document is not a change of its own.
        const bool wasChanged = FDataColumns->IsChanged();
        FDataColumns->SetColCount(3);
        FDataColumns->SetRowCount(100);
        if (!wasChanged) FDataColumns->SetNotChanged();
    }
    // Update rebuilds the row map, so grid coordinates are valid from here on.
    Update();
    return true;
}

void TGridData::Update()
{
    RebuildRowMapping();
    NotifyLayoutChanged();
}

void TGridData::UpdateName()
{
    // The captions belong to the bundle's windows, which renew them from
    // GetName when they are told that the layout changed.
    NotifyLayoutChanged();
}

// Only records the number used for the "New n" name; the sheet itself comes from Setup.
bool TGridData::New(std::int32_t nIndexNew)
{
    m_nIndexNew = nIndexNew;
    return true;
}

std::string TGridData::GetName() const
{
    // A name of only blanks counts as unset. Without a name or a file, New(2) makes the name "New
    // 2"; with no positive number the name is empty.
    if (!TrimText(FName).empty()) return FName;
    if (!FFileName.empty()) return ExtractNameOnly(FFileName);
    return m_nIndexNew > 0 ? "New " + std::to_string(m_nIndexNew) : std::string();
}

void TGridData::SetModelSettings(std::vector<std::uint8_t> Payload)
{
    FModelSettings = std::move(Payload);
    // Marks the document changed until SetNotChanged, even when the bytes equal the old ones.
    FModelSettingsChanged = true;
}

// ---- Row view ------------------------------------------------------------------------

void TGridData::RebuildRowMapping()
{
    // Attribute entry 0 stands for the header, so data row r has its tag at index r. The span
    // therefore holds one entry more than there are data rows.
    const std::span<const std::uint8_t> tags = FDataColumns->RowAttributes();
    FGridRowIndices.clear();
    // Grid row 0 is the header and maps to data row 0.
    FGridRowIndices.push_back(0);
    for (std::size_t r = 1; r < tags.size(); ++r) {
        // Rows are added in ascending order, which the binary search in SetRowVisibility relies
        // on. Example: tags none, masked, none, marked for data rows 1 to 4 under visibility
        // {none} give [0, 1, 3], that is two grid rows.
        if (FRowVisibility.Contains(TagOfByte(tags[r]))) FGridRowIndices.push_back(static_cast<std::int32_t>(r));
    }
    FGridRowCount = static_cast<std::int32_t>(FGridRowIndices.size()) - 1;
}

void TGridData::SetRowVisibility(TRowTags Value)
{
    if (Value == FRowVisibility) return;
    // The selection and the current cell stay on the data rows they are on,
    // not on the screen rows: a following command must act on what the user
    // chose.
    const TGridRect s = FView.Selection;
    // A selection with a nonpositive or inverted edge counts as none, as in GridSelection.
    const bool selected = s.Right > 0 && s.Bottom > 0 && s.Right >= s.Left && s.Bottom >= s.Top;
    std::vector<std::int32_t> rows;
    // Grid rows of the selection beyond the last grid row are ignored.
    for (std::int32_t g = std::max(s.Top, 1); selected && g <= std::min(s.Bottom, FGridRowCount); ++g) rows.push_back(GridRowToDataRow(g));
    const std::int32_t current = FView.Row >= 1 && FView.Row <= FGridRowCount ? GridRowToDataRow(FView.Row) : 0;
    FRowVisibility = Value;
    RebuildRowMapping();
    // Returns the grid row of a data row, or of the next shown data row after it, or FGridRowCount
    // + 1 when none follows. The search starts at 1 to pass over the header entry.
    const auto gridRowOf = [this](std::int32_t DataRow) {
        const auto it = std::lower_bound(FGridRowIndices.begin() + 1, FGridRowIndices.end(), DataRow);
        return static_cast<std::int32_t>(it - FGridRowIndices.begin());
    };
    const auto shown = [this, &gridRowOf](std::int32_t DataRow) {
        const std::int32_t g = gridRowOf(DataRow);
        return g <= FGridRowCount && FGridRowIndices[static_cast<std::size_t>(g)] == DataRow;
    };
    // Selected data rows that the new visibility hides are dropped.
    std::erase_if(rows, [&shown](std::int32_t r) { return !shown(r); });
    FView.Selection = {};
    // Rows shown again between the chosen ones were not chosen: then only
    // the current cell stays selected.
    if (!rows.empty() && gridRowOf(rows.back()) - gridRowOf(rows.front()) + 1 == static_cast<std::int32_t>(rows.size())) {
        FView.Selection = {s.Left, gridRowOf(rows.front()), s.Right, gridRowOf(rows.back())};
    }
    // The current row follows its data row. If that row is now hidden, the current row moves to
    // the first kept selected row, else to the next shown row, held within 1 and the grid row
    // count.
    if (current > 0 && shown(current)) {
        FView.Row = gridRowOf(current);
    } else if (!rows.empty()) {
        FView.Row = gridRowOf(rows.front());
    } else if (current > 0) {
        FView.Row = std::max(std::min(gridRowOf(current), FGridRowCount), 1);
    }
    // Listeners are told only after the map and the view state both fit the new visibility.
    NotifyLayoutChanged();
}

void TGridData::ShowAllRows() { SetRowVisibility(TRowTags::All()); }

// Counts the data rows with a tag in the set, whether or not they are shown.
std::int32_t TGridData::RowVisibilityCount(TRowTags RowTags) const
{
    const std::span<const std::uint8_t> tags = FDataColumns->RowAttributes();
    std::int32_t n = 0;
    for (std::size_t r = 1; r < tags.size(); ++r) {
        if (RowTags.Contains(TagOfByte(tags[r]))) ++n;
    }
    return n;
}

std::int32_t TGridData::GridRowToDataRow(std::int32_t GridRow) const
{
    // Grid row 0 is allowed and gives 0, the header.
    KX_ASSERT(GridRow >= 0 && GridRow <= FGridRowCount, "Grid row out of range");
    return FGridRowIndices[static_cast<std::size_t>(GridRow)];
}

TRowTag TGridData::GetGridRowTag(std::int32_t Row) const { return FDataColumns->GetRowTag(GridRowToDataRow(Row)); }

TRowTag TGridData::GetDataGridRowTag(std::int32_t Row) const { return GetGridRowTag(Row); }

// Changes a tag without rebuilding the row map, so a row given a hidden tag stays in the grid
// until the next Update or visibility change.
void TGridData::SetDataGridRowTag(std::int32_t Row, TRowTag Value)
{
    FDataColumns->SetRowTag(GridRowToDataRow(Row), Value);
    NotifyDataChanged();
}

// Works on data row numbers, not grid rows. FirstRow is raised to 1 and LastRow lowered to the
// data row count, Rows is cleared first, and the number of rows found is returned.
std::int32_t TGridData::GetRowIndexes(std::vector<std::int32_t>& Rows, std::int32_t FirstRow, TRowTags Tags,
                                      std::int32_t LastRow) const
{
    Rows.clear();
    const std::span<const std::uint8_t> tags = FDataColumns->RowAttributes();
    const std::int32_t last = std::min(LastRow, DataRowCount());
    for (std::int32_t r = std::max(FirstRow, 1); r <= last; ++r) {
        if (Tags.Contains(TagOfByte(tags[static_cast<std::size_t>(r)]))) Rows.push_back(r);
    }
    return static_cast<std::int32_t>(Rows.size());
}

std::int32_t TGridData::GetRowIndexesWithValue(std::vector<std::int32_t>& Rows, std::int32_t FirstRow, TRowTags Tags,
                                               std::int32_t LastRow) const
{
    GetRowIndexes(Rows, FirstRow, Tags, LastRow);
    // Then drops the rows for which the columns report no value.
    std::erase_if(Rows, [this](std::int32_t r) { return !FDataColumns->RowHasValue(r); });
    return static_cast<std::int32_t>(Rows.size());
}

// ---- Cells through grid coordinates ----------------------------------------------------

std::string TGridData::GetDataGridAsFormatedString(std::int32_t Col, std::int32_t Row) const
{
    // Column 0 is the row header and shows the data row number, not the grid position. Row 0 shows
    // the column header: column 3 named Time gives "[3]   Time".
    if (Col == 0) return GetDataGridRowName(Row);
    if (Row == 0) return "[" + std::to_string(Col) + "]   " + GetColName(Col);
    return Column(Col).GetValueAsFormatedString(GridRowToDataRow(Row));
}

std::string TGridData::GetDataGridAsFullString(std::int32_t Col, std::int32_t Row) const
{
    // Headers look the same in both forms; cells give their full text instead of the formatted
    // one.
    if (Col == 0 || Row == 0) return GetDataGridAsFormatedString(Col, Row);
    return Column(Col).GetValueAsString(GridRowToDataRow(Row));
}

void TGridData::SetDataGridAsFullString(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    TDataColumn& column = Column(Col);
    const std::int32_t row = GridRowToDataRow(Row);
    // Text equal to the current full text is neither written nor announced, so confirming an
    // unchanged cell does nothing.
    if (Text == column.GetValueAsString(row)) return;
    column.SetValueAsString(row, Text);
    NotifyDataChanged();
}

// Unlike SetDataGridAsFullString, this write and DataGridSetNoValue send no notification to the
// observer.
void TGridData::SetDataGridAsDouble(std::int32_t Col, std::int32_t Row, double Value)
{
    Column(Col).SetValueAsDouble(GridRowToDataRow(Row), Value);
}

double TGridData::GetDataGridAsDouble(std::int32_t Col, std::int32_t Row) const
{
    return Column(Col).GetValueAsDouble(GridRowToDataRow(Row));
}

void TGridData::DataGridSetNoValue(std::int32_t Col, std::int32_t Row) { Column(Col).SetNoValue(GridRowToDataRow(Row)); }

std::string TGridData::GetDataGridRowName(std::int32_t Row) const
{
    // Row 0 is the header's corner and has no name.
    if (Row == 0) return {};
    return std::to_string(GridRowToDataRow(Row));
}

// ---- Columns and rows ------------------------------------------------------------------

void TGridData::InsertColumns(std::int32_t FirstNewColPos, std::int32_t NumOfColsToInsert)
{
    // Each insertion is made at the same position, so all the new columns end up before the column
    // that was at FirstNewColPos.
    KX_ASSERT(NumOfColsToInsert >= 0, "Number of columns to insert must not be negative");
    for (std::int32_t i = 0; i < NumOfColsToInsert; ++i) FDataColumns->InsertColumn(FirstNewColPos);
    NotifyLayoutChanged();
}

void TGridData::InsertColumn(std::int32_t Pos) { InsertColumns(Pos, 1); }

// Appends after the last column.
void TGridData::AddColumns(std::int32_t NumOfCols) { InsertColumns(ColCount() + 1, NumOfCols); }

void TGridData::DeleteColumn(std::int32_t Col) { DeleteColumns(Col, Col); }

void TGridData::DeleteColumns(std::int32_t FirstColToDelete, std::int32_t LastColToDelete)
{
    KX_ASSERT(FirstColToDelete >= 1 && LastColToDelete <= ColCount(), "Column index out of range");
    // Deletes from the right so that the positions of the columns still to delete do not shift.
    for (std::int32_t c = LastColToDelete; c >= FirstColToDelete; --c) FDataColumns->DeleteColumn(c);
    // The time of the latest deletion of rows or columns is recorded whenever one happens.
    FLastRowColDeleteTime = Clock().Now();
    NotifyLayoutChanged();
}

void TGridData::SetColCount(std::int32_t Value)
{
    // Only a shrink counts as a deletion.
    if (Value < ColCount()) FLastRowColDeleteTime = Clock().Now();
    FDataColumns->SetColCount(Value);
    NotifyLayoutChanged();
}

// Picks the tag of new rows so that the current visibility shows them: untagged if those are
// shown, else marked, else masked.
TRowTag TGridData::NewRowTag() const
{
    if (FRowVisibility.Contains(TRowTag::rtNone)) return TRowTag::rtNone;
    if (FRowVisibility.Contains(TRowTag::rtMarked)) return TRowTag::rtMarked;
    return TRowTag::rtMasked;
}

// DataRow is a data row position. The inserted rows are tagged afterwards, and then Update
// rebuilds the map so they appear in the grid.
void TGridData::InsertDataRows(std::int32_t DataRow, std::int32_t NumOfRows, TRowTag Tag)
{
    FDataColumns->InsertRows(DataRow, NumOfRows);
    if (Tag != TRowTag::rtNone) {
        for (std::int32_t r = DataRow; r < DataRow + NumOfRows; ++r) FDataColumns->SetRowTag(r, Tag);
    }
    Update();
}

void TGridData::InsertRows(std::int32_t FirstNewRowPos, std::int32_t NumOfRowsToAdd)
{
    KX_ASSERT(!OnlyMasked(FRowVisibility), "Row visibility cannot be Masked when inserting rows");
    KX_ASSERT(FirstNewRowPos >= 1 && FirstNewRowPos <= FGridRowCount + 1, "Row index out of range");
    // A grid row inside the grid maps to its data row, and the new rows go before it; one past the
    // last grid row appends after all data rows. Example: grid rows 1 to 3 showing data rows 1, 3
    // and 5 of 6: position 2 inserts before data row 3, and position 4 appends at data row 7.
    const std::int32_t dataRow = FirstNewRowPos <= FGridRowCount ? GridRowToDataRow(FirstNewRowPos) : DataRowCount() + 1;
    InsertDataRows(dataRow, NumOfRowsToAdd, NewRowTag());
}

void TGridData::AddRows(std::int32_t NumOfRows) { InsertRows(FGridRowCount + 1, NumOfRows); }

void TGridData::DeleteRows(std::int32_t FirstRowToDelete, std::int32_t NumOfRowsToDelete)
{
    KX_ASSERT(NumOfRowsToDelete >= 0, "Number of rows to delete must not be negative");
    KX_ASSERT(FirstRowToDelete >= 1 && static_cast<std::int64_t>(FirstRowToDelete) + NumOfRowsToDelete - 1 <= FGridRowCount,
              "Row index out of range");
    // From the last to the first, each run of adjacent data rows at once.
    std::int32_t g = FirstRowToDelete + NumOfRowsToDelete - 1;
    while (g >= FirstRowToDelete) {
        const std::int32_t last = GridRowToDataRow(g);
        std::int32_t first = last;
        --g;
        // Example: grid rows 2 to 4 showing data rows 3, 4 and 7 give two deletions: data row 7
        // alone, then data rows 3 and 4 together.
        while (g >= FirstRowToDelete && GridRowToDataRow(g) == first - 1) {
            --first;
            --g;
        }
        FDataColumns->DeleteRows(first, last - first + 1);
    }
    FLastRowColDeleteTime = Clock().Now();
    Update();
}

void TGridData::SetDataRowCount(std::int32_t Value)
{
    if (Value < DataRowCount()) FLastRowColDeleteTime = Clock().Now();
    FDataColumns->SetRowCount(Value);
    Update();
}

std::string TGridData::GetColName(std::int32_t Col) const { return Column(Col).Name(); }

bool TGridData::SetColName(std::int32_t Col, const std::string& Name)
{
    // Layout listeners are told only when the columns report a rename.
    const bool renamed = FDataColumns->SetName(Col, Name);
    if (renamed) NotifyLayoutChanged();
    return renamed;
}

std::string TGridData::GetColUnit(std::int32_t Col) const { return Column(Col).Units(); }

void TGridData::SetColUnit(std::int32_t Col, const std::string& Unit)
{
    Column(Col).SetUnits(Unit);
    NotifyLayoutChanged();
}

TValueFormat TGridData::GetColValueFormat(std::int32_t Col) const { return Column(Col).ValueFormat(); }

void TGridData::SetColValueFormat(std::int32_t Col, TValueFormat Format)
{
    Column(Col).SetValueFormat(Format);
    NotifyLayoutChanged();
}

std::string TGridData::GetColValueFormatAsString(std::int32_t Col) const { return Column(Col).ValueFormatAsString(); }

void TGridData::SetColValueFormatAsString(std::int32_t Col, const std::string& Format)
{
    Column(Col).SetValueFormatAsString(Format);
    NotifyLayoutChanged();
}

std::int32_t TGridData::GetColDigits(std::int32_t Col) const { return Column(Col).Digits(); }

void TGridData::SetColDigits(std::int32_t Col, std::int32_t Digits)
{
    Column(Col).SetDigits(Digits);
    NotifyLayoutChanged();
}

double TGridData::GetColScale(std::int32_t Col) const { return Column(Col).Scale(); }

double TGridData::GetColOffset(std::int32_t Col) const { return Column(Col).Offset(); }

std::int32_t TGridData::GetColWidth(std::int32_t Col) const { return Column(Col).Width(); }

void TGridData::SetColWidth(std::int32_t Col, std::int32_t Width)
{
    Column(Col).SetWidth(Width);
    NotifyLayoutChanged();
}

// ---- Selection, current cell, cell editor ------------------------------------------------

TGridRect TGridData::GridSelection() const
{
    const TGridRect& s = FView.Selection;
    // Without a valid selection, the current cell serves as the selection.
    if (s.Right <= 0 || s.Bottom <= 0 || s.Right < s.Left || s.Bottom < s.Top) return {FView.Col, FView.Row, FView.Col, FView.Row};
    return s;
}

void TGridData::SetGridSelection(const TGridRect& Rect)
{
    KX_ASSERT(Rect.Top > 0, "Top selection must be larger than 0");
    KX_ASSERT(Rect.Left > 0, "Left selection must be larger than 0");
    KX_ASSERT(Rect.Bottom > 0, "Bottom selection must be larger than 0");
    KX_ASSERT(Rect.Right > 0, "Right selection must be larger than 0");
    // The current cell moves to the top left corner of the new selection, and the observer gets a
    // data change, not a layout change.
    FView.Selection = Rect;
    FView.Col = Rect.Left;
    FView.Row = Rect.Top;
    NotifyDataChanged();
}

void TGridData::SelectAllGridData()
{
    // Does nothing on a sheet with no columns or when every row is hidden.
    if (ColCount() > 0 && FGridRowCount > 0) SetGridSelection({1, 1, ColCount(), FGridRowCount});
}

void TGridData::ClearSelectedGridValues()
{
    const TGridRect s = GridSelection();
    // The selection is clipped to the grid; cells outside it are ignored.
    const std::int32_t right = std::min(s.Right, ColCount());
    const std::int32_t bottom = std::min(s.Bottom, FGridRowCount);
    for (std::int32_t c = std::max(s.Left, 1); c <= right; ++c) {
        TDataColumn& column = Column(c);
        for (std::int32_t g = std::max(s.Top, 1); g <= bottom; ++g) column.SetNoValue(GridRowToDataRow(g));
    }
    NotifyDataChanged();
}

void TGridData::CloseCellEditor()
{
    if (!FView.EditorOpen) return;
    // A view closes its own editor. Without a view, the stored editor text is written to the
    // current cell if that cell is inside the grid. Either way the editor counts as closed
    // afterwards.
    if (FViewObserver != nullptr) {
        FViewObserver->CloseCellEditor();
    } else if (FView.Col >= 1 && FView.Col <= ColCount() && FView.Row >= 1 && FView.Row <= FGridRowCount) {
        SetDataGridAsFullString(FView.Col, FView.Row, FView.EditorText);
    }
    FView.EditorOpen = false;
}

void TGridData::NotifyDataChanged()
{
    if (FViewObserver != nullptr) FViewObserver->DataChanged();
}

void TGridData::NotifyLayoutChanged()
{
    if (FViewObserver != nullptr) FViewObserver->LayoutChanged();
}

// ---- Clipboard ---------------------------------------------------------------------------

void TGridData::CopySelectedGridValuesToClipboard()
{
    const TGridRect s = GridSelection();
    // The internal format holds the counts, then the values column by column, then row data per
    // grid row, the same order GridClipboardCounts and PasteClipboard expect. Its size allows 8
    // bytes per cell and one per row, so 2 columns by 3 rows give 59 bytes.
    const std::int32_t c = s.Right - s.Left + 1;
    const std::int32_t r = s.Bottom - s.Top + 1;
    KX_ASSERT(c > 0 && r > 0, "Error when copying to clipboard");
    // The block as the selection announces it; only cells inside the grid
    // can fill it, so a selection reaching beyond the grid leaves it short.
    const std::size_t size = 8 + static_cast<std::size_t>(c) * static_cast<std::size_t>(r) * 8 + static_cast<std::size_t>(r);
    std::vector<std::uint8_t> buffer(size);
    std::memcpy(buffer.data(), &c, 4);
    std::memcpy(buffer.data() + 4, &r, 4);
    const std::int32_t left = std::max(s.Left, 1);
    const std::int32_t right = std::min(s.Right, ColCount());
    const std::int32_t top = std::max(s.Top, 1);
    const std::int32_t bottom = std::min(s.Bottom, FGridRowCount);
    std::size_t index = 8;
    for (std::int32_t col = left; col <= right; ++col) {
        const TDataColumn& column = Column(col);
        for (std::int32_t g = top; g <= bottom; ++g) {
            // A value that would run past the announced size ends that column.
            if (index + static_cast<std::size_t>(column.SizeOfValue(GridRowToDataRow(g))) > size) break;
            index += static_cast<std::size_t>(column.WriteValueToBuffer(buffer, index, GridRowToDataRow(g)));
        }
    }
    // Row data follows the values, one write per grid row, until the block is full.
    for (std::int32_t g = top; g <= bottom && index < size; ++g) {
        index += static_cast<std::size_t>(FDataColumns->WriteRowToBuffer(buffer, index, GridRowToDataRow(g)));
    }
    KX_ASSERT(index == size, "Error when copying to clipboard");

    // The text form has one line per selected row, ended by CR LF, with each cell's full text and
    // tabs between cells.
    std::string text;
    for (std::int32_t g = s.Top; g <= s.Bottom; ++g) {
        const std::int32_t row = GridRowToDataRow(g);
        for (std::int32_t col = s.Left; col <= s.Right; ++col) {
            if (col > s.Left) text += '\t';
            text += Column(col).GetValueAsString(row);
        }
        text += "\r\n";
    }
    // Both forms go on the clipboard together, so a paste can use the internal form and other
    // readers the text.
    Clipboard().SetContents({{kGridClipboardFormat, std::move(buffer)}}, text);
}

bool TGridData::GetColAndRowCountFromClipboard(std::int32_t& ColCount, std::int32_t& RowCount) const
{
    const IClipboard& clipboard = Clipboard();
    // The internal format is used only when its size matches its counts. Otherwise the text form
    // is counted: columns from the fields of the first complete line, rows from the number of
    // complete lines.
    if (clipboard.HasFormat(kGridClipboardFormat) && GridClipboardCounts(clipboard.GetFormat(kGridClipboardFormat), ColCount, RowCount)) {
        return true;
    }
    if (!clipboard.HasText()) return false;
    const auto lines = SplitClipboardText(clipboard.GetText());
    if (lines.empty()) return false;
    ColCount = static_cast<std::int32_t>(lines.front().size());
    RowCount = static_cast<std::int32_t>(lines.size());
    return true;
}

bool TGridData::PasteClipboard(std::int32_t StartCol, std::int32_t StartRow)
{
    KX_ASSERT(StartCol >= 1 && StartRow >= 1, "Paste position outside the grid");
    // Pasting may start one column or one grid row past the end; the sheet grows to fit below.
    KX_ASSERT(StartCol <= ColCount() + 1 && StartRow <= FGridRowCount + 1, "Paste position outside the grid");
    const IClipboard& clipboard = Clipboard();
    std::int32_t c = 0;
    std::int32_t r = 0;
    std::vector<std::uint8_t> data;
    if (clipboard.HasFormat(kGridClipboardFormat)) data = clipboard.GetFormat(kGridClipboardFormat);
    // A consistent internal block decides the counts; otherwise the text form does, as in
    // GetColAndRowCountFromClipboard.
    const bool grid = GridClipboardCounts(data, c, r);
    std::vector<std::vector<std::string>> lines;
    if (!grid) {
        if (!clipboard.HasText()) return false;
        lines = SplitClipboardText(clipboard.GetText());
        if (lines.empty()) return false;
        c = static_cast<std::int32_t>(lines.front().size());
        r = static_cast<std::int32_t>(lines.size());
    }
    // In a view that shows only masked rows, a multi-row internal block is refused with a message,
    // and nothing changes.
    if (grid && OnlyMasked(FRowVisibility) && r > 1) {
        Prompts().ShowError("Cannot paste data with more than one row when only masked rows are shown.");
        return false;
    }

    // Room for the block; new rows are tagged so that the grid shows them.
    const std::int64_t lastCol = static_cast<std::int64_t>(StartCol) + c - 1;
    const std::int64_t lastRow = static_cast<std::int64_t>(StartRow) + r - 1;
    KX_ASSERT(lastCol <= std::numeric_limits<std::int32_t>::max() && lastRow <= std::numeric_limits<std::int32_t>::max(),
              "Clipboard block too large");
    // Columns are added directly, and rows through InsertDataRows, which tags them as visible and
    // rebuilds the map. Example: with 10 grid rows, 3 rows pasted at grid row 9 add one row.
    if (lastCol > ColCount()) FDataColumns->SetColCount(static_cast<std::int32_t>(lastCol));
    if (lastRow > FGridRowCount) {
        InsertDataRows(DataRowCount() + 1, static_cast<std::int32_t>(lastRow) - FGridRowCount, NewRowTag());
    }

    std::vector<std::int32_t> rows(static_cast<std::size_t>(r));
    // The target data rows are found once, before any write, so each block row lands on the grid
    // row the user sees.
    for (std::int32_t j = 0; j < r; ++j) rows[static_cast<std::size_t>(j)] = GridRowToDataRow(StartRow + j);
    if (grid) {
        std::size_t index = 8;
        // Values are read column by column in the order the copy wrote them; each read returns the
        // number of bytes it used.
        for (std::int32_t i = 0; i < c; ++i) {
            TDataColumn& column = Column(StartCol + i);
            for (const std::int32_t row : rows) index += static_cast<std::size_t>(column.ReadValueFromBuffer(data, index, row));
        }
        // Tags belong to whole rows: only a block as wide as the document carries them.
        if (ColCount() == c) {
            for (const std::int32_t row : rows) index += static_cast<std::size_t>(FDataColumns->ReadRowFromBuffer(data, index, row));
        }
    } else {
        for (std::int32_t j = 0; j < r; ++j) {
            const auto& fields = lines[static_cast<std::size_t>(j)];
            // Each line is cut to the first line's field count. A shorter line leaves the rest of
            // its row alone, and a cell is written only when its text differs.
            const std::size_t n = std::min(fields.size(), static_cast<std::size_t>(c));
            for (std::size_t i = 0; i < n; ++i) {
                TDataColumn& column = Column(StartCol + static_cast<std::int32_t>(i));
                const std::int32_t row = rows[static_cast<std::size_t>(j)];
                if (fields[i] != column.GetValueAsString(row)) column.SetValueAsString(row, fields[i]);
            }
        }
    }
    // Pasted tags can hide rows, so the map is rebuilt before the view is told.
    Update();
    NotifyDataChanged();
    return true;
}

// ---- Undo --------------------------------------------------------------------------------

std::unique_ptr<TGridDataUndoData> TGridData::GetUndoData(const std::vector<std::int32_t>& DataColIndices,
                                                          const std::vector<std::int32_t>& DataRowIndices) const
{
    // The snapshot records which column set it came from, the column data for the given columns
    // and rows, and the selection and current cell.
    auto undo = std::make_unique<TGridDataUndoData>();
    undo->FDataColumns = FDataColumns.get();
    undo->FDataColumnsUndoData = FDataColumns->GetUndoData(DataColIndices, DataRowIndices);
    undo->FGridSelection = FView.Selection;
    undo->FCol = FView.Col;
    undo->FRow = FView.Row;
    return undo;
}

void TGridData::RestoreUndoData(const TGridDataUndoData& UndoData, const std::vector<std::int32_t>& DataColIndices,
                                const std::vector<std::int32_t>& DataRowIndices)
{
    KX_ASSERT(UndoData.FDataColumnsUndoData != nullptr, "Snapshot without column data");
    // Restored rows and tags can change what is shown, so the map is rebuilt before the saved view
    // state is put back.
    FDataColumns->RestoreUndoData(*UndoData.FDataColumnsUndoData, DataColIndices, DataRowIndices);
    RebuildRowMapping();
    FView.Selection = UndoData.FGridSelection;
    FView.Col = UndoData.FCol;
    FView.Row = UndoData.FRow;
    NotifyLayoutChanged();
    NotifyDataChanged();
}

// ---- Sensors -------------------------------------------------------------------------------

void TGridData::OffsetFDData(std::int32_t XtalIndex, std::int32_t OffsetRow)
{
    // Only columns of the given sensor whose modelling ID starts with F or D are changed;
    // OffsetRow is a data row number.
    for (std::int32_t c = 1; c <= ColCount(); ++c) {
        TDataColumn& column = Column(c);
        if (column.Xtal() != XtalIndex) continue;
        const std::string& id = column.ModelingID();
        if (id.empty() || (id[0] != 'F' && id[0] != 'D')) continue;
        const double v0 = column.GetValueAsDouble(OffsetRow);
        // An empty or zero value at OffsetRow leaves the column as it is.
        if (IsEmptyValue(v0) || v0 == 0.0) continue;
        // The new offset is Scale * v0 + Offset, and the scale is kept: scale 2, offset 1 and v0 =
        // 5 give offset 11.
        column.SetNewOffsetAndScale(column.Scale() * v0 + column.Offset(), column.Scale());
    }
    Update();
}

void TGridData::CreateLiqHndlrEventSeriesList(bool SetHasLiqHndlrEventSeries)
{
    FLiqHndlr.CreateLiqHndlrEventSeriesList(SetHasLiqHndlrEventSeries);
}

void TGridData::FillXtalIndices(std::vector<std::string>& XtalIndices) const
{
    // Adds to what XtalIndices already holds, without clearing it. Each sensor number from 1 to 99
    // is added once, as text, in the order of its first column; other numbers are skipped.
    for (std::int32_t c = 1; c <= ColCount(); ++c) {
        const std::int32_t xtal = Column(c).Xtal();
        if (xtal < 1 || xtal > 99) continue;
        const std::string text = std::to_string(xtal);
        if (std::find(XtalIndices.begin(), XtalIndices.end(), text) == XtalIndices.end()) XtalIndices.push_back(text);
    }
}

std::int32_t TGridData::GetXtalCount() const
{
    // Counts the distinct sensor numbers from 1 to 99.
    std::vector<std::string> indices;
    FillXtalIndices(indices);
    return static_cast<std::int32_t>(indices.size());
}

std::int32_t TGridData::GetXtalToKeep(std::int32_t XtalIndexToKeep) const
{
    std::vector<std::string> indices;
    FillXtalIndices(indices);
    // XtalIndexToKeep is a 1-based position in the sensor list, not a sensor number. For columns
    // of sensors 3, 3 and 7 the list is {"3", "7"}, so position 2 gives sensor 7. Any other
    // position throws.
    if (XtalIndexToKeep < 1 || XtalIndexToKeep > static_cast<std::int32_t>(indices.size())) {
        throw Exception("Cannot keep xtal index " + std::to_string(XtalIndexToKeep) + ". Out of bounds.");
    }
    return std::stoi(indices[static_cast<std::size_t>(XtalIndexToKeep) - 1]);
}

void TGridData::RemoveOtherXtals(std::int32_t XtalIndexToKeep)
{
    const std::int32_t keep = GetXtalToKeep(XtalIndexToKeep);
    // Goes from the right so that deletions do not shift the columns still to check. Columns whose
    // sensor number is outside 1 to 99 stay.
    for (std::int32_t c = ColCount(); c >= 1; --c) {
        const std::int32_t xtal = Column(c).Xtal();
        if (xtal >= 1 && xtal <= 99 && xtal != keep) FDataColumns->DeleteColumn(c);
    }
    FLastRowColDeleteTime = Clock().Now();
    // The name becomes the name shown before plus the kept sensor: "Run" keeping sensor 7 becomes
    // "Run (S7)". From then on it no longer follows the file name.
    FName = GetName() + " (S" + std::to_string(keep) + ")";
    Update();
}

}  // namespace kelvix
