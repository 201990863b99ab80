// The modelling centre's window over a centre of a Voigt film measurement:
// edits typed, checked and dropped into the real grids reach the centre,
// the info panel's colours, the fit through the tool bar, Clear Now... with
// its question, x-limits, the manual standard deviation on the measured
// data tab and the fit analysis following the mouse over the data plot.

#include "model/ui/center/FormModelingCenter.h"
#include "model/ui/center/GridSearchCharts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <qcustomplot.h>

#include "modelcenter/CenterTestSupport.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::testing {
namespace {

using ui::TBindingGrid;
using ui::TfrmModelingCenter;

class CenterWindowTest : public CenterTest {
protected:
    static constexpr std::int32_t kRows = 8;

    CenterWindowTest()
    {
        BuildFilm(Grid, kRows);
        // Spare columns to bind by hand.
        for (const char* name : {"F3 copy", "F3 noise"}) {
            Grid.DataColumns().AddColumn();
            Grid.DataColumns().GetColumnByIndex(Grid.DataColumns().ColCount())->SetName(name);
        }
        Grid.SetName("film");
        Center = std::make_unique<TModelingCenter>(Grid, nullptr);
        Center->NewModelsUseLastSettings = [] { return false; };
        Center->AutoEstimateStdDevs = [] { return false; };
        // As the program does: the window comes first, the model after.
        Form = std::make_unique<TfrmModelingCenter>(*Center, nullptr);
        Form->resize(1280, 800);
        Form->show();
        Center->CreateNewModel(0);
        Settle();
    }
    ~CenterWindowTest() override
    {
        Form.reset();
        Center.reset();
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    TBindingGrid& Grid_(const char* Name) { return Child<TBindingGrid>(*Form, Name); }
    // The grid row (0-based) whose first cell reads Caption.
    static int RowOf(const QTableWidget& Table, const std::string& Caption)
    {
        for (int r = 0; r < Table.rowCount(); ++r) {
            if (Table.item(r, 0) != nullptr && Table.item(r, 0)->text().toStdString() == Caption) return r;
        }
        return -1;
    }
    void ShowTab(const char* Name)
    {
        auto& tabs = *Form->pcSettings;
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.widget(i)->objectName() == QLatin1String(Name)) tabs.setCurrentIndex(i);
        }
        Settle();
    }
    // Types into a cell as the user does: select it, type, Enter.
    void TypeInto(QTableWidget& Table, int Row, int Col, const QString& Text)
    {
        Table.setFocus();
        Table.setCurrentCell(Row, Col);
        QTest::keyClick(Table.viewport(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    // A column of the available-columns list dropped on a cell.
    void DropOn(TBindingGrid& Table, int Row, int Col, const char* ListName, const QString& Column)
    {
        auto& list = Child<ui::TAvailableColumnsList>(*Form, ListName);
        const QList<QListWidgetItem*> items = list.findItems(Column, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << Column.toStdString();
        std::unique_ptr<QMimeData> mime(list.DragData(items));
        const QPoint at = Table.visualItemRect(Table.item(Row, Col)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Table.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Table.viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Table.viewport(), &drop);
        Settle();
    }
    TModelVar& Var(const std::string& ID)
    {
        for (TModelVar* v : Center->Model()->Vars()) {
            if (v->ID == ID) return *v;
        }
        ADD_FAILURE() << "no variable " << ID;
        std::abort();
    }
    // The measured curves' noise as their standard deviations, through the
    // measured data tab (five-row windows with a line: the film is short).
    void EstimateAllStdDevs()
    {
        Child<QSpinBox>(*Form, "edtStdDevRowCount").setValue(5);
        Child<QSpinBox>(*Form, "edtStdDevPolynomial").setValue(1);
        Child<QPushButton>(*Form, "btnEstimateAll").click();
        Settle();
    }
    // The instrument's noise typed into the "Standard dev." cells, in the
    // units the table shows.
    void TypeNoiseAsStdDevs()
    {
        ShowTab("tbsMeasData");
        for (TModelVar* v : Center->Model()->Vars()) {
            const int row = RowOf(Grid_("asgVarData"), v->GetCaption(TModelSide::msIn));
            ASSERT_GE(row, 0) << v->ID;
            double scale = 1;
            std::string units;
            v->GetScaleAndUnits(TModelSide::msIn, scale, units);
            const double sigma = v->ID[0] == 'F' ? kSigmaF : kSigmaD;
            TypeInto(Grid_("asgVarData"), row, mdcStdDev, QString::number(sigma / scale, 'g', 12));
            ASSERT_NEAR(v->StdDev() / sigma, 1.0, 1e-9) << v->ID;
        }
    }
    void FitAll()
    {
        TypeNoiseAsStdDevs();
        // Within the start ranges the film is found from any row.
        auto& range = Child<QCheckBox>(*Form, "chbUseRangeAsFitConstraints");
        if (!range.isChecked()) range.click();
        Form->acFit->trigger();
        Settle();
    }

    TGridData Grid;
    std::unique_ptr<TModelingCenter> Center;
    std::unique_ptr<TfrmModelingCenter> Form;
};

TEST_F(CenterWindowTest, OpensOnTheModelPanelWithTheCentresCaptionAndTabs)
{
    EXPECT_EQ(Form->windowTitle(), "Modeling center - film");
    QTabWidget& tabs = *Form->pcSettings;
    std::vector<std::string> captions;
    for (int i = 0; i < tabs.count(); ++i) captions.push_back(tabs.tabText(i).toStdString());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Wizard", "Model settings", "Parameters", "Measured data", "Fit Settings", "Fit analysis"}));
    EXPECT_EQ(tabs.currentWidget()->objectName(), "tbsModelSettings");
    // The model's panel sits in the tab, and a new model brings its own.
    auto panels = [&tabs] { return tabs.currentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly); };
    ASSERT_EQ(panels().size(), 1);
    QWidget* first = panels().front();
    Center->AssignNewModel(2);
    Settle();
    ASSERT_EQ(panels().size(), 1);
    EXPECT_NE(panels().front(), first);
    std::vector<std::string> charts;
    for (int i = 0; i < Form->pcCharts->count(); ++i) charts.push_back(Form->pcCharts->tabText(i).toStdString());
    EXPECT_EQ(charts, (std::vector<std::string>{"Data plot", "Grid search", "Vector parameter plot"}));
    // Measured data bounds.
    auto& rows = Child<QSpinBox>(*Form, "edtStdDevRowCount");
    auto& poly = Child<QSpinBox>(*Form, "edtStdDevPolynomial");
    EXPECT_EQ(std::make_pair(rows.minimum(), rows.maximum()), std::make_pair(5, 1000));
    EXPECT_EQ(std::make_pair(poly.minimum(), poly.maximum()), std::make_pair(0, 6));
}

TEST_F(CenterWindowTest, NumbersAndColumnNamesTypedIntoTheGridsBindTheModel)
{
    ShowTab("tbsParamSettings");
    TBindingGrid& fit = Grid_("asgFitParamData");
    ASSERT_GT(fit.rowCount(), 0);
    TModelParam* param = Center->Tables().FitParamAt(1);
    ASSERT_NE(param, nullptr);
    const double before = param->Start;
    const QString shown = fit.item(0, fpcStart)->text();
    // Ten times the shown start value, in the shown units.
    const double typed = shown.toDouble() * 10;
    TypeInto(fit, 0, fpcStart, QString::number(typed));
    EXPECT_NEAR(param->Start / before, 10.0, 1e-9);
    EXPECT_EQ(Grid_("asgFitParamData").item(0, fpcStart)->text().toDouble(), typed);
    EXPECT_TRUE(Center->ModelSettingsModified());

    // Text that is no number leaves the value.
    TypeInto(Grid_("asgFitParamData"), 0, fpcStart, QStringLiteral("abc"));
    EXPECT_NEAR(param->Start / before, 10.0, 1e-9);

    // Space on the "Log" check box toggles the parameter's logarithmic steps.
    const bool log = param->Log;
    TBindingGrid& grid = Grid_("asgFitParamData");
    grid.setFocus();
    grid.setCurrentCell(0, fpcLog);
    QTest::keyClick(grid.viewport(), Qt::Key_Space);
    Settle();
    EXPECT_EQ(param->Log, !log);
    EXPECT_EQ(Grid_("asgFitParamData").item(0, fpcLog)->checkState(), !log ? Qt::Checked : Qt::Unchecked);

    ShowTab("tbsMeasData");
    // Neither a column nor a number: refused with the centre's message.
    TDataColumn* time = Center->Model()->IndepVar()->InCol();
    TypeInto(Grid_("asgIndepVar"), 0, ivcInput, QStringLiteral("soon"));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "\"soon\" is not a valid number or column.");
    EXPECT_EQ(Center->Model()->IndepVar()->InCol(), time);
    EXPECT_EQ(Grid_("asgIndepVar").item(0, ivcInput)->text(), "Time");

    TBindingGrid& vars = Grid_("asgVarData");
    const int f3 = RowOf(vars, Var("F3").GetCaption(TModelSide::msIn));
    ASSERT_GE(f3, 0);
    TypeInto(vars, f3, mdcMeasValue, QStringLiteral("F3 copy"));
    EXPECT_EQ(Var("F3").InCol(), Col(Grid, "F3 copy"));
    EXPECT_EQ(Grid_("asgVarData").item(f3, mdcMeasValue)->text(), "F3 copy");
    // The original column is free again and listed.
    auto& list = Child<ui::TAvailableColumnsList>(*Form, "lstMeasAvailableColumns");
    EXPECT_EQ(list.findItems(QStringLiteral("F3"), Qt::MatchExactly).size(), 1);
}

TEST_F(CenterWindowTest, ColumnsDraggedFromTheListBindAsStandardDeviationAndInput)
{
    ShowTab("tbsMeasData");
    TBindingGrid& vars = Grid_("asgVarData");
    const int f3 = RowOf(vars, Var("F3").GetCaption(TModelSide::msIn));
    ASSERT_GE(f3, 0);
    DropOn(vars, f3, mdcStdDev, "lstMeasAvailableColumns", QStringLiteral("F3 noise"));
    EXPECT_EQ(Var("F3").StdDevCol(), Col(Grid, "F3 noise"));
    EXPECT_EQ(Grid_("asgVarData").item(f3, mdcStdDev)->text(), "F3 noise");
    // Gone from both lists.
    for (const char* name : {"lstMeasAvailableColumns", "lstParamAvailableColumns"}) {
        EXPECT_TRUE(Child<ui::TAvailableColumnsList>(*Form, name).findItems(QStringLiteral("F3 noise"), Qt::MatchExactly).isEmpty());
    }

    // Onto a fixed parameter's input: it becomes a vector of that column.
    ShowTab("tbsParamSettings");
    TBindingGrid& fixed = Grid_("asgFixedParamData");
    ASSERT_GT(fixed.rowCount(), 0);
    TModelParam* param = Center->Tables().FixedParamAt(1);
    DropOn(fixed, 0, xpcInput, "lstParamAvailableColumns", QStringLiteral("F3 copy"));
    EXPECT_EQ(param->InCol(), Col(Grid, "F3 copy"));
    EXPECT_EQ(Grid_("asgFixedParamData").item(0, xpcVctr)->checkState(), Qt::Checked);
}

TEST_F(CenterWindowTest, InfoPanelShowsErrorsRedWarningsBlackHintsGreen)
{
    // Once the fit made the parameters' columns, a chi-square column to
    // come is a hint.
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    ShowTab("tbsFit");
    Child<QCheckBox>(*Form, "chbSaveChiSqr").click();
    Settle();
    // Unbinding the independent variable is an error.
    ShowTab("tbsMeasData");
    TypeInto(Grid_("asgIndepVar"), 0, ivcInput, QString());
    const QString error = QStringLiteral("Measured data: Independent variable needs to be defined");
    const QString html = Form->InfoHtml();
    EXPECT_TRUE(html.contains("<div style=\"color:#ff0000\">" + error + "</div>")) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<div style=\"color:#008000\">A ChiSqr column will be created.</div>"))) << html.toStdString();
    // What the panel shows: the error's text in red.
    QTextCursor found = Form->reInfo->document()->find(error);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().foreground().color(), QColor(255, 0, 0));
    found = Form->reInfo->document()->find(QStringLiteral("A ChiSqr column will be created."));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().foreground().color(), QColor(0, 128, 0));
    for (const TInfoLine& line : Center->InfoLines()) {
        if (line.Kind != TInfoLine::ikWarning) continue;
        found = Form->reInfo->document()->find(QString::fromStdString(line.Text));
        ASSERT_FALSE(found.isNull());
        EXPECT_EQ(found.charFormat().foreground().color(), QColor(0, 0, 0));
    }
}

