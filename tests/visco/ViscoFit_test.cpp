// A whole fit through the fit thread: a soft layer under water, measured
// relative to water, is recovered row by row from noisy shifts.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>

#include "core/document/GridData.h"
#include "model/ModelTestSupport.h"
#include "model/thread/ParamFitThread.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::testing {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kF0 = 4.95e6;
constexpr double kRhoQ = 2648.0;
constexpr double kVQ = 3311.70659;

struct TLayerTruth {
    double Visc;
    double Shear;
    double Thick;
};

// Shifts of a Voigt layer (density 1000) under water relative to water:
// the one-layer solution of Voinova et al. (1999) less Kanazawa-Gordon.
void MeasuredShifts(const TLayerTruth& L, std::int32_t n, double& DeltaF, double& DeltaD)
{
    using C = std::complex<double>;
    const C i(0, 1);
    const double rho1 = 1000, rho2 = 1000, eta2 = 0.001;
    const double f = n * kF0;
    const double w = 2 * kPi * f;
    const C xi1 = std::sqrt(-rho1 * w * w / (L.Shear + i * w * L.Visc));
    const C xi2 = std::sqrt(i * rho2 * w / eta2);
    const C ratio = (xi1 / xi2) * (w * L.Visc - i * L.Shear) / (w * eta2);
    const C alpha = (ratio + 1.0) / (ratio - 1.0);
    const C e = std::exp(2.0 * xi1 * L.Thick);
    const C beta = xi1 * (w * L.Visc - i * L.Shear) / w * (1.0 - alpha * e) / (1.0 + alpha * e);
    const double h0 = kVQ / (2 * kF0);
    const double water = -std::sqrt(n) * std::pow(kF0, 1.5) * std::sqrt(rho2 * eta2 / (kPi * kVQ * kVQ * kRhoQ * kRhoQ));
    DeltaF = beta.imag() / (2 * kPi * kRhoQ * h0) - water;
    DeltaD = -beta.real() / (kPi * f * kRhoQ * h0) - 2 * (-water) / f;
}

class ViscoFit : public ModelTest {
protected:
    static constexpr std::int32_t kRows = 12;
    static constexpr double kSigmaF = 0.1;  // Hz
    static constexpr double kSigmaD = 1e-8;

    TLayerTruth Truth(std::int32_t Row) const
    {
        const double t = static_cast<double>(Row - 1) / (kRows - 1);
        return {2e-3 * (1 + 0.5 * t), 2e5 * (1 + t), 8e-8 * (1 + 0.5 * t)};
    }

    void Generate()
    {
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(kRows);
        std::vector<std::string> names{"Time"};
        for (std::int32_t n = 3; n <= 11; n += 2) {
            names.push_back("F" + std::to_string(n));
            names.push_back("D" + std::to_string(n));
        }
        for (const char* out : {"L1 visc fit", "L1 shear fit", "L1 thick fit"}) names.push_back(out);
        for (const std::string& name : names) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(name);
        }
        std::mt19937 random(12345);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (std::int32_t r = 1; r <= kRows; ++r) {
            Col("Time")->SetValueAsUnscaledDouble(r, 60.0 * r);
            for (std::int32_t n = 3; n <= 11; n += 2) {
                double df = 0;
                double dd = 0;
                MeasuredShifts(Truth(r), n, df, dd);
                Col("F" + std::to_string(n))->SetValueAsUnscaledDouble(r, df + kSigmaF * noise(random));
                Col("D" + std::to_string(n))->SetValueAsUnscaledDouble(r, dd + kSigmaD * noise(random));
            }
        }
    }
    TDataColumn* Col(const std::string& Name)
    {
        TDataColumns& cols = Grid.DataColumns();
        return cols.GetColumnByIndex(cols.GetColumnIndex(Name));
    }

    TGridData Grid;
    TViscoModelForm Model;
};

TEST_F(ViscoFit, RowByRowFitRecoversTheLayer)
{
    Generate();
    Model.Create();
    Model.Initialize(&Grid);
    ASSERT_TRUE(Model.Errors().empty()) << Model.Errors().front();
    for (std::int32_t n = 3; n <= 11; n += 2) {
        ASSERT_EQ(Model.FVar(n).InCol(), Col("F" + std::to_string(n)));
        Model.FVar(n).SetStdDev(kSigmaF);
        Model.DVar(n).SetStdDev(kSigmaD);
    }
    ASSERT_EQ(Model.Param(vpL1Visc).OutCol(), Col("L1 visc fit"));
    // Fitted per row over their default start ranges: viscosity, shear
    // modulus and thickness; density and the water fixed.
    EXPECT_EQ(Model.FitParams().Count(), 3);

    Model.InitializeForFit();
    TParamFitRows rows;
    for (std::int32_t r = 1; r <= kRows; ++r) rows.push_back({r, r == 1});
    TParamFitThread fit(Model, rows);
    fit.SetUseRangeAsFitConstraints(true);
    fit.Start();
    fit.WaitFor();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();

    // Ten shifts, three parameters: a good fit leaves about seven of
    // chi-square per row; at this noise the parameters are known to about
    // 1E-4 of their values.
    EXPECT_LT(fit.ChiSqr() / kRows, 25.0);
    for (std::int32_t r = 1; r <= kRows; ++r) {
        const TLayerTruth t = Truth(r);
        EXPECT_NEAR(Col("L1 visc fit")->GetValueAsUnscaledDouble(r) / t.Visc, 1.0, 2e-3) << "row " << r;
        EXPECT_NEAR(Col("L1 shear fit")->GetValueAsUnscaledDouble(r) / t.Shear, 1.0, 2e-3) << "row " << r;
        EXPECT_NEAR(Col("L1 thick fit")->GetValueAsUnscaledDouble(r) / t.Thick, 1.0, 2e-3) << "row " << r;
    }
}

}  // namespace
}  // namespace kelvix::testing
