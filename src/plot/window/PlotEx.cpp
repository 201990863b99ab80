/*
 * Drives a plot window's chart from document columns. Each TKColFastLineSeries curve pairs an X
 * and a Y column; adding, deleting and refilling go through the curve list, recompute the
 * automatic axis captions, re-sort the curves and end in Redraw, which UpdateForm holds back so
 * one refresh costs one repaint. The chart calls back through hooks set in the constructor for
 * axis ranges, time-format increments, labels and the shade drawing; the destructor clears them
 * because the chart lives longer. UpdateCursorActions turns the mouse mode into click handlers and
 * tool-bar state, and a lower chart fits polynomials to a stretch of a curve to estimate noise.
 */
#include "plot/window/PlotEx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "core/base/Clock.h"
#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/undo/Undo.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "model/fitting/PolyFit.h"
#include "plot/appearance/DefaultAppearance.h"
#include "plot/window/OffsetFnDOperation.h"
#include "plot/window/TimeAxis.h"

namespace kelvix {

namespace {

// Marks a Y readout for an axis that carries no curve, so its status text is not updated.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every assertion message from this file ends with the window's tag.
[[noreturn]] void PlotExAssertion(const std::string& Text) { throw EAssertionFailed(Text + " (FPlotEx)"); }

std::string GeneralText(double Value, int Digits) { return FloatToStrGeneral(Value, Digits, UserLocale().DecimalSeparator()); }

// A running minimum and maximum that stays undefined until a pair without NaN arrives, so no data
// gives no extent.
struct TExtent {
    bool Defined = false;
    double Lo = 0.0, Hi = 0.0;
    void Widen(double a, double b)
    {
        // A NaN at either end drops the whole pair.
        if (std::isnan(a) || std::isnan(b)) return;
        if (!Defined) {
            Lo = a;
            Hi = b;
            Defined = true;
        } else {
            Lo = std::min(Lo, a);
            Hi = std::max(Hi, b);
        }
    }
};

int UpperFirst(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Compares upper-cased bytes, then puts the shorter text first: "ab" sorts before "AB1", and "ab"
// equals "AB".
int CompareTextInsensitive(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = UpperFirst(a[i]);
        const int cb = UpperFirst(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// F and D identities of one kind sort by overtone: the shorter one first.
int CompareModelingIDs(const std::string& a, const std::string& b)
{
    // Same letter F or D: shorter first, so F3 sorts before F11 even though "F11" is smaller as
    // text; equal lengths compare as text.
    if (!a.empty() && !b.empty() && a[0] == b[0] && (a[0] == 'F' || a[0] == 'D')) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    return CompareTextInsensitive(a, b);
}

}  // namespace

TPlotExDefaults& PlotExDefaults()
{
    // One set of defaults shared by every plot created afterwards.
    static TPlotExDefaults defaults;
    return defaults;
}

double PolyResidualStdDev(TPolyFit& PolyFit, const std::vector<double>& X, const std::vector<double>& Y, int TermCount,
                          std::vector<double>* Fitted)
{
    // Fits a polynomial through all points and returns the sample standard deviation of the
    // residuals about their mean, with n - 1 below the line.
    const int n = static_cast<int>(X.size());
    TDoubleArray coeffs(static_cast<std::size_t>(std::max(TermCount, 0)), 0.0);
    double correl = 0.0;
    PolyFit.Fit(X, Y, 0, n - 1, correl, coeffs);
    std::vector<double> residuals(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double f = TPolyFit::CalcY(coeffs, X[static_cast<std::size_t>(i)]);
        // Fitted values are appended, not cleared first, one per point in X order.
        if (Fitted != nullptr) Fitted->push_back(f);
        residuals[static_cast<std::size_t>(i)] = Y[static_cast<std::size_t>(i)] - f;
        sum += residuals[static_cast<std::size_t>(i)];
    }
    const double mean = sum / n;
    double squares = 0.0;
    for (const double r : residuals) squares += (r - mean) * (r - mean);
    return std::sqrt(squares / (n - 1));
}

// ---- construction -----------------------------------------------------------------------------

TPlotEx::TPlotEx(TChart& Chart)
    : TPlotExModel(Chart),
      FlsMeas(std::make_unique<TKCustomLineSeries>()),
      FlsFit(std::make_unique<TKCustomLineSeries>()),
      FPolyReg(std::make_unique<TPolyFit>())
{
    // A new plot takes the time format and title style from the shared defaults.
    FUseTimeFormatForXAxis = PlotExDefaults().UseTimeFormatForXAxis;
    FUseColNameAsAxisTitle = PlotExDefaults().UseColNameAsAxisTitle;
    // The chart asks this plot for every axis range and lets it draw the shades before the series.
    Chart.OnGetAxisMinMax = [this](TChartAxis& Axis, double& Min, double& Max) { OnCalcAxesMinMax(Axis, Min, Max); };
    Chart.OnBeforeDrawSeries = [this](TChartCanvas& Canvas) { BeforeDrawSeries(Canvas); };
    Chart.BottomAxis().OnGetIncrement = [this](const TChartAxis&, double Increment) {
        return BottomAxisIncrement(this->Chart().BottomAxis(), Increment, false);
    };
    for (TChartAxis* axis : {&Chart.BottomAxis(), &Chart.LeftAxis(), &Chart.RightAxis()}) {
        axis->OnGetLabel = [this](const TChartAxis& Axis, double Value, std::string& Text) { AxisLabel(Axis, Value, Text); };
    }
    // Clicking an arrow of the marked rows unmarks that row, but only in mark mode.
    FMarkedRowsSeries.ArrowSeries().OnClick = [this](TChartSeries&, int ArrowIndex) { MarkedRowsSeriesClick(ArrowIndex); };
    FMarkedRowsSeries.SetVisible(false);

    FlsMeas->Color = clGreen;
    FlsMeas->Pointer.Visible = false;
    FlsFit->Title = "PolyFit";
    // The noise curves belong to the lower chart only.
    FlsMeas->SetParentChart(&FStdDevChart);
    FlsFit->SetParentChart(&FStdDevChart);
    FStdDevChart.BottomAxis().OnGetIncrement = [this](const TChartAxis&, double Increment) {
        return BottomAxisIncrement(FStdDevChart.BottomAxis(), Increment, true);
    };
    for (TChartAxis* axis : {&FStdDevChart.BottomAxis(), &FStdDevChart.LeftAxis(), &FStdDevChart.RightAxis()}) {
        axis->OnGetLabel = [this](const TChartAxis& Axis, double Value, std::string& Text) { AxisLabel(Axis, Value, Text); };
    }
    for (TChartAxis* axis : {&Chart.BottomAxis(), &Chart.LeftAxis(), &Chart.RightAxis()}) {
        // Leaves 2% of room at each end of every axis of the plot chart.
        axis->StartPosition = 2.0;
        axis->EndPosition = 98.0;
    }
    // Stores the chart's starting appearance so the editors have a base to work from.
    TakeChartAppearance(Chart, FChartAppearance);
    UpdateCursorActions();
}

TPlotEx::~TPlotEx()
{
    // The chart outlives the window; its hooks must not call back into it.
    TChart& chart = Chart();
    chart.OnGetAxisMinMax = nullptr;
    chart.OnBeforeDrawSeries = nullptr;
    for (TChartAxis* axis : {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis()}) {
        axis->OnGetIncrement = nullptr;
        axis->OnGetLabel = nullptr;
    }
    FMarkedRowsSeries.ArrowSeries().OnClick = nullptr;
    // The event series is cleared from the chart before it is freed.
    if (FLiqHndlrEventSeries != nullptr) FLiqHndlrEventSeries->Clear();
    FLiqHndlrEventSeries.reset();
    // Removes every curve so none is left on the chart.
    Clear();
}

// ---- curves ----------------------------------------------------------------------------------------

void TPlotEx::BindCurve(TKColFastLineSeries& Curve)
{
    // Curves read from a stream need this as well, so ReadPlotDataFromStream calls it for each
    // one.
    Curve.OnClick = [this](TChartSeries& Sender, int ValueIndex) { ColSeriesClick(Sender, ValueIndex); };
}

TKColFastLineSeries& TPlotEx::AddColSeries(TDataColumn* XCol, TDataColumn* YCol, TChartAxis* CustomVertAxis,
                                           const std::string& ATitle, TPlotVertAxis VertAxis)
{
    if (XCol == nullptr) PlotExAssertion("Must have a valid X column");
    if (YCol == nullptr) PlotExAssertion("Must have a valid Y column");
    // Both columns must come from one data window, since a curve reads the rows of one document.
    if (XCol->Owner() != YCol->Owner()) PlotExAssertion("X and Y columns must come from the same data window");
    if (VertAxis == TPlotVertAxis::aCustomVertAxis && CustomVertAxis == nullptr)
        PlotExAssertion("CustomVertAxis must be defined if custom vertical axis");
    // The chart has two vertical axes; a custom one must be one of them.
    TVertAxis axis = TVertAxis::aLeftAxis;
    switch (VertAxis) {
    case TPlotVertAxis::aLeftAxis:
        axis = TVertAxis::aLeftAxis;
        break;
    case TPlotVertAxis::aRightAxis:
        axis = TVertAxis::aRightAxis;
        break;
    case TPlotVertAxis::aCustomVertAxis:
        if (CustomVertAxis == &Chart().LeftAxis()) {
            axis = TVertAxis::aLeftAxis;
        } else if (CustomVertAxis == &Chart().RightAxis()) {
            axis = TVertAxis::aRightAxis;
        } else {
            throw Exception("Unimplemented vertical axis");
        }
        break;
    default:
        throw Exception("Unimplemented vertical axis");
    }

    // Adding an existing X/Y pair again updates that curve in place; a new curve gets the next add
    // number, which orders the curves when auto-sorting is off.
    const int index = GetColSeriesItemIndexFromCols(*XCol, *YCol);
    TKColFastLineSeries* curve = nullptr;
    if (index >= 0) {
        curve = &FColSeriesList.Items(index);
    } else {
        curve = &FColSeriesList.Add(std::make_unique<TKColFastLineSeries>());
        curve->FListIndex = ++FSeriesAddCounter;
        curve->SetParentChart(&Chart());
    }
    // The old axis is kept so a curve moved from Y1 to Y2 also refreshes the title of the axis it
    // left.
    const TVertAxis oldAxis = curve->VertAxis();
    curve->SetXCol(XCol);
    curve->Title = ATitle.empty() ? YCol->Name() : ATitle;
    curve->SetActive(true);
    BindCurve(*curve);
    curve->SetYCol(YCol);
    curve->SetVertAxis(axis);
    curve->SetSameXPixDrawingStyle(FSameXPixDrawingStyle);
    // Ends with a full recompute in this order: captions, document list, the curve's rows, curve
    // order, then the mouse state.
    SetAxisCaption(TAxisKind::akBottom, {});
    RefreshAutoTitles(axis);
    if (index >= 0 && oldAxis != axis) RefreshAutoTitles(oldAxis);
    UpdateGridDataList();
    RecalculateColSeries(*curve);
    UpdateEnabledSeriesOrder();
    FModified = true;
    UpdateCursorActions();
    Redraw();
    return *curve;
}

void TPlotEx::Delete(int Index)
{
    // Removes one curve by list position and leaves captions as they are; the column-pair overload
    // also refreshes them.
    KX_ASSERT(Index >= 0 && Index < FColSeriesList.Count(), "Series index out of range");
    DeleteCurve(Index);
    // Keeps the range-plotting reference index inside the shrunk list.
    if (FColSeriesUsedForRangePlotting >= FColSeriesList.Count()) FColSeriesUsedForRangePlotting = 0;
    Redraw();
}

void TPlotEx::Delete(const TDataColumn& XCol, const TDataColumn& YCol)
{
    const int index = GetColSeriesItemIndexFromCols(XCol, YCol);
    // A pair that is not plotted is ignored.
    if (index < 0) return;
    const TVertAxis axis = FColSeriesList.Items(index).VertAxis();
    Delete(index);
    SetAxisCaption(TAxisKind::akBottom, {});
    RefreshAutoTitles(axis);
    UpdateCursorActions();
}

void TPlotEx::Clear()
{
    while (FColSeriesList.Count() > 0) DeleteCurve(FColSeriesList.Count() - 1);
    FGridDataList.clear();
    FColSeriesUsedForRangePlotting = 0;
}

TKColFastLineSeries* TPlotEx::GetLineSeriesFromCols(const TDataColumn& XCol, const TDataColumn& YCol) const
{
    const int index = GetColSeriesItemIndexFromCols(XCol, YCol);
    return index >= 0 ? &FColSeriesList.Items(index) : nullptr;
}

TKColFastLineSeries* TPlotEx::GetColSeriesFromColumn(const TDataColumn& ADataColumn) const
{
    // The first curve, in list order, that uses the column as X or as Y.
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        if (curve.XCol() == &ADataColumn || curve.YCol() == &ADataColumn) return &curve;
    }
    return nullptr;
}

int TPlotEx::GetSeriesIndex(const TChartSeries* ASeries) const
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        if (&FColSeriesList.Items(i) == ASeries) return i;
    }
    return -1;
}

TDataColumn* TPlotEx::GetXCol(int Index) const { return FColSeriesList.Items(Index).XCol(); }

TDataColumn* TPlotEx::GetYCol(int Index) const { return FColSeriesList.Items(Index).YCol(); }

void TPlotEx::SetXCol(int Index, TDataColumn* DataColumn)
{
    TKColFastLineSeries& curve = FColSeriesList.Items(Index);
    // A null column or the same column does nothing, not even a redraw.
    if (DataColumn == nullptr || curve.XColID().IsIdentical(DataColumn->ID())) return;
    curve.SetXCol(DataColumn);
    UpdateGridDataList();
    RecalculateColSeries(curve);
    Redraw();
}

void TPlotEx::SetYCol(int Index, TDataColumn* DataColumn)
{
    TKColFastLineSeries& curve = FColSeriesList.Items(Index);
    if (DataColumn == nullptr || curve.YColID().IsIdentical(DataColumn->ID())) return;
    curve.SetYCol(DataColumn);
    UpdateGridDataList();
    RecalculateColSeries(curve);
    Redraw();
}

TGridData* TPlotEx::GetGridData(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < GridDataCount(), "Data index out of range");
    return FGridDataList[static_cast<std::size_t>(Index)];
}

