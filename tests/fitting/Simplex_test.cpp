/*
 * Exercises TSimplex, a downhill simplex minimiser, through Fit and its settings. TRecorder wraps
 * an objective that logs every full parameter vector it is handed and answers from a script. That
 * lets tests pin the exact sequence of start vertices and reflection, expansion, contraction and
 * shrink points. Bowl and PlainQuadratic are smooth objectives with known minima, used for the
 * convergence, subset, constraint and stop tests. Each test builds its own TSimplex, except where
 * a second Fit on the same object checks that state from the earlier run does not carry over.
 */
#include "model/fitting/Simplex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "core/base/Errors.h"

namespace kelvix {
namespace {

// Records every vector the objective sees and answers from a script, or
// from a function once the script is used up.
struct TRecorder {
    // Each entry is the whole parameter vector as passed, fixed entries included, in call order;
    // its size is the call number the lambda compares against.
    std::vector<TDoubleArray> Calls;
    // Call n returns Script[n-1] while n is at most Script.size(); an empty script hands every
    // call to Then.
    std::vector<double> Script;
    // Used once the script is exhausted; when empty, those calls return 0.0.
    std::function<double(const TDoubleArray&)> Then;
    // The call whose number equals this raises Stop; the default -1 never matches, since
    // Calls.size() is at least 1 when compared.
    int StopAtCall = -1;  // 1-based

