// The fit command end to end: output columns, the fit through the direct
// runner, the chi-square text, clearing, edits, standard deviations and the
// info panel.

#include <cmath>

#include "core/base/Errors.h"
#include "core/stream/Stream.h"
#include "model/center/StdDevEstimate.h"
#include "modelcenter/CenterTestSupport.h"

namespace kelvix::testing {
namespace {

// Fixture with one grid, a centre bound to it without a connection, and a runner that fits
// directly.
class CenterFit : public CenterTest {
protected:
    void SetUpFilm(std::int32_t Rows)
    {
        BuildFilm(Grid, Rows);
        Center.CreateNewModel(0);
        // Variables whose ID starts with 'F' take kSigmaF, and every other variable takes kSigmaD.
        for (TModelVar* var : Center.Model()->Vars()) Center.SetManualStdDev(*var, var->ID[0] == 'F' ? kSigmaF : kSigmaD);
        Center.SetUseRangeAsFitConstraints(true);
    }
    // Linear search of the model's variables by ID; returns nullptr when no variable has that ID.
    TModelVar* Var(const std::string& ID) const
    {
        for (TModelVar* var : Center.Model()->Vars()) {
            if (var->ID == ID) return var;
        }
        return nullptr;
    }

    TGridData Grid;
    // Grid is declared before Center, so it is constructed before the centre that takes a
    // reference to it.
    TModelingCenter Center{Grid, nullptr};
    TDirectFitRunner Runner;
};

TEST_F(CenterFit, OutputColumnsTakeDefaultNamesAndTheFit1Candidate)
{
    BuildFilm(Grid, 3);
    TDataColumns& cols = Grid.DataColumns();
    TDataColumn* f3 = Col(Grid, "F3");
    // F3's scale, offset, units and format are set so that 522..526 can check that its out-column
    // copies them.
    f3->SetScale(0.5);
    f3->SetOffset(2);
    f3->SetUnits("Hz");
    f3->SetValueFormat(TValueFormat::vfFixed);
    f3->SetDigits(3);
    cols.AddColumn();
    TDataColumn* taken = cols.GetColumnByIndex(cols.ColCount());
    // Naming this column "Fit F3" takes the default name, which forces the next candidate for F3's
    // out-column.
    taken->SetName("Fit F3");
    Center.CreateNewModel(0);
    TModelVar& varF3 = *Var("F3");
    // "Fit F3" is in use (here: the standard deviations of D3), so F3's
    // out-column needs the next candidate.
    varF3.SetOutCol(nullptr);
    Var("D3")->SetStdDevCol(taken);
    Center.SetStoreChiSqr(true);
    ASSERT_EQ(Center.Tables().MeasVarAt(1), &varF3);
    // An empty edit of the fitted-value cell makes the table show the name that would be used,
    // here the candidate "Fit_1 F3".
    Center.EditCell(TBindTable::MeasData, mdcFittedValue, 1, "");
    EXPECT_EQ(Center.Tables().Cell(TBindTable::MeasData, mdcFittedValue, 1).Text, "Fit_1 F3");
    bool chiHint = false;
    // Turning on SetStoreChiSqr before the columns exist adds an info line announcing the ChiSqr
    // column.
    for (const TInfoLine& line : Center.InfoLines()) chiHint = chiHint || line.Text == "A ChiSqr column will be created.";
    EXPECT_TRUE(chiHint);

    Center.CreateOutputColumns();

    TDataColumn* out = varF3.OutCol();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Name(), "Fit_1 " + varF3.name());
    // The out-column is inserted directly after its in-column rather than appended.
    EXPECT_EQ(cols.GetColumnIndex(out), cols.GetColumnIndex(Col(Grid, "F3")) + 1);
    EXPECT_EQ(out->Scale(), 0.5);
    EXPECT_EQ(out->Offset(), 2);
    EXPECT_EQ(out->Units(), "Hz");
    EXPECT_EQ(out->ValueFormat(), TValueFormat::vfFixed);
    EXPECT_EQ(out->Digits(), 3);
    EXPECT_EQ(out->ModelingID(), varF3.ID);
    // The others take "Fit " + their in-column's name, right after it.
    TDataColumn* outD5 = Var("D5")->OutCol();
    ASSERT_NE(outD5, nullptr);
    EXPECT_EQ(outD5->Name(), "Fit D5");
    EXPECT_EQ(cols.GetColumnIndex(outD5), cols.GetColumnIndex(Col(Grid, "D5")) + 1);
    // Vector parameters: appended, with the parameter's units and ID.
    const TModelParam& visc = dynamic_cast<TViscoModelForm&>(*Center.Model()).Param(vpL1Visc);
    ASSERT_NE(visc.OutCol(), nullptr);
    EXPECT_EQ(visc.OutCol()->Name(), "Fit L1 visc");
    EXPECT_EQ(visc.OutCol()->Units(), visc.Units);
    EXPECT_EQ(visc.OutCol()->ModelingID(), visc.ID);
    EXPECT_TRUE(Center.Model()->HasChiSqrCol());
    // A second call finds everything bound and adds nothing.
    const std::int32_t count = cols.ColCount();
    Center.CreateOutputColumns();
    EXPECT_EQ(cols.ColCount(), count);
}

TEST_F(CenterFit, FitsAGrowingFilmThroughTheDirectRunner)
{
    constexpr std::int32_t kRows = 6;
    SetUpFilm(kRows);
    EXPECT_EQ(Center.FitActionCaption(false), "Fit All");
    EXPECT_EQ(Center.FitActionCaption(true), "Fit Marked");
    bool ended = false;
    Center.OnFitEnded = [&ended] { ended = true; };
    ASSERT_EQ(Center.Fit(&Runner), TFitProgressResult::fprOK) << Center.LastFitError();
    EXPECT_TRUE(ended);
    // An rfind at position 0 only matches at the start, so this checks the prefix of the text.
    EXPECT_EQ(Center.ChiSqrText().rfind("Total ChiSqr: ", 0), 0u) << Center.ChiSqrText();
    // The average chi-square per row must stay below 25.
    EXPECT_LT(Center.TotalChiSqr() / kRows, 25.0);
    EXPECT_TRUE(Center.FitDataModified());
    // The rows run from the last data row first, and the analysis ends on that same row.
    EXPECT_EQ(Center.RowsToFit().front().DataRow, kRows);
    EXPECT_EQ(Center.Analysis().CurrentDataRow(), kRows);
    for (std::int32_t r = 1; r <= kRows; ++r) {
        const TFilmTruth t = Truth(r, kRows);
        EXPECT_NEAR(Col(Grid, "Fit L1 visc")->GetValueAsUnscaledDouble(r) / t.Visc, 1.0, 1e-2) << "row " << r;
        EXPECT_NEAR(Col(Grid, "Fit L1 shear")->GetValueAsUnscaledDouble(r) / t.Shear, 1.0, 1e-2) << "row " << r;
        EXPECT_NEAR(Col(Grid, "Fit L1 thick")->GetValueAsUnscaledDouble(r) / t.Thick, 1.0, 1e-2) << "row " << r;
        EXPECT_NEAR(Col(Grid, "Fit F3")->GetValueAsUnscaledDouble(r), Col(Grid, "F3")->GetValueAsUnscaledDouble(r), 1.0);
    }
    // The data plot: per variable its measured curve and its fit curve,
    // the fit curves shown after a fit.
    EXPECT_EQ(Center.DataPlot().GetCount(), 2 * Center.Model()->Vars().Count());
    EXPECT_TRUE(Center.FitSeriesVisible());
    EXPECT_EQ(Center.VectorPlot().GetCount(), 3);
    // The grid search of the first row: every grid point with its start
    // values (one axis per fitted vector parameter) and its chi-square; the
    // best point lies next to the film of that row.
    const TGridSearchResult& grid = Center.GridSearch();
    ASSERT_EQ(grid.Params.size(), 3u);
    // The grid has one point per combination of steps; for example 5, 4 and 6 steps give 120
    // points, and every axis holds one value per point.
    std::size_t points = 1;
    for (const TModelParam* p : Center.Model()->FitParams()) points *= static_cast<std::size_t>(p->Steps);
    ASSERT_EQ(grid.ChiSqrs.size(), points);
    for (const auto& axis : grid.Params) EXPECT_EQ(axis.Values.size(), points) << axis.Caption;
    // The index of the smallest chi-square picks the best point; the same index into each axis
    // gives that point's start values.
    const auto best = std::min_element(grid.ChiSqrs.begin(), grid.ChiSqrs.end()) - grid.ChiSqrs.begin();
    for (std::size_t i = 0; i < 3; ++i) {
        const TModelParam& p = *Center.Model()->FitParams()[static_cast<std::int32_t>(i)];
        double scale = 1;
        std::string units;
        p.GetScaleAndUnits(TModelSide::msIn, scale, units);
        // Axis values are multiplied by the parameter's msIn scale before being compared with
        // Start and Stop. The min and max allow Start > Stop, and the 1e-12 margin absorbs
        // rounding.
        const double value = grid.Params[i].Values[static_cast<std::size_t>(best)] * scale;
        EXPECT_GE(value, std::min(p.Start, p.Stop) * (1 - 1e-12)) << grid.Params[i].Caption;
        EXPECT_LE(value, std::max(p.Start, p.Stop) * (1 + 1e-12)) << grid.Params[i].Caption;
    }

    // An edit hides the fit curves and marks the settings modified.
    Center.SetNotModifiedModelSettings();
    ASSERT_TRUE(Center.EditCell(TBindTable::FitParams, fpcSteps, 1, "12"));
    EXPECT_FALSE(Center.FitSeriesVisible());
    EXPECT_TRUE(Center.ModelSettingsModified());

    // Clearing empties the fitted parameters' columns.
    Center.SetNotModifiedFitData();
    Center.ClearFitData();
    EXPECT_TRUE(Center.FitDataModified());
    for (std::int32_t r = 1; r <= kRows; ++r) EXPECT_FALSE(Col(Grid, "Fit L1 visc")->GetHasValue(r));
    EXPECT_TRUE(Center.GridSearch().Empty());
}

TEST_F(CenterFit, AutoClearEmptiesTheFitColumnsBeforeTheNextFit)
{
    SetUpFilm(4);
    ASSERT_EQ(Center.Fit(&Runner), TFitProgressResult::fprOK) << Center.LastFitError();
    TDataColumn* visc = Col(Grid, "Fit L1 visc");
    for (std::int32_t r = 1; r <= 4; ++r) ASSERT_TRUE(visc->GetHasValue(r));
    // Only rows 2 and 3 next time (60 s per row).
    Center.SetXLimits(true, 100, 200);
    Center.Options().AutoClearFitDataBeforeDoingAFit = false;
    ASSERT_EQ(Center.Fit(&Runner), TFitProgressResult::fprOK);
    // Without auto-clear, row 1 keeps its value from the first fit although it is outside the
    // limits.
    EXPECT_TRUE(visc->GetHasValue(1));
    Center.Options().AutoClearFitDataBeforeDoingAFit = true;
    ASSERT_EQ(Center.Fit(&Runner), TFitProgressResult::fprOK);
    // With auto-clear, rows outside 100..200 lose their old values and only rows 2 and 3 are
    // written again.
    EXPECT_FALSE(visc->GetHasValue(1));
    EXPECT_TRUE(visc->GetHasValue(2));
    EXPECT_TRUE(visc->GetHasValue(3));
    EXPECT_FALSE(visc->GetHasValue(4));
}

TEST_F(CenterFit, AFailingFitEndsAbortedWithTheThreadsMessage)
{
    SetUpFilm(3);
    TModelParam& thick = dynamic_cast<TViscoModelForm&>(*Center.Model()).Param(vpL1Thick);
    thick.Start = 0;  // log spacing from 0
    EXPECT_EQ(Center.Fit(&Runner), TFitProgressResult::fprAbort);
    EXPECT_EQ(Center.ChiSqrText(), "Fit aborted");
    // The abort message is the same text that StartValuesError produces for the parameter.
    EXPECT_EQ(Center.LastFitError(), StartValuesError(thick));
    EXPECT_EQ(Center.FitResult(), TFitProgressResult::fprAbort);
}

TEST_F(CenterFit, NothingFittedReportsChiSqrNotCalculated)
{
    SetUpFilm(3);
    // With no parameter marked for fitting, the fit still ends with fprOK but no chi-square is
    // computed.
    for (std::int32_t i = 0; i < Center.Model()->AllParams().Count(); ++i) Center.Model()->AllParams()[i]->Fit = false;
    ASSERT_EQ(Center.Fit(&Runner), TFitProgressResult::fprOK) << Center.LastFitError();
    EXPECT_EQ(Center.ChiSqrText(), "ChiSqr not calculated");
}

TEST_F(CenterFit, StandardDeviationsByEstimateAndByHand)
{
    BuildFilm(Grid, 40);
    Center.CreateNewModel(0);
    // These options set the row window and polynomial that EstimateStdDevs uses.
    Center.Options().StdDevRowCount = 10;
    Center.Options().StdDevPolynomial = 2;
    // With one measured variable and the option on, the column is hidden.
    EXPECT_FALSE(Center.StdDevHidden());
    std::vector<std::string> asked;
    Center.Options().AskBeforeStdDevAccept = true;
    // With AskBeforeStdDevAccept on, the callback is asked once for each variable; returning false
    // refuses the estimate, here only for D3.
    const auto failed = Center.EstimateStdDevs(false, [&asked](TModelVar& Var, double) {
        asked.push_back(Var.ID);
        return Var.ID != "D3";
    });
    // An empty result means that no variable failed to get an estimate; a refusal does not count
    // as a failure.
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(Center.Model()->Vars().Count()));
    EXPECT_GT(Var("F3")->StdDev(), 0.0);
    EXPECT_LT(Var("F3")->StdDev(), 1.0);
    EXPECT_LT(Var("D3")->StdDev(), 0.0);  // refused: still unassigned
    Center.SetManualStdDev(*Var("D3"), 2e-8);
    EXPECT_EQ(Var("D3")->StdDev(), 2e-8);
    // A negative value is ignored, so the manual 2e-8 stays.
    Center.SetManualStdDev(*Var("D3"), -1);  // a failed estimate changes nothing
    EXPECT_EQ(Var("D3")->StdDev(), 2e-8);

