/*
 * Checks the synthetic recording that MakeRecording builds from TSynthOptions. The first test
 * checks one sensor's frequency and dissipation shifts before the rinse against the Sauerbrey
 * relation and the water-loaded baseline. The other two check that equal options and seed give
 * equal data, and that impossible options throw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/Errors.h"
#include "import/synth/SynthMeasurement.h"

namespace kelvix::synth {
namespace {

// Averages v over the half-open row range [from, to); to must exceed from. Taking 100 rows evens
// out the generator's noise before two windows are subtracted.
double Mean(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += v[i];
    return sum / static_cast<double>(to - from);
}

TEST(SynthMeasurement, FilmShiftsFollowSauerbreyUnderWater)
{
    TSynthOptions o;
    o.Overtones = {3, 5};
    o.Rows = 4000;
    const TSynthRecording rec = MakeRecording(o);
    ASSERT_EQ(rec.Sensors.size(), 1U);
    // Just before the rinse the film holds close to its full 500 ng/cm2;
    // Sauerbrey at 4.95 MHz gives about 18.0 ng/cm2 per Hz and overtone.
    const double mass = FilmMassNgPerCm2(2700.0, 4000.0);
    for (const TSynthHarmonic& h : rec.Sensors[0].Harmonics) {
        // Overtone n is taken as 2 * HarmonicIndex + 1, so index 1 is n = 3 and index 2 is n = 5.
        const double n = 2.0 * h.HarmonicIndex + 1.0;
        // Rows 2650 to 2749 lie just before the rinse and rows 0 to 99 are the baseline. For a
        // mass near 500 the expected shift per overtone is about -27.8 Hz, with a 5% tolerance.
        const double df = Mean(h.Frequencies, 2650, 2750) - Mean(h.Frequencies, 0, 100);
        EXPECT_NEAR(df / n, -mass / 18.0, 0.05 * mass / 18.0) << n;
        EXPECT_GT(Mean(h.Dissipations, 2650, 2750) - Mean(h.Dissipations, 0, 100), 1.0) << n;
        // The baseline carries the water loading: about -sqrt(n) * 700 Hz from n * f0.
        EXPECT_NEAR(h.Frequencies[0] - n * 4.95e6, -std::sqrt(n) * 705.0, n * 4.95e6 * 150e-6) << n;
    }
    EXPECT_EQ(rec.Events.size(), 4U);
    EXPECT_NEAR(rec.Temperatures[10], 22.0, 0.1);
}

TEST(SynthMeasurement, SameSeedSameData)
{
    TSynthOptions o;
    o.Rows = 50;
    o.Sensors = 2;
    const TSynthRecording a = MakeRecording(o);
    const TSynthRecording b = MakeRecording(o);
    EXPECT_EQ(a.Sensors[1].Harmonics[2].Frequencies, b.Sensors[1].Harmonics[2].Frequencies);
    o.Seed = 2;
    EXPECT_NE(MakeRecording(o).Sensors[1].Harmonics[2].Frequencies, a.Sensors[1].Harmonics[2].Frequencies);
}

TEST(SynthMeasurement, RejectsImpossibleOptions)
{
    const auto fails = [](auto change) {
        TSynthOptions o;
        change(o);
        EXPECT_THROW(MakeRecording(o), Exception);
    };
    fails([](TSynthOptions& o) { o.Sensors = 9; });
    fails([](TSynthOptions& o) { o.Rows = 0; });
    fails([](TSynthOptions& o) { o.Overtones = {2}; });
    fails([](TSynthOptions& o) { o.IntervalSeconds = 0; });
}

}  // namespace
}  // namespace kelvix::synth