    // The lambda captures this, so the recorder must outlive every Fit that uses the returned
    // function.
    TSimpFuncOfObject Func()
    {
        return [this](const TDoubleArray& p, bool& Stop) {
            Calls.push_back(p);
            // Stop is raised but this call still returns its value below.
            if (static_cast<int>(Calls.size()) == StopAtCall) Stop = true;
            if (Calls.size() <= Script.size()) return Script[Calls.size() - 1];
            return Then ? Then(p) : 0.0;
        };
    }
};

// Minimum 0.5 at p[0] = 3, p[2] = -1; p[1] does not enter, which lets tests keep it fixed and
// check it is untouched.
double Bowl(const TDoubleArray& p)
{
    return (p[0] - 3.0) * (p[0] - 3.0) + 2.0 * (p[2] + 1.0) * (p[2] + 1.0) + 0.5;
}

// With the default delta 0.001, row i scales parameter i by 1.001 (2 becomes 2.002, -4 becomes
// -4.004), a zero value becomes 0.001 instead, and the last of the n + 1 rows is the guess
// unchanged.
TEST(SimplexTest, StartSimplexChangesOneParameterPerRowAndKeepsTheGuessLast)
{
    TSimplex s;
    TRecorder r;
    r.StopAtCall = 4;  // the start simplex only
    TDoubleArray Guess{2.0, 0.0, -4.0};
    s.Fit(Guess, {0, 1, 2}, r.Func());
    ASSERT_EQ(r.Calls.size(), 4u);
    EXPECT_EQ(r.Calls[0], (TDoubleArray{2.0 * (1.0 + 0.001), 0.0, -4.0}));
    EXPECT_EQ(r.Calls[1], (TDoubleArray{2.0, 0.001, -4.0}));  // a zero guess starts at the absolute delta
    EXPECT_EQ(r.Calls[2], (TDoubleArray{2.0, 0.0, -4.0 * (1.0 + 0.001)}));
    EXPECT_EQ(r.Calls[3], Guess);
}

// An out-of-range guess puts the first start vertex just inside the bound it lies beyond, at a
// distance set by the box width: a box 0.0001 wide gives 0.0001 * 0.001 = 1e-7 from the edge, a
// box 10 wide gives 0.001.
TEST(SimplexTest, ConstraintStepMovesAnOutOfRangeGuessInside)
{
    struct TCase {
        double Guess, Lower, Upper, Expected;
    };
    const TCase Cases[] = {
        {5.0, 1.0, 1.0001, 1.0001 - 0.0001 * 0.001},  // narrow: the step is delta times the width
        {-5.0, 1.0, 1.0001, 1.0 + 0.0001 * 0.001},
        {50.0, 0.0, 10.0, 10.0 - 0.001},  // wide: the step is delta itself
        {-50.0, 0.0, 10.0, 0.001},
        {5.0, 0.0, 10.0, 5.0 * (1.0 + 0.001)},  // inside: the plain start vertex
    };
    for (const TCase& c : Cases) {
        TSimplex s;
        s.SetUseConstraints(true);
        s.SetConstraints({{true, c.Lower, c.Upper}});
        TRecorder r;
        // Only the first vertex, the one built from parameter 0, is needed.
        r.StopAtCall = 1;
        TDoubleArray Guess{c.Guess};
        s.Fit(Guess, {0}, r.Func());
        ASSERT_EQ(r.Calls.size(), 1u);
        EXPECT_NEAR(r.Calls[0][0], c.Expected, 1e-15) << c.Guess << " in [" << c.Lower << ", " << c.Upper << "]";
    }
}

// A one-parameter run through every branch, with the objective's values
// scripted: reflection with a rejected expansion, reflection replaced by a
// contraction, failed contraction followed by a shrink, then equal values.
TEST(SimplexTest, MinimisationFollowsTheStepsOnAScriptedObjective)
{
    // With one parameter the centroid is the best vertex, so with Alpha 1, Gamma 2 and Beta 0.5
    // each new point is a simple mix of two earlier ones; the expected list below rebuilds them in
    // call order.
    TSimplex s;
    TRecorder r;
    r.Script = {5,   6,    // start: P0 = 1.001, P1 = 1
                4,   5.5,  // pr accepted, expansion rejected
                4.5, 4.2,  // pr replaces the worst, contraction accepted
                7,   8,    // contraction fails
                4.0};      // the shrunk vertex ties with the best
    TDoubleArray Guess{1.0};
    s.Fit(Guess, {0}, r.Func());

    const double P0 = 1.0 + 0.001, P1 = 1.0;
    const double pr1 = 2 * P0 - P1, prr1 = 2 * pr1 - P0;
    const double pr2 = 2 * pr1 - P0, prr2 = 0.5 * pr2 + 0.5 * pr1;
    // Numerically pr1 = 1.002, prr1 = 1.003, pr2 = 1.003, prr2 = 1.0025, pr3 = 1.0015, and prr3
    // and shrunk both equal 1.00225; the shrink evaluates that point again and the script now
    // gives it 4.0 instead of 8.
    const double pr3 = 2 * pr1 - prr2, prr3 = 0.5 * prr2 + 0.5 * pr1, shrunk = 0.5 * (prr2 + pr1);
    const double Expected[] = {P0, P1, pr1, prr1, pr2, prr2, pr3, prr3, shrunk};
    ASSERT_EQ(r.Calls.size(), std::size(Expected));
    for (std::size_t i = 0; i < r.Calls.size(); ++i) EXPECT_NEAR(r.Calls[i][0], Expected[i], 1e-14) << "call " << i;
    // Three iterations (expansion, contraction, shrink); the start simplex costs calls but counts
    // no iteration.
    EXPECT_EQ(s.IterCount(), 3);
    // Nine calls: two start vertices, two per iteration, and the shrunk vertex.
    EXPECT_EQ(s.FuncCallCount(), 9);
    EXPECT_TRUE(s.Convergence());
    EXPECT_EQ(s.ChiSqr(), 4.0);
    EXPECT_NEAR(Guess[0], shrunk, 1e-14);  // the lowest index wins among equals
}

// A flat objective gives no spread across the three start values, so Fit stops before its first
// iteration after 2 + 1 calls.
TEST(SimplexTest, EqualValuesFinishInTheFirstIteration)
{
    TSimplex s;
    TRecorder r;
    r.Then = [](const TDoubleArray&) { return 7.0; };
    TDoubleArray Guess{1.0, 2.0};
    s.Fit(Guess, {0, 1}, r.Func());
    EXPECT_TRUE(s.Convergence());
    EXPECT_EQ(s.IterCount(), 0);
    EXPECT_EQ(s.FuncCallCount(), 3);
    EXPECT_EQ(s.ChiSqr(), 7.0);
}

// Indices are listed out of order; every call must still get all three values with p[1] left at
// 42, and the tight tolerance and iteration cap bring the fitted pair within 1e-5 of (3, -1).
TEST(SimplexTest, SubsetFitVariesOnlyTheListedParameters)
{
    TSimplex s;
    s.SetFitTol(1e-12);
    s.SetIterMaxCount(2000);
    bool FixedKept = true;
    const TSimpFuncOfObject f = [&](const TDoubleArray& p, bool&) {
        FixedKept = FixedKept && p.size() == 3 && p[1] == 42.0;
        return Bowl(p);
    };
    TDoubleArray Guess{0.0, 42.0, 1.0};
    s.Fit(Guess, {2, 0}, f);
    EXPECT_TRUE(FixedKept);
    EXPECT_TRUE(s.Convergence());
    EXPECT_NEAR(Guess[0], 3.0, 1e-5);
    EXPECT_EQ(Guess[1], 42.0);
    EXPECT_NEAR(Guess[2], -1.0, 1e-5);
    // ChiSqr is the objective's value at the point written back into Guess.
    EXPECT_DOUBLE_EQ(s.ChiSqr(), Bowl(Guess));
    EXPECT_GT(s.IterCount(), 0);
}

// A cap of five iterations ends the run; reaching the cap still sets Convergence, and the best
// vertex is written back, so Guess[0] moves off 10.
TEST(SimplexTest, IterationLimitCountsAsConverged)
{
    TSimplex s;
    s.SetIterMaxCount(5);
    const TSimpFuncOfObject f = [](const TDoubleArray& p, bool&) { return Bowl(p); };
    TDoubleArray Guess{10.0, 0.0, 10.0};
    s.Fit(Guess, {0, 2}, f);
    EXPECT_EQ(s.IterCount(), 5);
    EXPECT_TRUE(s.Convergence());
    EXPECT_NE(Guess[0], 10.0);
}

// The stop is raised on the very first evaluation: no iteration runs, Stop() reports it,
// Convergence stays false and Guess keeps its values.
TEST(SimplexTest, StopInTheFirstCallLeavesTheGuessAlone)
{
    TSimplex s;
    TRecorder r;
    r.StopAtCall = 1;
    TDoubleArray Guess{1.0, 2.0};
    s.Fit(Guess, {0, 1}, r.Func());
    EXPECT_EQ(r.Calls.size(), 1u);
    EXPECT_EQ(s.IterCount(), 0);
    EXPECT_EQ(s.FuncCallCount(), 1);
    EXPECT_TRUE(s.Stop());
    EXPECT_FALSE(s.Convergence());
    EXPECT_EQ(Guess, (TDoubleArray{1.0, 2.0}));
}

// Stopping on call 10, inside the iterations, ends Fit with no further call and leaves Guess as
// passed.
TEST(SimplexTest, StopLaterReturnsAtOnceAndTheNextRunStartsAfresh)
{
    TSimplex s;
    TRecorder r;
    r.StopAtCall = 10;
    r.Then = [](const TDoubleArray& p) { return Bowl(p); };
    TDoubleArray Guess{10.0, 0.0, 10.0};
    s.Fit(Guess, {0, 2}, r.Func());
    EXPECT_EQ(r.Calls.size(), 10u);
    EXPECT_EQ(s.FuncCallCount(), 10);
    EXPECT_FALSE(s.Convergence());
    EXPECT_EQ(Guess, (TDoubleArray{10.0, 0.0, 10.0}));

    // A second Fit on the same object, with an objective that never stops, must clear Stop and
    // converge near the Bowl minimum.
    const TSimpFuncOfObject f = [](const TDoubleArray& p, bool&) { return Bowl(p); };
    s.Fit(Guess, {0, 2}, f);
    EXPECT_FALSE(s.Stop());
    EXPECT_TRUE(s.Convergence());
    EXPECT_NEAR(Guess[0], 3.0, 0.05);
}

// Calls is exactly 7 only if the flag is read after each evaluation and Fit returns before making
// another; the atomic must stay alive for the whole Fit.
TEST(SimplexTest, CallerOwnedStopFlagIsCheckedAfterEveryEvaluation)
{
    TSimplex s;
    std::atomic<bool> Cancel{false};
    s.SetStopRequest(&Cancel);
    int Calls = 0;
    const TSimpFuncOfObject f = [&](const TDoubleArray& p, bool&) {
        if (++Calls == 7) Cancel = true;  // as if another thread cancelled now
        return Bowl(p);
    };
    TDoubleArray Guess{10.0, 0.0, 10.0};
    s.Fit(Guess, {0, 2}, f);
    EXPECT_EQ(Calls, 7);
    EXPECT_TRUE(s.Stop());
    EXPECT_FALSE(s.Convergence());
    EXPECT_EQ(Guess, (TDoubleArray{10.0, 0.0, 10.0}));
}

TEST(SimplexTest, InfeasiblePointsAreNeverEvaluated)
{
    // The unconstrained minimum (3, -1) lies outside the box; the best
    // feasible point is its corner (2, 0). Against the wall the simplex
    // flattens and settles near the corner, not on it.
    TSimplex s;
    s.SetFitTol(1e-10);
    s.SetIterMaxCount(5000);
    s.SetUseConstraints(true);
    // The middle constraint is switched off and parameter 1 is not fitted; only the bounds on p[0]
    // and p[2] are in force.
    s.SetConstraints({{true, 0.0, 2.0}, {false, 0.0, 0.0}, {true, 0.0, 5.0}});
    int Calls = 0;
    bool AllFeasible = true;
    const TSimpFuncOfObject f = [&](const TDoubleArray& p, bool&) {
        ++Calls;
        AllFeasible = AllFeasible && p[0] >= 0.0 && p[0] <= 2.0 && p[2] >= 0.0 && p[2] <= 5.0;
        return Bowl(p);
    };
    TDoubleArray Guess{1.0, 7.0, 1.0};
    s.Fit(Guess, {0, 2}, f);
    EXPECT_TRUE(AllFeasible);
    EXPECT_TRUE(s.Convergence());
    EXPECT_LT(Calls, s.FuncCallCount());  // penalties cost no call of the objective
    EXPECT_NEAR(Guess[0], 2.0, 1e-4);
    EXPECT_NEAR(Guess[2], 0.0, 0.01);
    // At the corner (2, 0) Bowl is 1 + 2 * 1 + 0.5 = 3.5.
    EXPECT_NEAR(s.ChiSqr(), 3.5, 0.02);
    // Only the fitted values are passed, in the order of the index list.
    EXPECT_TRUE(s.ParamsWithinConstraints({Guess[0], Guess[2]}));
}

TEST(SimplexTest, GuessOutsideTheBoxDoesNotReportAFalsePerfectFit)
{
    // Rows 0 and 2 of the start simplex keep the out-of-range second value
    // and cannot be evaluated; row 0 comes first, before any feasible point.
    TSimplex s;
    s.SetUseConstraints(true);
    s.SetConstraints({{true, 0.0, 10.0}, {true, 0.0, 1.0}});
    int Calls = 0;
    const TSimpFuncOfObject f = [&](const TDoubleArray& p, bool&) {
        ++Calls;
        return 1.0 + (p[0] - 4.0) * (p[0] - 4.0) + (p[1] - 0.5) * (p[1] - 0.5);
    };
    TDoubleArray Guess{2.0, 3.0};
    // With Guess (2, 3) only row 1 moves the second value into [0, 1]; a ChiSqr of at least 1, the
    // objective's floor, shows the reported value came from an evaluated point.
    s.Fit(Guess, {0, 1}, f);
    EXPECT_TRUE(s.Convergence());
    EXPECT_GE(s.ChiSqr(), 1.0);
    EXPECT_TRUE(s.ParamsWithinConstraints(Guess));
    EXPECT_NEAR(Guess[0], 4.0, 0.05);

    // Two values out of range: no vertex is feasible, nothing is evaluated.
    Calls = 0;
    // Row 0 keeps 3, row 1 keeps 20 and row 2 keeps both, so no start vertex is feasible.
    TDoubleArray Outside{20.0, 3.0};
    s.Fit(Outside, {0, 1}, f);
    EXPECT_EQ(Calls, 0);
    EXPECT_FALSE(s.Convergence());
    EXPECT_EQ(Outside, (TDoubleArray{20.0, 3.0}));
}

TEST(SimplexTest, ConstraintsAreSwitchedAndCheckedPerFittedParameter)
{
    TSimplex s;
    const TSimpConstraints c{{true, 0.0, 1.0}, {false, 0.0, 0.0}};
    s.SetConstraints(c);
    EXPECT_EQ(s.Constraints().size(), 2u);
    // While constraints are not in use every vector passes, whatever its values.
    EXPECT_TRUE(s.ParamsWithinConstraints({5.0, 5.0}));  // constraints off
    s.SetUseConstraints(false);
    // Switching constraints off discards the list, so it must be set again after switching them
    // back on.
    EXPECT_TRUE(s.Constraints().empty());

    s.SetUseConstraints(true);
    s.SetConstraints(c);
    TRecorder r;
    r.StopAtCall = 1;
    TDoubleArray Guess{0.5, 0.5};
    s.Fit(Guess, {0, 1}, r.Func());                       // the fitted subset's constraints are now in force
    EXPECT_TRUE(s.ParamsWithinConstraints({1.0, 99.0}));  // both ends allowed, second unconstrained
    EXPECT_TRUE(s.ParamsWithinConstraints({0.0, -99.0}));
    // Bounds are inclusive: 1.0 passes, 1.0000001 does not.
    EXPECT_FALSE(s.ParamsWithinConstraints({1.0000001, 0.0}));

    TSimplex Missing;
    Missing.SetUseConstraints(true);
    Missing.SetConstraints({{true, 0.0, 1.0}});
    TDoubleArray Two{0.5, 0.5};
    // A list with one entry cannot cover fitted index 1, and Fit refuses it.
    EXPECT_THROW(Missing.Fit(Two, {1}, r.Func()), EAssertionFailed);
}

TEST(SimplexTest, GivenSimplexIsUsedAndClearedAfterwards)
{
    TSimplex s;
    TRecorder r;
    r.StopAtCall = 3;
    TDoubleArray Guess{0.0, 9.0, 0.0};
    const TDoubleMatrix Start{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}};
    // Each row of Start is a vertex and its columns are the fitted parameters in list order, so
    // row {1, 2} becomes (1, 9, 2) with the fixed 9 kept.
    s.Fit(Guess, Start, {0, 2}, r.Func());
    ASSERT_EQ(r.Calls.size(), 3u);
    EXPECT_EQ(r.Calls[0], (TDoubleArray{1.0, 9.0, 2.0}));
    EXPECT_EQ(r.Calls[2], (TDoubleArray{5.0, 9.0, 6.0}));
    // The given simplex is not kept after Fit returns.
    EXPECT_TRUE(s.Vertices().empty());

