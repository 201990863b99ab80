// The chart widget on QCustomPlot: curves land where the axes say, the
// legend's check boxes, zoom and panning by the mouse, colour lines, axis
// labels through the chart's hooks, clipboard, files and the print preview.

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "core/base/Errors.h"
#include "plot/chart/ArrowSeries.h"
#include "plot/series/ChartPanelSeries.h"
#include "plot/ui/chart/ChartCursors.h"
#include "plotchart_ui/ChartViewTestSupport.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

using ui::TChartImageFormat;
using ui::TZoomDirection;

// A value range is the same as expected within one pixel of the axis.
void ExpectRange(const TChartAxis& Axis, double Lo, double Hi)
{
    // One pixel's worth of value is the axis span divided by its pixel length; max with 1 avoids
    // dividing by zero. For example, 0..10 over 500 pixels gives 0.02, so the tolerance is 0.03.
    const double pixel = std::abs(Axis.Maximum() - Axis.Minimum()) / std::max(Axis.PixelSize(), 1);
    EXPECT_NEAR(Axis.Minimum(), Lo, 1.5 * pixel);
    EXPECT_NEAR(Axis.Maximum(), Hi, 1.5 * pixel);
}

// ---- drawing -----------------------------------------------------------------------

TEST_F(ChartViewFixture, CurvesAreDrawnWhereQCustomPlotsAxesPutTheirValues)
{
    // Shown replots before grabbing, so the image matches the chart's current state.
    const QImage shown = Shown();
    SaveScreenshot(shown, "chartview-two-axes.png");
    // The automatic ranges come from the curves.
    ExpectRange(Chart.BottomAxis(), 0, 10);
    // The left axis's automatic range comes from the red curve, whose values run from 0 to 10.
    ExpectRange(Chart.LeftAxis(), 0, 10);
    // The right axis takes 25..75 from the blue curve alone.
    ExpectRange(Chart.RightAxis(), 25, 75);
    // The chart's pixel of a value is QCustomPlot's, on all three axes.
    for (double v : {0.0, 2.5, 10.0}) {
        EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(v), View->xAxis->coordToPixel(v), 1.0) << v;
        EXPECT_NEAR(Chart.LeftAxis().CalcPosValue(v), View->yAxis->coordToPixel(v), 1.0) << v;
        // 25 + 5v maps the samples 0, 2.5 and 10 to 25, 37.5 and 75, so they stay inside the right
        // axis's range.
        EXPECT_NEAR(Chart.RightAxis().CalcPosValue(25 + 5 * v), View->yAxis2->coordToPixel(25 + 5 * v), 1.0) << v;
    }
    // The axes start at 2 % and end at 98 % of the plotting rectangle.
    const QRect plot = View->axisRect()->rect();
    // For example, a plotting rectangle 500 pixels wide starting at 50 puts value 0 at pixel 60
    // and value 10 at pixel 540.
    EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(0), plot.left() + 0.02 * plot.width(), 1.0);
    EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(10), plot.left() + 0.98 * plot.width(), 1.0);
    // Sampled pixels: the red curve on the left axis, the blue one on the
    // right axis, the background elsewhere.
    for (double x : {2.0, 8.0}) {
        // At(x, x) lies on the red line y = x; the blue sample uses its own formula, 75 - 5x, so x
        // = 2 gives 65 on the right axis.
        EXPECT_TRUE(IsColor(shown.pixel(At(x, x)), Qt::red)) << x;
        EXPECT_TRUE(IsColor(shown.pixel(AtRight(x, 75 - 5 * x)), Qt::blue)) << x;
        // The background sample sits across the plot from the red curve: x = 2 samples left 9, and
        // x = 8 samples left 1.
        EXPECT_TRUE(IsColor(shown.pixel(At(x, x > 5 ? 1 : 9)), Qt::white)) << x;
    }
    // The right axis is shown because Blue uses it; the top axis carries no series and stays
    // hidden.
    EXPECT_TRUE(View->yAxis2->visible());
    EXPECT_FALSE(View->xAxis2->visible());
}