TEST_F(CenterWindowTest, FitAllShowsTheAnalysisAndClearNowAsksFirst)
{
    ASSERT_TRUE(Form->acFit->isEnabled()) << Form->acFit->toolTip().toStdString();
    EXPECT_EQ(Form->acFit->text(), "Fit All");
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    EXPECT_EQ(Form->pcSettings->currentWidget()->objectName(), "tbsFitAnalysis");
    // One grid-search chart per fitted parameter, a point per grid point.
    const TGridSearchResult& grid = Center->GridSearch();
    ASSERT_FALSE(grid.Empty());
    ASSERT_EQ(Form->GridSearchCharts()->ChartCount(), static_cast<int>(grid.Params.size()));
    EXPECT_EQ(Form->GridSearchCharts()->Chart(0)->graph(0)->dataCount(), static_cast<int>(grid.ChiSqrs.size()));
    EXPECT_EQ(Form->GridSearchCharts()->Chart(0)->xAxis->label().toStdString(), grid.Params[0].Caption);
    const QString chi = Child<QLabel>(*Form, "lblChiSqr").text();
    EXPECT_TRUE(chi.startsWith("Total ChiSqr: ")) << chi.toStdString();
    // Descending: the first row to fit is the last data row.
    EXPECT_EQ(Child<QLineEdit>(*Form, "ledtCurrentRow").text(), QString::number(kRows));
    auto& params = Child<QTableWidget>(*Form, "asgFitAnalysisParams");
    EXPECT_EQ(params.horizontalHeaderItem(0)->text(), "Parameter");
    EXPECT_GT(params.rowCount(), 0);
    // The down arrow moves to a lower data row.
    Child<QToolButton>(*Form, "btnCurrentRowDown").click();
    EXPECT_EQ(Child<QLineEdit>(*Form, "ledtCurrentRow").text(), QString::number(kRows - 1));

    TModelParam* fitted = Center->Model()->FitParams()[0];
    ASSERT_NE(fitted->OutCol(), nullptr);
    ASSERT_TRUE(fitted->OutCol()->GetHasValue(kRows));
    ShowTab("tbsFit");
    // Cancel keeps the fitted values.
    Prompts.QueueAnswer(TModalResult::Cancel);
    Child<QPushButton>(*Form, "btnClearNow").click();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "You are about to delete all data in fit columns. This operation cannot be undone!");
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::OkCancel);
    EXPECT_TRUE(fitted->OutCol()->GetHasValue(kRows));
    Prompts.QueueAnswer(TModalResult::Ok);
    Child<QPushButton>(*Form, "btnClearNow").click();
    EXPECT_FALSE(fitted->OutCol()->GetHasValue(kRows));
    EXPECT_TRUE(Center->FitDataModified());
    EXPECT_EQ(Form->GridSearchCharts()->ChartCount(), 0);
}

