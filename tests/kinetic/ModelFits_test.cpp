// The kinetic and user models driven by the fit thread, as the modeling
// center runs them.

#include <algorithm>
#include <cmath>
#include <string>

#include "kinetic/KineticTestSupport.h"
#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/thread/ParamFitThread.h"

namespace kelvix::testing {
namespace {

// Fixture with helpers to mark a parameter for fitting and to list the rows the fit thread works
// on.
class ModelFit : public DocumentTest {
protected:
    // Sets a linear three-step grid from Start to Stop; with Log off, the range may cross zero.
    static void Fit(TModelParam& P, double Start, double Stop)
    {
        P.Fit = true;
        P.Steps = 3;
        P.Start = Start;
        P.Stop = Stop;
        P.Log = false;
    }
    TParamFitRows AllRows() const
    {
        TParamFitRows rows;
        // Lists every document row; the pair's second field is true only for row 1.
        for (std::int32_t r = 1; r <= Doc.DataColumns().RowCount(); ++r) rows.push_back({r, r == 1});
        return rows;
    }
};

// The data are produced by equation 2 itself with A = 5, k_a = 0.3, Offset = 1 and T_0 = 2. With
// Offset and T_0 held at those values, the fit must find A and k_a and fill the fit column to
// within 0.01 of the data.
TEST_F(ModelFit, KineticAdsorptionRecoversAmountAndRate)
{
    std::vector<double> t;
    std::vector<double> c;
    for (int i = 0; i <= 20; ++i) {
        t.push_back(i);
        c.push_back(KineticEquationValue(2, i, {5, 0.3, 0, 0, 1, 2}));
    }
    AddColumn("Time", t, "s");
    AddColumn("Coverage", c);
    AddColumn("Coverage fit", std::vector<double>(t.size(), kNoValue));
    TfrmKineticModels model;
    model.Create();
    model.Initialize(&Doc);
    model.SetEquationIndex(2);
    Fit(model.Param(TfrmKineticModels::piA), 1, 10);
    Fit(model.Param(TfrmKineticModels::pik_a), 0.05, 1);
    model.Param(TfrmKineticModels::piOffset).InValue = 1;
    model.Param(TfrmKineticModels::piT_0).InValue = 2;
    // Called once every parameter setting is final and before the thread is built, as in the other
    // kinetic fits here.
    model.InitializeForFit();

    TParamFitThread fit(model, AllRows());
    fit.Execute();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_NEAR(model.Param(TfrmKineticModels::piA).InValue, 5, 1e-2);
    EXPECT_NEAR(model.Param(TfrmKineticModels::pik_a).InValue, 0.3, 1e-3);
    for (std::int32_t r = 1; r <= 21; ++r) EXPECT_NEAR(Col("Coverage fit")->GetValueAsUnscaledDouble(r), c[static_cast<std::size_t>(r - 1)], 1e-2);
}

// Offset and time zero are created log spaced from -300 to 300: fitting
// either with its defaults used to start from NaN.
TEST_F(ModelFit, KineticDefaultsAcrossZeroFitOnALinearGrid)
{
    AddColumn("Time", {0, 5, 10, 15, 20, 25});
    AddColumn("Coverage", {2, 2.5, 3, 3.5, 4, 4.5});
    AddColumn("Coverage fit", std::vector<double>(6, kNoValue));
    TfrmKineticModels model;
    model.Create();
    model.Initialize(&Doc);
    model.SetEquationIndex(2);
    // Offset's and T_0's default ranges run from -300 to 300, so their grids are created linear;
    // A's range of 1 to 300 stays log.
    for (const TfrmKineticModels::TParamIndex index : {TfrmKineticModels::piOffset, TfrmKineticModels::piT_0}) {
        EXPECT_FALSE(model.Param(index).Log) << model.Param(index).ID;
    }
    EXPECT_TRUE(model.Param(TfrmKineticModels::piA).Log);
    model.Param(TfrmKineticModels::piOffset).Fit = true;
    // UpdateInfoStrings refreshes Errors; none is expected, because Offset's default grid is
    // linear.
    model.UpdateInfoStrings();
    EXPECT_TRUE(model.Errors().empty()) << model.Errors().front();
    model.InitializeForFit();
    TParamFitThread fit(model, AllRows());
    fit.Execute();
    EXPECT_TRUE(fit.Finished()) << fit.ErrorMessage();
    // Every fitted row must be finite, not NaN from a log grid across zero.
    for (std::int32_t r = 1; r <= 6; ++r) EXPECT_TRUE(std::isfinite(Col("Coverage fit")->GetValueAsUnscaledDouble(r))) << r;
}

// For Offset and then T_0, Log is forced on a range that spans zero. UpdateInfoStrings must list
// that error exactly once, and the fit thread must stop with the same text. It must evaluate no
// chi-square and leave every fit cell NaN.
TEST_F(ModelFit, LogGridsAcrossZeroAreRefusedBeforeAnyRowIsWritten)
{
    AddColumn("Time", {0, 5, 10, 15}, "s");
    AddColumn("Coverage", {1, 2, 2.5, 2.7});
    AddColumn("Coverage fit", std::vector<double>(4, kNoValue));
    for (const TfrmKineticModels::TParamIndex index : {TfrmKineticModels::piOffset, TfrmKineticModels::piT_0}) {
        // A fresh form on each pass, so the forced Log on Offset does not carry into the T_0 pass.
        TfrmKineticModels model;
        model.Create();
        model.Initialize(&Doc);
        model.SetEquationIndex(2);
        TModelParam& p = model.Param(index);
        p.Fit = true;
        p.Log = true;
        const std::string error =
            "Min and Max estimate of \"" + p.ID + "\" must both be above 0 or both below 0 for log spacing";
        model.UpdateInfoStrings();
        EXPECT_EQ(std::count(model.Errors().begin(), model.Errors().end(), error), 1) << p.ID;

        model.InitializeForFit();
        TParamFitThread fit(model, AllRows());
        fit.Execute();
        EXPECT_FALSE(fit.Finished()) << p.ID;
        EXPECT_EQ(fit.ErrorMessage(), error);
        EXPECT_EQ(fit.ChiSqrCount(), 0u) << p.ID;
        for (std::int32_t r = 1; r <= 4; ++r) EXPECT_TRUE(std::isnan(Col("Coverage fit")->GetValueAsUnscaledDouble(r))) << p.ID << r;
    }
}

// The data are y = 3 exp(-(x/2)^2) for x from 0 to 4 in steps of 0.25. Fitting the user model's
// first two parameters over 1 to 5 must give a magnitude of 2 for parameter 0 and 3 for parameter
// 1, with chi-square below 1e-5.
TEST_F(ModelFit, UserFormulaRecoversWidthAndHeight)
{
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i <= 16; ++i) {
        x.push_back(0.25 * i);
        y.push_back(3 * std::exp(-std::pow(0.25 * i / 2, 2)));
    }
    AddColumn("X", x);
    AddColumn("Y", y);
    TfrmUserModel model;
    model.Create();
    model.Initialize(&Doc);
    Fit(model.Param(0), 1, 5);
    Fit(model.Param(1), 1, 5);

    TParamFitThread fit(model, AllRows());
    fit.Execute();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    // Only the magnitude is checked; the sign found for parameter 0 is not pinned.
    EXPECT_NEAR(std::fabs(model.Param(0).InValue), 2, 1e-3);
    EXPECT_NEAR(model.Param(1).InValue, 3, 1e-3);
    EXPECT_LT(fit.ChiSqr(), 1e-5);
}

}  // namespace
}  // namespace kelvix::testing
