/*
 * Runs TParamFitThread fits of a decay model over a document that the FitThreadTest fixture
 * builds, and checks what they leave behind: fitted columns, chi-square, run statistics, the
 * estimated evaluation count, the listener call, and the columns left untouched. Each test first
 * marks parameters as fitted per row (vector), fitted once over all rows (scalar), or fixed. It
 * then either calls Start and WaitFor, which runs the fit on a worker thread, or calls Execute,
 * and reads the results once the fit has ended. Model.OnChiSqr runs on every evaluation, so tests
 * use it to act in the middle of a run, for example to cancel. Going by the error cases below,
 * FitParam takes (parameter, vector, Steps, Min estimate, Max estimate, log spacing).
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calc/undo/DataWindowOperations.h"
#include "core/base/Errors.h"
#include "fitthread/FitThreadSupport.h"
#include "model/thread/FitProgressPresenter.h"

namespace kelvix::testing {
namespace {

// Parses tab-separated integer fields with std::stoll; a non-numeric field throws and fails the
// test. For example "2\t0\t8" gives {2, 0, 8}, and an empty string gives an empty vector.
std::vector<std::int64_t> SplitTabs(const std::string& Text)
{
    std::vector<std::int64_t> values;
    std::istringstream in(Text);
    std::string field;
    while (std::getline(in, field, '\t')) values.push_back(std::stoll(field));
    return values;
}

// Amplitude and offset change from row to row; the decay time is shared.
std::vector<TDecayRow> DriftingRows(int Count, double Tau)
{
    std::vector<TDecayRow> rows;
    // For r = 3 this pushes {1.5, 2.6, Tau, 0.45}. The scalar test's rows and checks show the
    // fields are ordered as x, amplitude, decay time, offset.
    for (int r = 1; r <= Count; ++r) rows.push_back({0.5 * r, 2.0 + 0.2 * r, Tau, 0.3 + 0.05 * r});
    return rows;
}

// std::nearbyint uses the current rounding mode, which by default rounds halves to even (2.5 gives
// 2). The estimate formulas below can then be compared as integers.
std::int64_t Round(double Value) { return static_cast<std::int64_t>(std::nearbyint(Value)); }

// Records how often FitThreadEnded is called, the thread's Finished flag and error message at that
// moment, and whether the call came from a thread other than the one that built the listener.
class Listener : public IFitThreadListener {
public:
    void FitThreadEnded(TParamFitThread& Thread) override
    {
        ++Calls;
        Finished = Thread.Finished();
        Message = Thread.ErrorMessage();
        OnWorker = std::this_thread::get_id() != Main;
    }
    // Captured when the listener is constructed on the test thread, so OnWorker is true only if
    // FitThreadEnded runs on a different thread.
    std::thread::id Main = std::this_thread::get_id();
    int Calls = 0;
    bool Finished = false;
    bool OnWorker = false;
    std::string Message;
};

// Gives these tests their own suite name; FitThreadCancel derives from it to reuse the fixture.
class FitThreadRun : public FitThreadTest {};

TEST_F(FitThreadRun, RowByRowFitRecoversTheVectorParameters)
{
    MakeDocument(DriftingRows(8, 2.0), {"Amplitude fit", "Offset fit", "Signal fit", "Slope fit"}, true);
    // Stores each row's own chi-square in a "ChiSqr" column, which the loop below reads back and
    // sums.
    Model.SetStoreVectorChiSqr(true);
    Model.CreateChiSqrCol();
    // Amplitude is fitted per row from 5 log-spaced starts between 0.5 and 8; offset from 3 linear
    // starts between -1 and 1. Together they form a 15-point start grid.
    FitParam(Model.Amplitude(), true, 5, 0.5, 8, true);
    FitParam(Model.Offset(), true, 3, -1, 1, false);
    FixParam(Model.Tau(), 2.0);
    TParamFitThread fit(Model, AllRows());
    Listener listener;
    fit.SetListener(&listener);
    fit.Start();
    // The listener must have been called exactly once, from the worker, before WaitFor returns.
    fit.WaitFor();

    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_EQ(fit.ErrorMessage(), "");
    EXPECT_EQ(listener.Calls, 1);
    EXPECT_TRUE(listener.Finished);
    EXPECT_TRUE(listener.OnWorker);
    double rowSum = 0.0;
    for (std::int32_t r = 1; r <= 8; ++r) {
        rowSum += Value("ChiSqr", r);
        const TDecayRow& t = Truth[static_cast<std::size_t>(r - 1)];
        EXPECT_NEAR(Value("Amplitude fit", r), t.Amplitude, 1e-3) << "row " << r;
        EXPECT_NEAR(Value("Offset fit", r), t.Offset, 1e-3) << "row " << r;
        EXPECT_NEAR(Value("Signal fit", r), Value("Signal", r), 1e-4) << "row " << r;
        EXPECT_NEAR(Value("Slope fit", r), Value("Slope", r), 1e-4) << "row " << r;
        EXPECT_LT(Value("ChiSqr", r), 1e-7) << "row " << r;
    }
    EXPECT_LT(fit.ChiSqr(), 1e-6);
    // The total chi-square is exactly the sum of the per-row values written to the column.
    EXPECT_DOUBLE_EQ(fit.ChiSqr(), rowSum);
    EXPECT_EQ(Model.Tau().InValue, 2.0);
    // Every model evaluation is counted once by the thread.
    EXPECT_EQ(fit.ChiSqrCount(), static_cast<std::uint64_t>(Model.Evaluations));

    // Vector and scalar counts, rows, grid rows, grid sizes, grids refined,
    // mean evaluations of full and incremental runs, evaluations.
    const std::vector<std::int64_t> info = SplitTabs(fit.GetFitInfo());
    ASSERT_EQ(info.size(), 10u) << fit.GetFitInfo();
    // 2 vector and 0 scalar parameters, 8 rows, 1 row with a grid search, 15 = 5 × 3 start values,
    // then 0, then 4, which matches the four refined grid points counted in SimplexFullRunCount.
    EXPECT_EQ(std::vector<std::int64_t>(info.begin(), info.begin() + 7), (std::vector<std::int64_t>{2, 0, 8, 1, 15, 0, 4}));
    const TFitStatistics s = fit.Statistics();
    EXPECT_EQ(s.SimplexFullRunCount, 5);  // four refined grid points and the row's own fit
    // Rows 2 to 8 skip the grid search, so each one gets one incremental run.
    EXPECT_EQ(s.SimplexIncrRunCount, 7);
    EXPECT_EQ(info[7], Round(s.AverageFullSimplexIterCount));
    EXPECT_EQ(info[9], Model.Evaluations);
    const std::int64_t af = Round(s.AverageFullSimplexIterCount);
    const std::int64_t ai = Round(s.AverageIncrSimplexIterCount);
    // Grid points × grid rows, plus (refined points + 1) full runs per grid row, plus the
    // incremental rows: 15·1 + 5·1·af + 7·ai.
    EXPECT_EQ(fit.EstimatedTotalChiSqrCount(), 15 * 1 + (4 + 1) * 1 * af + 7 * ai);
}

TEST_F(FitThreadRun, ScalarFitOverAllRowsRecoversTheCurve)
{
    std::vector<TDecayRow> rows;
    // Every row shares amplitude 3, decay time 2 and offset 0.5, so a single set of scalar values
    // fits all 12 rows.
    for (int r = 0; r < 12; ++r) rows.push_back({0.5 * r, 3.0, 2.0, 0.5});
    MakeDocument(rows, {"Signal fit", "Tau fit"}, false);
    // One step with Min = Max = 1 gives a single start value of 1.
    FitParam(Model.Amplitude(), false, 1, 1, 1, false);
    FitParam(Model.Tau(), false, 3, 0.5, 8, true);
    FitParam(Model.Offset(), false, 1, 0, 0, false);
    // Without an output column the decay time would not be written per row; the loop below expects
    // every row to hold the scalar result.
    Model.Tau().SetWantOutCol(true);
    TParamFitThread fit(Model, AllRows());
    fit.Execute();

    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_NEAR(Model.Amplitude().InValue, 3.0, 1e-2);
    EXPECT_NEAR(Model.Tau().InValue, 2.0, 1e-2);
    EXPECT_NEAR(Model.Offset().InValue, 0.5, 1e-2);
    EXPECT_LT(fit.ChiSqr(), 1e-4);
    for (std::int32_t r = 1; r <= 12; ++r) {
        EXPECT_NEAR(Value("Signal fit", r), Value("Signal", r), 1e-2) << "row " << r;
        EXPECT_EQ(Value("Tau fit", r), Model.Tau().InValue) << "row " << r;
    }
    // Scalar parameters alone: R x Sg + (Ns + 1) x As x R.
    const TFitStatistics s = fit.Statistics();
    EXPECT_EQ(s.ScalarSimplexRunCount, 3);
    // The scalar grid has 1 × 3 × 1 = 3 start values, and each trial evaluates all 12 rows: 12·3 +
    // 4·As·12.
    EXPECT_EQ(fit.EstimatedTotalChiSqrCount(), 12 * 3 + (3 + 1) * Round(s.AverageScalarSimplexIterCount) * 12);
}

TEST_F(FitThreadRun, ScalarWithVectorParametersFitsEveryRowInEachTrial)
{
    MakeDocument(DriftingRows(4, 1.5), {"Amplitude fit", "Signal fit"}, true);
    FitParam(Model.Amplitude(), true, 3, 1, 8, true);
    FitParam(Model.Tau(), false, 3, 0.5, 4, true);
    // The offset is fixed, but the assert below shows that once a column named "Offset" exists it
    // is read from that column.
    FixParam(Model.Offset(), 0.0, true);
    // The offset follows its own column, row by row.
    TDataColumns& cols = Grid.DataColumns();
    cols.AddColumn();
    // After AddColumn, ColCount is the index of the new last column.
    cols.GetColumnByIndex(cols.ColCount())->SetName("Offset");
    for (std::int32_t r = 1; r <= 4; ++r) Col("Offset")->SetValueAsUnscaledDouble(r, Truth[static_cast<std::size_t>(r - 1)].Offset);
    // Must run after the column is named so that the model links the offset to it.
    Model.FindInAndOutCols();
    ASSERT_EQ(Model.Offset().InAssignment(), mvaColumn);

    TParamFitThread fit(Model, AllRows());
    fit.Execute();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_NEAR(Model.Tau().InValue, 1.5, 1e-2);
    for (std::int32_t r = 1; r <= 4; ++r) {
        EXPECT_NEAR(Value("Amplitude fit", r), Truth[static_cast<std::size_t>(r - 1)].Amplitude, 2e-2) << "row " << r;
        EXPECT_NEAR(Value("Signal fit", r), Value("Signal", r), 1e-3) << "row " << r;
    }
    const TFitStatistics s = fit.Statistics();
    // A is the evaluations of one full vector pass over 4 rows: 3 grid points on the first row, (3
    // + 1) full runs, and 3 incremental rows.
    const std::int64_t A = 3 * 1 + (3 + 1) * 1 * Round(s.AverageFullSimplexIterCount) +
                           3 * Round(s.AverageIncrSimplexIterCount);
    // Each scalar trial refits every row, so the scalar part multiplies A: 3 grid points × A plus
    // (3 + 1) scalar runs × their mean × A.
    EXPECT_EQ(fit.EstimatedTotalChiSqrCount(), 3 * A + (3 + 1) * Round(s.AverageScalarSimplexIterCount) * A);
}

TEST_F(FitThreadRun, NothingToFitWritesTheCurvesFromFixedParameters)
{
    // Listing "Offset" among the output names gives the document an Offset column, which the next
    // line fills with 10, 20 and 30.
    MakeDocument(DriftingRows(3, 2.0), {"Signal fit", "Offset"}, false);
    for (std::int32_t r = 1; r <= 3; ++r) Col("Offset")->SetValueAsUnscaledDouble(r, 10.0 * r);
    FixParam(Model.Amplitude(), 2.0);
    FixParam(Model.Tau(), 2.0);
    FixParam(Model.Offset(), 0.0, true);
    TParamFitThread fit(Model, AllRows());
    fit.Execute();
    ASSERT_TRUE(fit.Finished());
    EXPECT_EQ(fit.ChiSqr(), 0.0);
    // With every parameter fixed, no chi-square is evaluated.
    EXPECT_EQ(fit.ChiSqrCount(), 0u);
    for (std::int32_t r = 1; r <= 3; ++r)
        EXPECT_DOUBLE_EQ(Value("Signal fit", r), TExpDecayModel::SignalAt(2.0, 2.0, 10.0 * r, 0.5 * r));
    // With no runs to average, the estimate stays unknown (-1).
    EXPECT_EQ(fit.EstimatedTotalChiSqrCount(), -1);
}

TEST_F(FitThreadRun, EstimateStaysUnknownUntilThreeRunsOfEachKind)
{
    MakeDocument(DriftingRows(6, 2.0), {}, true);
    // Five amplitude steps × one offset step give a 5-point grid.
    FitParam(Model.Amplitude(), true, 5, 1, 16, true);
    FitParam(Model.Offset(), true, 1, 0, 0, false);
    FixParam(Model.Tau(), 2.0);
    TParamFitRows rows = AllRows();
    // The rows vector is zero-based, so index 3 is row 4.
    rows[3].DoGridSearch = true;  // rows 1 and 4 search: two grid rows, four incremental ones
    TParamFitThread fit(Model, rows);
    int checked = 0;
    // Runs on every evaluation, so the estimate is checked at every point of the run. A failed
    // ASSERT here only returns from the lambda.
    Model.OnChiSqr = [&](std::int32_t) {
        const TFitStatistics s = fit.Statistics();
        const bool known = s.SimplexFullRunCount >= 3 && s.SimplexIncrRunCount >= 3;
        ASSERT_EQ(fit.EstimatedTotalChiSqrCount() != -1, known)
            << s.SimplexFullRunCount << " full, " << s.SimplexIncrRunCount << " incremental";
        ++checked;
    };
    fit.Execute();
    ASSERT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_GT(checked, 0);
    // Two grid rows with five full runs each; rows 2, 3, 5 and 6 give the four incremental runs.
    EXPECT_EQ(fit.Statistics().SimplexFullRunCount, 2 * 5);
    EXPECT_EQ(fit.Statistics().SimplexIncrRunCount, 4);
}

// ---------------------------------------------------------------------------
// Cancel

struct TCancelCase {
    const char* Name;
    bool Scalar;               // fit the decay time as a scalar over the rows
    // Row numbers start at 1, and the cases that rely on CancelAtEvaluation alone set this to 0.
    std::int32_t CancelAtRow;  // the first evaluation of this row asks to stop
    // Compared with Model.Evaluations; -1 is never reached, so that case cancels only by row.
    long long CancelAtEvaluation;
};

class FitThreadCancel : public FitThreadRun, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(FitThreadCancel, StopsAtOnceAndKeepsWhatWasWritten)
{
    const TCancelCase& c = GetParam();
    MakeDocument(DriftingRows(6, 2.0), {"Amplitude fit", "Offset fit", "Signal fit"}, true);
    FitParam(Model.Amplitude(), true, 5, 0.5, 8, true);
    FitParam(Model.Offset(), true, 3, -1, 1, false);
    if (c.Scalar)
        FitParam(Model.Tau(), false, 2, 1, 4, true);
    else
        FixParam(Model.Tau(), 2.0);
    TParamFitThread fit(Model, AllRows());
    // Stays -1 until the first match, so Terminate is called once, and it records the evaluation
    // count at that call.
    long long requestedAt = -1;
    Model.OnChiSqr = [&](std::int32_t Row) {
        if (requestedAt < 0 && (Row == c.CancelAtRow || Model.Evaluations == c.CancelAtEvaluation)) {
            fit.Terminate();
            requestedAt = Model.Evaluations;
        }
    };
    Listener listener;
    fit.SetListener(&listener);
    fit.Start();
    fit.WaitFor();

    ASSERT_GE(requestedAt, 0) << c.Name;
    // The evaluation that asked is the last one.
    EXPECT_EQ(Model.Evaluations, requestedAt) << c.Name;
    EXPECT_FALSE(fit.Finished()) << c.Name;
    EXPECT_EQ(fit.ErrorMessage(), "Fit terminated") << c.Name;
    EXPECT_EQ(listener.Message, "Fit terminated") << c.Name;
    EXPECT_FALSE(listener.Finished) << c.Name;
    for (std::int32_t r = 1; r <= 6; ++r) {
        // Only vector fits write rows, and only rows before the cancelled one; the scalar case
        // writes nothing.
        const bool written = !c.Scalar && r < c.CancelAtRow;
        if (written) {
            EXPECT_NEAR(Value("Amplitude fit", r), Truth[static_cast<std::size_t>(r - 1)].Amplitude, 1e-3) << c.Name << r;
            EXPECT_FALSE(std::isnan(Value("Signal fit", r))) << c.Name << r;
        } else {
            EXPECT_TRUE(std::isnan(Value("Amplitude fit", r))) << c.Name << r;
            EXPECT_TRUE(std::isnan(Value("Signal fit", r))) << c.Name << r;
        }
    }
}

// Test names are built from the index because the case names contain spaces, which gtest does not
// allow in parameter names.
INSTANTIATE_TEST_SUITE_P(FitThread, FitThreadCancel,
                         ::testing::Values(TCancelCase{"grid search of the first row", false, 0, 3},
                                           TCancelCase{"simplex of the first row", false, 0, 40},
                                           TCancelCase{"incremental fit of row 4", false, 4, -1},
                                           TCancelCase{"scalar fit", true, 0, 500}),
                         [](const auto& Info) { return std::string("Case") + std::to_string(Info.index); });

TEST_F(FitThreadRun, DestroyingARunningFitStopsIt)
{
    MakeDocument(DriftingRows(50, 2.0), {"Amplitude fit", "Offset fit", "Signal fit"}, true);
    // A 9 × 9 grid over 50 rows and a 5-step scalar fit make a run that cannot end before the
    // destructor is reached.
    FitParam(Model.Amplitude(), true, 9, 0.5, 8, true);
    FitParam(Model.Offset(), true, 9, -1, 1, false);
    FitParam(Model.Tau(), false, 5, 1, 4, true);
    Listener listener;
    // Atomic because the worker sets it while the test thread polls it.
    std::atomic<bool> started{false};
    bool stopRequestSeen = false;
    long long evaluationsAfterStopRequest = 0;
    {
        TParamFitThread fit(Model, AllRows());
        fit.SetListener(&listener);
        // The first evaluation holds the worker until the fit is asked to
        // stop, which only the destructor does; a worker that is never asked
        // gives up after a while and runs on, failing the test.
        Model.OnChiSqr = [&](std::int32_t) {
            // exchange returns the old value, so only the very first evaluation takes the blocking
            // branch; every later call is counted as an evaluation after the stop request.
            if (started.exchange(true)) {
                ++evaluationsAfterStopRequest;
                return;
            }
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!fit.Terminated() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            stopRequestSeen = fit.Terminated();
        };
        fit.Start();
        while (!started.load()) std::this_thread::yield();
    }
    // The destructor asked, and waited for the worker to end: its last call
    // has been made, and nothing was evaluated or written after the request.
    EXPECT_TRUE(stopRequestSeen);
    EXPECT_EQ(listener.Calls, 1);
    EXPECT_EQ(listener.Message, "Fit terminated");
    EXPECT_EQ(evaluationsAfterStopRequest, 0);
    // Only the blocking evaluation ran.
    EXPECT_EQ(Model.Evaluations, 1);
    for (std::int32_t r = 1; r <= 50; ++r) {
        EXPECT_TRUE(std::isnan(Value("Amplitude fit", r))) << r;
        EXPECT_TRUE(std::isnan(Value("Signal fit", r))) << r;
    }
    // The lambda still refers to the destroyed fit, so it is cleared before the model is used
    // again.
    Model.OnChiSqr = nullptr;
}

// ---------------------------------------------------------------------------
// Errors

TEST_F(FitThreadRun, ErrorsEndTheRunWithTheirMessage)
{
    struct TCase {
        const char* Name;
        std::function<void(TExpDecayModel&)> Break;
        std::string Message;
    };
    const TCase cases[] = {
        {"independent variable without a column", [](TExpDecayModel& m) { m.IndepVar()->SetInCol(nullptr); },
         "variable assignment has to be mvaValue or mvaColumn"},
        {"range stop below its start", [](TExpDecayModel& m) { FitParam(m.Amplitude(), true, 3, 4, 1, true); },
         "Assertion failure"},
        {"engine error", [](TExpDecayModel& m) {
             // Valid only because the fixture's Model is a TProbeModel; the engine error thrown on
             // the first evaluation becomes the run's message.
             auto* probe = static_cast<TProbeModel*>(&m);
             probe->OnChiSqr = [](std::int32_t) { throw EFittingError("Singular matrix in Gaussj"); };
         },
         "Singular matrix in Gaussj"},
        // Each of these used to run on, or end as if the user had cancelled.
        {"log spaced start values from 0", [](TExpDecayModel& m) { FitParam(m.Amplitude(), true, 3, 0, 4, true); },
         "Min and Max estimate of \"Amplitude\" must both be above 0 or both below 0 for log spacing"},
        {"start-value grid beyond its limit", [](TExpDecayModel& m) {
             // 5000 × 5000 = 25,000,000 start values, above the 10,000,000 limit.
             FitParam(m.Amplitude(), true, 5000, 1, 4, true);
             FitParam(m.Offset(), true, 5000, -1, 1, false);
         },
         "The Steps of the fitted vector parameters give more than 10000000 start values to try"},
        {"scalar start-value grid beyond its limit", [](TExpDecayModel& m) { FitParam(m.Tau(), false, 10000001, 1, 4, true); },
         "The Steps of the fitted scalar parameters give more than 10000000 start values to try"},
        {"row fit with every start value outside the bounds", [](TExpDecayModel& m) {
             // Every amplitude start (1 to 4) lies above this maximum, and the offset's single
             // start of 5 lies above its maximum of 1.
             m.Amplitude().GlobalMax = 0.5;
             FitParam(m.Offset(), true, 1, 5, 5, false);
             m.Offset().GlobalMax = 1;
         },
         "Row 1 could not be fitted: its start values lie outside the parameters' bounds"},
        {"scalar fit with every start value outside the bounds", [](TExpDecayModel& m) {
             // All three parameters are out of the row fit, so only the scalar fit meets its
             // out-of-bounds starts.
             FixParam(m.Amplitude(), 2.0);
             FitParam(m.Tau(), false, 1, 5, 5, false);
             m.Tau().GlobalMax = 1;
             FitParam(m.Offset(), false, 1, 5, 5, false);
             m.Offset().GlobalMax = 1;
         },
         "The scalar parameters could not be fitted: their start values lie outside the parameters' bounds"},
    };
    MakeDocument(DriftingRows(3, 2.0), {"Amplitude fit"}, true);
    for (const TCase& c : cases) {
        // The same Model serves every case, so each loop pass restores the settings that any case
        // changes before breaking it again.
        FitParam(Model.Amplitude(), true, 3, 1, 4, true);
        FixParam(Model.Offset(), 0.0);
        FixParam(Model.Tau(), 2.0);
        Model.Amplitude().GlobalMax = 1e6;
        Model.Offset().GlobalMax = 1e6;
        Model.Tau().GlobalMax = 1e6;
        Model.OnChiSqr = nullptr;
        c.Break(Model);
        TParamFitThread fit(Model, AllRows());
        // Applies each parameter's range as a fit constraint, which the out-of-bounds cases rely
        // on.
        fit.SetUseRangeAsFitConstraints(true);
        Listener listener;
        fit.SetListener(&listener);
        fit.Start();
        fit.WaitFor();
        EXPECT_FALSE(fit.Finished()) << c.Name;
        EXPECT_EQ(fit.ErrorMessage(), c.Message) << c.Name;
        EXPECT_EQ(listener.Calls, 1) << c.Name;
        EXPECT_EQ(listener.Message, c.Message) << c.Name;
        // No case writes row 1 before ending.
        EXPECT_TRUE(std::isnan(Value("Amplitude fit", 1))) << c.Name;
        // Links the columns again after a case such as the first one has unset one, so the next
        // case starts from a linked model.
        Model.FindInAndOutCols();
    }
}

// Undoing the addition of a column frees it; the model is not told.
TEST_F(FitThreadRun, StdDevColumnFreedByUndoIsNotReadByTheFit)
{
    MakeDocument(DriftingRows(4, 2.0), {"Amplitude fit"}, true);
    // Adds one column after the last, as an undoable operation.
    TAddCols add(Grid, 1, Grid.ColCount() + 1);
    ASSERT_TRUE(add.Execute());
    TDataColumn* sd = Grid.DataColumns().GetColumnByIndex(Grid.ColCount());
    sd->SetName("Signal StdDev");
    for (std::int32_t r = 1; r <= 4; ++r) sd->SetValueAsUnscaledDouble(r, 0.5);
    Model.FindInAndOutCols();
    // The model finds the new column by its name, "Signal StdDev".
    ASSERT_EQ(Model.Signal().StdDevCol(), sd);
    // Frees the column while the model still holds its pointer.
    ASSERT_TRUE(add.Undo());

    FitParam(Model.Amplitude(), true, 5, 0.5, 8, true);
    FitParam(Model.Offset(), true, 3, -1, 1, false);
    FixParam(Model.Tau(), 2.0);
    TParamFitThread fit(Model, AllRows());
    fit.Start();
    fit.WaitFor();
    EXPECT_TRUE(fit.Finished()) << fit.ErrorMessage();
    // After the fit the model no longer refers to the freed column, and the fit still recovers
    // each row's amplitude.
    EXPECT_EQ(Model.Signal().StdDevCol(), nullptr);
    EXPECT_EQ(Model.Signal().StdDevAssignment(), mvaNone);
    for (std::int32_t r = 1; r <= 4; ++r)
        EXPECT_NEAR(Value("Amplitude fit", r), Truth[static_cast<std::size_t>(r - 1)].Amplitude, 1e-3) << r;
}

// ---------------------------------------------------------------------------
// Progress display reading the running fit

TEST_F(FitThreadRun, PresenterPollsTheCounterWhileTheFitRuns)
{
    MakeDocument(DriftingRows(6, 1.5), {"Amplitude fit", "Signal fit"}, true);
    FitParam(Model.Amplitude(), true, 5, 1, 8, true);
    FitParam(Model.Tau(), false, 3, 0.5, 4, true);
    FixParam(Model.Offset(), 0.0);
    TParamFitThread fit(Model, AllRows());
    TFitProgressPresenter presenter(fit);
    // TDateTime counts days, so a 500 ms tick is 500 / 86,400,000 of a day.
    TDateTime now = 45000.0;
    const TDateTime tick = 500.0 / 86400000.0;
    // Started before the fit so that the first poll already has a start time.
    presenter.Start(now);
    fit.Start();
    std::uint64_t last = 0;
    int polls = 0;
    bool sawEstimate = false;
    // At least one poll even when a loaded machine lets the fit end first.
    do {
        now += tick;
        ASSERT_TRUE(presenter.Poll(now));
        ++polls;
        const std::uint64_t count = fit.ChiSqrCount();
        // The evaluation counter, read from another thread, never goes down.
        EXPECT_GE(count, last);
        last = count;
        // rfind at position 0 is a prefix test on the time-left text.
        sawEstimate = sawEstimate || presenter.EstimatedTimeText().rfind(TFitProgressPresenter::kTimeLeftPrefix, 0) == 0;
        (void)fit.GetFitInfo();
        std::this_thread::yield();
    } while (fit.Running());
    fit.WaitFor();
    presenter.FitEnded(fit.Finished());
    EXPECT_TRUE(fit.Finished()) << fit.ErrorMessage();
    EXPECT_EQ(presenter.Result(), TFitProgressResult::fprOK);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(fit.ChiSqrCount(), static_cast<std::uint64_t>(Model.Evaluations));
    // Refreshes the texts once more after the end, so the final count is shown.
    presenter.Tick();
    EXPECT_EQ(presenter.ChiSqrCountText(), "Number of ChiSqr calculations: " + std::to_string(Model.Evaluations));
    (void)sawEstimate;  // depends on how the two threads interleave
}

}  // namespace
}  // namespace kelvix::testing