TEST_F(CenterWindowTest, LimitXValuesFitsOnlyBetweenTheLines)
{
    TPlotEx& plot = Center->DataPlot();
    Form->acLimitXValues->trigger();
    Settle();
    EXPECT_TRUE(Center->LimitXValues());
    EXPECT_TRUE(Form->acLimitXValues->isChecked());
    EXPECT_TRUE(plot.UseShades());
    // The user drags the lines to 150 s and 330 s: rows 3 to 5 remain.
    plot.EndShadeLineDrag(true, 150.0);
    plot.EndShadeLineDrag(false, 330.0);
    EXPECT_DOUBLE_EQ(Center->LeftXLimit(), 150.0);
    EXPECT_DOUBLE_EQ(Center->RightXLimit(), 330.0);
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    std::vector<std::int32_t> rows;
    for (const TParamFitRow& r : Center->RowsToFit()) rows.push_back(r.DataRow);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{5, 4, 3}));
    Form->acResetXLimits->trigger();
    Settle();
    EXPECT_FALSE(Center->LimitXValues());
    EXPECT_FALSE(Form->acLimitXValues->isChecked());
}

TEST_F(CenterWindowTest, MeasuredDataTabOffersTheManualStdDevAndAClickSetsIt)
{
    ui::TfrmPlotEx& plot = *Form->DataPlotWindow();
    EXPECT_FALSE(plot.ActionCustomMouse->isVisible());
    ShowTab("tbsMeasData");
    EXPECT_TRUE(plot.ActionCustomMouse->isVisible());
    EXPECT_EQ(plot.ActionCustomMouse->text(), "Manual StdDev estimation");
    EXPECT_EQ(plot.ActionCustomMouse->toolTip(),
              "Assigns StdDev estimation manually. Move mouse over plotted variable and click to set std. dev.");
    EXPECT_TRUE(Center->DataPlot().StdDevChartVisible());

    // Four-row windows with a line: the film's shifts are smooth but noisy.
    Child<QSpinBox>(*Form, "edtStdDevRowCount").setValue(5);
    Child<QSpinBox>(*Form, "edtStdDevPolynomial").setValue(1);
    plot.ActionCustomMouse->trigger();
    TPlotEx& logic = Center->DataPlot();
    int series = -1;
    for (int i = 0; i < logic.GetCount(); ++i) {
        if (logic.GetYCol(i) == Col(Grid, "F3")) series = i;
    }
    ASSERT_GE(series, 0);
    TKColFastLineSeries* curve = logic.GetLineSeriesFromCols(*logic.GetXCol(series), *logic.GetYCol(series));
    ASSERT_NE(curve, nullptr);
    const double before = Var("F3").StdDev();
    logic.ColSeriesClick(*curve, 3);
    Settle();
    EXPECT_GT(Var("F3").StdDev(), 0.0);
    EXPECT_NE(Var("F3").StdDev(), before);
    EXPECT_TRUE(Center->FitDataModified());

    // Leaving the tab takes both away.
    ShowTab("tbsFit");
    EXPECT_FALSE(plot.ActionCustomMouse->isVisible());
    EXPECT_FALSE(Center->DataPlot().StdDevChartVisible());
}

