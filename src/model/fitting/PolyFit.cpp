/*
 * Fits a least-squares polynomial to a range of points. It writes the power rows of the chosen x
 * values into FXMatr, forms the normal equations in FWorkMatr and FAConstVctr, and solves them by
 * Gauss-Jordan elimination into FGaussW, from which Fit copies the coefficients. The work arrays
 * are members reused from one call to the next, so one TPolyFit must not run two fits at once.
 * Straight lines go to StraightLineFit. The noise functions fit one window at a time and measure
 * the spread of its residuals.
 */
#include "model/fitting/PolyFit.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "model/fitting/Regression.h"

namespace kelvix {

// Elimination with full pivoting; the right-hand side becomes the solution.
void TPolyFit::GaussJordan2(int N)
{
    // Column 2 of each entry marks an unknown whose column has been pivoted. It is reset for every
    // solve because the object is reused.
    FGaussIndex.resize(static_cast<std::size_t>(N));
    for (auto& Row : FGaussIndex) Row = {0, 0, 0};
    for (int i = 0; i < N; ++i) {
        double Big = 0.0;
        int irow = -1, icol = -1;
        // Full pivoting: the largest magnitude among the rows and columns not yet pivoted becomes
        // the pivot. A NaN entry never compares greater than Big, so it is never chosen.
        for (int j = 0; j < N; ++j) {
            if (FGaussIndex[j][2] != 0) continue;
            for (int k = 0; k < N; ++k) {
                if (FGaussIndex[k][2] == 0 && std::fabs(FWorkMatr[j][k]) > Big) {
                    Big = std::fabs(FWorkMatr[j][k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        // Big stays 0 and icol stays -1 when every remaining entry is zero.
        if (icol < 0) throw EFittingError("Error in GaussJordan2: matrix is singular");
        FGaussIndex[icol][2] = 1;
        // Swapping rows irow and icol puts the pivot on the diagonal at [icol][icol], so
        // right-hand side entry icol ends up holding unknown icol.
        if (irow != icol) {
            std::swap(FWorkMatr[irow], FWorkMatr[icol]);
            std::swap(FAConstVctr[irow], FAConstVctr[icol]);
        }
        FGaussIndex[i][0] = irow;
        FGaussIndex[i][1] = icol;
        // Row icol and its right-hand side are divided by the pivot.
        const double PivInv = 1.0 / FWorkMatr[icol][icol];
        FWorkMatr[icol][icol] = 1.0;
        for (int l = 0; l < N; ++l) FWorkMatr[icol][l] *= PivInv;
        FAConstVctr[icol] *= PivInv;
        // Every other row loses its multiple of row icol, which clears column icol everywhere
        // except the pivot row. Dum is read before that entry is zeroed.
        for (int ll = 0; ll < N; ++ll) {
            if (ll == icol) continue;
            const double Dum = FWorkMatr[ll][icol];
            FWorkMatr[ll][icol] = 0.0;
            for (int l = 0; l < N; ++l) FWorkMatr[ll][l] -= FWorkMatr[icol][l] * Dum;
            FAConstVctr[ll] -= FAConstVctr[icol] * Dum;
        }
    }
}

void TPolyFit::GaussJordan(int N)
{
    GaussJordan2(N);
    FGaussW.resize(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        // A pivot that is tiny but not zero shows up here as an overflow.
        if (!std::isfinite(FAConstVctr[i])) throw EFittingError("Error in GaussJordan: matrix is singular");
        FGaussW[i] = FAConstVctr[i];
    }
}

// Fits over every point, indices 0 to size - 1.
void TPolyFit::Fit(const TDoubleArray& XValues, const TDoubleArray& YValues, double& CorrelCoeff, TDoubleArray& Coeffs)
{
    Fit(XValues, YValues, 0, static_cast<int>(XValues.size()) - 1, CorrelCoeff, Coeffs);
}

void TPolyFit::Fit(const TDoubleArray& XValues, const TDoubleArray& YValues, int StartIndex, int StopIndex, double& CorrelCoeff,
                   TDoubleArray& Coeffs)
{
    // m is the number of terms, taken from the size of Coeffs, so a quadratic needs Coeffs sized
    // 3. n is the number of points in the inclusive range.
    const auto m = static_cast<int>(Coeffs.size());
    const int n = StopIndex - StartIndex + 1;
    if (m < 1) throw EFittingError("PolyFit called with less than one term");
    if (n < 2) throw EFittingError("PolyFit called with less than two points");
    KX_ASSERT(XValues.size() == YValues.size(), "X and Y must have the same length");
    KX_ASSERT(StartIndex >= 0 && static_cast<std::size_t>(StopIndex) < XValues.size(), "PolyFit range out of bounds");

    // Row i holds the powers of x: for x = 3 and m = 3 it is [1, 3, 9].
    FXMatr.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TDoubleArray& Row = FXMatr[i];
        Row.resize(static_cast<std::size_t>(m));
        const double x = XValues[StartIndex + i];
        double Power = 1.0;
        for (int j = 0; j < m; ++j) {
            Row[j] = Power;
            Power *= x;
        }
    }

    FWorkMatr.resize(static_cast<std::size_t>(m));
    FAConstVctr.assign(static_cast<std::size_t>(m), 0.0);
    // Normal equations: FWorkMatr[j][k] sums x^j x^k and FAConstVctr[j] sums x^j y over the range.
    for (int j = 0; j < m; ++j) {
        FWorkMatr[j].assign(static_cast<std::size_t>(m), 0.0);
        for (int i = 0; i < n; ++i) {
            const double xij = FXMatr[i][j];
            for (int k = 0; k < m; ++k) FWorkMatr[j][k] += xij * FXMatr[i][k];
            FAConstVctr[j] += xij * YValues[StartIndex + i];
        }
    }
    GaussJordan(m);
    // Coeffs keep their size; only their values are overwritten.
    for (int j = 0; j < m; ++j) Coeffs[j] = FGaussW[j];

    // The residual and total sums of squares give the correlation, with SSTot = sum y^2 - (sum
    // y)^2 / n.
    double SSRes = 0.0, SumY = 0.0, SumYSqr = 0.0;
    for (int i = 0; i < n; ++i) {
        double Fitted = 0.0;
        for (int j = 0; j < m; ++j) Fitted += Coeffs[j] * FXMatr[i][j];
        const double y = YValues[StartIndex + i];
        SSRes += (Fitted - y) * (Fitted - y);
        SumY += y;
        SumYSqr += y * y;
    }
    const double SSTot = SumYSqr - SumY * SumY / n;
    // q = SSRes / SSTot; for example 2 / 8 = 0.25 gives sqrt(0.75) = 0.866. Flat y, with SSTot 0,
    // gives q = 0 and a coefficient of 1. A q of 1 or more gives 0.
    const double q = SSTot != 0.0 ? SSRes / SSTot : SSTot;
    CorrelCoeff = q >= 1.0 ? 0.0 : std::sqrt(1.0 - q);
}

double TPolyFit::CalcY(const TDoubleArray& Coeffs, double X)
{
    double Result = 0.0;
    // Horner's rule from the highest term: Coeffs [1, 2, 3] at X = 2 give (3 * 2 + 2) * 2 + 1 =
    // 17. Empty Coeffs give 0.
    for (std::size_t j = Coeffs.size(); j-- > 0;) Result = Result * X + Coeffs[j];
    return Result;
}

void TPolyFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, double& Offset, double& Slope)
{
    StraightLineFit(X, Y, 0, static_cast<int>(X.size()) - 1, Offset, Slope);
}

void TPolyFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset, double& Slope)
{
    StraightLineFit(X, Y, StartIndex, StopIndex, Offset, Slope);
}

void TPolyFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, TDoubleArray& Coeffs)
{
    LinearRegression(X, Y, 0, static_cast<int>(X.size()) - 1, Coeffs);
}

void TPolyFit::LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, TDoubleArray& Coeffs)
{
    // Sized to two so StraightLineFit can write offset and slope straight into it.
    Coeffs.resize(2);
    StraightLineFit(X, Y, StartIndex, StopIndex, Coeffs[0], Coeffs[1]);
}

double WindowNoise(TPolyFit& PolyFit, const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int WindowLength, int TermCount)
{
    KX_ASSERT(TermCount >= 0, "The number of polynomial terms cannot be negative");
    // The size of Coeffs sets the number of terms Fit uses.
    TDoubleArray Coeffs(static_cast<std::size_t>(TermCount), 0.0);
    double CorrelCoeff = 0.0;
    // The end is inclusive: WindowLength 5 at StartIndex 2 covers points 2 to 6.
    const int StopIndex = StartIndex + WindowLength - 1;
    PolyFit.Fit(X, Y, StartIndex, StopIndex, CorrelCoeff, Coeffs);
    double Sum = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) Sum += Y[i] - TPolyFit::CalcY(Coeffs, X[i]);
    // The mean residual is removed, so only the scatter about the fit counts.
    const double Mean = Sum / WindowLength;
    double SumSqr = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) {
        const double d = Y[i] - TPolyFit::CalcY(Coeffs, X[i]) - Mean;
        SumSqr += d * d;
    }
    return std::sqrt(SumSqr / (WindowLength - 1));
}

TNoiseEstimate EstimateNoise(const TDoubleArray& X, const TDoubleArray& Y, int WindowLength, int TermCount)
{
    KX_ASSERT(X.size() == Y.size(), "X and Y must have the same length");
    TNoiseEstimate Result;
    // One PolyFit serves every window and reuses its work arrays.
    TPolyFit PolyFit;
    const int Length = static_cast<int>(X.size());
    // Length 10 and WindowLength 4 give starts 0 to 5. When Length is not above WindowLength, no
    // window runs and both fields of the result keep -1.
    for (int i = 0; i <= Length - WindowLength - 1; ++i) {
        const double Noise = WindowNoise(PolyFit, X, Y, i, WindowLength, TermCount);
        // StartIndex < 0 marks the first window examined. The strict less-than keeps the earlier
        // window on a tie.
        if (Result.StartIndex < 0 || Noise < Result.Noise) {
            Result.Noise = Noise;
            Result.StartIndex = i;
        }
    }
    return Result;
}

}  // namespace kelvix
