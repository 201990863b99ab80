/*
 * Builds a synthetic multi-sensor recording that is reproducible for a given seed, since all noise
 * comes from one mt19937_64 drawn in a fixed order. The order is: each crystal offset, each
 * harmonic's baseline, two draws per row and harmonic, then the temperatures; changing that order
 * changes every value. FilmMassNgPerCm2 gives one adsorbed-mass curve, which MakeRecording turns
 * into frequency and dissipation shifts for every sensor and overtone on top of a water-loaded
 * baseline, with drift and noise added. MakeRecording also adds a temperature trace and four pump
 * events at the injection and rinse fractions.
 */
#include "import/synth/SynthMeasurement.h"

#include <cmath>
#include <random>

#include "core/base/Errors.h"

namespace kelvix::synth {

namespace {

constexpr double kQuartzDensity = 2648.0;        // kg/m3
constexpr double kQuartzShearModulus = 2.947e10;  // Pa
constexpr double kWaterDensity = 998.2;          // kg/m3
constexpr double kWaterViscosity = 1.002e-3;     // Pa s

// Injection and rinse as fractions of the recording.
constexpr double kInjectAt = 0.1;
constexpr double kRinseAt = 0.7;

}  // namespace

double FilmMassNgPerCm2(double seconds, double durationSeconds)
{
    const double inject = kInjectAt * durationSeconds;
    const double rinse = kRinseAt * durationSeconds;
    // The mass is zero up to the injection. After it, the mass rises toward 500 at a rate of
    // 8/duration: with a duration of 1000 s, at 200 s it is 500·(1−e^−0.8) ≈ 275.3.
    if (seconds <= inject) return 0.0;
    const double rate = 8.0 / durationSeconds;  // saturates well before the rinse
    double m = 500.0 * (1.0 - std::exp(-rate * (seconds - inject)));
    // After the rinse, up to 10% of the mass is lost, at three times the adsorption rate.
    if (seconds > rinse) m *= 1.0 - 0.1 * (1.0 - std::exp(-3.0 * rate * (seconds - rinse)));
    return m;
}

TSynthRecording MakeRecording(const TSynthOptions& o)
{
    // Invalid options throw before anything is generated.
    if (o.Sensors < 1 || o.Sensors > 8) throw Exception("The number of sensors must lie between 1 and 8");
    if (o.Rows < 1) throw Exception("The number of rows must be at least 1");
    if (o.Overtones.empty()) throw Exception("At least one overtone is needed");
    for (int n : o.Overtones) {
        if (n < 1 || n % 2 == 0 || n > 99) throw Exception("Overtones must be odd numbers between 1 and 99");
    }
    if (!(o.IntervalSeconds > 0)) throw Exception("The sampling interval must be positive");

    std::mt19937_64 rng(o.Seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double f0 = o.FundamentalMHz * 1e6;
    const double zq = std::sqrt(kQuartzDensity * kQuartzShearModulus);
    // Sauerbrey constant in ng/cm2 per Hz at the fundamental.
    const double sauerbreyC = zq / (2.0 * f0 * f0) * 1e8;  // kg/m2 to ng/cm2
    const auto rows = static_cast<std::size_t>(o.Rows);
    const double duration = static_cast<double>(rows) * o.IntervalSeconds;

    TSynthRecording rec;
    rec.StartTime = o.StartTime;
    std::vector<double> times(rows);
    // Times are TDateTime days, so seconds are divided by 86400.
    for (std::size_t i = 0; i < rows; ++i) times[i] = o.StartTime + static_cast<double>(i) * o.IntervalSeconds / 86400.0;
    std::vector<double> mass(rows);
    for (std::size_t i = 0; i < rows; ++i) mass[i] = FilmMassNgPerCm2(static_cast<double>(i) * o.IntervalSeconds, duration);

    for (int s = 1; s <= o.Sensors; ++s) {
        TSynthSensor sensor;
        // Each crystal resonates a little off the nominal frequency.
        const double crystalOffset = 1.0 + 40e-6 * (s - 2.5) + 5e-6 * gauss(rng);
        for (int n : o.Overtones) {
            TSynthHarmonic h;
            // Odd overtones map to consecutive indexes: 1 to 0, 3 to 1, 5 to 2.
            h.HarmonicIndex = (n - 1) / 2;
            h.Times = times;
            h.Frequencies.resize(rows);
            h.Dissipations.resize(rows);
            const double nn = n;
            // Kanazawa-Gordon loading by water: the baseline the run starts from.
            const double waterDf = -std::sqrt(nn) * std::pow(f0, 1.5) *
                                   std::sqrt(kWaterDensity * kWaterViscosity / (M_PI * kQuartzDensity * kQuartzShearModulus));
            // The dissipation baseline uses ΔD = −2Δf/(n·f0), scaled to units of 1E-6.
            const double waterDd = -2.0 * waterDf / (nn * f0) * 1e6;
            const double fBase = nn * f0 * crystalOffset + waterDf;
            const double dBase = 8.0 / nn + waterDd + 0.5 * gauss(rng);
            // A soft film: the normalised shift spreads a little with overtone.
            const double spread = 1.0 - 0.015 * (nn - 1.0) / 2.0;
            const double dPerMass = 4.0 / 500.0 * std::sqrt(3.0 / nn);  // 1E-6 per ng/cm2
            const double fNoise = 0.04 * std::sqrt(nn);
            const double dNoise = 0.02;
            for (std::size_t i = 0; i < rows; ++i) {
                const double hours = static_cast<double>(i) * o.IntervalSeconds / 3600.0;
                // The frequency shift is the Sauerbrey shift scaled by the spread, plus a drift of
                // −0.3·√n Hz per hour. At overtone 3, a mass of 500 with C = 17.67 gives about
                // −84.9·0.985 ≈ −83.6 Hz.
                const double df = -nn * mass[i] / sauerbreyC * spread - 0.3 * std::sqrt(nn) * hours;
                const double dd = mass[i] * dPerMass + 0.05 * hours;
                h.Frequencies[i] = fBase + df + fNoise * gauss(rng);
                h.Dissipations[i] = dBase + dd + dNoise * gauss(rng);
            }
            sensor.Harmonics.push_back(std::move(h));
        }
        rec.Sensors.push_back(std::move(sensor));
    }

    rec.TemperatureTimes = times;
    rec.Temperatures.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const double t = static_cast<double>(i) * o.IntervalSeconds;
        // The temperature varies around 22 °C by a sine of amplitude 0.02 with a period of 1200π
        // s, plus small noise.
        rec.Temperatures[i] = 22.0 + 0.02 * std::sin(t / 600.0) + 0.003 * gauss(rng);
    }

    const double day = 1.0 / 86400.0;
    // The sample is pumped from 10% to 20% of the duration and the buffer from 70% to 80%; only
    // the final stop is marked FinalItem.
    rec.Events.push_back({TSynthEventKind::StartPump, o.StartTime + kInjectAt * duration * day, 0.1, "Sample", false});
    rec.Events.push_back({TSynthEventKind::StopPump, o.StartTime + (kInjectAt + 0.1) * duration * day, 0.0, "Sample", false});
    rec.Events.push_back({TSynthEventKind::StartPump, o.StartTime + kRinseAt * duration * day, 0.1, "Buffer", false});
    rec.Events.push_back({TSynthEventKind::StopPump, o.StartTime + (kRinseAt + 0.1) * duration * day, 0.0, "Buffer", true});
    return rec;
}

}  // namespace kelvix::synth
