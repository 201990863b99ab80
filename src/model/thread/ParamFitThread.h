#pragma once
// Fits a model's parameters to document rows in a worker thread.
//
// Usage (the caller has called Model.InitializeForFit() and chosen the rows):
//
//     TParamFitRows rows{{1, true}, {2, false}, {3, false}};  // first one searches the grid
//     TParamFitThread fit(Model, rows);
//     fit.SetUseRangeAsFitConstraints(true);
//     fit.SetListener(&listener);          // optional: told on the worker thread when it ends
//     fit.Start();                         // or fit.Execute() to run on the calling thread
//     ... poll fit.ChiSqrCount() / EstimatedTotalChiSqrCount() (TFitProgressPresenter) ...
//     fit.Terminate();                     // on Cancel; the run ends with "Fit terminated"
//     fit.WaitFor();
//     if (fit.Finished()) use fit.ChiSqr(); else show fit.ErrorMessage();
//
// While the run lasts the worker alone touches the model and the document;
// other threads may read only ChiSqrCount, EstimatedTotalChiSqrCount,
// GetFitInfo, Running and Terminated. Finished, ErrorMessage and ChiSqr are
// final once WaitFor returned (or inside the listener's call).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/fitting/FitTypes.h"
#include "model/framework/CustomModel.h"

namespace kelvix {

class TCustomModelForm;
class TModelParam;
class TSimplex;

struct TParamFitRow {
    std::int32_t DataRow = 0;   // document row (from 1)
    bool DoGridSearch = false;  // search the start-value grid before fitting this row
};
using TParamFitRows = std::vector<TParamFitRow>;

struct TIndexedValue {
    int Index = 0;
    double Value = 0.0;
};
using TIndexedValues = std::vector<TIndexedValue>;

inline constexpr char kFitTerminated[] = "Fit terminated";

// What a progress display reads; the fit thread is one.
class IFitProgressSource {
public:
    virtual ~IFitProgressSource() = default;
    virtual std::uint64_t ChiSqrCount() const = 0;
    // -1 while too few simplex runs were measured.
    virtual std::int64_t EstimatedTotalChiSqrCount() const = 0;
    virtual void Terminate() = 0;
};

class TParamFitThread;

// Told once per run, on the thread that ran it, after the run has ended
// (finished, cancelled or failed). A window marshals it to its own thread.
class IFitThreadListener {
public:
    virtual ~IFitThreadListener() = default;
    virtual void FitThreadEnded(TParamFitThread& Thread) = 0;
};

// The start-value grid of one list of fitted parameters.
struct TFitGrid {
    std::vector<TDoubleArray> Values;  // per parameter, its start values
    std::vector<int> Bases;            // number of values per parameter
    std::vector<std::int64_t> Multipliers;
    std::int64_t Size = 0;             // product of the bases (1 for an empty list)

    // Value index per parameter of a linear grid index; the first parameter
    // varies fastest.
    std::vector<int> Indices(std::int64_t ArrayIndex) const;
};

// Builds the grid of the given fitted parameters (the vector ones, or the
// scalar ones). Raises, before building anything, when a parameter's start
// values cannot be computed or the grid would be too large.
TFitGrid BuildFitGrid(const std::vector<const TModelParam*>& Params, bool UseRangeAsFitConstraints, bool Vector = true);

// Statistics of the run, as a consistent snapshot.
struct TFitStatistics {
    int VectorParamCount = 0;
    int ScalarParamCount = 0;
    int RowCount = 0;
    int VectorRowsWithGridSearchCount = 0;
    std::int64_t VectorGridSize = 0;
    std::int64_t ScalarGridSize = 0;
    double AverageFullSimplexIterCount = 0;
    double AverageIncrSimplexIterCount = 0;
    double AverageScalarSimplexIterCount = 0;
    int SimplexFullRunCount = 0;
    int SimplexIncrRunCount = 0;
    int ScalarSimplexRunCount = 0;
};

class TParamFitThread : public IFitProgressSource {
public:
    TParamFitThread(TCustomModelForm& Model, TParamFitRows RowsToFit);
    // Asks a running worker to stop and waits for it.
    ~TParamFitThread() override;
    TParamFitThread(const TParamFitThread&) = delete;
    TParamFitThread& operator=(const TParamFitThread&) = delete;

    // Runs Execute on a new worker thread. Raises when one is running.
    void Start();
    // The run on the calling thread. Never raises: failures end up in
    // ErrorMessage.
    void Execute();
    void WaitFor();
    // Safe from any thread; checked between chi-square evaluations.
    void Terminate() override;
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
    bool Running() const { return FRunning.load(std::memory_order_acquire); }

    void SetListener(IFitThreadListener* Listener) { FListener = Listener; }
    bool UseRangeAsFitConstraints() const { return FUseRangeAsFitConstraints; }
    void SetUseRangeAsFitConstraints(bool Value) { FUseRangeAsFitConstraints = Value; }

    bool Finished() const { return FFinished.load(std::memory_order_acquire); }
    double ChiSqr() const { return FChiSqr; }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    TCustomModelForm& Model() const { return FModel; }
    const TParamFitRows& Rows() const { return FRows; }
    int GridsToFitCount() const { return FGridsToFitCount; }

