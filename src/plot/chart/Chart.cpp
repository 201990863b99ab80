/*
 * Holds non-owning pointers to its series in drawing order, beside the hosted event point series.
 * Drawing runs in a fixed sequence: axis ranges from the owner's callback or the active series'
 * extents, pixel layout from the plotting rectangle, preparation of each active series, the
 * owner's underlay, the series, then the event point series. Hit tests walk the series from the
 * top down. Series join and leave through Attach and Detach, which only the friend series class
 * can call.
 */
#include "plot/chart/Chart.h"

#include <algorithm>
#include <cmath>

#include "core/base/Errors.h"
#include "plot/chart/ChartSeries.h"

namespace kelvix {

TChart::TChart() = default;

TChart::~TChart()
{
    // The chart does not own its series; each one still listed is told to drop its pointer back to
    // this chart.
    for (TChartSeries* s : FSeries) s->ForgetParentChart();
    for (TEventPointSeries* s : FEventSeries) s->ForgetParentChart();
}

TChartAxis& TChart::Axis(TAxisKind Kind)
{
    switch (Kind) {
    case TAxisKind::akBottom:
        return FBottomAxis;
    case TAxisKind::akLeft:
        return FLeftAxis;
    case TAxisKind::akRight:
        return FRightAxis;
    }
    return FBottomAxis;
}

void TChart::SetSize(int AWidth, int AHeight)
{
    FWidth = AWidth;
    FHeight = AHeight;
}

void TChart::SetChartRect(const TChartRect& Rect)
{
    FChartRect = Rect;
    LayoutAxes();
}

TChartSeries& TChart::Series(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < SeriesCount(), "Series index out of range");
    return *FSeries[static_cast<std::size_t>(Index)];
}

int TChart::IndexOfSeries(const TChartSeries* Series) const
{
    const auto it = std::find(FSeries.begin(), FSeries.end(), Series);
    return it == FSeries.end() ? -1 : static_cast<int>(it - FSeries.begin());
}

void TChart::SetSeriesIndex(TChartSeries& Series, int NewIndex)
{
    const int old = IndexOfSeries(&Series);
    KX_ASSERT(old >= 0, "Series is not in the chart");
    KX_ASSERT(NewIndex >= 0 && NewIndex < SeriesCount(), "Series index out of range");
    // Erasing first and inserting into the shortened list makes NewIndex the final position:
    // moving index 0 to 2 in A B C D gives B C A D.
    FSeries.erase(FSeries.begin() + old);
    FSeries.insert(FSeries.begin() + NewIndex, &Series);
}

void TChart::Attach(TChartSeries& Series) { FSeries.push_back(&Series); }

// Every copy of the pointer goes; detaching a series that is not listed does nothing.
void TChart::Detach(TChartSeries& Series) { std::erase(FSeries, &Series); }

void TChart::AddSeries(TEventPointSeries& Series) { FEventSeries.push_back(&Series); }

void TChart::RemoveSeries(TEventPointSeries& Series) { std::erase(FEventSeries, &Series); }

TEventPointSeries& TChart::EventSeries(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < EventSeriesCount(), "Series index out of range");
    return *FEventSeries[static_cast<std::size_t>(Index)];
}

TChartSeries* TChart::SeriesAt(int X, int Y, int& ValueIndex) const
{
    // Later series are drawn over earlier ones, so walking backwards makes the first hit the one
    // on top.
    for (auto it = FSeries.rbegin(); it != FSeries.rend(); ++it) {
        if (!(*it)->Active()) continue;
        ValueIndex = (*it)->Clicked(X, Y);
        if (ValueIndex >= 0) return *it;
    }
    ValueIndex = -1;
    return nullptr;
}

bool TChart::ClickAt(int X, int Y)
{
    int index = -1;
    TChartSeries* series = SeriesAt(X, Y, index);
    if (series == nullptr || !series->OnClick) return false;
    series->OnClick(*series, index);
    return true;
}