TEST_F(ChartViewFixture, FixedAxisRangesAndTitlesReachQCustomPlot)
{
    // All three automatic flags are cleared so the range set next is not recomputed from the
    // curves.
    Chart.LeftAxis().Automatic = Chart.LeftAxis().AutomaticMinimum = Chart.LeftAxis().AutomaticMaximum = false;
    Chart.LeftAxis().SetMinMax(-10, 30);
    Chart.BottomAxis().Title = "Time (Min:Sec)";
    Chart.LeftAxis().Title = "F [Hz]";
    Chart.Title = "Sensor 1";
    const QImage shown = Shown();
    ExpectRange(Chart.LeftAxis(), -10, 30);
    EXPECT_EQ(View->xAxis->label(), "Time (Min:Sec)");
    EXPECT_EQ(View->yAxis->label(), "F [Hz]");
    // The point (5, 5) lies on the red curve and inside the fixed range, so the curve is drawn
    // against that range.
    EXPECT_TRUE(IsColor(shown.pixel(At(5, 5)), Qt::red));
    // A curve left alone on the right axis hides the left one.
    Red.SetVertAxis(TVertAxis::aRightAxis);
    Shown();
    // Once no series uses the left axis, it is hidden.
    EXPECT_FALSE(View->yAxis->visible());
    EXPECT_TRUE(View->yAxis2->visible());
}

TEST_F(ChartViewFixture, LogarithmicAxisMapsLikeQCustomPlotsAndLabelsItsDecades)
{
    TChartAxis& left = Chart.LeftAxis();
    left.Automatic = left.AutomaticMinimum = left.AutomaticMaximum = false;
    // The range 1 to 1000 spans exactly three decades.
    left.SetMinMax(1.0, 1000.0);
    left.Logarithmic = true;
    Shown();
    EXPECT_EQ(View->yAxis->scaleType(), QCPAxis::stLogarithmic);
    // The non-decade values 3 and 300 check that the mapping between decades is logarithmic, not
    // just correct at the ticks.
    for (double v : {1.0, 3.0, 10.0, 300.0, 1000.0}) EXPECT_NEAR(left.CalcPosValue(v), View->yAxis->coordToPixel(v), 1.0) << v;
    // Ticks fall on the decades only: four of them for three decades.
    EXPECT_EQ(View->yAxis->tickVector(), (QVector<double>{1.0, 10.0, 100.0, 1000.0}));
    // A range reaching zero cannot be logarithmic: the axis shows it linearly.
    left.SetMinMax(0.0, 10.0);
    Shown();
    EXPECT_EQ(View->yAxis->scaleType(), QCPAxis::stLinear);
    // The mapping must still match QCustomPlot's after switching back to linear.
    EXPECT_NEAR(left.CalcPosValue(5.0), View->yAxis->coordToPixel(5.0), 1.0);
}

TEST_F(ChartViewFixture, InvalidatingTheChartReplotsOnceForManyRequests)
{
    // Pending events are flushed first, so the spy counts only replots caused by the requests
    // below.
    QCoreApplication::processEvents();
    QSignalSpy replots(View.get(), &QCustomPlot::afterReplot);
    Chart.Invalidate();
    Chart.Invalidate();
    Red.Repaint();
    // None of the three requests replots at once; the work waits for the event loop.
    EXPECT_EQ(replots.count(), 0);
    QCoreApplication::processEvents();
    // One pass of the event loop merges the three requests into a single replot.
    EXPECT_EQ(replots.count(), 1);
}