    // A following ordinary run builds its own simplex again.
    const TSimpFuncOfObject f = [](const TDoubleArray& p, bool&) { return Bowl(p); };
    s.Fit(Guess, {0, 2}, f);
    EXPECT_TRUE(s.Convergence());
    // The rebuilt simplex has n + 1 = 3 rows.
    EXPECT_EQ(s.Vertices().size(), 3u);

    // One row for two fitted parameters is too few and is refused.
    EXPECT_THROW(s.Fit(Guess, TDoubleMatrix{{1.0, 2.0}}, {0, 2}, f), EAssertionFailed);
}

// Minimum 0 at (1.5, -2); its signature matches the plain-function overload of Fit.
double PlainQuadratic(const TDoubleArray& p, bool&)
{
    return (p[0] - 1.5) * (p[0] - 1.5) + (p[1] + 2.0) * (p[1] + 2.0);
}

TEST(SimplexTest, PlainFunctionFormFitsEveryParameter)
{
    TSimplex s;
    s.SetFitTol(1e-12);
    s.SetIterMaxCount(2000);
    TDoubleArray Guess{0.0, 0.0};
    // Without an index list every parameter of Guess is fitted.
    s.Fit(Guess, &PlainQuadratic);
    EXPECT_TRUE(s.Convergence());
    EXPECT_NEAR(Guess[0], 1.5, 1e-5);
    EXPECT_NEAR(Guess[1], -2.0, 1e-5);

    s.SetUseConstraints(true);
    // The box [0, 1] x [-1, 0] excludes (1.5, -2), so the fit ends near its corner (1, -1).
    s.SetConstraints({{true, 0.0, 1.0}, {true, -1.0, 0.0}});
    Guess = {0.5, -0.5};
    s.Fit(Guess, &PlainQuadratic);
    EXPECT_NEAR(Guess[0], 1.0, 0.01);
    EXPECT_NEAR(Guess[1], -1.0, 0.01);
    EXPECT_TRUE(s.ParamsWithinConstraints(Guess));
}

TEST(SimplexTest, NoParameterToFitEvaluatesTheGuessOnce)
{
    TSimplex s;
    TRecorder r;
    r.Then = [](const TDoubleArray&) { return 3.0; };
    TDoubleArray Guess{1.0};
    // An empty index list means one evaluation of Guess as it stands, whose value becomes ChiSqr.
    s.Fit(Guess, {}, r.Func());
    EXPECT_EQ(r.Calls.size(), 1u);
    EXPECT_TRUE(s.Convergence());
    EXPECT_EQ(s.ChiSqr(), 3.0);
    EXPECT_EQ(s.IterCount(), 0);
}

TEST(SimplexTest, DefaultsAndSizing)
{
    TSimplex s;
    EXPECT_EQ(s.Alpha(), 1.0);
    EXPECT_EQ(s.Beta(), 0.5);
    EXPECT_EQ(s.Gamma(), 2.0);
    EXPECT_EQ(s.VerticesDelta(), 0.001);
    EXPECT_EQ(s.FitTol(), 0.0001);
    EXPECT_EQ(s.IterMaxCount(), 500);
    EXPECT_FALSE(s.UseConstraints());
    EXPECT_FALSE(s.Convergence());
    // Setting the count sizes Vertices to count + 1 rows of count values each.
    s.SetParamsToFitCount(3);
    EXPECT_EQ(s.ParamsToFitCount(), 3);
    ASSERT_EQ(s.Vertices().size(), 4u);
    EXPECT_EQ(s.Vertices()[3].size(), 3u);
}

}  // namespace
}  // namespace kelvix
