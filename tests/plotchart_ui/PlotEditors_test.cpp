// The simple and the advanced plot editor over a plot window, driven by
// clicks and keys: axis limits typed into the grid, curve choices from the
// drop-downs, template mode, the advanced editor's axis and export pages
// and its Cancel.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/ui/editors/ChartEditorEx.h"
#include "plot/ui/editors/FormPlotEditorEx.h"
#include "plot/ui/editors/PlotEditorDialogs.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEditor.h"
#include "plotchart_ui/ChartViewTestSupport.h"
#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

using ui::TAdvancedEditorPage;
using ui::TChartEditFormEx;
using ui::TfrmPlotEditorEx;
using ui::TfrmPlotEx;

// Answers the colour and font dialogs from a queue; an unexpected dialog
// is a cancel.
class TScriptedEditorDialogs : public ui::IPlotEditorDialogs {
public:
    // Installs itself as the dialog provider for as long as it lives and keeps the previous
    // provider, which the destructor puts back; as a fixture member it covers the whole test.
    TScriptedEditorDialogs() { FPrevious = ui::SetPlotEditorDialogs(this); }
    ~TScriptedEditorDialogs() override { ui::SetPlotEditorDialogs(FPrevious); }
    // Counts the call and records the colour the dialog would open with. It then hands out the
    // next queued colour; an empty queue returns false, which the editor takes as a cancel.
    bool PickColor(QWidget*, TColor& Color) override
    {
        ++ColorDialogs;
        LastPresetColor = Color;
        if (Colors.empty()) return false;
        Color = Colors.front();
        Colors.erase(Colors.begin());
        return true;
    }
    // The same for fonts: the oldest queued font is taken first, and an empty queue means cancel.
    bool PickFont(QWidget*, TChartFont& Font) override
    {
        ++FontDialogs;
        if (Fonts.empty()) return false;
        Font = Fonts.front();
        Fonts.erase(Fonts.begin());
        return true;
    }
    std::vector<TColor> Colors;
    std::vector<TChartFont> Fonts;
    int ColorDialogs = 0;
    int FontDialogs = 0;
    // The colour passed in on the most recent PickColor call.
    TColor LastPresetColor = 0;

private:
    ui::IPlotEditorDialogs* FPrevious = nullptr;
};

// Runs Script on the modal dialog of type T once it is up, then makes sure
// it is gone, so that a failing script cannot leave the test waiting.
template <class T>
void PollModal(std::function<void(T&)> Script, bool* Ran, int Tries)
{
    // Looks every 10 ms for an active modal widget of type T, for up to 500 tries, about 5 s. If
    // none appears it gives up silently, so Ran stays false and the test's own check on it fails.
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
        if (Tries < 500) QTimer::singleShot(10, [Script, Ran, Tries] { PollModal<T>(Script, Ran, Tries + 1); });
        return;
    }
    Script(*dialog);
    if (Ran != nullptr) *Ran = true;
    // Rejecting a dialog that the script left open ends its modal loop, so the code that opened it
    // returns.
    if (dialog->isVisible()) dialog->reject();
}

template <class T>
void OnModal(std::function<void(T&)> Script, bool* Ran)
{
    // A zero-delay timer only fires once the caller's code has entered the event loop, that is,
    // once the dialog's modal loop is running.
    QTimer::singleShot(0, [Script, Ran] { PollModal<T>(Script, Ran, 0); });
}

class PlotEditorsFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kRows = 600;

    void SetUp() override
    {
        Grid.SetColCount(4);
        Grid.SetDataRowCount(kRows);
        struct TCol {
            const char* Name;
            const char* Units;
            const char* ModelingID;
        };
        // Column 4, F at overtone 5, is not plotted in SetUp; the template test adds it later to
        // see which appearance it takes.
        const TCol cols[] = {{"Time", "s", "Time"}, {"F_1:3", "Hz", "F3"}, {"D_1:3", "1E-6", "D3"}, {"F_1:5", "Hz", "F5"}};
        for (int c = 1; c <= 4; ++c) {
            TDataColumn& col = Column(c);
            col.SetName(cols[c - 1].Name);
            col.SetUnits(cols[c - 1].Units);
            col.SetModelingID(cols[c - 1].ModelingID);
            // Only the measurement columns get a crystal number, not time.
            if (c > 1) col.SetXtal(1);
        }
        for (std::int32_t r = 1; r <= kRows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            const double t = r - 1.0;
            Column(1).ValuesAsDouble()[i] = t;
            // Unlike the plot window test, the curves have no noise.
            Column(2).ValuesAsDouble()[i] = -20.0 * (1.0 - std::exp(-t / 120.0));
            Column(3).ValuesAsDouble()[i] = 3.0 * (1.0 - std::exp(-t / 200.0));
            Column(4).ValuesAsDouble()[i] = -15.0 * (1.0 - std::exp(-t / 100.0));
        }
        for (int c = 1; c <= 4; ++c) Column(c).MarkChanged();
        Logic = std::make_unique<TPlotEx>(Chart);
        Logic->SetUseTimeFormatForXAxis(true);
        // Lets the question about saving template changes be asked, which the template test
        // answers through the fake prompts.
        Logic->FAskForFileNameWhenSavingPlotTemplate = true;
        AddCurve(2, TPlotVertAxis::aLeftAxis);
        AddCurve(3, TPlotVertAxis::aRightAxis);
        Logic->UpdateForm(false);
        Chart.Title = "Adsorption";
        // Everything done in SetUp is then counted as unmodified, so the tests can read FModified
        // as "changed by the editor".
        Logic->SetNotModified();
        Form = std::make_unique<TfrmPlotEx>(*Logic, nullptr);
        Form->resize(1280, 800);
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->PlotChart().replot();
    }

    TKColFastLineSeries& AddCurve(int YCol, TPlotVertAxis Axis)
    {
        TKColFastLineSeries& curve = Logic->AddColSeries(&Column(1), &Column(YCol), nullptr, "", Axis);
        // The new curve takes its look from the templates for its column's modeling type, which is
        // how a template change shows on a curve added later.
        Logic->SetColSeriesPropsFromColModelType(curve);
        return curve;
    }
    TDataColumn& Column(int Index) { return *Grid.DataColumns().GetColumnByIndex(Index); }
    // A linear search by title. On a miss it records a failure and returns the first curve, so the
    // caller still has a reference to work with.
    TKColFastLineSeries& Curve(const std::string& Title)
    {
        for (int i = 0; i < Logic->GetCount(); ++i)
            if (Logic->FColSeriesList.Items(i).Title == Title) return Logic->FColSeriesList.Items(i);
        ADD_FAILURE() << "no curve " << Title;
        return Logic->FColSeriesList.Items(0);
    }

    // The simple editor over the plot, shown without its modal loop.
    std::unique_ptr<TfrmPlotEditorEx> OpenEditor()
    {
        // The editor is shown without exec(), so the test can click and type into it directly and
        // close it with accept().
        auto editor = std::make_unique<TfrmPlotEditorEx>(Form.get());
        editor->SetPlot(*Form);
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return editor;
    }

    // Click on the cell, F2, the text over what the editor shows, Enter.
    static void TypeIntoCell(QTableWidget& Table, int Row, int Column, const QString& Text)
    {
        // Clicks the cell first so it becomes current; F2 then opens its line editor.
        const QRect rect = Table.visualRect(Table.model()->index(Row, Column));
        QTest::mouseClick(Table.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::keyClick(&Table, Qt::Key_F2);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : Table.viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible()) edit = e;
        }
        // ASSERT returns early from this void helper, and the test goes on without typing.
        ASSERT_NE(edit, nullptr) << "no cell editor at " << Row << "," << Column << " current " << Table.currentRow() << ","
                                 << Table.currentColumn() << " state " << Table.hasFocus();
        // Ctrl+A selects the shown text, so the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    static QString CellText(const QTableWidget& Table, int Row, int Column) { return Table.item(Row, Column)->text(); }

    // Clicks the curve grid's cell and returns the drop-down it opens.
    // Clicks the row's title cell and leaves it: an editor still open on the
    // row closes, giving the curve its choice.
    static void CloseEditors(QTableWidget& Table, int Row)
    {
        // Column 0 is the title cell, so moving there takes focus away from any choice cell open
        // on the row.
        Table.setCurrentCell(Row, 0);
        QApplication::processEvents();
        for (QLineEdit* edit : Table.viewport()->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) QTest::keyClick(edit, Qt::Key_Escape);
        }
        QApplication::processEvents();
    }
    // Closes any editor still open first, so the only visible combo named cbSeriesChoice is the
    // one this click opens; it returns nullptr when the click opened none.
    static QComboBox* OpenChoice(QTableWidget& Table, int Row, int Column)
    {
        CloseEditors(Table, Row);
        const QRect rect = Table.visualRect(Table.model()->index(Row, Column));
        QTest::mouseClick(Table.viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
        for (QComboBox* combo : Table.findChildren<QComboBox*>(QStringLiteral("cbSeriesChoice"))) {
            if (combo->isVisible()) return combo;
        }
        return nullptr;
    }
    static void ChooseInCombo(QComboBox& Combo, int Index)
    {
        // Steps with arrow keys, one item at a time, so each choice goes through the combo's key
        // handling as a user's would.
        Combo.setFocus();
        while (Combo.currentIndex() < Index) QTest::keyClick(&Combo, Qt::Key_Down);
        while (Combo.currentIndex() > Index) QTest::keyClick(&Combo, Qt::Key_Up);
        QApplication::processEvents();
    }

    // The plot window with the dialog painted where it stands over it.
    void SaveOverPlot(QWidget& Dialog, const std::string& Name)
    {
        Form->PlotChart().replot();
        QImage shot = Form->grab().toImage();
        QPainter painter(&shot);
        const QPixmap dialog = Dialog.grab();
        // The dialog is drawn at the centre: for example, a 600 x 400 dialog lands at (340, 200)
        // on the 1280 x 800 window.
        painter.drawPixmap((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2, dialog);
        painter.end();
        EXPECT_EQ(shot.size(), QSize(1280, 800));
        SaveScreenshot(shot, Name);
    }

    TFakePrompts Prompts;
    TScriptedEditorDialogs Dialogs;
    TGridData Grid;
    TChart Chart;
    std::unique_ptr<TPlotEx> Logic;
    std::unique_ptr<TfrmPlotEx> Form;
};

TEST_F(PlotEditorsFixture, AxisGridTakesTypedLimitsAutoAndTimesAndBeepsAtTheRest)
{
    auto editor = OpenEditor();
    QTableWidget& grid = *editor->asgChartProps;
    // Headers, hints and the rows as the plot has them.
    ASSERT_EQ(grid.columnCount(), 6);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Axis");
    EXPECT_EQ(grid.horizontalHeaderItem(3)->toolTip(),
              "Type in desired minimum axis value or \"a\" for automatic minimum axis scaling");
    EXPECT_EQ(CellText(grid, 0, 0), "X");
    EXPECT_EQ(CellText(grid, 2, 0), "Y2");
    EXPECT_EQ(CellText(grid, 1, 3), "Auto");
    EXPECT_EQ(grid.item(0, 5)->toolTip(), "Click to show/hide axis grid lines");
    TChartAxis& left = Chart.LeftAxis();

    // Typing a maximum fixes only that end; the minimum stays automatic.
    TypeIntoCell(grid, 1, 4, "3");
    EXPECT_FALSE(left.MaximumIsAutomatic());
    EXPECT_DOUBLE_EQ(left.Maximum(), 3.0);
    EXPECT_EQ(CellText(grid, 1, 4), "3");
    EXPECT_EQ(CellText(grid, 1, 3), "Auto");
    // A minimum above the maximum takes the maximum along.
    TypeIntoCell(grid, 1, 3, "5");
    EXPECT_DOUBLE_EQ(left.Minimum(), 5.0);
    EXPECT_DOUBLE_EQ(left.Maximum(), 5.0);
    EXPECT_EQ(CellText(grid, 1, 3), "5");
    EXPECT_EQ(CellText(grid, 1, 4), "5");
    // "a" gives the automatic ends back.
    TypeIntoCell(grid, 1, 4, "a");
    TypeIntoCell(grid, 1, 3, "auto");
    EXPECT_TRUE(left.MinimumIsAutomatic());
    EXPECT_TRUE(left.MaximumIsAutomatic());
    EXPECT_EQ(CellText(grid, 1, 3), "Auto");
    EXPECT_EQ(Prompts.Beeps, 0);

    // The time axis reads minutes and seconds.
    ASSERT_TRUE(Logic->DoUseTimeFormatForXAxis());
    // On a time axis "1:30" is read as 90 s and shown as "01:30".
    TypeIntoCell(grid, 0, 3, "1:30");
    EXPECT_DOUBLE_EQ(Chart.BottomAxis().Minimum(), 90.0);
    EXPECT_EQ(CellText(grid, 0, 3), "01:30");
    // A bare number is refused on the time axis with a beep, and the old minimum stays.
    TypeIntoCell(grid, 0, 3, "90");
    EXPECT_EQ(Prompts.Beeps, 1);
    EXPECT_DOUBLE_EQ(Chart.BottomAxis().Minimum(), 90.0);
    EXPECT_EQ(CellText(grid, 0, 3), "01:30");
    // Text that is no number beeps on a value axis too, and the axis keeps its automatic maximum.
    TypeIntoCell(grid, 2, 4, "x");
    EXPECT_EQ(Prompts.Beeps, 2);
    EXPECT_TRUE(Chart.RightAxis().MaximumIsAutomatic());

    // Title through the axis-caption operation, grid box, font dialog.
    TypeIntoCell(grid, 1, 1, "Shift");
    EXPECT_EQ(left.Title, "Shift");
    EXPECT_FALSE(Logic->AutoAxisTitle(TAxisKind::akLeft));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(2, 5)).center());
    // The check state is set directly as well, so the grid flag does not depend on where the click
    // fell on the check box.
    grid.item(2, 5)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Logic->FChartAppearance.Axis(TAxisKind::akRight).GridVisible);
    Dialogs.Fonts.push_back({"Courier", 14, true, clBlack});
    // A click on the X row's font cell opens the font dialog once and takes the queued 14-point
    // font.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(0, 2)).center());
    EXPECT_EQ(Dialogs.FontDialogs, 1);
    EXPECT_EQ(Logic->FChartAppearance.Axis(TAxisKind::akBottom).TitleFont.Size, 14);
    // Axis changes count against the current plot, not against the templates.
    EXPECT_TRUE(editor->FCurrentPlotModified);
    EXPECT_FALSE(editor->FTemplateSeriesModified);

    // Time form off: the X cell shows plain seconds.
    QTest::mouseClick(editor->chbTimeFormat, Qt::LeftButton, {}, QPoint(5, editor->chbTimeFormat->height() / 2));
    EXPECT_FALSE(Logic->FUseTimeFormatForXAxis);
    EXPECT_EQ(CellText(grid, 0, 3), "90");
    editor->accept();
    // Accepting after changes marks the plot modified; with templates unchanged, no question is
    // asked.
    Form->AfterSimplePlotEditor(*editor);
    EXPECT_TRUE(Logic->FModified);
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(PlotEditorsFixture, TitleBoxAndButtonsCaptionsHintsAndClosingWithoutChanges)
{
    auto editor = OpenEditor();
    EXPECT_EQ(editor->windowTitle(), "Plot editor");
    EXPECT_EQ(editor->edtPlotTitle->text(), "Adsorption");
    EXPECT_EQ(editor->btnShowTemplates->text(), "Show template series...");
    EXPECT_EQ(editor->btnShowTemplates->toolTip(), "Show the series that are used as templates when adding new series to the plot");
    EXPECT_FALSE(editor->btnApplyToTemplates->isVisible());
    // There are no tabs while the current curves are listed; the tabs belong to template mode.
    EXPECT_EQ(editor->tcSeries->count(), 0);
    EXPECT_TRUE(editor->chbAutoSort->isChecked());
    EXPECT_TRUE(editor->chbTimeFormat->isChecked());
    ASSERT_EQ(editor->asgSeries->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < editor->asgSeries->columnCount(); ++c) headers << editor->asgSeries->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Title", "Color", "Type", "Width", "Symbol", "Symb. cnt"}));
    // A new curve starts with 10 in the symbol count column.
    EXPECT_EQ(CellText(*editor->asgSeries, 0, 5), "10");
    // Closing without changes leaves the plot unmodified.
    editor->accept();
    Form->AfterSimplePlotEditor(*editor);
    EXPECT_FALSE(Logic->FModified);

    // The second opening types into the title and picks a title font. The chart title changes at
    // once, and after accept the plot is marked modified.
    editor = OpenEditor();
    editor->edtPlotTitle->setFocus();
    QTest::keyClick(editor->edtPlotTitle, Qt::Key_End);
    QTest::keyClicks(editor->edtPlotTitle, " 2");
    EXPECT_EQ(Chart.Title, "Adsorption 2");
    Dialogs.Fonts.push_back({"Times", 16, false, clRed});
    QTest::mouseClick(editor->btnPlotTitleFont, Qt::LeftButton);
    EXPECT_EQ(Logic->FChartAppearance.TitleFont.Size, 16);
    editor->accept();
    Form->AfterSimplePlotEditor(*editor);
    EXPECT_TRUE(Logic->FModified);
}