    // A single measured variable with the option on hides the column.
    auto& visco = dynamic_cast<TViscoModelForm&>(*Center.Model());
    // Excludes every D variable and every F variable but F3, which leaves one measured variable.
    for (std::int32_t n : kOvertones) {
        if (n != 3) visco.SetVariableIncluded(visco.FVar(n), false);
        visco.SetVariableIncluded(visco.DVar(n), false);
    }
    ASSERT_EQ(Center.Model()->Vars().Count(), 1);
    EXPECT_TRUE(Center.StdDevHidden());
    Center.Options().HideStdDevIfMoreThanOne = false;
    EXPECT_FALSE(Center.StdDevHidden());
}

TEST_F(CenterFit, NewModelEstimatesSensorStdDevsWhenAsked)
{
    BuildFilm(Grid, 4);
    // Returning true makes CreateNewModel run the sensor estimate and record its note.
    Center.AutoEstimateStdDevs = [] { return true; };
    Center.CreateNewModel(0);
    EXPECT_EQ(Center.StdDevNote(), "f and D standard deviations were calculated automatically");
    bool shown = false;
    for (const TInfoLine& line : Center.InfoLines()) shown = shown || line.Text == Center.StdDevNote();
    EXPECT_TRUE(shown);
    // A progress that cancels at its first step ends the estimate in AssignNewModel. The model
    // still switches to 1, and only the note changes.
    Progress.CancelAfterSteps = 0;
    Center.AssignNewModel(1);
    EXPECT_EQ(Center.ModelIndex(), 1);
    EXPECT_EQ(Center.StdDevNote(), "Automatic f and D standard deviation calculation was terminated by user");
}

