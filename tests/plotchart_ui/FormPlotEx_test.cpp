// The plot window widget around its logic: the tool bar in order with its
// keys, the mouse actions reaching the chart, the status panels, shades,
// the lower noise chart and the copy choices.

#include "plot/ui/plotex/FormPlotEx.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/ui/platform/Help.h"
#include "plotchart_ui/ChartViewTestSupport.h"

namespace kelvix::testing {
namespace {

using ui::TfrmPlotEx;

// A ten-minute measurement of one sensor: time in s, F on the left axis,
// D on the right.
class FormPlotExFixture : public ::testing::Test {
protected:
    // One row per second: the time column runs from 0 s in row 1 to 599 s in row 600, so any x
    // between 0 and 599 used by the tests below lies on the curves.
    static constexpr std::int32_t kRows = 600;

    // The grid is filled and marked changed before the logic adds its series, and the logic is
    // complete before the form is built over it. The form is shown, activated and given chart
    // focus so that key clicks and mouse events reach the chart view.
    void SetUp() override
    {
        Grid.SetColCount(3);
        Grid.SetDataRowCount(kRows);
        TDataColumn& time = Column(1);
        time.SetName("Time");
        time.SetUnits("s");
        TDataColumn& f = Column(2);
        f.SetName("F_1:3");
        f.SetUnits("Hz");
        f.SetXtal(1);
        TDataColumn& d = Column(3);
        d.SetName("D_1:3");
        d.SetUnits("1E-6");
        d.SetXtal(1);
        // A fixed seed gives the same noise on every run, so the pixel and value tolerances in the
        // tests hold every time.
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0.0, 0.2);
        for (std::int32_t r = 1; r <= kRows; ++r) {
            // Values are indexed by row number, which starts at 1, so index i is row r.
            const auto i = static_cast<std::size_t>(r);
            time.ValuesAsDouble()[i] = r - 1.0;
            // F falls towards -20 Hz with a 120 s time constant, for example -20 * (1 - e^-1),
            // about -12.6, at 120 s and about -18.4 at 300 s, plus noise with a standard deviation
            // of 0.2.
            f.ValuesAsDouble()[i] = -20.0 * (1.0 - std::exp(-(r - 1.0) / 120.0)) + noise(random);
            // D rises towards 3 with a 200 s time constant; its noise is 0.2 * 0.05, a standard
            // deviation of 0.01, far below that of F.
            d.ValuesAsDouble()[i] = 3.0 * (1.0 - std::exp(-(r - 1.0) / 200.0)) + noise(random) * 0.05;
        }
        for (int c = 1; c <= 3; ++c) Column(c).MarkChanged();
        Logic = std::make_unique<TPlotEx>(Chart);
        Logic->SetUseTimeFormatForXAxis(true);
        // Both curves share the time column as x; F goes to the left axis and D to the right,
        // which is why the tests read F values with At() and leave D alone.
        Logic->AddColSeries(&time, &f, nullptr, "", TPlotVertAxis::aLeftAxis);
        Logic->AddColSeries(&time, &d, nullptr, "", TPlotVertAxis::aRightAxis);
        Logic->UpdateForm(false);
        // Items(1) is the D curve, the second one added.
        Logic->FColSeriesList.Items(1).Color = RGBColor(0, 0, 255);
        Form = std::make_unique<TfrmPlotEx>(*Logic, nullptr);
        Form->resize(1280, 800);
        Form->show();
        Form->activateWindow();
        // An inactive window would not take the key clicks that the tests send, so a failure here
        // explains the failures that follow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->PlotChart().setFocus();
        Form->PlotChart().replot();
    }

