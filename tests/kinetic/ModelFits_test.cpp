// The kinetic and user models driven by the fit thread, as the modeling
// center runs them.

#include <cmath>

#include "kinetic/KineticTestSupport.h"
#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/thread/ParamFitThread.h"

namespace kelvix::testing {
namespace {

class ModelFit : public DocumentTest {
protected:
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
        for (std::int32_t r = 1; r <= Doc.DataColumns().RowCount(); ++r) rows.push_back({r, r == 1});
        return rows;
    }
};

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
    model.InitializeForFit();

    TParamFitThread fit(model, AllRows());
    fit.Execute();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_NEAR(model.Param(TfrmKineticModels::piA).InValue, 5, 1e-2);
    EXPECT_NEAR(model.Param(TfrmKineticModels::pik_a).InValue, 0.3, 1e-3);
    for (std::int32_t r = 1; r <= 21; ++r) EXPECT_NEAR(Col("Coverage fit")->GetValueAsUnscaledDouble(r), c[static_cast<std::size_t>(r - 1)], 1e-2);
}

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
    EXPECT_NEAR(std::fabs(model.Param(0).InValue), 2, 1e-3);
    EXPECT_NEAR(model.Param(1).InValue, 3, 1e-3);
    EXPECT_LT(fit.ChiSqr(), 1e-5);
}

}  // namespace
}  // namespace kelvix::testing
