/*
 * Checks the Levenberg–Marquardt engine TLMFit and its base TCustomLMFit. Execute takes x and y
 * data, optional per-point variances, the list of parameter indices to fit and the parameter
 * array; it updates the parameters in place and returns whether the fit succeeded. ChiSqr, Covar,
 * FitParamsError, Curvature, ExitCode and IterCount are then read from the engine. The tests
 * compare the built-in model functions and their gradients with central differences. They show
 * that numeric gradients, variance weighting and subset fits reach consistent parameters, that the
 * data range and reuse behave, and that failures leave a message and exit code.
 */
#include "model/fitting/LMFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kelvix {
namespace {

// Exposes the step routine for the checks that only it can show.
class TStepLMFit : public TCustomLMFit {
public:
    using TCustomLMFit::MrqMin;
};

// Six x positions spread from 0.25 to 15, wide enough to constrain both Langmuir parameters.
const TDoubleArray kLangmuirX{0.25, 0.5, 1.0, 3.0, 7.0, 15.0};

// Rmax·Ka·x / (1 + Ka·x); with Rmax 2 and Ka 1, x = 1 gives 1 and x = 3 gives 1.5.
TDoubleArray LangmuirY(double Rmax, double Ka, const TDoubleArray& X)
{
    TDoubleArray y;
    for (double x : X) y.push_back(Rmax * Ka * x / (1.0 + Ka * x));
    return y;
}

// A small, fixed disturbance so that chi-square does not vanish.
TDoubleArray Disturbed(TDoubleArray y)
{
    const double d[] = {0.013, -0.021, 0.008, 0.017, -0.011, -0.006, 0.019, -0.015};
    // The eight offsets repeat by index modulo 8, so six points use the first six.
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += d[i % 8];
    return y;
}

// Unweighted sum of squared residuals; f is called twice per point, and g only receives gradients
// that are not used.
double ChiSqrAt(const TLMFitFunc& f, const TDoubleArray& x, const TDoubleArray& y, const TDoubleArray& p)
{
    TDoubleArray g(p.size());
    double Sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) Sum += (y[i] - f(x[i], p, g)) * (y[i] - f(x[i], p, g));
    return Sum;
}

// No small change of any parameter lowers chi-square.
void ExpectMinimum(const TLMFitFunc& f, const TDoubleArray& x, const TDoubleArray& y, const TDoubleArray& p)
{
    const double Best = ChiSqrAt(f, x, y, p);
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (const double Step : {-1e-5, 1e-5}) {
            TDoubleArray q = p;
            // The step is relative for large parameters and absolute, 1e-5, for parameters with
            // magnitude below 1.
            q[i] += Step * std::max(1.0, std::fabs(p[i]));
            EXPECT_GE(ChiSqrAt(f, x, y, q), Best) << "parameter " << i;
        }
    }
}

TEST(LMFitTest, NoiseFreeLangmuirDataConvergeToZeroChiSqr)
{
    TLMFit f;
    f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    TDoubleArray p{1.0, 0.5};
    // {0, 1} fits both parameters; exact data must give a chi-square of exactly zero.
    ASSERT_TRUE(f.Execute(kLangmuirX, LangmuirY(2.0, 1.0, kLangmuirX), {0, 1}, p));
    EXPECT_EQ(f.ExitCode(), ecSuccess);
    EXPECT_EQ(f.ChiSqr(), 0.0);
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);
    EXPECT_TRUE(f.ErrorMessage().empty());
}

TEST(LMFitTest, BuiltInGradientsMatchCentralDifferences)
{
    struct TCase {
        TLMFitFunc Func;
        TDoubleArray Params;
        TDoubleArray X;
    };
    const TCase Cases[] = {
        {&TLMFit::ExpCosFunc, {2.5, 3.0, 0.4, 1.7, -0.3}, {0.0, 0.3, 1.1, 4.0}},
        {&TLMFit::LangmuirIsothermFunc, {2.0, 0.7}, {0.1, 1.0, 12.0}},
    };
    for (const TCase& c : Cases) {
        TDoubleArray g(c.Params.size()), Scratch(c.Params.size());
        for (double x : c.X) {
            c.Func(x, c.Params, g);
            for (std::size_t i = 0; i < c.Params.size(); ++i) {
                // A relative step, so large parameters are not differenced below rounding, with a
                // matching relative tolerance.
                const double h = 1e-6 * std::max(1.0, std::fabs(c.Params[i]));
                TDoubleArray Up = c.Params, Down = c.Params;
                Up[i] += h;
                Down[i] -= h;
                const double Numeric = (c.Func(x, Up, Scratch) - c.Func(x, Down, Scratch)) / (2.0 * h);
                EXPECT_NEAR(g[i], Numeric, 1e-6 * std::max(1.0, std::fabs(Numeric))) << "parameter " << i << " at x " << x;
            }
        }
    }
    TDoubleArray g(5);
    // Fixes each formula at one point, independent of the gradients.
    EXPECT_DOUBLE_EQ(TLMFit::ExpCosFunc(1.0, {2.0, 3.0, 0.5, 4.0, 1.0}, g), 4.0 * std::exp(-0.5) * std::cos(3.5) + 1.0);
    // 2 · 0.5 · 3 / (1 + 0.5 · 3) = 3 / 2.5 = 1.2.
    EXPECT_DOUBLE_EQ(TLMFit::LangmuirIsothermFunc(3.0, {2.0, 0.5}, g), 2.0 * 1.5 / 2.5);
}

