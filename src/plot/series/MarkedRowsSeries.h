#pragma once
// Arrows at the marked rows of a document, running down the full height of
// the vertical axis that the chart's first series uses.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plot/chart/ArrowSeries.h"

namespace kelvix {

class TChart;
class TDataColumn;
class TGridData;

inline constexpr int kMarkedRowsSeriesTag = -1333;

class TMarkedRowsSeries {
public:
    // OnClick receives clicks on the arrows (the plot window's handler).
    explicit TMarkedRowsSeries(std::function<void(TChartSeries& Sender, int ValueIndex)> OnClick = {});
    TMarkedRowsSeries(const TMarkedRowsSeries&) = delete;
    TMarkedRowsSeries& operator=(const TMarkedRowsSeries&) = delete;

    TArrowSeries& ArrowSeries() const { return *FArrowSeries; }
    TChart* ParentChart() const { return FParentChart; }
    void SetParentChart(TChart* AChart);

    // Shown arrows are first fitted to the axes.
    void SetVisible(bool Value);
    bool GetVisible() const { return FArrowSeries->Active(); }
    void SetCursor(TChartCursor Value) { FArrowSeries->Cursor = Value; }
    TChartCursor GetCursor() const { return FArrowSeries->Cursor; }

    // One arrow per data row in FirstRow..LastRow that is marked and has a
    // value in XCol, at that value; the rows are recorded.
    void SetMarkedRows(TGridData& GridData, const TDataColumn& XCol, std::int32_t FirstRow, std::int32_t LastRow);
    TGridData* GridData() const { return FGridData; }
    void SetXindexToDataRowLength(int NewLength) { FXIndexToDataRow.resize(static_cast<std::size_t>(std::max(NewLength, 0)), 0); }
    // The data row of an arrow.
    std::int32_t DataRow(int ArrowIndex) const;

    // Puts the arrows on the axis of the chart's first other series on the
    // left or right axis, from its maximum down to its minimum; hides them
    // when no series is on either axis.
    void RescaleArrows();

private:
    // False when there is no series to follow.
    bool FitArrowsToAxis();

    std::unique_ptr<TArrowSeries> FArrowSeries;
    TChart* FParentChart = nullptr;
    std::vector<std::int32_t> FXIndexToDataRow;
    TGridData* FGridData = nullptr;
};

}  // namespace kelvix
