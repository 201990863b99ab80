// kelvix-cli fit as a user runs it: a film of known properties written by
// synth, fitted, saved, read back; the errors; Ctrl+C.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliTestSupport.h"

namespace {

using kelvix::testing::TRun;

// A ".csv" export as columns by name.
std::map<std::string, std::vector<double>> ReadCsv(const std::string& path)
{
    // The first line gives the column names; every later line adds one value per name, NaN for a
    // missing or empty cell, so each column has one entry per data line. Duplicate names would
    // push into the same column twice per line.
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> columns;
    // Splits on every comma with no regard for quotes; a cell beginning with a quote loses its
    // first and last characters, after any CR is stripped.
    auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::stringstream ss(l);
        std::string cell;
        while (std::getline(ss, cell, ',')) {
            if (!cell.empty() && cell.back() == '\r') cell.pop_back();
            if (cell.size() >= 2 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        return cells;
    };
    // An empty or missing file gives no names and so an empty map.
    if (std::getline(in, line)) names = split(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line);
        for (std::size_t i = 0; i < names.size(); ++i)
            columns[names[i]].push_back(i < cells.size() && !cells[i].empty() ? std::stod(cells[i]) : std::nan(""));
    }
    return columns;
}

// Shared fit arguments: the visco model on overtones 3, 5 and 7, layer density fixed at 1000, and
// viscosity, shear and thickness fitted, each given a MIN:MAX:STEPS range with a log flag.
const char* const kViscoFit =
    " --model visco --overtones 3,5,7 --relative-to-fluid 1000,0.001 --set 'Layer1 dens=1000'"
    " --fit 'Layer1 visc,Layer1 shear,Layer1 thick'"
    " --range 'Layer1 visc=0.001:0.01:4:log' --range 'Layer1 shear=1e4:1e6:5:log' --range 'Layer1 thick=1e-8:2e-7:5:log'";

class CliFitTest : public kelvix::testing::TCliTest {
protected:
    void SetUp() override
    {
        TCliTest::SetUp();
        // The noise gives the columns something to estimate standard deviations from; the
        // quiet.ktd case below shows a fit refused without it.
        const TRun synth = Run("synth " + Path("film.ktd") + " --film voigt --rows 30 --overtones 3,5,7 --noise 0.001,0.0001");
        ASSERT_EQ(synth.Status, 0) << synth.Err;
    }
};

TEST_F(CliFitTest, TheFitRecoversTheFilmAndTheSavedSettingsFitTheSameAgain)
{
    const TRun fit = Run("fit " + Path("film.ktd") + kViscoFit + " --save-settings " + Path("film.kms") + " -o " + Path("out.ktd"));
    ASSERT_EQ(fit.Status, 0) << fit.Err;
    // The stdout summary is matched as text, so the exact spacing in "\"rows_fitted\": 30"
    // matters.
    EXPECT_NE(fit.Out.find("\"rows_fitted\": 30"), std::string::npos) << fit.Out;
    EXPECT_NE(fit.Out.find("\"total_chisqr\""), std::string::npos);
    EXPECT_NE(fit.Out.find("\"seconds\""), std::string::npos);

    // Converting to CSV lets the test read the output columns by name.
    ASSERT_EQ(Run("convert " + Path("out.ktd") + " " + Path("out.csv")).Status, 0);
    auto cols = ReadCsv(Path("out.csv"));
    // The fitted parameters' columns and the modelled F and D beside each
    // measured column, named as the modelling centre names them.
    std::string names;
    // All column names joined by '|', shown when an assertion fails.
    for (const auto& c : cols) names += c.first + "|";
    ASSERT_EQ(cols.count("Fit F_1:3"), 1U) << names;
    ASSERT_EQ(cols.count("Fit D_1:7"), 1U) << names;
    std::vector<double>* thickness = nullptr;
    // Keeps the last column whose name contains "thick" or "Thick"; std::map walks the names in
    // sorted order.
    for (auto& c : cols)
        if (c.first.find("thick") != std::string::npos || c.first.find("Thick") != std::string::npos) thickness = &c.second;
    ASSERT_NE(thickness, nullptr) << names;
    ASSERT_EQ(thickness->size(), 30U);
    // The truth grows from 20 to 80 nm; the column shows the parameter's
    // scale, so compare the ratio last/first and the modelled shifts.
    EXPECT_NEAR(thickness->back() / thickness->front(), 4.0, 0.05);
    // The modelled F of overtone 3 must be within 0.05 of the measured value at each of the 30
    // rows.
    for (std::size_t r = 0; r < 30; ++r) EXPECT_NEAR(cols["Fit F_1:3"][r], cols["F_1:3"][r], 0.05) << r;

    // The saved document carries the model: the same fit from the saved
    // settings gives the same columns.
    const TRun again = Run("fit " + Path("film.ktd") + " --settings " + Path("film.kms") + " -o " + Path("again.ktd"));
    ASSERT_EQ(again.Status, 0) << again.Err;
    ASSERT_EQ(Run("convert " + Path("again.ktd") + " " + Path("again.csv")).Status, 0);
    auto cols2 = ReadCsv(Path("again.csv"));
    // Same column count, and below each name present with every non-NaN value matched.
    ASSERT_EQ(cols2.size(), cols.size());
    for (const auto& [name, values] : cols) {
        ASSERT_EQ(cols2.count(name), 1U) << name;
        for (std::size_t r = 0; r < values.size(); ++r)
            if (!std::isnan(values[r])) {
                // The tolerance is 1e-9 times the larger of 1 and |value|: 1e-9 absolute for 0.5,
                // 1e-3 for 1e6.
                EXPECT_NEAR(cols2[name][r], values[r], 1e-9 * std::max(1.0, std::fabs(values[r]))) << name << r;
            }
    }
}

TEST_F(CliFitTest, RowsLimitsAndDescendingChooseTheRows)
{
    // --rows 5:9 is 1-based and inclusive, so five rows are fitted: 0-based rows 4..8 of the CSV.
    const TRun fit = Run("fit " + Path("film.ktd") + kViscoFit + " --rows 5:9 --descending --grid all -o " + Path("rows.ktd"));
    ASSERT_EQ(fit.Status, 0) << fit.Err;
    EXPECT_NE(fit.Out.find("\"rows_fitted\": 5"), std::string::npos) << fit.Out;
    ASSERT_EQ(Run("convert " + Path("rows.ktd") + " " + Path("rows.csv")).Status, 0);
    auto cols = ReadCsv(Path("rows.csv"));
    ASSERT_EQ(cols.count("Fit F_1:3"), 1U);
    // Exactly rows 4..8 (0-based) carry model values; every other row is NaN.
    for (std::size_t r = 0; r < 30; ++r) EXPECT_EQ(std::isnan(cols["Fit F_1:3"][r]), r < 4 || r > 8) << r;

    // x-limits on the time column: rows at 10..12 s.
    const TRun limited = Run("fit " + Path("film.ktd") + kViscoFit + " --x-limits 10:12 -o " + Path("x.ktd"));
    ASSERT_EQ(limited.Status, 0) << limited.Err;
    // Three rows fitted means both limits 10 and 12 are inclusive.
    EXPECT_NE(limited.Out.find("\"rows_fitted\": 3"), std::string::npos) << limited.Out;
}

TEST_F(CliFitTest, WrongInputIsRefusedWithAMessageAndNothingWritten)
{
    // One refused command line: its expected exit status (2 for usage, 1 for failure) and a
    // substring its stderr must contain.
    struct TCase {
        std::string Args;
        int Status;
        std::string Message;
    };
    const std::string film = Path("film.ktd");
    const std::vector<TCase> cases{
        {"fit " + film + " -o " + Path("o.ktd"), 2, "either --settings MODEL.kms or --model"},
        {"fit " + film + " --model visco --settings " + Path("x.kms") + " -o " + Path("o.ktd"), 2, "either --settings"},
        {"fit " + film + " --model frobnicate -o " + Path("o.ktd"), 2, "is not one of visco, kinetic, user"},
        {"fit " + film + " --model visco -o " + Path("o.csv"), 2, "-o OUT.ktd"},
        {"fit " + film + " --model visco --fit 'Layer9 visc' -o " + Path("o.ktd"), 1, "unknown parameter ID \"Layer9 visc\""},
        {"fit " + film + " --model visco --range 'Layer1 visc=1:2' -o " + Path("o.ktd"), 1, "ID=MIN:MAX:STEPS"},
        {"fit " + film + " --model visco --rows 9:2 -o " + Path("o.ktd"), 2, "FIRST <= LAST"},
        {"fit " + film + " --model visco --grid some -o " + Path("o.ktd"), 2, "is not one of first, marked, all"},
        {"fit " + film + " --model kinetic --layer2 voigt -o " + Path("o.ktd"), 2, "is an option of --model visco"},
        {"fit " + film + kViscoFit + " --x-limits 1000:2000 -o " + Path("o.ktd"), 1, "No data to fit or plot!"},
        {"fit " + film + " --settings " + Path("none.kms") + " -o " + Path("o.ktd"), 1, "has an unknown file format"},
        {"fit " + film + " --settings " + film + " -o " + Path("o.ktd"), 1, "holds no model settings"},
        {"fit " + Path("missing.ktd") + " --model visco -o " + Path("o.ktd"), 1, "missing.ktd"},
        {"fit " + film + " --document 2 --model visco -o " + Path("o.ktd"), 1, "there is no document 2"},
        {"fit " + film + kViscoFit + " --stddev 'X9=1' -o " + Path("o.ktd"), 1, "no measured variable \"X9\""},
        {"fit " + film + kViscoFit + " --stddev 'F=0' -o " + Path("o.ktd"), 1, "must be above 0"},
        // Without noise the columns carry no standard deviation, and 30 rows
        // are too few to estimate one.
        {"fit " + Path("quiet.ktd") + kViscoFit + " -o " + Path("o.ktd"), 1, "could not estimate the standard deviation of \"F3 [3 Hz]\""},
    };
    // The last case reads quiet.ktd, so it must exist before the loop.
    ASSERT_EQ(Run("synth " + Path("quiet.ktd") + " --film voigt --rows 30 --overtones 3,5,7 --noise 0,0").Status, 0);
    for (const TCase& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << "\n" << r.Err;
        // o.ktd is the output path of every case but the -o o.csv one, and none may leave it
        // behind.
        EXPECT_FALSE(std::filesystem::exists(Path("o.ktd"))) << c.Args;
    }
}

TEST_F(CliFitTest, CtrlCCancelsTheFitAndWritesNothing)
{
    // Long enough to be interrupted: every row searches the grid.
    ASSERT_EQ(Run("synth " + Path("long.ktd") + " --film voigt --rows 20000 --overtones 3,5,7").Status, 0);
    // The child's stderr goes to this file, which the parent polls for progress.
    const std::string err = Path("err.txt");
    // Forked so the parent can send SIGINT to the CLI while it runs.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // "exec" replaces the shell with the CLI, so pid is the CLI itself and the SIGINT reaches
        // it rather than only the shell.
        const std::string cmd = std::string("exec ") + KELVIX_CLI + " fit " + Path("long.ktd") + kViscoFit + " --grid all -o " +
                                Path("long-out.ktd") + " --save-settings " + Path("long.kms") + " 2>" + err + " >/dev/null";
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the first progress line: the fit is running.
    bool running = false;
    // Polls every 50 ms up to 600 times, about 30 s, rereading the whole file until the progress
    // text appears.
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream e(err);
        std::stringstream ss;
        ss << e.rdbuf();
        running = ss.str().find("chi-square evaluations") != std::string::npos;
    }
    // A fit that ended or never started would make the cancel test meaningless, so stop here.
    ASSERT_TRUE(running);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A normal exit, not death by the signal, means the CLI caught SIGINT and ended on its own.
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the shell's convention for an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Neither the fit output nor the saved settings may exist after cancelling.
    EXPECT_FALSE(std::filesystem::exists(Path("long-out.ktd")));
    EXPECT_FALSE(std::filesystem::exists(Path("long.kms")));
    std::ifstream e(err);
    std::stringstream ss;
    ss << e.rdbuf();
    EXPECT_NE(ss.str().find("cancelled; nothing was written"), std::string::npos) << ss.str();
}

}  // namespace