int TPlotEx::GridDataIndex(const TGridData* GridData) const
{
    const auto it = std::find(FGridDataList.begin(), FGridDataList.end(), GridData);
    // -1 when the document is not among the plotted ones.
    return it == FGridDataList.end() ? -1 : static_cast<int>(it - FGridDataList.begin());
}

TGridData* TPlotEx::GridDataFromSeriesIndex(int SeriesIndex) const { return FColSeriesList.Items(SeriesIndex).GridData(); }

bool TPlotEx::SeriesIncludeRow(std::int32_t Row) const
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        const TKColFastLineSeries& curve = FColSeriesList.Items(i);
        for (int v = 0; v < curve.Count(); ++v) {
            // Looks through every plotted value of every curve; the cost grows with the total
            // number of points.
            if (curve.GetPlottedRowFromIndex(v) == Row) return true;
        }
    }
    return false;
}

std::int32_t TPlotEx::GetRowFromSeriesItem(const TKColFastLineSeries& AColSeries, int XIndex, bool /*IsFitSeries*/) const
{
    return AColSeries.GetPlottedRowFromIndex(XIndex);
}

// ---- default appearances ---------------------------------------------------------------------------

void TPlotEx::SetColSeriesPropsFromColModelType(TKColFastLineSeries& ColSeries)
{
    // The shared settings pick the curve's look from its column's model type; the list is passed
    // so other curves can be taken into account.
    kelvix::SetColSeriesPropsFromColModelType(FColSeriesSettings, FColSeriesList, ColSeries);
    Redraw();
}

int TPlotEx::ResModelPropsCount(const TResColModelInfo& ResModelProps) const
{
    return kelvix::ResModelPropsCount(FColSeriesList, ResModelProps);
}

void TPlotEx::ApplyCurrentSeriesPropertiesToTemplateSeries()
{
    // Copies the looks of the plotted curves into the template settings, then refreshes without
    // marking the plot modified.
    FColSeriesSettings.GetSettingsFromPlottedSeries(Chart());
    UpdateForm(false);
}

// ---- refresh ----------------------------------------------------------------------------------------

void TPlotEx::RecalculateColSeries(TKColFastLineSeries& ColSeries, bool RecalculateNormalSeries, bool RecalculateFitSeries)
{
    // A curve missing a column or a document keeps its old values.
    if (ColSeries.XCol() == nullptr || ColSeries.YCol() == nullptr || ColSeries.GridData() == nullptr) return;
    const bool fit = ColSeries.IsFit();
    // Example: a fit curve with RecalculateFitSeries false is skipped, so normal curves can be
    // refilled without touching fits.
    if ((fit && !RecalculateFitSeries) || (!fit && !RecalculateNormalSeries)) return;
    FillRowsToPlot(ColSeries);
}

void TPlotEx::RecalculateAllNormalColSeries()
{
    // Normal curves only; fit curves keep their values.
    for (int i = 0; i < FColSeriesList.Count(); ++i) RecalculateColSeries(FColSeriesList.Items(i), true, false);
    Redraw();
}

void TPlotEx::RecalculateAllFitColSeries()
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) RecalculateColSeries(FColSeriesList.Items(i), false, true);
    Redraw();
}

void TPlotEx::DeleteInvalidCurves()
{
    bool deleted = false;
    // Goes backwards so a deletion does not shift the indices still to visit.
    for (int i = FColSeriesList.Count(); i-- > 0;) {
        if (!FColSeriesList.Items(i).HasValidXYCols()) {
            FColSeriesList.Delete(i);
            deleted = true;
        }
    }
    // The document list is rebuilt even when nothing was deleted.
    UpdateGridDataList();
    if (deleted) {
        if (FColSeriesUsedForRangePlotting >= FColSeriesList.Count()) FColSeriesUsedForRangePlotting = 0;
        SetAxisCaption(TAxisKind::akBottom, {});
        RefreshAutoTitles(TVertAxis::aLeftAxis);
        RefreshAutoTitles(TVertAxis::aRightAxis);
    }
}

void TPlotEx::RefillAll()
{
    // Curves that lost a column are dropped first, so no refill reads a deleted column.
    DeleteInvalidCurves();
    for (int i = 0; i < FColSeriesList.Count(); ++i) RecalculateColSeries(FColSeriesList.Items(i), true, true);
    // Records the refill time and, for each document, the deletion time seen now; DeletionsPending
    // compares against both.
    FLastRowColUpdateTime = Clock().Now();
    FSeenDeleteTimes.clear();
    for (const TGridData* doc : FGridDataList) FSeenDeleteTimes.emplace_back(doc, doc->LastRowColDeleteTime());
}