TEST_F(ChartViewFixture, ShadesAndColourLinesAreDrawnThroughTheChartsHooks)
{
    // The hook runs before the series are drawn and fills the strip of the plotting rectangle to
    // the left of x = 3.
    Chart.OnBeforeDrawSeries = [this](TChartCanvas& Canvas) {
        const TChartRect& r = Chart.ChartRect();
        Canvas.FillBlended({r.Left, r.Top, Chart.BottomAxis().CalcPosValue(3), r.Bottom}, RGBColor(0, 128, 0), TBrushStyle::bsSolid, 0);
    };
    View->AddColorLine(6.0);
    const QImage shown = Shown();
    // Under the curves: the fill, then the red curve over it.
    EXPECT_TRUE(IsColor(shown.pixel(At(1, 8)), QColor(0, 128, 0)));
    // (1, 1) lies inside the strip too, but the curve is drawn after the hook, so it covers the
    // fill.
    EXPECT_TRUE(IsColor(shown.pixel(At(1, 1)), Qt::red));
    // The red curve is at height 6 when x = 6, so the red found at height 9 is the colour line
    // drawn at x = 6.
    EXPECT_TRUE(IsColor(shown.pixel(At(6, 9)), Qt::red));
}

// ---- axis labels -------------------------------------------------------------------------

TEST_F(ChartViewFixture, AxisLabelsComeThroughTheChartsIncrementAndLabelHooks)
{
    double offered = 0.0;
    // The hook records the increment the chart proposes, then replaces it with 2.5.
    Chart.BottomAxis().OnGetIncrement = [&offered](const TChartAxis&, double ChartIncrement) {
        offered = ChartIncrement;
        return 2.5;
    };
    Chart.BottomAxis().OnGetLabel = [](const TChartAxis&, double Value, std::string& Text) {
        // Value × 60 is rounded to whole seconds; for example, 2.5 gives 150, which is shown as
        // "2:30" followed by the chart's own label "(2.5)".
        const long s = std::lround(Value * 60);
        Text = std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) + " (" + Text + ")";
    };
    Shown();
    // The increment the chart offers is the one for labels 50 pixels apart.
    const double rawStep = 10.0 * 50.0 / Chart.BottomAxis().PixelSize();
    EXPECT_GE(offered, rawStep);
    // The proposed step is at least the raw step and below 2.5 times it, i.e. the raw step rounded
    // up to a regular increment.
    EXPECT_LT(offered, rawStep * 2.5 + 1e-12);
    const QVector<double> ticks = View->xAxis->tickVector();
    const QVector<QString> labels = View->xAxis->tickVectorLabels();
    // The hook's 2.5 over 0..10 gives exactly five ticks, including both ends.
    ASSERT_EQ(ticks, (QVector<double>{0.0, 2.5, 5.0, 7.5, 10.0}));
    EXPECT_EQ(labels, (QVector<QString>{"0:00 (0)", "2:30 (2.5)", "5:00 (5)", "7:30 (7.5)", "10:00 (10)"}));
}

TEST_F(ChartViewFixture, ATitleSetByTheIncrementHookShowsInTheSameDrawing)
{
    Chart.BottomAxis().Title = "Time_1";
    Chart.BottomAxis().OnGetIncrement = [](const TChartAxis& Axis, double ChartIncrement) {
        // The hook changes the axis title while it is asked for an increment.
        const_cast<TChartAxis&>(Axis).Title = "Time (Min:Sec)";
        return ChartIncrement;
    };
    Shown();
    // The title changed in the hook is already the axis label after this one replot, without a
    // second drawing.
    EXPECT_EQ(View->xAxis->label(), "Time (Min:Sec)");
}

TEST_F(ChartViewFixture, ALabelHookThatThrowsLeavesTheChartsOwnLabel)
{
    Chart.LeftAxis().OnGetLabel = [](const TChartAxis&, double Value, std::string& Text) {
        // The hook throws for every tick above 4 and writes "low" for the rest.
        if (Value > 4) throw Exception("no label");
        Text = "low";
    };
    Shown();
    const QVector<QString> labels = View->yAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    // The lowest tick's label comes from the hook.
    EXPECT_EQ(labels.front(), "low");
    // The top tick, 10, falls where the hook throws, so it keeps the chart's own text.
    EXPECT_EQ(labels.back(), "10");
}

