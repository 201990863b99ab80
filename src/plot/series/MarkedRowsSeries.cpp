/*
 * Keeps an owned arrow series that marks data rows along X, with a parallel list from arrow index
 * to data row. SetMarkedRows rebuilds arrows and list together. RescaleArrows then stretches each
 * arrow over the vertical axis of another series in the same chart, and without such a series the
 * arrows are hidden. The arrow series starts inactive and only SetVisible(true) can turn it on.
 */
#include "plot/series/MarkedRowsSeries.h"

#include <algorithm>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/chart/Chart.h"

namespace kelvix {

TMarkedRowsSeries::TMarkedRowsSeries(std::function<void(TChartSeries& Sender, int ValueIndex)> OnClick)
    : FArrowSeries(std::make_unique<TArrowSeries>())
{
    TArrowSeries& s = *FArrowSeries;
    s.Tag = kMarkedRowsSeriesTag;
    s.Title = "Marked Rows";
    s.ShowInLegend = false;
    s.SetVertAxis(TVertAxis::aLeftAxis);
    s.ArrowHeight = 5;
    s.ArrowWidth = 2;
    s.Color = RGBColor(0, 255, 0);
    s.XValuesDateTime = false;
    s.YValuesDateTime = false;
    s.MarksVisible = false;
    s.SetActive(false);
    s.OnClick = std::move(OnClick);
}

void TMarkedRowsSeries::SetParentChart(TChart* AChart)
{
    FParentChart = AChart;
    FArrowSeries->SetParentChart(AChart);
}

void TMarkedRowsSeries::SetVisible(bool Value)
{
    // Without a series to follow, the arrows stay hidden.
    FArrowSeries->SetActive(Value && FitArrowsToAxis());
}

void TMarkedRowsSeries::SetMarkedRows(TGridData& GridData, const TDataColumn& XCol, std::int32_t FirstRow, std::int32_t LastRow)
{
    FGridData = &GridData;
    FArrowSeries->Clear();
    FXIndexToDataRow.clear();
    const TDataColumns& columns = GridData.DataColumns();
    // Rows are counted from 1, and the last row is clipped to both the document's and the column's
    // row count.
    const std::int32_t first = std::max(FirstRow, 1);
    const std::int32_t last = std::min({LastRow, columns.RowCount(), XCol.RowCount()});
    for (std::int32_t row = first; row <= last; ++row) {
        if (!columns.GetMarked(row) || !XCol.GetHasValue(row)) continue;
        const double x = XCol.GetValueAsDouble(row);
        // Y is left at 0 here; the fitting sets the real ends.
        FArrowSeries->AddArrow(x, 0.0, x, 0.0);
        FXIndexToDataRow.push_back(row);
    }
    RescaleArrows();
}

std::int32_t TMarkedRowsSeries::DataRow(int ArrowIndex) const
{
    KX_ASSERT(ArrowIndex >= 0 && static_cast<std::size_t>(ArrowIndex) < FXIndexToDataRow.size(), "Arrow index out of range");
    return FXIndexToDataRow[static_cast<std::size_t>(ArrowIndex)];
}

void TMarkedRowsSeries::RescaleArrows()
{
    // Only hides the arrows; showing them again is left to SetVisible.
    if (!FitArrowsToAxis()) FArrowSeries->SetActive(false);
}

bool TMarkedRowsSeries::FitArrowsToAxis()
{
    if (FParentChart == nullptr) return false;
    const TChartSeries* reference = nullptr;
    for (int i = 0; i < FParentChart->SeriesCount() && reference == nullptr; ++i) {
        const TChartSeries& s = FParentChart->Series(i);
        // The reference is the chart's first series other than the arrows themselves.
        if (&s != FArrowSeries.get()) reference = &s;
    }
    if (reference == nullptr) return false;
    FArrowSeries->SetVertAxis(reference->VertAxis());
    const TChartAxis& axis = *FArrowSeries->GetVertAxis();
    for (int i = 0; i < FArrowSeries->Count(); ++i) {
        TChartArrow a = FArrowSeries->Arrow(i);
        // Each arrow runs from the axis maximum down to its minimum, spanning the full height.
        a.StartY = axis.Maximum();
        a.EndY = axis.Minimum();
        FArrowSeries->SetArrow(i, a);
    }
    return true;
}

}  // namespace kelvix
