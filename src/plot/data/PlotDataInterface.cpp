/*
 * Serves a plot of the older kind its columns, rows and values from the document grid that Setup
 * binds, reading the chosen X, Y, Y2 and fit columns from the shared plot settings. Plot rows are
 * 1-based and go through DataRow to data rows. After PreparePlot, a fixed table built from the
 * whole-row selection or from the whole grid answers, and masked rows give 0. Before it, each call
 * counts the unmasked rows again. Column lookups give null, and values give 0, when no grid is
 * bound or a number is out of range.
 */
#include "plot/data/PlotDataInterface.h"

#include <algorithm>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/data/PlotSettings.h"

namespace kelvix {

// Holds a reference to the settings, so they must outlive this object; no grid is bound until
// Setup.
TPlotDataInterface::TPlotDataInterface(TPlotSettings& PlotSettings) : m_PlotSettings(PlotSettings) {}

// ---- columns -------------------------------------------------------------------------

std::int32_t TPlotDataInterface::NumOfColumns() const
{
    return FGridData != nullptr ? FGridData->ColCount() : 0;
}

std::string TPlotDataInterface::GetName(std::int32_t nColumnIndex) const
{
    const TDataColumn* column = Column(nColumnIndex);
    // An out-of-range column number, or no bound grid, gives an empty name rather than an error.
    return column != nullptr ? column->Name() : std::string();
}

std::int32_t TPlotDataInterface::XColumn() const
{
    return m_PlotSettings.XColumn();
}
void TPlotDataInterface::SetXColumn(std::int32_t Value)
{
    m_PlotSettings.SetXColumn(Value);
}
std::int32_t TPlotDataInterface::NumOfYColumns() const
{
    return static_cast<std::int32_t>(m_PlotSettings.YColumns().size());
}

std::int32_t TPlotDataInterface::GetYColumn(std::int32_t nIndex) const
{
    // Positions are 1-based. Unlike GetY2Column, a position outside the list raises instead of
    // giving 0: with Y columns {4, 2}, GetYColumn(2) gives 2 and GetYColumn(3) raises.
    if (nIndex < 1 || nIndex > NumOfYColumns()) throw EAssertionFailed("Y column index out of range (UPlotDataInterface)");
    return m_PlotSettings.YColumns()[static_cast<std::size_t>(nIndex) - 1];
}

void TPlotDataInterface::AddYColumn(std::int32_t n)
{
    m_PlotSettings.AddYColumn(n);
}
std::int32_t TPlotDataInterface::NumOfY2Columns() const
{
    return static_cast<std::int32_t>(m_PlotSettings.Y2Columns().size());
}

std::int32_t TPlotDataInterface::GetY2Column(std::int32_t nIndex) const
{
    // Out of range gives 0, the same number an unset X column holds.
    if (nIndex < 1 || nIndex > NumOfY2Columns()) return 0;
    return m_PlotSettings.Y2Columns()[static_cast<std::size_t>(nIndex) - 1];
}

void TPlotDataInterface::AddY2Column(std::int32_t n)
{
    m_PlotSettings.AddY2Column(n);
}

void TPlotDataInterface::ClearSelectedColumns()
{
    // Resetting X marks the settings changed only when a column was set; the lists, both fit lists
    // included, are emptied directly.
    m_PlotSettings.SetXColumn(0);
    m_PlotSettings.ClearAllIndexLists();
}

bool TPlotDataInterface::GetFitY(std::int32_t n) const
{
    return m_PlotSettings.GetFitY(n);
}
bool TPlotDataInterface::GetFitY2(std::int32_t n) const
{
    return m_PlotSettings.GetFitY2(n);
}
void TPlotDataInterface::SetFitY(std::int32_t n)
{
    // Fit flags can only be added here; a column already flagged stays as it is, and flags go away
    // only through ClearSelectedColumns.
    m_PlotSettings.AddYFitColumn(n);
}
void TPlotDataInterface::SetFitY2(std::int32_t n)
{
    m_PlotSettings.AddY2FitColumn(n);
}

const TDataColumn* TPlotDataInterface::Column(std::int32_t nColumnIndex) const
{
    // Column numbers are 1-based against ColCount, so 0, the unset X column, gives null.
    if (FGridData == nullptr || nColumnIndex < 1 || nColumnIndex > FGridData->ColCount()) return nullptr;
    return FGridData->DataColumns().GetColumnByIndex(nColumnIndex);
}

const TDataColumn* TPlotDataInterface::ListColumn(const std::vector<std::int32_t>& List, std::int32_t nYIndex) const
{
    // nYIndex picks a position in the list, and that entry is the column number: with List {4, 2},
    // nYIndex 1 gives column 4, and Column still rejects 4 if the grid has fewer columns.
    if (nYIndex < 1 || nYIndex > static_cast<std::int32_t>(List.size())) return nullptr;
    return Column(List[static_cast<std::size_t>(nYIndex) - 1]);
}

// ---- rows ------------------------------------------------------------------------------

std::int32_t TPlotDataInterface::RowCount() const
{
    return FGridData != nullptr ? FGridData->DataRowCount() : 0;
}

bool TPlotDataInterface::SelectedRows(std::int32_t& Top, std::int32_t& Bottom) const
{
    if (FGridData == nullptr) return false;
    const TGridRect sel = FGridData->GridSelection();
    // Only a selection of whole rows (columns 1 through ColCount) limits the plot; a partial or
    // reversed selection means all rows.
    if (sel.Left != 1 || sel.Right != FGridData->ColCount() || sel.Top < 1 || sel.Bottom < sel.Top) return false;
    // The selection is in grid rows; with rows hidden they are not data rows.
    Top = FGridData->GridRowToDataRow(sel.Top);
    Bottom = FGridData->GridRowToDataRow(sel.Bottom);
    // The mapped rows are checked again: a mapped top below 1 or a reversed pair also counts as no
    // selection.
    return Top >= 1 && Bottom >= Top;
}

std::int32_t TPlotDataInterface::NumOfRows() const
{
    // The prepared range's length counts masked rows too, since they keep their plot row and map
    // to 0.
    if (m_bPlotPrepared) return FStopRow - FStartRow + 1;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    // Masked rows are counted here although the unprepared DataRow skips them: for rows 1..5 with
    // row 2 masked this gives 5, while DataRow(5) gives 0.
    return SelectedRows(top, bottom) ? bottom - top + 1 : RowCount();
}

std::int32_t TPlotDataInterface::GetFirstRowNoInGrid() const
{
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    return SelectedRows(top, bottom) ? top : 1;
}

std::int32_t TPlotDataInterface::GetLastRowNoInGrid() const
{
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    // With no whole-row selection this is NumOfRows, which after PreparePlot is the prepared
    // range's length.
    return SelectedRows(top, bottom) ? bottom : NumOfRows();
}

bool TPlotDataInterface::PreparePlot()
{
    UnPreparePlot();
    // SelectedRows may write both rows before it fails its last check, so both are set again here.
    if (!SelectedRows(FStartRow, FStopRow)) {
        FStartRow = 1;
        FStopRow = RowCount();
    }
    // The clamp turns an empty grid (1..0) into zero rows, leaving tables that hold only the
    // unused entry 0; the loop then never touches the grid, which may be unbound.
    const std::int32_t n = std::max(FStopRow - FStartRow + 1, 0);
    m_LinkTableValuesInUse.assign(static_cast<std::size_t>(n) + 1, 0);
    m_LinkTableMarkedInUse.assign(static_cast<std::size_t>(n) + 1, false);
    const std::int32_t rows = RowCount();
    // Example: selected data rows 5..8 with row 6 masked give the value table 0, 5, 0, 7, 8, so
    // plot row 2 stands for no row while its marked flag is still read.
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t r = FStartRow + j - 1;
        // Rows past the grid's row count keep 0 and unmarked.
        if (r > rows) continue;
        const TDataColumns& columns = FGridData->DataColumns();
        m_LinkTableMarkedInUse[static_cast<std::size_t>(j)] = columns.GetMarked(r);
        m_LinkTableValuesInUse[static_cast<std::size_t>(j)] = columns.GetMasked(r) ? 0 : r;
    }
    m_bPlotPrepared = true;
    // Always true: with no usable selection it falls back to all rows instead of failing.
    return true;
}

