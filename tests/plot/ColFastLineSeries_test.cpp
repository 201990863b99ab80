// Column-bound series: qualifying rows, the per-pixel merging of drawn
// points, the zoomed walk, range plotting, rebuilding on vitals, columns
// and axis titles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PlotTestSupport.h"
#include "core/base/Locale.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/series/ScaledUnit.h"

namespace kelvix {
namespace {

using testing::BindAllRows;
using testing::DrawnPoints;
using testing::TFakeChart;
using testing::TPlotDocument;
using testing::TRecordingCanvas;
using enum TSameXPixDrawingStyle;

// One point as the reference walk produces it: X, Y and the document row it stands for. The
// defaulted equality lets a whole vector be compared against Drawn().
struct TRefPoint {
    double X;
    double Y;
    std::int32_t Row;
    friend bool operator==(const TRefPoint&, const TRefPoint&) = default;
};

// The merging walk written out plainly, row by row, as the reference.
std::vector<TRefPoint> ReferenceWalk(const TDataColumn& xc, const TDataColumn& yc, const std::vector<std::int32_t>& rows, double lo,
                                     double hi, int width, TSameXPixDrawingStyle style, bool decreasing)
{
    // Walk index k is a position in the included-row list, and rows[k] turns it into a document
    // row, so gapped lists read the right cells.
    auto x = [&](std::size_t k) { return xc.GetValueAsDouble(rows[k]); };
    auto y = [&](std::size_t k) { return yc.GetValueAsDouble(rows[k]); };
    // Pixel column of a value, truncated toward zero. With lo = 0, hi = 999 and width = 100, x = 9
    // gives 0.9, so pixel 0, and x = 10 gives 1.001, so pixel 1. Values just below lo also
    // truncate to 0 and share that column.
    auto pix = [&](double v) { return std::trunc((v - lo) * width / (hi - lo)); };
    // For decreasing X the walk enters the window at hi and leaves it past lo, so both tests flip.
    auto before = [&](double v) { return decreasing ? v > hi : v < lo; };
    auto beyond = [&](double v) { return decreasing ? v < lo : v > hi; };
    const std::size_t n = rows.size();
    // Counts the leading rows that lie entirely before the window.
    std::size_t lead = 0;
    while (lead < n && before(x(lead))) ++lead;
    // Steps back one row so that the last point before the window is kept and the line runs in
    // from the edge. If no row lies before the window, the walk starts at row 0.
    const std::size_t s = lead > 0 ? lead - 1 : 0;
    std::vector<TRefPoint> out;
    // Min-or-max alternates across successive pixels, starting with the minimum. The toggle is not
    // reset per pixel.
    bool nextMin = true;
    std::size_t first = s;
    // Running sum, minimum and maximum of the current run of rows that share one pixel.
    double sum = 0, mn = 0, mx = 0;
    auto start = [&](std::size_t k) {
        first = k;
        sum = mn = mx = y(k);
    };
    // Closes the run that ends at index last. Each style takes the X and row of the run's last
    // member and differs only in Y. A ten-row run from first = 0 to last = 9 averages over 10
    // values. Min-and-max pushes two points, and every other style takes the run's first Y.
    auto emit = [&](std::size_t last) {
        const double lx = x(last);
        const std::int32_t row = rows[last];
        switch (style) {
        case sxpdAverage: out.push_back({lx, sum / static_cast<double>(last - first + 1), row}); break;
        case sxpdMinOrMax: out.push_back({lx, nextMin ? mn : mx, row}); nextMin = !nextMin; break;
        case sxpdMinAndMax: out.push_back({lx, mn, row}); out.push_back({lx, mx, row}); break;
        default: out.push_back({lx, y(first), row}); break;
        }
    };
    start(s);
    for (std::size_t k = s + 1; k < n; ++k) {
        // Pixels are compared against the run's first member, so a run lasts as long as the pixel
        // stays the same.
        if (pix(x(k)) == pix(x(first))) {
            sum += y(k);
            mn = std::min(mn, y(k));
            mx = std::max(mx, y(k));
            continue;
        }
        // The pixel changed, so the previous run closes at k - 1 before a new one opens.
        emit(k - 1);
        // The check happens after the emit, so the first run that lies beyond the window is still
        // drawn, and nothing after it is.
        if (beyond(x(k - 1))) return out;
        start(k);
    }
    // The data ended inside the window or before reaching it, so the open run is closed here.
    emit(n - 1);
    return out;
}

// Reads the series' drawn points into the same shape as ReferenceWalk so that the two vectors
// compare directly.
std::vector<TRefPoint> Drawn(const TKColFastLineSeries& s)
{
    std::vector<TRefPoint> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back({s.XValue(i), s.YValue(i), s.GetPlottedRowFromIndex(i)});
    return out;
}

// A 100 by 50 pixel chart. The series is parented in the constructor so that axis and rectangle
// changes on Chart reach it.
class FastSeriesTest : public ::testing::Test {
protected:
    FastSeriesTest() { Series.SetParentChart(&Chart); }

