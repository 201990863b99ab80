// The legacy plot window over older plot files written by the program's own
// writer and opened through the document set as the program opens them:
// the curves of each plot kind, the mouse actions and clicks on the chart,
// the export dialog and the default chart templates.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "legacyplot_ui/LegacyPlotFiles.h"
#include "plot/data/LegacyPlot.h"
#include "plot/data/PlotDefaults.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/legacy/ExportForm.h"
#include "plot/ui/legacy/FormPlot.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::ui::testing {
namespace {

using kelvix::testing::LegacyValue;
using kelvix::testing::OnModal;
using kelvix::testing::TLegacyPlotRecipe;
using kelvix::testing::WriteLegacyPlotFile;

// Reads a file whole in binary. A file that cannot be opened yields an empty string, so a header
// comparison simply fails.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a temporary folder, a fixed clock and user locale, an MDI area with a window host
// that builds TFormPlot windows, and a connection set on that host.
class LegacyPlotWindowTest : public ::testing::Test {
protected:
    LegacyPlotWindowTest() : Clock(std::make_shared<kelvix::testing::TFixedClock>(45000.5)), Locale('.', ',')
    {
        Area.resize(1280, 800);
        // Legacy plot windows are created as TFormPlot widgets, which FormOf below finds again by
        // window id.
        Host.RegisterFactory(TWindowKind::LegacyPlot, [](void*) -> QWidget* { return new TFormPlot; });
        RegisterLegacyPlots();
        LegacyPlotHooks().FormOf = [this](IWindowHost&, TWindowId Form) -> ILegacyPlotForm* {
            return dynamic_cast<TFormPlot*>(Host.WidgetOf(Form));
        };
        // Templates go inside the temporary folder. The hook reads the member on each call, so a
        // test can point it elsewhere later.
        TemplateFolder = Path("templates");
        std::filesystem::create_directories(TemplateFolder);
        LegacyPlotHooks().TemplateFolder = [this] { return TemplateFolder; };
        Area.show();
    }
    ~LegacyPlotWindowTest() override
    {
        Connections.CloseAll(nullptr, false, false);
        // The hook lambdas capture this fixture, so they are cleared once the connections are
        // closed.
        LegacyPlotHooks() = {};
        DocSetHooks() = {};
    }

    // Absolute path of a name inside the temporary folder.
    std::string Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Writes the plot, opens it and returns its window, shown at 1280 x 800.
    TFormPlot& Open(const TLegacyPlotRecipe& Recipe, const std::string& Name = "old.ktp")
    {
        WriteLegacyPlotFile(Recipe, Path(Name));
        TPlotFileParser parser;
        // Loaded the way the program loads plot files, through the connection set.
        EXPECT_TRUE(parser.LoadFile(Connections, Path(Name)));
        // Tests close all connections before the next Open, so the loaded file is connection 1 and
        // its last plot is the one just opened.
        TDataConnection& connection = *Connections.GetConnection(1);
        Plot = dynamic_cast<TPlotData*>(connection.GetPlotData(connection.GetNoOfPlotData()));
        EXPECT_NE(Plot, nullptr);
        auto* form = dynamic_cast<TFormPlot*>(Host.WidgetOf(*Plot->Form()));
        EXPECT_NE(form, nullptr);
        if (QMdiSubWindow* sub = Host.SubWindowOf(*Plot->Form())) sub->showMaximized();
        // Several event rounds let the maximized sub-window lay out before the chart is drawn.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // A replot computes the axis ranges and pixel positions that the tests read.
        form->PlotChart()->replot();
        return *form;
    }

    // The view pixel of a curve's point.
    static QPoint PointOf(TFormPlot& Form, const TKLineSeries& Curve, int ValueIndex)
    {
        // Replots first so the pixel matches the current axes, for example after a menu action
        // changed the view.
        Form.PlotChart()->replot();
        return QPoint(Curve.CalcXPos(ValueIndex), Curve.CalcYPos(ValueIndex));
    }

