// The series-selection panel of a plot container: curves chosen by clicking
// the Y1 and Y2 boxes, X sets, the data and X-column choices, event rows and
// the quick plots of one sensor.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include "import/events/LiqHndlrInfo.h"
#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEx.h"
#include "plotwin_ui/PlotContainerFixture.h"

namespace kelvix::ui::testing {
namespace {

// What a curve of the column's kind looks like in a fresh plot.
struct TLook {
    // ID, colour and pen style are the three properties compared by ExpectLook.
    std::int32_t ID;
    TColor Color;
    TPenStyle Style;
};

// Applies the default series settings to a scratch series for one overtone, with Freq choosing F
// or D; the remaining arguments are fixed for every call in this file.
TLook DefaultLook(std::int32_t Overtone, bool Freq)
{
    TKSeriesSettingsEx defaults;
    TKColFastLineSeries scratch;
    defaults.AssignResSeries(scratch, Overtone, 1, Freq, false, false);
    return {scratch.ID(), scratch.Color, scratch.LinePen.Style};
}

void ExpectLook(const TKColFastLineSeries& Curve, const TLook& Look, const std::string& What)
{
    // What labels each failure so the failing curve can be told apart.
    EXPECT_EQ(Curve.ID(), Look.ID) << What;
    EXPECT_EQ(Curve.Color, Look.Color) << What;
    EXPECT_EQ(Curve.LinePen.Style, Look.Style) << What;
}

TEST_F(PlotContainerTest, PanelShowsTheDocumentTheXColumnAndOneRowPerOtherColumn)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    EXPECT_TRUE(Window->SeriesSelectionPanel()->isVisible());
    EXPECT_EQ(ComboTexts(Window->DataCombo()), std::vector<std::string>{data.GetName()});
    EXPECT_EQ(Window->DataCombo()->toolTip().toStdString(), "Select the data set you want to plot");
    EXPECT_EQ(Window->XColumnCombo()->toolTip().toStdString(), "Select which column contains the x-values");
    EXPECT_EQ(Window->XSetTabs()->count(), 1);
    EXPECT_EQ(Window->XSetTabs()->tabText(0).toStdString(), "X1");
    QTableWidget* grid = Window->ColumnGrid();
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Y1");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Y2");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text().toStdString(), "Column name");
    // Every column but the X column (column 1), in column order.
    const TDataColumns& columns = data.GridData()->DataColumns();
    // The X column defaults to column 1.
    EXPECT_EQ(Window->XColumnCombo()->currentText().toStdString(), columns.GetColumnByIndex(1)->Name());
    std::vector<std::string> expected;
    for (std::int32_t i = 2; i <= columns.ColCount(); ++i) expected.push_back(columns.GetColumnByIndex(i)->Name());
    const std::vector<std::string> captions = GridCaptions();
    // At least as many rows as columns, since extra rows may follow the columns.
    ASSERT_GE(captions.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // The boxes sit in the middle of their cells.
    QCheckBox* box = Window->CheckBoxAt(0, 0);
    ASSERT_NE(box, nullptr);
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    // The box centre is mapped into the viewport, where visualRect's coordinates live, and may be
    // off by 2 pixels.
    EXPECT_NEAR(box->mapTo(grid->viewport(), box->rect().center()).x(), cell.center().x(), 2);
}

