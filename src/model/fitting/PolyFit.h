#pragma once
// Least-squares polynomials and straight lines, and the noise estimate of a
// signal that rests on them.

#include <array>

#include "model/fitting/FitTypes.h"

namespace kelvix {

class TPolyFit {
public:
    // The length of Coeffs on entry is the number of terms; on return it
    // holds c0..c(m-1) of c0 + c1 x + c2 x^2 + ...
    void Fit(const TDoubleArray& XValues, const TDoubleArray& YValues, double& CorrelCoeff, TDoubleArray& Coeffs);
    void Fit(const TDoubleArray& XValues, const TDoubleArray& YValues, int StartIndex, int StopIndex, double& CorrelCoeff,
             TDoubleArray& Coeffs);

    static double CalcY(const TDoubleArray& Coeffs, double X);

    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, double& Offset, double& Slope);
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset,
                                 double& Slope);
    // Coeffs[0] = offset, Coeffs[1] = slope.
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, TDoubleArray& Coeffs);
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, TDoubleArray& Coeffs);

private:
    // Solves FWorkMatr c = FAConstVctr into FGaussW.
    void GaussJordan(int N);
    void GaussJordan2(int N);

    TDoubleMatrix FXMatr;
    TDoubleMatrix FWorkMatr;
    TDoubleArray FAConstVctr;
    // Per elimination step: pivot row, pivot column, and per unknown whether
    // its column has been pivoted.
    std::vector<std::array<int, 3>> FGaussIndex;
    TDoubleArray FGaussW;
};

// Sample standard deviation (divisor WindowLength - 1) of the residuals of a
// TermCount-term polynomial fitted to the window of WindowLength points at
// StartIndex.
double WindowNoise(TPolyFit& PolyFit, const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int WindowLength, int TermCount);

struct TNoiseEstimate {
    double Noise = -1.0;  // -1 when no window was examined
    int StartIndex = -1;  // start of the quietest window
};

// The quietest window of WindowLength consecutive points, the windows
// starting at 0 .. length - WindowLength - 1; the earlier one wins a tie.
TNoiseEstimate EstimateNoise(const TDoubleArray& X, const TDoubleArray& Y, int WindowLength, int TermCount);

}  // namespace kelvix
