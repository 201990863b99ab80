#pragma once
// Straight-line least squares over a range of points, shared by the engines.

#include "model/fitting/FitTypes.h"

namespace kelvix {

// y = Offset + Slope x over the points StartIndex..StopIndex.
void StraightLineFit(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset, double& Slope);
// The same with a variance per point.
void StraightLineFit(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, int StartIndex, int StopIndex,
                     double& Offset, double& Slope);

}  // namespace kelvix