TEST_F(PlotContainerTest, CheckingY1AndY2AddsCurvesWithTheirDefaultAppearances)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    TDataColumn& f3 = Column(data, "F_1:3");
    TDataColumn& d3 = Column(data, "D_1:3");
    // Which is 0 for Y1 and 1 for Y2.
    ClickBox(f3, 0);
    ClickBox(d3, 1);
    TDataColumn& x = *Container->CurrentXSet()->XColumn();
    // Curves are found by their X and Y column pair.
    const TKColFastLineSeries* fCurve = Container->GetSeriesFromXYCol(x, f3);
    const TKColFastLineSeries* dCurve = Container->GetSeriesFromXYCol(x, d3);
    ASSERT_NE(fCurve, nullptr);
    ASSERT_NE(dCurve, nullptr);
    EXPECT_EQ(fCurve->VertAxis(), TVertAxis::aLeftAxis);
    EXPECT_EQ(dCurve->VertAxis(), TVertAxis::aRightAxis);
    // One set: the curve takes its column's name.
    EXPECT_EQ(fCurve->Title, "F_1:3");
    ExpectLook(*fCurve, DefaultLook(3, true), "F on Y1");
    ExpectLook(*dCurve, DefaultLook(3, false), "D on Y2");
    EXPECT_TRUE(Container->IsModified());
    EXPECT_TRUE(BoxChecked(f3, 0));
    EXPECT_FALSE(BoxChecked(f3, 1));
    EXPECT_TRUE(BoxChecked(d3, 1));

    // Unchecking takes the curve away.
    ClickBox(f3, 0);
    EXPECT_EQ(Container->GetSeriesFromXYCol(x, f3), nullptr);
    // The one left is the D_1:3 curve on Y2.
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
}

TEST_F(PlotContainerTest, MovingACurveFromY1ToY2AppliesItsDefaultAppearanceAgain)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    TDataColumn& f5 = Column(data, "F_1:5");
    ClickBox(f5, 0);
    TDataColumn& x = *Container->CurrentXSet()->XColumn();
    TKColFastLineSeries* curve = Container->GetSeriesFromXYCol(x, f5);
    ASSERT_NE(curve, nullptr);
    // Restyled meanwhile (as the plot editor would).
    curve->Color = 0x00FF00FF;  // a colour no default appearance has
    curve->LinePen.Style = TPenStyle::psDot;
    // Clicking Y2 of a column already on Y1 moves the same curve and unchecks Y1.
    ClickBox(f5, 1);
    EXPECT_FALSE(BoxChecked(f5, 0));
    EXPECT_TRUE(BoxChecked(f5, 1));
    ASSERT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);  // the pair's single curve, moved
    EXPECT_EQ(Container->GetSeriesFromXYCol(x, f5), curve);
    EXPECT_EQ(curve->VertAxis(), TVertAxis::aRightAxis);
    // DefaultLook does not take the axis, so the curve's overtone-5 F look is reapplied and the
    // restyling is lost.
    ExpectLook(*curve, DefaultLook(5, true), "F moved to Y2");
}

TEST_F(PlotContainerTest, AnXColumnIsNeverTheXOfTwoSets)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    const std::string firstX = Container->CurrentXSet()->XColumn()->Name();
    // With a single set there is nothing to delete.
    EXPECT_FALSE(Window->DeleteXSetAction()->isEnabled());
    auto* bar = Window->findChild<QToolBar*>(QStringLiteral("tbSeriesSelection"));
    ASSERT_NE(bar, nullptr);
    // The tool bar button is clicked instead of triggering the action, so the click goes through
    // the UI.
    QWidget* add = bar->widgetForAction(Window->AddXSetAction());
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(Window->XSetTabs()->count(), 2);
    EXPECT_EQ(Window->XSetTabs()->tabText(1).toStdString(), "X2");
    EXPECT_EQ(Window->XSetTabs()->currentIndex(), 1);
    EXPECT_TRUE(Window->DeleteXSetAction()->isEnabled());
    const std::vector<std::string> choices = ComboTexts(Window->XColumnCombo());
    // Set 2's X combo leaves out set 1's X column.
    EXPECT_EQ(std::count(choices.begin(), choices.end(), firstX), 0) << "set 2 offers set 1's X column";
    const std::string secondX = Container->CurrentXSet()->XColumn()->Name();
    EXPECT_NE(secondX, firstX);
    EXPECT_EQ(Window->XColumnCombo()->currentText().toStdString(), secondX);

    // A curve of the second set names its set; the rows of set 2 leave out its own X.
    TDataColumn& f5 = Column(data, "F_1:5");
    ClickBox(f5, 0);
    TKColFastLineSeries* curve = Container->GetSeriesFromXYCol(*Container->CurrentXSet()->XColumn(), f5);
    ASSERT_NE(curve, nullptr);
    // With two sets the title carries the set's name; with one set it is the bare column name, as
    // at 553.
    EXPECT_EQ(curve->Title, "F_1:5 (X2)");
    const std::vector<std::string> rows = GridCaptions();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), secondX), 0);

    // Tab X1: the change is handled once the tab bar is done, then the
    // combo boxes and the grid follow the first set.
    QTest::mouseClick(Window->XSetTabs(), Qt::LeftButton, {}, Window->XSetTabs()->tabRect(0).center());
    EXPECT_EQ(Window->XSetTabs()->currentIndex(), 0);
    EXPECT_EQ(Container->CurrentXSetIndex(), 1);
    QApplication::processEvents();
    EXPECT_EQ(Container->CurrentXSetIndex(), 0);
    EXPECT_EQ(Window->XColumnCombo()->currentText().toStdString(), firstX);
    // The F_1:5 curve belongs to set 2, so its Y1 box is unchecked in set 1.
    EXPECT_FALSE(BoxChecked(f5, 0));

    // Deleting set 1 takes nothing of set 2 and leaves one tab.
    Window->DeleteXSetAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Window->XSetTabs()->count(), 1);
    EXPECT_EQ(Container->CurrentXSet()->XColumn()->Name(), secondX);
    // Only set 2's F_1:5 curve remains.
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
    EXPECT_FALSE(Window->DeleteXSetAction()->isEnabled());
}