    QTemporaryDir Dir;
    std::string TemplateFolder;
    TScopedClock Clock;
    TScopedUserLocale Locale;
    kelvix::testing::TFakePrompts Prompts;
    // Area, Host and Connections are declared in this order because each is built from the one
    // before, and members are destroyed in reverse order.
    QMdiArea Area;
    TMdiWindowHost Host{Area};
    TDataConnections Connections{Host};
    // Plot data of the last Open.
    TPlotData* Plot = nullptr;
};

TEST_F(LegacyPlotWindowTest, EachKindOpensDrawsItsCurvesAndExports)
{
    struct TCase {
        std::uint8_t Kind;
        TLegacyPlotRecipe Recipe;
        std::vector<std::string> Titles;  // the curves in drawing order
        std::string Left, Right;
    };
    // The line case has Y columns C2, C3 and C4, with C3 also a fit column. The double-Y case has
    // C2 and C3 on the left and C4 and C5 on the right, with C5 a fit column. The 3D case has Y
    // column C2 and Y2 column C3, whose title goes on the left axis.
    const std::vector<TCase> cases = {
        {kLinePlot, {kLinePlot, 4, 40, {2, 3, 4}, {}, {3}}, {"C2", "C3", "C4"}, "C2", ""},
        {kScatterPlot, {kScatterPlot, 3, 40, {2, 3}}, {"C2", "C3"}, "C2", ""},
        {kDoubleYPlot, {kDoubleYPlot, 5, 40, {2, 3}, {4, 5}, {}, {5}}, {"C2", "C3", "C4", "C5"}, "C2", "C4"},
        {k3DPlot, {k3DPlot, 3, 40, {2}, {3}}, {"C2"}, "C3", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(PlotKindCaption(c.Kind));
        // Each kind gets its own file name, so the window title and footer can be checked against
        // it.
        TFormPlot& form = Open(c.Recipe, "kind" + std::to_string(c.Kind) + ".ktp");
        TLegacyPlot& logic = *form.Logic();
        EXPECT_EQ(form.windowTitle().toStdString(), "Plot - kind" + std::to_string(c.Kind));
        std::vector<std::string> titles;
        for (const TKLineSeries* curve : logic.Curves()) {
            titles.push_back(curve->Title);
            // Forty rows with no empty or masked row give forty points per curve.
            EXPECT_EQ(curve->Count(), 40);
            EXPECT_EQ(logic.Chart().IndexOfSeries(curve) >= 0, true);
        }
        EXPECT_EQ(titles, c.Titles);
        EXPECT_EQ(logic.Chart().BottomAxis().Title, "Time");
        EXPECT_EQ(logic.Chart().LeftAxis().Title, c.Left);
        EXPECT_EQ(logic.Chart().RightAxis().Title, c.Right);
        // Without a chart part the footer names the document and the time.
        EXPECT_TRUE(logic.Footer().starts_with("kind" + std::to_string(c.Kind) + " ")) << logic.Footer();
        EXPECT_TRUE(form.FooterLabel().isVisible());

        if (c.Kind == kLinePlot) {
            // The fit column C3 takes the first fit slot, the others the normal ones.
            EXPECT_EQ(logic.Curves()[0], &logic.Slot(0));
            EXPECT_EQ(logic.Curves()[1], &logic.Slot(10));
            EXPECT_EQ(logic.Curves()[2], &logic.Slot(1));
            EXPECT_EQ(logic.Slot(10).Tag, 1000);
            EXPECT_TRUE(logic.Slot(10).Pointer.Visible);
        }
        if (c.Kind == kDoubleYPlot) {
            // The Y2 column C4 takes slot 5 and the Y2 fit column C5 takes slot 15, drawn against
            // the right axis.
            EXPECT_EQ(logic.Curves()[2], &logic.Slot(5));
            EXPECT_EQ(logic.Curves()[3], &logic.Slot(15));
            EXPECT_EQ(logic.Slot(15).VertAxis(), TVertAxis::aRightAxis);
        }
        if (c.Kind == k3DPlot) {
            // X against the Y2 column, coloured by the Y column.
            const TLegacyColorScatterSeries& s = logic.Surface();
            // Index 4 is row 5, so X is the row number 5, Y is the C3 value at row 5 and the
            // colour value is the C2 value at row 5.
            EXPECT_DOUBLE_EQ(s.XValue(4), 5.0);
            EXPECT_DOUBLE_EQ(s.YValue(4), LegacyValue(3, 5));
            EXPECT_DOUBLE_EQ(s.ZValue(4), LegacyValue(2, 5));
            EXPECT_EQ(logic.DepthTitle(), "C2");
            // The 3D plot hides the Mark Row menu item.
            EXPECT_FALSE(form.mnuMarkRow->isVisible());
        }

        // Export through the dialog: the format chosen in the save dialog decides.
        const std::vector<std::pair<int, std::string>> exports = {{1, "BM"}, {2, std::string("\xFF\xD8", 2)}, {3, "<?xml"}, {4, "%PDF"}};
        // Each save filter index is paired with the leading bytes its written file must start
        // with.
        for (const auto& [filter, magic] : exports) {
            const std::string target = Path("export" + std::to_string(c.Kind) + "-" + std::to_string(filter));
            // The queued answer supplies the file name and the chosen filter; only the filter-2
            // name has no extension.
            Prompts.QueueSaveFile(filter == 2 ? target : target + ".out", filter);
            // The export dialog is modal, so this handler presses Save and then Close while the
            // trigger below waits.
            OnModal([](QWidget& dialog) {
                EXPECT_EQ(dialog.windowTitle(), "Export Plot");
                QTest::mouseClick(&kelvix::testing::Child<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
                QTest::mouseClick(&kelvix::testing::Child<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
            });
            form.mnuExport->trigger();
            // A JPEG name without a point gets ".jpg".
            const std::string written = filter == 2 ? target + ".jpg" : target + ".out";
            // The ".out" extension is kept, so the header shows that the chosen filter alone
            // decided the format.
            EXPECT_EQ(ReadAll(written).substr(0, magic.size()), magic) << filter;
        }
        const auto& request = Prompts.DialogRequests.back();
        // The save prompt offers the legacy export filter list.
        EXPECT_EQ(request.Filter, kLegacyExportFilter);
        EXPECT_TRUE(Prompts.Messages.empty());
        // Closing here keeps the next case's file at connection 1.
        Connections.CloseAll(nullptr, false, false);
    }
}

TEST_F(LegacyPlotWindowTest, ExportDialogOffersNoClipboardForJpegAndCopiesTheOthers)
{
    TFormPlot& form = Open({kLinePlot, 3, 20, {2, 3}});
    TKExportForm dialog(*form.PlotChart(), &form);
    dialog.show();
    // JPEG has no clipboard copy, so the button is disabled; choosing SVG enables it again.
    dialog.rbJpeg->click();
    EXPECT_FALSE(dialog.btnCopy->isEnabled());
    dialog.rbSvg->click();
    ASSERT_TRUE(dialog.btnCopy->isEnabled());
    QApplication::clipboard()->clear();
    dialog.btnCopy->click();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // A copied SVG carries both the SVG data and a bitmap image.
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(mime->hasImage());
}

TEST_F(LegacyPlotWindowTest, ALinePlotOfTwelveYColumnsDrawsOnlyTheFirstTen)
{
    TLegacyPlotRecipe recipe{kLinePlot, 13, 30};
    // Twelve Y columns, C2 to C13.
    for (std::int32_t c = 2; c <= 13; ++c) recipe.Y.push_back(c);
    TFormPlot& form = Open(recipe);
    const TLegacyPlot& logic = *form.Logic();
    ASSERT_EQ(logic.Curves().size(), 10u);
    EXPECT_EQ(logic.Curves().front()->Title, "C2");
    EXPECT_EQ(logic.Curves().back()->Title, "C11");
    // The ten drawn curves sit in slots 0 to 9 in column order; C12 and C13 are not drawn.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(logic.Curves()[static_cast<std::size_t>(i)], &logic.Slot(i));
}

// The row of a point is the row it was read from: a row without a value and
// a masked row have no point, so counting points (or unmasked rows) would
// mark a row before the one clicked.
TEST_F(LegacyPlotWindowTest, ClickingAPointAfterAnEmptyOrMaskedRowMarksTheRowOfThatPoint)
{
    // Two columns of 20 rows, with C2 as the only Y column, C2 empty at row 3, and row 4 masked.
    TLegacyPlotRecipe recipe{kLinePlot, 2, 20, {2}, {}, {}, {}, {}, {{2, 3}}};
    recipe.Masked = {4};
    TFormPlot& form = Open(recipe);
    TLegacyPlot& logic = *form.Logic();
    TKLineSeries& curve = *logic.Curves().front();
    // The 20 rows minus empty row 3 and masked row 4 leave 18 points.
    ASSERT_EQ(curve.Count(), 18);
    const TGridData& doc = *Connections.GetConnection(1)->GridData();

    // Not in Mark Row mode: a click changes nothing.
    QTest::mouseClick(form.PlotChart(), Qt::LeftButton, {}, PointOf(form, curve, 8));
    EXPECT_EQ(doc.DataColumns().GetRowTag(11), TRowTag::rtNone);

    // Mark Row mode shows "Add" in the status bar and turns on the marked-row arrows.
    form.mnuMarkRow->trigger();
    EXPECT_EQ(form.StatusPanel(3).text(), "Add");
    EXPECT_TRUE(logic.MarkedVisible());
    // A click with Shift held is no marking click.
    QTest::mouseClick(form.PlotChart(), Qt::LeftButton, Qt::ShiftModifier, PointOf(form, curve, 8));
    EXPECT_EQ(doc.DataColumns().GetRowTag(11), TRowTag::rtNone);
    // Point 8 lies on row 11. Points 0 and 1 are rows 1 and 2, and the rest start at row 5, so
    // point k for k >= 2 is row k + 3.
    QTest::mouseClick(form.PlotChart(), Qt::LeftButton, {}, PointOf(form, curve, 8));
    EXPECT_EQ(doc.DataColumns().GetRowTag(11), TRowTag::rtMarked);
    // Counting points would mark row 9 and counting unmasked rows would mark row 10; both stay
    // untagged, and masked row 4 keeps its tag.
    EXPECT_EQ(doc.DataColumns().GetRowTag(9), TRowTag::rtNone);
    EXPECT_EQ(doc.DataColumns().GetRowTag(10), TRowTag::rtNone);
    EXPECT_EQ(doc.DataColumns().GetRowTag(4), TRowTag::rtMasked);
    ASSERT_EQ(logic.Arrows().Count(), 1);
    // The arrow starts at X = 11 because column 1 holds the row number.
    EXPECT_DOUBLE_EQ(logic.Arrows().Arrow(0).StartX, 11.0);
    EXPECT_EQ(logic.ArrowRow(0), 11);

    // Unmark Row: a click on the arrow clears the mark.
    form.mnuUnmarkRow->trigger();
    EXPECT_EQ(form.StatusPanel(3).text(), "Remove");
    form.PlotChart()->replot();
    // The chart was replotted just above, so the arrow's values convert to current pixels.
    const TChartArrow arrow = logic.Arrows().Arrow(0);
    TChartAxis& bottom = logic.Chart().BottomAxis();
    TChartAxis& left = logic.Chart().LeftAxis();
    // Pixel at the arrow's X, halfway between its start and end heights.
    const QPoint onArrow(bottom.CalcPosValue(arrow.StartX), (left.CalcPosValue(arrow.StartY) + left.CalcPosValue(arrow.EndY)) / 2);
    QTest::mouseClick(form.PlotChart(), Qt::LeftButton, {}, onArrow);
    EXPECT_EQ(doc.DataColumns().GetRowTag(11), TRowTag::rtNone);
    // The click removes both the tag and its arrow.
    EXPECT_EQ(logic.Arrows().Count(), 0);

    // Hiding the arrows ends the row actions.
    form.mnuMarkRow->trigger();
    // Mark Row mode is entered again first, so the test shows that hiding the arrows leaves it.
    form.mnuShowMarked->trigger();
    EXPECT_FALSE(logic.MarkedVisible());
    // Hiding the arrows also sets the mouse action to none and checks that item in the menu.
    EXPECT_EQ(logic.MouseAction(), TLegacyMouseAction::lmaNone);
    EXPECT_TRUE(form.mnuMouseNone->isChecked());
}

TEST_F(LegacyPlotWindowTest, MouseActionsAndReadOut)
{
    TFormPlot& form = Open({kDoubleYPlot, 3, 30, {2}, {3}});
    TChartView& view = *form.PlotChart();
    // Each mouse action sets the status text and turns on zoom only, panning only, or neither;
    // panning always uses the left button.
    const std::vector<std::pair<QAction*, std::string>> actions = {
        {form.mnuZoom, "Zoom"}, {form.mnuScroll, "Scroll"}, {form.mnuMouseNone, ""}};
    for (const auto& [action, text] : actions) {
        action->trigger();
        EXPECT_EQ(form.StatusPanel(3).text().toStdString(), text);
        EXPECT_EQ(view.ZoomEnabled, text == "Zoom");
        EXPECT_EQ(view.PanEnabled, text == "Scroll");
        EXPECT_EQ(view.PanButton, Qt::LeftButton);
    }
    const QStringList items = [&form] {
        QStringList names;
        for (QAction* a : form.PopupMenu().actions()) names << a->text();
        return names;
    }();
    // Popup menu captions in their order.
    EXPECT_EQ(items, (QStringList{"Mouse Action", "Plot Editor...", "Undo &Zoom", "Refresh", "Show Marked Rows", "Export..."}));

    const TChartRect& r = form.Logic()->Chart().ChartRect();
    // Centre of the chart rectangle, a point inside the plotting area.
    const QPoint inside((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QTest::mouseMove(&view, inside);
    // The move event is also sent directly, so the read-out handler gets a move with no button
    // pressed.
    QMouseEvent move(QEvent::MouseMove, inside, view.mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(form.StatusPanel(0).text().startsWith("X = "));
    EXPECT_TRUE(form.StatusPanel(1).text().startsWith("Y1 = "));
    // A double-Y plot reads out both vertical axes.
    EXPECT_TRUE(form.StatusPanel(2).text().startsWith("Y2 = "));

    // Zoom with the left button, then undo it from the menu.
    form.mnuZoom->trigger();
    const double before = form.Logic()->Chart().BottomAxis().Maximum();
    // Dragging 60 px right and 40 px down with zoom on narrows the bottom axis.
    QTest::mousePress(&view, Qt::LeftButton, {}, inside);
    QTest::mouseMove(&view, inside + QPoint(60, 40));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, inside + QPoint(60, 40));
    view.replot();
    EXPECT_LT(form.Logic()->Chart().BottomAxis().Maximum(), before);
    form.mnuUndoZoom->trigger();
    view.replot();
    // Undo Zoom restores the exact previous maximum.
    EXPECT_DOUBLE_EQ(form.Logic()->Chart().BottomAxis().Maximum(), before);
}

TEST_F(LegacyPlotWindowTest, AxisLabelsNearZeroReadZero)
{
    TChartAxis axis(TAxisKind::akLeft);
    // The range crosses zero, so a label tiny against the range reads "0", while 0.5 stays as it
    // is.
    axis.SetMinMax(-1.0, 1.0);
    std::string text = "1.2e-17";
    TLegacyPlot::ZeroLabel(axis, 1.2e-17, text);
    EXPECT_EQ(text, "0");
    text = "0.5";
    TLegacyPlot::ZeroLabel(axis, 0.5, text);
    EXPECT_EQ(text, "0.5");
    // A range that does not cross zero keeps tiny labels.
    axis.SetMinMax(1e-18, 3e-17);
    text = "1.2e-17";
    TLegacyPlot::ZeroLabel(axis, 1.2e-17, text);
    // The range 1e-18 to 3e-17 does not cross zero, so the same tiny label is kept.
    EXPECT_EQ(text, "1.2e-17");
}

TEST_F(LegacyPlotWindowTest, TemplatesAreWrittenRegeneratedOrTheirFailureSaid)
{
    // None there: the first legacy plot makes them.
    Open({kScatterPlot, 3, 10, {2}}, "first.ktp");
    // Opening one scatter plot writes the templates of all four kinds.
    for (const char* name : {"KelvixLineTemplate.kps", "KelvixScatterTemplate.kps", "KelvixDoubleYTemplate.kps", "Kelvix3DTemplate.kps"}) {
        EXPECT_TRUE(std::filesystem::exists(TemplateFolder + "/" + name)) << name;
    }
    EXPECT_EQ(Connections.GetConnection(1) != nullptr, true);
    // Closed so that the next Open loads as connection 1.
    Connections.CloseAll(nullptr, false, false);

    // A damaged one is made again; its look is the generator's.
    const std::string doubleY = TemplateFolder + "/KelvixDoubleYTemplate.kps";
    // Overwrites the double-Y template with text that is not a chart.
    std::ofstream(doubleY, std::ios::trunc) << "damaged";
    TFormPlot& form = Open({kDoubleYPlot, 3, 10, {2}, {3}}, "second.ktp");
    // The rewritten file starts with the chart signature again, and its first slot colour is the
    // one the generator gives.
    EXPECT_EQ(ReadAll(doubleY).substr(0, 13), kLegacyChartSignature);
    EXPECT_EQ(form.Logic()->Slot(0).Color, RGBColor(0, 0, 160));
    EXPECT_TRUE(Prompts.Messages.empty());
    Connections.CloseAll(nullptr, false, false);

    // A folder that cannot hold files: the message, and the plot still shows.
    std::ofstream(Path("not-a-folder")) << "x";
    // A regular file now sits at the template path, so no template can be created or loaded there.
    TemplateFolder = Path("not-a-folder");
    TFormPlot& shown = Open({kLinePlot, 3, 10, {2, 3}}, "third.ktp");
    // Exactly one message is shown, and the plot still draws both of its curves.
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Could not create or load plot templates for old plot files");
    EXPECT_EQ(shown.Logic()->Curves().size(), 2u);
}

TEST_F(LegacyPlotWindowTest, TheChartPartComesBackWhenSavedAndReopened)
{
    TFormPlot& form = Open({kDoubleYPlot, 3, 10, {2}, {3}});
    // A chart title, an axis title and a curve colour are changed, and each must survive the file.
    form.Logic()->Chart().Title = "My plot";
    form.Logic()->Chart().LeftAxis().Title = "Frequency";
    form.Logic()->Slot(0).Color = RGBColor(1, 2, 3);
    const std::string footer = form.Logic()->Footer();
    TPlotFileParser parser;
    // This write goes through the TFormPlot window, so the file now holds a chart part.
    ASSERT_TRUE(parser.WriteFile(*Plot, Path("saved.ktp")));
    Connections.CloseAll(nullptr, false, false);

    // Reloaded with the same parser into the now empty connection set.
    ASSERT_TRUE(parser.LoadFile(Connections, Path("saved.ktp")));
    TDataConnection& connection = *Connections.GetConnection(1);
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    auto& back = *dynamic_cast<TFormPlot*>(Host.WidgetOf(*plot->Form()));
    EXPECT_EQ(back.Logic()->Chart().Title, "My plot");
    EXPECT_EQ(back.Logic()->Chart().LeftAxis().Title, "Frequency");
    EXPECT_EQ(back.Logic()->Slot(0).Color, RGBColor(1, 2, 3));
    // The footer is the saved one, not a new date.
    EXPECT_EQ(back.Logic()->Footer(), footer);
}

TEST_F(LegacyPlotWindowTest, ScreenshotOfADoubleYPlot)
{
    // Seven columns of 200 rows: C2 to C4 on the left, C5 to C7 on the right with C7 a fit column,
    // and rows 40 and 120 marked.
    TLegacyPlotRecipe recipe{kDoubleYPlot, 7, 200, {2, 3, 4}, {5, 6, 7}, {}, {7}};
    recipe.Marked = {40, 120};
    TFormPlot& form = Open(recipe);
    // Marked rows get their arrows only once they are shown, which gives one arrow per marked row.
    form.ShowMarked();
    // Resized and maximized again before the grab, so the image is exactly 1280 x 800.
    Area.resize(1280, 800);
    Host.SubWindowOf(*Plot->Form())->showMaximized();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(form.Logic()->Arrows().Count(), 2);
    // Grab of the whole MDI area, including the maximized plot window.
    const QImage image = Area.grab().toImage();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    int hits = 0;
    const QColor first(0, 0, 160);
    // Every second pixel in both directions is compared with the slot 0 colour that the generated
    // template gives.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) hits += QColor(image.pixel(x, y)) == first ? 1 : 0;
    }
    EXPECT_GT(hits, 20);
    // The image is also saved to the screenshot path for viewing.
    EXPECT_TRUE(image.save(kelvix::testing::ScreenshotPath(QStringLiteral("legacy-double-y-plot.png"))));
}

}  // namespace
}  // namespace kelvix::ui::testing
