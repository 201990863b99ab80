#pragma once
// Realistic recordings made up from physics: a film growing under water on
// AT-cut quartz sensors. Used for demos, tests and benchmarks, and written
// in the acquisition program's own file layouts by AcquisitionFileWriter.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Types.h"

namespace kelvix::synth {

struct TSynthOptions {
    int Sensors = 1;                              // 1..8
    std::vector<int> Overtones{1, 3, 5, 7, 9, 11, 13};  // odd overtone numbers
    std::int64_t Rows = 1000;
    double IntervalSeconds = 1.0;
    std::uint32_t Seed = 1;
    double FundamentalMHz = 4.95;
    TDateTime StartTime = 46095.4166666667;       // 14 March 2026, 10:00
};

// One overtone of one sensor as the instrument stores it: absolute
// frequency in Hz, absolute dissipation in units of 1E-6, times in days.
struct TSynthHarmonic {
    int HarmonicIndex = 0;  // overtone n = 2h + 1
    std::vector<double> Times;
    std::vector<double> Frequencies;
    std::vector<double> Dissipations;
};

struct TSynthSensor {
    std::vector<TSynthHarmonic> Harmonics;
};

enum class TSynthEventKind { StartPump, StopPump };

struct TSynthEvent {
    TSynthEventKind Kind;
    TDateTime Time;
    double SpeedMlPerMin;
    std::string Caption;
    bool FinalItem;
};

struct TSynthRecording {
    TDateTime StartTime = 0;
    std::vector<TSynthSensor> Sensors;
    std::vector<double> TemperatureTimes;  // days
    std::vector<double> Temperatures;      // Celsius
    std::vector<TSynthEvent> Events;        // injections, in time order
};

// The film's areal mass (ng/cm2) at `seconds` after the start; exposed so
// that tests can check the recorded shifts against it.
double FilmMassNgPerCm2(double seconds, double durationSeconds);

TSynthRecording MakeRecording(const TSynthOptions& options);

}  // namespace kelvix::synth
