// Opening and saving documents: binary acquisition files against reading
// the same bytes from the page cache, peak memory against the document's
// doubles, and the text form of data files.
//
//   bench_documents [--benchmark_filter=...]
// The files are generated once into $KELVIX_BENCH_DIR (default /tmp/kelvix-bench).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/document/GridData.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"

namespace fs = std::filesystem;
using namespace kelvix;

namespace {

// One million rows for both generated files. A file is written only when it is absent, so after
// changing this, delete the old files in the bench folder or they stay in use.
constexpr std::int64_t kRows = 1000000;

// Returns $KELVIX_BENCH_DIR or /tmp/kelvix-bench, creating the folder on each call. Calling it
// again on an existing folder is harmless.
fs::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    fs::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    fs::create_directories(dir);
    return dir;
}

// 4 sensors, overtones 1 to 13, a million rows: about 700 MB.
const std::string& BigKsd()
{
    // The static lambda runs at most once per process, so the path is computed and the file
    // checked or written only on first use.
    static const std::string path = [] {
        const fs::path p = BenchDir() / "big-4x7x1M.ksd";
        if (!fs::exists(p)) {
            synth::TSynthOptions o;
            o.Sensors = 4;
            o.Rows = kRows;
            synth::TKsdWriteOptions w;
            w.NotesLines = synth::SampleNotesLines("Benchmark recording");
            synth::WriteKsdBinary(synth::MakeRecording(o), p.string(), w);
        }
        return p.string();
    }();
    return path;
}

// 1,000,000 rows x 15 columns in the text form of data files.
const std::string& BigTextKtd()
{
    static const std::string path = [] {
        const fs::path p = BenchDir() / "text-15x1M.ktd";
        if (!fs::exists(p)) {
            synth::TSynthOptions o;
            o.Sensors = 1;
            o.Overtones = {1, 3, 5, 7, 9, 11, 13};
            o.Rows = kRows;
            // The text file is made in two steps: a one-sensor binary recording is written here,
            // then loaded and saved again as a data file. The intermediate file stays in the bench
            // folder.
            const fs::path ksd = BenchDir() / "one-sensor.ksd";
            synth::WriteKsdBinary(synth::MakeRecording(o), ksd.string(), synth::TKsdWriteOptions{});
            // Registers the acquisition readers so that LoadDataFile can open the binary recording
            // written just above.
            RegisterAcquisitionReaders();
            TGridData doc;
            doc.LoadDataFile(ksd.string(), "", false);
            doc.SetFileName(p.string());
            doc.SetFileFormat({TKFileType::kftKelvixData, 1});
            doc.SaveData(nullptr, 1);
        }
        return p.string();
    }();
    return path;
}

// Decimal megabytes. Passed as a counter with kIsIterationInvariantRate, the value is multiplied
// by the iteration count and divided by the time, which gives MB/s.
double FileMB(const std::string& f) { return static_cast<double>(fs::file_size(f)) / 1e6; }

// Aborts if the file cannot be opened or the read comes up short, so no benchmark times a partial
// file. When the buffer already has the file's size, resize leaves its memory in place.
void ReadWholeFile(const std::string& f, std::vector<char>& buffer)
{
    std::FILE* in = std::fopen(f.c_str(), "rb");
    if (in == nullptr) std::abort();
    buffer.resize(fs::file_size(f));
    if (std::fread(buffer.data(), 1, buffer.size(), in) != buffer.size()) std::abort();
    std::fclose(in);
}

