/*
 * Minimises an objective with the Nelder-Mead downhill simplex. Each Fit sizes the work arrays,
 * picks the constraints of the fitted parameters and builds or copies a start simplex. It then
 * runs Minimise and writes the best vertex back into Guess. Minimise sends every trial point
 * through Evaluate, which rejects points outside the constraints with a growing penalty based on
 * FMaxChiSqr, the largest value seen. The run ends on tolerance, on the iteration limit, or on a
 * stop from the objective or the external flag; a stop leaves Guess unchanged.
 */
#include "model/fitting/Simplex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kelvix {

TSimplex::TSimplex() = default;

void TSimplex::SetConstraints(const TSimpConstraints& Constraints)
{
    FAllConstraints = Constraints;
}

void TSimplex::SetUseConstraints(bool Value)
{
    FUseConstraints = Value;
    // Switching constraints off discards the stored ones, so switching them back on needs
    // SetConstraints again.
    if (!Value) FAllConstraints.clear();
}

void TSimplex::SetParamsToFitCount(int Value)
{
    KX_ASSERT(Value >= 0, "The number of parameters to fit cannot be negative");
    FParamsToFitCount = Value;
    const auto n = static_cast<std::size_t>(Value);
    // A simplex over n parameters has n + 1 vertices of n values each.
    FFuncValues.assign(n + 1, 0.0);
    FVertices.resize(n + 1);
    for (auto& Row : FVertices) Row.assign(n, 0.0);
    pr.assign(n, 0.0);
    prr.assign(n, 0.0);
    pbar.assign(n, 0.0);
    FResult.assign(n, 0.0);
}

bool TSimplex::ParamsWithinConstraints(const TDoubleArray& Params) const
{
    if (!FUseConstraints) return true;
    // Only as many entries as both vectors hold are checked. The bounds are inclusive.
    const std::size_t n = std::min(Params.size(), FConstraintsUsed.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TSimpConstraint& c = FConstraintsUsed[i];
        if (c.UseConstraint && (Params[i] < c.LowerBound || Params[i] > c.UpperBound)) return false;
    }
    return true;
}

bool TSimplex::StopRequested()
{
    // Once set, FStop stays true until Minimise starts the next run.
    if (FStopRequest != nullptr && FStopRequest->load(std::memory_order_relaxed)) FStop = true;
    return FStop;
}

double TSimplex::Penalty(double Factor)
{
    // Until a feasible point has set the scale, an infeasible one must not
    // look like a perfect fit (0 times anything is still 0).
    if (!FFeasibleSeen) return std::numeric_limits<double>::max();
    // Each infeasible point raises the worst value seen: 10 with FitTol 0.0001 and Factor 4
    // becomes 10.004. While that value is positive, an infeasible point ranks below every feasible
    // point seen so far.
    FMaxChiSqr *= 1.0 + Factor * FFitTol;
    return FMaxChiSqr;
}

double TSimplex::Evaluate(const TDoubleArray& Params)
{
    ++FFuncCallCount;
    double Value;
    if (FObjFuncBis != nullptr) {
        if (!ParamsWithinConstraints(Params)) return Penalty(4.0);
        // Only the fitted entries of the full vector change. The fixed entries keep the values
        // PrepareSubset copied from Guess.
        for (int i = 0; i < FParamsToFitCount; ++i) FAllParams[static_cast<std::size_t>(FParamsToFit[i])] = Params[i];
        Value = (*FObjFuncBis)(FAllParams, FStop);
    } else {
        if (!ParamsWithinConstraints(Params)) return Penalty(2.0);
        Value = FFunc(Params, FStop);
    }
    // FMaxChiSqr tracks the worst feasible value, which is the base of the penalty.
    if (Value > FMaxChiSqr) FMaxChiSqr = Value;
    FFeasibleSeen = true;
    return Value;
}

void TSimplex::BuildStartSimplex(const TDoubleArray& Guess)
{
    const int n = FParamsToFitCount;
    // Every vertex starts as the guess. Vertex i then moves in coordinate i only, and vertex n
    // stays the guess itself.
    for (auto& Row : FVertices) std::copy(Guess.begin(), Guess.end(), Row.begin());
    for (int i = 0; i < n; ++i) {
        double& v = FVertices[i][i];
        // A guess of 5 with delta 0.001 gives 5.005. A zero guess gives 0.001, because scaling
        // zero would not move it.
        v = Guess[i] == 0.0 ? FVerticesDelta : Guess[i] * (1.0 + FVerticesDelta);
        if (!FUseConstraints) continue;
        const TSimpConstraint& c = FConstraintsUsed[i];
        if (!c.UseConstraint) continue;
        // A guess outside its bounds is pulled just inside: bounds 0 to 10 give s = min(0.001,
        // 0.01) = 0.001, so a guess of 12 becomes 9.999.
        const double s = std::min(FVerticesDelta, FVerticesDelta * (c.UpperBound - c.LowerBound));
        if (Guess[i] > c.UpperBound)
            v = c.UpperBound - s;
        else if (Guess[i] < c.LowerBound)
            v = c.LowerBound + s;
    }
}

