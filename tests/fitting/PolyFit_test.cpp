/*
 * Checks polynomial least-squares fitting and the noise estimate built on it. Fit takes its term
 * count from the size of the coefficient array it fills, where c[j] multiplies xʲ, and reports a
 * correlation r. Overloads restrict the fit to an index range. LinearRegression is checked against
 * the two-term fit. EstimateNoise slides a window of w points along the data, fits the given
 * number of terms in each window, and reports the start of the quietest window together with its
 * noise.
 */
#include "model/fitting/PolyFit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/Expect.h"

namespace kelvix {
namespace {

TEST(PolyFitTest, TwoPointsTwoTermsGiveTheLineThroughThem)
{
    TPolyFit f;
    TDoubleArray c(2);
    double r = 0.0;
    // Through (1,2) and (3,8), the slope is 6/2 = 3 and the offset is 2 - 3·1 = -1. A two-point
    // fit leaves no residual, so r is exactly 1.
    f.Fit({1.0, 3.0}, {2.0, 8.0}, r, c);
    EXPECT_NEAR(c[0], -1.0, 1e-12);
    EXPECT_NEAR(c[1], 3.0, 1e-12);
    EXPECT_EQ(r, 1.0);
}

TEST(PolyFitTest, ConstantDataHaveCorrelationOne)
{
    TPolyFit f;
    // A constant is fitted exactly by one, two or three terms, so c[0] and the evaluated
    // polynomial must both be 5.
    for (int Terms : {1, 2, 3}) {
        TDoubleArray c(static_cast<std::size_t>(Terms));
        double r = 0.0;
        f.Fit({0.0, 1.0, 2.0, 3.0}, {5.0, 5.0, 5.0, 5.0}, r, c);
        EXPECT_EQ(r, 1.0) << Terms;  // SStot is 0, so q is 0
        EXPECT_NEAR(c[0], 5.0, 1e-12);
        EXPECT_NEAR(TPolyFit::CalcY(c, 1.5), 5.0, 1e-12);
    }
}

TEST(PolyFitTest, ExactPolynomialIsRecoveredOverARange)
{
    const TDoubleArray True{1.5, -2.0, 0.25, 0.125};
    TDoubleArray x, y;
    for (int i = -5; i <= 6; ++i) {
        x.push_back(0.5 * i);
        y.push_back(TPolyFit::CalcY(True, x.back()));
    }
    y.front() = 1e6;  // outside the range
    y.back() = -1e6;
    TPolyFit f;
    TDoubleArray c(4);
    double r = 0.0;
    // The index range 1 to x.size() - 2 leaves out the two disturbed end points. The ten points in
    // range satisfy the cubic exactly, so the coefficients must come back to about 1e-11.
    f.Fit(x, y, 1, static_cast<int>(x.size()) - 2, r, c);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(c[j], True[j], 1e-11) << j;
    EXPECT_NEAR(r, 1.0, 1e-12);
}

TEST(PolyFitTest, StraightLineCorrelationIsPearsonsR)
{
    const TDoubleArray x{0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, y{0.3, 1.1, 2.4, 2.6, 4.5, 4.7};
    double Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        Sx += x[i];
        Sy += y[i];
        Sxx += x[i] * x[i];
        Syy += y[i] * y[i];
        Sxy += x[i] * y[i];
    }
    const double n = 6.0;
    const double Pearson = (n * Sxy - Sx * Sy) / std::sqrt((n * Sxx - Sx * Sx) * (n * Syy - Sy * Sy));
    TPolyFit f;
    TDoubleArray c(2);
    double r = 0.0;
    // For two terms, the reported r must equal the Pearson coefficient computed from the sums
    // above.
    f.Fit(x, y, r, c);
    EXPECT_NEAR(r, Pearson, 1e-12);

    // A constant on zero-mean data explains nothing: q is 1, the coefficient 0.
    TDoubleArray c1(1);
    f.Fit({0.0, 1.0, 2.0, 3.0}, {1.0, -1.0, 1.0, -1.0}, r, c1);
    EXPECT_EQ(r, 0.0);
}

TEST(PolyFitTest, LinearRegressionMatchesTheTwoTermFit)
{
    const TDoubleArray x{0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, y{0.3, 1.1, 2.4, 2.6, 4.5, 4.7};
    TPolyFit f;
    TDoubleArray c(2);
    double r = 0.0;
    f.Fit(x, y, 1, 4, r, c);
    double Offset = 0.0, Slope = 0.0;
    // LinearRegression over the same index range must give the offset and slope of the two-term
    // Fit.
    TPolyFit::LinearRegression(x, y, 1, 4, Offset, Slope);
    EXPECT_NEAR(Offset, c[0], 1e-12);
    EXPECT_NEAR(Slope, c[1], 1e-12);
    TDoubleArray Line;
    TPolyFit::LinearRegression(x, y, Line);
    ASSERT_EQ(Line.size(), 2u);
    TPolyFit::LinearRegression(x, y, Offset, Slope);
    // The array overload and the offset-slope overload are expected to agree bit for bit.
    EXPECT_EQ(Line[0], Offset);
    EXPECT_EQ(Line[1], Slope);
    TPolyFit::LinearRegression(x, y, 1, 4, Line);
    EXPECT_NEAR(Line[1], c[1], 1e-12);
}

TEST(PolyFitTest, ErrorMessages)
{
    TPolyFit f;
    double r = 0.0;
    TDoubleArray None, Two(2), Three(3);
    // The empty coefficient array is rejected for having too few terms even though two points are
    // given.
    EXPECT_THROW_TEXT(f.Fit({0.0, 1.0}, {0.0, 1.0}, r, None), EFittingError, "PolyFit called with less than one term");
    EXPECT_THROW_TEXT(f.Fit({0.0}, {1.0}, r, Two), EFittingError, "PolyFit called with less than two points");
    // A range from index 2 to 2 leaves fewer than two points out of three.
    EXPECT_THROW_TEXT(f.Fit({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, 2, 2, r, Two), EFittingError, "PolyFit called with less than two points");
    // Equal x values: the normal matrix has no second pivot.
    EXPECT_THROW_TEXT(f.Fit({2.0, 2.0, 2.0}, {1.0, 2.0, 3.0}, r, Two), EFittingError, "Error in GaussJordan2: matrix is singular");
    // More terms than points.
    EXPECT_THROW_TEXT(f.Fit({0.0, 1.0}, {1.0, 2.0}, r, Three), EFittingError, "Error in GaussJordan2: matrix is singular");
    // A spacing below what the normal equations resolve: the pivot is not
    // zero but its inverse overflows.
    EXPECT_THROW_TEXT(f.Fit({0.0, 1e-160}, {0.0, 1.0}, r, Two), EFittingError, "Error in GaussJordan: matrix is singular");
}

TEST(PolyFitTest, CalcYIsThePolynomial)
{
    // 1 + 2·2 + 3·2² = 17. An empty coefficient array evaluates to 0.
    EXPECT_EQ(TPolyFit::CalcY({1.0, 2.0, 3.0}, 2.0), 1.0 + 4.0 + 12.0);
    EXPECT_EQ(TPolyFit::CalcY({}, 2.0), 0.0);
}

TEST(NoiseEstimateTest, QuietestWindowWins)
{
    // A straight line with disturbances everywhere but in points 5..8.
    TDoubleArray x, y;
    const double d[] = {0.3, -0.2, 0.4, -0.5, 0.2, 0, 0, 0, 0, 0.3, -0.4, 0.1};
    for (int i = 0; i < 12; ++i) {
        x.push_back(i);
        y.push_back(2.0 + 0.5 * i + d[i]);
    }
    // The window is 4 points wide and the fit has 2 terms. Window 5 covers points 5 to 8, lies
    // exactly on the line, and gives noise 0.
    const TNoiseEstimate e = EstimateNoise(x, y, 4, 2);
    EXPECT_EQ(e.StartIndex, 5);
    EXPECT_NEAR(e.Noise, 0.0, 1e-12);
}

TEST(NoiseEstimateTest, LastPossibleWindowIsNotExamined)
{
    // Only the window starting at length - w is quiet; windows start at
    // 0 .. length - w - 1.
    TDoubleArray x, y;
    const double d[] = {0.3, -0.2, 0.4, -0.5, 0.2, 0.1, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        x.push_back(i);
        y.push_back(d[i]);
    }
    const TNoiseEstimate e = EstimateNoise(x, y, 4, 1);
    // The window at 5 holds 0.1, 0, 0, 0. Its mean is 0.025 and its squared residuals sum to
    // 0.0075, so the noise is sqrt(0.0075/3) = 0.05.
    EXPECT_EQ(e.StartIndex, 5);
    EXPECT_GT(e.Noise, 0.01);
}

TEST(NoiseEstimateTest, SampleStandardDeviationAndTies)
{
    // Constant fit of {0, 0, 0, 4}: residuals -1, -1, -1, 3, sum of squares
    // 12 over w - 1 = 3.
    const TDoubleArray x{0, 1, 2, 3, 4, 5}, y{0, 0, 0, 4, 40, 0};
    TPolyFit f;
    EXPECT_DOUBLE_EQ(WindowNoise(f, x, y, 0, 4, 1), 2.0);
    // Six points allow starts 0 and 1. Window 1 holds 0, 0, 4 and 40 and is far noisier, so start
    // 0 wins with noise 2.
    const TNoiseEstimate e = EstimateNoise(x, y, 4, 1);
    EXPECT_EQ(e.StartIndex, 0);
    EXPECT_DOUBLE_EQ(e.Noise, 2.0);

    // Alternating values: every window has the same noise; the first wins.
    const TDoubleArray Alternating{1, -1, 1, -1, 1, -1, 1, -1};
    const TNoiseEstimate t = EstimateNoise({0, 1, 2, 3, 4, 5, 6, 7}, Alternating, 4, 1);
    EXPECT_EQ(t.StartIndex, 0);
    // Each window has mean 0 and squared residuals summing to 4, and 4/3 under the square root
    // gives the sample deviation.
    EXPECT_DOUBLE_EQ(t.Noise, std::sqrt(4.0 / 3.0));
}

TEST(NoiseEstimateTest, TooShortSignalGivesMinusOne)
{
    // Four points with a window of four leave no start to examine, so both fields report -1.
    const TNoiseEstimate e = EstimateNoise({0, 1, 2, 3}, {1, 2, 1, 2}, 4, 2);
    EXPECT_EQ(e.Noise, -1.0);
    EXPECT_EQ(e.StartIndex, -1);
    // Only start 0 is examined, so the 9 at index 4 never enters. The values 1, 2, 1, 2 have
    // residuals ±0.5, whose squares sum to 1, giving sqrt(1/3).
    const TNoiseEstimate One = EstimateNoise({0, 1, 2, 3, 4}, {1, 2, 1, 2, 9}, 4, 1);
    EXPECT_EQ(One.StartIndex, 0);
    EXPECT_DOUBLE_EQ(One.Noise, std::sqrt(1.0 / 3.0));
}

}  // namespace
}  // namespace kelvix