TEST_F(PlotContainerTest, ChoosingTheXColumnRepointsTheCurvesOfTheSet)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    TDataColumn& f3 = Column(data, "F_1:3");
    TDataColumn& d3 = Column(data, "D_1:3");
    ClickBox(f3, 0);
    ClickBox(d3, 1);
    const std::vector<std::string> choices = ComboTexts(Window->XColumnCombo());
    const auto at = std::find(choices.begin(), choices.end(), "F_1:3");
    ASSERT_NE(at, choices.end());
    ChooseInCombo(Window->XColumnCombo(), static_cast<int>(at - choices.begin()));
    // F against F would be X against X: that curve goes, D follows the new X.
    EXPECT_EQ(Container->CurrentXSet()->XColumn(), &f3);
    ASSERT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Items(0).XCol(), &f3);
    // F_1:3 is now the X column, so it has no row of its own.
    EXPECT_EQ(Window->RowOfColumn(f3), -1);
    EXPECT_TRUE(BoxChecked(d3, 1));
}

TEST_F(PlotContainerTest, AnotherDocumentAsksForANewSetYesAddsOneNoClearsTheCurves)
{
    OpenMeasurement(1, "first");
    TDataConnection& second = OpenMeasurement(1, "second");  // the newest is first in the set
    // The first file loaded is now connection 2.
    TDataConnection& first = *Connections->GetConnection(2);
    NewPlot(first);
    ClickBox(Column(first, "F_1:3"), 0);
    ASSERT_EQ(ComboTexts(Window->DataCombo()), (std::vector<std::string>{second.GetName(), first.GetName()}));
    // The combo follows the connection order, so index 1 is the first file.
    EXPECT_EQ(Window->DataCombo()->currentIndex(), 1);

    // Yes: a new set for the other document, the curves stay.
    Prompts.QueueAnswer(TModalResult::Yes);
    ChooseInCombo(Window->DataCombo(), 0);
    // Choosing another document while the set has curves asks once.
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text,
              "Do you want to create a new X-axis series set? Otherwise the present selected series will be cleared.");
    EXPECT_EQ(Window->XSetTabs()->count(), 2);
    EXPECT_EQ(Window->XSetTabs()->currentIndex(), 1);
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
    EXPECT_EQ(Container->CurrentXSet()->DataColumns(), &second.GridData()->DataColumns());
    EXPECT_EQ(Window->DataCombo()->currentText().toStdString(), second.GetName());

    // No: the set's curves go and the set takes the other document.
    ClickBox(Column(second, "D_1:1"), 1);
    // Set 1 has F_1:3 and set 2 has D_1:1.
    ASSERT_EQ(Container->PlotEx().FColSeriesList.Count(), 2);
    Prompts.QueueAnswer(TModalResult::No);
    ChooseInCombo(Window->DataCombo(), 1);
    // The second change asks again, bringing the total to two messages.
    EXPECT_EQ(Prompts.Messages.size(), 2u);
    EXPECT_EQ(Window->XSetTabs()->count(), 2);
    EXPECT_EQ(Container->CurrentXSet()->DataColumns(), &first.GridData()->DataColumns());
    // The first set's curve is still there (it pairs with the first set's X).
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Items(0).YCol(), &Column(first, "F_1:3"));
}