TEST_F(PlotEditorsFixture, CurveChoicesFromTheDropDownsNothingThenDotAndWidthPresets)
{
    auto editor = OpenEditor();
    QTableWidget& grid = *editor->asgSeries;
    // The curve order in the grid is not assumed, so the F row is found by its curve's title.
    const int row = editor->SeriesOfRow(0)->Title == "F_1:3" ? 0 : 1;
    TKColFastLineSeries& f = *static_cast<TKColFastLineSeries*>(editor->SeriesOfRow(row));
    ASSERT_EQ(f.Title, "F_1:3");
    EXPECT_TRUE(f.LinePen.Visible);

    QComboBox* type = OpenChoice(grid, row, 2);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->count(), 6);
    EXPECT_EQ(type->itemText(5), "Nothing");
    EXPECT_FALSE(type->itemIcon(0).isNull());
    EXPECT_EQ(type->currentIndex(), 0);
    // The last entry, "Nothing", clears the pen style but leaves the pen visible.
    ChooseInCombo(*type, 5);
    EXPECT_EQ(f.LinePen.Style, TPenStyle::psClear);
    EXPECT_TRUE(f.LinePen.Visible);
    CloseEditors(grid, row);
    // A hidden pen also opens at "Nothing". Choosing index 2, dotted, shows the pen again.
    f.LinePen.Visible = false;
    type = OpenChoice(grid, row, 2);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentIndex(), 5);
    ChooseInCombo(*type, 2);
    EXPECT_EQ(f.LinePen.Style, TPenStyle::psDot);
    EXPECT_TRUE(f.LinePen.Visible);

    // Width list preset: 3 opens at "3", 12 at "1".
    CloseEditors(grid, row);
    f.LinePen.Width = 3;
    QComboBox* width = OpenChoice(grid, row, 3);
    ASSERT_NE(width, nullptr);
    // Ten width entries, "1" to "10" in order as the checks below bear out: index 4 gives width 5
    // and index 1 gives width 2.
    EXPECT_EQ(width->count(), 10);
    EXPECT_EQ(width->currentText(), "3");
    ChooseInCombo(*width, 4);
    EXPECT_EQ(f.LinePen.Width, 5);
    CloseEditors(grid, row);
    // A width of 12 has no entry, so the list opens at its first item, "1".
    f.LinePen.Width = 12;
    width = OpenChoice(grid, row, 3);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->currentText(), "1");
    ChooseInCombo(*width, 1);
    EXPECT_EQ(f.LinePen.Width, 2);

    QComboBox* symbol = OpenChoice(grid, row, 4);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->count(), 12);
    EXPECT_EQ(symbol->itemText(11), "Right Triangle");
    ChooseInCombo(*symbol, 7);
    EXPECT_EQ(f.Pointer.Style, TSeriesPointerStyle::psDiamond);
    QComboBox* count = OpenChoice(grid, row, 5);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->currentText(), "10");
    // Index 4 of the count list sets a symbol count of 0, which the cell shows as "All".
    ChooseInCombo(*count, 4);
    EXPECT_EQ(f.SymbolCount(), 0);
    EXPECT_EQ(CellText(grid, row, 5), "All");

    // Colour: the dialog is preset to the curve's colour.
    Dialogs.Colors.push_back(RGBColor(0, 160, 0));
    const TColor before = f.Color;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 1)).center());
    // The colour dialog opens with the curve's current colour, then the queued green replaces it.
    EXPECT_EQ(Dialogs.LastPresetColor, before);
    EXPECT_EQ(f.Color, RGBColor(0, 160, 0));
    // The colour cell is painted in it.
    const QImage shown = grid.viewport()->grab().toImage();
    // The cell centre must be within 10 of the new green in each colour part.
    EXPECT_TRUE(IsColor(shown.pixel(grid.visualRect(grid.model()->index(row, 1)).center()), QColor(0, 160, 0), 10));
    EXPECT_TRUE(editor->FCurrentPlotModified);
    EXPECT_FALSE(editor->FTemplateSeriesModified);
    SaveOverPlot(*editor, "plot-editor-1280x800.png");
}