    // Indexes are 1-based, matching SetColCount(3) above: 1 is time, 2 is F, 3 is D.
    TDataColumn& Column(int Index) { return *Grid.DataColumns().GetColumnByIndex(Index); }
    ui::TChartView& View() const { return Form->PlotChart(); }
    // Turns a time and a left-axis value into view pixels. The y is always read on the left-axis
    // scale, so every point given to it is in F units, even where the right axis is what the test
    // checks.
    QPoint At(double X, double Y1) const { return {Chart.BottomAxis().CalcPosValue(X), Chart.LeftAxis().CalcPosValue(Y1)}; }
    // Ctrl+Shift is the default because most tool bar shortcuts use it; F5 needs Qt::NoModifier
    // passed in.
    void Key(Qt::Key KeyCode, Qt::KeyboardModifiers Modifiers = Qt::ControlModifier | Qt::ShiftModifier)
    {
        QTest::keyClick(&View(), KeyCode, Modifiers);
    }

    TGridData Grid;
    TChart Chart;
    // Declared before Form, so it is destroyed after it: the form holds a reference to this logic
    // for its whole life.
    std::unique_ptr<TPlotEx> Logic;
    std::unique_ptr<TfrmPlotEx> Form;
};

TEST_F(FormPlotExFixture, ToolBarListsTheActionsInOrderWithCaptionsHintsAndKeys)
{
    struct TRow {
        QString Name, Caption, Hint, Keys;
    };
    const std::vector<TRow> expected = {
        {"ActionDefaultMouse", "Default mouse", "Neutral mouse", ""},
        {"ActionZoom", "Zoom", "Use mouse to zoom with", "Ctrl+Shift+Z"},
        {"ActionScroll", "Scroll", "Use mouse to scroll axes", "Ctrl+Shift+S"},
        {"ActionMarkRows", "Mark rows", "Use mouse to mark rows.", "Ctrl+Shift+M"},
        {"ActionCustomMouse", "Custom", "Manual StdDev estimation", ""},
        {"ActionOffsetToZero", "Offset senors's FnD to zero",
         "Offsets all f & D series for a particular sensor to zero at cursor when clicking on an f or D series", "Ctrl+Shift+O"},
        {"ActionCopy", "Copy", "Copy plot", ""},
        {"acShowSeriesSelectionPanel", "Hide series selection panel", "Show/hide series selection panel", ""},
        {"ActionRefreshPlot", "Refresh plot", "Refresh plot", "F5"},
        {"ActionCrop", "Crop", "Crop the plot to the presently zoomed axes values", "Ctrl+Shift+C"},
        {"ActionPlotEditor", "Plot editor", "Show Plot Editor ", ""},
        {"ActionHideNormalSeries", "Hide Normal Series", "Do Not Show Normal Series", ""},
        {"ActionHideFitSeries", "Hide Fit Series", "Do Not Show Fit Series", ""},
        {"ActionHideMarkedRows", "Hide Marked Rows", "Do Not Show Marked Rows Arrows", ""},
        {"HelpContents1", "Contents", "Help Contents", ""},
    };
    const QList<QAction*> actions = Form->ActionToolBarPlot().actions();
    // The count is asserted first so that the loop below cannot index past the end of the action
    // list.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QAction& a = *actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(a.objectName(), expected[i].Name);
        EXPECT_EQ(a.text(), expected[i].Caption) << expected[i].Name.toStdString();
        EXPECT_EQ(a.toolTip(), expected[i].Hint) << expected[i].Name.toStdString();
        // An empty expected string stands for an action that has no shortcut.
        EXPECT_EQ(a.shortcut().toString(), expected[i].Keys) << expected[i].Name.toStdString();
    }
    // The drop-down choices, in order.
    auto captions = [](QAction* a) {
        QStringList list;
        for (QAction* c : a->menu()->actions()) {
            if (!c->isSeparator()) list << c->text();
        }
        return list;
    };
    EXPECT_EQ(captions(Form->ActionZoom), (QStringList{"Zoom X", "Zoom Y1", "Zoom Y2", "Zoom all", "Undo zoom"}));
    EXPECT_EQ(captions(Form->ActionCopy),
              (QStringList{"Copy as Bitmap", "Copy as JPG", "Copy as WMF", "Copy as EMF", "Plot export dialog"}));
    EXPECT_EQ(captions(Form->ActionRefreshPlot),
              (QStringList{"Plot all points", "Plot average per x-pixel", "Plot min and max per x-pixel", "Plot first point per x-pixel"}));
    // At the start: default mouse, "Zoom all", average per pixel, bitmap.
    EXPECT_TRUE(Form->ActionDefaultMouse->isChecked());
    EXPECT_TRUE(Form->ActionZoomAll->isChecked());
    // Index 1 is the second refresh choice, "Plot average per x-pixel"; the indexes follow the
    // menu order checked above.
    EXPECT_TRUE(Form->ActionDrawingStyles[1]->isChecked());
    // Index 0 is "Copy as Bitmap".
    EXPECT_TRUE(Form->ActionCopyChoices[0]->isChecked());
    EXPECT_FALSE(Form->ActionCustomMouse->isVisible());
    EXPECT_FALSE(Form->acShowSeriesSelectionPanel->isVisible());
    EXPECT_FALSE(Form->ActionUnzoom->isEnabled());
    EXPECT_TRUE(Form->ActionZoomRightAxis->isVisible());
    EXPECT_EQ(Form->ActionToolBarPlot().palette().color(QPalette::Window), QColor(240, 240, 240));
}