TEST(LMFitTest, DefaultFunctionIsTheDampedCosine)
{
    TLMFit f;
    EXPECT_EQ(f.ParamCount(), 5);
    EXPECT_FALSE(f.UseNumGradients());
    // -1 marks that no fit has run yet.
    EXPECT_EQ(f.ChiSqr(), -1.0);
    EXPECT_EQ(f.Tolerance(), 0.001);
    EXPECT_EQ(f.MaxIterCount(), 1000);
    EXPECT_EQ(f.MaxUphillCount(), 30);

    const TDoubleArray True{2.0, 3.0, 0.5, 1.5, 0.2};
    TDoubleArray x, y, g(5);
    // Sixty points from 0 to 5.9.
    for (int i = 0; i < 60; ++i) {
        x.push_back(0.1 * i);
        y.push_back(TLMFit::ExpCosFunc(x.back(), True, g));
    }
    y = Disturbed(y);
    TDoubleArray p{1.8, 2.9, 0.4, 1.4, 0.25};
    // A tight tolerance brings the result close enough to the true minimum for ExpectMinimum.
    f.SetTolerance(1e-12);
    ASSERT_TRUE(f.Execute(x, y, {0, 1, 2, 3, 4}, p));
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(p[i], True[i], 0.05) << i;
    ExpectMinimum(&TLMFit::ExpCosFunc, x, y, p);
    // The reported chi-square is the plain sum of squares at the returned parameters.
    EXPECT_DOUBLE_EQ(f.ChiSqr(), ChiSqrAt(&TLMFit::ExpCosFunc, x, y, p));
}

TEST(LMFitTest, NumericalGradientsReachTheSameFit)
{
    const TDoubleArray y = Disturbed(LangmuirY(2.0, 1.0, kLangmuirX));
    TLMFit Analytic;
    Analytic.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    Analytic.SetTolerance(1e-10);
    TDoubleArray pa{1.0, 0.5};
    ASSERT_TRUE(Analytic.Execute(kLangmuirX, y, {0, 1}, pa));

    TCustomLMFit Numeric;
    // This function has no gradient argument, so the engine switches to numeric gradients.
    Numeric.SetFitFunc(2, TLMFitFuncNoGrads([](double x, const TDoubleArray& p) { return p[0] * p[1] * x / (1.0 + p[1] * x); }));
    EXPECT_TRUE(Numeric.UseNumGradients());
    Numeric.SetTolerance(1e-10);
    TDoubleArray pn{1.0, 0.5};
    ASSERT_TRUE(Numeric.Execute(kLangmuirX, y, {0, 1}, pn));
    EXPECT_NEAR(pn[0], pa[0], 1e-8);
    EXPECT_NEAR(pn[1], pa[1], 1e-8);
    // Numeric gradients reach the same error estimate to a relative 1e-6.
    EXPECT_NEAR(Numeric.FitParamsError()[0], Analytic.FitParamsError()[0], 1e-6 * Analytic.FitParamsError()[0]);
}

TEST(LMFitTest, NumericalGradientStepFollowsTheParameterScale)
{
    // The data equal the model at the start, so the first step is refused
    // and the curvature read back is g * g at the start value.
    const auto Model = [](double, const TDoubleArray& p) { return p[0] * p[0] * p[0] * p[0] + p[0] * p[0] * p[0]; };
    // 1e-201 lies below the 1e-200 threshold and so checks the absolute step; 3 and -250 check the
    // step that scales with the parameter.
    for (const double p0 : {0.0, 1e-201, 3.0, -250.0}) {
        TCustomLMFit f;
        f.SetFitFunc(1, TLMFitFuncNoGrads(Model));
        // No iterations are allowed, so Execute fails after computing the starting curvature,
        // which is then read back.
        f.SetMaxIterCount(0);
        TDoubleArray p{p0};
        EXPECT_FALSE(f.Execute({1.0}, {Model(1.0, p)}, {0}, p));
        const double h = std::fabs(p0) < 1e-200 ? 6.06e-6 : 6.06e-6 * std::fabs(p0);
        const double g = (Model(1.0, {p0 + h}) - Model(1.0, {p0 - h})) / 2.0 / h;
        // With one point and no weights the curvature is the squared gradient.
        EXPECT_DOUBLE_EQ(f.Curvature()[0][0], g * g) << p0;
    }
}

