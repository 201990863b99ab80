#pragma once
// A series bound to an X and a Y column of one data document. It copies no
// column: it keeps the qualifying rows and builds its drawn points from the
// columns whenever the visible range, the chart size or the columns have
// changed, merging the rows that fall on one horizontal pixel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/base/ValueArray.h"
#include "plot/PlotTypes.h"
#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

class TDataColumn;
class TGridData;

// What the drawn points depend on, compared as a whole.
struct TFastSeriesVitals {
    double LeftMinimum = 0.0, LeftMaximum = 0.0;
    double RightMinimum = 0.0, RightMaximum = 0.0;
    double BottomMinimum = 0.0, BottomMaximum = 0.0;
    TChartRect ChartRect;
    std::int32_t XChangeCount = 0;
    std::int32_t YChangeCount = 0;
    friend bool operator==(const TFastSeriesVitals&, const TFastSeriesVitals&) = default;
};

// What click and mouse-over handlers of a plot window receive.
struct TColSeriesMouseInfo {
    TShiftState ShiftState = 0;
    int SeriesIndex = -1;  // position in the plot's series list
    bool IsFitSeries = false;
    int ValueIndex = -1;   // index of the drawn point
    std::int32_t RowIndex = 0;  // data row of that point
};

// Merging is used only for sorted X values and more rows than this.
inline constexpr std::int32_t kMinRowsForMerging = 500;

class TKColFastLineSeries : public TKCustomLineSeries {
public:
    TKColFastLineSeries() = default;

    // ---- columns ----------------------------------------------------------
    TDataColumn* XCol() const { return FXCol; }
    TDataColumn* YCol() const { return FYCol; }
    TGridData* GridData() const { return FGridData; }
    // Each takes the column's document and, when the column changes,
    // resets the rows.
    void SetXCol(TDataColumn* Value);
    void SetYCol(TDataColumn* Value);
    // Raises "X and Y columns must come from the same GridData" for
    // columns of two documents.
    void SetXYColumns(TDataColumn* AXCol, TDataColumn* AYCol);
    // Both columns are still in their document's column set.
    bool HasValidXYCols() const;
    // The columns' identities; no column gives time 0 and index -1.
    TColumnID XColID() const;
    TColumnID YColID() const;
    // The Y column is model output.
    bool IsFit() const;

    // ---- qualifying rows ----------------------------------------------------
    // Refilling the rows the drawn points were built from keeps them.
    void ResetRowsToPlot();
    // Rows are added in increasing order; each widens the extent and
    // updates the ordering flags.
    void AddRowToPlot(std::int32_t Row);
    // Resets the rows and drops the drawn points.
    void Clear() override;
    std::int32_t IncludedRowsCount() const { return FIncludedRowsCount; }
    std::int32_t IncludedRow(std::int32_t Index) const;
    bool SortedXValues() const { return FSortedXValues; }
    bool IncreasingXValues() const { return FIncreasingXValues; }
    bool DecreasingXValues() const { return FDecreasingXValues; }
    double MinX() const { return FMinX; }
    double MaxX() const { return FMaxX; }
    // The raw Y extent of the qualifying rows.
    double RawMinY() const { return FMinY; }
    double RawMaxY() const { return FMaxY; }
    // The Y extent, through the range mapping while it is in force.
    double MinY() const;
    double MaxY() const;

    // The data row of drawn point Index, and that row's position among the
    // qualifying rows (-1 when absent).
    std::int32_t GetPlottedRowFromIndex(int Index) const;
    int GetIncludedRowIndexFromPlottedIndex(int Index) const;

    // ---- drawing style and range plotting -------------------------------------
    // The stored style only for sorted X values and more than 500 rows,
    // else sxpdAll.
    TSameXPixDrawingStyle SameXPixDrawingStyle() const;
    TSameXPixDrawingStyle StoredSameXPixDrawingStyle() const { return FSameXPixDrawingStyle; }
    void SetSameXPixDrawingStyle(TSameXPixDrawingStyle Value);
    // Maps the series' own Y extent onto ARangeMin..ARangeMax.
    void UsePlotRange(double ARangeMax, double ARangeMin);
    bool PlotRanged() const { return FPlotRanged; }
    double PlotScale() const { return FPlotScale; }
    double PlotOffset() const { return FPlotOffset; }

