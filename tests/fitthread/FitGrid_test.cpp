/*
 * Checks how start-value grids for fitted parameters are built: the values of one parameter, how a
 * flat grid index maps to one step per parameter, which grids are refused and with what message,
 * and how a fit thread uses grid points. BuildFitGrid takes the parameters and a flag that keeps
 * the end values inside the range, and in one test a third flag that selects vector or scalar in
 * the message. The grid's Multipliers turn a flat index into per-parameter steps, and
 * FitThreadGrid checks that a prepared TParamFitThread splits parameters into vector and scalar
 * ones and sets values from a grid index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Errors.h"
#include "fitthread/FitThreadSupport.h"
#include "model/variables/ModelVariables.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

TEST(FitThread, StartValueGridOfOneParameter)
{
    struct TCase {
        const char* Name;
        bool Fit;
        std::int32_t Steps;
        double Start, Stop;
        bool Log, UseRange;
        std::vector<double> Expected;
    };
    // Log 1..16 in 5 steps doubles each time. Keeping the ends inside moves each end a tenth of
    // the way toward its neighbour: 1 + 0.1 * (2 - 1) = 1.1 and 16 - 0.1 * (16 - 8) = 15.2. A
    // linear end at exactly 0 is moved off zero toward the other end, while an inner 0 as in -1..1
    // is kept.
    const TCase cases[] = {
        {"log 1..16", true, 5, 1, 16, true, false, {1, 2, 4, 8, 16}},
        {"log 1..16 ends inside the range", true, 5, 1, 16, true, true, {1.1, 2, 4, 8, 15.2}},
        {"linear through 0 keeps its inner 0", true, 3, -1, 1, false, false, {-1, 0, 1}},
        {"linear from 0", true, 3, 0, 2, false, false, {1.0 / 3 / 100, 1, 2}},
        {"linear to 0", true, 3, -2, 0, false, false, {-2, -1, -1.0 / 3 / 100}},
        {"one step gives the start", true, 1, 7, 9, true, false, {7}},
        {"not fitted gives the value", false, 5, 1, 16, true, false, {42}},
    };
    for (const TCase& c : cases) {
        // A parameter with no owner; only the grid fields and InValue are set.
        TModelParam p(nullptr);
        p.Fit = c.Fit;
        p.Steps = c.Steps;
        p.Start = c.Start;
        p.Stop = c.Stop;
        p.Log = c.Log;
        p.InValue = 42;
        const TFitGrid grid = BuildFitGrid({&p}, c.UseRange);
        ASSERT_EQ(grid.Values.size(), 1u) << c.Name;
        ASSERT_EQ(grid.Values[0].size(), c.Expected.size()) << c.Name;
        for (std::size_t i = 0; i < c.Expected.size(); ++i)
            EXPECT_NEAR(grid.Values[0][i], c.Expected[i], 1e-12) << c.Name << " value " << i;
        // Size is the number of grid points; with one parameter it equals its count of values.
        EXPECT_EQ(grid.Size, static_cast<std::int64_t>(c.Expected.size())) << c.Name;
    }
}

TEST(FitThread, GridIndexMapsFirstParameterFastest)
{
    TModelParam a(nullptr), b(nullptr);
    a.Fit = b.Fit = true;
    a.Log = b.Log = false;
    a.Steps = 3;
    a.Start = 0.5;
    a.Stop = 2.5;
    b.Steps = 4;
    b.Start = 10;
    b.Stop = 40;
    const TFitGrid grid = BuildFitGrid({&a, &b}, false);
    EXPECT_EQ(grid.Size, 12);
    // The first parameter moves fastest, index = i0 + 3 * i1: 5 = 2 + 3 * 1 gives {2, 1}, and 11 =
    // 2 + 3 * 3 gives {2, 3}.
    EXPECT_EQ(grid.Multipliers, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(grid.Indices(5), (std::vector<int>{2, 1}));
    EXPECT_EQ(grid.Indices(0), (std::vector<int>{0, 0}));
    EXPECT_EQ(grid.Indices(11), (std::vector<int>{2, 3}));
    // Without parameters there are no value lists.
    EXPECT_TRUE(BuildFitGrid({}, false).Values.empty());
}

// Grids whose start values cannot be computed, or whose size would
// overflow or exhaust memory, are refused before anything is built; the
// kinetic model's offset and time zero (-300..300, log) are such a case.
TEST(FitThread, GridsThatCannotBeBuiltAreRefusedWithTheirReason)
{
    struct TParam {
        std::int32_t Steps;
        double Start, Stop;
        bool Log;
    };
    struct TCase {
        const char* Name;
        std::vector<TParam> Params;
        bool Vector;
        std::string Error;     // empty: built
        std::int64_t Size;
    };
    const std::string logError = "Min and Max estimate of \"p1\" must both be above 0 or both below 0 for log spacing";
    const std::string vectorSize = "The Steps of the fitted vector parameters give more than 10000000 start values to try";
    const std::string scalarSize = "The Steps of the fitted scalar parameters give more than 10000000 start values to try";
    // Log spacing needs both ends on the same side of 0, unless there is only one step. 1000 *
    // 10000 is exactly the 10,000,000 limit, 1000 * 10001 passes it, and 100000^4 = 1e20 passes
    // even the 64-bit range yet still gets the size message. The third flag only picks "vector" or
    // "scalar" in that message.
    const TCase cases[] = {
        {"log across 0", {{10, -300, 300, true}}, true, logError, 0},
        {"log from 0", {{10, 0, 300, true}}, true, logError, 0},
        {"log to 0", {{10, 1, 0, true}}, true, logError, 0},
        {"log from above to below 0", {{10, 4, -4, true}}, false, logError, 0},
        {"log below 0", {{5, -1, -16, true}}, true, "", 5},
        {"linear across 0", {{10, -300, 300, false}}, true, "", 10},
        {"log from 0 with one step", {{1, 0, 300, true}}, true, "", 1},
        {"at the limit", {{1000, 1, 2, false}, {10000, 1, 2, false}}, true, "", 10'000'000},
        {"one past the limit", {{1000, 1, 2, false}, {10001, 1, 2, false}}, true, vectorSize, 0},
        {"beyond the limit", {{1000, 1, 2, false}, {1000, 1, 2, false}, {1000, 1, 2, false}}, false, scalarSize, 0},
        {"product beyond 64 bits", {{100000, 1, 2, false}, {100000, 1, 2, false}, {100000, 1, 2, false}, {100000, 1, 2, false}},
         true, vectorSize, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TModelParam>> owned;
        std::vector<const TModelParam*> params;
        for (const TParam& t : c.Params) {
            owned.push_back(std::make_unique<TModelParam>(nullptr));
            TModelParam& p = *owned.back();
            // IDs p1, p2 and so on; the log message names the parameter by its ID.
            p.ID = "p" + std::to_string(owned.size());
            p.Fit = true;
            p.Steps = t.Steps;
            p.Start = t.Start;
            p.Stop = t.Stop;
            p.Log = t.Log;
            params.push_back(&p);
        }
        if (c.Error.empty()) {
            const TFitGrid grid = BuildFitGrid(params, false, c.Vector);
            EXPECT_EQ(grid.Size, c.Size);
            // Every value of a grid that is built is finite.
            for (const TDoubleArray& values : grid.Values)
                for (double v : values) ASSERT_TRUE(std::isfinite(v));
        } else {
            EXPECT_THROW_TEXT(BuildFitGrid(params, false, c.Vector), Exception, c.Error);
        }
        // Only the log-sign cases are an error of a single parameter; the size errors come from
        // the combination.
        EXPECT_EQ(StartValuesError(*params.front()).empty(), c.Error != logError);
    }
}

class FitThreadGrid : public FitThreadTest {};

TEST_F(FitThreadGrid, GridPointSetsTheVectorParameters)
{
    MakeDocument({{1, 2, 2, 0.5}, {2, 2, 2, 0.5}}, {}, true);
    // Amplitude, fitted as a vector, takes 0.5, 1.5 and 2.5; Offset takes 10, 20, 30 and 40.
    FitParam(Model.Amplitude(), true, 3, 0.5, 2.5, false);
    FitParam(Model.Offset(), true, 4, 10, 40, false);
    FixParam(Model.Tau(), 2);
    TParamFitThread fit(Model, AllRows());
    fit.Prepare();
    // Amplitude, Tau, Offset are the included parameters in this order.
    EXPECT_EQ(fit.VectorParamIndices(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(fit.ScalarParamIndices().empty());
    // Index 5 = 2 + 3 * 1 picks Amplitude step 2 (2.5) and Offset step 1 (20), and leaves the
    // fixed Tau at 2.
    fit.SetVectorParamsFromGridArrayIndex(5);
    EXPECT_DOUBLE_EQ(Model.Amplitude().InValue, 2.5);
    EXPECT_DOUBLE_EQ(Model.Offset().InValue, 20);
    EXPECT_DOUBLE_EQ(Model.Tau().InValue, 2);
}

TEST_F(FitThreadGrid, ScalarVectorParametersAreThoseWithAnOutputColumn)
{
    // Adds the output column "Tau fit" next to the data columns, with no slope.
    MakeDocument({{1, 2, 2, 0.5}}, {"Tau fit"}, false);
    FitParam(Model.Tau(), false, 1, 1, 1, false);
    Model.Tau().SetWantOutCol(true);
    FitParam(Model.Offset(), false, 1, 0, 0, false);
    FixParam(Model.Amplitude(), 2);
    TParamFitThread fit(Model, AllRows());
    fit.Prepare();
    // Tau and Offset are fitted as scalars, while Amplitude is fixed and left out.
    EXPECT_EQ(fit.ScalarParamIndices(), (std::vector<int>{1, 2}));
    // Of the scalar parameters only Tau, which wants an output column, counts here.
    EXPECT_EQ(fit.ScalarVectorParamIndices(), (std::vector<int>{1}));
    EXPECT_EQ(fit.ScalarGrid().Size, 1);
    // One step each gives one scalar grid point, and with no vector parameters the vector grid has
    // size 0.
    EXPECT_EQ(fit.VectorGrid().Size, 0);
}

}  // namespace
}  // namespace kelvix::testing