TEST(LMFitTest, WeightsDivideChiSqrAndCurvature)
{
    const TDoubleArray y = Disturbed(LangmuirY(2.0, 1.0, kLangmuirX));
    TLMFit Plain;
    Plain.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    Plain.SetTolerance(1e-12);
    TDoubleArray p{1.0, 0.5};
    ASSERT_TRUE(Plain.Execute(kLangmuirX, y, {0, 1}, p));

    // Equal variances of 4: same parameters, chi-square / 4, errors x 2.
    TLMFit Weighted;
    Weighted.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    Weighted.SetTolerance(1e-12);
    TDoubleArray w{1.0, 0.5};
    // A variance of 4 at every point divides chi-square by 4 and doubles the errors (√4), without
    // moving the optimum.
    ASSERT_TRUE(Weighted.Execute(kLangmuirX, y, TDoubleArray(kLangmuirX.size(), 4.0), {0, 1}, w));
    EXPECT_NEAR(w[0], p[0], 1e-9);
    EXPECT_NEAR(w[1], p[1], 1e-9);
    EXPECT_NEAR(Weighted.ChiSqr(), Plain.ChiSqr() / 4.0, 1e-12);
    EXPECT_NEAR(Weighted.FitParamsError()[0], 2.0 * Plain.FitParamsError()[0], 1e-8);

    // Half the variance counts a point twice.
    TDoubleArray x2 = kLangmuirX, y2 = y, s(kLangmuirX.size(), 1.0);
    x2.push_back(kLangmuirX[3]);
    y2.push_back(y[3]);
    // A variance of 0.5 weights point 3 by 2, which matches the duplicate point added to x2 and
    // y2.
    s[3] = 0.5;
    TDoubleArray Twice{1.0, 0.5}, Halved{1.0, 0.5};
    // The same engine is reused with seven points after its six-point fit.
    ASSERT_TRUE(Plain.Execute(x2, y2, {0, 1}, Twice));
    ASSERT_TRUE(Weighted.Execute(kLangmuirX, y, s, {0, 1}, Halved));
    EXPECT_NEAR(Halved[0], Twice[0], 1e-9);
    EXPECT_NEAR(Halved[1], Twice[1], 1e-9);
    EXPECT_NEAR(Weighted.ChiSqr(), Plain.ChiSqr(), 1e-12);
}

TEST(LMFitTest, SubsetFitKeepsTheOthersAndSpreadsTheCovariance)
{
    const TDoubleArray y = Disturbed(LangmuirY(2.0, 1.0, kLangmuirX));
    TLMFit f;
    f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    f.SetTolerance(1e-12);
    TDoubleArray p{2.0, 0.3};
    ASSERT_TRUE(f.Execute(kLangmuirX, y, {1}, p));
    // Parameters not in the list keep their value exactly.
    EXPECT_EQ(p[0], 2.0);
    EXPECT_NEAR(p[1], 1.0, 0.02);
    TDoubleArray Errors;
    f.GetFitErrors(Errors);
    ASSERT_EQ(Errors.size(), 2u);
    // An unfitted parameter gets zero error and zero covariance entries.
    EXPECT_EQ(Errors[0], 0.0);
    EXPECT_GT(Errors[1], 0.0);
    EXPECT_EQ(f.Covar()[0][0], 0.0);
    EXPECT_EQ(f.Covar()[0][1], 0.0);
    // The error is the square root of the covariance diagonal.
    EXPECT_DOUBLE_EQ(f.Covar()[1][1], Errors[1] * Errors[1]);

    // The order of the list does not change the covariance in full order.
    TDoubleArray a{1.0, 0.5}, b{1.0, 0.5};
    ASSERT_TRUE(f.Execute(kLangmuirX, y, {0, 1}, a));
    const TDoubleMatrix Forward = f.Covar();
    // Fitting in the order {1, 0} gives the covariance back in parameter order.
    ASSERT_TRUE(f.Execute(kLangmuirX, y, {1, 0}, b));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(f.Covar()[i][j], Forward[i][j], 1e-9 * std::fabs(Forward[i][j])) << i << j;
    // Rmax and Ka trade off against each other, so their covariance is negative.
    EXPECT_LT(Forward[0][1], 0.0);
}