void TPlotEx::Redraw()
{
    // Inside UpdateForm the repaint waits and is done once at the end.
    if (FRedrawHold > 0) {
        FRedrawPending = true;
        return;
    }
    Chart().Invalidate();
}

void TPlotEx::UpdateForm(bool ForceModified)
{
    // One repaint for the whole refresh.
    ++FRedrawHold;
    // Lowers the hold again on every exit, an exception included.
    struct TRelease {
        int& Hold;
        ~TRelease() { --Hold; }
    } release{FRedrawHold};
    // The first curve's X column decides the time format: it must still exist.
    DeleteInvalidCurves();
    if (FColSeriesList.Count() > 0) {
        const TDataColumn* x = FColSeriesList.Items(0).XCol();
        // The time format needs the option on and the first X column in "s" with a scale of 1.
        FDoUseTimeFormatForXAxis = FUseTimeFormatForXAxis && x != nullptr && x->Units() == "s" && x->Scale() == 1.0;
    }
    RestoreXTitleWhenTimeFormatOff();
    RefillAll();
    // Marked-row arrows are only looked at when the chart has any series at all.
    if (Chart().SeriesCount() > 0) {
        FRedrawPending = true;
        CheckMarkedRowSeriesVisibility();
        ReplotMarkedRowsSeries();
    }
    UpdateCursorActions();
    if (ForceModified) FModified = true;
    // Only the outermost UpdateForm repaints: a nested call sees a hold above 1 and leaves the
    // pending flag set.
    if (FRedrawHold == 1 && FRedrawPending) {
        FRedrawPending = false;
        Chart().Invalidate();
    }
}

void TPlotEx::ReadPlotDataFromStream(TStream& AStream)
{
    TPlotExModel::ReadPlotDataFromStream(AStream);
    // Curves made by the stream have no click handler yet.
    for (int i = 0; i < FColSeriesList.Count(); ++i) BindCurve(FColSeriesList.Items(i));
    UpdateEnabledSeriesOrder();
    SetAxisCaption(TAxisKind::akBottom, {});
    RefreshAutoTitles(TVertAxis::aLeftAxis);
    RefreshAutoTitles(TVertAxis::aRightAxis);
    UpdateCursorActions();
}

bool TPlotEx::DeletionsPending() const
{
    // The clock ticks in milliseconds: a deletion in the millisecond of the
    // last refill is newer unless that refill already saw it.
    for (const TGridData* doc : FGridDataList) {
        const TDateTime deleted = doc->LastRowColDeleteTime();
        // Zero means the document never deleted rows or columns.
        if (deleted == 0.0) continue;
        if (deleted > FLastRowColUpdateTime) return true;
        if (deleted == FLastRowColUpdateTime) {
            const auto seen = std::find_if(FSeenDeleteTimes.begin(), FSeenDeleteTimes.end(),
                                           [doc](const auto& Entry) { return Entry.first == doc; });
            // A document missing from the seen list, or seen with another time, counts as pending.
            if (seen == FSeenDeleteTimes.end() || seen->second != deleted) return true;
        }
    }
    return false;
}

bool TPlotEx::RefillAfterDeletions()
{
    // Refills only when some document deleted rows or columns since the last refill; the result
    // tells the caller whether it did.
    if (!DeletionsPending()) return false;
    RefillAll();
    CheckMarkedRowSeriesVisibility();
    ReplotMarkedRowsSeries();
    return true;
}

void TPlotEx::BeforeDrawChart()
{
    // Runs from the chart's range request for the bottom axis, so deletions are caught up before
    // anything is drawn.
    RefillAfterDeletions();
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        const bool enabled = curve.IsFit() ? FFitSeriesEnabled : FNormalSeriesEnabled;
        // A disabled kind cannot stay active, whatever the legend switched on.
        if (!enabled && curve.Active()) curve.SetActive(false);
    }
}

void TPlotEx::UpdateEnabledSeriesOrder()
{
    // The colours that joining a chart again may change.
    struct TLook {
        TColor Color;
        TChartPen LinePen;
        TSeriesPointer Pointer;
    };
    const int n = FColSeriesList.Count();
    std::vector<std::unique_ptr<TKColFastLineSeries>> curves;
    curves.reserve(static_cast<std::size_t>(n));
    std::vector<TLook> looks;
    for (int i = 0; i < n; ++i) {
        TKColFastLineSeries& c = FColSeriesList.Items(i);
        // All curves leave the chart first so they join it again in the new order.
        c.SetParentChart(nullptr);
    }
    while (FColSeriesList.Count() > 0) curves.push_back(FColSeriesList.Extract(0));
    if (curves.size() > 1) {
        if (FAutoSortSeriesOrder) {
            auto docIndex = [this](const TKColFastLineSeries& c) { return GridDataIndex(c.GridData()); };
            // Stable sort by document order, then sensor, model type, identity (F3 before F11),
            // then column index; curves without a Y column go last.
            std::stable_sort(curves.begin(), curves.end(), [&](const auto& a, const auto& b) {
                const int da = docIndex(*a), db = docIndex(*b);
                if (da != db) return da < db;
                const TDataColumn* ya = a->YCol();
                const TDataColumn* yb = b->YCol();
                if (ya == nullptr || yb == nullptr) return ya != nullptr && yb == nullptr;
                if (ya->Xtal() != yb->Xtal()) return ya->Xtal() < yb->Xtal();
                if (ya->ModelType() != yb->ModelType()) return ya->ModelType() < yb->ModelType();
                const int m = CompareModelingIDs(ya->ModelingID(), yb->ModelingID());
                if (m != 0) return m < 0;
                return ya->ID().Index < yb->ID().Index;
            });
        } else {
            // Without auto-sorting the curves keep the order in which they were first added.
            std::stable_sort(curves.begin(), curves.end(), [](const auto& a, const auto& b) { return a->FListIndex < b->FListIndex; });
        }
    }
    for (auto& curve : curves) {
        // Joining a chart may hand out a new automatic colour: keep the look.
        const TLook look{curve->Color, curve->LinePen, curve->Pointer};
        TKColFastLineSeries& c = FColSeriesList.Add(std::move(curve));
        c.SetParentChart(&Chart());
        c.Color = look.Color;
        // Only the colours of the line and the pointer are put back from the saved look.
        c.LinePen.Color = look.LinePen.Color;
        c.Pointer.Pen.Color = look.Pointer.Pen.Color;
        c.Pointer.Brush.Color = look.Pointer.Brush.Color;
    }
    Redraw();
}

// ---- visibility ------------------------------------------------------------------------------------------

void TPlotEx::SetAllSeriesVisibility(bool SetNormalSeries, bool SetFitSeries, bool Visible)
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        // Each curve follows the flag of its own kind, fit or normal.
        if (curve.IsFit() ? SetFitSeries : SetNormalSeries) curve.SetActive(Visible);
    }
    CheckMarkedRowSeriesVisibility();
    Redraw();
}

void TPlotEx::EnableKind(bool Fit, bool Value)
{
    bool& flag = Fit ? FFitSeriesEnabled : FNormalSeriesEnabled;
    // An unchanged value does nothing, not even a redraw.
    if (flag == Value) return;
    flag = Value;
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        // Switching a kind on also activates every curve of that kind, including ones hidden one
        // by one before.
        if (curve.IsFit() == Fit) curve.SetActive(Value);
    }
    UpdateEnabledSeriesOrder();
    CheckMarkedRowSeriesVisibility();
    UpdateCursorActions();
}

void TPlotEx::SetFitSeriesEnabled(bool Value) { EnableKind(true, Value); }

void TPlotEx::SetNormalSeriesEnabled(bool Value) { EnableKind(false, Value); }

void TPlotEx::ClearAllFitSeries(bool ClearAllYColsToo)
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        if (!curve.IsFit()) continue;
        curve.Clear();
        // Optionally also empties the fit curve's Y column in the document.
        if (ClearAllYColsToo && curve.YCol() != nullptr) curve.YCol()->ClearAllRows();
    }
    Redraw();
}

// ---- settings ------------------------------------------------------------------------------------------

void TPlotEx::SetSameXPixDrawingStyle(TSameXPixDrawingStyle Value)
{
    FSameXPixDrawingStyle = Value;
    // Every existing curve takes the new style as well, not only curves added later.
    for (int i = 0; i < FColSeriesList.Count(); ++i) FColSeriesList.Items(i).SetSameXPixDrawingStyle(Value);
    FModified = true;
    Redraw();
}

void TPlotEx::SetUseTimeFormatForXAxis(bool Value)
{
    if (FUseTimeFormatForXAxis == Value) return;
    FUseTimeFormatForXAxis = Value;
    // A change redoes the whole refresh and marks the plot modified.
    UpdateForm(true);
}

void TPlotEx::SetAutoSortSeriesOrder(bool Value)
{
    if (FAutoSortSeriesOrder == Value) return;
    FAutoSortSeriesOrder = Value;
    // Re-sorts at once so the new order shows without waiting for a refresh.
    UpdateEnabledSeriesOrder();
    FModified = true;
}

void TPlotEx::SetUseCrop(bool Value)
{
    FUseCrop = Value;
    // The crop setting takes effect through the full refresh, which refills every curve.
    UpdateForm(false);
}