void TChart::CalcAxisRanges()
{
    TChartAxis* axes[] = {&FBottomAxis, &FLeftAxis, &FRightAxis};
    // With the callback set, it alone decides all three ranges, starting from each axis' current
    // range; series extents and the automatic flags are then ignored.
    if (OnGetAxisMinMax) {
        for (TChartAxis* axis : axes) {
            double lo = axis->Minimum();
            double hi = axis->Maximum();
            OnGetAxisMinMax(*axis, lo, hi);
            axis->SetMinMax(lo, hi);
        }
        return;
    }
    struct TExtent {
        bool Defined = false;
        double Lo = 0.0, Hi = 0.0;
        void Widen(double a, double b)
        {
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
    // Slots 0, 1 and 2 match axes[]: every series widens the bottom slot with its X extent and the
    // left or right slot with its Y extent, as its vertical axis says.
    TExtent ext[3];
    for (TChartSeries* s : FSeries) {
        double x0, x1, y0, y1;
        if (!s->Active() || !s->GetExtent(x0, x1, y0, y1)) continue;
        ext[0].Widen(x0, x1);
        ext[s->VertAxis() == TVertAxis::aRightAxis ? 2 : 1].Widen(y0, y1);
    }
    for (int i = 0; i < 3; ++i) {
        // An axis that no active series reported on keeps its range; otherwise only its automatic
        // ends move.
        if (!ext[i].Defined) continue;
        TChartAxis& axis = *axes[i];
        axis.SetMinMax(axis.MinimumIsAutomatic() ? ext[i].Lo : axis.Minimum(),
                       axis.MaximumIsAutomatic() ? ext[i].Hi : axis.Maximum());
    }
}

void TChart::LayoutAxes()
{
    const TChartRect& r = FChartRect;
    // Vertical axes start at the bottom edge with a negative length because pixel rows grow
    // downward; with Bottom 400, Height 300 and positions 0 and 100 they span pixels 400 to 100.
    auto at = [](int from, int length, double percent) {
        return from + static_cast<int>(std::lround(length * percent / 100.0));
    };
    FBottomAxis.SetPixelRange(at(r.Left, r.Width(), FBottomAxis.StartPosition), at(r.Left, r.Width(), FBottomAxis.EndPosition));
    for (TChartAxis* axis : {&FLeftAxis, &FRightAxis}) {
        axis->SetPixelRange(at(r.Bottom, -r.Height(), axis->StartPosition), at(r.Bottom, -r.Height(), axis->EndPosition));
    }
}

void TChart::PrepareDraw()
{
    // Ranges are settled before pixels are laid out, and both before any series prepares.
    CalcAxisRanges();
    LayoutAxes();
    // A series may leave the chart while preparing; work on a copy.
    const std::vector<TChartSeries*> series = FSeries;
    for (TChartSeries* s : series) {
        if (s->Active()) s->PrepareForDraw();
    }
}

void TChart::DrawSeries(TChartSeries& Series, TChartCanvas& Canvas)
{
    if (Series.Active()) Series.DrawValues(Canvas);
}

void TChart::DrawEventSeries(TEventPointSeries& Series, TChartCanvas& Canvas)
{
    if (!Series.Active()) return;
    // Event point series are drawn by the chart itself, always against the bottom axis: an
    // optional black polyline through the points, then each point's marker and mark text in that
    // point's colour.
    const TChartAxis& vert = Series.VertAxis == TVertAxis::aRightAxis ? FRightAxis : FLeftAxis;
    Series.DoBeforeDrawValues();
    const int n = Series.Count();
    if (Series.LinePenVisible && n > 1) {
        Canvas.SetPen({clBlack, 1, TPenStyle::psSolid, true});
        const TEventPoint& p0 = Series.Point(0);
        Canvas.MoveTo(FBottomAxis.CalcPosValue(p0.X), vert.CalcPosValue(p0.Y));
        for (int i = 1; i < n; ++i) {
            const TEventPoint& p = Series.Point(i);
            Canvas.LineTo(FBottomAxis.CalcPosValue(p.X), vert.CalcPosValue(p.Y));
        }
    }
    for (int i = 0; i < n; ++i) {
        const TEventPoint& p = Series.Point(i);
        const int x = FBottomAxis.CalcPosValue(p.X);
        const int y = vert.CalcPosValue(p.Y);
        const TSeriesPointerStyle style = Series.GetPointerStyle(i);
        if (Series.PointerVisible) {
            DrawPointerShape(Canvas, style, x, y, 4, 4, {clBlack, 1, TPenStyle::psSolid, true}, {p.Color, TBrushStyle::bsSolid});
        }
        if (Series.Marks.Visible) {
            const std::string text = Series.GetMarkText(i);
            if (!text.empty()) {
                Canvas.SetFont({"Arial", 8, false, p.Color});
                Canvas.RotatedText(x, y - Series.Marks.ArrowLength, Series.Marks.Angle, text);
            }
        }
    }
    Series.DoAfterDrawValues();
}

void TChart::Draw(TChartCanvas& Canvas)
{
    PrepareDraw();
    if (OnBeforeDrawSeries) OnBeforeDrawSeries(Canvas);
    // Copies keep the loops valid if a series joins or leaves the chart while another is drawn.
    const std::vector<TChartSeries*> series = FSeries;
    for (TChartSeries* s : series) DrawSeries(*s, Canvas);
    const std::vector<TEventPointSeries*> events = FEventSeries;
    for (TEventPointSeries* s : events) DrawEventSeries(*s, Canvas);
}

}  // namespace kelvix
