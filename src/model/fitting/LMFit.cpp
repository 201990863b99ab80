/*
 * Fits a function of one variable by Levenberg-Marquardt least squares. Execute copies the data
 * and the list of fitted parameters, then calls MrqMin repeatedly. Each call builds the curvature
 * matrix and gradient vector from the fit function, with analytic or central-difference gradients,
 * solves the damped normal equations with GaussJ and accepts or rejects the trial step by its
 * chi-square. The loop stops on a small relative chi-square change, on too many rejections in a
 * row or on too many iterations; on success a last step with Lambda 0 turns the curvature into the
 * covariance matrix and gives the parameter errors. SetFitFunc must come before Execute, since it
 * sizes every work array.
 */
#include "model/fitting/LMFit.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <utility>

#include "model/fitting/Regression.h"

namespace kelvix {

namespace {

// Makes M an n by n matrix of zeros, whatever its earlier shape.
void SizeMatrix(TDoubleMatrix& M, std::size_t n)
{
    M.resize(n);
    for (auto& Row : M) Row.assign(n, 0.0);
}

}  // namespace

void TCustomLMFit::SizeWorkArrays(int NumOfParams)
{
    // Every work array takes its size from NumOfParams here and nowhere else. Start, Stop and
    // ChiSqr are reset too, so a new function does not keep an old fit range.
    KX_ASSERT(NumOfParams >= 0, "The number of parameters cannot be negative");
    FNumOfParams = NumOfParams;
    const auto n = static_cast<std::size_t>(NumOfParams);
    SizeMatrix(FCovar, n);
    SizeMatrix(FCurvature, n);
    SizeMatrix(FWorkMatr, n);
    FFitParams.assign(n, 0.0);
    FFitParamsError.assign(n, 0.0);
    FBeta.assign(n, 0.0);
    FOneDParams.assign(n, 0.0);
    FDParams.assign(n, 0.0);
    FAtry.assign(n, 0.0);
    FNumGradParams.assign(n, 0.0);
    FGradients.assign(n, 0.0);
    FIndexC.assign(n, 0);
    FIndexR.assign(n, 0);
    FIpiv.assign(n, 0);
    FStart = -1;
    FStop = -1;
    FChiSqr = -1.0;
}

void TCustomLMFit::SetFitFunc(int NumOfParams, TLMFitFunc FitFunc)
{
    SizeWorkArrays(NumOfParams);
    FFitFunc = std::move(FitFunc);
    // The other slot is cleared so that FUseNumGradients alone decides which function is called.
    FFitFuncNoGrads = nullptr;
    FUseNumGradients = false;
}

void TCustomLMFit::SetFitFunc(int NumOfParams, TLMFitFuncNoGrads FitFunc)
{
    SizeWorkArrays(NumOfParams);
    FFitFuncNoGrads = std::move(FitFunc);
    FFitFunc = nullptr;
    FUseNumGradients = true;
}

double TCustomLMFit::EvalWithGradients(double X, const TDoubleArray& Params)
{
    if (!FUseNumGradients) return FFitFunc(X, Params, FGradients);

    // Central differences; only the fitted parameters' gradients are read.
    const double Value = FFitFuncNoGrads(X, Params);
    FNumGradParams = Params;
    for (int j = 0; j < FNumOfParamsToFit; ++j) {
        const auto i = static_cast<std::size_t>(FFitParamsList[j]);
        const double p = Params[i];
        // The step is relative, 6.06e-6 times the parameter's size, and that constant serves as an
        // absolute step when the parameter is practically zero; for p = 2 the step is 1.212e-5.
        const double h = std::fabs(p) < 1e-200 ? 6.06e-6 : 6.06e-6 * std::fabs(p);
        FNumGradParams[i] = p + h;
        const double Up = FFitFuncNoGrads(X, FNumGradParams);
        FNumGradParams[i] = p - h;
        const double Down = FFitFuncNoGrads(X, FNumGradParams);
        // The parameter is restored before the next one is varied, so each difference moves a
        // single parameter.
        FNumGradParams[i] = p;
        FGradients[i] = (Up - Down) / 2.0 / h;
    }
    return Value;
}

template <bool Weighted>
void TCustomLMFit::MrqCof(const TDoubleArray& Params, TDoubleMatrix& Alpha, TDoubleArray& Beta, double& ChiSqr)
{
    const int mfit = FNumOfParamsToFit;
    for (int j = 0; j < mfit; ++j) {
        // Only the lower triangle is accumulated; the loop at the end mirrors it into the upper
        // one.
        for (int k = 0; k <= j; ++k) Alpha[j][k] = 0.0;
        Beta[j] = 0.0;
    }
    ChiSqr = 0.0;
    for (int i = FFirst; i <= FLast; ++i) {
        const double ymod = EvalWithGradients(FXData[i], Params);
        const double dy = FYData[i] - ymod;
        for (int j = 0; j < mfit; ++j) {
            const double gj = FGradients[static_cast<std::size_t>(FFitParamsList[j])];
            for (int k = 0; k <= j; ++k) {
                const double gjk = gj * FGradients[static_cast<std::size_t>(FFitParamsList[k])];
                // Alpha sums products of gradients and Beta sums residual times gradient; with
                // weights, each term is divided by that point's variance.
                Alpha[j][k] += Weighted ? gjk / FSigmaSqr[i] : gjk;
            }
            Beta[j] += Weighted ? dy * gj / FSigmaSqr[i] : dy * gj;
        }
        ChiSqr += Weighted ? dy * dy / FSigmaSqr[i] : dy * dy;
    }
    for (int j = 1; j < mfit; ++j)
        for (int k = 0; k < j; ++k) Alpha[k][j] = Alpha[j][k];
}

void TCustomLMFit::BuildCurvature(const TDoubleArray& Params, TDoubleMatrix& Alpha, TDoubleArray& Beta, double& ChiSqr)
{
    if (FWeighted)
        MrqCof<true>(Params, Alpha, Beta, ChiSqr);
    else
        MrqCof<false>(Params, Alpha, Beta, ChiSqr);
}

// Gauss-Jordan elimination with full pivoting: A becomes its inverse, B the
// solution of A x = B.
void TCustomLMFit::GaussJ(TDoubleMatrix& A, int N, TDoubleArray& B)
{
    // FIpiv marks the columns already used as pivots, so each column is pivoted once.
    for (int j = 0; j < N; ++j) FIpiv[j] = 0;
    for (int i = 0; i < N; ++i) {
        double Big = 0.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < N; ++j) {
            if (FIpiv[j] == 1) continue;
            for (int k = 0; k < N; ++k) {
                // With Big starting at 0 the >= test accepts even a zero element; a zero pivot is
                // then caught after the swap.
                if (FIpiv[k] == 0 && std::fabs(A[j][k]) >= Big) {
                    Big = std::fabs(A[j][k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        // No candidate at all happens only when every one is NaN.
        if (icol < 0) throw EFittingError("Singular matrix in Gaussj");
        ++FIpiv[icol];
        if (irow != icol) {
            // Rows are swapped to put the pivot on the diagonal; the implied column exchange is
            // recorded in FIndexR and FIndexC and undone at the end.
            std::swap(A[irow], A[icol]);
            std::swap(B[irow], B[icol]);
        }
        FIndexR[i] = irow;
        FIndexC[i] = icol;
        if (A[icol][icol] == 0.0) throw EFittingError("Singular matrix in Gaussj");
        const double PivInv = 1.0 / A[icol][icol];
        // Setting the pivot to 1 before scaling leaves that row holding the inverse's entries in
        // place.
        A[icol][icol] = 1.0;
        for (int l = 0; l < N; ++l) A[icol][l] *= PivInv;
        B[icol] *= PivInv;
        for (int ll = 0; ll < N; ++ll) {
            if (ll == icol) continue;
            const double Dum = A[ll][icol];
            A[ll][icol] = 0.0;
            for (int l = 0; l < N; ++l) A[ll][l] -= A[icol][l] * Dum;
            B[ll] -= B[icol] * Dum;
        }
    }
    // Column swaps are undone in reverse pivot order to turn the in-place result into the inverse
    // of the original A; B needs no reordering.
    for (int l = N - 1; l >= 0; --l) {
        if (FIndexR[l] == FIndexC[l]) continue;
        for (int k = 0; k < N; ++k) std::swap(A[k][FIndexR[l]], A[k][FIndexC[l]]);
    }
}

// Spreads the covariance of the fitted parameters (first mfit rows and
// columns) over the full parameter order; the others get zeros.
void TCustomLMFit::CovSrt()
{
    const int mfit = FNumOfParamsToFit;
    // The copy is needed because FCovar is cleared before entries go back to their parameter
    // positions: with FFitParamsList 2, 0, 1 and mfit 2, entry [0][1] lands at [2][0].
    for (int j = 0; j < mfit; ++j)
        for (int k = 0; k < mfit; ++k) FWorkMatr[j][k] = FCovar[j][k];
    for (auto& Row : FCovar)
        for (double& v : Row) v = 0.0;
    for (int j = 0; j < mfit; ++j)
        for (int k = 0; k < mfit; ++k) FCovar[FFitParamsList[j]][FFitParamsList[k]] = FWorkMatr[j][k];
}

void TCustomLMFit::CheckFitParamsList()
{
    const int ma = FNumOfParams;
    const int mfit = FNumOfParamsToFit;
    // The list arrives holding only the fitted indices; resizing makes room for the others.
    FFitParamsList.resize(static_cast<std::size_t>(ma));
    // The parameters that are not fitted follow the fitted ones; the count
    // of them must make the list a permutation.
    int kk = mfit;
    // With 4 parameters and fitted indices 3, 1 the tail becomes 0, 2 and kk ends at 4. An index
    // outside 0 to ma - 1 matches nothing, so one more parameter counts as missing and kk
    // overshoots ma.
    for (int j = 0; j < ma; ++j) {
        int Hits = 0;
        for (int k = 0; k < mfit; ++k)
            if (FFitParamsList[k] == j) ++Hits;
        if (Hits > 1) throw EFittingError("Improper permutation (1) in FFitParamsList");
        if (Hits == 0) {
            if (kk < ma) FFitParamsList[kk] = j;
            ++kk;
        }
    }
    if (kk != ma) throw EFittingError("Improper permutation (2) in FFitParamsList");
}

void TCustomLMFit::MrqMin(double& Lambda)
{
    const int mfit = FNumOfParamsToFit;
    // A negative Lambda initialises and still goes on to take a step. FAtry starts as a full copy
    // so unfitted parameters keep their values in every trial.
    if (Lambda < 0.0) {
        CheckFitParamsList();
        Lambda = 0.001;
        BuildCurvature(FFitParams, FCurvature, FBeta, FChiSqr);
        FOldChiSqr = FChiSqr;
        FAtry = FFitParams;
    }
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k < mfit; ++k) FCovar[j][k] = FCurvature[j][k];
        // Only the diagonal is damped: with Lambda 0.001 a diagonal of 200 becomes 200.2, and a
        // large Lambda shrinks the step towards a short gradient step.
        FCovar[j][j] = FCurvature[j][j] * (1.0 + Lambda);
        FOneDParams[j] = FBeta[j];
    }
    GaussJ(FCovar, mfit, FOneDParams);
    for (int j = 0; j < mfit; ++j) FDParams[j] = FOneDParams[j];
    // With Lambda 0 the inverse is of the undamped curvature, which CovSrt turns into the
    // covariance; no step is taken.
    if (Lambda == 0.0) {
        CovSrt();
        return;
    }
    for (int j = 0; j < mfit; ++j) {
        const auto l = static_cast<std::size_t>(FFitParamsList[j]);
        FAtry[l] = FFitParams[l] + FDParams[j];
    }
    // The trial's curvature and gradient go to FCovar and FDParams.
    BuildCurvature(FAtry, FCovar, FDParams, FChiSqr);
    if (FChiSqr < FOldChiSqr) {
        Lambda *= 0.1;
        FOldChiSqr = FChiSqr;
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k < mfit; ++k) FCurvature[j][k] = FCovar[j][k];
            FBeta[j] = FDParams[j];
            const auto l = static_cast<std::size_t>(FFitParamsList[j]);
            FFitParams[l] = FAtry[l];
        }
    } else {
        Lambda *= 10.0;
        // Restoring FChiSqr lets ChiSqr() and the convergence test see the chi-square of the
        // accepted parameters.
        FChiSqr = FOldChiSqr;
    }
}

bool TCustomLMFit::Execute(const TDoubleArray& XData, const TDoubleArray& YData, const TIntegerArray& ParamsToFit,
                           TDoubleArray& FitParamsGuess)
{
    return DoExecute(XData, YData, nullptr, ParamsToFit, FitParamsGuess);
}

bool TCustomLMFit::Execute(const TDoubleArray& XData, const TDoubleArray& YData, const TDoubleArray& SigmaSqr,
                           const TIntegerArray& ParamsToFit, TDoubleArray& FitParamsGuess)
{
    return DoExecute(XData, YData, &SigmaSqr, ParamsToFit, FitParamsGuess);
}

bool TCustomLMFit::DoExecute(const TDoubleArray& XData, const TDoubleArray& YData, const TDoubleArray* SigmaSqr,
                             const TIntegerArray& ParamsToFit, TDoubleArray& FitParamsGuess)
{
    FExitCode = ecError;
    FIterCount = 0;
    FErrorMessage.clear();
    try {
        KX_ASSERT(XData.size() == YData.size(), "X and Y data must have the same length");
        KX_ASSERT(SigmaSqr == nullptr || SigmaSqr->size() == XData.size(), "One variance per data point is needed");
        KX_ASSERT(FitParamsGuess.size() == static_cast<std::size_t>(FNumOfParams), "The guess must hold every parameter");
        KX_ASSERT(FFitFunc || FFitFuncNoGrads, "No fit function");
        FXData = XData;
        FYData = YData;
        FWeighted = SigmaSqr != nullptr;
        if (FWeighted)
            FSigmaSqr = *SigmaSqr;
        else
            FSigmaSqr.clear();
        // A negative Start or Stop means the whole data of this call only:
        // an engine that is reused sees other data next time.
        FFirst = FStart < 0 ? 0 : FStart;
        FLast = FStop < 0 ? static_cast<int>(XData.size()) - 1 : FStop;
        KX_ASSERT(FFirst <= FLast && static_cast<std::size_t>(FLast) < XData.size(), "Fit range out of the data");
        // The indices themselves are checked later, by CheckFitParamsList in the first MrqMin.
        if (ParamsToFit.empty() || ParamsToFit.size() > static_cast<std::size_t>(FNumOfParams))
            throw EFittingError("Invalid num. of params to fit");
        FFitParams = FitParamsGuess;
        FNumOfParamsToFit = static_cast<int>(ParamsToFit.size());
        FFitParamsList.assign(ParamsToFit.begin(), ParamsToFit.end());

        double Lambda = -1.0;
        // This first call is not counted in FIterCount.
        MrqMin(Lambda);
        int UphillCount = 0;
        for (;;) {
            const double OldLambda = Lambda;
            const double OldChiSqr = FChiSqr;
            ++FIterCount;
            MrqMin(Lambda);
            // A larger Lambda means the step was rejected; UphillCount counts rejections in a row
            // and any accepted step resets it.
            if (Lambda > OldLambda) {
                if (++UphillCount > FMaxUphillCount) {
                    FExitCode = ecMaxUphillCountExceeded;
                    break;
                }
            } else {
                UphillCount = 0;
                // From 100 to 99.95 the relative change is about 0.0005, below the default 0.001.
                // A chi-square of exactly 0 also ends the fit, avoiding the division.
                if (FChiSqr == 0.0 || std::fabs((OldChiSqr - FChiSqr) / FChiSqr) < FTolerance) {
                    FExitCode = ecSuccess;
                    break;
                }
            }
            // Checked after the convergence test, so a step that converges at the limit still
            // succeeds.
            if (FIterCount > FMaxIterCount) {
                FExitCode = ecMaxIterCountExceeded;
                break;
            }
        }
        if (FExitCode == ecSuccess) {
            Lambda = 0.0;
            MrqMin(Lambda);
            // CovSrt left zeros for unfitted parameters, so their error is 0. Errors from an
            // earlier successful fit remain when this one does not succeed.
            for (int i = 0; i < FNumOfParams; ++i) FFitParamsError[i] = std::sqrt(std::fabs(FCovar[i][i]));
        }
        // The parameters reached are returned even when the fit stopped on a limit.
        FitParamsGuess = FFitParams;
    } catch (const std::exception& e) {
        // Any std::exception, including one from the fit function, leaves FitParamsGuess as it was
        // passed.
        FExitCode = ecError;
        FErrorMessage = e.what();
        return false;
    }
    return FExitCode == ecSuccess;
}

void TCustomLMFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, double& Offset, double& Slope)
{
    // Without indices the whole arrays are used, from 0 to size - 1.
    StraightLineFit(X, Y, 0, static_cast<int>(X.size()) - 1, Offset, Slope);
}

void TCustomLMFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset,
                                    double& Slope)
{
    StraightLineFit(X, Y, StartIndex, StopIndex, Offset, Slope);
}

void TCustomLMFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, double& Offset,
                                    double& Slope)
{
    StraightLineFit(X, Y, SigmaSqr, 0, static_cast<int>(X.size()) - 1, Offset, Slope);
}

void TCustomLMFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, int StartIndex,
                                    int StopIndex, double& Offset, double& Slope)
{
    StraightLineFit(X, Y, SigmaSqr, StartIndex, StopIndex, Offset, Slope);
}

TLMFit::TLMFit()
{
    // Five parameters, the count ExpCosFunc reads and fills.
    SetFitFunc(5, TLMFitFunc(&TLMFit::ExpCosFunc));
}

double TLMFit::ExpCosFunc(double X, const TDoubleArray& Params, TDoubleArray& Gradients)
{
    const double p0 = Params[0], p1 = Params[1], p2 = Params[2], p3 = Params[3], p4 = Params[4];
    const double Decay = std::exp(-X / p0);
    const double Cos = std::cos(p1 * X + p2);
    const double Sin = std::sin(p1 * X + p2);
    // The derivative of exp(-x/p0) by p0 is x/p0² times itself, hence this term.
    Gradients[0] = p3 * X * Decay * Cos / (p0 * p0);
    Gradients[1] = -X * p3 * Decay * Sin;
    Gradients[2] = -p3 * Decay * Sin;
    Gradients[3] = Decay * Cos;
    Gradients[4] = 1.0;
    return p3 * Decay * Cos + p4;
}

double TLMFit::LangmuirIsothermFunc(double X, const TDoubleArray& Params, TDoubleArray& Gradients)
{
    const double p0 = Params[0], p1 = Params[1];
    const double Denom = 1.0 + p1 * X;
    // The quotient rule gives p1 x / Denom for p0 and p0 x / Denom² for p1.
    Gradients[0] = p1 * X / Denom;
    Gradients[1] = X * p0 / (Denom * Denom);
    return p0 * p1 * X / Denom;
}

}  // namespace kelvix