// ---- axis titles ----------------------------------------------------------------------------------------

std::string TPlotEx::TitleFromColumn(const TDataColumn& Column) const
{
    if (FUseColNameAsAxisTitle) return Column.Name();
    // "--N/A--" is how a column says it has no unit.
    if (!Column.Units().empty() && Column.Units() != "--N/A--") return "[" + Column.Units() + "]";
    return "[Unitless]";
}

bool& TPlotEx::AutoTitleFlag(TAxisKind AnAxis)
{
    switch (AnAxis) {
    case TAxisKind::akLeft:
        return FAutoY1Title;
    case TAxisKind::akRight:
        return FAutoY2Title;
    case TAxisKind::akBottom:
        break;
    }
    // The bottom axis, and any value not listed, uses the X flag.
    return FAutoXTitle;
}

bool TPlotEx::AutoAxisTitle(TAxisKind AnAxis) const
{
    return AnAxis == TAxisKind::akLeft ? FAutoY1Title : AnAxis == TAxisKind::akRight ? FAutoY2Title : FAutoXTitle;
}

void TPlotEx::SetAutoAxisTitle(TAxisKind AnAxis, bool Value)
{
    AutoTitleFlag(AnAxis) = Value;
    // Switching a flag on recomputes that caption at once; switching it off keeps the current
    // title.
    if (Value) SetAxisCaption(AnAxis, {});
}

void TPlotEx::DoSetAxisTitle(TChartAxis& Axis, const std::string& Title)
{
    // An unchanged title costs no redraw.
    if (Axis.Title == Title) return;
    Axis.Title = Title;
    Redraw();
}

void TPlotEx::SetAxisCaption(TAxisKind AnAxis, const std::string& Caption)
{
    TChartAxis& axis = Chart().Axis(AnAxis);
    // A given caption counts as a manual title: it switches that axis's automatic flag off, but
    // only when the text actually changes.
    if (!Caption.empty()) {
        if (axis.Title != Caption) {
            DoSetAxisTitle(axis, Caption);
            AutoTitleFlag(AnAxis) = false;
        }
        return;
    }
    if (AnAxis == TAxisKind::akBottom) {
        // A manual X title is never replaced.
        if (!FAutoXTitle) return;
        if (FColSeriesList.Count() == 0 || FColSeriesList.Items(0).XCol() == nullptr) {
            DoSetAxisTitle(axis, {});
            return;
        }
        const TDataColumn& x = *FColSeriesList.Items(0).XCol();
        // The title the column gives, so that the time titles can replace
        // it and give it back.
        FXTitleFromColName = TitleFromColumn(x);
        // A time title already shown stays, so the time format keeps its own title.
        if (!(FDoUseTimeFormatForXAxis && IsTimeAxisTitle(axis.Title))) DoSetAxisTitle(axis, FXTitleFromColName);
        return;
    }
    const bool left = AnAxis == TAxisKind::akLeft;
    if (left ? !FAutoY1Title : !FAutoY2Title) return;
    const TVertAxis wanted = left ? TVertAxis::aLeftAxis : TVertAxis::aRightAxis;
    // The first curve on that axis, in list order, names it; with no such curve the title is
    // emptied.
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        const TKColFastLineSeries& curve = FColSeriesList.Items(i);
        if (curve.VertAxis() == wanted && curve.YCol() != nullptr) {
            DoSetAxisTitle(axis, TitleFromColumn(*curve.YCol()));
            return;
        }
    }
    DoSetAxisTitle(axis, {});
}

void TPlotEx::RefreshAutoTitles(TVertAxis VertAxis)
{
    // Any value other than the right axis refreshes the left axis.
    SetAxisCaption(VertAxis == TVertAxis::aRightAxis ? TAxisKind::akRight : TAxisKind::akLeft, {});
}

void TPlotEx::RestoreXTitleWhenTimeFormatOff()
{
    TChartAxis& bottom = Chart().BottomAxis();
    // Gives back the column's title when the time format is off but the axis still shows a time
    // title.
    if (!FDoUseTimeFormatForXAxis && IsTimeAxisTitle(bottom.Title)) DoSetAxisTitle(bottom, FXTitleFromColName);
}

// ---- axis ranges ------------------------------------------------------------------------------------------

void TPlotEx::OnCalcAxesMinMax(TChartAxis& AnAxis, double& AnAxisMin, double& AnAxisMax)
{
    TChart& chart = Chart();
    const bool bottom = &AnAxis == &chart.BottomAxis();
    const bool left = &AnAxis == &chart.LeftAxis();
    const bool right = &AnAxis == &chart.RightAxis();
    // Only the chart's three axes are known here; any other axis throws.
    if (!bottom && !left && !right) throw Exception("Unknown axis when calculating MinMax in TfrmPlotEx");
    // The chart asks for the bottom axis first: the work before a draw.
    if (bottom) BeforeDrawChart();

    TExtent x, y1, y2;
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        const TKColFastLineSeries& curve = FColSeriesList.Items(i);
        // A curve without qualifying rows has no extent to give.
        if (!curve.Active() || curve.XCol() == nullptr || curve.IncludedRowsCount() == 0) continue;
        x.Widen(curve.MinX(), curve.MaxX());
        (curve.VertAxis() == TVertAxis::aRightAxis ? y2 : y1).Widen(curve.MinY(), curve.MaxY());
    }
    if (FLiqHndlrEventSeries != nullptr) {
        if (FLiqHndlrEventSeries->HasSeriesValues()) {
            FLiqHndlrEventSeries->UpdateXValues();
            if (const TEventPointSeries* s = FLiqHndlrEventSeries->DefaultLineSeries()) {
                // Event points widen only the X extent.
                for (int i = 0; i < s->Count(); ++i) x.Widen(s->Point(i).X, s->Point(i).X);
            }
        } else {
            // An event series without values is hidden.
            FLiqHndlrEventSeries->SetVisible(false);
        }
    }
    // An axis without data gets 0..0, which the equal-ends step below widens.
    FGlobalMinX = x.Defined ? x.Lo : 0.0;
    FGlobalMaxX = x.Defined ? x.Hi : 0.0;
    FGlobalMinY1 = y1.Defined ? y1.Lo : 0.0;
    FGlobalMaxY1 = y1.Defined ? y1.Hi : 0.0;
    FGlobalMinY2 = y2.Defined ? y2.Lo : 0.0;
    FGlobalMaxY2 = y2.Defined ? y2.Hi : 0.0;

    double lo = bottom ? FGlobalMinX : left ? FGlobalMinY1 : FGlobalMinY2;
    double hi = bottom ? FGlobalMaxX : left ? FGlobalMaxY1 : FGlobalMaxY2;
    // Only automatic ends take the data extent; a fixed end keeps the value the chart passed in.
    if (AnAxis.MinimumIsAutomatic()) AnAxisMin = lo;
    if (AnAxis.MaximumIsAutomatic()) AnAxisMax = hi;
    // Equal ends would give an empty range: 5 becomes 4.95..5.05, -5 becomes -5.05..-4.95, and 0
    // becomes -1e-9..1e-9.
    if (AnAxisMin == AnAxisMax) {
        const double v = AnAxisMin;
        if (v != 0.0) {
            AnAxisMin = std::min(v * 0.99, v * 1.01);
            AnAxisMax = std::max(v * 0.99, v * 1.01);
        } else {
            AnAxisMin = -1e-9;
            AnAxisMax = 1e-9;
        }
    }
}

// ---- time axis ------------------------------------------------------------------------------------------

double TPlotEx::BottomAxisIncrement(TChartAxis& Axis, double ChartIncrement, bool LowerChart)
{
    if (!FDoUseTimeFormatForXAxis) {
        // Without the time format the axis keeps its own increment; only the plot chart puts its
        // title back.
        if (!LowerChart) RestoreXTitleWhenTimeFormatOff();
        return Axis.Increment;
    }
    // The increment is chosen from the visible range so that ticks fall on time steps.
    const double increment = TimeAxisIncrement(ChartIncrement, Axis.Minimum(), Axis.Maximum(), Axis.Increment);
    // The title turns into a time title only when it is the column's title or already a time
    // title, so a typed title stays; the lower chart always follows.
    if (LowerChart || Axis.Title == FXTitleFromColName || IsTimeAxisTitle(Axis.Title)) {
        const std::string title = TimeAxisTitle(Axis.Maximum());
        if (Axis.Title != title) Axis.Title = title;
    }
    return increment;
}

void TPlotEx::AxisLabel(const TChartAxis& Axis, double Value, std::string& Text)
{
    // Only horizontal axes show times; the vertical axes keep number labels.
    if (FDoUseTimeFormatForXAxis && Axis.Horizontal()) {
        Text = TimeAxisLabel(Value);
        return;
    }
    TinyLabelToZero(Axis, Text);
}

// ---- mouse actions ----------------------------------------------------------------------------------------

void TPlotEx::SetPlotCursorState(TPlotCursorState Value)
{
    // "Zoom" itself zooms every axis; a single axis is one of its choices.
    if (Value == TPlotCursorState::pcsZoom) FZoomChoice = TZoomChoice::zcAll;
    FPlotCursorState = Value;
    if (Value == TPlotCursorState::pcsMarkRow && FHideMarkedRows) {
        // Marking shows the arrows it works on.
        FHideMarkedRows = false;
        CheckMarkedRowSeriesVisibility();
        ReplotMarkedRowsSeries();
    }
    UpdateCursorActions();
}