    std::uint64_t ChiSqrCount() const override { return FChiSqrCount.load(std::memory_order_relaxed); }
    const std::atomic<std::uint64_t>& ChiSqrCounter() const { return FChiSqrCount; }
    std::int64_t EstimatedTotalChiSqrCount() const override;
    // Tab-separated: vector and scalar parameter counts, rows, rows with grid
    // search, vector and scalar grid sizes, grids refined, rounded mean
    // evaluations of full and of incremental row fits, evaluations.
    std::string GetFitInfo() const;
    TFitStatistics Statistics() const;

    // ---- the steps of a run, public for the model suites and benchmarks --
    // Sorts the fitted parameters and builds the grids and minimisers.
    void Prepare();
    const TFitGrid& VectorGrid() const { return FVectorGrid; }
    // The chi-square of every vector grid point of the last row that
    // searched the grid (by linear grid index); final once the run ended.
    const TDoubleArray& VectorGridChiSqrs() const { return FVectorGridChiSqrs; }
    const TFitGrid& ScalarGrid() const { return FScalarGrid; }
    // Indices into the model's included parameters.
    const std::vector<int>& VectorParamIndices() const { return FVectorParamIndices; }
    const std::vector<int>& ScalarParamIndices() const { return FScalarParamIndices; }
    const std::vector<int>& ScalarVectorParamIndices() const { return FScalarVectorParamIndices; }
    void SetVectorParamsFromGridArrayIndex(std::int64_t ArrayIndex);
    void SetScalarParamsFromGridArrayIndex(std::int64_t ArrayIndex);
    // The row fitted next (index into Rows) and its set-up.
    void SetCurrentRow(int RowIndex)
    {
        FCurrentDataRow = FRows.at(static_cast<std::size_t>(RowIndex)).DataRow;
        FCurrentRow = RowIndex;
    }
    void SetupRow(int RowIndex);
    // The objective of a row fit: Params holds every included parameter.
    // Runs millions of times per fit, so it lives here to be inlined.
    double RowObjective(const TDoubleArray& Params, bool& Stop)
    {
        if (Terminated()) {
            Stop = true;
            return 0.0;
        }
        double* const* values = FInclValues.data();
        for (std::size_t i = 0, n = FInclValues.size(); i < n; ++i) *values[i] = Params[i];
        const double chiSqr = FModel.GetChiSqr(DataRow());
        CountEvaluation();
        return chiSqr;
    }

private:
    void Run();
    bool FitNothing();
    bool FitAllRows(bool WriteResults, double& Total);
    bool GridSearchRow(int RowIndex);
    bool FitRow(bool Full, double& RowChiSqr);
    bool ScalarFit();
    bool FinalPass();
    double ScalarObjective(const TDoubleArray& Params, bool& Stop);
    void CopyInValuesTo(TDoubleArray& Values) const;
    void CopyToInValues(const TDoubleArray& Values);
    void CountEvaluation() { FChiSqrCount.store(FChiSqrCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void AddRun(double& Average, int& Count, long long Evaluations);
    void SetConstraints(TSimplex& Simplex) const;
    static std::vector<int> BestGridPoints(const TDoubleArray& ChiSqrs, int Count);
    void SetParamsFromGrid(const TFitGrid& Grid, const std::vector<int>& Indices, std::int64_t ArrayIndex);
    // The objective runs millions of times: the document row is kept at hand.
    std::int32_t DataRow() const { return FCurrentDataRow; }

    std::atomic<bool> FFinished{false};
    TCustomModelForm& FModel;
    bool FUseRangeAsFitConstraints = false;
    double FChiSqr = 0.0;
    std::atomic<std::uint64_t> FChiSqrCount{0};
    int FCurrentRow = 0;
    std::int32_t FCurrentDataRow = 0;
    TParamFitRows FRows;
    std::unique_ptr<TSimplex> FVectorSimplex;
    std::unique_ptr<TSimplex> FScalarSimplex;

    std::vector<TModelParam*> FInclParams;  // the model's included parameters, cached per run
    std::vector<double*> FInclValues;       // their InValue fields, for the objective
    std::vector<int> FVectorParamIndices;
    std::vector<int> FScalarParamIndices;
    std::vector<int> FScalarVectorParamIndices;
    TDoubleArray FAllParamInValuesForVectorFit;
    TDoubleArray FAllParamInValuesForScalarFit;

    TFitGrid FVectorGrid;
    TDoubleArray FVectorGridChiSqrs;
    TDoubleArray FMinVectorGridChiSqrParams;
    double FMinVectorGridChiSqr = 0.0;
    double FPreviousRowChiSqr = 0.0;
    TFitGrid FScalarGrid;
    TDoubleArray FScalarGridChiSqrs;
    TDoubleArray FMinScalarGridChiSqrParams;
    double FMinScalarGridChiSqr = 0.0;

    std::string FErrorMessage;
    // Read by the progress display from another thread.
    mutable std::mutex FStatsLock;
    TFitStatistics FStats;
    const int FGridsToFitCount = 4;

    IFitThreadListener* FListener = nullptr;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FRunning{false};
    std::thread FWorker;
};

}  // namespace kelvix
