// The Levenberg-Marquardt engine against the NIST StRD nonlinear regression
// problems, from both published start vectors, with analytic gradients and
// a tolerance of 1e-13 on the relative change of chi-square (the default
// 0.001 stops long before six digits on most of them).
//
// A start passes when every parameter matches its certified value to six
// significant digits (relative error at most 1e-6). The table records what
// the engine does today, failures included, so that any change shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "NistProblems.h"
#include "model/fitting/LMFit.h"

namespace kelvix {
namespace {

using testing::NistProblems;
using testing::TNistProblem;

struct TExpectation {
    const char* Name;
    bool Start1Ok;
    TLMExitCode Start1Exit;
    bool Start2Ok;
    TLMExitCode Start2Exit;
};

// Lanczos1/2 and others end on the uphill limit once chi-square stops
// changing at rounding level, with the parameters already certified.
const TExpectation kExpected[] = {
    {"Misra1a", true, ecSuccess, true, ecSuccess},
    {"Chwirut2", true, ecSuccess, true, ecSuccess},
    {"Lanczos3", true, ecSuccess, true, ecMaxUphillCountExceeded},
    {"DanWood", true, ecSuccess, true, ecSuccess},
    {"Misra1b", true, ecMaxUphillCountExceeded, true, ecMaxUphillCountExceeded},
    {"MGH17", false, ecError, true, ecSuccess},  // start 1: the curvature becomes singular
    {"Lanczos1", true, ecMaxUphillCountExceeded, true, ecMaxUphillCountExceeded},
    {"Lanczos2", true, ecMaxUphillCountExceeded, true, ecMaxUphillCountExceeded},
    {"Misra1c", true, ecSuccess, true, ecSuccess},
    {"Misra1d", true, ecSuccess, true, ecSuccess},
    {"Roszman1", true, ecSuccess, true, ecSuccess},
    {"MGH09", true, ecSuccess, true, ecSuccess},
    {"Thurber", true, ecSuccess, true, ecSuccess},
    {"BoxBOD", false, ecError, true, ecSuccess},  // start 1: exp(-b2 x) underflows, singular
    {"Rat42", true, ecSuccess, true, ecSuccess},
    {"MGH10", false, ecMaxIterCountExceeded, true, ecMaxUphillCountExceeded},
    {"Eckerle4", false, ecMaxIterCountExceeded, true, ecSuccess},  // start 1: a far local minimum
    {"Rat43", true, ecSuccess, true, ecSuccess},
};

struct TOutcome {
    bool Ok = false;
    TLMExitCode Exit = ecError;
    double MinDigits = 0.0;
    double ChiSqr = 0.0;
    TDoubleArray Params;
    TDoubleArray Errors;
};

TOutcome RunFit(const TNistProblem& p, const TDoubleArray& Start)
{
    TCustomLMFit f;
    const int n = static_cast<int>(Start.size());
    f.SetFitFunc(n, TLMFitFunc(p.Model));
    f.SetTolerance(1e-13);
    TIntegerArray All;
    for (int i = 0; i < n; ++i) All.push_back(i);
    TOutcome o;
    o.Params = Start;
    f.Execute(p.X, p.Y, All, o.Params);
    o.Exit = f.ExitCode();
    o.ChiSqr = f.ChiSqr();
    f.GetFitErrors(o.Errors);
    o.MinDigits = 99.0;
    for (int i = 0; i < n; ++i) {
        const double Rel = std::fabs(o.Params[i] - p.Certified[i]) / std::fabs(p.Certified[i]);
        o.MinDigits = std::min(o.MinDigits, Rel > 0.0 ? -std::log10(Rel) : 99.0);
    }
    o.Ok = o.MinDigits >= 6.0;
    return o;
}

const TExpectation* Find(const std::string& Name)
{
    for (const TExpectation& e : kExpected)
        if (Name == e.Name) return &e;
    return nullptr;
}

TEST(NistStrdTest, DataReproduceTheCertifiedResidualSumOfSquares)
{
    for (const TNistProblem& p : NistProblems()) {
        SCOPED_TRACE(p.Name);
        ASSERT_EQ(p.X.size(), p.Y.size());
        TDoubleArray g(p.Certified.size());
        double Rss = 0.0;
        for (std::size_t i = 0; i < p.X.size(); ++i) {
            const double r = p.Y[i] - p.Model(p.X[i], p.Certified, g);
            Rss += r * r;
        }
        // Lanczos1's minimum is below the rounding of the printed values.
        if (p.CertifiedRSS > 1e-20) {
            EXPECT_NEAR(Rss, p.CertifiedRSS, 1e-8 * p.CertifiedRSS);
        } else {
            EXPECT_LT(Rss, 1e-19);
        }
    }
}

TEST(NistStrdTest, ModelGradientsMatchCentralDifferences)
{
    for (const TNistProblem& p : NistProblems()) {
        SCOPED_TRACE(p.Name);
        const std::size_t n = p.Certified.size();
        TDoubleArray g(n), Scratch(n);
        for (std::size_t k = 0; k < p.X.size(); k += 3) {
            p.Model(p.X[k], p.Certified, g);
            for (std::size_t i = 0; i < n; ++i) {
                const double h = 1e-6 * std::fabs(p.Certified[i]);
                TDoubleArray Up = p.Certified, Down = p.Certified;
                Up[i] += h;
                Down[i] -= h;
                const double Numeric = (p.Model(p.X[k], Up, Scratch) - p.Model(p.X[k], Down, Scratch)) / (2.0 * h);
                EXPECT_NEAR(g[i], Numeric, 1e-5 * std::fabs(Numeric) + 1e-9) << "parameter " << i << " point " << k;
            }
        }
    }
}

TEST(NistStrdTest, ReachesTheCertifiedParametersAsRecorded)
{
    std::string Table = "problem    start 1                start 2\n";
    for (const TNistProblem& p : NistProblems()) {
        SCOPED_TRACE(p.Name);
        const TExpectation* e = Find(p.Name);
        ASSERT_NE(e, nullptr) << "no expectation recorded";
        const TOutcome s1 = RunFit(p, p.Start1);
        const TOutcome s2 = RunFit(p, p.Start2);
        EXPECT_EQ(s1.Ok, e->Start1Ok) << "start 1, digits " << s1.MinDigits;
        EXPECT_EQ(s1.Exit, e->Start1Exit) << "start 1";
        EXPECT_EQ(s2.Ok, e->Start2Ok) << "start 2, digits " << s2.MinDigits;
        EXPECT_EQ(s2.Exit, e->Start2Exit) << "start 2";
        for (const TOutcome* o : {&s1, &s2}) {
            if (o->Ok && p.CertifiedRSS > 1e-20) {
                EXPECT_NEAR(o->ChiSqr, p.CertifiedRSS, 1e-6 * p.CertifiedRSS);
            }
        }
        char Line[160];
        std::snprintf(Line, sizeof Line, "%-10s %-4s exit %d %4.1f digits   %-4s exit %d %4.1f digits\n", p.Name.c_str(),
                      s1.Ok ? "ok" : "FAIL", s1.Exit, s1.MinDigits, s2.Ok ? "ok" : "FAIL", s2.Exit, s2.MinDigits);
        Table += Line;
    }
    std::printf("%s", Table.c_str());
}

TEST(NistStrdTest, StandardErrorsMatchTheCertifiedStandardDeviations)
{
    // The engine's errors are sqrt(covar[i][i]) of the unweighted fit; the
    // certified ones are scaled by the residual standard deviation.
    int Checked = 0;
    for (const TNistProblem& p : NistProblems()) {
        if (p.CertifiedStdDev.empty()) continue;
        SCOPED_TRACE(p.Name);
        const TOutcome o = RunFit(p, p.Start2);
        ASSERT_EQ(o.Exit, ecSuccess);
        const double Scale = std::sqrt(p.CertifiedRSS / static_cast<double>(p.X.size() - p.Certified.size()));
        for (std::size_t i = 0; i < p.Certified.size(); ++i)
            EXPECT_NEAR(o.Errors[i] * Scale, p.CertifiedStdDev[i], 1e-6 * p.CertifiedStdDev[i]) << "parameter " << i;
        ++Checked;
    }
    EXPECT_EQ(Checked, 4);
}

}  // namespace
}  // namespace kelvix