void TPlotEx::SetZoomChoice(TZoomChoice Value)
{
    FZoomChoice = Value;
    // Choosing one axis also switches into zoom mode.
    FPlotCursorState = TPlotCursorState::pcsZoom;
    UpdateCursorActions();
}

void TPlotEx::SetCustomMouseVisible(bool Value)
{
    // The action's visibility is checked in UpdateCursorActions, which drops a custom mode without
    // it.
    FCustomMouseVisible = Value;
    UpdateCursorActions();
}

bool TPlotEx::HasCurveOnAxis(TVertAxis Axis) const
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        // Any curve counts, active or not.
        if (FColSeriesList.Items(i).VertAxis() == Axis) return true;
    }
    return false;
}

void TPlotEx::UpdateCursorActions()
{
    // Deletions are caught up first so no curve below reads a deleted column.
    RefillAfterDeletions();
    TPlotCursorActions a;
    a.ZoomChoice = FZoomChoice;
    // Every mode-dependent setting is reset first; the switch then sets only the active mode's
    // own.
    for (int i = 0; i < FColSeriesList.Count(); ++i) FColSeriesList.Items(i).Cursor = crCross;
    FOnClickNormalSeries = nullptr;
    FMarkedRowsSeries.SetCursor(crDefault);

    // Custom mode without its action visible falls back to the default mouse.
    if (FPlotCursorState == TPlotCursorState::pcsCustom && !FCustomMouseVisible) FPlotCursorState = TPlotCursorState::pcsNone;
    switch (FPlotCursorState) {
    case TPlotCursorState::pcsCustom:
        for (int i = 0; i < FColSeriesList.Count(); ++i) {
            TKColFastLineSeries& curve = FColSeriesList.Items(i);
            curve.Cursor = curve.IsFit() ? FCustomColSeriesFitCursor : FCustomColSeriesNormalCursor;
        }
        FOnClickNormalSeries = [this](const TColSeriesMouseInfo& Info) {
            // The host's handler is looked up on each click, so it may be set after the mode is
            // chosen.
            if (FOnCustomMouseClickNormalColSeries) FOnCustomMouseClickNormalColSeries(Info);
        };
        a.ClickHandler = TColSeriesClickHandler::chCustom;
        a.ChartCursor = FCustomChartCursor;
        break;
    case TPlotCursorState::pcsMarkRow:
        FMarkedRowsSeries.SetCursor(crRemove);
        CheckMarkedRowSeriesVisibility();
        for (int i = 0; i < FColSeriesList.Count(); ++i) FColSeriesList.Items(i).Cursor = crAdd;
        FOnClickNormalSeries = [this](const TColSeriesMouseInfo& Info) { MarkRowClick(Info); };
        a.ClickHandler = TColSeriesClickHandler::chMarkRow;
        break;
    case TPlotCursorState::pcsOffsetFnD:
        for (int i = 0; i < FColSeriesList.Count(); ++i) {
            TKColFastLineSeries& curve = FColSeriesList.Items(i);
            // Only curves of a sensor, with a crystal number above 0, get the offset cursor.
            if (curve.YCol() != nullptr && curve.YCol()->Xtal() > 0) curve.Cursor = crOffsetToZero;
        }
        FOnClickNormalSeries = [this](const TColSeriesMouseInfo& Info) { OffsetFnDClick(Info); };
        a.ClickHandler = TColSeriesClickHandler::chOffsetFnD;
        break;
    case TPlotCursorState::pcsScroll:
        a.PanningEnabled = true;
        a.PanButton = TPlotMouseButton::mbLeft;
        a.ZoomEnabled = true;
        a.ZoomButton = TPlotMouseButton::mbRight;
        a.ChartCursor = crSizeAll;
        break;
    case TPlotCursorState::pcsZoom:
        a.ZoomEnabled = true;
        a.ZoomButton = TPlotMouseButton::mbLeft;
        // In zoom mode the right button scrolls; in scroll mode the right button zooms.
        a.ScrollButton = TPlotMouseButton::mbRight;
        a.ChartCursor = crZoom;
        switch (FZoomChoice) {
        case TZoomChoice::zcBottomAxis:
            a.ZoomDirection = TZoomDirection::zdHorizontal;
            a.ZoomStatusText = "Zoom only X";
            break;
        case TZoomChoice::zcLeftAxis:
            a.ZoomDirection = TZoomDirection::zdVertical;
            a.ZoomStatusText = "Zoom only Y1";
            break;
        case TZoomChoice::zcRightAxis:
            a.ZoomDirection = TZoomDirection::zdVertical;
            a.ZoomStatusText = "Zoom only Y2";
            break;
        case TZoomChoice::zcAll:
            a.ZoomDirection = TZoomDirection::zdBoth;
            a.ZoomStatusText = "Zoom all";
            break;
        }
        break;
    default:
        break;
    }
    a.DefaultMouseChecked = FPlotCursorState == TPlotCursorState::pcsNone;
    a.ZoomChecked = FPlotCursorState == TPlotCursorState::pcsZoom;
    a.ScrollChecked = FPlotCursorState == TPlotCursorState::pcsScroll;
    a.MarkRowsChecked = FPlotCursorState == TPlotCursorState::pcsMarkRow;
    a.CustomChecked = FPlotCursorState == TPlotCursorState::pcsCustom;
    a.OffsetToZeroChecked = FPlotCursorState == TPlotCursorState::pcsOffsetFnD;
    a.EditTextChecked = FPlotCursorState == TPlotCursorState::pcsEditText;
    a.ZoomY2Visible = HasCurveOnAxis(TVertAxis::aRightAxis);
    // Undo zoom is offered only after a pan or a zoom.
    a.UndoZoomEnabled = FPannedOrZoomed;
    a.CropEnabled = CropEnabled();
    a.CropChecked = FUseCrop;
    a.HideMarkedRowsChecked = FHideMarkedRows;
    a.HideNormalSeriesChecked = !FNormalSeriesEnabled;
    a.HideFitSeriesChecked = !FFitSeriesEnabled;
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        const TDataColumn* y = FColSeriesList.Items(i).YCol();
        // The offset action needs at least one curve of a sensor.
        if (y != nullptr && y->Xtal() > 0) a.OffsetToZeroEnabled = true;
    }
    // Panel 4 shows the zoom mode until the mouse is over a curve.
    FStatusPanels[4] = a.ZoomStatusText;
    FCursorActions = std::move(a);
}

bool TPlotEx::PlotChartMouseDown(int /*X*/, int /*Y*/, TShiftState Shift)
{
    TChart& chart = Chart();
    FPlotMouseDownShiftState = Shift;
    // The result is false for a double click.
    FDblClckd = (Shift & ShiftState::ssDouble) != 0;
    FOldMinX = chart.BottomAxis().Minimum();
    FOldMaxX = chart.BottomAxis().Maximum();
    FOldMinY1 = chart.LeftAxis().Minimum();
    FOldMaxY1 = chart.LeftAxis().Maximum();
    FOldMinY2 = chart.RightAxis().Minimum();
    FOldMaxY2 = chart.RightAxis().Maximum();
    TChartAxis* axes[] = {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis()};
    for (int i = 0; i < 3; ++i) {
        FOldAuto[i] = axes[i]->Automatic;
        // The automatic flags are kept only before the first of a run of zooms, so undoing goes
        // all the way back.
        if (!FPannedOrZoomed) FAutoBeforeZoom[i] = axes[i]->Automatic;
    }
    return !FDblClckd;
}

void TPlotEx::AfterZoom()
{
    TChart& chart = Chart();
    if (FPlotCursorState == TPlotCursorState::pcsZoom) {
        auto restore = [this](TChartAxis& Axis, int Slot, double Min, double Max) {
            Axis.SetMinMax(Min, Max);
            Axis.Automatic = FOldAuto[Slot];
        };
        // The chart zoomed every axis; for a one-axis zoom the others get their old range and
        // automatic flag back.
        switch (FZoomChoice) {
        case TZoomChoice::zcLeftAxis:
            restore(chart.BottomAxis(), 0, FOldMinX, FOldMaxX);
            restore(chart.RightAxis(), 2, FOldMinY2, FOldMaxY2);
            break;
        case TZoomChoice::zcBottomAxis:
            restore(chart.LeftAxis(), 1, FOldMinY1, FOldMaxY1);
            restore(chart.RightAxis(), 2, FOldMinY2, FOldMaxY2);
            break;
        case TZoomChoice::zcRightAxis:
            restore(chart.BottomAxis(), 0, FOldMinX, FOldMaxX);
            restore(chart.LeftAxis(), 1, FOldMinY1, FOldMaxY1);
            break;
        case TZoomChoice::zcAll:
            break;
        }
    }
    FPannedOrZoomed = true;
    UpdateCursorActions();
    Redraw();
}

void TPlotEx::AfterScroll()
{
    // A pan keeps every range; it only enables undo zoom.
    FPannedOrZoomed = true;
    UpdateCursorActions();
    Redraw();
}

void TPlotEx::UndoZoom()
{
    TChart& chart = Chart();
    if (FPannedOrZoomed) {
        TChartAxis* axes[] = {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis()};
        // Gives back the automatic flags from before the first zoom; the ranges then follow the
        // data again.
        for (int i = 0; i < 3; ++i) axes[i]->Automatic = FAutoBeforeZoom[i];
    }
    FPannedOrZoomed = false;
    UpdateCursorActions();
    Redraw();
}