TEST(LMFitTest, RangeOfDataPoints)
{
    TDoubleArray x = kLangmuirX, y = LangmuirY(2.0, 1.0, kLangmuirX);
    x.insert(x.begin(), 0.1);
    y.insert(y.begin(), 99.0);  // outside the range: must not count
    x.push_back(30.0);
    y.push_back(-99.0);
    TLMFit f;
    f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    EXPECT_EQ(f.Start(), -1);
    EXPECT_EQ(f.Stop(), -1);
    f.SetStart(1);
    // Start and Stop are inclusive indices: 1 to 6 of 8 points skips both outliers and keeps the
    // six exact points.
    f.SetStop(static_cast<int>(x.size()) - 2);
    TDoubleArray p{1.0, 0.5};
    ASSERT_TRUE(f.Execute(x, y, {0, 1}, p));
    EXPECT_NEAR(p[0], 2.0, 1e-9);

    // A whole-data fit takes its range from each call's data: a reused
    // engine fits all of longer and of shorter data.
    const TDoubleArray Short{0.5, 1.0, 3.0, 7.0};
    const TDoubleArray ShortY = Disturbed(LangmuirY(2.0, 1.0, Short)), LongY = Disturbed(LangmuirY(2.0, 1.0, kLangmuirX));
    TLMFit Reused, Fresh;
    for (TLMFit* e : {&Reused, &Fresh}) e->SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    TDoubleArray q{1.0, 0.5}, r{1.0, 0.5};
    ASSERT_TRUE(Reused.Execute(kLangmuirX, LongY, {0, 1}, q));
    q = {1.0, 0.5};
    ASSERT_TRUE(Reused.Execute(Short, ShortY, {0, 1}, q));
    ASSERT_TRUE(Fresh.Execute(Short, ShortY, {0, 1}, r));
    // Reuse after a longer data set gives exactly the same result as a fresh engine.
    EXPECT_EQ(q, r);
    EXPECT_EQ(Reused.ChiSqr(), Fresh.ChiSqr());
    // A range of -1 stays -1 after a fit, so each call uses its own data length.
    EXPECT_EQ(Reused.Start(), -1);

    // A stop index beyond the 8 points ends with ecError and a message.
    f.SetStop(50);
    EXPECT_FALSE(f.Execute(x, y, {0, 1}, p));
    EXPECT_EQ(f.ExitCode(), ecError);
    EXPECT_FALSE(f.ErrorMessage().empty());

    // A new function resets the range and the chi-square.
    f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    EXPECT_EQ(f.Start(), -1);
    EXPECT_EQ(f.Stop(), -1);
    EXPECT_EQ(f.ChiSqr(), -1.0);
}

TEST(LMFitTest, ErrorsEndTheFitWithTheirMessage)
{
    struct TCase {
        const char* What;
        TIntegerArray ToFit;
        TDoubleArray X;
        const char* Message;
    };
    const TCase Cases[] = {
        {"no parameter", {}, kLangmuirX, "Invalid num. of params to fit"},
        {"more than the function has", {0, 1, 1}, kLangmuirX, "Invalid num. of params to fit"},
        {"an index twice", {1, 1}, kLangmuirX, "Improper permutation (1) in FFitParamsList"},
        {"an index of no parameter", {0, 2}, kLangmuirX, "Improper permutation (2) in FFitParamsList"},
        {"a negative index", {-1}, kLangmuirX, "Improper permutation (2) in FFitParamsList"},
        {"zero gradients", {0, 1}, TDoubleArray(4, 0.0), "Singular matrix in Gaussj"},
    };
    for (const TCase& c : Cases) {
        TLMFit f;
        f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
        TDoubleArray p{1.0, 0.5};
        EXPECT_FALSE(f.Execute(c.X, LangmuirY(2.0, 1.0, c.X), c.ToFit, p)) << c.What;
        EXPECT_EQ(f.ExitCode(), ecError) << c.What;
        EXPECT_EQ(f.ErrorMessage(), c.Message) << c.What;
        // A failed fit leaves the parameters as they were.
        EXPECT_EQ(p, (TDoubleArray{1.0, 0.5})) << c.What;
    }
}

