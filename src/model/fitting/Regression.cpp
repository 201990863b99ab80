/*
 * Fits least-squares straight lines over an inclusive index range, either plain or weighted by one
 * over each point's variance. Both versions centre x on its mean, or its weighted mean, before
 * summing.
 */
#include "model/fitting/Regression.h"

#include <cstddef>

namespace kelvix {

namespace {

void CheckRange(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex)
{
    KX_ASSERT(X.size() == Y.size(), "X and Y must have the same length");
    KX_ASSERT(StartIndex >= 0 && StartIndex <= StopIndex && static_cast<std::size_t>(StopIndex) < X.size(),
              "Regression range out of bounds");
}

}  // namespace

void StraightLineFit(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset, double& Slope)
{
    CheckRange(X, Y, StartIndex, StopIndex);
    // Slope = sum (x - mean) y / sum (x - mean)^2, then Offset = (sum y - Slope sum x) / n. For x
    // 0, 1, 2 and y 1, 3, 5: mean 1, Sxy 4, Sxx 2, Slope 2, Offset (9 - 6) / 3 = 1.
    const double n = StopIndex - StartIndex + 1;
    double SumX = 0.0, SumY = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) {
        SumX += X[i];
        SumY += Y[i];
    }
    const double XMean = SumX / n;
    double Sxy = 0.0, Sxx = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) {
        const double t = X[i] - XMean;
        Sxy += t * Y[i];
        Sxx += t * t;
    }
    Slope = Sxy / Sxx;
    Offset = (SumY - Slope * SumX) / n;
}

void StraightLineFit(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, int StartIndex, int StopIndex,
                     double& Offset, double& Slope)
{
    CheckRange(X, Y, StartIndex, StopIndex);
    KX_ASSERT(SigmaSqr.size() == X.size(), "One variance per point is needed");
    double SumW = 0.0, SumX = 0.0, SumY = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) {
        // A point with variance 4 counts a quarter as much as one with variance 1.
        const double w = 1.0 / SigmaSqr[i];
        SumW += w;
        SumX += X[i] * w;
        SumY += Y[i] * w;
    }
    const double XMean = SumX / SumW;
    double Sxy = 0.0, Sxx = 0.0;
    for (int i = StartIndex; i <= StopIndex; ++i) {
        const double t = X[i] - XMean;
        Sxy += t * Y[i] / SigmaSqr[i];
        Sxx += t * t / SigmaSqr[i];
    }
    Slope = Sxy / Sxx;
    Offset = (SumY - Slope * SumX) / SumW;
}

}  // namespace kelvix
