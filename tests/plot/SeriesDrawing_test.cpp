// Drawing a column-bound series: coordinate conversion, logarithmic axes,
// emulated dash patterns, symbols spaced along the line, hit testing, and
// the rebuild after a failed draw.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "PlotTestSupport.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/series/PolylineDrawing.h"

namespace kelvix {
namespace {

using testing::BindAllRows;
using testing::TFakeChart;
using testing::TPlotDocument;
using testing::TRecordingCanvas;
using TKind = TRecordingCanvas::TKind;
using Points = std::vector<TChartPoint>;

// Point lists of every recorded polyline, in drawing order.
std::vector<Points> Polylines(const TRecordingCanvas& canvas)
{
    std::vector<Points> out;
    for (const auto& c : canvas.Of(TKind::Polyline)) out.push_back(c.Points);
    return out;
}

// A 200 pixel axis over 0..10 puts 2.5 at pixel 50. Values far outside the range clamp to
// ±kMaxPixelPosition.
TEST(AxisTest, ValuesToPixels)
{
    TFakeChart chart(200, 100);
    TChartAxis& bottom = chart.BottomAxis();
    TChartAxis& left = chart.LeftAxis();
    bottom.SetMinMax(0, 10);
    left.SetMinMax(1, 100);
    chart.LayoutAxes();
    EXPECT_EQ(bottom.CalcPosValue(2.5), 50);
    EXPECT_EQ(bottom.CalcSizeValue(2.5), 50);
    // On a 100 pixel high chart the minimum sits at pixel 100 and the maximum at 0.
    EXPECT_EQ(left.CalcPosValue(1), 100);  // vertical axes grow upwards
    EXPECT_EQ(left.CalcPosValue(100), 0);
    EXPECT_EQ(bottom.CalcPosValue(1E9), kMaxPixelPosition);
    EXPECT_EQ(bottom.CalcPosValue(-1E9), -kMaxPixelPosition);
    EXPECT_DOUBLE_EQ(bottom.CalcPosPoint(50), 2.5);

    left.Logarithmic = true;
    // On a log axis over 1..100, 10 lies halfway, at pixel 50.
    EXPECT_EQ(left.CalcPosValue(10), 50);
    // A base change divides both log distances by the same factor, so positions stay put.
    left.LogarithmicBase = 2;  // the base cancels out
    EXPECT_EQ(left.CalcPosValue(10), 50);
    EXPECT_DOUBLE_EQ(left.CalcPosPoint(50), 10);

    bottom.StartPosition = 2;
    bottom.EndPosition = 98;
    chart.LayoutAxes();
    // Start and end positions are percentages of the length: 2% and 98% of 200 pixels give pixels
    // 4 and 196.
    EXPECT_EQ(bottom.PosOfMinimum(), 4);
    EXPECT_EQ(bottom.PosOfMaximum(), 196);
}

class SeriesDrawingTest : public ::testing::Test {
protected:
    // One axis unit per pixel both ways: 500 units across 500 pixels and 100 across 100, with Y
    // flipped.
    SeriesDrawingTest()
    {
        Series.SetParentChart(&Chart);
        Chart.BottomAxis().SetMinMax(0, 500);
        Chart.LeftAxis().SetMinMax(0, 100);
    }

    // A series through the given points (x, y in axis units).
    void Line(const std::vector<std::pair<double, double>>& pts)
    {
        // Each call builds a fresh document and rebinds, so the series always plots the latest
        // points.
        Doc = std::make_unique<TPlotDocument>(2, static_cast<std::int32_t>(pts.size()));
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Doc->Col(1).SetValueAsDouble(static_cast<std::int32_t>(i) + 1, pts[i].first);
            Doc->Col(2).SetValueAsDouble(static_cast<std::int32_t>(i) + 1, pts[i].second);
        }
        BindAllRows(Series, *Doc);
    }