bool TPlotEx::AllowScroll(TAxisKind Axis, TShiftState Shift)
{
    // Alt holds the left axis and Shift holds the right axis while scrolling.
    if (Axis == TAxisKind::akLeft && (Shift & ShiftState::ssAlt) != 0) return false;
    if (Axis == TAxisKind::akRight && (Shift & ShiftState::ssShift) != 0) return false;
    return true;
}

// ---- crop ---------------------------------------------------------------------------------------------------

void TPlotEx::ToggleCrop()
{
    if (!FUseCrop) {
        TChart& chart = Chart();
        // Switching crop on stores the ranges visible now as the crop box for all three axes.
        FCropXMin = chart.BottomAxis().Minimum();
        FCropXMax = chart.BottomAxis().Maximum();
        FCropY1Min = chart.LeftAxis().Minimum();
        FCropY1Max = chart.LeftAxis().Maximum();
        FCropY2Min = chart.RightAxis().Minimum();
        FCropY2Max = chart.RightAxis().Maximum();
        FUseCrop = true;
    } else {
        FUseCrop = false;
    }
    // Refills every curve under the new crop state.
    RefillAll();
    UpdateCursorActions();
    Redraw();
}

// ---- clicks and marked rows -------------------------------------------------------------------------------------

void TPlotEx::ColSeriesClick(TChartSeries& Sender, int ValueIndex)
{
    // The curve may draw a column that is gone: the next draw sorts that
    // out, the click is not taken (the curve must not go while it calls).
    if (DeletionsPending()) {
        Redraw();
        return;
    }
    const int index = GetSeriesIndex(&Sender);
    // Nothing happens when no mode set a click handler.
    if (index < 0 || !FOnClickNormalSeries) return;
    const TKColFastLineSeries& curve = FColSeriesList.Items(index);
    // A value index past the curve's points is ignored.
    if (ValueIndex < 0 || ValueIndex >= curve.Count()) return;
    TColSeriesMouseInfo info;
    info.ShiftState = FPlotMouseDownShiftState;
    info.SeriesIndex = index;
    info.IsFitSeries = false;
    info.ValueIndex = ValueIndex;
    // The row comes from the plotted index, as the plotted points need not be every row.
    info.RowIndex = curve.GetPlottedRowFromIndex(ValueIndex);
    // The handler may change the curves; it works on its own copy.
    const auto handler = FOnClickNormalSeries;
    handler(info);
}

void TPlotEx::MarkRowClick(const TColSeriesMouseInfo& Info)
{
    if (Info.SeriesIndex < 0 || Info.SeriesIndex >= FColSeriesList.Count()) return;
    TGridData* doc = FColSeriesList.Items(Info.SeriesIndex).GridData();
    // Rows count from 1 and must lie inside the document.
    if (doc == nullptr || Info.RowIndex < 1 || Info.RowIndex > doc->DataRowCount()) return;
    // The mark is kept in the document's row tags; the arrows are then rebuilt from them.
    doc->DataColumns().SetRowTag(Info.RowIndex, TRowTag::rtMarked);
    doc->Update();
    ReplotMarkedRowsSeries();
    FModified = true;
    Redraw();
}

void TPlotEx::OffsetFnDClick(const TColSeriesMouseInfo& Info)
{
    if (Info.SeriesIndex < 0 || Info.SeriesIndex >= FColSeriesList.Count()) return;
    const TKColFastLineSeries& curve = FColSeriesList.Items(Info.SeriesIndex);
    TGridData* doc = curve.GridData();
    // Only curves of a sensor can be offset.
    if (doc == nullptr || curve.YCol() == nullptr || curve.YCol()->Xtal() <= 0) return;
    auto operation = std::make_unique<TOffsetFnDToZero>(*doc, curve.YCol()->Xtal(), Info.RowIndex);
    // Without an undo stack for the document the operation simply runs.
    TUndo* undo = FGetUndoForGridData ? FGetUndoForGridData(*doc) : nullptr;
    if (undo != nullptr) {
        undo->AddOperation(std::move(operation));
    } else {
        operation->Execute();
    }
    // Refills the plot and marks it modified either way.
    UpdateForm(true);
}

void TPlotEx::MarkedRowsSeriesClick(int ArrowIndex)
{
    // Arrows only unmark rows in mark mode.
    if (FPlotCursorState != TPlotCursorState::pcsMarkRow) return;
    TGridData* doc = FMarkedRowsSeries.GridData();
    if (doc == nullptr || ArrowIndex < 0) return;
    const std::int32_t row = FMarkedRowsSeries.DataRow(ArrowIndex);
    // Only a row still tagged as marked is unmarked; the arrows are replotted in any case.
    if (row >= 1 && row <= doc->DataRowCount() && doc->DataColumns().GetRowTag(row) == TRowTag::rtMarked) {
        doc->DataColumns().SetRowTag(row, TRowTag::rtNone);
        doc->Update();
        FModified = true;
    }
    ReplotMarkedRowsSeries();
    Redraw();
}

void TPlotEx::CheckMarkedRowSeriesVisibility()
{
    bool anyActive = false;
    for (int i = 0; i < FColSeriesList.Count(); ++i) anyActive = anyActive || FColSeriesList.Items(i).Active();
    // Arrows show only for a single plotted document with at least one active curve, and not when
    // hidden.
    const bool visible = !FHideMarkedRows && FGridDataList.size() == 1 && anyActive;
    if (visible != FMarkedRowsSeries.GetVisible()) FMarkedRowsSeries.SetVisible(visible);
}

void TPlotEx::ReplotMarkedRowsSeries()
{
    // Nothing is rebuilt while the arrows are hidden or no curve is plotted.
    if (FColSeriesList.Count() == 0 || !FMarkedRowsSeries.GetVisible()) return;
    const TKColFastLineSeries& first = FColSeriesList.Items(0);
    if (first.GridData() == nullptr || first.XCol() == nullptr) return;
    TGridData& doc = *first.GridData();
    // The arrows follow the first curve's document and X column over the plot's row range, capped
    // at the document's last row.
    FMarkedRowsSeries.SetMarkedRows(doc, *first.XCol(), GetFirstRowToPlot(doc), std::min(GetLastRowToPlot(doc), doc.DataRowCount()));
    Redraw();
}

void TPlotEx::SetHideMarkedRows(bool Value)
{
    FHideMarkedRows = Value;
    // Hiding the arrows ends mark mode, which would have nothing to click.
    if (Value && FPlotCursorState == TPlotCursorState::pcsMarkRow) FPlotCursorState = TPlotCursorState::pcsNone;
    CheckMarkedRowSeriesVisibility();
    UpdateForm(true);
}

// ---- status bar and hit tests ----------------------------------------------------------------------------------

const TStatusPanels& TPlotEx::PlotChartMouseMove(int X, int Y, TShiftState Shift)
{
    // The curves read their columns: none may be one that was deleted.
    if (RefillAfterDeletions()) Redraw();
    TChart& chart = Chart();
    const TChartRect& r = chart.ChartRect();
    // Outside the plotting rectangle the cursor is the default and the panels keep their texts.
    if (X < r.Left || X > r.Right || Y < r.Top || Y > r.Bottom) {
        FChartCursor = crDefault;
        return FStatusPanels;
    }
    switch (FPlotCursorState) {
    case TPlotCursorState::pcsZoom:
        FChartCursor = crZoom;
        break;
    case TPlotCursorState::pcsScroll:
        FChartCursor = crSizeAll;
        break;
    case TPlotCursorState::pcsCustom:
        FChartCursor = FCustomChartCursor;
        break;
    default:
        FChartCursor = crDefault;
        break;
    }
    TPlotChartMouseMoveInfo move;
    move.ShiftState = Shift;
    move.X = X;
    move.Y = Y;
    // X is always read out; the X axis is always shown.
    move.XValue = chart.BottomAxis().CalcPosPoint(X);
    move.Y1Value = kNaN;
    move.Y2Value = kNaN;
    // Y readouts only for axes carrying a curve; otherwise that panel keeps its previous text.
    if (HasCurveOnAxis(TVertAxis::aLeftAxis)) move.Y1Value = chart.LeftAxis().CalcPosPoint(Y);
    if (HasCurveOnAxis(TVertAxis::aRightAxis)) move.Y2Value = chart.RightAxis().CalcPosPoint(Y);
    FStatusPanels[3].clear();
    FStatusPanels[0] = "X " + GeneralText(move.XValue, 5);
    if (!std::isnan(move.Y1Value)) FStatusPanels[1] = "Y1 " + GeneralText(move.Y1Value, 5);
    if (!std::isnan(move.Y2Value)) FStatusPanels[2] = "Y2 " + GeneralText(move.Y2Value, 5);
    int series = -1;
    bool isFit = false;
    int valueIndex = -1;
    // The first active curve under the cursor wins, in list order.
    if (MouseOverSeries({X, Y}, series, isFit, valueIndex)) {
        const TKColFastLineSeries& curve = FColSeriesList.Items(series);
        TColSeriesMouseInfo over;
        over.ShiftState = Shift;
        over.SeriesIndex = series;
        over.IsFitSeries = isFit;
        over.ValueIndex = valueIndex;
        over.RowIndex = curve.GetPlottedRowFromIndex(valueIndex);
        // Panel 3 shows the document row and panel 4 the curve's title while over a curve.
        FStatusPanels[3] = "Row " + std::to_string(over.RowIndex);
        FStatusPanels[4] = curve.Title;
        if (FOnPlotChartMouseOverColSeries) FOnPlotChartMouseOverColSeries(over);
    } else {
        FStatusPanels[4].clear();
    }
    if (FOnPlotChartMouseMove) FOnPlotChartMouseMove(move);
    return FStatusPanels;
}