TEST_F(FormPlotExFixture, MouseActionKeysSwitchTheLogicsStateAndTheViewsMouse)
{
    // Ctrl+Shift+Z must change both the logic's cursor state and the view's own zoom settings; the
    // check state moves from the default mouse action to the zoom action.
    Key(Qt::Key_Z);
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsZoom);
    EXPECT_TRUE(Form->ActionZoom->isChecked());
    EXPECT_FALSE(Form->ActionDefaultMouse->isChecked());
    EXPECT_TRUE(View().ZoomEnabled);
    EXPECT_EQ(View().ZoomButton, Qt::LeftButton);
    EXPECT_FALSE(View().PanEnabled);
    EXPECT_EQ(Form->StatusPanel(4).text(), "Zoom all");

    // In scroll mode the left button pans and zooming moves to the right button.
    Key(Qt::Key_S);
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsScroll);
    EXPECT_TRUE(View().PanEnabled);
    EXPECT_EQ(View().PanButton, Qt::LeftButton);
    EXPECT_EQ(View().ZoomButton, Qt::RightButton);
    EXPECT_EQ(View().cursor().shape(), Qt::SizeAllCursor);

    // Marking rows turns view zoom off and gives the curves the add cursor.
    Key(Qt::Key_M);
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsMarkRow);
    EXPECT_FALSE(View().ZoomEnabled);
    EXPECT_EQ(Logic->FColSeriesList.Items(0).Cursor, crAdd);

    Key(Qt::Key_O);
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsOffsetFnD);
    EXPECT_TRUE(Form->ActionOffsetToZero->isChecked());
    EXPECT_EQ(Logic->FColSeriesList.Items(0).Cursor, crOffsetToZero);

    // Going back to the default mouse leaves the view with neither zoom nor pan.
    Form->ActionDefaultMouse->trigger();
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsNone);
    EXPECT_FALSE(View().ZoomEnabled);
    EXPECT_FALSE(View().PanEnabled);
}