// The floor: the file's bytes from the page cache into a buffer that is
// already touched.
void BM_PageCacheRead(benchmark::State& state)
{
    const std::string& f = BigKsd();
    std::vector<char> buffer;
    // This untimed first read allocates and touches the buffer and brings the file into the page
    // cache. The loop then times only the copy.
    ReadWholeFile(f, buffer);
    for (auto _ : state) {
        ReadWholeFile(f, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MB/s"] = benchmark::Counter(FileMB(f), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PageCacheRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The honest limit of a loader: fresh memory for the doubles, filled once.
void BM_FreshBufferRead(benchmark::State& state)
{
    const std::string& f = BigKsd();
    for (auto _ : state) {
        // A new vector each iteration, so the page faults of fresh memory are part of the measured
        // time.
        std::vector<char> buffer;
        ReadWholeFile(f, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MB/s"] = benchmark::Counter(FileMB(f), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FreshBufferRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenBinaryKsd(benchmark::State& state)
{
    const std::string& f = BigKsd();
    RegisterAcquisitionReaders();
    for (auto _ : state) {
        TGridData doc;
        // The document is rebuilt from nothing each iteration and destroyed at the end of the loop
        // body.
        doc.LoadDataFile(f, "", false);
        benchmark::DoNotOptimize(doc.DataColumns().ColCount());
    }
    state.counters["MB/s"] = benchmark::Counter(FileMB(f), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenBinaryKsd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory of a process that opens the file, against the
// doubles the document holds (columns x (rows + 1) x 8 bytes).
void BM_OpenBinaryKsdPeakMemory(benchmark::State& state)
{
    const std::string& f = BigKsd();
    RegisterAcquisitionReaders();
    double ratio = 0;
    double peakMB = 0;
    for (auto _ : state) {
        int pipefd[2];
        if (pipe(pipefd) != 0) std::abort();
        // The load runs in a forked child so that wait4 reports that process's peak resident size
        // apart from the benchmark process.
        const pid_t child = fork();
        if (child == 0) {
            close(pipefd[0]);
            TGridData doc;
            doc.LoadDataFile(f, "", false);
            const TDataColumns& cols = doc.DataColumns();
            // The column count times (rows + 1) times 8 bytes. For example, 15 columns of
            // 1,000,000 rows give 15 x 1,000,001 x 8 = 120,000,120 bytes.
            const double doubles = static_cast<double>(cols.ColCount()) * (cols.RowCount() + 1) * 8.0;
            // The child's memory is not shared with the parent, so the figure goes back through
            // the pipe. _exit leaves without running destructors or exit handlers.
            if (write(pipefd[1], &doubles, sizeof doubles) != sizeof doubles) _exit(1);
            _exit(0);
        }
        close(pipefd[1]);
        double doubles = 0;
        // A short read aborts, so the ratio is never computed from a zero count.
        if (read(pipefd[0], &doubles, sizeof doubles) != sizeof doubles) std::abort();
        close(pipefd[0]);
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        // On Linux ru_maxrss is in kilobytes; multiplying by 1024 and dividing by 1e6 gives
        // decimal MB.
        peakMB = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
        ratio = peakMB / (doubles / 1e6);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["peak/doubles"] = ratio;
}
// One iteration only, because each one forks and loads the whole large file.
BENCHMARK(BM_OpenBinaryKsdPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OpenTextKtd(benchmark::State& state)
{
    const std::string& f = BigTextKtd();
    for (auto _ : state) {
        TGridData doc;
        doc.LoadDataFile(f, "", false);
        benchmark::DoNotOptimize(doc.DataColumns().RowCount());
    }
    state.counters["MB/s"] = benchmark::Counter(FileMB(f), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenTextKtd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveTextKtd(benchmark::State& state)
{
    const std::string& f = BigTextKtd();
    TGridData doc;
    // The file is loaded once, outside the timing; each iteration saves the same document to
    // saved.ktd. That file is not removed.
    doc.LoadDataFile(f, "", false);
    const std::string out = (BenchDir() / "saved.ktd").string();
    doc.SetFileName(out);
    doc.SetFileFormat({TKFileType::kftKelvixData, 1});
    for (auto _ : state) {
        if (!doc.SaveData(nullptr, 1)) state.SkipWithError("save failed");
    }
    // Uses the size of the file written by the last iteration.
    state.counters["MB/s"] = benchmark::Counter(FileMB(out), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveTextKtd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