bool TPlotEx::MouseOverSeries(const TChartPoint& CursorPos, int& AnSeriesIndex, bool& IsFitSeries, int& ValueIndex)
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        // Curves that are hidden or not on a chart cannot be hit.
        if (!curve.Active() || curve.ParentChart() == nullptr) continue;
        const int v = curve.Clicked(CursorPos.X, CursorPos.Y);
        if (v >= 0) {
            AnSeriesIndex = i;
            IsFitSeries = curve.IsFit();
            ValueIndex = v;
            return true;
        }
    }
    AnSeriesIndex = -1;
    IsFitSeries = false;
    ValueIndex = -1;
    return false;
}

void TPlotEx::ClosestColSeriesToCursor(const TChartPoint& CursorPos, int& AnSeriesIndex, bool& IsFitSeries, int& XIndex)
{
    AnSeriesIndex = -1;
    IsFitSeries = false;
    XIndex = -1;
    double best = 0.0;
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        if (!curve.Active()) continue;
        int index = -1;
        double distance = 0.0;
        curve.ClickedDistance(CursorPos, index, distance);
        // The first active curve sets the mark; later ones replace it only when strictly closer,
        // so ties go to the earlier curve.
        if (AnSeriesIndex < 0 || distance < best) {
            AnSeriesIndex = i;
            IsFitSeries = curve.IsFit();
            XIndex = index;
            best = distance;
        }
    }
}

void TPlotEx::ClosestColSeriesToCursor(const TChartPoint& CursorPos, int& NormalSeriesIndex, int& FitXIndex, int& NormalXIndex,
                                       int& FitSeriesIndex)
{
    // The same search, kept apart for normal and fit curves, each with its own best distance; a
    // kind with no active curve keeps -1.
    NormalSeriesIndex = FitXIndex = NormalXIndex = FitSeriesIndex = -1;
    double bestNormal = 0.0, bestFit = 0.0;
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TKColFastLineSeries& curve = FColSeriesList.Items(i);
        if (!curve.Active()) continue;
        int index = -1;
        double distance = 0.0;
        curve.ClickedDistance(CursorPos, index, distance);
        if (curve.IsFit()) {
            if (FitSeriesIndex < 0 || distance < bestFit) {
                FitSeriesIndex = i;
                FitXIndex = index;
                bestFit = distance;
            }
        } else if (NormalSeriesIndex < 0 || distance < bestNormal) {
            NormalSeriesIndex = i;
            NormalXIndex = index;
            bestNormal = distance;
        }
    }
}

void TPlotEx::ShowSeriesSelectionPanel(bool Show)
{
    // The window only passes the request to the host; with no host handler nothing happens.
    if (FOnShowSeriesSelectionPanel) FOnShowSeriesSelectionPanel(Show);
}

// ---- range plotting ----------------------------------------------------------------------------------------------

void TPlotEx::UpdatePlotRangeForColSeries()
{
    // Range plotting is switched on even if no curve can be the reference.
    FUseRangePlotting = true;
    const int n = FColSeriesList.Count();
    // The reference curve stays while it is active; otherwise the first active curve takes over,
    // and with none the method stops.
    const bool keep = FColSeriesUsedForRangePlotting >= 0 && FColSeriesUsedForRangePlotting < n &&
                      FColSeriesList.Items(FColSeriesUsedForRangePlotting).Active();
    if (!keep) {
        int first = -1;
        for (int i = 0; i < n && first < 0; ++i) {
            if (FColSeriesList.Items(i).Active()) first = i;
        }
        if (first < 0) return;
        FColSeriesUsedForRangePlotting = first;
    }
    const TKColFastLineSeries& reference = FColSeriesList.Items(FColSeriesUsedForRangePlotting);
    const double lo = reference.RawMinY();
    const double hi = reference.RawMaxY();
    // Every curve is scaled against the reference's raw Y range, and the left axis takes its title
    // and colour.
    for (int i = 0; i < n; ++i) FColSeriesList.Items(i).UsePlotRange(hi, lo);
    TChartAxis& left = Chart().LeftAxis();
    left.Title = reference.GetTitleForYAxis();
    FChartAppearance.Axis(TAxisKind::akLeft).TitleFont.Color = reference.Color;
    FChartAppearance.Axis(TAxisKind::akLeft).LabelsFont.Color = reference.Color;
    Redraw();
}

void TPlotEx::LegendClickSeries(TKColFastLineSeries& ColSeries)
{
    const int index = GetSeriesIndex(&ColSeries);
    if (index < 0) return;
    if (ColSeries.Active()) {
        // Clicking an active curve of a disabled kind enables the whole kind.
        if (ColSeries.IsFit() && !FFitSeriesEnabled) SetFitSeriesEnabled(true);
        if (!ColSeries.IsFit() && !FNormalSeriesEnabled) SetNormalSeriesEnabled(true);
    }
    if (FUseRangePlotting) {
        // In range plotting the clicked curve becomes the reference.
        FColSeriesUsedForRangePlotting = index;
        UpdatePlotRangeForColSeries();
    }
    CheckMarkedRowSeriesVisibility();
    Redraw();
}

// ---- shades -------------------------------------------------------------------------------------------------

void TPlotEx::SetUseShades(bool Value)
{
    if (Value) {
        const TChartAxis& bottom = Chart().BottomAxis();
        // The lines start at the ends of the bottom axis only the first time; later switches keep
        // where they were left.
        if (!FShadeLinesCreated) {
            FRightLine = bottom.Maximum();
            FLeftLine = bottom.Minimum();
            FOldRightLineValue = FRightLine;
            FOldLeftLineValue = FLeftLine;
            FShadeLinesCreated = true;
        }
    }
    FUseShades = Value;
    Redraw();
}

void TPlotEx::SetLeftShadeValue(double Value)
{
    // Ignored while shades are off or when the line is already there.
    if (!FUseShades || FLeftLine == Value) return;
    FLeftLine = Value;
    Redraw();
}

void TPlotEx::SetRightShadeValue(double Value)
{
    if (!FUseShades || FRightLine == Value) return;
    FRightLine = Value;
    Redraw();
}

// With shades off the getters report the bottom axis limits.
double TPlotEx::GetLeftShadeValue() const { return FUseShades ? FLeftLine : Chart().BottomAxis().Minimum(); }

double TPlotEx::GetRightShadeValue() const { return FUseShades ? FRightLine : Chart().BottomAxis().Maximum(); }

void TPlotEx::SetShadeValuesToAxisLimits()
{
    const TChartAxis& bottom = Chart().BottomAxis();
    // Does nothing while shades are off, as both setters ignore the call.
    SetLeftShadeValue(bottom.Minimum());
    SetRightShadeValue(bottom.Maximum());
}

void TPlotEx::EndShadeLineDrag(bool Left, double Value)
{
    if (!FUseShades) return;
    const TChartAxis& bottom = Chart().BottomAxis();
    // A drop is clamped into the visible X range, whichever way the axis runs.
    double v = std::clamp(Value, std::min(bottom.Minimum(), bottom.Maximum()), std::max(bottom.Minimum(), bottom.Maximum()));
    if (Left) {
        // A left line dropped past the right one goes back to its last accepted place: right at
        // 10, left dropped at 12, it returns to where it was.
        if (v > FRightLine) v = FOldLeftLineValue;
        FLeftLine = v;
        FOldLeftLineValue = v;
    } else {
        if (v < FLeftLine) v = FOldRightLineValue;
        FRightLine = v;
        FOldRightLineValue = v;
    }
    FModified = true;
    Redraw();
    // The host hears of every completed drag, moved or not.
    if (FOnLineChanged) FOnLineChanged();
}

int TPlotEx::ShadeLineAt(int X) const
{
    if (!FUseShades) return -1;
    const TChartAxis& bottom = Chart().BottomAxis();
    // The left line is tested first, so when both are within reach the left one is grabbed.
    if (std::abs(bottom.CalcPosValue(FLeftLine) - X) <= kShadeLineGrabDistance) return 0;
    if (std::abs(bottom.CalcPosValue(FRightLine) - X) <= kShadeLineGrabDistance) return 1;
    return -1;
}