TEST_F(CenterWindowTest, MouseOverTheDataPlotChoosesTheAnalysedRow)
{
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    ui::TChartView& view = Form->DataPlotWindow()->PlotChart();
    view.replot();
    const TChart& chart = Center->DataPlot().Chart();
    auto moveTo = [&view, &chart](double Time, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        const QPoint at(chart.BottomAxis().CalcPosValue(Time), view.height() / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view.mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Modifiers);
        QApplication::sendEvent(&view, &move);
        Settle();
    };
    auto& row = Child<QLineEdit>(*Form, "ledtCurrentRow");
    moveTo(60.0 * 3 + 5);
    EXPECT_EQ(row.text(), "3");
    moveTo(60.0 * 6 - 5);
    EXPECT_EQ(row.text(), "6");
    // Only with Shift once asked.
    Child<QCheckBox>(*Form, "chbUpdateOnlyWithShift").setChecked(true);
    moveTo(60.0 * 2);
    EXPECT_EQ(row.text(), "6");
    moveTo(60.0 * 2, Qt::ShiftModifier);
    EXPECT_EQ(row.text(), "2");
}

TEST_F(CenterWindowTest, ToolBarCaptionsAndPreferencesFollowTheCentre)
{
    EXPECT_EQ(Form->acFit->text(), "Fit All");
    ShowTab("tbsFit");
    Child<QCheckBox>(*Form, "chbFitOnlyMarkedRows").click();
    Settle();
    EXPECT_TRUE(Center->FitOnlyMarkedRows());
    EXPECT_EQ(Form->acFit->text(), "Fit Marked");
    // No row is marked: the fit says so and does not start.
    Form->acFit->trigger();
    Settle();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "No data to fit or plot!");
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);

    // "New models use last settings" shows and sets the program's preference.
    bool lastSettings = true;
    Center->NewModelsUseLastSettings = [&lastSettings] { return lastSettings; };
    Center->SetNewModelsUseLastSettings = [&lastSettings](bool Value) { lastSettings = Value; };
    Form->RefreshFromCenter();
    EXPECT_TRUE(Form->acNewModelsUseLastSettings->isChecked());
    Form->acNewModelsUseLastSettings->trigger();
    EXPECT_FALSE(lastSettings);

    // Descending fit on the tool bar and the fit settings tab are one option.
    Form->acDescendingFit->trigger();
    Settle();
    EXPECT_FALSE(Center->Options().DescendingIncrFit);
    EXPECT_FALSE(Child<QCheckBox>(*Form, "chbDescendingIncrFit").isChecked());
}