TEST(LMFitTest, StepRoutineRaisesFittingErrors)
{
    // Gradients that vanish everywhere leave a zero curvature matrix.
    TStepLMFit f;
    f.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    TDoubleArray p{1.0, 0.5};
    // Fails on the zero gradients and leaves the engine set up for a direct call to the step
    // routine.
    EXPECT_FALSE(f.Execute({0.0, 0.0}, {0.0, 0.0}, {0, 1}, p));
    double Lambda = 0.5;
    try {
        // Called directly, the step routine throws the EFittingError that Execute reports as a
        // message.
        f.MrqMin(Lambda);
        ADD_FAILURE() << "no exception";
    } catch (const EFittingError& e) {
        EXPECT_EQ(std::string(e.what()), "Singular matrix in Gaussj");
    }
}

TEST(LMFitTest, ExitCodes)
{
    const TDoubleArray y = Disturbed(LangmuirY(2.0, 1.0, kLangmuirX));

    TLMFit Limited;
    Limited.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    // A start far from the optimum and a tolerance that cannot be met force the iteration limit.
    Limited.SetMaxIterCount(2);
    Limited.SetTolerance(1e-15);
    TDoubleArray p{20.0, 0.01};
    EXPECT_FALSE(Limited.Execute(kLangmuirX, y, {0, 1}, p));
    EXPECT_EQ(Limited.ExitCode(), ecMaxIterCountExceeded);
    // The count stops one past the limit of 2.
    EXPECT_EQ(Limited.IterCount(), 3);
    EXPECT_NE(p, (TDoubleArray{20.0, 0.01}));  // the best parameters so far

    // Gradients of the wrong sign send every step uphill.
    TCustomLMFit Uphill;
    Uphill.SetFitFunc(1, TLMFitFunc([](double x, const TDoubleArray& q, TDoubleArray& g) {
                          g[0] = -x;
                          return q[0] * x;
                      }));
    TDoubleArray q{0.0};
    EXPECT_FALSE(Uphill.Execute({1.0, 2.0}, {1.0, 2.0}, {0}, q));
    EXPECT_EQ(Uphill.ExitCode(), ecMaxUphillCountExceeded);
    // One past the default limit of 30 uphill steps; no step is accepted, so q stays 0.
    EXPECT_EQ(Uphill.IterCount(), 31);
    EXPECT_EQ(q[0], 0.0);
    Uphill.SetMaxUphillCount(3);
    EXPECT_FALSE(Uphill.Execute({1.0, 2.0}, {1.0, 2.0}, {0}, q));
    // A limit of 3 stops after 4 iterations.
    EXPECT_EQ(Uphill.IterCount(), 4);
}

TEST(LMFitTest, LinearRegressionForms)
{
    const TDoubleArray x{0.0, 1.0, 2.0, 3.0, 4.0}, y{1.0, 3.0, 5.0, 7.0, 100.0};
    double Offset = 0.0, Slope = 0.0;
    // Indices 0 to 3 leave out the outlier 100; the points (0,1)…(3,7) lie exactly on y = 1 + 2x.
    TCustomLMFit::LinearRegression(x, y, 0, 3, Offset, Slope);
    EXPECT_DOUBLE_EQ(Offset, 1.0);
    EXPECT_DOUBLE_EQ(Slope, 2.0);
    // With mean x 1 and mean y 3, Sxy = 2 + 0 + 3 = 5 and Sxx = 2, so the slope is 2.5 and the
    // offset is 3 − 2.5 = 0.5.
    TCustomLMFit::LinearRegression(TDoubleArray{0.0, 1.0, 2.0}, TDoubleArray{1.0, 2.0, 6.0}, Offset, Slope);
    EXPECT_DOUBLE_EQ(Slope, 2.5);
    EXPECT_DOUBLE_EQ(Offset, 0.5);

    // A tiny variance pins the line to its points.
    const TDoubleArray s{1e-12, 1.0, 1.0, 1e-12, 1.0};
    // Points 0 and 3, (0,1) and (3,7), get variance 1e-12 and dominate; the line through them is y
    // = 1 + 2x.
    TCustomLMFit::LinearRegression(TDoubleArray{0.0, 1.0, 2.0, 3.0, 4.0}, TDoubleArray{1.0, 9.0, -3.0, 7.0, 4.0}, s, Offset, Slope);
    EXPECT_NEAR(Offset, 1.0, 1e-9);
    EXPECT_NEAR(Slope, 2.0, 1e-9);
    // Equal variances do not move an unweighted fit.
    TCustomLMFit::LinearRegression(x, y, TDoubleArray(5, 3.0), 0, 3, Offset, Slope);
    EXPECT_DOUBLE_EQ(Offset, 1.0);
    EXPECT_DOUBLE_EQ(Slope, 2.0);
}

}  // namespace
}  // namespace kelvix