TEST_F(PlotEditorsFixture, TemplateModeEditsTheDefaultAppearancesAndAsksAboutTheTemplate)
{
    auto editor = OpenEditor();
    QTest::mouseClick(editor->btnShowTemplates, Qt::LeftButton);
    ASSERT_TRUE(editor->TemplatesShowing());
    EXPECT_EQ(editor->btnShowTemplates->text(), "Show current series...");
    EXPECT_EQ(editor->btnShowTemplates->toolTip(), "Show the series that are currently used in the plot");
    EXPECT_TRUE(editor->btnApplyToTemplates->isVisible());
    // Five tabs of template entries, from "F series" to "Other series".
    ASSERT_EQ(editor->tcSeries->count(), 5);
    EXPECT_EQ(editor->tcSeries->tabText(0), "F series");
    EXPECT_EQ(editor->tcSeries->tabText(4), "Other series");
    QTableWidget& grid = *editor->asgSeries;
    // The F tab has 13 rows; titles such as "F_3" are fixed, so the cells are not editable and are
    // shaded grey.
    ASSERT_EQ(grid.rowCount(), 13);
    EXPECT_EQ(CellText(grid, 1, 0), "F_3");
    EXPECT_FALSE(grid.item(1, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid.item(1, 0)->background().color(), QColor(Qt::lightGray));
    QTest::mouseClick(editor->tcSeries, Qt::LeftButton, {}, editor->tcSeries->tabRect(4).center());
    EXPECT_EQ(grid.rowCount(), 20);
    EXPECT_EQ(CellText(grid, 0, 0), "Default series 1");
    QTest::mouseClick(editor->tcSeries, Qt::LeftButton, {}, editor->tcSeries->tabRect(0).center());

    // The overtone 5 entry gets a new colour: the template only.
    Dialogs.Colors.push_back(RGBColor(200, 0, 200));
    // Row 2 of the F tab is a template entry, so the colour goes to Freqs()[2] and counts as a
    // template change only.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(2, 1)).center());
    EXPECT_EQ(Logic->FColSeriesSettings.Freqs()[2]->Color, RGBColor(200, 0, 200));
    EXPECT_TRUE(editor->FTemplateSeriesModified);
    EXPECT_FALSE(editor->FCurrentPlotModified);

    // "Apply current to templates": the F3 curve's look into entry 1.
    Curve("F_1:3").Color = RGBColor(10, 20, 30);
    // Copies the look of the F3 curve into template entry 1.
    QTest::mouseClick(editor->btnApplyToTemplates, Qt::LeftButton);
    EXPECT_EQ(Logic->FColSeriesSettings.Freqs()[1]->Color, RGBColor(10, 20, 30));

    // Back to the curves: the grid lists them again.
    QTest::mouseClick(editor->btnShowTemplates, Qt::LeftButton);
    EXPECT_FALSE(editor->TemplatesShowing());
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_FALSE(editor->btnApplyToTemplates->isVisible());
    editor->accept();
    // "No" is queued for the save-template question. The plot stays unmodified, since only
    // templates changed.
    Prompts.QueueAnswer(TModalResult::No);
    Form->AfterSimplePlotEditor(*editor);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Do you want to save template changes?");
    EXPECT_FALSE(Logic->FModified);

    // A curve added later takes the changed appearance.
    TKColFastLineSeries& f5 = AddCurve(4, TPlotVertAxis::aLeftAxis);
    EXPECT_EQ(f5.Color, RGBColor(200, 0, 200));
}

TEST_F(PlotEditorsFixture, DoubleClickAndTheActionOpenTheModalEditorAdvancedOpensTheAxisPage)
{
    bool ran = false;
    // The script runs inside the editor's modal loop and closes it with the Close button, so the
    // double click returns.
    OnModal<TfrmPlotEditorEx>(
        [](TfrmPlotEditorEx& Editor) {
            EXPECT_EQ(Editor.windowTitle(), "Plot editor");
            QTest::mouseClick(Editor.btnClose, Qt::LeftButton);
        },
        &ran);
    QTest::mouseDClick(&Form->PlotChart(), Qt::LeftButton, {}, Form->PlotChart().axisRect()->rect().center());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Logic->FModified);

    // "Advanced..." from the editor opened by the action: the axis page.
    ran = false;
    bool advanced = false;
    OnModal<TfrmPlotEditorEx>(
        [&advanced](TfrmPlotEditorEx& Editor) {
            // The inner script is scheduled before Advanced is clicked, so it is already polling
            // when the advanced editor starts its own modal loop. That click returns only after OK
            // closes the advanced editor; then Close ends the simple one.
            OnModal<TChartEditFormEx>(
                [](TChartEditFormEx& Advanced) {
                    EXPECT_EQ(Advanced.windowTitle(), "Advanced Plot Editor ");
                    EXPECT_EQ(Advanced.Page(), TAdvancedEditorPage::aepAxes);
                    QTest::mouseClick(Advanced.btnOk, Qt::LeftButton);
                },
                &advanced);
            QTest::mouseClick(Editor.btnAdvanced, Qt::LeftButton);
            QTest::mouseClick(Editor.btnClose, Qt::LeftButton);
        },
        &ran);
    Form->ActionPlotEditor->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(advanced);
    // OK in the advanced editor counts as a change to the plot.
    EXPECT_TRUE(Logic->FModified);
}

