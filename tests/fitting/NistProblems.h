/*
 * Holds reference curve-fitting problems, each pairing a model, data, two start vectors and
 * certified results. Each model function returns its value at x for parameters b and writes the
 * partial derivative with respect to b[i] into g[i]. The caller must size g to at least the
 * parameter count, because the models write by index and never resize it. The helpers in nist
 * build the data arrays that can be generated, and NistProblems assembles the full list anew on
 * every call.
 */
#pragma once
// Nonlinear regression reference problems of the NIST Statistical Reference
// Datasets: data, the two published start vectors and the certified values.
// Only problems whose data reproduce the certified residual sum of squares
// are here (checked by a test); the large ones (Chwirut1, Gauss1-3, Kirby2,
// Hahn1, Nelson, ENSO, Bennett5) are left out.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/fitting/FitTypes.h"

namespace kelvix::testing {

using TNistModel = double (*)(double X, const TDoubleArray& b, TDoubleArray& g);

// One reference problem. X and Y must have equal length, and Start1, Start2 and Certified each
// hold one entry per model parameter.
struct TNistProblem {
    std::string Name;
    TNistModel Model;
    TDoubleArray X, Y;
    TDoubleArray Start1, Start2;
    // The certified parameter values. Their count is the parameter count that Model indexes into b
    // and g.
    TDoubleArray Certified;
    TDoubleArray CertifiedStdDev;  // empty when not checked
    // Sum over all points of (Y - Model(X, Certified))², as published; the data test recomputes it
    // from Certified.
    double CertifiedRSS;
};

namespace nist {

// b0·(1 - exp(-b1·x)). The derivative with respect to b1 is b0·x·exp(-b1·x), so computing the
// exponential once serves the value and both gradients; BoxBOD reuses this model.
inline double Misra1a(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double e = std::exp(-b[1] * x);
    g[0] = 1.0 - e;
    g[1] = b[0] * x * e;
    return b[0] * (1.0 - e);
}

// b0·(1 - u⁻²) with u = 1 + b1·x/2. Differentiating -u⁻² gives 2u⁻³·x/2, which is where g[1] =
// b0·x/u³ comes from.
inline double Misra1b(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double u = 1.0 + b[1] * x / 2.0;
    g[0] = 1.0 - 1.0 / (u * u);
    g[1] = b[0] * x / (u * u * u);
    return b[0] * (1.0 - 1.0 / (u * u));
}

// b0·(1 - u^(-1/2)) with u = 1 + 2·b1·x. The inner factor 2x cancels the ½ of the power rule,
// which leaves g[1] = b0·x·u^(-3/2).
inline double Misra1c(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double u = 1.0 + 2.0 * b[1] * x;
    g[0] = 1.0 - 1.0 / std::sqrt(u);
    g[1] = b[0] * x / (u * std::sqrt(u));
    return b[0] * (1.0 - 1.0 / std::sqrt(u));
}

// b0·b1·x/u with u = 1 + b1·x. By the quotient rule, d(b1·x/u)/db1 = x/u², which gives g[1].
inline double Misra1d(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double u = 1.0 + b[1] * x;
    g[0] = b[1] * x / u;
    g[1] = b[0] * x / (u * u);
    return b[0] * b[1] * x / u;
}

// b0·x^b1. The b1 gradient takes log(x), so x must be positive; all DanWood X values are.
inline double DanWood(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double p = std::pow(x, b[1]);
    g[0] = p;
    g[1] = b[0] * p * std::log(x);
    return b[0] * p;
}

// A logistic curve b0/(1 + exp(b1 - b2·x)). The b1 and b2 gradients differ only in sign and in the
// factor x, because d(b1 - b2·x) is +1 or -x.
inline double Rat42(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double e = std::exp(b[1] - b[2] * x);
    g[0] = 1.0 / (1.0 + e);
    g[1] = -b[0] * e / ((1.0 + e) * (1.0 + e));
    g[2] = b[0] * x * e / ((1.0 + e) * (1.0 + e));
    return b[0] / (1.0 + e);
}

// b0·(1+e)^(-1/b3) with e = exp(b1 - b2·x). g[3] comes from d(-log(1+e)/b3)/db3 = log(1+e)/b3²,
// multiplied by the value b0·p.
inline double Rat43(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double e = std::exp(b[1] - b[2] * x);
    const double p = std::pow(1.0 + e, -1.0 / b[3]);
    g[0] = p;
    g[1] = -b[0] * p * e / ((1.0 + e) * b[3]);
    g[2] = b[0] * p * e * x / ((1.0 + e) * b[3]);
    g[3] = b[0] * p * std::log(1.0 + e) / (b[3] * b[3]);
    return b[0] * p;
}

// A rational model b0·n/d with n = x² + b1·x and d = x² + b2·x + b3. The denominator gradients
// share -b0·n/d², with an extra factor x for b2.
inline double MGH09(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double n = x * x + x * b[1];
    const double d = x * x + x * b[2] + b[3];
    g[0] = n / d;
    g[1] = b[0] * x / d;
    g[2] = -b[0] * n * x / (d * d);
    g[3] = -b[0] * n / (d * d);
    return b[0] * n / d;
}

// b0·exp(b1/(x + b2)). A zero x + b2 would divide by zero; the data have x from 50 to 125.
inline double MGH10(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double e = std::exp(b[1] / (x + b[2]));
    g[0] = e;
    g[1] = b[0] * e / (x + b[2]);
    g[2] = -b[0] * e * b[1] / ((x + b[2]) * (x + b[2]));
    return b[0] * e;
}

// A Gaussian peak of area-like height b0/b1, width b1 and centre b2. The b1 gradient combines
// -1/b1² from the prefactor with u²/b1 from the exponent into e·(u² - 1)/b1².
inline double Eckerle4(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double u = (x - b[2]) / b[1];
    const double e = std::exp(-0.5 * u * u);
    g[0] = e / b[1];
    g[1] = b[0] * e * (u * u - 1.0) / (b[1] * b[1]);
    g[2] = b[0] * e * u / (b[1] * b[1]);
    return b[0] / b[1] * e;
}

// exp(-b0·x)/(b1 + b2·x). The value f is reused in every gradient, since the denominator gradients
// are -f/d and -x·f/d.
inline double Chwirut(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double d = b[1] + b[2] * x;
    const double f = std::exp(-b[0] * x) / d;
    g[0] = -x * f;
    g[1] = -f / d;
    g[2] = -x * f / d;
    return f;
}

// A cubic over a cubic whose denominator constant term is fixed at 1, giving seven parameters. The
// numerator gradients are the powers of x over d, and the denominator gradients are -n·xᵏ/d².
inline double Thurber(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double x2 = x * x, x3 = x2 * x;
    const double n = b[0] + b[1] * x + b[2] * x2 + b[3] * x3;
    const double d = 1.0 + b[4] * x + b[5] * x2 + b[6] * x3;
    g[0] = 1.0 / d;
    g[1] = x / d;
    g[2] = x2 / d;
    g[3] = x3 / d;
    g[4] = -n * x / (d * d);
    g[5] = -n * x2 / (d * d);
    g[6] = -n * x3 / (d * d);
    return n / d;
}

// A sum of three terms b[i]·exp(-b[i+1]·x) for i = 0, 2, 4. The even slots are amplitudes and the
// odd slots are rates, so b and g need six entries.
inline double Lanczos(double x, const TDoubleArray& b, TDoubleArray& g)
{
    double f = 0.0;
    for (int i = 0; i < 6; i += 2) {
        const double e = std::exp(-b[i + 1] * x);
        g[i] = e;
        g[i + 1] = -b[i] * x * e;
        f += b[i] * e;
    }
    return f;
}

// A constant plus two decaying exponentials. b1 and b2 are amplitudes and b3 and b4 are rates, so
// g[0] is the constant 1.
inline double MGH17(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double e4 = std::exp(-x * b[3]);
    const double e5 = std::exp(-x * b[4]);
    g[0] = 1.0;
    g[1] = e4;
    g[2] = e5;
    g[3] = -b[1] * x * e4;
    g[4] = -b[2] * x * e5;
    return b[0] + b[1] * e4 + b[2] * e5;
}

// b0 - b1·x - atan(b2/(x - b3))/π. The atan derivative 1/(1+u²) is folded with 1/π into k. x must
// differ from b3: the data x are at most -464.17, while the certified b3 is about -181.
inline double Roszman1(double x, const TDoubleArray& b, TDoubleArray& g)
{
    const double d = x - b[3];
    const double u = b[2] / d;
    const double k = 1.0 / (std::numbers::pi * (1.0 + u * u));
    g[0] = 1.0;
    g[1] = -x;
    g[2] = -k / d;
    g[3] = -k * b[2] / (d * d);
    return b[0] - b[1] * x - std::atan(u) / std::numbers::pi;
}

// Lanczos data are the generating function rounded: 13 significant digits
// (Lanczos1), 6 (Lanczos2), 4 decimals (Lanczos3).
inline TDoubleArray LanczosX()
{
    // Yields 24 abscissas, 0, 0.05, …, 1.15, computed as 0.05·i so that no rounding accumulates.
    TDoubleArray x;
    for (int i = 0; i < 24; ++i) x.push_back(0.05 * i);
    return x;
}

// With Decimals set, the function rounds to Digits places after the point. Otherwise it rounds to
// Digits significant digits by scaling with the decade of f.
inline TDoubleArray LanczosY(int Digits, bool Decimals)
{
    TDoubleArray y;
    for (double x : LanczosX()) {
        const double f = 0.0951 * std::exp(-x) + 0.8607 * std::exp(-3 * x) + 1.5576 * std::exp(-5 * x);
        // At x = 0, f = 2.5134 and floor(log10 f) = 0. With Digits = 6 and Decimals false, Scale =
        // 10⁵, so y = 2.51340. With Digits = 4 and Decimals true, Scale = 10⁴.
        const double Scale = Decimals ? std::pow(10.0, Digits) : std::pow(10.0, Digits - 1 - std::floor(std::log10(f)));
        // Rounding f·Scale to an integer and dividing back gives the nearest double to the rounded
        // decimal, not an exact decimal.
        y.push_back(std::round(f * Scale) / Scale);
    }
    return y;
}

// Misra1a, Misra1b, Misra1c and Misra1d share these 14 abscissas and the ordinates below.
inline TDoubleArray MisraX()
{
    return {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
}
inline TDoubleArray MisraY()
{
    return {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
}

// Yields 35 points: 8 from 400 to 435 in steps of 5, 20 from 436.5 to 465 in steps of 1.5, and 7
// from 470 to 500 in steps of 5. The count must match the 35 Eckerle4 ordinates.
inline TDoubleArray EckerleX()
{
    TDoubleArray x;
    for (int i = 0; i < 8; ++i) x.push_back(400.0 + 5.0 * i);
    for (int i = 0; i < 20; ++i) x.push_back(436.5 + 1.5 * i);
    for (int i = 0; i < 7; ++i) x.push_back(470.0 + 5.0 * i);
    return x;
}

// Returns Count evenly spaced values First + Step·i, or an empty array when Count ≤ 0. Range(0,
// 10, 33) gives 0, 10, …, 320.
inline TDoubleArray Range(double First, double Step, int Count)
{
    TDoubleArray x;
    for (int i = 0; i < Count; ++i) x.push_back(First + Step * i);
    return x;
}

}  // namespace nist

// Each initializer follows the field order Name, Model, X, Y, Start1, Start2, Certified,
// CertifiedStdDev, CertifiedRSS. The fitting test finds its expectations by Name, so entries can
// be reordered but not renamed. Exactly four entries carry CertifiedStdDev, which the
// standard-error test counts.
inline std::vector<TNistProblem> NistProblems()
{
    using namespace nist;
    std::vector<TNistProblem> p;
    p.push_back({"Misra1a",
                 Misra1a,
                 MisraX(),
                 MisraY(),
                 {500, 1e-4},
                 {250, 5e-4},
                 {2.3894212918E+02, 5.5015643181E-04},
                 {2.7070075241E+00, 7.2668688436E-06},
                 1.2455138894E-01});
    // 54 points, in no sorted order; the model does not require sorted X.
    p.push_back(
        {"Chwirut2",
         Chwirut,
         {0.500, 1.000, 1.750, 3.750, 5.750, 0.875, 2.250, 3.250, 5.250, 0.750, 1.750, 2.750, 4.750, 0.625, 1.250, 2.250, 4.250, 0.500,
          3.000, 0.750, 3.000, 1.500, 6.000, 3.000, 6.000, 1.500, 3.000, 0.500, 2.000, 4.000, 0.750, 2.000, 5.000, 0.750, 2.250, 3.750,
          5.750, 3.000, 0.750, 2.500, 4.000, 0.750, 2.500, 4.000, 0.750, 2.500, 4.000, 0.500, 6.000, 3.000, 0.500, 2.750, 0.500, 1.750},
         {92.9000, 57.1000, 31.0500, 11.5875, 8.0250,  63.6000, 21.4000, 14.2500, 8.4750,  63.8000, 26.8000, 16.4625, 7.1250,  67.3000,
          41.0000, 21.1500, 8.1750,  81.5000, 13.1200, 59.9000, 14.6200, 32.9000, 5.4400,  12.5600, 5.4400,  32.0000, 13.9500, 75.8000,
          20.0000, 10.4200, 59.5000, 21.6700, 8.5500,  62.0000, 20.2000, 7.7600,  3.7500,  11.8100, 54.7000, 23.7000, 11.5500, 61.3000,
          17.7000, 8.7400,  59.2000, 16.3000, 8.6200,  81.0000, 4.8700,  14.6200, 81.7000, 17.1700, 81.3000, 28.9000},
         {0.1, 0.01, 0.02},
         {0.15, 0.008, 0.010},
         {1.6657666537E-01, 5.1653291286E-03, 1.2150007096E-02},
         {},
         5.1304802941E+02});
    // Four decimals give the coarsest Lanczos data, so its certified RSS is the largest of the
    // three.
    p.push_back({"Lanczos3",
                 Lanczos,
                 LanczosX(),
                 LanczosY(4, true),
                 {1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
                 {0.5, 0.7, 3.6, 4.2, 4, 6.3},
                 {8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01, 2.9515951832E+00, 1.5825685901E+00, 4.9863565084E+00},
                 {},
                 1.6117193594E-08});
    p.push_back({"DanWood",
                 DanWood,
                 {1.309, 1.471, 1.490, 1.565, 1.611, 1.680},
                 {2.138, 3.421, 3.597, 4.340, 4.882, 5.660},
                 {1, 5},
                 {0.7, 4},
                 {7.6886226176E-01, 3.8604055871E+00},
                 {1.8281973860E-02, 5.1726610913E-02},
                 4.3173084083E-03});
    p.push_back(
        {"Misra1b", Misra1b, MisraX(), MisraY(), {500, 1e-4}, {300, 2e-4}, {3.3799746163E+02, 3.9039091287E-04}, {}, 7.5464681533E-02});
    // 33 points at x = 0, 10, …, 320.
    p.push_back(
        {"MGH17",
         MGH17,
         Range(0.0, 10.0, 33),
         {8.440000E-01, 9.080000E-01, 9.320000E-01, 9.360000E-01, 9.250000E-01, 9.080000E-01, 8.810000E-01, 8.500000E-01, 8.180000E-01,
          7.840000E-01, 7.510000E-01, 7.180000E-01, 6.850000E-01, 6.580000E-01, 6.280000E-01, 6.030000E-01, 5.800000E-01, 5.580000E-01,
          5.380000E-01, 5.220000E-01, 5.060000E-01, 4.900000E-01, 4.780000E-01, 4.670000E-01, 4.570000E-01, 4.480000E-01, 4.380000E-01,
          4.310000E-01, 4.240000E-01, 4.200000E-01, 4.140000E-01, 4.110000E-01, 4.060000E-01},
         {50, 150, -100, 1, 2},
         {0.5, 1.5, -1, 0.01, 0.02},
         {3.7541005211E-01, 1.9358469127E+00, -1.4646871366E+00, 1.2867534640E-02, 2.2122699662E-02},
         {},
         5.4648946975E-05});
    // Thirteen significant digits leave a residual near 1e-25. That is below the 1e-20 threshold,
    // so the RSS check only requires it to be tiny.
    p.push_back({"Lanczos1",
                 Lanczos,
                 LanczosX(),
                 LanczosY(13, false),
                 {1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
                 {0.5, 0.7, 3.6, 4.2, 4, 6.3},
                 {9.5100000027E-02, 1.0000000001E+00, 8.6070000013E-01, 3.0000000002E+00, 1.5575999998E+00, 5.0000000001E+00},
                 {},
                 1.4307867721E-25});
    p.push_back({"Lanczos2",
                 Lanczos,
                 LanczosX(),
                 LanczosY(6, false),
                 {1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
                 {0.5, 0.7, 3.6, 4.2, 4, 6.3},
                 {9.6251029939E-02, 1.0057332849E+00, 8.6424689056E-01, 3.0078283915E+00, 1.5529016879E+00, 5.0028798100E+00},
                 {},
                 2.2299428125E-11});
    p.push_back(
        {"Misra1c", Misra1c, MisraX(), MisraY(), {500, 1e-4}, {600, 2e-4}, {6.3642725809E+02, 2.0813627256E-04}, {}, 4.0966836971E-02});
    p.push_back(
        {"Misra1d", Misra1d, MisraX(), MisraY(), {500, 1e-4}, {450, 3e-4}, {4.3736970754E+02, 3.0227324449E-04}, {}, 5.6419295283E-02});
    p.push_back(
        {"Roszman1",
         Roszman1,
         {-4868.68, -4868.09, -4867.41, -3375.19, -3373.14, -3372.03, -2473.74, -2472.35, -2469.45, -1894.65, -1893.40, -1497.24, -1495.85,
          -1493.41, -1208.68, -1206.18, -1206.04, -997.92,  -996.61,  -996.31,  -834.94,  -834.66,  -710.03,  -530.16,  -464.17},
         {0.252429, 0.252141, 0.251809, 0.297989, 0.296257, 0.295319, 0.339603, 0.337731, 0.333820, 0.389510, 0.386998, 0.438864, 0.434887,
          0.427893, 0.471568, 0.461699, 0.461144, 0.513532, 0.506641, 0.505062, 0.535648, 0.533726, 0.568064, 0.612886, 0.624169},
         {0.1, -1e-5, 1000, -100},
         {0.2, -5e-6, 1200, -150},
         {2.0196866396E-01, -6.1953516256E-06, 1.2044556708E+03, -1.8134269537E+02},
         {},
         4.9484847331E-04});
    p.push_back({"MGH09",
                 MGH09,
                 {4.000000E+00, 2.000000E+00, 1.000000E+00, 5.000000E-01, 2.500000E-01, 1.670000E-01, 1.250000E-01, 1.000000E-01,
                  8.330000E-02, 7.140000E-02, 6.250000E-02},
                 {1.957000E-01, 1.947000E-01, 1.735000E-01, 1.600000E-01, 8.440000E-02, 6.270000E-02, 4.560000E-02, 3.420000E-02,
                  3.230000E-02, 2.350000E-02, 2.460000E-02},
                 {25, 39, 41.5, 39},
                 {0.25, 0.39, 0.415, 0.39},
                 {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
                 {},
                 3.0750560385E-04});
    p.push_back(
        {"Thurber",
         Thurber,
         {-3.067, -2.981, -2.921, -2.912, -2.840, -2.797, -2.702, -2.699, -2.633, -2.481, -2.363, -2.322, -1.501,
          -1.460, -1.274, -1.212, -1.100, -1.046, -0.915, -0.714, -0.566, -0.545, -0.400, -0.309, -0.109, -0.103,
          0.010,  0.119,  0.377,  0.790,  0.963,  1.006,  1.115,  1.572,  1.841,  2.047,  2.200},
         {80.574,   84.248,   87.264,   87.195,   89.076,   89.608,   89.868,   90.101,   92.405,   95.854,   100.696,  101.060,  401.672,
          390.724,  567.534,  635.316,  733.054,  759.087,  894.206,  990.785,  1090.109, 1080.914, 1122.643, 1178.351, 1260.531, 1273.514,
          1288.339, 1327.543, 1353.863, 1414.509, 1425.208, 1421.384, 1442.962, 1464.350, 1468.705, 1447.894, 1457.628},
         {1000, 1000, 400, 40, 0.7, 0.3, 0.03},
         {1300, 1500, 500, 75, 1, 0.4, 0.05},
         {1.2881396800E+03, 1.4910792535E+03, 5.8323836877E+02, 7.5416644291E+01, 9.6629502864E-01, 3.9797285797E-01, 4.9727297349E-02},
         {},
         5.6427082397E+03});
    // This problem has the same form as Misra1a, b0·(1 - exp(-b1·x)), so it reuses that model with
    // its own data.
    p.push_back({"BoxBOD",
                 Misra1a,
                 {1, 2, 3, 5, 7, 10},
                 {109, 149, 149, 191, 213, 224},
                 {1, 1},
                 {100, 0.75},
                 {2.1380940889E+02, 5.4723748542E-01},
                 {1.2354515176E+01, 1.0455993237E-01},
                 1.1680088766E+03});
    p.push_back({"Rat42",
                 Rat42,
                 {9, 14, 21, 28, 42, 57, 63, 70, 79},
                 {8.930, 10.800, 18.590, 22.330, 39.350, 56.110, 61.730, 64.620, 67.080},
                 {100, 1, 0.1},
                 {75, 2.5, 0.07},
                 {7.2462237576E+01, 2.6180768402E+00, 6.7359200066E-02},
                 {1.7340283401E+00, 8.8295217536E-02, 3.4465663377E-03},
                 8.0565229338E+00});
    // 16 points at x = 50, 55, …, 125.
    p.push_back({"MGH10",
                 MGH10,
                 Range(50.0, 5.0, 16),
                 {3.478000E+04, 2.861000E+04, 2.365000E+04, 1.963000E+04, 1.637000E+04, 1.372000E+04, 1.154000E+04, 9.744000E+03,
                  8.261000E+03, 7.030000E+03, 6.005000E+03, 5.147000E+03, 4.427000E+03, 3.820000E+03, 3.307000E+03, 2.872000E+03},
                 {2, 400000, 25000},
                 {0.02, 4000, 250},
                 {5.6096364710E-03, 6.1813463463E+03, 3.4522363462E+02},
                 {},
                 8.7945855171E+01});
    p.push_back({"Eckerle4",
                 Eckerle4,
                 EckerleX(),
                 {0.0001575, 0.0001699, 0.0002350, 0.0003102, 0.0004917, 0.0008710, 0.0017418, 0.0046400, 0.0065895,
                  0.0097302, 0.0149002, 0.0237310, 0.0401683, 0.0712559, 0.1264458, 0.2073413, 0.2902366, 0.3445623,
                  0.3698049, 0.3668534, 0.3106727, 0.2078154, 0.1164354, 0.0616764, 0.0337200, 0.0194023, 0.0117831,
                  0.0074357, 0.0022732, 0.0008800, 0.0004579, 0.0002345, 0.0001586, 0.0001143, 0.0000710},
                 {1, 10, 500},
                 {1.5, 5, 450},
                 {1.5543827178E+00, 4.0888321754E+00, 4.5154121844E+02},
                 {},
                 1.4635887487E-03});
    // 15 points at x = 1, 2, …, 15.
    p.push_back({"Rat43",
                 Rat43,
                 Range(1.0, 1.0, 15),
                 {16.08, 33.83, 65.80, 97.20, 191.55, 326.20, 386.87, 520.53, 590.03, 651.92, 724.93, 699.56, 689.96, 637.56, 717.41},
                 {100, 10, 1, 1},
                 {700, 5, 0.75, 1.3},
                 {6.9964151270E+02, 5.2771253025E+00, 7.5962938329E-01, 1.2792483859E+00},
                 {},
                 8.7864049080E+03});
    return p;
}

}  // namespace kelvix::testing