TEST_F(FormPlotExFixture, ZoomChoiceZoomsItsAxesAndCropKeepsTheZoomedBox)
{
    // The right axis range is taken before zooming, so the test can show that a Y1-only zoom
    // leaves it alone.
    const double y2Min = Chart.RightAxis().Minimum();
    const double y2Max = Chart.RightAxis().Maximum();
    Form->ActionZoomLeftAxis->trigger();
    EXPECT_EQ(Logic->PlotCursorState(), TPlotCursorState::pcsZoom);
    EXPECT_EQ(View().ZoomDirection, ui::TZoomDirection::tzdVertical);
    EXPECT_EQ(Form->StatusPanel(4).text(), "Zoom only Y1");
    EXPECT_TRUE(Form->ActionZoomLeftAxis->isChecked());
    EXPECT_FALSE(Form->ActionZoomAll->isChecked());
    // Crop stays disabled until the plot has been zoomed.
    EXPECT_FALSE(Form->ActionCrop->isEnabled());

    // A drag from (100 s, -5) to (400 s, -15); with vertical zoom only the left axis follows,
    // giving -15 to -5.
    Drag(View(), Qt::LeftButton, At(100, -5), At(400, -15));
    View().replot();
    EXPECT_NEAR(Chart.LeftAxis().Minimum(), -15, 0.1);
    EXPECT_NEAR(Chart.LeftAxis().Maximum(), -5, 0.1);
    // "Zoom Y1" gives the right axis its range back.
    EXPECT_DOUBLE_EQ(Chart.RightAxis().Minimum(), y2Min);
    EXPECT_DOUBLE_EQ(Chart.RightAxis().Maximum(), y2Max);
    EXPECT_TRUE(Logic->PannedOrZoomed());
    EXPECT_TRUE(Form->ActionUnzoom->isEnabled());
    EXPECT_TRUE(Form->ActionCrop->isEnabled());

    Key(Qt::Key_C);
    EXPECT_TRUE(Logic->FUseCrop);
    EXPECT_TRUE(Form->ActionCrop->isChecked());
    EXPECT_NEAR(Logic->FCropY1Min, -15, 0.1);
    EXPECT_NEAR(Logic->FCropY1Max, -5, 0.1);
    // Rows outside the box are no longer drawn.
    EXPECT_LT(Logic->FColSeriesList.Items(0).IncludedRowsCount(), kRows);

    Form->ActionUnzoom->trigger();
    View().replot();
    EXPECT_FALSE(Logic->PannedOrZoomed());
    EXPECT_FALSE(View().Zoomed());
    EXPECT_TRUE(Chart.LeftAxis().MinimumIsAutomatic());
    // The same key toggles crop off again and brings all rows back.
    Key(Qt::Key_C);
    EXPECT_FALSE(Logic->FUseCrop);
    EXPECT_EQ(Logic->FColSeriesList.Items(0).IncludedRowsCount(), kRows);
}