TEST_F(PlotContainerTest, ADocumentWithoutCurvesInTheSetIsTakenWithoutAQuestion)
{
    OpenMeasurement(1, "first");
    TDataConnection& second = OpenMeasurement(1, "second");
    NewPlot(*Connections->GetConnection(2));
    // The only set has no curves, so the document changes without a prompt.
    ChooseInCombo(Window->DataCombo(), 0);
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(Window->XSetTabs()->count(), 1);
    EXPECT_EQ(Container->CurrentXSet()->DataColumns(), &second.GridData()->DataColumns());
}

TEST_F(PlotContainerTest, EventSeriesRowsAreOfferedAgainstTheTimeColumnOnly)
{
    struct TCase {
        int Sensors;
        std::vector<std::string> Rows;
    };
    // One sensor gives an unprefixed caption, two sensors give one row per sensor prefixed S1 and
    // S2; either way these rows come last in the grid.
    const TCase cases[] = {
        {1, {"Liquid handler events"}},
        {2, {"S1 Liquid handler events", "S2 Liquid handler events"}},
    };
    for (const TCase& c : cases) {
        // Each case starts from fresh connections once the window and container are gone, so its
        // own file becomes connection 1.
        Window.reset();
        Container.reset();
        Connections = std::make_unique<TDataConnections>(Host);
        TDataConnection& data = OpenMeasurement(c.Sensors, "events" + std::to_string(c.Sensors));
        const auto& list = data.GridData()->LiqHndlr().FLiqHndlrEventSeriesList;
        ASSERT_TRUE(list && list->Count() == c.Sensors) << "the generated file carries one event series per sensor";
        NewPlot(data);
        ASSERT_EQ(Container->CurrentXSet()->XColumn()->ModelingID(), "Time");
        const std::vector<std::string> captions = GridCaptions();
        ASSERT_GE(captions.size(), c.Rows.size());
        EXPECT_EQ(std::vector<std::string>(captions.end() - static_cast<std::ptrdiff_t>(c.Rows.size()), captions.end()), c.Rows);
        // An event row has a Y1 box only; checking it shows a copy of the
        // series with its times on the X column's axis, unchecking takes it away.
        const int last = Window->ColumnGrid()->rowCount() - 1;
        QCheckBox* box = Window->CheckBoxAt(last, 0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Window->CheckBoxAt(last, 1), nullptr);
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QApplication::processEvents();
        const TCustomLiqHndlrEventSeries* copy = Container->PlotEx().LiqHndlrEventSeries();
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(Container->PlotEx().GetLiqHndlrEventSeriesIsVisible());
        const TDataColumn& time = *Container->CurrentXSet()->XColumn();
        // The copy's time scale is the X column's scale times the event time units per day of that
        // column's units, and the last original series reports the same value.
        EXPECT_DOUBLE_EQ(copy->TimeScale(), time.Scale() * EventTimeUnitsPerDay(time.Units()));
        EXPECT_DOUBLE_EQ(list->Items(list->Count() - 1).TimeScale(), copy->TimeScale());
        Window->FillColumnGrid();
        EXPECT_TRUE(Window->CheckBoxAt(last, 0)->isChecked());
        // The box is fetched again after FillColumnGrid rather than reusing the old pointer.
        box = Window->CheckBoxAt(last, 0);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(Container->PlotEx().LiqHndlrEventSeries(), nullptr);

        // Against another column no event rows.
        ChooseInCombo(Window->XColumnCombo(), 1);
        ASSERT_NE(Container->CurrentXSet()->XColumn()->ModelingID(), "Time");
        for (const std::string& caption : GridCaptions()) EXPECT_EQ(caption.find("Liquid handler events"), std::string::npos) << caption;
    }
}