TEST_F(CenterFit, AutoEstimatedStdDevsReachTheBoundVariables)
{
    // Estimated after the variables were bound, the columns' new standard
    // deviations would never reach the fit.
    BuildFilm(Grid, 40);
    for (std::int32_t c = 1; c <= Grid.DataColumns().ColCount(); ++c) {
        TDataColumn& col = *Grid.DataColumns().GetColumnByIndex(c);
        // Tagging each column with xtal 1 and its own name as modelling ID makes
        // EstimateSensorStdDevs treat them as sensor 1's columns.
        col.SetXtal(1);
        col.SetModelingID(col.Name());
    }
    Center.Options().StdDevRowCount = 10;
    Center.AutoEstimateStdDevs = [] { return true; };
    Center.CreateNewModel(0);
    ASSERT_GT(Col(Grid, "F3")->StdDev(), 0.0);
    EXPECT_EQ(Var("F3")->StdDev(), Col(Grid, "F3")->StdDev());
    EXPECT_EQ(Var("D7")->StdDev(), Col(Grid, "D7")->StdDev());
}

TEST_F(CenterFit, NewModelsUseLastSettingsReadTheModelsKey)
{
    BuildFilm(Grid, 3);
    bool useLast = true;
    // The lambda reads useLast by reference, so setting it to false at 731 affects the centres
    // created after it.
    Center.NewModelsUseLastSettings = [&useLast] { return useLast; };
    Center.CreateNewModel(0);
    // Creating the model leaves a default settings file for model 0 on disk.
    EXPECT_TRUE(std::filesystem::exists(DefaultModelSettingsFileName(0)));
    auto& visco = dynamic_cast<TViscoModelForm&>(*Center.Model());
    visco.Param(vpL1Thick).Steps = 7;
    visco.Param(vpL1Thick).Log = false;
    Center.PrepareToClose();  // writes the model's key

    TModelingCenter next(Grid, nullptr);
    next.NewModelsUseLastSettings = [&useLast] { return useLast; };
    next.CreateNewModel(0);
    // The Steps value of 7 written by PrepareToClose comes back when the last settings are used.
    EXPECT_EQ(dynamic_cast<TViscoModelForm&>(*next.Model()).Param(vpL1Thick).Steps, 7);
    // Off: the default settings file.
    useLast = false;
    TModelingCenter fromDefaults(Grid, nullptr);
    fromDefaults.NewModelsUseLastSettings = [&useLast] { return useLast; };
    fromDefaults.CreateNewModel(0);
    EXPECT_NE(dynamic_cast<TViscoModelForm&>(*fromDefaults.Model()).Param(vpL1Thick).Steps, 7);
}

