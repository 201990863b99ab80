/*
 * Fits the included model parameters over a list of rows. Prepare splits the fitted parameters
 * into vector ones (one value per row) and scalar ones (shared by all rows), and builds a
 * start-value grid and a bounded simplex for each kind. Run takes one of three paths. With nothing
 * to fit it only calculates values. With vector parameters alone, each row is fitted by an
 * optional grid search and then a simplex, seeded by the previous row. With scalar parameters, an
 * outer grid search and simplex call an objective that sums or refits every row, and a final pass
 * writes the results. Statistics are shared with the progress display under FStatsLock, and
 * FTerminated is polled between steps and by the simplex.
 */
#include "model/thread/ParamFitThread.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "model/fitting/Simplex.h"
#include "model/framework/CustomModel.h"
#include "model/variables/ModelVariables.h"

namespace kelvix {

namespace {

// Stands for "no chi-square yet", so any real value compares lower.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Without a stop request the simplex fails only when none of its vertices
// lay within the constraints.
std::string RowFitFailedMessage(std::int32_t DataRow)
{
    // DataRow is the row number in the data, not the index in the fit's row list.
    return "Row " + std::to_string(DataRow) + " could not be fitted: its start values lie outside the parameters' bounds";
}

// Means are shown and used like the rest of the program rounds: half to even.
std::int64_t RoundMean(double Value) { return static_cast<std::int64_t>(std::nearbyint(Value)); }

}  // namespace

// ---------------------------------------------------------------------------
// Start-value grid

std::vector<int> TFitGrid::Indices(std::int64_t ArrayIndex) const
{
    KX_ASSERT(ArrayIndex >= 0 && ArrayIndex < Size, "Grid index out of range");
    // Decodes a mixed-radix number, with the last parameter most significant. Bases {3, 4} give
    // multipliers {1, 3}, so index 7 → idx[1] = 7 / 3 = 2, remainder 1 → idx[0] = 1.
    std::vector<int> idx(Bases.size(), 0);
    for (std::size_t i = Bases.size(); i-- > 0;) {
        idx[i] = static_cast<int>(ArrayIndex / Multipliers[i]);
        ArrayIndex -= idx[i] * Multipliers[i];
    }
    return idx;
}

TFitGrid BuildFitGrid(const std::vector<const TModelParam*>& Params, bool UseRangeAsFitConstraints, bool Vector)
{
    // Refused before anything is allocated or computed.
    for (const TModelParam* p : Params) {
        // Every parameter's start values and the grid size are checked before anything is
        // allocated, so an oversized grid is refused rather than built.
        const std::string error = StartValuesError(*p);
        if (!error.empty()) throw Exception(error);
    }
    const std::string sizeError = FitGridSizeError(Params, Vector);
    if (!sizeError.empty()) throw Exception(sizeError);

    TFitGrid grid;
    for (const TModelParam* p : Params) {
        TDoubleArray v;
        if (!p->UseRange()) {
            // Without a range a parameter has one grid value: Start when it is fitted, otherwise
            // its current InValue.
            v.push_back(p->Fit ? p->Start : p->InValue);
        } else {
            const int n = p->Steps;
            const double start = p->Start;
            const double stop = p->Stop;
            v.assign(static_cast<std::size_t>(n), 0.0);
            v.front() = start;
            double d;
            if (p->Log) {
                // Log spacing uses a constant ratio: Start 1, Stop 100 and Steps 3 give d = 10 and
                // the values 1, 10, 100.
                d = std::pow(stop / start, 1.0 / (n - 1));
                for (std::size_t j = 1; j + 1 < v.size(); ++j) v[j] = v[j - 1] * d;
            } else {
                // Linear spacing: Start 0, Stop 10 and Steps 3 give d = 5 and the values 0, 5, 10.
                d = (stop - start) / (n - 1);
                for (std::size_t j = 1; j + 1 < v.size(); ++j) v[j] = start + static_cast<double>(j) * d;
            }
            // The last value is set to Stop exactly rather than accumulated, so rounding cannot
            // move it.
            v.back() = stop;
            if (UseRangeAsFitConstraints) {
                // Both ends are computed from the unmoved neighbours (they
                // coincide when there are only two values).
                const double second = v[1];
                const double beforeLast = v[v.size() - 2];
                // Moves both ends 10 % toward their neighbours so that no start lies on a
                // constraint bound: 0, 5, 10 becomes 0.5, 5, 9.5.
                v.front() = start + 0.1 * (second - start);
                v.back() = stop - 0.1 * (stop - beforeLast);
            }
            // A start of exactly 0 gives the simplex no scale to step from.
            if (v.front() == 0.0) v.front() = d / n / 100.0;
            if (v.back() == 0.0) v.back() = -d / n / 100.0;
        }
        grid.Bases.push_back(static_cast<int>(v.size()));
        grid.Values.push_back(std::move(v));
    }
    grid.Multipliers.assign(grid.Bases.size(), 1);
    // Each multiplier is the product of the bases before it, which matches the decoding in
    // Indices.
    for (std::size_t i = 1; i < grid.Bases.size(); ++i) grid.Multipliers[i] = grid.Multipliers[i - 1] * grid.Bases[i - 1];
    // The grid size is the product of the bases; with no parameters it is 0, so no grid loop runs.
    grid.Size = grid.Bases.empty() ? 0 : 1;
    for (int b : grid.Bases) grid.Size *= b;
    return grid;
}

// ---------------------------------------------------------------------------
// Thread

TParamFitThread::TParamFitThread(TCustomModelForm& Model, TParamFitRows RowsToFit)
    : FModel(Model), FRows(std::move(RowsToFit))
{
}

TParamFitThread::~TParamFitThread()
{
    // Stops the worker and joins it before the members it uses are destroyed.
    Terminate();
    WaitFor();
}

void TParamFitThread::Start()
{
    KX_ASSERT(!Running(), "The fit is already running");
    // Joins a worker that has already ended; assigning to a std::thread that is still joinable
    // would call std::terminate.
    WaitFor();
    FTerminated.store(false);
    // FRunning is set before the thread exists, so Running() is true as soon as Start returns.
    FRunning.store(true, std::memory_order_release);
    FWorker = std::thread([this] { Execute(); });
}

void TParamFitThread::WaitFor()
{
    // Joining from the worker itself is skipped; a thread cannot join itself.
    if (FWorker.joinable() && FWorker.get_id() != std::this_thread::get_id()) FWorker.join();
}

void TParamFitThread::Terminate() { FTerminated.store(true); }

void TParamFitThread::Execute()
{
    // Execute is also called directly on the calling thread, so it sets its own flags.
    FRunning.store(true, std::memory_order_release);
    FFinished.store(false, std::memory_order_release);
    FErrorMessage.clear();
    try {
        Run();
    } catch (const std::exception& e) {
        FErrorMessage = e.what();
        // An exception ends the fit with its text as the message and Finished false; the listener
        // still hears of it before FRunning drops.
        FFinished.store(false, std::memory_order_release);
    }
    if (FListener != nullptr) FListener->FitThreadEnded(*this);
    FRunning.store(false, std::memory_order_release);
}

void TParamFitThread::Run()
{
    FChiSqr = 0.0;
    Prepare();
    bool ok;
    // Three paths: nothing fitted, vector parameters only, or scalar parameters (with or without
    // vector ones).
    if (FVectorParamIndices.empty() && FScalarParamIndices.empty()) {
        ok = FitNothing();
    } else if (FScalarParamIndices.empty()) {
        double total = 0.0;
        ok = FitAllRows(true, total);
        if (ok) FChiSqr = total;
    } else {
        ok = ScalarFit() && FinalPass();
    }
    if (!ok) {
        // A cancelled or failed path leaves Finished false with kFitTerminated as the message.
        FErrorMessage = kFitTerminated;
        return;
    }
    FFinished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Preparation

void TParamFitThread::Prepare()
{
    FChiSqrCount.store(0);
    FModel.UnbindStaleColumns();
    FInclParams.assign(FModel.Params().begin(), FModel.Params().end());
    FInclValues.clear();
    // Addresses of each InValue, in the same order as FInclParams.
    for (TModelParam* p : FInclParams) FInclValues.push_back(&p->InValue);
    FVectorParamIndices.clear();
    FScalarParamIndices.clear();
    FScalarVectorParamIndices.clear();
    for (std::size_t i = 0; i < FInclParams.size(); ++i) {
        const TModelParam& p = *FInclParams[i];
        if (!p.Fit) continue;
        const int index = static_cast<int>(i);
        // Unfitted parameters appear in neither index list; they only receive column input in
        // SetupRow.
        if (p.Vctr()) {
            FVectorParamIndices.push_back(index);
        } else {
            FScalarParamIndices.push_back(index);
            // Scalar parameters with an output column are written to every row alongside the
            // vector ones.
            if (p.OutAssignment() == mvaColumn) FScalarVectorParamIndices.push_back(index);
        }
    }
    // The work arrays span every included parameter, indexed like FInclParams.
    FAllParamInValuesForVectorFit.assign(FInclParams.size(), 0.0);
    FAllParamInValuesForScalarFit.assign(FInclParams.size(), 0.0);

    auto paramsOf = [this](const std::vector<int>& Indices) {
        std::vector<const TModelParam*> list;
        for (int i : Indices) list.push_back(FInclParams[static_cast<std::size_t>(i)]);
        return list;
    };
    FVectorGrid = TFitGrid{};
    FScalarGrid = TFitGrid{};
    if (!FVectorParamIndices.empty()) {
        FVectorGrid = BuildFitGrid(paramsOf(FVectorParamIndices), FUseRangeAsFitConstraints, true);
        // The simplex objects are created once and reused on later runs.
        if (!FVectorSimplex) FVectorSimplex = std::make_unique<TSimplex>();
        SetConstraints(*FVectorSimplex);
    }
    if (!FScalarParamIndices.empty()) {
        FScalarGrid = BuildFitGrid(paramsOf(FScalarParamIndices), FUseRangeAsFitConstraints, false);
        if (!FScalarSimplex) FScalarSimplex = std::make_unique<TSimplex>();
        SetConstraints(*FScalarSimplex);
    }
    FMinVectorGridChiSqrParams.assign(FVectorParamIndices.size(), 0.0);
    FMinScalarGridChiSqrParams.assign(FScalarParamIndices.size(), 0.0);
    FMinVectorGridChiSqr = kMaxDouble;
    FMinScalarGridChiSqr = kMaxDouble;
    FPreviousRowChiSqr = kMaxDouble;

    TFitStatistics stats;
    stats.VectorParamCount = static_cast<int>(FVectorParamIndices.size());
    stats.ScalarParamCount = static_cast<int>(FScalarParamIndices.size());
    stats.RowCount = static_cast<int>(FRows.size());
    stats.VectorRowsWithGridSearchCount = static_cast<int>(
        std::count_if(FRows.begin(), FRows.end(), [](const TParamFitRow& r) { return r.DoGridSearch; }));
    stats.VectorGridSize = FVectorGrid.Size;
    stats.ScalarGridSize = FScalarGrid.Size;
    // The progress thread reads FStats, so it is replaced under the lock in one step.
    std::lock_guard<std::mutex> lock(FStatsLock);
    FStats = stats;
}

void TParamFitThread::SetConstraints(TSimplex& Simplex) const
{
    // One entry per included parameter; only the entries of fitted parameters are filled in.
    TSimpConstraints constraints(FInclParams.size());
    for (std::size_t i = 0; i < FInclParams.size(); ++i) {
        const TModelParam& p = *FInclParams[i];
        if (!p.Fit) continue;
        TSimpConstraint& c = constraints[i];
        c.UseConstraint = true;
        c.LowerBound = p.GlobalMin;
        c.UpperBound = p.GlobalMax;
        // Range-as-constraints narrows the bounds to Start..Stop, clipped to the global bounds.
        if (FUseRangeAsFitConstraints && p.UseRange()) {
            if (p.Stop < p.Start) throw EAssertionFailed("Assertion failure");
            c.LowerBound = std::max(p.Start, p.GlobalMin);
            c.UpperBound = std::min(p.Stop, p.GlobalMax);
        }
    }
    Simplex.SetUseConstraints(true);
    Simplex.SetConstraints(constraints);
    // The simplex polls FTerminated, so Terminate also interrupts a simplex run that is in
    // progress.
    Simplex.SetStopRequest(&FTerminated);
}

void TParamFitThread::SetParamsFromGrid(const TFitGrid& Grid, const std::vector<int>& Indices, std::int64_t ArrayIndex)
{
    // The index is decoded once; parameter i then takes its own grid value.
    const std::vector<int> idx = Grid.Indices(ArrayIndex);
    for (std::size_t i = 0; i < Indices.size(); ++i)
        FInclParams[static_cast<std::size_t>(Indices[i])]->InValue = Grid.Values[i][static_cast<std::size_t>(idx[i])];
}

void TParamFitThread::SetVectorParamsFromGridArrayIndex(std::int64_t ArrayIndex)
{
    SetParamsFromGrid(FVectorGrid, FVectorParamIndices, ArrayIndex);
}

void TParamFitThread::SetScalarParamsFromGridArrayIndex(std::int64_t ArrayIndex)
{
    SetParamsFromGrid(FScalarGrid, FScalarParamIndices, ArrayIndex);
}

// ---------------------------------------------------------------------------
// Rows

void TParamFitThread::SetupRow(int RowIndex)
{
    const std::int32_t row = FRows.at(static_cast<std::size_t>(RowIndex)).DataRow;
    for (TModelParam* p : FInclParams) {
        if (p->Fit) {
            // On every row after the first, vector parameters start from the last good fit, which
            // FitRow set on the previous row.
            if (p->Vctr() && RowIndex > 0) p->InValue = p->LastGoodFitValue;
        } else if (p->InAssignment() == mvaColumn) {
            // Unfitted parameters bound to an input column take that row's value.
            p->InValue = p->InCol()->GetValueAsUnscaledDouble(row);
        }
    }
}

void TParamFitThread::CopyInValuesTo(TDoubleArray& Values) const
{
    for (std::size_t i = 0; i < FInclParams.size(); ++i) Values[i] = FInclParams[i]->InValue;
}

void TParamFitThread::CopyToInValues(const TDoubleArray& Values)
{
    for (std::size_t i = 0; i < FInclParams.size(); ++i) FInclParams[i]->InValue = Values[i];
}

void TParamFitThread::AddRun(double& Average, int& Count, long long Evaluations)
{
    std::lock_guard<std::mutex> lock(FStatsLock);
    // A running mean: an average of 10 over 2 runs plus a run of 16 gives (20 + 16) / 3 = 12.
    Average = (Average * Count + static_cast<double>(Evaluations)) / (Count + 1);
    ++Count;
}

bool TParamFitThread::FitRow(bool Full, double& RowChiSqr)
{
    CopyInValuesTo(FAllParamInValuesForVectorFit);
    // The simplex receives all included values together with the indices it may vary.
    FVectorSimplex->Fit(FAllParamInValuesForVectorFit, FVectorParamIndices,
                        [this](const TDoubleArray& Params, bool& Stop) { return RowObjective(Params, Stop); });
    CopyToInValues(FAllParamInValuesForVectorFit);
    // Every included parameter's value is recorded as the seed for the next row.
    for (TModelParam* p : FInclParams) p->LastGoodFitValue = p->InValue;
    if (Full)
        AddRun(FStats.AverageFullSimplexIterCount, FStats.SimplexFullRunCount, FVectorSimplex->FuncCallCount());
    else
        AddRun(FStats.AverageIncrSimplexIterCount, FStats.SimplexIncrRunCount, FVectorSimplex->FuncCallCount());
    RowChiSqr = FVectorSimplex->ChiSqr();
    // The chi-square is returned even when the run did not converge; the caller decides what to
    // do.
    return FVectorSimplex->Convergence();
}

std::vector<int> TParamFitThread::BestGridPoints(const TDoubleArray& ChiSqrs, int Count)
{
    std::vector<int> order(ChiSqrs.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps grid order on ties. Chi-squares {3, 1, 2} with Count 2 give {1, 2}; a
    // negative Count gives none.
    std::stable_sort(order.begin(), order.end(), [&ChiSqrs](int a, int b) {
        return ChiSqrs[static_cast<std::size_t>(a)] < ChiSqrs[static_cast<std::size_t>(b)];
    });
    order.resize(std::min(order.size(), static_cast<std::size_t>(std::max(Count, 0))));
    return order;
}

bool TParamFitThread::GridSearchRow(int RowIndex)
{
    // For row 0 any refined point is recorded; later rows record only a point that beats the
    // previous row's chi-square.
    double threshold = RowIndex == 0 ? kMaxDouble : FPreviousRowChiSqr;
    const std::int32_t row = DataRow();
    FVectorGridChiSqrs.assign(static_cast<std::size_t>(FVectorGrid.Size), 0.0);
    for (std::int64_t k = 0; k < FVectorGrid.Size; ++k) {
        if (Terminated()) return false;
        SetVectorParamsFromGridArrayIndex(k);
        FVectorGridChiSqrs[static_cast<std::size_t>(k)] = FModel.GetChiSqr(row);
        // Each model call is counted for the progress display.
        CountEvaluation();
    }
    const std::vector<int> best = BestGridPoints(FVectorGridChiSqrs, FGridsToFitCount);
    // When no refined point beats the previous row, this row's own best
    // refined point is the start: values of another row, or none at all,
    // would be a worse guess.
    bool recorded = false;
    double bestRefined = kMaxDouble;
    TDoubleArray bestRefinedParams(FVectorParamIndices.size(), 0.0);
    // The best raw grid point is the fallback when no refinement yields a chi-square below the
    // largest double.
    SetVectorParamsFromGridArrayIndex(best.front());
    for (std::size_t i = 0; i < FVectorParamIndices.size(); ++i)
        bestRefinedParams[i] = FInclParams[static_cast<std::size_t>(FVectorParamIndices[i])]->InValue;
    for (int k : best) {
        if (Terminated()) return false;
        SetVectorParamsFromGridArrayIndex(k);
        double chiSqr = 0.0;
        // Convergence is not checked here; the FitRow that follows the grid search decides.
        FitRow(true, chiSqr);
        if (Terminated()) return false;
        TDoubleArray values(FVectorParamIndices.size());
        for (std::size_t i = 0; i < FVectorParamIndices.size(); ++i)
            values[i] = FInclParams[static_cast<std::size_t>(FVectorParamIndices[i])]->InValue;
        if (chiSqr < threshold) {
            threshold = chiSqr;
            FMinVectorGridChiSqr = chiSqr;
            FMinVectorGridChiSqrParams = values;
            recorded = true;
        }
        if (chiSqr < bestRefined) {
            bestRefined = chiSqr;
            bestRefinedParams = values;
        }
    }
    // This becomes the start of the row's final FitRow in FitAllRows.
    const TDoubleArray& start = recorded ? FMinVectorGridChiSqrParams : bestRefinedParams;
    for (std::size_t i = 0; i < FVectorParamIndices.size(); ++i)
        FInclParams[static_cast<std::size_t>(FVectorParamIndices[i])]->InValue = start[i];
    return true;
}

bool TParamFitThread::FitAllRows(bool WriteResults, double& Total)
{
    Total = 0.0;
    for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
        if (Terminated()) return false;
        // SetCurrentRow comes before SetupRow, since DataRow reads the current row.
        SetCurrentRow(i);
        SetupRow(i);
        const bool full = FRows[static_cast<std::size_t>(i)].DoGridSearch;
        if (full && !GridSearchRow(i)) return false;
        double chiSqr = 0.0;
        // A failed row is only a cancel when Terminate was requested; otherwise the whole fit is
        // aborted with an error.
        if (!FitRow(full, chiSqr)) {
            if (Terminated()) return false;
            // Not the user's Cancel: say what went wrong, and where.
            throw EFittingError(RowFitFailedMessage(DataRow()));
        }
        // This feeds the next row's grid threshold.
        FPreviousRowChiSqr = chiSqr;
        Total += chiSqr;
        // When called as the scalar objective, rows are fitted but nothing is written.
        if (!WriteResults) continue;
        const std::int32_t row = DataRow();
        auto write = [this, row](const std::vector<int>& Indices) {
            for (int index : Indices) {
                TModelParam& p = *FInclParams[static_cast<std::size_t>(index)];
                if (p.OutAssignment() == mvaColumn) p.OutCol()->SetValueAsUnscaledDouble(row, p.InValue);
            }
        };
        write(FVectorParamIndices);
        write(FScalarVectorParamIndices);
        // Theoretical values are calculated after the parameters are final, then written with the
        // row's chi-square.
        FModel.CalculateTheoreticalVarValues(row);
        FModel.SetCalcVarValuesToColumns(row);
        FModel.SetChiSqrToColumn(row, chiSqr);
    }
    return true;
}

bool TParamFitThread::FitNothing()
{
    for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
        if (Terminated()) return false;
        SetCurrentRow(i);
        SetupRow(i);
        FModel.CalculateTheoreticalVarValues(DataRow());
        FModel.SetCalcVarValuesToColumns(DataRow());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scalar fit

double TParamFitThread::ScalarObjective(const TDoubleArray& Params, bool& Stop)
{
    if (Terminated()) {
        Stop = true;
        return 0.0;
    }
    CopyToInValues(Params);
    // Without vector parameters one objective call sums the rows with the parameters fixed;
    // otherwise every call refits all rows' vector parameters.
    if (FVectorParamIndices.empty()) {
        double sum = 0.0;
        for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
            if (Terminated()) {
                Stop = true;
                return sum;
            }
            SetCurrentRow(i);
            SetupRow(i);
            sum += FModel.GetChiSqr(DataRow());
            CountEvaluation();
        }
        return sum;
    }
    double total = 0.0;
    // FitAllRows returns false on a cancel; an EFittingError thrown by a row passes through the
    // simplex up to Execute.
    if (!FitAllRows(false, total)) Stop = true;
    return total;
}

bool TParamFitThread::ScalarFit()
{
    double best = kMaxDouble;
    FScalarGridChiSqrs.assign(static_cast<std::size_t>(FScalarGrid.Size), 0.0);
    for (std::int64_t k = 0; k < FScalarGrid.Size; ++k) {
        if (Terminated()) return false;
        SetScalarParamsFromGridArrayIndex(k);
        CopyInValuesTo(FAllParamInValuesForScalarFit);
        bool stop = false;
        // Every scalar grid point is scored by one full objective call before any simplex runs.
        FScalarGridChiSqrs[static_cast<std::size_t>(k)] = ScalarObjective(FAllParamInValuesForScalarFit, stop);
        if (stop) return false;
    }
    bool recorded = false;
    bool infeasible = false;
    // Only the FGridsToFitCount best grid points are refined.
    for (int k : BestGridPoints(FScalarGridChiSqrs, FGridsToFitCount)) {
        if (Terminated()) return false;
        SetScalarParamsFromGridArrayIndex(k);
        CopyInValuesTo(FAllParamInValuesForScalarFit);
        FScalarSimplex->Fit(FAllParamInValuesForScalarFit, FScalarParamIndices,
                            [this](const TDoubleArray& Params, bool& Stop) { return ScalarObjective(Params, Stop); });
        AddRun(FStats.AverageScalarSimplexIterCount, FStats.ScalarSimplexRunCount, FScalarSimplex->FuncCallCount());
        // A simplex that stopped on request ends the fit like a cancel.
        if (Terminated() || FScalarSimplex->Stop()) return false;
        infeasible = infeasible || !FScalarSimplex->Convergence();
        for (int index : FScalarParamIndices)
            FInclParams[static_cast<std::size_t>(index)]->InValue = FAllParamInValuesForScalarFit[static_cast<std::size_t>(index)];
        if (FScalarSimplex->ChiSqr() < best) {
            best = FScalarSimplex->ChiSqr();
            for (std::size_t i = 0; i < FScalarParamIndices.size(); ++i)
                FMinScalarGridChiSqrParams[i] = FAllParamInValuesForScalarFit[static_cast<std::size_t>(FScalarParamIndices[i])];
            recorded = true;
        }
    }
    // Not a result: the total would be the largest double.
    if (!recorded && infeasible)
        throw EFittingError("The scalar parameters could not be fitted: their start values lie outside the parameters' bounds");
    FMinScalarGridChiSqr = best;
    // When nothing was recorded, the values of the last refinement stay in place.
    if (recorded)
        for (std::size_t i = 0; i < FScalarParamIndices.size(); ++i)
            FInclParams[static_cast<std::size_t>(FScalarParamIndices[i])]->InValue = FMinScalarGridChiSqrParams[i];
    return true;
}

bool TParamFitThread::FinalPass()
{
    // With vector parameters, every row is refitted once more with the best scalar values, and the
    // results are written.
    if (!FVectorParamIndices.empty()) {
        double total = 0.0;
        if (!FitAllRows(true, total)) return false;
        FChiSqr = total;
        return true;
    }
    for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
        if (Terminated()) return false;
        SetCurrentRow(i);
        SetupRow(i);
        const std::int32_t row = DataRow();
        FModel.CalculateTheoreticalVarValues(row);
        FModel.SetCalcVarValuesToColumns(row);
        FModel.SetCalcParamValuesToColumns(row);
    }
    // With scalar parameters only, the total chi-square is the best one the scalar search found.
    FChiSqr = FMinScalarGridChiSqr;
    return true;
}

// ---------------------------------------------------------------------------
// Statistics

TFitStatistics TParamFitThread::Statistics() const
{
    std::lock_guard<std::mutex> lock(FStatsLock);
    return FStats;
}

std::int64_t TParamFitThread::EstimatedTotalChiSqrCount() const
{
    const TFitStatistics s = Statistics();
    const bool hasVector = s.VectorParamCount > 0;
    const bool hasScalar = s.ScalarParamCount > 0;
    // -1 means no estimate yet, which the progress display shows as still measuring.
    if (!hasVector && !hasScalar) return -1;
    const std::int64_t R = s.RowCount;
    const std::int64_t G = s.VectorRowsWithGridSearchCount;
    // At least 3 runs of each kind are required before the averages are used; incremental runs are
    // needed only when some rows skip the grid search (R > G).
    if (hasVector && (s.SimplexFullRunCount < 3 || (R > G && s.SimplexIncrRunCount < 3))) return -1;
    if (hasScalar && s.ScalarSimplexRunCount < 3) return -1;
    const std::int64_t Vg = s.VectorGridSize;
    const std::int64_t Sg = s.ScalarGridSize;
    const std::int64_t Nv = std::min<std::int64_t>(4, Vg);
    const std::int64_t Ns = std::min<std::int64_t>(4, Sg);
    const std::int64_t Af = RoundMean(s.AverageFullSimplexIterCount);
    const std::int64_t Ai = RoundMean(s.AverageIncrSimplexIterCount);
    const std::int64_t As = RoundMean(s.AverageScalarSimplexIterCount);
    // Grid calls, plus Nv refined points and the row's own fit per grid row, plus the incremental
    // rows. Vg 25, G 1, R 10, Af 40 and Ai 15 give 25 + 5 × 40 + 9 × 15 = 360.
    if (!hasScalar) return Vg * G + (Nv + 1) * G * Af + (R - G) * Ai;
    if (hasVector) {
        const std::int64_t A = Vg * G + (Nv + 1) * G * Af + (R - G) * Ai;
        // Each scalar evaluation costs a full vector pass A. With A = 360, Sg = 9, Ns = 4 and As =
        // 30 this gives 9 × 360 + 5 × 30 × 360 = 57240.
        return Sg * A + (Ns + 1) * As * A;
    }
    // Scalar parameters alone: one objective call costs one pass over the rows.
    return R * Sg + (Ns + 1) * As * R;
}

std::string TParamFitThread::GetFitInfo() const
{
    const TFitStatistics s = Statistics();
    const std::string tab = "\t";
    // Ten tab-separated fields: the counts, the grid sizes, FGridsToFitCount, the two rounded
    // vector averages and the evaluation count so far.
    return std::to_string(s.VectorParamCount) + tab + std::to_string(s.ScalarParamCount) + tab +
           std::to_string(s.RowCount) + tab + std::to_string(s.VectorRowsWithGridSearchCount) + tab +
           std::to_string(s.VectorGridSize) + tab + std::to_string(s.ScalarGridSize) + tab +
           std::to_string(FGridsToFitCount) + tab + std::to_string(RoundMean(s.AverageFullSimplexIterCount)) + tab +
           std::to_string(RoundMean(s.AverageIncrSimplexIterCount)) + tab + std::to_string(ChiSqrCount());
}

}  // namespace kelvix