TEST_F(PlotContainerTest, QuickPlotOfASensorPutsFOnY1AndDOnY2)
{
    TDataConnection& data = OpenMeasurement(4);
    NewPlot(data);
    // Eight quick-plot actions and buttons exist; only those up to the sensor count, here 4, are
    // visible.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Window->QuickPlotAction(n)->isVisible(), n <= 4) << "sensor " << n;
        const auto* button = Window->findChild<QToolButton*>(QStringLiteral("btnQuickX%1Plot").arg(n));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), n <= 4) << "sensor " << n;
    }
    EXPECT_EQ(Window->QuickPlotAction(1)->toolTip().toStdString(), "Plot all f and D values for sensor 1");
    auto* button = Window->findChild<QToolButton*>(QStringLiteral("btnQuickX1Plot"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Plot sensor 1");
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();

    const TKColFastLineSeriesList& curves = Container->PlotEx().FColSeriesList;
    ASSERT_EQ(curves.Count(), 6);  // three overtones, F and D
    for (int i = 0; i < curves.Count(); ++i) {
        const TKColFastLineSeries& curve = curves.Items(i);
        const std::string name = curve.YCol()->Name();
        EXPECT_EQ(curve.XCol()->Name(), "Time_1");
        // A name such as "F_1:3" has "_1:" at position 1: one letter, then sensor 1.
        EXPECT_EQ(name.find("_1:"), 1u) << name;
        // F curves go on the left axis and D curves on the right.
        EXPECT_EQ(curve.VertAxis(), name[0] == 'F' ? TVertAxis::aLeftAxis : TVertAxis::aRightAxis) << name;
        if (name == "F_1:3") ExpectLook(curve, DefaultLook(3, true), name);
        if (name == "D_1:3") ExpectLook(curve, DefaultLook(3, false), name);
    }
    EXPECT_TRUE(BoxChecked(Column(data, "F_1:3"), 0));
    EXPECT_TRUE(BoxChecked(Column(data, "D_1:5"), 1));
}

TEST_F(PlotContainerTest, ASetWhoseXColumnWasDeletedTakesAnotherOne)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    Window->AddXSetAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Container->XSeriesSets()->Count(), 2);
    TDataColumns& columns = data.GridData()->DataColumns();
    TDataColumn* second = Container->CurrentXSet()->XColumn();
    ClickBox(Column(data, "F_1:3"), 0);
    ASSERT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
    // The user deletes that column in the data window, then comes back.
    columns.DeleteColumn(columns.GetColumnIndex(second));
    Window->RefillPanel();
    TDataColumn* now = Container->CurrentXSet()->XColumn();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(columns.GetColumnIndex(now), 0);
    EXPECT_NE(now, Container->XSeriesSets()->GetItem(0).XColumn());
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 0);  // its curve went with it
    EXPECT_EQ(Window->XColumnCombo()->currentText().toStdString(), now->Name());
}

TEST_F(PlotContainerTest, ThePlotWindowsToolBarHidesAndShowsThePanel)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    TfrmPlotEx* plot = Window->PlotWindow();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->parentWidget()->objectName().toStdString(), "pnlPlot");
    QAction* toggle = plot->acShowSeriesSelectionPanel;
    ASSERT_TRUE(toggle->isVisible());
    QWidget* button = plot->ActionToolBarPlot().widgetForAction(toggle);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(Window->SeriesSelectionPanel()->isVisible());
    EXPECT_FALSE(Container->SeriesSelectionPanelVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Window->SeriesSelectionPanel()->isVisible());
}