    TFakeChart Chart{500, 100};
    std::unique_ptr<TPlotDocument> Doc;
    TKColFastLineSeries Series;
    TRecordingCanvas Canvas;
};

TEST_F(SeriesDrawingTest, SolidLineIsOnePolylineInTheSeriesColour)
{
    Line({{0, 0}, {250, 50}, {500, 100}});
    Series.Color = RGBColor(1, 2, 3);
    Series.LinePen.Width = 2;
    Chart.Draw(Canvas);
    const auto lines = Canvas.Of(TKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // Y is flipped: y = 0 lands at pixel 100 and y = 100 at pixel 0.
    EXPECT_EQ(lines[0].Points, (Points{{0, 100}, {250, 50}, {500, 0}}));
    EXPECT_EQ(lines[0].Pen.Color, RGBColor(1, 2, 3));
    EXPECT_EQ(lines[0].Pen.Width, 2);

    Canvas.Calls.clear();
    // A clear pen suppresses the line entirely, not just its colour.
    Series.LinePen.Style = TPenStyle::psClear;
    Chart.Draw(Canvas);
    EXPECT_TRUE(Canvas.Calls.empty());
}

TEST_F(SeriesDrawingTest, LogAxisFromZeroTurnsLinear)
{
    Line({{0, 1}, {500, 100}});
    Chart.LeftAxis().Logarithmic = true;
    Chart.LeftAxis().SetMinMax(1, 100);
    Chart.Draw(Canvas);
    EXPECT_TRUE(Chart.LeftAxis().Logarithmic);

    Chart.LeftAxis().SetMinMax(0, 100);
    Chart.Draw(Canvas);
    // A log axis whose minimum is 0 switches to linear, so y = 1 maps to pixel 99.
    EXPECT_FALSE(Chart.LeftAxis().Logarithmic);
    EXPECT_EQ(Polylines(Canvas).back(), (Points{{0, 99}, {500, 0}}));
}

TEST_F(SeriesDrawingTest, ThickDashesAreThirteenPixelsWithGapsOfEight)
{
    Line({{0, 50}, {100, 50}});
    Series.LinePen.Width = 3;
    Series.LinePen.Style = TPenStyle::psDash;
    Chart.Draw(Canvas);
    // With width 3 a dash runs 13 pixels and a gap 8, so 0..13, 21..34 and so on. The tail past 97
    // falls in a gap.
    const std::vector<Points> expected = {{{0, 50}, {13, 50}}, {{21, 50}, {34, 50}}, {{42, 50}, {55, 50}},
                                          {{63, 50}, {76, 50}}, {{84, 50}, {97, 50}}};
    EXPECT_EQ(Polylines(Canvas), expected);
    // The dashes are drawn as solid polylines of the same width, and LinePen keeps its dash style.
    for (const auto& c : Canvas.Of(TKind::Polyline)) {
        EXPECT_EQ(c.Pen.Style, TPenStyle::psSolid);
        EXPECT_EQ(c.Pen.Width, 3);
    }
    EXPECT_EQ(Series.LinePen.Style, TPenStyle::psDash);
}

TEST(DashPatternTest, PatternsRunOnOverJoints)
{
    struct TCase {
        TPenStyle Style;
        int Width;
        Points Line;
        std::vector<Points> Expected;
    };
    // Dash positions are measured along the whole path, so a dash that reaches a corner continues
    // on the next segment.
    const TCase cases[] = {
        // dash 11, gap 6 turning a corner
        {TPenStyle::psDash, 1, {{0, 0}, {10, 0}, {10, 20}}, {{{0, 0}, {10, 0}, {10, 1}}, {{10, 7}, {10, 18}}}},
        // dash 11, gap 6, dot 3, gap 6
        {TPenStyle::psDashDot, 1, {{0, 0}, {60, 0}}, {{{0, 0}, {11, 0}}, {{17, 0}, {20, 0}}, {{26, 0}, {37, 0}}, {{43, 0}, {46, 0}}, {{52, 0}, {60, 0}}}},
        // dot 1 with a thick pen: dot, gap 7
        {TPenStyle::psDot, 2, {{0, 0}, {20, 0}}, {{{0, 0}, {1, 0}}, {{8, 0}, {9, 0}}, {{16, 0}, {17, 0}}}},
        // dash, gap, dot, gap, dot, gap: 11, 6, 3, 6, 3, 6
        {TPenStyle::psDashDotDot, 1, {{0, 0}, {0, 40}}, {{{0, 0}, {0, 11}}, {{0, 17}, {0, 20}}, {{0, 26}, {0, 29}}, {{0, 35}, {0, 40}}}},
        // a step ending between pixels is rounded: diagonal of length 10 * sqrt(2)
        {TPenStyle::psDash, 1, {{0, 0}, {10, 10}, {20, 20}}, {{{0, 0}, {8, 8}}, {{12, 12}, {20, 20}}}},
    };
    for (const TCase& c : cases) {
        TDashPattern pattern;
        // The scratch vector serves as a reusable point buffer for the drawing call.
        ASSERT_TRUE(DashPatternFor(c.Style, c.Width, pattern));
        TRecordingCanvas canvas;
        std::vector<TChartPoint> scratch;
        DrawDashedPolyline(canvas, c.Line, pattern, scratch);
        EXPECT_EQ(Polylines(canvas), c.Expected) << static_cast<int>(c.Style);
    }
    TDashPattern pattern;
    // Styles without a dash pattern report none, leaving drawing to the ordinary pen.
    for (TPenStyle s : {TPenStyle::psSolid, TPenStyle::psClear, TPenStyle::psInsideFrame, TPenStyle::psUserStyle, TPenStyle::psAlternate}) {
        EXPECT_FALSE(DashPatternFor(s, 1, pattern));
    }
}

TEST_F(SeriesDrawingTest, SymbolsAreSpacedAlongTheLine)
{
    Series.Pointer.Visible = true;
    Series.Pointer.Style = TSeriesPointerStyle::psRectangle;
    Series.Pointer.HorizSize = 3;
    Series.Pointer.VertSize = 3;
    Series.Color = RGBColor(9, 9, 9);

    struct TCase {
        double LineEnd;  // the line runs from 0 to here, the axis spans 500 pixels
        int SymbolCount;
        std::vector<int> Centres;
    };
    // Spacing is the axis span over the count, 500 / 10 = 50, and the first centre lies half a
    // spacing in. A line ending at 20 stops before the first centre at 25.
    const TCase cases[] = {
        {500, 10, {25, 75, 125, 175, 225, 275, 325, 375, 425, 475}},
        {300, 10, {25, 75, 125, 175, 225, 275}},  // spacing follows the axis span
        {30, 10, {25}},                           // shorter than the spacing, longer than half of it
        {20, 10, {}},
        {500, 0, {0, 500}},  // a symbol at every drawn point
        {500, -1, {}},
    };
    for (const TCase& c : cases) {
        Line({{0, 50}, {c.LineEnd, 50}});
        Series.SetSymbolCount(c.SymbolCount);
        Canvas.Calls.clear();
        Chart.Draw(Canvas);
        std::vector<int> centres;
        for (const auto& r : Canvas.Of(TKind::Rectangle)) {
            centres.push_back((r.Rect.Left + r.Rect.Right) / 2);
            // A HorizSize of 3 gives a rectangle 6 pixels wide, and it is filled with the series
            // colour.
            EXPECT_EQ(r.Rect.Right - r.Rect.Left, 6);
            EXPECT_EQ(r.Brush.Color, RGBColor(9, 9, 9));
        }
        EXPECT_EQ(centres, c.Centres) << c.LineEnd << " " << c.SymbolCount;
    }

    Series.Pointer.Style = TSeriesPointerStyle::psNothing;
    Series.SetSymbolCount(0);
    Canvas.Calls.clear();
    Chart.Draw(Canvas);
    EXPECT_EQ(Canvas.SymbolCount(), 0);
}

TEST_F(SeriesDrawingTest, CrossesAreDrawnWithABlackPen)
{
    Line({{0, 50}, {500, 50}});
    Series.Pointer.Visible = true;
    // Count 0 puts a symbol at each of the two drawn points.
    Series.SetSymbolCount(0);
    Series.Pointer.Pen.Color = RGBColor(0, 0, 255);
    for (auto style : {TSeriesPointerStyle::psCross, TSeriesPointerStyle::psDiagCross, TSeriesPointerStyle::psStar}) {
        Series.Pointer.Style = style;
        Canvas.Calls.clear();
        Chart.Draw(Canvas);
        const auto lines = Canvas.Of(TKind::Line);
        // Two points give 4 lines for the crosses, two per symbol, and 8 for the star. The black
        // pen overrides Pointer.Pen.
        EXPECT_EQ(lines.size(), style == TSeriesPointerStyle::psStar ? 8u : 4u);
        for (const auto& l : lines) EXPECT_EQ(l.Pen.Color, clBlack);
    }
    int shapes = 0;
    for (auto style : {TSeriesPointerStyle::psCircle, TSeriesPointerStyle::psTriangle, TSeriesPointerStyle::psDownTriangle,
                       TSeriesPointerStyle::psDiamond, TSeriesPointerStyle::psLeftTriangle, TSeriesPointerStyle::psRightTriangle}) {
        Series.Pointer.Style = style;
        Canvas.Calls.clear();
        Chart.Draw(Canvas);
        shapes += Canvas.SymbolCount();
        // Polylines are skipped because they are the series line. Every other call uses the
        // pointer pen colour.
        for (const auto& c : Canvas.Calls) {
            if (c.Kind != TKind::Polyline) {
                EXPECT_EQ(c.Pen.Color, RGBColor(0, 0, 255));
            }
        }
    }
    // Six filled styles at two points each give 12 shapes.
    EXPECT_EQ(shapes, 12);
}

TEST_F(SeriesDrawingTest, HitTestFindsTheNearestVertexOfTheClosestSegment)
{
    Line({{0, 50}, {100, 50}, {200, 0}, {300, 0}});
    Chart.Draw(Canvas);
    // Pixels: (0,50) (100,50) (200,100) (300,100).
    struct TCase {
        TChartPoint Mouse;
        int Index;
        double Distance;
    };
    // Distance is measured to the nearest segment, and the index is the nearer end of that
    // segment, the later end at the midpoint. Past the last vertex, the distance is taken to that
    // vertex.
    const TCase cases[] = {
        {{100, 50}, 1, 0.0},   // exactly on a vertex
        {{0, 50}, 0, 0.0},     // the first vertex
        {{30, 53}, 0, 3.0},    // nearer the start of the first segment
        {{80, 48}, 1, 2.0},
        {{50, 55}, 1, 5.0},    // halfway: the later end
        {{300, 100}, 3, 0.0},
        {{400, 100}, 3, 100.0},
    };
    for (const TCase& c : cases) {
        // Sentinels show that both outputs are written.
        int index = -2;
        double distance = -1;
        Series.ClickedDistance(c.Mouse, index, distance);
        EXPECT_EQ(index, c.Index) << c.Mouse.X << "," << c.Mouse.Y;
        EXPECT_NEAR(distance, c.Distance, 1E-9);
        // Clicked admits a distance of 2 but not 3 at the default pick distance. The 2.5 threshold
        // splits the cases.
        EXPECT_EQ(Series.Clicked(c.Mouse.X, c.Mouse.Y), c.Distance < 2.5 ? c.Index : -1);
    }
}

TEST_F(SeriesDrawingTest, HitResultsAreCachedUntilTheNextDrawOrPickDistanceChange)
{
    Line({{0, 50}, {100, 50}, {200, 50}});
    Chart.Draw(Canvas);
    EXPECT_EQ(Series.Clicked(100, 50), 1);

    // The axis moves without a draw: the cached answer stands.
    Chart.BottomAxis().SetMinMax(100, 600);
    Chart.LayoutAxes();
    // Without a draw the cached positions stand.
    EXPECT_EQ(Series.Clicked(100, 50), 1);
    // A pick-distance change drops the cache, and the next lookup uses the new layout, in which x
    // = 200 sits at pixel 100.
    Series.SetPickDistance(3);
    EXPECT_EQ(Series.Clicked(100, 50), 2);  // x = 200 now sits at pixel 100

    Chart.BottomAxis().SetMinMax(0, 500);
    EXPECT_EQ(Series.Clicked(100, 50), 2);
    Chart.Draw(Canvas);
    // A draw brings the cache back in line with the restored axis.
    EXPECT_EQ(Series.Clicked(100, 50), 1);
}

TEST_F(SeriesDrawingTest, HitTestOnFewerThanTwoPoints)
{
    TKCustomLineSeries single;
    single.SetParentChart(&Chart);
    int index = 0;
    double distance = 0;
    single.ClickedDistance({103, 54}, index, distance);
    EXPECT_EQ(index, -1);
    single.AddXY(100, 50);  // pixel (100, 50)
    single.ClickedDistance({103, 54}, index, distance);
    EXPECT_EQ(index, -1);  // the answer for this position stands until a draw
    TRecordingCanvas canvas;
    single.DrawValues(canvas);
    single.ClickedDistance({103, 54}, index, distance);
    EXPECT_EQ(index, 0);
    // A 3 by 4 offset from pixel (100, 50) gives distance 5.
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(single.Clicked(101, 51), 0);
    // (101, 51) is within √2 and hits, while 5 exceeds the pick distance.
    EXPECT_EQ(single.Clicked(103, 54), -1);
}

TEST_F(SeriesDrawingTest, AFailedDrawIsSwallowedAndForcesARebuild)
{
    Line({{0, 10}, {500, 10}});
    Chart.Draw(Canvas);
    ASSERT_EQ(Series.YValue(0), 10.0);
    // A raw write, not marked as a change.
    Doc->Col(2).ValuesAsDouble()[1] = 20;  // not counted as a change
    Canvas.OnPolyline = [] { throw std::runtime_error("canvas lost"); };
    EXPECT_NO_THROW(Chart.Draw(Canvas));
    // The failing draw left the old points, since nothing marked a change.
    EXPECT_EQ(Series.YValue(0), 10.0);
    Canvas.OnPolyline = nullptr;
    Chart.Draw(Canvas);
    // The next draw rebuilds even though no vital changed, picking up the silent write.
    EXPECT_EQ(Series.YValue(0), 20.0);
}

}  // namespace
}  // namespace kelvix