TEST_F(CenterFit, CentreSettingsLiveInTheUserStore)
{
    BuildFilm(Grid, 3);
    Center.CreateNewModel(2);
    EXPECT_EQ(Center.Options().StdDevRowCount, 100);
    EXPECT_TRUE(Center.Options().DescendingIncrFit);
    EXPECT_EQ(Center.Options().GridIncrOption, gioFirstRowOnly);
    Center.Options().StdDevRowCount = 33;
    Center.Options().GridIncrOption = gioAllRows;
    // PrepareToClose writes the options to the user store, and the next centre's constructor reads
    // them back, including the model index 2.
    Center.PrepareToClose();
    TModelingCenter next(Grid, nullptr);
    EXPECT_EQ(next.Options().StdDevRowCount, 33);
    EXPECT_EQ(next.Options().GridIncrOption, gioAllRows);
    EXPECT_EQ(next.Options().RegistryModelIndex, 2);
    // With -1, the model index read back from the store (2) is used.
    next.CreateNewModel(-1);  // no payload: the last model's kind
    EXPECT_EQ(next.ModelIndex(), 2);
    EXPECT_EQ(next.Caption(), "Modeling center - " + Grid.GetName());
}

TEST_F(CenterFit, DataPlotShowsMeasuredCurvesAgainstThePlotColumnWithLimitsAsCurtain)
{
    BuildFilm(Grid, 4);
    Center.CreateNewModel(0);
    TPlotEx& plot = Center.DataPlot();
    ASSERT_EQ(Center.PlotXCol(), Col(Grid, "Time"));
    // One measured curve per variable; "Fit F3" does not exist yet.
    ASSERT_EQ(plot.GetCount(), Center.Model()->Vars().Count());
    for (int i = 0; i < plot.GetCount(); ++i) EXPECT_EQ(plot.GetXCol(i), Col(Grid, "Time"));
    EXPECT_NE(plot.GetLineSeriesFromCols(*Col(Grid, "Time"), *Col(Grid, "F3")), nullptr);
    // The limits are passed reversed, but the shades come out ordered as 100 and 200.
    Center.SetXLimits(true, 200, 100);
    EXPECT_TRUE(plot.UseShades());
    EXPECT_EQ(plot.GetLeftShadeValue(), 100);
    EXPECT_EQ(plot.GetRightShadeValue(), 200);
    Center.ResetXLimits();
    EXPECT_FALSE(plot.UseShades());
    // After a reset, the limits span the plot column's range: the first and last times of four
    // rows, 60 and 240 s.
    EXPECT_EQ(Center.LeftXLimit(), 60);
    EXPECT_EQ(Center.RightXLimit(), 240);
    // Changing the plot column rebinds the existing series to the new x column.
    Center.SetPlotXCol(Col(Grid, "D3"));
    EXPECT_EQ(plot.GetXCol(0), Col(Grid, "D3"));
}

