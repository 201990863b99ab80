// kelvix-cli fit end to end: a 100,000-row growing Voigt film (viscosity,
// shear modulus and thickness, shifts relative to water, overtones 3 to 11)
// from opening the file to the saved result, with the process's peak memory
// against that of only opening the same file.
//
//   bench_clifit [ROWS]
//
// The film file is written first by `kelvix-cli synth --film voigt` (not
// timed). Figures are wall-clock seconds and peak resident set sizes (MB)
// of the child processes.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct TChild {
    int Status = -1;
    double Seconds = 0;
    double PeakMB = 0;
};

TChild RunChild(const std::vector<std::string>& Args, const std::string& Stdout = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::freopen(Stdout.c_str(), "w", stdout);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    TChild r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string rows = argc > 1 ? argv[1] : "100000";
    const std::string cli = KELVIX_CLI;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-clifit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string film = (dir / "film.ktd").string();
    const std::string out = (dir / "fitted.ktd").string();

    const TChild synth = RunChild({cli, "synth", film, "--film", "voigt", "--rows", rows, "--overtones", "3,5,7,9,11"});
    if (synth.Status != 0) {
        std::fprintf(stderr, "synth failed\n");
        return 1;
    }
    const TChild open = RunChild({cli, "info", film});
    const TChild fit = RunChild({cli, "fit", film, "--model", "visco", "--overtones", "3,5,7,9,11", "--relative-to-fluid", "1000,0.001",
                                 "--set", "Layer1 dens=1000", "--fit", "Layer1 visc,Layer1 shear,Layer1 thick", "--range",
                                 "Layer1 visc=0.001:0.01:4:log", "--range", "Layer1 shear=1e4:1e6:5:log", "--range",
                                 "Layer1 thick=1e-8:2e-7:5:log", "-o", out});
    // The fitted document's columns, from its description.
    const std::string infoOut = (dir / "info.json").string();
    RunChild({cli, "info", out}, infoOut);
    std::ifstream in(infoOut);
    const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int columns = 0;
    for (std::size_t at = info.find("\"values\""); at != std::string::npos; at = info.find("\"values\"", at + 1)) ++columns;
    const double documentMB = std::stod(rows) * columns * 8 / 1048576.0;
    const TChild idle = RunChild({cli, "--version"});
    std::printf("rows %s, input file %.1f MB (11 columns)\n", rows.c_str(), static_cast<double>(std::filesystem::file_size(film)) / 1048576.0);
    std::printf("program alone (kelvix-cli --version): peak %.1f MB\n", idle.PeakMB);
    std::printf("open only (kelvix-cli info): %.2f s, peak %.1f MB\n", open.Seconds, open.PeakMB);
    std::printf("fit end to end (kelvix-cli fit): status %d, %.2f s, peak %.1f MB\n", fit.Status, fit.Seconds, fit.PeakMB);
    std::printf("fitted document: %d columns, %.1f MB of values; the fit's peak above the program alone is %.2f x that\n", columns,
                documentMB, (fit.PeakMB - idle.PeakMB) / documentMB);
    std::filesystem::remove_all(dir);
    return fit.Status == 0 ? 0 : 1;
}