void TSimplex::ReplaceWorst(int ihi, const TDoubleArray& Point, double Value)
{
    std::copy(Point.begin(), Point.end(), FVertices[ihi].begin());
    FFuncValues[ihi] = Value;
}

void TSimplex::Minimise(TDoubleArray& Result)
{
    const int n = FParamsToFitCount;
    TDoubleArray& y = FFuncValues;
    TDoubleMatrix& P = FVertices;

    FStop = false;
    FConvergence = false;
    FMaxChiSqr = 0.0;
    FFeasibleSeen = false;
    FFuncCallCount = 0;
    FIterCount = 0;
    // All n + 1 vertices are evaluated before the first step. A stop here leaves Result untouched.
    for (int i = 0; i <= n; ++i) {
        y[i] = Evaluate(P[i]);
        if (StopRequested()) return;
    }
    if (n == 0) {
        // Nothing to vary: the one vertex is the answer.
        FChiSqr = y[0];
        FConvergence = FFeasibleSeen;
        return;
    }

    FIterCount = 0;
    for (;;) {
        int ilo = 0;
        int ihi, inhi;
        // Seeding ihi and inhi from the first two vertices keeps them distinct. The scan then
        // finds the lowest, highest and next-highest values.
        if (y[0] > y[1]) {
            ihi = 0;
            inhi = 1;
        } else {
            ihi = 1;
            inhi = 0;
        }
        for (int i = 0; i <= n; ++i) {
            if (y[i] < y[ilo]) ilo = i;
            if (y[i] > y[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (y[i] > y[inhi] && i != ihi) {
                inhi = i;
            }
        }

        // This is the relative spread between the worst and best values; equal values give 0 and
        // end the run.
        const double rtol = y[ihi] == y[ilo] ? 0.0 : 2.0 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ihi]) + y[ilo]);
        // Result and FChiSqr are written only on this exit. Every return after a stop leaves them
        // as they were.
        if (rtol < FFitTol || FIterCount == FIterMax || StopRequested()) {
            std::copy(P[ilo].begin(), P[ilo].end(), Result.begin());
            FChiSqr = y[ilo];
            // A vertex that was never feasible is no minimum of anything.
            FConvergence = !FStop && FFeasibleSeen;
            return;
        }

        ++FIterCount;
        // Centroid of every vertex except the worst.
        for (int j = 0; j < n; ++j) {
            double Sum = 0.0;
            for (int i = 0; i <= n; ++i)
                if (i != ihi) Sum += P[i][j];
            pbar[j] = Sum / n;
        }

        // Reflects the worst vertex through the centroid; with alpha 1 this is 2 pbar - worst.
        for (int j = 0; j < n; ++j) pr[j] = (1.0 + Falpha) * pbar[j] - Falpha * P[ihi][j];
        const double ypr = Evaluate(pr);
        if (StopRequested()) return;

        // When the reflection beats the best vertex, the step goes further, to 2 pr - pbar with
        // gamma 2. The expansion is kept only if it is lower than the best value; otherwise the
        // reflection is kept.
        if (ypr <= y[ilo]) {
            for (int j = 0; j < n; ++j) prr[j] = Fgamma * pr[j] + (1.0 - Fgamma) * pbar[j];
            const double yprr = Evaluate(prr);
            if (StopRequested()) return;
            if (yprr < y[ilo])
                ReplaceWorst(ihi, prr, yprr);
            else
                ReplaceWorst(ihi, pr, ypr);
        } else if (ypr >= y[inhi]) {
            // The reflection is no better than the second-worst. It replaces the worst only if it
            // is lower, so the contraction below starts from the better of the two.
            if (ypr < y[ihi]) ReplaceWorst(ihi, pr, ypr);
            // Contracts halfway, with beta 0.5, between the worst vertex and the centroid.
            for (int j = 0; j < n; ++j) prr[j] = Fbeta * P[ihi][j] + (1.0 - Fbeta) * pbar[j];
            const double yprr = Evaluate(prr);
            if (StopRequested()) return;
            if (yprr < y[ihi]) {
                ReplaceWorst(ihi, prr, yprr);
            } else {
                // When the contraction also fails, every vertex except the best moves halfway
                // towards the best and is evaluated again.
                for (int i = 0; i <= n; ++i) {
                    if (i == ilo) continue;
                    for (int j = 0; j < n; ++j) P[i][j] = 0.5 * (P[i][j] + P[ilo][j]);
                    y[i] = Evaluate(P[i]);
                    if (StopRequested()) return;
                }
            }
        } else {
            // The reflection lies between the best and the second-worst, so it is accepted.
            ReplaceWorst(ihi, pr, ypr);
        }
    }
}