void TPlotDataInterface::UnPreparePlot()
{
    m_LinkTableValuesInUse.clear();
    m_LinkTableMarkedInUse.clear();
    m_bPlotPrepared = false;
}

std::int32_t TPlotDataInterface::DataRow(std::int32_t Row) const
{
    if (m_bPlotPrepared) {
        // Plot row 0 reads the unused entry 0, which is 0, so it also stands for no row.
        if (Row < 0 || static_cast<std::size_t>(Row) >= m_LinkTableValuesInUse.size()) return 0;
        return m_LinkTableValuesInUse[static_cast<std::size_t>(Row)];
    }
    if (FGridData == nullptr || Row < 1) return 0;
    std::int32_t first = 1;
    std::int32_t last = RowCount();
    SelectedRows(first, last);
    const TDataColumns& columns = FGridData->DataColumns();
    std::int32_t k = 0;
    // Each call walks from the first row and counts unmasked rows: with rows 1..5 and row 2
    // masked, plot row 2 gives data row 3.
    for (std::int32_t r = first; r <= last; ++r) {
        if (columns.GetMasked(r)) continue;
        if (++k == Row) return r;
    }
    return 0;
}

bool TPlotDataInterface::GetMarked(std::int32_t Row) const
{
    if (m_bPlotPrepared) {
        // A masked row keeps the marked flag that was read at preparation.
        return Row >= 0 && static_cast<std::size_t>(Row) < m_LinkTableMarkedInUse.size() &&
               m_LinkTableMarkedInUse[static_cast<std::size_t>(Row)];
    }
    // DataRow skips masked rows here, so their marks are never seen.
    const std::int32_t r = DataRow(Row);
    return r > 0 && FGridData->DataColumns().GetMarked(r);
}