TEST_F(CenterWindowTest, EstimatesAreAskedForWhenAskBeforeAcceptIsOn)
{
    ShowTab("tbsMeasData");
    Child<QCheckBox>(*Form, "chbAskBeforeStdDevAccept").click();
    const std::int32_t vars = Center->Model()->Vars().Count();
    ASSERT_GT(vars, 1);
    // Yes for the first, No for every other.
    Prompts.QueueAnswer(TModalResult::Yes);
    for (std::int32_t i = 1; i < vars; ++i) Prompts.QueueAnswer(TModalResult::No);
    EstimateAllStdDevs();
    ASSERT_EQ(Prompts.Messages.size(), static_cast<std::size_t>(vars));
    for (const auto& m : Prompts.Messages) {
        EXPECT_EQ(m.Text, "Accept?");
        EXPECT_EQ(m.Buttons, TMessageButtons::YesNo);
    }
    std::int32_t accepted = 0;
    for (TModelVar* v : Center->Model()->Vars()) accepted += v->StdDevAssignment() == mvaValue ? 1 : 0;
    EXPECT_EQ(accepted, 1);
}

TEST_F(CenterWindowTest, ComplexShearModuliOfTheAnalysedRow)
{
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    auto& button = Child<QPushButton>(*Form, "btnCalcComplexShearModuli");
    ASSERT_TRUE(button.isEnabled());
    QString title;
    QString firstModulus;
    OnModal([&title, &firstModulus](QWidget& Dialog) {
        title = Dialog.windowTitle();
        if (auto* table = Dialog.findChild<QTableWidget*>("asgModulus"); table != nullptr && table->item(0, 1) != nullptr)
            firstModulus = table->item(0, 1)->text();
    });
    button.click();
    EXPECT_EQ(title, "Complex shear moduli");
    // The film's storage modulus at 5 MHz: the fitted shear modulus of the
    // last row, about 4E5 Pa, in the table's own exponent form.
    EXPECT_TRUE(firstModulus.endsWith("e3")) << firstModulus.toStdString();
}

