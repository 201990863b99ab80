#pragma once
// Shared by the benchmarks that compare row loops with muparser: the time
// per row of each benchmark for the ratios printed after the table, and
// muparser held to one thread (Debian builds it with OpenMP).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace kelvix::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(double rows) : FRows(rows) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& r : reports) {
            if (r.iterations <= 0) continue;
            const double ns = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9 / FRows;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") NsPerRow[name] = ns;
            } else if (!NsPerRow.contains(name) || ns < NsPerRow[name]) {
                NsPerRow[name] = ns;  // the fastest repetition
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> NsPerRow;

private:
    double FRows;
};

inline void LimitOpenMpToOneThread()
{
    using TSetThreads = void (*)(int);
    using TGetThreads = int (*)();
    const auto set = reinterpret_cast<TSetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    const auto get = reinterpret_cast<TGetThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
    if (set == nullptr || get == nullptr) {
        std::printf("OpenMP runtime not loaded: muparser runs on one thread anyway\n");
        return;
    }
    set(1);
    std::printf("omp_set_num_threads(1): omp_get_max_threads() = %d\n", get());
}

}  // namespace kelvix::bench