TEST_F(FormPlotExFixture, ScrollingRefusesTheLeftAxisWithAltAndTheRightWithShift)
{
    Key(Qt::Key_S);
    View().replot();
    const double y1 = Chart.LeftAxis().Minimum();
    const double y2 = Chart.RightAxis().Minimum();
    const double x = Chart.BottomAxis().Minimum();
    // The drag runs from 300 s to 250 s, so the view moves 50 s to the right. The tolerance of 1.5
    // s allows for pixel rounding. Alt keeps the left axis still, while the right axis follows the
    // vertical part of the drag.
    Drag(View(), Qt::LeftButton, At(300, -10), At(250, -12), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(Chart.LeftAxis().Minimum(), y1);
    EXPECT_NE(Chart.RightAxis().Minimum(), y2);
    EXPECT_NEAR(Chart.BottomAxis().Minimum(), x + 50, 1.5);
    EXPECT_TRUE(Logic->PannedOrZoomed());
    Form->ActionUnzoom->trigger();
    View().replot();
    // After unzooming, the same drag with Shift moves the left axis and keeps the right one still.
    Drag(View(), Qt::LeftButton, At(300, -10), At(250, -12), Qt::ShiftModifier);
    EXPECT_NE(Chart.LeftAxis().Minimum(), y1);
    EXPECT_DOUBLE_EQ(Chart.RightAxis().Minimum(), y2);
}

TEST_F(FormPlotExFixture, RefreshKeyRefillsTheCurvesAndTheStyleChoicesSetTheDrawing)
{
    // One NaN in F, marked changed, must drop exactly one row from the curve after the refresh
    // key: 600 - 1 = 599.
    Column(2).ValuesAsDouble()[10] = std::numeric_limits<double>::quiet_NaN();
    Column(2).MarkChanged();
    Key(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(Logic->FColSeriesList.Items(0).IncludedRowsCount(), kRows - 1);
    // Index 2 is "Plot min and max per x-pixel"; the drawing style choices are exclusive, so index
    // 1 loses its check.
    Form->ActionDrawingStyles[2]->trigger();
    EXPECT_EQ(Logic->FSameXPixDrawingStyle, TSameXPixDrawingStyle::sxpdMinAndMax);
    EXPECT_TRUE(Form->ActionDrawingStyles[2]->isChecked());
    EXPECT_FALSE(Form->ActionDrawingStyles[1]->isChecked());
    Form->ActionHideNormalSeries->trigger();
    EXPECT_FALSE(Logic->FNormalSeriesEnabled);
    EXPECT_TRUE(Form->ActionHideNormalSeries->isChecked());
    Form->ActionHideMarkedRows->trigger();
    EXPECT_TRUE(Logic->FHideMarkedRows);
}

TEST_F(FormPlotExFixture, StatusPanelsReadOutTheMouseInTheChart)
{
    ASSERT_EQ(Form->sbPlotInfo().findChildren<QLabel*>().size(), kStatusPanelCount);
    // Each panel is at least 90 px wide and all but the last are exactly 90 px, so only the last
    // one may be wider.
    for (int i = 0; i < kStatusPanelCount; ++i) EXPECT_GE(Form->StatusPanel(i).width(), 90);
    for (int i = 0; i + 1 < kStatusPanelCount; ++i) EXPECT_EQ(Form->StatusPanel(i).width(), 90);
    SendMouseMove(View(), At(300, -10));
    // The values at the mouse, within a pixel.
    auto value = [this](int Panel, const QString& Prefix) {
        const QString text = Form->StatusPanel(Panel).text();
        EXPECT_TRUE(text.startsWith(Prefix)) << text.toStdString();
        return text.mid(Prefix.size()).toDouble();
    };
    // Within one second for X and 0.05 for Y1, since the mouse lands on a whole pixel.
    EXPECT_NEAR(value(0, "X "), 300, 1.0);
    EXPECT_NEAR(value(1, "Y1 "), -10, 0.05);
    EXPECT_TRUE(Form->StatusPanel(2).text().startsWith("Y2 ")) << Form->StatusPanel(2).text().toStdString();
}

TEST_F(FormPlotExFixture, TimeAxisLabelsComeFromTheLogic)
{
    View().replot();
    EXPECT_EQ(View().xAxis->label(), "Time (Min:Sec)");
    const QVector<QString> labels = View().xAxis->tickVectorLabels();
    ASSERT_GE(labels.size(), 3);
    for (const QString& label : labels) EXPECT_TRUE(label.contains(':')) << label.toStdString();
    // 05:00 is the tick at 300 s.
    EXPECT_TRUE(labels.contains("05:00"));
}

TEST_F(FormPlotExFixture, SeriesSelectionPanelActionShowsOnlyWhenTheHostListens)
{
    std::vector<bool> calls;
    // Setting a host callback is what makes the series-panel action visible once the form reads
    // the logic again.
    Logic->FOnShowSeriesSelectionPanel = [&calls](bool Show) { calls.push_back(Show); };
    Form->UpdateFromLogic();
    EXPECT_TRUE(Form->acShowSeriesSelectionPanel->isVisible());
    EXPECT_TRUE(Form->acShowSeriesSelectionPanel->isChecked());
    // The action starts checked, so triggering it reports false (hide) to the host and its caption
    // turns to "Show...".
    Form->acShowSeriesSelectionPanel->trigger();
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_EQ(Form->acShowSeriesSelectionPanel->text(), "Show series selection panel");
    Form->SetCustomMouseAction(true, "Estimate noise");
    EXPECT_TRUE(Form->ActionCustomMouse->isVisible());
    EXPECT_EQ(Form->ActionCustomMouse->text(), "Estimate noise");
}

TEST_F(FormPlotExFixture, ShadeLinesAreDraggedThroughTheView)
{
    int changes = 0;
    Logic->FOnLineChanged = [&changes] { ++changes; };
    Logic->SetUseShades(true);
    // The shade lines reach the view through the event loop, so pending events are processed
    // before the count is checked.
    QCoreApplication::processEvents();
    View().replot();
    ASSERT_EQ(View().ColorLineCount(), 2);
    const double right = Logic->GetRightShadeValue();
    EXPECT_DOUBLE_EQ(View().ColorLine(0).Value, Logic->GetLeftShadeValue());
    // The press starts at the left shade's pixel column, at the height of F = -10, and the drop is
    // at 120 s. Exactly one change notice is expected, and the right shade must not move.
    Drag(View(), Qt::LeftButton, QPoint(Chart.BottomAxis().CalcPosValue(Logic->GetLeftShadeValue()), At(0, -10).y()), At(120, -10));
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(Logic->GetLeftShadeValue(), 120, 1.0);
    EXPECT_DOUBLE_EQ(Logic->GetRightShadeValue(), right);
    // The line where it was dropped, the grey hatch left of it only.
    View().replot();
    const QImage shown = View().grab().toImage();
    // The line is looked for in red at its new x, at the height of F = -3.
    EXPECT_TRUE(IsColor(shown.pixel(At(Logic->GetLeftShadeValue(), -3)), Qt::red, 10));
    // Counts light-grey pixels in a 12 x 12 box (144 pixels) whose top-left corner is the given
    // point.
    auto greyNear = [&shown](QPoint p) {
        int grey = 0;
        for (int dx = 0; dx < 12; ++dx) {
            for (int dy = 0; dy < 12; ++dy) grey += IsColor(shown.pixel(p + QPoint(dx, dy)), QColor(192, 192, 192), 10) ? 1 : 0;
        }
        return grey;
    };
    // At 50 s, left of the line, the hatch gives more than 10 grey pixels; at 200 s none are
    // found.
    EXPECT_GT(greyNear(At(50, -3)), 10);
    EXPECT_EQ(greyNear(At(200, -3)), 0);
    Logic->SetUseShades(false);
    View().replot();
    EXPECT_FALSE(View().ColorLine(0).Active);
}

TEST_F(FormPlotExFixture, DoubleClickInThePlotOpensThePlotEditorAndCopyChoicesReachTheClipboard)
{
    QString shown;
    // A zero-delay timer runs inside the modal loop that the double click opens: it records the
    // dialog title and closes the dialog, so mouseDClick can return.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = dialog->windowTitle();
            dialog->close();
        }
    });
    QTest::mouseDClick(&View(), Qt::LeftButton, {}, At(300, -10));
    EXPECT_EQ(shown, "Plot editor");
    // Index 2, "Copy as WMF", stores style 2 and copies at once; on this platform the clipboard
    // gets SVG data.
    Form->ActionCopyChoices[2]->trigger();
    EXPECT_EQ(Logic->FCopyPlotStyle, 2);
    EXPECT_TRUE(Form->ActionCopyChoices[2]->isChecked());
    EXPECT_FALSE(Form->ActionCopyChoices[0]->isChecked());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("image/svg+xml").startsWith("<?xml"));
    Form->ActionCopyChoices[0]->trigger();
    // A bitmap copy has the view's own pixel size.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), View().size());
}