TEST_F(CenterWindowTest, ScreenshotsOfTheTabsAfterAFit)
{
    FitAll();
    ASSERT_EQ(Center->FitResult(), TFitProgressResult::fprOK) << Center->LastFitError();
    const std::pair<const char*, const char*> shots[] = {
        {"tbsModelSettings", "modelingcenter-model-settings.png"},
        {"tbsParamSettings", "modelingcenter-parameters.png"},
        {"tbsMeasData", "modelingcenter-measured-data.png"},
        {"tbsFitAnalysis", "modelingcenter-fit-analysis.png"},
    };
    for (const auto& [tab, file] : shots) {
        ShowTab(tab);
        Form->DataPlotWindow()->PlotChart().replot();
        const QImage image = Form->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 800));
        EXPECT_TRUE(image.save(ScreenshotPath(QString::fromLatin1(file)))) << file;
    }
    // The grid search of the fit beside its parameters.
    ShowTab("tbsParamSettings");
    Form->findChild<QTabWidget*>("pcCharts")->setCurrentWidget(Form->GridSearchCharts());
    for (int i = 0; i < Form->GridSearchCharts()->ChartCount(); ++i) Form->GridSearchCharts()->Chart(i)->replot();
    EXPECT_TRUE(Form->grab().toImage().save(ScreenshotPath("modelingcenter-grid-search.png")));
}

}  // namespace
}  // namespace kelvix::testing