// ---- values --------------------------------------------------------------------------

double TPlotDataInterface::ValueAt(const TDataColumn* Column, std::int32_t DataRow)
{
    // Row 0 carries no value.
    if (Column == nullptr || DataRow < 1 || DataRow > Column->RowCount()) return 0.0;
    return Column->GetValueAsDouble(DataRow);
}

bool TPlotDataInterface::HasValueAt(const TDataColumn* Column, std::int32_t DataRow)
{
    return Column != nullptr && Column->GetHasValue(DataRow);
}

double TPlotDataInterface::GetXValueDouble(std::int32_t Row) const
{
    // The unset X column 0 gives a null column, so each X value is then 0 and none is present.
    return ValueAt(Column(XColumn()), DataRow(Row));
}
bool TPlotDataInterface::GetHasXValue(std::int32_t Row) const
{
    return HasValueAt(Column(XColumn()), DataRow(Row));
}

double TPlotDataInterface::GetYValueDouble(std::int32_t nYIndex, std::int32_t Row) const
{
    return ValueAt(ListColumn(m_PlotSettings.YColumns(), nYIndex), DataRow(Row));
}

double TPlotDataInterface::GetY2ValueDouble(std::int32_t nYIndex, std::int32_t Row) const
{
    return ValueAt(ListColumn(m_PlotSettings.Y2Columns(), nYIndex), DataRow(Row));
}

bool TPlotDataInterface::GetHasYValue(std::int32_t nYIndex, std::int32_t Row) const
{
    return HasValueAt(ListColumn(m_PlotSettings.YColumns(), nYIndex), DataRow(Row));
}

bool TPlotDataInterface::GetHasY2Value(std::int32_t nYIndex, std::int32_t Row) const
{
    return HasValueAt(ListColumn(m_PlotSettings.Y2Columns(), nYIndex), DataRow(Row));
}

TRowTag TPlotDataInterface::GetRowTag(std::int32_t Row) const
{
    const std::int32_t r = DataRow(Row);
    // Any plot row that stands for no data row reports rtMasked: masked, out of range, or with no
    // grid bound.
    if (r <= 0) return TRowTag::rtMasked;
    return FGridData->DataColumns().GetRowTag(r);
}

void TPlotDataInterface::SetRowTag(std::int32_t Row, TRowTag Value)
{
    const std::int32_t r = DataRow(Row);
    // A plot row with no data row is ignored, so tags land only on real rows.
    if (r > 0) FGridData->DataColumns().SetRowTag(r, Value);
}

}  // namespace kelvix