    void Axis(double lo, double hi) { Chart.BottomAxis().SetMinMax(lo, hi); }

    TFakeChart Chart{100, 50};
    TKColFastLineSeries Series;
};

// Ordering flags and extents are checked after every AddRowToPlot, not only at the end.
TEST_F(FastSeriesTest, OrderingFlagsFollowEachAddedRow)
{
    struct TCase {
        std::vector<double> X;
        // Sorted / increasing / decreasing after each row.
        std::vector<std::array<bool, 3>> Flags;
    };
    // A repeated X before any direction is known clears Sorted until a strict step sets one ({1,
    // 1, 2}). A repeat after a direction keeps it ({3, 2, 2}). A step against the direction sets
    // both direction flags and clears Sorted ({1, 3, 2}).
    const TCase cases[] = {
        {{5, 5, 5}, {{{true, false, false}}, {{false, false, false}}, {{false, false, false}}}},
        {{1, 2, 3}, {{{true, false, false}}, {{true, true, false}}, {{true, true, false}}}},
        {{3, 2, 2}, {{{true, false, false}}, {{true, false, true}}, {{true, false, true}}}},
        {{1, 3, 2}, {{{true, false, false}}, {{true, true, false}}, {{false, true, true}}}},
        {{1, 1, 2}, {{{true, false, false}}, {{false, false, false}}, {{true, true, false}}}},
    };
    for (const TCase& c : cases) {
        TPlotDocument doc(2, static_cast<std::int32_t>(c.X.size()));
        doc.Fill(1, c.X);
        // Y is 10 times the row, so three rows give a raw Y extent of 10 to 30.
        doc.Fill(2, [](std::int32_t r) { return 10.0 * r; });
        Series.SetXYColumns(&doc.Col(1), &doc.Col(2));
        // Clears the rows left over from the previous case before this document's rows are added.
        Series.ResetRowsToPlot();
        for (std::size_t i = 0; i < c.X.size(); ++i) {
            // Document rows are 1-based.
            Series.AddRowToPlot(static_cast<std::int32_t>(i) + 1);
            SCOPED_TRACE(::testing::Message() << "x[0]=" << c.X[0] << " row " << i + 1);
            EXPECT_EQ(Series.SortedXValues(), c.Flags[i][0]);
            EXPECT_EQ(Series.IncreasingXValues(), c.Flags[i][1]);
            EXPECT_EQ(Series.DecreasingXValues(), c.Flags[i][2]);
        }
        // MinX and MaxX hold the extremes in any order of arrival.
        EXPECT_EQ(Series.MinX(), *std::min_element(c.X.begin(), c.X.end()));
        EXPECT_EQ(Series.MaxX(), *std::max_element(c.X.begin(), c.X.end()));
        EXPECT_EQ(Series.RawMinY(), 10.0);
        EXPECT_EQ(Series.RawMaxY(), 30.0);
        // Unbinds the columns before this iteration's document is destroyed.
        Series.SetXYColumns(nullptr, nullptr);
    }
}

TEST_F(FastSeriesTest, ASingleQualifyingRowDrawsNothing)
{
    TPlotDocument doc(2, 3);
    doc.Fill(1, {1, 2, 3});
    doc.Fill(2, {4, 5, 6});
    Series.SetXYColumns(&doc.Col(1), &doc.Col(2));
    Series.ResetRowsToPlot();
    // Only row 2 qualifies, so there is a single point.
    Series.AddRowToPlot(2);
    Axis(0, 10);
    Chart.LeftAxis().SetMinMax(0, 10);
    TRecordingCanvas canvas;
    // The symbols are made visible, so an empty call list shows that not even a symbol was drawn
    // for the lone point.
    Series.Pointer.Visible = true;
    Chart.Draw(canvas);
    EXPECT_EQ(Series.Count(), 0);
    EXPECT_TRUE(canvas.Calls.empty());

    // A second qualifying row is enough to yield two drawn points.
    Series.AddRowToPlot(3);
    Chart.Draw(canvas);
    EXPECT_EQ(Series.Count(), 2);
}

TEST_F(FastSeriesTest, ThousandRowsOnHundredPixelsMergePerPixelColumn)
{
    TPlotDocument doc(2, 1000);
    doc.Fill(1, [](std::int32_t r) { return r - 1.0; });
    // A scattered Y, so that averaging and min/max give distinguishable results.
    doc.Fill(2, [](std::int32_t r) { return static_cast<double>((r * 37) % 101); });
    BindAllRows(Series, doc);
    Axis(0, 999);

    Series.SetSameXPixDrawingStyle(sxpdAverage);
    // Pixel = trunc(x * 100 / 999). Rows with x = 0..9 fall in pixel 0, each further pixel takes
    // about ten rows, and x = 999 alone lands in pixel 100, giving 101 points.
    Series.BuildDrawnPoints();
    // Pixel 0 holds x = 0..9, pixel 100 only x = 999.
    ASSERT_EQ(Series.Count(), 101);
    double sum = 0;
    for (std::int32_t r = 1; r <= 10; ++r) sum += doc.Col(2).GetValueAsDouble(r);
    // A merged point carries the X and document row of the last row in its run, here x = 9 from
    // row 10, whose 0-based included-row index is 9.
    EXPECT_EQ(Series.XValue(0), 9.0);
    EXPECT_EQ(Series.YValue(0), sum / 10);
    EXPECT_EQ(Series.GetPlottedRowFromIndex(0), 10);
    EXPECT_EQ(Series.GetIncludedRowIndexFromPlottedIndex(0), 9);
    EXPECT_EQ(Series.XValue(100), 999.0);
    EXPECT_EQ(Series.YValue(100), doc.Col(2).GetValueAsDouble(1000));

    // Min-and-max doubles the count: each pixel yields a pair with equal X and row, the minimum
    // first.
    Series.SetSameXPixDrawingStyle(sxpdMinAndMax);
    Series.BuildDrawnPoints();
    ASSERT_EQ(Series.Count(), 202);
    for (int i = 0; i < Series.Count(); i += 2) {
        EXPECT_EQ(Series.XValue(i), Series.XValue(i + 1));
        EXPECT_LE(Series.YValue(i), Series.YValue(i + 1));
        EXPECT_EQ(Series.GetPlottedRowFromIndex(i), Series.GetPlottedRowFromIndex(i + 1));
    }
}

// Every merging style, full range and zoomed, on contiguous and gapped row
// lists, increasing and decreasing X: the drawn points equal the plain walk.
TEST_F(FastSeriesTest, MergedPointsMatchThePlainWalk)
{
    struct TWindow {
        double Lo, Hi;
    };
    // The windows cover the full data, an inner span, windows that start before or end after the
    // data, and windows only a few X steps wide.
    const TWindow windows[] = {{0, 999.9}, {400, 599}, {-50, 100}, {900, 2000}, {250.05, 250.3}, {399.95, 400.05}};
    // A width of 333 makes the pixel boundaries fall between X steps.
    const int widths[] = {100, 1000, 333};
    for (bool decreasing : {false, true}) {
        // 10000 rows keep the series well above the 500 rows at which it falls back to drawing
        // every point, as the small-series test shows.
        TPlotDocument doc(2, 10000);
        // X steps by 0.1 over 0..999.9, upward or downward.
        doc.Fill(1, [&](std::int32_t r) { return decreasing ? (10000 - r) * 0.1 : (r - 1) * 0.1; });
        doc.Fill(2, [](std::int32_t r) { return std::sin(r * 0.37) * 100 + (r % 13); });
        for (bool gapped : {false, true}) {
            std::vector<std::int32_t> rows;
            Series.SetXYColumns(&doc.Col(1), &doc.Col(2));
            Series.ResetRowsToPlot();
            for (std::int32_t r = 1; r <= 10000; ++r) {
                // Dropping every seventh row makes included-row positions differ from document
                // rows.
                if (gapped && r % 7 == 0) continue;
                rows.push_back(r);
                Series.AddRowToPlot(r);
            }
            for (int width : widths) {
                // Only the width changes the pixels per X unit. The height is irrelevant to
                // merging.
                Chart.SetChartRect({0, 0, width, 50});
                for (const TWindow& w : windows) {
                    Axis(w.Lo, w.Hi);
                    for (TSameXPixDrawingStyle style : {sxpdAverage, sxpdMinOrMax, sxpdMinAndMax, sxpdFirstValue}) {
                        SCOPED_TRACE(::testing::Message() << "decreasing " << decreasing << " gapped " << gapped << " width " << width
                                                          << " window " << w.Lo << ".." << w.Hi << " style " << static_cast<int>(style));
                        Series.SetSameXPixDrawingStyle(style);
                        Series.BuildDrawnPoints();
                        EXPECT_EQ(Drawn(Series), ReferenceWalk(doc.Col(1), doc.Col(2), rows, w.Lo, w.Hi, width, style, decreasing));
                    }
                }
            }
        }
        Series.SetXYColumns(nullptr, nullptr);
    }
}

TEST_F(FastSeriesTest, ZoomedWalkKeepsOnePointLeftAndStopsAfterTheFirstRunBeyond)
{
    TPlotDocument doc(2, 1000);
    doc.Fill(1, [](std::int32_t r) { return r - 1.0; });
    doc.Fill(2, [](std::int32_t r) { return 2.0 * r; });
    BindAllRows(Series, doc);
    // With width 400 and window 400..599, a pixel is about half a unit wide, so every row gets its
    // own pixel and no merging hides the boundary rows.
    Chart.SetChartRect({0, 0, 400, 50});  // 2 pixels per unit: every row its own pixel
    Axis(400, 599);
    Series.BuildDrawnPoints();
    // x = 400..599 gives 200 points, plus x = 399 kept on the left and x = 600 as the first run
    // beyond: 202 in all.
    ASSERT_EQ(Series.Count(), 202);
    EXPECT_EQ(Series.XValue(0), 399.0);
    EXPECT_EQ(Series.XValue(201), 600.0);
    // x = 600 is row 601, whose Y is 2 * 601.
    EXPECT_EQ(Series.YValue(201), 2.0 * 601);

    // Decreasing X values enter the range at its maximum.
    doc.Fill(1, [](std::int32_t r) { return 1000.0 - r; });
    // Rebinds so that the ordering flags are recomputed from the rewritten X column.
    BindAllRows(Series, doc);
    Series.BuildDrawnPoints();
    ASSERT_EQ(Series.Count(), 202);
    EXPECT_EQ(Series.XValue(0), 600.0);
    EXPECT_EQ(Series.XValue(201), 399.0);
}

TEST_F(FastSeriesTest, SmallOrUnsortedSeriesAreDrawnPointByPoint)
{
    struct TCase {
        std::int32_t Rows;
        bool UpAndDown;
        TSameXPixDrawingStyle Expected;
    };
    // Row counts around the threshold: up to 500 rows every point is drawn, and at 501 merging
    // applies. 600 unsorted rows are drawn point by point as well.
    const TCase cases[] = {{400, false, sxpdAll}, {500, false, sxpdAll}, {501, false, sxpdMinAndMax}, {600, true, sxpdAll}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rows);
        TPlotDocument doc(2, c.Rows);
        // Even rows are pulled back by 10, so X goes up and down.
        doc.Fill(1, [&](std::int32_t r) { return c.UpAndDown && r % 2 == 0 ? r - 10.0 : static_cast<double>(r); });
        doc.Fill(2, [](std::int32_t r) { return r * 0.5; });
        BindAllRows(Series, doc);
        Series.SetSameXPixDrawingStyle(sxpdMinAndMax);
        Axis(0, c.Rows);
        Series.BuildDrawnPoints();
        // The style read back is the one actually used, sxpdAll on fallback, rather than the
        // requested sxpdMinAndMax.
        EXPECT_EQ(Series.SameXPixDrawingStyle(), c.Expected);
        if (c.Expected == sxpdAll) {
            ASSERT_EQ(Series.Count(), c.Rows);
            for (int i = 0; i < Series.Count(); ++i) {
                EXPECT_EQ(Series.XValue(i), doc.Col(1).GetValueAsDouble(i + 1));
                EXPECT_EQ(Series.GetPlottedRowFromIndex(i), i + 1);
            }
        } else {
            // Merging must have joined at least some rows.
            EXPECT_LT(Series.Count(), c.Rows);
        }
        Series.SetXYColumns(nullptr, nullptr);
    }
}

TEST_F(FastSeriesTest, RangePlottingMapsTheOwnExtentOntoTheRange)
{
    TPlotDocument doc(3, 11);
    doc.Fill(1, [](std::int32_t r) { return r - 1.0; });
    doc.Fill(2, [](std::int32_t r) { return r - 1.0; });
    doc.Fill(3, [](std::int32_t) { return 7.0; });
    BindAllRows(Series, doc);
    Axis(0, 10);
    // The arguments are given high first. MinY and MaxY still come out as 100 and 200.
    Series.UsePlotRange(200, 100);
    EXPECT_EQ(Series.MinY(), 100.0);
    EXPECT_EQ(Series.MaxY(), 200.0);
    EXPECT_EQ(Series.RawMinY(), 0.0);
    // Y 0..10 is stretched onto 100..200, so y = 5 lands at 150, that is i * 10 + 100.
    Series.BuildDrawnPoints();
    ASSERT_EQ(Series.Count(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(Series.YValue(i), i * 10.0 + 100);

    // A constant series maps every value to 0.
    BindAllRows(Series, doc, 1, 3);
    // Column 3 holds a constant 7 as Y. A zero extent cannot be stretched, so every value and both
    // range ends become 0.
    Series.BuildDrawnPoints();
    for (int i = 0; i < Series.Count(); ++i) EXPECT_EQ(Series.YValue(i), 0.0);
    EXPECT_EQ(Series.MinY(), 0.0);
    EXPECT_EQ(Series.MaxY(), 0.0);
}

TEST_F(FastSeriesTest, PointsAreRebuiltOnlyWhenTheVitalsChange)
{
    TPlotDocument doc(2, 4);
    doc.Fill(1, {1, 2, 3, 4});
    doc.Fill(2, {1, 1, 1, 1});
    BindAllRows(Series, doc);
    Axis(0, 5);
    Series.BuildDrawnPoints();
    ASSERT_EQ(Series.YValue(0), 1.0);

    // Written without counting as a change: the points stay.
    doc.Col(2).ValuesAsDouble()[1] = 9;
    // Index 1 of the raw array is row 1, behind the first drawn point. A raw write is not a
    // change, so the cached points stay.
    Series.BuildDrawnPoints();
    EXPECT_EQ(Series.YValue(0), 1.0);

    // Marking the column changed is enough to force the rebuild.
    doc.Col(2).MarkChanged();
    Series.BuildDrawnPoints();
    EXPECT_EQ(Series.YValue(0), 9.0);

    // Each entry changes one vital: the bottom, left or right axis window, the chart rectangle,
    // the X column, or the merging style.
    const std::function<void()> changes[] = {
        [&] { Axis(0, 6); },
        [&] { Chart.LeftAxis().SetMinMax(-1, 1); },
        [&] { Chart.RightAxis().SetMinMax(-1, 1); },
        [&] { Chart.SetChartRect({0, 0, 100, 49}); },
        [&] { doc.Col(1).MarkChanged(); },
        [&] { Series.SetSameXPixDrawingStyle(sxpdFirstValue); },
    };
    double v = 10;
    for (const auto& change : changes) {
        // Each pass writes a new value silently, so only the vital change can make it appear.
        doc.Col(2).ValuesAsDouble()[1] = ++v;
        change();
        Series.BuildDrawnPoints();
        EXPECT_EQ(Series.YValue(0), v);
    }

    // An inactive series is not rebuilt.
    Series.SetActive(false);
    doc.Col(2).SetValueAsDouble(1, 100);
    Series.BuildDrawnPoints();
    EXPECT_EQ(Series.YValue(0), v);
}

TEST_F(FastSeriesTest, NoRebuildWithoutAxisLengthOrRange)
{
    TPlotDocument doc(2, 3);
    doc.Fill(1, {1, 2, 3});
    doc.Fill(2, {1, 2, 3});
    BindAllRows(Series, doc);
    // A window of zero span has no scale, so nothing is built.
    Axis(5, 5);
    Series.BuildDrawnPoints();
    EXPECT_EQ(Series.Count(), 0);
    Axis(0, 5);
    // A rectangle from left 10 to right 10 has zero width.
    Chart.SetChartRect({10, 0, 10, 50});
    Series.BuildDrawnPoints();
    EXPECT_EQ(Series.Count(), 0);
    Chart.SetChartRect({0, 0, 100, 50});
    Series.BuildDrawnPoints();
    // Three rows are below the fallback threshold, so each becomes a point.
    EXPECT_EQ(Series.Count(), 3);
}

TEST_F(FastSeriesTest, ColumnsMustShareTheirDocument)
{
    TPlotDocument a(2, 3);
    TPlotDocument b(1, 3);
    // The mismatch is refused with an assertion before any binding takes place.
    EXPECT_THROW_TEXT(Series.SetXYColumns(&a.Col(1), &b.Col(1)), EAssertionFailed, "X and Y columns must come from the same GridData");

    // An unbound series reports the ID {0.0, -1}.
    EXPECT_EQ(Series.XColID(), (TColumnID{0.0, -1}));
    Series.SetXYColumns(&a.Col(1), &a.Col(2));
    EXPECT_EQ(Series.GridData(), &a.Grid);
    EXPECT_EQ(Series.XColID(), a.Col(1).ID());
    EXPECT_EQ(Series.YColID(), a.Col(2).ID());
    EXPECT_TRUE(Series.HasValidXYCols());
    EXPECT_FALSE(Series.IsFit());
    // IsFit follows the Y column's model type as it is now, without a rebind.
    a.Col(2).SetModelType(2);
    EXPECT_TRUE(Series.IsFit());

    // Deleting the bound Y column invalidates the binding.
    a.Grid.DataColumns().DeleteColumn(2);
    EXPECT_FALSE(Series.HasValidXYCols());
}

TEST_F(FastSeriesTest, AxisExtentOnlyForAutomaticEnds)
{
    TPlotDocument doc(2, 3);
    doc.Fill(1, {2, 4, 3});
    doc.Fill(2, {-1, 5, 0});
    BindAllRows(Series, doc);
    TChartAxis& bottom = Chart.BottomAxis();
    TChartAxis& left = Chart.LeftAxis();
    double lo = -100, hi = 100;
    bottom.Automatic = true;
    // A fully automatic axis takes both ends from the series, here the X extent 2..4.
    Series.OnCalcAxesMinMax(bottom, lo, hi);
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 4.0);

    lo = -100, hi = 100;
    left.Automatic = false;
    left.AutomaticMinimum = false;
    left.AutomaticMaximum = true;
    // Only the automatic maximum is replaced, by the Y maximum 5. The manual minimum keeps -100.
    Series.OnCalcAxesMinMax(left, lo, hi);
    EXPECT_EQ(lo, -100.0);
    EXPECT_EQ(hi, 5.0);
}

TEST_F(FastSeriesTest, UnknownDrawingStyleIsRefused)
{
    // 600 rows put the series on the merging path, where the style is inspected.
    TPlotDocument doc(2, 600);
    doc.Fill(1, [](std::int32_t r) { return static_cast<double>(r); });
    doc.Fill(2, [](std::int32_t r) { return static_cast<double>(r); });
    BindAllRows(Series, doc);
    Axis(0, 600);
    // 9 is outside the named styles.
    Series.SetSameXPixDrawingStyle(static_cast<TSameXPixDrawingStyle>(9));
    EXPECT_THROW_TEXT(Series.BuildDrawnPoints(), Exception, "Unimplemented SameXPixDrawingStyle");
}

TEST(ScaledUnitTest, PowersOfTenBecomePrefixes)
{
    struct TCase {
        const char* Unit;
        double Scale;
        const char* Expected;
    };
    // Scales that are powers of ten become prefixes. Kilograms rescale their own prefix, so 0.001
    // gives g and 1000 gives Mg. Other scales are written as a number before the unit, to three
    // significant digits as 0.0123456 shows, and 1000.00001 still counts as 1000.
    const TCase cases[] = {
        {"Hz", 1000, "kHz"},         {"kg", 0.001, "g"},     {"Hz", 2.5, "2.5Hz"},   {"Hz", -1000, "-kHz"},
        {"kg", 1, "kg"},             {"kg", 1000, "Mg"},     {"kg/ms", 1, "Pa\xC2\xB7s"}, {"Hz", 1E-6, "uHz"},
        {"Hz", 1E4, "Hz"},           {"Hz", 1000.00001, "kHz"}, {"Hz", 0.0123456, "0.0123Hz"}, {"m", 1E-24, "ym"},
        {"Hz", 10, "daHz"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ScaledUnit(c.Unit, c.Scale), c.Expected) << c.Unit << " " << c.Scale;
    EXPECT_THROW_TEXT(ScaledUnit("Hz", 0), EAssertionFailed, "Scale cannot be zero");
    // The number is written with the user's decimal separator.
    TScopedUserLocale comma(',');
    EXPECT_EQ(ScaledUnit("Hz", 2.5), "2,5Hz");
}

TEST_F(FastSeriesTest, AxisTitleCarriesTheScaledUnit)
{
    TPlotDocument doc(2, 1);
    BindAllRows(Series, doc);
    Series.Title = "F3";
    TDataColumn& y = doc.Col(2);
    y.SetScale(1000);
    struct TCase {
        const char* Units;
        bool Include;
        const char* Expected;
    };
    // The unit is appended only when it is included and is neither empty nor "--N/A--".
    const TCase cases[] = {{"Hz", true, "F3 [kHz]"}, {"Hz", false, "F3"}, {"", true, "F3"}, {"--N/A--", true, "F3"}};
    for (const TCase& c : cases) {
        y.SetUnits(c.Units);
        Series.FInclUnitsInAxisTitle = c.Include;
        EXPECT_EQ(Series.GetTitleForYAxis(), c.Expected);
    }
    // Scale reports the Y column's scale only while the series is active and 1 otherwise.
    EXPECT_EQ(Series.Scale(), 1000.0);
    Series.SetActive(false);
    EXPECT_EQ(Series.Scale(), 1.0);
}

}  // namespace
}  // namespace kelvix
