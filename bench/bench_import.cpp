// Importing another instrument's delimited export: our reader, and the
// whole import into a data document, against pandas.read_csv on the same
// file in the same run (alternating, medians), and the reader's peak memory
// against the doubles it delivers.
//
//   bench_import [rows (1000000)] [runs (3)]
// pandas runs under $KELVIX_PYTHON (default /usr/bin/python3).
// The file (12 columns) is written once into $KELVIX_BENCH_DIR
// (default /tmp/kelvix-bench).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/document/GridData.h"
#include "import/foreign/ForeignTable.h"

namespace fs = std::filesystem;
using namespace kelvix;

namespace {

constexpr int kColumns = 12;

fs::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    fs::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    fs::create_directories(dir);
    return dir;
}

// Time, then F and D of overtones 3 to 13 as an instrument writes them
// (shifts in Hz with four decimals, dissipation in 1E-6 with five).
std::string WriteCsv(long rows)
{
    const fs::path file = BenchDir() / ("foreign-" + std::to_string(rows) + "x12.csv");
    if (fs::exists(file)) return file.string();
    const fs::path part = file.string() + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench_import");
        std::exit(1);
    }
    std::fputs("Time [s]", out);
    for (int n = 3; n <= 13; n += 2) std::fprintf(out, ",F%d [Hz],D%d [1E-6]", n, n);
    std::fputs("\n", out);
    std::string line;
    unsigned seed = 12345;
    char cell[32];
    for (long r = 0; r < rows; ++r) {
        line.clear();
        std::snprintf(cell, sizeof cell, "%.2f", static_cast<double>(r) * 0.25);
        line += cell;
        for (int c = 1; c < kColumns; ++c) {
            seed = seed * 1103515245U + 12345U;
            const double noise = static_cast<double>((seed >> 8) % 100000) / 100000.0;
            if (c % 2 == 1) std::snprintf(cell, sizeof cell, ",%.4f", -25.0 * c - noise);
            else std::snprintf(cell, sizeof cell, ",%.5f", 1.5 * c + noise);
            line += cell;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    std::fclose(out);
    fs::rename(part, file);
    return file.string();
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double PeakMiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TTimes {
    double Wall = -1, Cpu = -1;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// pandas times its own read_csv (not Python's start or the import).
TTimes PandasSeconds(const std::string& file)
{
    // The distribution's Python, which has pandas, unless told otherwise.
    const char* python = std::getenv("KELVIX_PYTHON");
    const std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " -c \"import sys, time, pandas; t = time.perf_counter(); c = time.process_time(); "
                                "d = pandas.read_csv(sys.argv[1]); "
                                "print(time.perf_counter() - t, time.process_time() - c, len(d))\" '" +
                                file + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    TTimes times;
    if (pipe == nullptr) return times;
    long rows = 0;
    if (std::fscanf(pipe, "%lf %lf %ld", &times.Wall, &times.Cpu, &rows) != 3) times = {};
    pclose(pipe);
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string file = WriteCsv(rows);
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    std::printf("%s: %ld rows x %d columns, %.1f MB\n", file.c_str(), rows, kColumns, megabytes);

    // Wall and processor time: the machines are shared, and processor time
    // is the steadier figure when others are busy.
    std::vector<double> ours, oursCpu, whole, pandas, pandasCpu;
    std::size_t doubles = 0;
    double readerPeak = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds();
        {
            const TForeignTable table = ReadDelimitedFile(file, {}, 0, nullptr);
            doubles = table.RowCount * table.Columns.size();
        }
        ours.push_back(Seconds(start));
        oursCpu.push_back(CpuSeconds() - cpu);
        if (run == 0) readerPeak = PeakMiB(RUSAGE_SELF);
        const auto importStart = std::chrono::steady_clock::now();
        {
            TGridData document;
            ImportForeignFile(document, file, {}, nullptr);
        }
        whole.push_back(Seconds(importStart));
        const TTimes p = PandasSeconds(file);
        pandas.push_back(p.Wall);
        pandasCpu.push_back(p.Cpu);
        std::printf("run %d: ReadDelimitedFile %.3f s (processor %.3f s), ImportForeignFile %.3f s, "
                    "pandas.read_csv %.3f s (processor %.3f s)\n",
                    run + 1, ours.back(), oursCpu.back(), whole.back(), pandas.back(), pandasCpu.back());
    }
    const double ourSeconds = Median(ours), pandasSeconds = Median(pandas);
    std::printf("median: ReadDelimitedFile %.3f s (%.0f MB/s), pandas.read_csv %.3f s (%.0f MB/s), ratio %.2fx\n",
                ourSeconds, megabytes / ourSeconds, pandasSeconds, megabytes / pandasSeconds, pandasSeconds / ourSeconds);
    std::printf("median: ImportForeignFile into a data document %.3f s, ratio to pandas.read_csv %.2fx\n", Median(whole),
                pandasSeconds / Median(whole));
    std::printf("median processor time: ReadDelimitedFile %.3f s, pandas.read_csv %.3f s, ratio %.2fx\n",
                Median(oursCpu), Median(pandasCpu), Median(pandasCpu) / Median(oursCpu));
    // The reader's peak before the first whole import (which holds the table
    // and the document at once).
    std::printf("peak RSS: ReadDelimitedFile %.0f MiB (the table's doubles %.0f MB), with ImportForeignFile %.0f MiB, "
                "pandas %.0f MiB\n",
                readerPeak, static_cast<double>(doubles) * 8.0 / 1e6, PeakMiB(RUSAGE_SELF), PeakMiB(RUSAGE_CHILDREN));
    return 0;
}