    // ---- axes -------------------------------------------------------------------
    // The Y column's Scale while both columns exist and the series is
    // active, else 1.
    double Scale() const;
    bool FInclUnitsInAxisTitle = true;
    // The title, with " [" + scaled unit + "]" when units are wanted and
    // the Y column has any.
    std::string GetTitleForYAxis() const;
    // Gives the series' extent for the ends of AnAxis that are automatic.
    void OnCalcAxesMinMax(const TChartAxis& AnAxis, double& AnAxisMin, double& AnAxisMax) const;

    // ---- drawn points -------------------------------------------------------------
    // Rebuilds the drawn points when the vitals changed or a rebuild was
    // forced; the chart calls it once its axes are settled.
    void BuildDrawnPoints();
    void ForceRebuild() { FForceVitalsChanged = true; }
    void PrepareForDraw() override { BuildDrawnPoints(); }
    void DrawValues(TChartCanvas& Canvas) override;
    bool GetExtent(double& AMinX, double& AMaxX, double& AMinY, double& AMaxY) const override;

    // Drawing style code (int32), then the base stream form.
    void SaveToStream(TStream& AStream) const override;
    void ReadFromStream(TStream& AStream, bool PreserveTitle) override;

protected:
    bool ThinsAlongX() const override { return FSortedXValues; }

private:
    using TRowVector = std::vector<std::int32_t, TDefaultInitAllocator<std::int32_t>>;

    TFastSeriesVitals CurrentVitals() const;
    void RecalcPlotRange();
    double MapY(double y) const { return FPlotScaled ? (y - FPlotOffset) * FPlotScale : y; }
    void BuildAllPoints();
    template <TSameXPixDrawingStyle Style, bool Contiguous>
    void MergePerPixel(double AxisMin, double AxisMax, int Width);
    void DrawAllValues(TChartCanvas& Canvas);

    TDataColumn* FXCol = nullptr;
    TDataColumn* FYCol = nullptr;
    TGridData* FGridData = nullptr;
    TRowVector FIncludedRows;
    std::int32_t FIncludedRowsCount = 0;
    double FMinX = 0.0, FMaxX = 0.0, FMinY = 0.0, FMaxY = 0.0;
    double FLastX = 0.0;
    bool FSortedXValues = true;
    bool FIncreasingXValues = false;
    bool FDecreasingXValues = false;
    TRowVector FSeriesRowIndexes;
    bool FRowsMerged = false;
    TSameXPixDrawingStyle FSameXPixDrawingStyle = TSameXPixDrawingStyle::sxpdAverage;
    bool FPlotScaled = false;
    double FPlotScale = 1.0;
    double FPlotOffset = 0.0;
    bool FPlotRanged = false;
    double FRangeMin = 0.0;
    double FRangeMax = 0.0;
    TFastSeriesVitals FSeriesVitals;
    bool FForceVitalsChanged = true;
    // The rows of the drawn points: how many there were, and how many
    // leading entries of FIncludedRows still hold them.
    std::int32_t FBuiltRowsCount = 0;
    std::int32_t FKeptRows = 0;
    // Scratch of the drawing, kept between draws.
    std::vector<TChartPoint> FPixelPoints;
    std::vector<TChartPoint> FDashPiece;
    std::vector<TChartPoint> FSymbolPositions;
};

// The curves of a plot window, owned, in drawing order.
class TKColFastLineSeriesList {
public:
    TKColFastLineSeries& Add(std::unique_ptr<TKColFastLineSeries> Series);
    int Count() const { return static_cast<int>(FItems.size()); }
    TKColFastLineSeries& Items(int Index) const;
    int IndexOf(const TKColFastLineSeries* Series) const;
    void Delete(int Index);
    // Hands a series out without freeing it.
    std::unique_ptr<TKColFastLineSeries> Extract(int Index);
    void Insert(int Index, std::unique_ptr<TKColFastLineSeries> Series);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TKColFastLineSeries>> FItems;
};

}  // namespace kelvix
