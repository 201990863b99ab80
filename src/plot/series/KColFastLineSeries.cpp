/*
 * Binds a line curve to an X and a Y column of one document, gathers the rows it draws, and turns
 * them into the points the chart draws. Callers fill the qualifying rows with ResetRowsToPlot
 * followed by AddRowToPlot, which track the X and Y extents and whether X only rises or only
 * falls. BuildDrawnPoints compares the axes, the plotting rectangle and the columns' change counts
 * with those of its last build. When any of them changed, it copies every row or merges the rows
 * that share a pixel column, according to the drawing style. FForceVitalsChanged forces the next
 * rebuild. DrawAllValues maps the points to pixels and draws the line and the symbols. The list
 * class owns its curves in order.
 */
#include "plot/series/KColFastLineSeries.h"

#include <algorithm>
#include <cmath>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"
#include "plot/chart/Chart.h"
#include "plot/series/PolylineDrawing.h"
#include "plot/series/ScaledUnit.h"

namespace kelvix {

namespace {

// Minimum and maximum of Count values, the first already in Lo and Hi.
// Four independent lanes keep the comparisons from waiting on each other.
void RunMinMax(const double* Values, std::int64_t Count, double& Lo, double& Hi)
{
    // Every lane starts from the first value, and k starts at 1 because Values[0] is already in Lo
    // and Hi. Example with Count 7: indexes 1 to 4 go one to each lane, and 5 and 6 go through the
    // tail loop.
    double lo[4] = {Lo, Lo, Lo, Lo};
    double hi[4] = {Hi, Hi, Hi, Hi};
    std::int64_t k = 1;
    for (; k + 4 <= Count; k += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            const double y = Values[k + lane];
            lo[lane] = y < lo[lane] ? y : lo[lane];
            hi[lane] = y > hi[lane] ? y : hi[lane];
        }
    }
    for (; k < Count; ++k) {
        lo[0] = Values[k] < lo[0] ? Values[k] : lo[0];
        hi[0] = Values[k] > hi[0] ? Values[k] : hi[0];
    }
    Lo = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    Hi = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

}  // namespace

// ---- columns ------------------------------------------------------------------

void TKColFastLineSeries::SetXCol(TDataColumn* Value)
{
    if (Value == FXCol) return;
    FXCol = Value;
    // The document follows the new column's owner; setting a column to null leaves FGridData as it
    // was.
    if (Value != nullptr) FGridData = Value->Owner();
    ResetRowsToPlot();
    // Another column may carry the same change count.
    FForceVitalsChanged = true;
}

void TKColFastLineSeries::SetYCol(TDataColumn* Value)
{
    if (Value == FYCol) return;
    FYCol = Value;
    if (Value != nullptr) FGridData = Value->Owner();
    ResetRowsToPlot();
    FForceVitalsChanged = true;
}

void TKColFastLineSeries::SetXYColumns(TDataColumn* AXCol, TDataColumn* AYCol)
{
    // The check runs before either setter, so a failure leaves both columns unchanged.
    if (AXCol != nullptr && AYCol != nullptr && AXCol->Owner() != AYCol->Owner()) {
        throw EAssertionFailed("X and Y columns must come from the same GridData");
    }
    SetXCol(AXCol);
    SetYCol(AYCol);
}

bool TKColFastLineSeries::HasValidXYCols() const
{
    try {
        if (FGridData == nullptr || FXCol == nullptr || FYCol == nullptr) return false;
        const TDataColumns& columns = FGridData->DataColumns();
        // Only columns found at an index above 0 count, and any exception from the lookup counts
        // as invalid.
        return columns.GetColumnIndex(FXCol) > 0 && columns.GetColumnIndex(FYCol) > 0;
    } catch (const std::exception&) {
        return false;
    }
}

TColumnID TKColFastLineSeries::XColID() const { return FXCol != nullptr ? FXCol->ID() : TColumnID{0.0, -1}; }

TColumnID TKColFastLineSeries::YColID() const { return FYCol != nullptr ? FYCol->ID() : TColumnID{0.0, -1}; }

bool TKColFastLineSeries::IsFit() const { return FYCol != nullptr && FYCol->ModelType() == 2; }

// ---- qualifying rows ------------------------------------------------------------

void TKColFastLineSeries::ResetRowsToPlot()
{
    // An empty or one-row list counts as sorted, because neither direction flag is set yet.
    FIncludedRowsCount = 0;
    FSortedXValues = true;
    FIncreasingXValues = false;
    FDecreasingXValues = false;
    // No forced rebuild: refilling the same rows keeps the drawn points
    // (AddRowToPlot and BuildDrawnPoints notice a different list).
    if (FXCol != nullptr && FYCol != nullptr) {
        // The list is sized to the X column's row count, with a negative count taken as 0, so a
        // full refill needs no growth; FKeptRows is clamped so it never exceeds the list.
        FIncludedRows.resize(static_cast<std::size_t>(std::max(FXCol->RowCount(), 0)));
        FKeptRows = std::min(FKeptRows, static_cast<std::int32_t>(FIncludedRows.size()));
    }
}

void TKColFastLineSeries::AddRowToPlot(std::int32_t Row)
{
    KX_ASSERT(FXCol != nullptr && FYCol != nullptr, "Series has no columns");
    KX_ASSERT(Row >= 1 && Row <= FXCol->RowCount() && Row <= FYCol->RowCount(), "Row index out of range");
    // The capacity doubles, and is at least 16 entries.
    if (static_cast<std::size_t>(FIncludedRowsCount) >= FIncludedRows.size()) {
        FIncludedRows.resize(std::max<std::size_t>(FIncludedRows.size() * 2, 16));
    }
    const double x = FXCol->ValuesAsDouble()[static_cast<std::size_t>(Row)];
    const double y = FYCol->ValuesAsDouble()[static_cast<std::size_t>(Row)];
    std::int32_t& slot = FIncludedRows[static_cast<std::size_t>(FIncludedRowsCount)];
    // FKeptRows is the number of leading slots that still match the last build. Example: after a
    // 10-row build, refilling rows 1 to 10 forces nothing. Writing row 12 into slot 3 forces a
    // rebuild and cuts FKeptRows to 3, so every later slot counts as changed.
    if (FIncludedRowsCount >= FKeptRows || slot != Row) {
        FForceVitalsChanged = true;
        FKeptRows = std::min(FKeptRows, FIncludedRowsCount);
    }
    slot = Row;
    if (FIncludedRowsCount == 0) {
        FMinX = FMaxX = x;
        FMinY = FMaxY = y;
    } else {
        FMinX = std::min(FMinX, x);
        FMaxX = std::max(FMaxX, x);
        FMinY = std::min(FMinY, y);
        FMaxY = std::max(FMaxY, y);
        // Equal X values set neither flag. Example: X values 1, 2, 2, 3 stay sorted, but 1, 3, 2
        // set both flags and are unsorted.
        if (x > FLastX) FIncreasingXValues = true;
        if (x < FLastX) FDecreasingXValues = true;
        FSortedXValues = FIncreasingXValues != FDecreasingXValues;
    }
    FLastX = x;
    ++FIncludedRowsCount;
}

void TKColFastLineSeries::Clear()
{
    ResetRowsToPlot();
    TKCustomLineSeries::Clear();
    FRowsMerged = false;
    FForceVitalsChanged = true;
}

std::int32_t TKColFastLineSeries::IncludedRow(std::int32_t Index) const
{
    KX_ASSERT(Index >= 0 && Index < FIncludedRowsCount, "Row index out of range");
    return FIncludedRows[static_cast<std::size_t>(Index)];
}

// The Y extent is reported through MapY, as the drawn Y values are.
double TKColFastLineSeries::MinY() const { return MapY(FMinY); }

double TKColFastLineSeries::MaxY() const { return MapY(FMaxY); }

std::int32_t TKColFastLineSeries::GetPlottedRowFromIndex(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Value index out of range");
    if (FRowsMerged) return FSeriesRowIndexes[static_cast<std::size_t>(Index)];
    return IncludedRow(Index);
}

int TKColFastLineSeries::GetIncludedRowIndexFromPlottedIndex(int Index) const
{
    if (Index < 0 || Index >= Count()) return -1;
    const std::int32_t row = GetPlottedRowFromIndex(Index);
    const auto first = FIncludedRows.begin();
    const auto last = first + FIncludedRowsCount;
    // The binary search relies on the first FIncludedRowsCount rows being in ascending order. The
    // result is -1 when the plotted row is not among them.
    const auto it = std::lower_bound(first, last, row);
    return it != last && *it == row ? static_cast<int>(it - first) : -1;
}

// ---- drawing style and range plotting ----------------------------------------------

TSameXPixDrawingStyle TKColFastLineSeries::SameXPixDrawingStyle() const
{
    // Merging needs X values that never turn back and more than kMinRowsForMerging rows, because
    // MergePerPixel searches the X values by bisection. Otherwise every row is drawn.
    if (FSortedXValues && FIncludedRowsCount > kMinRowsForMerging) return FSameXPixDrawingStyle;
    return TSameXPixDrawingStyle::sxpdAll;
}

void TKColFastLineSeries::SetSameXPixDrawingStyle(TSameXPixDrawingStyle Value)
{
    if (Value == FSameXPixDrawingStyle) return;
    FSameXPixDrawingStyle = Value;
    FForceVitalsChanged = true;
}

void TKColFastLineSeries::UsePlotRange(double ARangeMax, double ARangeMin)
{
    FRangeMin = ARangeMin;
    FRangeMax = ARangeMax;
    FPlotRanged = true;
    FPlotScaled = true;
    RecalcPlotRange();
    FForceVitalsChanged = true;
}

void TKColFastLineSeries::RecalcPlotRange()
{
    // Example: Y spans 10 to 20 and the range is 2 to 4. Then scale = (4 - 2) / (20 - 10) = 0.2
    // and offset = 10 - 2 / 0.2 = 0. A flat curve gets scale and offset 0.
    const double d = FMaxY - FMinY;
    if (d != 0.0) {
        FPlotScale = (FRangeMax - FRangeMin) / d;
        FPlotOffset = FMinY - FRangeMin / FPlotScale;
    } else {
        FPlotScale = 0.0;
        FPlotOffset = 0.0;
    }
}

// ---- axes ------------------------------------------------------------------------------

double TKColFastLineSeries::Scale() const
{
    // The Y column's scale applies only while both columns are set and the curve is active;
    // otherwise the scale is 1.
    return FXCol != nullptr && FYCol != nullptr && Active() ? FYCol->Scale() : 1.0;
}

std::string TKColFastLineSeries::GetTitleForYAxis() const
{
    std::string title = Title;
    if (FInclUnitsInAxisTitle && FYCol != nullptr) {
        const std::string& units = FYCol->Units();
        // "--N/A--" is how a column says it has no units.
        if (!units.empty() && units != "--N/A--") title += " [" + ScaledUnit(units, FYCol->Scale()) + "]";
    }
    return title;
}

void TKColFastLineSeries::OnCalcAxesMinMax(const TChartAxis& AnAxis, double& AnAxisMin, double& AnAxisMax) const
{
    const bool horizontal = AnAxis.Horizontal();
    // Only the automatic ends are replaced. A horizontal axis gets the X extent, any other axis
    // the mapped Y extent.
    if (AnAxis.MinimumIsAutomatic()) AnAxisMin = horizontal ? FMinX : MinY();
    if (AnAxis.MaximumIsAutomatic()) AnAxisMax = horizontal ? FMaxX : MaxY();
}

bool TKColFastLineSeries::GetExtent(double& AMinX, double& AMaxX, double& AMinY, double& AMaxY) const
{
    // With no rows the result is false and the arguments are left untouched.
    if (FIncludedRowsCount == 0) return false;
    AMinX = FMinX;
    AMaxX = FMaxX;
    AMinY = MinY();
    AMaxY = MaxY();
    return true;
}

// ---- building the drawn points ----------------------------------------------------------

TFastSeriesVitals TKColFastLineSeries::CurrentVitals() const
{
    // BuildDrawnPoints checks for a parent chart before calling this. The vitals hold everything
    // that moves the points' pixels or values: the axis limits, the plotting rectangle and both
    // columns' change counts.
    const TChart& chart = *ParentChart();
    TFastSeriesVitals v;
    v.LeftMinimum = chart.LeftAxis().Minimum();
    v.LeftMaximum = chart.LeftAxis().Maximum();
    v.RightMinimum = chart.RightAxis().Minimum();
    v.RightMaximum = chart.RightAxis().Maximum();
    v.BottomMinimum = chart.BottomAxis().Minimum();
    v.BottomMaximum = chart.BottomAxis().Maximum();
    v.ChartRect = chart.ChartRect();
    v.XChangeCount = FXCol != nullptr ? FXCol->ChangeCount() : 0;
    v.YChangeCount = FYCol != nullptr ? FYCol->ChangeCount() : 0;
    return v;
}

void TKColFastLineSeries::BuildDrawnPoints()
{
    if (ParentChart() == nullptr || !Active()) return;
    const TFastSeriesVitals vitals = CurrentVitals();
    // The build is skipped when nothing changed and the row count matches the last build.
    if (!FForceVitalsChanged && vitals == FSeriesVitals && FIncludedRowsCount == FBuiltRowsCount) return;
    FSeriesVitals = vitals;
    FForceVitalsChanged = false;
    FBuiltRowsCount = FIncludedRowsCount;
    // Recording the built count lets a later refill of the same rows be recognised by
    // AddRowToPlot.
    FKeptRows = FIncludedRowsCount;
    // The range is recalculated on each build because FMinY and FMaxY follow the rows.
    if (FPlotRanged) RecalcPlotRange();
    // Fewer than two rows draw no points.
    if (FIncludedRowsCount < 2 || FXCol == nullptr || FYCol == nullptr) {
        SetValueCount(0);
        FRowsMerged = false;
        return;
    }
    const TChartAxis& axis = ParentChart()->BottomAxis();
    const double lo = axis.Minimum();
    const double hi = axis.Maximum();
    const int width = axis.PixelSize();
    // An axis with no pixels or an empty range keeps whatever points were built before. Because
    // the vitals are already stored, nothing is rebuilt until something changes.
    if (width <= 0 || !(hi > lo)) return;

    const TSameXPixDrawingStyle style = SameXPixDrawingStyle();
    if (style == TSameXPixDrawingStyle::sxpdAll) {
        BuildAllPoints();
        return;
    }
    // Qualifying rows are usually every row of a range: then the values are
    // read straight from the columns without the row list.
    const bool contiguous = FIncludedRows[static_cast<std::size_t>(FIncludedRowsCount - 1)] - FIncludedRows[0] == FIncludedRowsCount - 1;
    using enum TSameXPixDrawingStyle;
    // Each style and contiguity pair has its own instantiation, so the per-row branches are fixed
    // at compile time.
    switch (style) {
    case sxpdAverage:
        contiguous ? MergePerPixel<sxpdAverage, true>(lo, hi, width) : MergePerPixel<sxpdAverage, false>(lo, hi, width);
        break;
    case sxpdMinOrMax:
        contiguous ? MergePerPixel<sxpdMinOrMax, true>(lo, hi, width) : MergePerPixel<sxpdMinOrMax, false>(lo, hi, width);
        break;
    case sxpdMinAndMax:
        contiguous ? MergePerPixel<sxpdMinAndMax, true>(lo, hi, width) : MergePerPixel<sxpdMinAndMax, false>(lo, hi, width);
        break;
    case sxpdFirstValue:
        contiguous ? MergePerPixel<sxpdFirstValue, true>(lo, hi, width) : MergePerPixel<sxpdFirstValue, false>(lo, hi, width);
        break;
    default:
        throw Exception("Unimplemented SameXPixDrawingStyle");
    }
}

void TKColFastLineSeries::BuildAllPoints()
{
    const std::int32_t n = FIncludedRowsCount;
    SetValueCount(n);
    const double* xs = FXCol->ValuesAsDouble().data();
    const double* ys = FYCol->ValuesAsDouble().data();
    double* px = XBuffer();
    double* py = YBuffer();
    for (std::int32_t i = 0; i < n; ++i) {
        // The rows keep their list order with no merging, so each plotted index is the index of an
        // included row.
        const auto row = static_cast<std::size_t>(FIncludedRows[static_cast<std::size_t>(i)]);
        px[i] = xs[row];
        py[i] = MapY(ys[row]);
    }
    FRowsMerged = false;
}

template <TSameXPixDrawingStyle Style, bool Contiguous>
void TKColFastLineSeries::MergePerPixel(double AxisMin, double AxisMax, int Width)
{
    using enum TSameXPixDrawingStyle;
    const std::int32_t* rows = FIncludedRows.data();
    const std::int64_t n = FIncludedRowsCount;
    const std::int32_t base = rows[0];
    const double* xs = FXCol->ValuesAsDouble().data();
    const double* ys = FYCol->ValuesAsDouble().data();
    auto rowAt = [&](std::int64_t k) -> std::int32_t {
        if constexpr (Contiguous) return static_cast<std::int32_t>(base + k);
        else return rows[k];
    };
    auto xAt = [&](std::int64_t k) { return xs[rowAt(k)]; };
    auto yAt = [&](std::int64_t k) { return ys[rowAt(k)]; };
    const double span = AxisMax - AxisMin;
    const double w = Width;
    // The pixel column of x, kept as a double: far-off values stay exact
    // enough to compare and never overflow an integer.
    auto pix = [&](double x) { return std::trunc((x - AxisMin) * w / span); };
    const bool increasing = FIncreasingXValues;
    // This tests for being past the far end of the axis in the direction X runs.
    auto beyond = [&](double x) { return increasing ? x > AxisMax : x < AxisMin; };

    // Start one row before the visible range: the rows before it are found
    // by binary search over the sorted X values. Decreasing X values enter
    // the range at its maximum.
    std::int64_t lead = 0;
    {
        std::int64_t a = 0, b = n;  // first index not before the range
        while (a < b) {
            const std::int64_t mid = a + (b - a) / 2;
            const double x = xAt(mid);
            // Example: with increasing X values 0, 1, 2, 3, 4 and AxisMin 2.5, a ends at 3 and i
            // starts at 2, so the line enters the range from outside.
            if (increasing ? x < AxisMin : x > AxisMax) a = mid + 1;
            else b = mid;
        }
        lead = a;
    }
    std::int64_t i = lead > 0 ? lead - 1 : 0;

    const std::size_t perRun = Style == sxpdMinAndMax ? 2 : 1;
    // This reserves one point per pixel column (two for min-and-max) plus two more for the rows
    // just outside each end. Example: a width of 100 with sxpdMinAndMax reserves 2 * 102 = 204.
    const std::size_t wanted = perRun * (static_cast<std::size_t>(Width) + 2);
    ReserveValues(wanted);
    // The row indexes are sized to the value capacity so each point can record its row.
    if (FSeriesRowIndexes.size() < ValueCapacity()) FSeriesRowIndexes.resize(ValueCapacity());
    double* px = XBuffer();
    double* py = YBuffer();
    std::int32_t* pr = FSeriesRowIndexes.data();
    std::size_t capacity = ValueCapacity();
    std::size_t count = 0;
    auto emit = [&](double x, double y, std::int32_t row) {
        if (count == capacity) {
            // After growing, the buffer pointers and the capacity are read again, so writes go to
            // the grown buffers.
            ReserveValues(capacity * 2);
            FSeriesRowIndexes.resize(ValueCapacity());
            px = XBuffer();
            py = YBuffer();
            pr = FSeriesRowIndexes.data();
            capacity = ValueCapacity();
        }
        px[count] = x;
        py[count] = MapY(y);
        pr[count] = row;
        ++count;
    };

    bool nextIsMinimum = true;
    while (i < n) {
        const double p = pix(xAt(i));
        // The run of rows on pixel p ends at j: gallop, then bisect (the
        // pixel of sorted X values never turns back).
        std::int64_t inside = i;
        std::int64_t step = 1;
        std::int64_t probe = i + 1;
        // Example: for a run of rows i to i+5, the probes at i+1, i+2 and i+4 land inside and i+8
        // lands outside. Bisecting then tests i+6 (outside) and i+5 (inside), giving j = i+6.
        while (probe < n && pix(xAt(probe)) == p) {
            inside = probe;
            step *= 2;
            probe = i + step;
        }
        std::int64_t outside = std::min(probe, n);
        while (outside - inside > 1) {
            const std::int64_t mid = inside + (outside - inside) / 2;
            if (pix(xAt(mid)) == p) inside = mid;
            else outside = mid;
        }
        const std::int64_t j = outside;
        // The merged point sits at the X of the run's last row and records that row, which
        // GetPlottedRowFromIndex then returns.
        const std::int32_t lastRow = rowAt(j - 1);
        const double lastX = xs[lastRow];

        if constexpr (Style == sxpdFirstValue) {
            // This style keeps the Y of the run's first row.
            emit(lastX, yAt(i), lastRow);
        } else if constexpr (Style == sxpdAverage) {
            double sum = yAt(i);
            for (std::int64_t k = i + 1; k < j; ++k) sum += yAt(k);
            emit(lastX, sum / static_cast<double>(j - i), lastRow);
        } else {
            double lo = yAt(i);
            double hi = lo;
            if constexpr (Contiguous) {
                RunMinMax(ys + base + i, j - i, lo, hi);
            } else {
                for (std::int64_t k = i + 1; k < j; ++k) {
                    const double y = yAt(k);
                    lo = y < lo ? y : lo;
                    hi = y > hi ? y : hi;
                }
            }
            // Both points share one X, which draws a vertical stroke over the pixel column.
            if constexpr (Style == sxpdMinAndMax) {
                emit(lastX, lo, lastRow);
                emit(lastX, hi, lastRow);
            } else {
                // Successive pixel columns alternate between minimum and maximum, starting with
                // the minimum.
                emit(lastX, nextIsMinimum ? lo : hi, lastRow);
                nextIsMinimum = !nextIsMinimum;
            }
        }
        // A row on another pixel arrived: past the visible range, stop.
        if (j < n && beyond(lastX)) break;
        i = j;
    }
    SetValueCount(static_cast<int>(count));
    // With rows merged, plotted indexes map through FSeriesRowIndexes rather than through the
    // included rows.
    FRowsMerged = true;
}

// ---- drawing ------------------------------------------------------------------------------

void TKColFastLineSeries::DrawValues(TChartCanvas& Canvas)
{
    if (ParentChart() == nullptr) return;
    BeforeDrawValues();
    // Any exception while drawing is swallowed, and AfterDrawValues still pairs with
    // BeforeDrawValues.
    try {
        DrawAllValues(Canvas);
    } catch (const std::exception&) {
        // Not shown: the next draw builds the points afresh.
        FForceVitalsChanged = true;
    }
    AfterDrawValues();
}

void TKColFastLineSeries::DrawAllValues(TChartCanvas& Canvas)
{
    TChartAxis& horiz = *GetHorizAxis();
    TChartAxis& vert = *GetVertAxis();
    for (TChartAxis* axis : {&horiz, &vert}) {
        // Either axis having zero pixel length draws nothing.
        if (axis->PosOfMinimum() == axis->PosOfMaximum()) return;
    }
    // A logarithmic axis cannot show values from zero down: it turns linear.
    for (TChartAxis* axis : {&horiz, &vert}) {
        // This turns the axis's own Logarithmic flag off, and it stays off after this draw.
        if (axis->Logarithmic && axis->Minimum() <= 0.0) axis->Logarithmic = false;
    }
    const int n = Count();
    FPixelPoints.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        FPixelPoints[static_cast<std::size_t>(i)] = {horiz.CalcPosValue(XValue(i)), vert.CalcPosValue(YValue(i))};
    }
    if (n == 0) return;