TEST_F(PlotEditorsFixture, AdvancedEditorAxisPageFrameAndCancelRestores)
{
    // The marked-rows arrows are put on the chart so the test can see them taken off while the
    // editor is open and put back at the same index.
    Logic->FMarkedRowsSeries.SetParentChart(&Chart);
    const int arrowsAt = Chart.IndexOfSeries(&Logic->FMarkedRowsSeries.ArrowSeries());
    ASSERT_GE(arrowsAt, 0);
    // Samples the pixel at the middle of the plotting rectangle's top edge, where the frame line
    // is drawn, allowing 60 off black.
    auto frameShown = [this] {
        Form->PlotChart().replot();
        const QImage shot = Form->PlotChart().grab().toImage();
        // The top edge of the plotting rectangle, between the axes.
        const QRect rect = Form->PlotChart().axisRect()->rect();
        return IsColor(shot.pixel(rect.center().x(), rect.top()), Qt::black, 60);
    };
    EXPECT_TRUE(frameShown());
    bool ran = false;
    OnModal<TChartEditFormEx>(
        [this, &frameShown](TChartEditFormEx& Editor) {
            // The arrow series is off the chart while the editor is up.
            EXPECT_LT(Chart.IndexOfSeries(&Logic->FMarkedRowsSeries.ArrowSeries()), 0);
            ui::TFormTeeAxisEx& page = *Editor.AxisPage;
            ASSERT_EQ(page.lbAxes->count(), 3);
            EXPECT_EQ(page.lbAxes->item(0)->text(), "Left Axis");
            EXPECT_EQ(page.lbAxes->item(1)->text(), "Right Axis");
            EXPECT_EQ(page.lbAxes->item(2)->text(), "Bottom Axis");
            EXPECT_TRUE(page.chbFrame->isChecked());
            QTest::mouseClick(page.chbFrame, Qt::LeftButton, {}, QPoint(5, page.chbFrame->height() / 2));
            EXPECT_FALSE(Logic->FChartAppearance.Frame.FrameVisible);
            // Unchecking the frame shows on the plot at once, before OK or Cancel.
            EXPECT_FALSE(frameShown());
            // The right axis: a fixed range, logarithmic, grid, title.
            page.lbAxes->setCurrentRow(1);
            page.edtMaximum->setFocus();
            page.edtMaximum->selectAll();
            // The field's text was selected, so the typed "4.5" replaces it; Return applies the
            // value.
            QTest::keyClicks(page.edtMaximum, "4.5");
            QTest::keyClick(page.edtMaximum, Qt::Key_Return);
            EXPECT_DOUBLE_EQ(Chart.RightAxis().Maximum(), 4.5);
            EXPECT_FALSE(Chart.RightAxis().MaximumIsAutomatic());
            QTest::mouseClick(page.chbGrid, Qt::LeftButton, {}, QPoint(5, page.chbGrid->height() / 2));
            EXPECT_TRUE(Logic->FChartAppearance.Axis(TAxisKind::akRight).GridVisible);
            page.edtAxisTitle->setFocus();
            page.edtAxisTitle->selectAll();
            QTest::keyClicks(page.edtAxisTitle, "Damping");
            EXPECT_EQ(Chart.RightAxis().Title, "Damping");
            // Titles and legend pages.
            Editor.Pages->setCurrentIndex(1);
            Editor.edtFooter->setFocus();
            QTest::keyClicks(Editor.edtFooter, "Run 7");
            EXPECT_EQ(Logic->FChartAppearance.Footer, "Run 7");
            Editor.Pages->setCurrentIndex(2);
            Editor.cbLegendPosition->setFocus();
            // Three steps down the position list move the legend from right to bottom.
            QTest::keyClick(Editor.cbLegendPosition, Qt::Key_Down);
            QTest::keyClick(Editor.cbLegendPosition, Qt::Key_Down);
            QTest::keyClick(Editor.cbLegendPosition, Qt::Key_Down);
            EXPECT_EQ(Logic->FChartAppearance.Legend.Alignment, TLegendAlignment::laBottom);
            Form->PlotChart().replot();
            // Below the plotting rectangle now.
            const QRect item = Form->PlotChart().LegendItemRect(Logic->FColSeriesList.Items(0));
            EXPECT_GT(item.top(), Form->PlotChart().axisRect()->rect().bottom());
            Editor.Pages->setCurrentIndex(0);
            SaveOverPlot(Editor, "advanced-plot-editor-1280x800.png");
            QTest::mouseClick(Editor.btnCancel, Qt::LeftButton);
        },
        &ran);
    // Cancel makes the call return false and restores everything changed inside the editor,
    // checked one by one below.
    EXPECT_FALSE(Form->OpenPlotChartEditor(TAdvancedEditorPage::aepAxes));
    EXPECT_TRUE(ran);
    // Cancel: all of it as before, the arrows back in their place.
    EXPECT_TRUE(Logic->FChartAppearance.Frame.FrameVisible);
    EXPECT_TRUE(Chart.RightAxis().MaximumIsAutomatic());
    EXPECT_FALSE(Logic->FChartAppearance.Axis(TAxisKind::akRight).GridVisible);
    // The right axis gets back its automatic title, D_1:3, from its curve.
    EXPECT_EQ(Chart.RightAxis().Title, "D_1:3");
    EXPECT_TRUE(Logic->AutoAxisTitle(TAxisKind::akRight));
    EXPECT_EQ(Logic->FChartAppearance.Footer, "");
    EXPECT_EQ(Logic->FChartAppearance.Legend.Alignment, TLegendAlignment::laRight);
    EXPECT_EQ(Chart.IndexOfSeries(&Logic->FMarkedRowsSeries.ArrowSeries()), arrowsAt);
    EXPECT_FALSE(Logic->FModified);
    EXPECT_TRUE(frameShown());

    // OK keeps the change and marks the plot modified.
    OnModal<TChartEditFormEx>(
        [](TChartEditFormEx& Editor) {
            QTest::mouseClick(Editor.AxisPage->chbFrame, Qt::LeftButton, {}, QPoint(5, Editor.AxisPage->chbFrame->height() / 2));
            QTest::mouseClick(Editor.btnOk, Qt::LeftButton);
        },
        nullptr);
    // OK makes the call return true, and the frame stays off.
    EXPECT_TRUE(Form->OpenPlotChartEditor(TAdvancedEditorPage::aepAxes));
    EXPECT_FALSE(Logic->FChartAppearance.Frame.FrameVisible);
    EXPECT_TRUE(Logic->FModified);
}

