// A curve's look changed in the plot editor of a plot container survives
// saving the plot and opening it again.

#include <QTableWidget>

#include "plot/ui/editors/FormPlotEditorEx.h"
#include "plot/ui/editors/PlotEditorDialogs.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEditor.h"
#include "plotwin_ui/PlotContainerFixture.h"

namespace kelvix::ui::testing {
namespace {

// Replaces the editor's dialogs while it lives: every colour request gets one fixed colour and
// true, every font request is declined, and the previous dialogs are put back on destruction.
class TOneColor : public IPlotEditorDialogs {
public:
    TOneColor() { FPrevious = SetPlotEditorDialogs(this); }
    ~TOneColor() override { SetPlotEditorDialogs(FPrevious); }
    bool PickColor(QWidget*, TColor& Color) override
    {
        Color = RGBColor(0, 170, 90);
        return true;
    }
    bool PickFont(QWidget*, TChartFont&) override { return false; }

private:
    IPlotEditorDialogs* FPrevious = nullptr;
};

TEST_F(PlotContainerTest, CurveColourAndSymbolFromTheEditorAreSavedAndReopened)
{
    TDataConnection& run = OpenMeasurement(1);
    NewPlot(run);
    Container->AddYSeries(Column(run, "F_1:3"), TVertAxis::aLeftAxis);
    TfrmPlotEx& plot = *Window->PlotWindow();
    ASSERT_EQ(plot.Logic().GetCount(), 1);
    // Clears the modified flag, so IsModified at 447 reflects only the editor's changes.
    plot.Logic().SetNotModified();

    TOneColor colors;
    TfrmPlotEditorEx editor(&plot);
    editor.SetPlot(plot);
    editor.show();
    QTableWidget& grid = *editor.asgSeries;
    ASSERT_EQ(grid.rowCount(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 1)).center());
    // The symbol drop-down, chosen by keys: "Diamond".
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 4)).center());
    QApplication::processEvents();
    QComboBox* symbol = nullptr;
    // More than one combo may carry this name, so the visible one is taken as the open drop-down.
    for (QComboBox* c : grid.findChildren<QComboBox*>(QStringLiteral("cbSeriesChoice")))
        if (c->isVisible()) symbol = c;
    ASSERT_NE(symbol, nullptr);
    ChooseInCombo(symbol, SymbolIndex(TSeriesPointerStyle::psDiamond));
    grid.setCurrentCell(0, 0);
    editor.accept();
    // Runs after accept, so the checks below see the look the editor applied.
    plot.AfterSimplePlotEditor(editor);
    const TKColFastLineSeries& curve = plot.Logic().FColSeriesList.Items(0);
    EXPECT_EQ(curve.Color, RGBColor(0, 170, 90));
    EXPECT_EQ(curve.Pointer.Style, TSeriesPointerStyle::psDiamond);
    EXPECT_TRUE(Container->IsModified());

    const std::string file = Dir.filePath(QStringLiteral("edited.ktp")).toStdString();
    // Save asks for a file name through the fake prompts, and this queued answer supplies it.
    Prompts.QueueSaveFile(file);
    ASSERT_TRUE(Container->Save());
    EXPECT_FALSE(Container->IsModified());

    // The reopened container shares Connections, which still holds the measurement whose column
    // the saved curve names.
    TPlotContainer reopened(*Connections);
    reopened.OpenFile(file);
    ASSERT_EQ(reopened.PlotEx().GetCount(), 1);
    const TKColFastLineSeries& again = reopened.PlotEx().FColSeriesList.Items(0);
    EXPECT_EQ(again.Title, "F_1:3");
    EXPECT_EQ(again.Color, RGBColor(0, 170, 90));
    EXPECT_EQ(again.Pointer.Style, TSeriesPointerStyle::psDiamond);
}

}  // namespace
}  // namespace kelvix::ui::testing