    if (LinePen.Visible && LinePen.Style != TPenStyle::psClear) {
        TChartPen pen = LinePen;
        // The line takes the curve's Color, not the pen's color.
        pen.Color = Color;
        TDashPattern pattern;
        // Styles with a dash pattern are drawn piece by piece with a solid pen; the others are
        // left to the canvas.
        if (DashPatternFor(LinePen.Style, LinePen.Width, pattern)) {
            pen.Style = TPenStyle::psSolid;
            Canvas.SetPen(pen);
            DrawDashedPolyline(Canvas, FPixelPoints, pattern, FDashPiece);
        } else {
            Canvas.SetPen(pen);
            Canvas.Polyline(FPixelPoints);
        }
    }

    // A negative FSymbolCount hides the symbols, zero puts one at every point, and a positive
    // count spreads that many along the line.
    if (Pointer.Visible && Pointer.Style != TSeriesPointerStyle::psNothing && FSymbolCount >= 0) {
        const TChartBrush fill{Color, Pointer.Brush.Style};
        const std::vector<TChartPoint>* at = &FPixelPoints;
        if (FSymbolCount > 0) {
            SymbolPositionsAlongPolyline(FPixelPoints, FSymbolCount, horiz.PixelSize(), FSymbolPositions);
            at = &FSymbolPositions;
        }
        for (const TChartPoint& p : *at) {
            DrawPointerShape(Canvas, Pointer.Style, p.X, p.Y, Pointer.HorizSize, Pointer.VertSize, Pointer.Pen, fill);
        }
    }
}