TEST_F(PlotContainerTest, APlotFromAFileHasNoPanelToShow)
{
    TDataConnection& data = OpenMeasurement(1);
    NewPlot(data);
    ClickBox(Column(data, "F_1:3"), 0);
    const std::string file = Dir.filePath(QStringLiteral("p.ktp")).toStdString();
    Container->PlotEx().SaveToFile(file);
    Window.reset();
    Container = std::make_unique<TPlotContainer>(*Connections);
    Container->OpenFile(file);
    Window = std::make_unique<TfrmPlotContainer>(*Container, *Connections);
    Window->show();
    QApplication::processEvents();
    EXPECT_FALSE(Window->SeriesSelectionPanel()->isVisible());
    ASSERT_NE(Window->PlotWindow(), nullptr);
    EXPECT_FALSE(Window->PlotWindow()->acShowSeriesSelectionPanel->isVisible());
    EXPECT_EQ(Container->PlotEx().FColSeriesList.Count(), 1);
}

// A generated four-sensor measurement, sensor 1 quick-plotted with its events.
TEST_F(PlotContainerTest, ScreenshotOfAQuickPlotOfSensor1)
{
    TDataConnection& data = OpenMeasurement(4);
    NewPlot(data);
    QTest::mouseClick(Window->findChild<QToolButton*>(QStringLiteral("btnQuickX1Plot")), Qt::LeftButton);
    QApplication::processEvents();
    const std::vector<std::string> rows = GridCaptions();
    const auto events = std::find(rows.begin(), rows.end(), "S1 Liquid handler events");
    ASSERT_NE(events, rows.end());
    QCheckBox* box = Window->CheckBoxAt(static_cast<int>(events - rows.begin()), 0);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    // Several passes give the chart and the event series time to lay out and paint before
    // grabbing.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_TRUE(Container->PlotEx().GetLiqHndlrEventSeriesIsVisible());
    const QImage image = Window->grab().toImage();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The F curve of overtone 3 is drawn in its colour somewhere on the chart.
    const TColor f3 = DefaultLook(3, true).Color;
    // The shifts read red from the low byte of TColor, green from the next and blue from the
    // third.
    const QColor wanted(static_cast<int>(f3 & 0xFF), static_cast<int>((f3 >> 8) & 0xFF), static_cast<int>((f3 >> 16) & 0xFF));
    int hits = 0;
    // Samples every second pixel in both directions and leaves out the 300 columns on the left.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 300; x < image.width(); x += 2) hits += QColor(image.pixel(x, y)) == wanted ? 1 : 0;
    }
    EXPECT_GT(hits, 20);
    // Screenshots go to the folder named by KELVIX_SCREENSHOT_DIR, or to the current directory
    // when it is unset.
    const QByteArray dir = qgetenv("KELVIX_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/plot-quick-sensor1.png"));

    // The same zoomed into the baseline before the first injection, with the
    // noise of F_1:3 estimated around row 10 in the lower chart.
    TPlotEx& plot = Container->PlotEx();
    int f3Index = -1;
    for (int i = 0; i < plot.GetCount(); ++i)
        if (plot.FColSeriesList.Items(i).Title == "F_1:3") f3Index = i;
    ASSERT_GE(f3Index, 0);
    TChartAxis& bottom = plot.Chart().BottomAxis();
    // All three automatic flags are cleared so that SetMinMax(0, 40) is kept.
    bottom.Automatic = false;
    bottom.AutomaticMinimum = false;
    bottom.AutomaticMaximum = false;
    bottom.SetMinMax(0.0, 40.0);
    TColSeriesMouseInfo info;
    info.SeriesIndex = f3Index;
    info.RowIndex = 10;
    // Degree 2, a centred window of 14 points around row 10; a positive result rules out the −1
    // answer for too few points.
    EXPECT_GT(plot.DrawAndCalculateStdDev(info, 2, false, 14), 0.0);
    Window->PlotWindow()->ShowStdDevChart();
    plot.Chart().Invalidate();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(Window->grab().toImage().save(folder + "/plot-quick-sensor1-zoomed-noise.png"));
}

}  // namespace
}  // namespace kelvix::ui::testing
