#pragma once
// Downhill simplex (Nelder-Mead) minimiser with optional box constraints.
//
// A model fit calls the objective millions of times: once a run has sized
// its work arrays, the minimisation itself allocates nothing.

#include <atomic>
#include <functional>

#include "model/fitting/FitTypes.h"

namespace kelvix {

struct TSimpConstraint {
    bool UseConstraint = false;
    double LowerBound = 0.0;
    double UpperBound = 0.0;
};
using TSimpConstraints = std::vector<TSimpConstraint>;

// The objective: setting Stop aborts the minimisation after this call.
using TSimpFunc = double (*)(const TDoubleArray& Params, bool& Stop);
using TSimpFuncOfObject = std::function<double(const TDoubleArray& Params, bool& Stop)>;

class TSimplex {
public:
    TSimplex();

    void SetConstraints(const TSimpConstraints& Constraints);
    const TSimpConstraints& Constraints() const { return FAllConstraints; }

    // Params is a trial vector of the fitted parameters, in fit order.
    bool ParamsWithinConstraints(const TDoubleArray& Params) const;

    // Varies the entries ParamsToFit of Guess; Func always sees the full
    // vector. Guess is left alone when the run is stopped, or when no vertex
    // was ever within the constraints.
    void Fit(TDoubleArray& Guess, const TIntegerArray& ParamsToFit, const TSimpFuncOfObject& Func);
    // The same from a given simplex: n+1 rows of the n fitted parameters.
    void Fit(TDoubleArray& Guess, const TDoubleMatrix& SimpVertices, const TIntegerArray& ParamsToFit, const TSimpFuncOfObject& Func);
    // Varies every entry of Guess; Constraints, when used, cover all of them.
    void Fit(TDoubleArray& Guess, TSimpFunc Func);

    // Checked after every evaluation besides Stop; the caller owns the flag
    // and may set it from another thread. nullptr switches it off.
    void SetStopRequest(const std::atomic<bool>* Flag) { FStopRequest = Flag; }

    double VerticesDelta() const { return FVerticesDelta; }
    void SetVerticesDelta(double Value) { FVerticesDelta = Value; }
    double Alpha() const { return Falpha; }
    void SetAlpha(double Value) { Falpha = Value; }
    double Beta() const { return Fbeta; }
    void SetBeta(double Value) { Fbeta = Value; }
    double Gamma() const { return Fgamma; }
    void SetGamma(double Value) { Fgamma = Value; }
    int ParamsToFitCount() const { return FParamsToFitCount; }
    void SetParamsToFitCount(int Value);
    double ChiSqr() const { return FChiSqr; }
    double FitTol() const { return FFitTol; }
    void SetFitTol(double Value) { FFitTol = Value; }
    int IterCount() const { return FIterCount; }
    long long FuncCallCount() const { return FFuncCallCount; }
    int IterMaxCount() const { return FIterMax; }
    void SetIterMaxCount(int Value) { FIterMax = Value; }
    bool UseConstraints() const { return FUseConstraints; }
    void SetUseConstraints(bool Value);
    bool Stop() const { return FStop; }
    void SetStop(bool Value) { FStop = Value; }
    bool Convergence() const { return FConvergence; }

    // The simplex as the last run left it (empty after a run from a given one).
    const TDoubleMatrix& Vertices() const { return FVertices; }

private:
    void PrepareSubset(const TDoubleArray& Guess, const TIntegerArray& ParamsToFit);
    void BuildStartSimplex(const TDoubleArray& Guess);
    void Minimise(TDoubleArray& Result);
    double Evaluate(const TDoubleArray& Params);
    double Penalty(double Factor);
    bool StopRequested();
    void ReplaceWorst(int ihi, const TDoubleArray& Point, double Value);
    void FinishSubset(TDoubleArray* Guess);

    bool FConvergence = false;
    double Falpha = 1.0;
    double Fbeta = 0.5;
    double Fgamma = 2.0;
    double FVerticesDelta = 0.001;
    double FChiSqr = 0.0;
    int FIterMax = 500;
    int FIterCount = 0;
    long long FFuncCallCount = 0;
    double FFitTol = 0.0001;
    TDoubleArray pr, prr, pbar;
    bool FStop = false;
    const std::atomic<bool>* FStopRequest = nullptr;
    double FMaxChiSqr = 0.0;
    // No feasible point evaluated yet in this run: FMaxChiSqr means nothing.
    bool FFeasibleSeen = false;
    TDoubleArray FFuncValues;
    TDoubleMatrix FVertices;
    TSimpFunc FFunc = nullptr;
    const TSimpFuncOfObject* FObjFuncBis = nullptr;  // valid during a subset run
    TDoubleArray FAllParams;
    TIntegerArray FParamsToFit;
    int FParamsToFitCount = 0;
    bool FUseConstraints = false;
    TSimpConstraints FAllConstraints;
    TSimpConstraints FConstraintsUsed;
    TDoubleArray FGuess, FResult;  // fitted subset before and after a run
};

}  // namespace kelvix