void TSimplex::PrepareSubset(const TDoubleArray& Guess, const TIntegerArray& ParamsToFit)
{
    const auto Count = static_cast<int>(Guess.size());
    for (int Index : ParamsToFit) KX_ASSERT(Index >= 0 && Index < Count, "Index of a parameter to fit out of range");
    const auto n = static_cast<int>(ParamsToFit.size());
    // Resizing only when the count changes keeps repeated runs free of allocation.
    if (n != FParamsToFitCount || FVertices.size() != ParamsToFit.size() + 1) SetParamsToFitCount(n);
    FAllParams = Guess;
    FParamsToFit = ParamsToFit;
    FGuess.resize(ParamsToFit.size());
    // FGuess holds the fitted entries in ParamsToFit order; these are the coordinates of the
    // simplex.
    for (std::size_t i = 0; i < ParamsToFit.size(); ++i) FGuess[i] = Guess[static_cast<std::size_t>(ParamsToFit[i])];
    FConstraintsUsed.clear();
    if (FUseConstraints) {
        for (int Index : ParamsToFit) {
            // Constraints are indexed by position in the full vector. FConstraintsUsed lists them
            // in fit order.
            KX_ASSERT(static_cast<std::size_t>(Index) < FAllConstraints.size(), "No constraint for a parameter to fit");
            FConstraintsUsed.push_back(FAllConstraints[static_cast<std::size_t>(Index)]);
        }
    }
}

void TSimplex::FinishSubset(TDoubleArray* Guess)
{
    // A vertex that was never feasible was never evaluated: keep the guess.
    if (Guess != nullptr && !FStop && FFeasibleSeen)
        for (std::size_t i = 0; i < FParamsToFit.size(); ++i) (*Guess)[static_cast<std::size_t>(FParamsToFit[i])] = FResult[i];
    // Cleared because it points at the caller's function, which must not be called after Fit
    // returns.
    FObjFuncBis = nullptr;
    FAllParams.clear();
    FParamsToFit.clear();
}

void TSimplex::Fit(TDoubleArray& Guess, const TIntegerArray& ParamsToFit, const TSimpFuncOfObject& Func)
{
    KX_ASSERT(static_cast<bool>(Func), "No objective function");
    PrepareSubset(Guess, ParamsToFit);
    BuildStartSimplex(FGuess);
    // Set after the start simplex is built. Evaluate takes a non-null pointer to mean a subset
    // run.
    FObjFuncBis = &Func;
    try {
        Minimise(FResult);
    } catch (...) {
        FinishSubset(nullptr);
        throw;
    }
    FinishSubset(&Guess);
}

void TSimplex::Fit(TDoubleArray& Guess, const TDoubleMatrix& SimpVertices, const TIntegerArray& ParamsToFit, const TSimpFuncOfObject& Func)
{
    KX_ASSERT(static_cast<bool>(Func), "No objective function");
    PrepareSubset(Guess, ParamsToFit);
    const std::size_t n = ParamsToFit.size();
    KX_ASSERT(SimpVertices.size() == n + 1, "A simplex needs one more vertex than parameters to fit");
    for (std::size_t i = 0; i <= n; ++i) {
        KX_ASSERT(SimpVertices[i].size() == n, "Every vertex holds one value per parameter to fit");
        std::copy(SimpVertices[i].begin(), SimpVertices[i].end(), FVertices[i].begin());
    }
    FObjFuncBis = &Func;
    try {
        Minimise(FResult);
    } catch (...) {
        FinishSubset(nullptr);
        // Clearing the copied simplex makes the size check in PrepareSubset resize it for the next
        // run.
        FVertices.clear();
        throw;
    }
    FinishSubset(&Guess);
    FVertices.clear();
}

void TSimplex::Fit(TDoubleArray& Guess, TSimpFunc Func)
{
    KX_ASSERT(Func != nullptr, "No objective function");
    const auto n = static_cast<int>(Guess.size());
    if (n != FParamsToFitCount || FVertices.size() != Guess.size() + 1) SetParamsToFitCount(n);
    FConstraintsUsed.clear();
    if (FUseConstraints) {
        KX_ASSERT(FAllConstraints.size() >= Guess.size(), "No constraint for a parameter to fit");
        // Constraint i applies to Guess[i], so the first n stored constraints are used.
        FConstraintsUsed.assign(FAllConstraints.begin(), FAllConstraints.begin() + n);
    }
    // Clearing FObjFuncBis sends Evaluate to FFunc with the plain vector.
    FObjFuncBis = nullptr;
    FFunc = Func;
    BuildStartSimplex(Guess);
    Minimise(FResult);
    if (!FStop && FFeasibleSeen) Guess = FResult;
}

}  // namespace kelvix
