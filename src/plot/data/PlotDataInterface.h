#pragma once
// The rows of a plot of the older kind: plot row j stands for a data row
// of the document. Prepared, it maps a fixed row range (masked rows give
// no row); unprepared, it counts the unmasked rows. Either way only the
// rows of a data-window selection that spans all columns are plotted.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Types.h"

namespace kelvix {

class TDataColumn;
class TGridData;
class TPlotSettings;

class TPlotDataInterface {
public:
    explicit TPlotDataInterface(TPlotSettings& PlotSettings);
    ~TPlotDataInterface() { UnPreparePlot(); }
    TPlotDataInterface(const TPlotDataInterface&) = delete;
    TPlotDataInterface& operator=(const TPlotDataInterface&) = delete;

    void Setup(TGridData* GridData) { FGridData = GridData; }
    TGridData* GridData() const { return FGridData; }

    // ---- columns, by 1-based column number ------------------------------
    std::int32_t NumOfColumns() const;
    std::string GetName(std::int32_t nColumnIndex) const;
    std::int32_t XColumn() const;
    void SetXColumn(std::int32_t Value);
    std::int32_t NumOfYColumns() const;
    // nIndex must be 1..NumOfYColumns.
    std::int32_t GetYColumn(std::int32_t nIndex) const;
    void AddYColumn(std::int32_t n);
    std::int32_t NumOfY2Columns() const;
    // 0 outside 1..NumOfY2Columns.
    std::int32_t GetY2Column(std::int32_t nIndex) const;
    void AddY2Column(std::int32_t n);
    void ClearSelectedColumns();
    bool GetFitY(std::int32_t n) const;
    bool GetFitY2(std::int32_t n) const;
    void SetFitY(std::int32_t n);
    void SetFitY2(std::int32_t n);

    // ---- rows -------------------------------------------------------------
    std::int32_t NumOfRows() const;
    std::int32_t GetFirstRowNoInGrid() const;
    std::int32_t GetLastRowNoInGrid() const;
    bool PreparePlot();
    void UnPreparePlot();
    bool PlotPrepared() const { return m_bPlotPrepared; }
    // The data row of plot row Row; 0 when it stands for none.
    std::int32_t DataRow(std::int32_t Row) const;
    // A marked data row, as prepared.
    bool GetMarked(std::int32_t Row) const;

    // ---- values at plot rows (nYIndex 1-based into the Y or Y2 list; a
    // list position outside it gives 0 and no value) ----------------------
    double GetXValueDouble(std::int32_t Row) const;
    double GetYValueDouble(std::int32_t nYIndex, std::int32_t Row) const;
    double GetY2ValueDouble(std::int32_t nYIndex, std::int32_t Row) const;
    bool GetHasXValue(std::int32_t Row) const;
    bool GetHasYValue(std::int32_t nYIndex, std::int32_t Row) const;
    bool GetHasY2Value(std::int32_t nYIndex, std::int32_t Row) const;
    // rtMasked for a plot row that stands for no data row.
    TRowTag GetRowTag(std::int32_t Row) const;
    void SetRowTag(std::int32_t Row, TRowTag Value);

private:
    // The selection's data rows when it spans all columns.
    bool SelectedRows(std::int32_t& Top, std::int32_t& Bottom) const;
    std::int32_t RowCount() const;
    const TDataColumn* Column(std::int32_t nColumnIndex) const;
    const TDataColumn* ListColumn(const std::vector<std::int32_t>& List, std::int32_t nYIndex) const;
    static double ValueAt(const TDataColumn* Column, std::int32_t DataRow);
    static bool HasValueAt(const TDataColumn* Column, std::int32_t DataRow);

    TPlotSettings& m_PlotSettings;
    TGridData* FGridData = nullptr;
    bool m_bPlotPrepared = false;
    std::int32_t FStartRow = 0;
    std::int32_t FStopRow = 0;
    std::vector<std::int32_t> m_LinkTableValuesInUse;  // entry 0 unused
    std::vector<bool> m_LinkTableMarkedInUse;          // entry 0 unused
};

}  // namespace kelvix