TEST_F(FormPlotExFixture, ClicksOnACurveMarkItsRowOrZeroItsSensorByTheMouseActionsKeys)
{
    const TKColFastLineSeries* f = nullptr;
    for (int i = 0; i < Logic->GetCount(); ++i)
        if (Logic->FColSeriesList.Items(i).Title == "F_1:3") f = &Logic->FColSeriesList.Items(i);
    ASSERT_NE(f, nullptr);
    View().replot();
    // With more than 100 plotted points, Count()/6 and Count()/2 are well-separated points on the
    // curve.
    ASSERT_GT(f->Count(), 100);
    // The pixel of a plotted point, read on the left axis; this is right only because F is a
    // left-axis curve.
    auto pointAt = [this, f](int Index) { return At(f->XValue(Index), f->YValue(Index)); };

    // Mark rows (Ctrl+Shift+M): the clicked point's row is marked.
    Key(Qt::Key_M);
    const int markIndex = f->Count() / 6;
    // Plotted indexes need not equal grid rows, so the row is looked up through the series rather
    // than taken from the index.
    const std::int32_t markRow = f->GetPlottedRowFromIndex(markIndex);
    QTest::mouseClick(&View(), Qt::LeftButton, {}, pointAt(markIndex));
    EXPECT_EQ(Grid.DataColumns().GetRowTag(markRow), TRowTag::rtMarked);
    EXPECT_TRUE(Logic->FModified);

    // Offset to zero (Ctrl+Shift+O): F and D of the sensor are zero at the clicked row.
    Column(2).SetModelingID("F3");
    Column(3).SetModelingID("D3");
    Key(Qt::Key_O);
    View().replot();
    const int zeroIndex = f->Count() / 2;
    const std::int32_t zeroRow = f->GetPlottedRowFromIndex(zeroIndex);
    QTest::mouseClick(&View(), Qt::LeftButton, {}, pointAt(zeroIndex));
    EXPECT_NEAR(Column(2).GetValueAsDouble(zeroRow), 0.0, 1e-9);
    EXPECT_NEAR(Column(3).GetValueAsDouble(zeroRow), 0.0, 1e-9);
    // Row 1 had F near 0; after the offset it holds its old value minus F at the clicked row,
    // about +18, so it is not zero.
    EXPECT_NE(Column(2).GetValueAsDouble(1), 0.0);
}