// ---- stream ---------------------------------------------------------------------------------

void TKColFastLineSeries::SaveToStream(TStream& AStream) const
{
    // The drawing style comes before the base series data. ReadFromStream reads them in the same
    // order and goes through the setter, so a changed style forces a rebuild.
    WriteInteger(DrawingStyleToCode(FSameXPixDrawingStyle), AStream);
    TKCustomLineSeries::SaveToStream(AStream);
}

void TKColFastLineSeries::ReadFromStream(TStream& AStream, bool PreserveTitle)
{
    SetSameXPixDrawingStyle(DrawingStyleFromCode(ReadInteger(AStream)));
    TKCustomLineSeries::ReadFromStream(AStream, PreserveTitle);
}

// ---- TKColFastLineSeriesList -------------------------------------------------------------

TKColFastLineSeries& TKColFastLineSeriesList::Add(std::unique_ptr<TKColFastLineSeries> Series)
{
    // The list owns the curve and returns a reference to it.
    KX_ASSERT(Series != nullptr, "Series must exist");
    FItems.push_back(std::move(Series));
    return *FItems.back();
}

TKColFastLineSeries& TKColFastLineSeriesList::Items(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Series index out of range");
    return *FItems[static_cast<std::size_t>(Index)];
}

int TKColFastLineSeriesList::IndexOf(const TKColFastLineSeries* Series) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[static_cast<std::size_t>(i)].get() == Series) return i;
    }
    return -1;
}

// The curve is taken out of the list and destroyed.
void TKColFastLineSeriesList::Delete(int Index) { Extract(Index).reset(); }

std::unique_ptr<TKColFastLineSeries> TKColFastLineSeriesList::Extract(int Index)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Series index out of range");
    auto item = std::move(FItems[static_cast<std::size_t>(Index)]);
    // Later curves move down one index.
    FItems.erase(FItems.begin() + Index);
    return item;
}

void TKColFastLineSeriesList::Insert(int Index, std::unique_ptr<TKColFastLineSeries> Series)
{
    // An Index equal to Count appends.
    KX_ASSERT(Index >= 0 && Index <= Count(), "Series index out of range");
    KX_ASSERT(Series != nullptr, "Series must exist");
    FItems.insert(FItems.begin() + Index, std::move(Series));
}

}  // namespace kelvix