TEST_F(CenterFit, OutOfRangeStoredOptionsAreClamped)
{
    // Out-of-range stored values are clamped when read back: the row count to the minimum, the
    // polynomial to the maximum, and the grid option and model index to their first values.
    Center.Options().StdDevRowCount = 2;
    Center.Options().StdDevPolynomial = 9;
    Center.Options().GridIncrOption = 7;
    Center.Options().RegistryModelIndex = 9;
    Center.PrepareToClose();
    TModelingCenter next(Grid, nullptr);
    EXPECT_EQ(next.Options().StdDevRowCount, kMinStdDevRowCount);
    EXPECT_EQ(next.Options().StdDevPolynomial, kMaxStdDevPolynomial);
    EXPECT_EQ(next.Options().GridIncrOption, gioFirstRowOnly);
    EXPECT_EQ(next.Options().RegistryModelIndex, 0);
}

TEST_F(CenterFit, DeletedPlotColumnIsForgotten)
{
    BuildFilm(Grid, 4);
    Center.CreateNewModel(0);
    Center.SetPlotXCol(Col(Grid, "F5"));
    TDataColumns& cols = Grid.DataColumns();
    cols.DeleteColumn(cols.GetColumnIndex("F5"));
    // RefreshAll drops the deleted column from PlotXCol and empties the plot.
    Center.RefreshAll();
    EXPECT_EQ(Center.PlotXCol(), nullptr);
    EXPECT_EQ(Center.DataPlot().GetCount(), 0);
    TMemoryStream stream;
    // Writing the settings with no plot column must complete without an error.
    Center.WriteModelSettingsToStream(stream);
}

}  // namespace
}  // namespace kelvix::testing