TEST_F(FormPlotExFixture, LowerNoiseChartTakesItsRoomBelowThePlot)
{
    EXPECT_TRUE(Form->pnlLowerPlots().isHidden());
    TColSeriesMouseInfo info;
    info.SeriesIndex = 0;
    info.RowIndex = 300;
    // Noise in F makes the estimate positive; the chart it fills is shown in the lower panel next.
    const double sd = Logic->DrawAndCalculateStdDev(info, 2, false, 40);
    EXPECT_GT(sd, 0.0);
    Form->ShowStdDevChart();
    EXPECT_FALSE(Form->pnlLowerPlots().isHidden());
    const QList<int> sizes = Form->splMainAux().sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The lower part of the splitter takes about 219 px, within 2 px, and the plot keeps at least
    // 100 px above it.
    EXPECT_NEAR(sizes[1], 219, 2);
    EXPECT_GE(sizes[0], 100);
    Form->StdDevChart().replot();
    View().replot();
    SaveScreenshot(Form->grab().toImage(), "plot-window-1280x800.png");
    Form->HideStdDevChart();
    EXPECT_TRUE(Form->pnlLowerPlots().isHidden());
}

}  // namespace
}  // namespace kelvix::testing

namespace kelvix::testing {
namespace {

TEST_F(FormPlotExFixture, ChartAppearanceOfThePlotReachesTheView)
{
    // Range plotting colours the left axis like its reference curve.
    Logic->FColSeriesList.Items(0).Color = RGBColor(0, 128, 0);
    // Range plotting for the curves colours the left axis in the green given to curve 0.
    Logic->UpdatePlotRangeForColSeries();
    View().replot();
    EXPECT_EQ(View().yAxis->labelColor(), QColor(0, 128, 0));
    EXPECT_EQ(View().yAxis->tickLabelColor(), QColor(0, 128, 0));
    EXPECT_FALSE(View().LegendItemRect(Logic->FColSeriesList.Items(0)).isEmpty());
    // A plot without legend, with grid lines on the bottom axis.
    Logic->FChartAppearance.Legend.Visible = false;
    Logic->FChartAppearance.Axis(TAxisKind::akBottom).GridVisible = true;
    View().replot();
    // With the legend hidden the curve has no legend item, so its rectangle is empty.
    EXPECT_TRUE(View().LegendItemRect(Logic->FColSeriesList.Items(0)).isEmpty());
    EXPECT_TRUE(View().xAxis->grid()->visible());
    EXPECT_FALSE(View().yAxis->grid()->visible());
}

}  // namespace
}  // namespace kelvix::testing

namespace kelvix::testing {
namespace {

TEST_F(FormPlotExFixture, ContentsOpensThePlotWindowsHelpTopic)
{
    std::vector<int> asked;
    // The previous handler is kept and put back before the checks, so that the handler capturing
    // asked by reference does not outlive this test.
    auto previous = ui::SetHelpHandler([&asked](int Context) { asked.push_back(Context); });
    Form->HelpContents1->trigger();
    ui::SetHelpHandler(previous);
    EXPECT_EQ(asked, std::vector<int>{TfrmPlotEx::kHelpContext});
}

}  // namespace
}  // namespace kelvix::testing