void TPlotEx::BeforeDrawSeries(TChartCanvas& Canvas)
{
    const TChartAxis& bottom = Chart().BottomAxis();
    // Curves learn the visible X range before any drawing, shades or not.
    for (int i = 0; i < FColSeriesList.Count(); ++i) FColSeriesList.Items(i).OnBeforeDrawSeriesEx(bottom.Maximum(), bottom.Minimum());
    if (!FUseShades) return;
    const TChartRect& r = Chart().ChartRect();
    const double lo = bottom.Minimum();
    const double hi = bottom.Maximum();
    // Hatches the area left of the left line and right of the right line, clipped to the plotting
    // rectangle.
    if (FLeftLine >= lo) {
        const int x = std::clamp(bottom.CalcPosValue(FLeftLine), r.Left, r.Right);
        if (x > r.Left) Canvas.FillBlended({r.Left, r.Top, x, r.Bottom}, kShadeColor, TBrushStyle::bsDiagCross, 0);
    }
    if (FRightLine <= hi) {
        const int x = std::clamp(bottom.CalcPosValue(FRightLine), r.Left, r.Right);
        if (x < r.Right) Canvas.FillBlended({x, r.Top, r.Right, r.Bottom}, kShadeColor, TBrushStyle::bsDiagCross, 0);
    }
    Canvas.SetPen({kShadeLineColor, 1, TPenStyle::psSolid, true});
    for (const double v : {FLeftLine, FRightLine}) {
        // Lines outside the visible range are not drawn.
        if (v < lo || v > hi) continue;
        const int x = bottom.CalcPosValue(v);
        Canvas.MoveTo(x, r.Top);
        Canvas.LineTo(x, r.Bottom);
    }
}

// ---- liquid-handler events ------------------------------------------------------------------------------------

void TPlotEx::SetCopyOfLiqHndlrEventSeries(const TCustomLiqHndlrEventSeries& ALiqHandlerSeries)
{
    std::unique_ptr<TCustomLiqHndlrEventSeries> copy;
    // Only the two known event series kinds can be copied, and the copy takes the exact type of
    // the source.
    if (typeid(ALiqHandlerSeries) == typeid(TLiqHndlrEventSeries)) {
        copy = std::make_unique<TLiqHndlrEventSeries>();
    } else if (typeid(ALiqHandlerSeries) == typeid(TNordaLiqHndlrEventSeries)) {
        copy = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
    } else {
        throw Exception("Unimplemented liquid handler series in PlotEx");
    }
    // The old series goes before the new one joins the chart.
    RemoveLiqHndlrEventSeries();
    copy->SetChart(&Chart());
    copy->CopyFrom(ALiqHandlerSeries);
    copy->SetVisible(ALiqHandlerSeries.Visible());
    FLiqHndlrEventSeries = std::move(copy);
    FModified = true;
    Redraw();
}

void TPlotEx::RemoveLiqHndlrEventSeries()
{
    if (FLiqHndlrEventSeries == nullptr) return;
    // The series is cleared off the chart before it is freed.
    FLiqHndlrEventSeries->Clear();
    FLiqHndlrEventSeries.reset();
    FModified = true;
    Redraw();
}

bool TPlotEx::GetLiqHndlrEventSeriesIsVisible() const
{
    return FLiqHndlrEventSeries != nullptr && FLiqHndlrEventSeries->Visible();
}

// ---- copy -------------------------------------------------------------------------------------------------------

void TPlotEx::SetCopyPlotStyle(std::int32_t Value)
{
    // A style out of range throws and leaves the current one unchanged.
    if (Value < 0 || Value > kMaxCopyPlotStyle) throw Exception("Unknown copy format");
    FCopyPlotStyle = Value;
}

TCopyPlotFormat TPlotEx::CopyPlotFormat() const
{
    // A stored style out of range throws instead of giving an unknown format.
    if (FCopyPlotStyle < 0 || FCopyPlotStyle > kMaxCopyPlotStyle) throw Exception("Unknown copy format");
    return static_cast<TCopyPlotFormat>(FCopyPlotStyle);
}

// ---- noise estimate -----------------------------------------------------------------------------------------------

void TPlotEx::ShowStdDevChart()
{
    FStdDevChartVisible = true;
    // Showing redraws the lower chart; hiding only clears the flag.
    FStdDevChart.Invalidate();
}

void TPlotEx::HideStdDevChart() { FStdDevChartVisible = false; }

double TPlotEx::DrawAndCalculateStdDev(const TColSeriesMouseInfo& ColSeriesMouseInfo, int PolyGrade, bool ValueIndexIsStartOfSegment,
                                       int PolyLength)
{
    // The window needs more points than the degree plus one, and the degree must be 0 or more.
    if (!(PolyGrade + 1 < PolyLength))
        PlotExAssertion(
            "Number of points used in standard deviation estimate has to be larger than the degree + 1 of the polynomial used to "
            "fit baseline.");
    if (!(PolyGrade >= 0)) PlotExAssertion("The degree of the polynomial cannot be smaller than zero.");
    double result = -1.0;
    const TKColFastLineSeries& curve = FColSeriesList.Items(ColSeriesMouseInfo.SeriesIndex);
    FlsMeas->Clear();
    FlsFit->Clear();
    FlsMeas->Title = curve.Title;
    FlsMeas->Color = curve.Color;
    FlsMeas->LinePen = curve.LinePen;
    FlsMeas->Pointer = curve.Pointer;
    // The fit line is red, or blue when the measured curve is already red.
    FlsFit->Color = FlsMeas->Color == RGBColor(255, 0, 0) ? RGBColor(0, 0, 255) : RGBColor(255, 0, 0);
    FStdDevChart.BottomAxis().Title = Chart().BottomAxis().Title;
    FStdDevChart.Title.clear();
    FStdDevLegendVisible = true;

    // The clicked row's place among the rows the curve qualifies.
    int i = -1;
    // Searches the qualifying rows; a row not among them ends with the too-few-points title and
    // -1.
    for (std::int32_t k = 0; k < curve.IncludedRowsCount(); ++k) {
        if (curve.IncludedRow(k) == ColSeriesMouseInfo.RowIndex) {
            i = k;
            break;
        }
    }
    if (i < 0) {
        FStdDevChart.Title = kTooFewPointsForStdDev;
        FStdDevChart.Invalidate();
        return result;
    }
    const int lastQualifying = curve.IncludedRowsCount() - 1;
    int start = 0;
    int end = 0;
    // With PolyLength 7, starting at the click gives i..i+6; centred gives i-3..i+3, with the
    // start clamped at 0, so at i = 1 the window is 0..4.
    if (ValueIndexIsStartOfSegment) {
        start = i;
        end = i + PolyLength - 1;
    } else {
        const int h = PolyLength / 2;
        start = std::max(i - h, 0);
        end = i + PolyLength - h - 1;
    }
    // The end is clamped at the last qualifying row, so windows near either end may come out
    // short.
    end = std::min(end, lastQualifying);
    const TDataColumn& xc = *curve.XCol();
    const TDataColumn& yc = *curve.YCol();
    std::vector<double> xs;
    std::vector<double> ys;
    for (int k = start; k <= end; ++k) {
        const std::int32_t row = curve.IncludedRow(k);
        // Values are read unscaled; the title divides by the column's scale below.
        xs.push_back(xc.GetValueAsUnscaledDouble(row));
        ys.push_back(yc.GetValueAsUnscaledDouble(row));
        FlsMeas->AddXY(xs.back(), ys.back());
    }
    // A window shorter than PolyLength gives -1 and the too-few-points title.
    if (static_cast<int>(xs.size()) < PolyLength) {
        FStdDevChart.Title = kTooFewPointsForStdDev;
        FStdDevChart.Invalidate();
        return result;
    }
    std::vector<double> fitted;
    result = PolyResidualStdDev(*FPolyReg, xs, ys, PolyGrade, &fitted);
    for (std::size_t k = 0; k < xs.size(); ++k) FlsFit->AddXY(xs[k], fitted[k]);
    // Digits grow with the window size: 7 points give 1 digit, 50 give 2, 100 give 3.
    const int digits = static_cast<int>(std::trunc(std::log10(static_cast<double>(PolyLength)) + 1.0));
    // The deviation shown is divided by the Y column's scale; the value returned is not.
    FStdDevChart.Title = "StdDev = " + GeneralText(result / yc.Scale(), digits);
    FStdDevChart.Invalidate();
    return result;
}

double TPlotEx::GetStdDevFromSeries(const TChartLineSeries& Series, int& StartIndex, int PolyLength, int PolyGrade, double PlotScale)
{
    const int count = Series.Count();
    std::vector<double> xs(static_cast<std::size_t>(count));
    std::vector<double> ys(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        xs[static_cast<std::size_t>(k)] = Series.XValue(k);
        ys[static_cast<std::size_t>(k)] = Series.YValue(k);
    }
    auto window = [&](int Start, int Length) {
        const std::vector<double> wx(xs.begin() + Start, xs.begin() + Start + Length);
        const std::vector<double> wy(ys.begin() + Start, ys.begin() + Start + Length);
        return PolyResidualStdDev(*FPolyReg, wx, wy, PolyGrade);
    };
    // -1 asks for a search: windows of PolyLength points starting at 0 up to count - PolyLength -
    // 1 are tried, and the quietest one's start is written back; with 10 points and length 4 the
    // starts are 0..5.
    if (StartIndex == -1) {
        double best = -1.0;
        for (int s = 0; s <= count - PolyLength - 1; ++s) {
            const double noise = window(s, PolyLength);
            if (StartIndex < 0 || noise < best) {
                best = noise;
                StartIndex = s;
            }
        }
        // When no window fits, the result is -1 and StartIndex stays -1.
        return StartIndex < 0 ? -1.0 : best * PlotScale;
    }
    if (StartIndex < 0 || StartIndex >= count) return -1.0;
    // The window ends with the points: a start near the end gets a shorter one.
    const int length = std::min(PolyLength, count - StartIndex);
    // Fewer than 2 points cannot give a deviation.
    if (length < 2) return -1.0;
    // The residual deviation is scaled by PlotScale before it is returned.
    return window(StartIndex, length) * PlotScale;
}

}  // namespace kelvix