// ---- legend --------------------------------------------------------------------------------

TEST_F(ChartViewFixture, LegendCheckBoxTurnsItsSeriesOffAndOn)
{
    std::vector<TChartSeries*> checked;
    View->OnLegendCheck = [&checked](TChartSeries& s) { checked.push_back(&s); };
    Shown();
    // An empty rectangle would mean Red has no row, which would make the clicks below meaningless.
    const QRect row = View->LegendItemRect(Red);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_TRUE(View->InLegend(row.center().x(), row.center().y()));
    // A click on Red's row deactivates Red only and calls OnLegendCheck with Red once.
    QTest::mouseClick(View.get(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(Red.Active());
    EXPECT_TRUE(Blue.Active());
    EXPECT_EQ(checked, (std::vector<TChartSeries*>{&Red}));
    const QImage off = Shown();
    // With Red inactive, its pixel at (2, 2) shows the background.
    EXPECT_TRUE(IsColor(off.pixel(At(2, 2)), Qt::white));
    // The series stays listed, so its box can turn it back on.
    QTest::mouseClick(View.get(), Qt::LeftButton, {}, View->LegendItemRect(Red).center());
    EXPECT_TRUE(Red.Active());
    EXPECT_TRUE(IsColor(Shown().pixel(At(2, 2)), Qt::red));
    // Series kept out of the legend have no row.
    Blue.ShowInLegend = false;
    Shown();
    // A series with ShowInLegend off gets an empty row rectangle.
    EXPECT_TRUE(View->LegendItemRect(Blue).isEmpty());
}

// ---- zoom and panning ---------------------------------------------------------------------------

struct TZoomCase {
    TZoomDirection Direction;
    // Whether the horizontal axis is expected to narrow to the band.
    bool ZoomsX;
    // Whether the left axis is expected to narrow to the band.
    bool ZoomsY;
};

class ChartViewZoom : public ChartViewFixture, public ::testing::WithParamInterface<TZoomCase> {};

TEST_P(ChartViewZoom, RubberBandZoomsItsDirectionAndUndoReturnsToAutomaticRanges)
{
    const TZoomCase c = GetParam();
    View->ZoomDirection = c.Direction;
    int zooms = 0;
    int downs = 0;
    View->OnZoom = [&zooms] { ++zooms; };
    View->OnChartMouseDown = [&downs](Qt::MouseButton, TShiftState, int, int) { ++downs; };
    Shown();
    // The band runs from (2, 8) to (6, 4), so x covers 2..6 and the left axis covers 4..8.
    Drag(*View, Qt::LeftButton, At(2, 8), At(6, 4));
    // The press is still forwarded to the owner once, even though it starts a zoom.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(View->Zoomed());
    if (c.ZoomsX)
        ExpectRange(Chart.BottomAxis(), 2, 6);
    else
        ExpectRange(Chart.BottomAxis(), 0, 10);
    if (c.ZoomsY)
        ExpectRange(Chart.LeftAxis(), 4, 8);
    else
        ExpectRange(Chart.LeftAxis(), 0, 10);
    // A zoomed axis has both ends fixed; an axis left alone keeps at least one end automatic.
    EXPECT_EQ(Chart.BottomAxis().MinimumIsAutomatic() || Chart.BottomAxis().MaximumIsAutomatic(), !c.ZoomsX);
    EXPECT_EQ(Chart.LeftAxis().MinimumIsAutomatic() || Chart.LeftAxis().MaximumIsAutomatic(), !c.ZoomsY);
    // The zoomed range is what is shown: the red curve's (4.5, 4.5) is at
    // the chart's pixel of that point.
    const QImage zoomed = Shown();
    // (4.5, 4.5) lies inside the band in all three directions, so it is still on screen after the
    // zoom.
    EXPECT_TRUE(IsColor(zoomed.pixel(At(4.5, 4.5)), Qt::red));
    EXPECT_NEAR(View->xAxis->coordToPixel(4.5), At(4.5, 4.5).x(), 1.0);
    EXPECT_NEAR(View->yAxis->coordToPixel(4.5), At(4.5, 4.5).y(), 1.0);

    // Undo must also restore the right axis, even though the band was drawn in the left axis's
    // values.
    View->UndoZoom();
    Shown();
    EXPECT_FALSE(View->Zoomed());
    ExpectRange(Chart.BottomAxis(), 0, 10);
    ExpectRange(Chart.LeftAxis(), 0, 10);
    ExpectRange(Chart.RightAxis(), 25, 75);
}

INSTANTIATE_TEST_SUITE_P(Directions, ChartViewZoom,
                         ::testing::Values(TZoomCase{TZoomDirection::tzdHorizontal, true, false},
                                           TZoomCase{TZoomDirection::tzdVertical, false, true},
                                           TZoomCase{TZoomDirection::tzdBoth, true, true}));

TEST_F(ChartViewFixture, ZoomNeedsItsButtonAndABandOfSomeSize)
{
    int zooms = 0;
    View->OnZoom = [&zooms] { ++zooms; };
    // The zoom moves to the right button, and turning panning off leaves that button's drag to the
    // zoom alone.
    View->ZoomButton = Qt::RightButton;
    View->PanEnabled = false;
    Shown();
    // A left drag no longer zooms.
    Drag(*View, Qt::LeftButton, At(2, 8), At(6, 4));
    EXPECT_EQ(zooms, 0);
    // A band of 0.05 units each way is only a few pixels, which is too small to count as a zoom.
    Drag(*View, Qt::RightButton, At(2, 8), At(2.05, 7.95));
    EXPECT_EQ(zooms, 0);
    ExpectRange(Chart.BottomAxis(), 0, 10);
    Drag(*View, Qt::RightButton, At(2, 8), At(6, 4));
    EXPECT_EQ(zooms, 1);
    // Only a full-sized drag with the right button zooms.
    ExpectRange(Chart.BottomAxis(), 2, 6);
}

struct TPanCase {
    Qt::KeyboardModifiers Modifiers;
    // Whether the left axis is expected to follow the drag under these modifiers.
    bool LeftMoves;
    // Whether the right axis is expected to follow the drag under these modifiers.
    bool RightMoves;
};

class ChartViewPan : public ChartViewFixture, public ::testing::WithParamInterface<TPanCase> {};

TEST_P(ChartViewPan, PanningMovesTheAxesTheOwnerAllows)
{
    const TPanCase c = GetParam();
    // Alt keeps the left axis still and Shift keeps the right one still; all other axes may pan.
    View->OnAllowPanAxis = [](TAxisKind Axis, TShiftState Shift) {
        if (Axis == TAxisKind::akLeft && (Shift & ShiftState::ssAlt) != 0) return false;
        if (Axis == TAxisKind::akRight && (Shift & ShiftState::ssShift) != 0) return false;
        return true;
    };
    int pans = 0;
    View->OnPan = [&pans] { ++pans; };
    Shown();
    // One unit right and two units (of the left axis) up.
    Drag(*View, Qt::RightButton, At(5, 5), At(6, 7), c.Modifiers);
    EXPECT_EQ(pans, 1);
    ExpectRange(Chart.BottomAxis(), -1, 9);
    if (c.LeftMoves)
        ExpectRange(Chart.LeftAxis(), -2, 8);
    else
        ExpectRange(Chart.LeftAxis(), 0, 10);
    if (c.RightMoves)
        ExpectRange(Chart.RightAxis(), 15, 65);
    else
        ExpectRange(Chart.RightAxis(), 25, 75);
    // Zoomed reports true after a pan as well as after a zoom.
    EXPECT_TRUE(View->Zoomed());
}

INSTANTIATE_TEST_SUITE_P(Modifiers, ChartViewPan,
                         ::testing::Values(TPanCase{Qt::NoModifier, true, true}, TPanCase{Qt::AltModifier, false, true},
                                           TPanCase{Qt::ShiftModifier, true, false}));

// ---- mouse ------------------------------------------------------------------------------------

TEST_F(ChartViewFixture, ClicksReachTheSeriesUnderTheMouseOrTheOwner)
{
    // -2 marks that OnClick was never called.
    int clickedIndex = -2;
    Red.OnClick = [&clickedIndex](TChartSeries&, int ValueIndex) { clickedIndex = ValueIndex; };
    std::vector<QPoint> others;
    View->OnChartClick = [&others](Qt::MouseButton, TShiftState, int X, int Y) { others.emplace_back(X, Y); };
    Shown();
    // One pixel off Red's second point reaches Red with value index 1, and the owner's click
    // handler is not called.
    QTest::mouseClick(View.get(), Qt::LeftButton, {}, At(10, 10) + QPoint(-1, 1));
    EXPECT_EQ(clickedIndex, 1);
    EXPECT_TRUE(others.empty());
    // (2, 8) lies on the blue curve, because right 65 sits at the height of left 8; Blue has no
    // OnClick, and the click reaches the owner with the widget's pixel.
    QTest::mouseClick(View.get(), Qt::LeftButton, {}, At(2, 8));
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others.front(), At(2, 8));
}

TEST_F(ChartViewFixture, DoubleClickTellsLegendFromPlottingRectangle)
{
    struct TDbl {
        bool InLegend;
        bool InPlot;
    };
    std::vector<TDbl> calls;
    View->OnChartDblClick = [&calls](int, int, bool InLegend, bool InPlot) { calls.push_back({InLegend, InPlot}); };
    int zooms = 0;
    View->OnZoom = [&zooms] { ++zooms; };
    Shown();
    // (3, 7) lies inside the plotting rectangle.
    QTest::mouseDClick(View.get(), Qt::LeftButton, {}, At(3, 7));
    const QRect row = View->LegendItemRect(Blue);
    // This point is inside Blue's legend row, two pixels from its right edge.
    QTest::mouseDClick(View.get(), Qt::LeftButton, {}, QPoint(row.right() - 2, row.center().y()));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(!calls[0].InLegend && calls[0].InPlot);
    EXPECT_TRUE(calls[1].InLegend && !calls[1].InPlot);
    // Double clicks do not zoom.
    EXPECT_EQ(zooms, 0);
}

TEST_F(ChartViewFixture, MouseMovesAreForwardedAndSetTheSeriesOrChartCursor)
{
    std::vector<QPoint> moves;
    View->OnChartMouseMove = [&moves](TShiftState, int X, int Y) { moves.emplace_back(X, Y); };
    Red.Cursor = crAdd;
    View->SetChartCursor(crSizeAll);
    Shown();
    // (3, 3) lies on the red curve, so Red's own cursor, a bitmap cursor, is shown.
    SendMouseMove(*View, At(3, 3));
    EXPECT_EQ(View->cursor().shape(), Qt::BitmapCursor);
    // Off the red curve, the view's chart cursor is used instead.
    SendMouseMove(*View, At(2, 8));
    EXPECT_EQ(View->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(moves, (std::vector<QPoint>{At(3, 3), At(2, 8)}));
    // Each named cursor is built from its own non-empty bitmap.
    for (const char* name : {"CRADD", "CRREMOVE", "CRZOOM", "CROFFSETTOZERO"}) {
        EXPECT_EQ(ui::NamedChartCursor(name).shape(), Qt::BitmapCursor) << name;
        EXPECT_FALSE(ui::NamedChartCursor(name).pixmap().isNull()) << name;
    }
}

TEST_F(ChartViewFixture, DraggedColourLineFollowsTheMouseAndReportsTheEndOfTheDrag)
{
    ui::TChartColorLine& free = View->AddColorLine(5.0);
    ui::TChartColorLine& held = View->AddColorLine(8.0);
    // The held line stays within the axis when dragged; the free line has no such limit.
    held.NoLimitDrag = false;
    std::vector<double> ends;
    View->OnColorLineEndDrag = [&ends](ui::TChartColorLine& Line) { ends.push_back(Line.Value); };
    int zooms = 0;
    View->OnZoom = [&zooms] { ++zooms; };
    Shown();
    // The drag starts on the free line at x = 5 and moves it to about 7; it reports one end of
    // drag and does not zoom.
    Drag(*View, Qt::LeftButton, At(5, 2), At(7, 2));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(free.Value, 7.0, 0.05);
    EXPECT_NEAR(ends[0], free.Value, 1e-12);
    EXPECT_EQ(zooms, 0);
    // The red curve is at height 7 when x = 7, so the red at height 1 is the moved line drawn at
    // its new place.
    EXPECT_TRUE(IsColor(Shown().pixel(At(7, 1)), Qt::red));
    // A held line stops at the axis' end.
    Drag(*View, Qt::LeftButton, At(8, 2), At(10, 2) + QPoint(8, 0));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_DOUBLE_EQ(held.Value, 10.0);
}

// ---- clipboard, files, printing -----------------------------------------------------------------

TEST_F(ChartViewFixture, CopiesReachTheClipboardInEachFormat)
{
    Shown();
    QClipboard& clipboard = *QGuiApplication::clipboard();
    View->CopyToClipboard(TChartImageFormat::cifBitmap);
    const QImage image = clipboard.image();
    ASSERT_FALSE(image.isNull());
    // The copied bitmap has the widget's size, so the chart's pixel mapping applies to it
    // directly.
    EXPECT_EQ(image.size(), View->size());
    EXPECT_TRUE(IsColor(image.pixel(At(2, 2)), Qt::red));

    struct TCase {
        TChartImageFormat Format;
        const char* Mime;
        QByteArray Start;
    };
    // Each format is recognised by the opening bytes of its file type.
    for (const TCase& c : {TCase{TChartImageFormat::cifJpeg, "image/jpeg", QByteArray("\xFF\xD8\xFF")},
                           TCase{TChartImageFormat::cifSvg, "image/svg+xml", QByteArray("<?xml")},
                           TCase{TChartImageFormat::cifPdf, "application/pdf", QByteArray("%PDF-")}}) {
        View->CopyToClipboard(c.Format);
        const QByteArray data = clipboard.mimeData()->data(c.Mime);
        EXPECT_TRUE(data.startsWith(c.Start)) << c.Mime;
        if (c.Format == TChartImageFormat::cifSvg) {
            QSvgRenderer svg(data);
            EXPECT_TRUE(svg.isValid());
            // A polyline in the SVG shows that the curves are written as vectors, not embedded as
            // an image.
            EXPECT_TRUE(data.contains("<polyline")) << "the curves are drawn as vectors";
        }
    }
    // Copying leaves the view's own mapping as it was.
    EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(5), View->xAxis->coordToPixel(5), 1.0);
}

TEST_F(ChartViewFixture, RenderChartToFileWritesPngSvgAndPdf)
{
    // The view is destroyed first, so the files are drawn from the chart alone.
    View.reset();
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/plot";
    ui::RenderChartToFile(Chart, 800, 500, base + ".png");
    QImage png(QString::fromStdString(base + ".png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(800, 500));
    // The chart keeps the layout of the drawn file: its pixels are the image's.
    EXPECT_TRUE(IsColor(png.pixel(At(2, 2)), Qt::red));
    // The blue curve is at 75 - 5 × 8 = 35 when x = 8, on the right axis.
    EXPECT_TRUE(IsColor(png.pixel(AtRight(8, 35)), Qt::blue));

    ui::RenderChartToFile(Chart, 800, 500, base + ".svg");
    QSvgRenderer svg(QString::fromStdString(base + ".svg"));
    EXPECT_TRUE(svg.isValid());
    // The SVG's view box matches the requested 800 x 500 size.
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 800, 500));

    ui::RenderChartToFile(Chart, 800, 500, base + ".pdf");
    QFile pdf(QString::fromStdString(base + ".pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The trailing end-of-file marker shows the PDF was written completely.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));

    // An upper-case extension is accepted, and the requested size is kept.
    ui::RenderChartToFile(Chart, 640, 480, base + ".JPG");
    EXPECT_EQ(QImage(QString::fromStdString(base + ".JPG")).size(), QSize(640, 480));
}

TEST_F(ChartViewFixture, RenderChartToFileRefusesWhatItCannotWrite)
{
    View.reset();
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    EXPECT_THROW_TEXT(ui::RenderChartToFile(Chart, 800, 500, base + "/plot.bmpx"), Exception,
                      "Cannot save a plot as \"" + base + "/plot.bmpx\": use the extension .png, .jpg, .svg or .pdf.");
    // A missing folder fails as well, not silently.
    EXPECT_THROW(ui::RenderChartToFile(Chart, 800, 500, base + "/missing/folder/plot.png"), Exception);
    EXPECT_THROW_TEXT(ui::RenderChartToFile(Chart, 0, 500, base + "/plot.png"), Exception,
                      "The plot image needs a positive size, not 0 x 500.");
    // None of the refused calls leaves a PNG behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(base + "/plot.png")));
}

TEST_F(ChartViewFixture, PrintPreviewIsTitledPlotPrintPreviewAndPrintsAPage)
{
    auto dialog = View->MakePrintPreviewDialog();
    EXPECT_EQ(dialog->windowTitle(), "Plot Print Preview");
    QTemporaryDir dir;
    const QString file = dir.path() + "/printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    View->PrintTo(printer);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The whole chart fits on exactly one page.
    EXPECT_EQ(bytes.count("/Type /Page\n"), 1) << "one page";
    // Printing leaves the view's mapping as it was.
    EXPECT_NEAR(Chart.BottomAxis().CalcPosValue(5), View->xAxis->coordToPixel(5), 1.0);
}

TEST_F(ChartViewFixture, ArrowsAndRangePanelsAreDrawnThroughTheCanvas)
{
    TArrowSeries arrows;
    arrows.Color = RGBColor(0, 160, 0);
    // The arrow runs from (8, 9) down to (8, 6).
    arrows.AddArrow(8.0, 9.0, 8.0, 6.0);
    arrows.SetParentChart(&Chart);
    TChartPanelSeries panels;
    panels.AddPanel({1.0, 2.0, "", RGBColor(255, 200, 0), TBrushStyle::bsSolid, false});
    View->SetPanels(&panels, false);
    const QImage shown = Shown();
    // (8, 8) lies on the arrow's shaft, away from the red curve, which is at height 8 only when x
    // = 8 on its own diagonal...
    EXPECT_TRUE(IsColor(shown.pixel(At(8, 8)), QColor(0, 160, 0)));
    // The panel is blended half with the white below it, under the curve.
    EXPECT_TRUE(IsColor(shown.pixel(At(1.5, 8)), QColor(255, 228, 128), 20));
    EXPECT_TRUE(IsColor(shown.pixel(At(1.5, 1.5)), Qt::red));
    EXPECT_TRUE(IsColor(shown.pixel(At(3, 8)), Qt::white));
    View->SetPanels(nullptr, false);
}

}  // namespace
}  // namespace kelvix::testing