TEST_F(PlotEditorsFixture, CopyFormatFourOpensTheExportPageThatWritesTheAskedSize)
{
    QTemporaryDir dir;
    struct TCase {
        int Format;
        const char* Name;
    };
    // Format indexes: 0 is PNG, 2 is SVG and 3 is PDF. For PDF the path has no extension and the
    // file is found at the path plus ".pdf".
    const TCase cases[] = {{0, "plot.png"}, {2, "plot.svg"}, {3, "plot"}};
    for (const TCase& c : cases) {
        const std::string path = dir.filePath(QString::fromLatin1(c.Name)).toStdString();
        // The fake prompts answer the save-file dialog that the export asks with this path.
        Prompts.QueueSaveFile(path);
        bool ran = false;
        OnModal<TChartEditFormEx>(
            [&c](TChartEditFormEx& Editor) {
                EXPECT_EQ(Editor.Page(), TAdvancedEditorPage::aepExport);
                Editor.cbExportFormat->setCurrentIndex(c.Format);
                Editor.sedExportWidth->setValue(640);
                Editor.sedExportHeight->setValue(480);
                // PDF is written at 72 dpi so pixels and points match; the other formats use 150
                // dpi.
                Editor.sedExportResolution->setValue(c.Format == 3 ? 72 : 150);
                QTest::mouseClick(Editor.btnExport, Qt::LeftButton);
                QTest::mouseClick(Editor.btnCancel, Qt::LeftButton);
            },
            &ran);
        // Copy choice 4 opens the advanced editor on its export page instead of copying.
        Form->ActionCopyChoices[4]->trigger();
        EXPECT_TRUE(ran) << c.Name;
        EXPECT_EQ(Logic->FCopyPlotStyle, 4);
        EXPECT_TRUE(Prompts.Messages.empty()) << (Prompts.Messages.empty() ? "" : Prompts.Messages[0].Text);
        if (c.Format == 0) {
            const QImage image(QString::fromStdString(path));
            EXPECT_EQ(image.size(), QSize(640, 480));
            // 150 dots per inch divided by 0.0254 m per inch is 5905.5, stored as 5906 dots per
            // metre.
            EXPECT_EQ(image.dotsPerMeterX(), 5906);  // 150 dpi
        } else {
            QFile file(QString::fromStdString(c.Format == 3 ? path + ".pdf" : path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
            const QByteArray bytes = file.readAll();
            if (c.Format == 2) {
                EXPECT_TRUE(bytes.contains("width=\"")) << c.Name;
                EXPECT_TRUE(bytes.contains("viewBox=\"0 0 640 480\"")) << c.Name;
            } else {
                EXPECT_TRUE(bytes.startsWith("%PDF"));
                // 640 x 480 pixels at 72 dpi: a page of 640 x 480 points.
                EXPECT_TRUE(bytes.contains("/MediaBox [0 0 640.000000 480.000000]"));
            }
        }
    }
    // Exporting does not count as a change to the plot.
    EXPECT_FALSE(Logic->FModified);
}

}  // namespace
}  // namespace kelvix::testing
