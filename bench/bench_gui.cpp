// Window timings of the windowed program, on Qt's offscreen platform:
//   1. start to the first painted main window, each start a fresh process
//      running the program's own start (RunProgram);
//   2. opening a 1,000,000-row file through the main window until its data
//      window has painted (the binary ".ktd" form of data files, and the
//      acquisition ".ksd" it was made from);
//   3. painting the data grid at 1280 x 800 while scrolling through those
//      rows, page by page and by random jumps;
//   4. opening the 1,000,000-row acquisition file and quick-plotting its
//      sensor 1 (Plot, New, then the panel's "Plot sensor 1") until the
//      plot has painted.
//
//   bench_gui [--starts N] [--opens N] [--frames N] [--shot data-window.png]
// The files are generated once into $KELVIX_BENCH_DIR (default /tmp/kelvix-bench).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/settings/MainSettings.h"
#include "app/ui/mainwin/FormMain.h"
#include "app/ui/mainwin/Program.h"
#include "calc/ui/datawin/FormData.h"
#include "core/base/Clipboard.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/container/FormPlotContainer.h"
#include "plot/ui/plotex/FormPlotEx.h"

// Declared for RunStartChild, which copies the parent's environment into each spawned child.
extern char** environ;

namespace fs = std::filesystem;
using namespace kelvix;
using namespace kelvix::ui;
using TClock = std::chrono::steady_clock;

namespace {

// Row count of both generated files; the headings printed by main and MeasureScroll state the same
// million.
constexpr std::int64_t kRows = 1000000;
// Must be argv[1]: main checks only that position before running StartChild instead of the
// measurements.
constexpr const char* kStartChildFlag = "--start-child";
// MeasureScroll adds one for each valid model answer here and hands it to DoNotOptimize, so the
// compiler cannot drop the reads being timed.
int benchmarkSink = 0;

// Taken as early as this program can: the first thing main does.
TClock::time_point gMainEntry;

// The offscreen platform's notice about size hints would bury the figures.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages containing this text are dropped; every other message goes to stderr unchanged.
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // Fatal messages still end the process, as Qt's own handler would.
    if (type == QtFatalMsg) std::abort();
}

// Fractional milliseconds, so sub-millisecond frame times keep their precision.
double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// CLOCK_MONOTONIC is one clock for all processes: parent and child compare readings.
std::int64_t Ns(TClock::time_point t) { return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count(); }

// Samples in milliseconds; every statistic returns 0 for an empty set, and the stored order is the
// order of adding.
struct TStats {
    std::vector<double> Values;
    void Add(double v) { Values.push_back(v); }
    double Mean() const
    {
        double s = 0;
        for (double v : Values) s += v;
        return Values.empty() ? 0 : s / static_cast<double>(Values.size());
    }
    double Min() const { return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end()); }
    // Nearest rank on a sorted copy, rounding the fractional position to the closest index; Values
    // itself stays in arrival order.
    double Percentile(double p) const
    {
        if (Values.empty()) return 0;
        std::vector<double> v = Values;
        std::sort(v.begin(), v.end());
        // With 400 samples and p = 0.95: 0.95 * 399 + 0.5 = 379.55, so index 379. The median of 4
        // samples takes index 2, the upper middle.
        const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    }
};

// The verdict has three levels: the worst sample under the goal, then only the median under it,
// otherwise not met.
void PrintStats(const char* name, const TStats& s, double goal)
{
    // Example: goal 10, max 12, median 8 gives "met by the median, not the worst"; a median of 11
    // gives "NOT met".
    const char* verdict = s.Max() < goal ? "met, worst too" : s.Percentile(0.5) < goal ? "met by the median, not the worst" : "NOT met";
    std::printf("  %-40s n=%-4zu mean %7.2f  min %7.2f  median %7.2f  p95 %7.2f  max %7.2f ms  (goal < %g ms: %s)\n", name, s.Values.size(),
                s.Mean(), s.Min(), s.Percentile(0.5), s.Percentile(0.95), s.Max(), goal, verdict);
}

// CPU time of the calling thread only, in ms, so work on other threads of this process is not
// counted.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of every thread of this process together, in ms.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Creates the folder on each call; create_directories throws if it cannot be made.
fs::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    fs::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    fs::create_directories(dir);
    return dir;
}

// One sensor, overtones 1 to 13, a million rows: the classic binary acquisition file.
std::string BigKsd()
{
    // Generated only when absent, so later runs reuse the file; delete it to regenerate.
    const fs::path p = BenchDir() / "gui-1x7x1M.ksd";
    if (!fs::exists(p)) {
        synth::TSynthOptions o;
        o.Sensors = 1;
        o.Rows = kRows;
        // Written under a ".part" name and renamed at the end, so a run stopped midway never
        // leaves a partial file under the name the exists check accepts.
        const fs::path tmp = p.string() + ".part";
        synth::WriteKsdBinary(synth::MakeRecording(o), tmp.string(), synth::TKsdWriteOptions{});
        fs::rename(tmp, p);
    }
    return p.string();
}

// The same recording as a binary data file written through the document.
std::string BigKtd()
{
    // Made from BigKsd's file, so a missing ksd is generated first.
    const fs::path p = BenchDir() / "gui-1x7x1M.ktd";
    if (!fs::exists(p)) {
        TGridData doc;
        doc.LoadDataFile(BigKsd(), "", false);
        // Saved under a temporary name and renamed afterwards, so the final name only ever holds a
        // complete save.
        const fs::path tmp = BenchDir() / "gui-part.ktd";
        doc.SetFileName(tmp.string());
        doc.SetFileFormat({TKFileType::kftKelvixData, 2});
        // A failed save ends the whole program with status 1, since the later steps depend on this
        // file.
        if (!doc.SaveData(nullptr, 2)) {
            std::fprintf(stderr, "could not write %s\n", tmp.c_str());
            std::exit(1);
        }
        fs::rename(tmp, p);
    }
    return p.string();
}

// Reads the page cache in so that every open sees the same warm file.
void Touch(const std::string& file)
{
    // Reads in 1 MiB blocks and discards them; the loop stops at the first short read, which means
    // end of file or a read error.
    std::vector<char> buf(1 << 20);
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
        }
        std::fclose(f);
    }
}

// ---- 1. start-up -------------------------------------------------------------

// The child: the program's own start; reports main entry and the first
// painted main window as monotonic nanoseconds, then ends the program.
int StartChild(int argc, char** argv)
{
    // Created before RunProgram so that the event filter below can be installed on the application
    // and see events of every object.
    QApplication app(argc, argv);
    TClock::time_point painted{};
    // The main window does not exist before RunProgram: the watch looks for
    // it at every paint.
    class TMainPaint : public QObject {
    public:
        // Points at StartChild's local, which outlives the filter because both live until the
        // function returns.
        TClock::time_point* Painted;
        bool Seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Seen lets only the first paint count: it must come from a widget whose top window is
            // a TFormMain.
            if (!Seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (qobject_cast<TFormMain*>(w->window()) != nullptr) {
                    Seen = true;
                    // Deferred with a zero timer so that the time is taken after the current paint
                    // event has been handled, not before it is drawn.
                    QTimer::singleShot(0, [this] {
                        *Painted = TClock::now();
                        QApplication::quit();
                    });
                }
            }
            // Returning false lets every event, including the paint, go on to its widget.
            return false;
        }
    } mainPaint;
    mainPaint.Painted = &painted;
    app.installEventFilter(&mainPaint);
    // Anything modal would stop the run: give up after a while.
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "start-child: no painted main window after 30 s\n");
        // _Exit ends at once without destructors or stdio flushing; the parent sees a nonzero
        // status and reports the failure.
        std::_Exit(3);
    });
    // The program's own start with an empty argument list; its return code becomes the child's
    // exit status.
    const int rc = RunProgram({});
    // Status 2 when RunProgram returned without a main window paint being seen.
    if (!mainPaint.Seen) return 2;
    // Two integers on one line, both on the monotonic clock; RunStartChild parses them with the
    // matching "%lld %lld".
    std::printf("%lld %lld\n", static_cast<long long>(Ns(gMainEntry)), static_cast<long long>(Ns(painted)));
    // Stdout is a pipe and so fully buffered: without the flush the line could be lost by an
    // abrupt exit.
    std::fflush(stdout);
    return rc;
}

// Both figures end at the child's first main window paint: one starts before posix_spawn, the
// other at the child's entry into main.
struct TStartFigures {
    double SpawnToPaintMs = 0;
    double MainToPaintMs = 0;
};

// Runs one child of this executable with the start flag, collects its stdout through a pipe and
// fills out; false on any failure.
bool RunStartChild(const std::string& self, const std::string& root, TStartFigures& out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    std::vector<std::string> env;
    // Copies the environment except the four variables that are set again below, so that each
    // appears only once.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s = *e;
        if (s.starts_with("XDG_CONFIG_HOME=") || s.starts_with("XDG_DATA_HOME=") || s.starts_with("XDG_RUNTIME_DIR=") ||
            s.starts_with("QT_QPA_PLATFORM="))
            continue;
        env.push_back(s);
    }
    // Settings, user data and the single-instance channel of a user of its own.
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + root);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // envp holds pointers into the strings of env, so env must stay alive and unchanged until
    // posix_spawn has returned.
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string a0 = self, a1 = kStartChildFlag;
    char* argv[] = {a0.data(), a1.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes stdout; both original descriptors are then closed
    // there, so only stdout holds the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    // Taken just before the spawn, so the spawn-to-paint figure includes exec, library loading and
    // everything before main.
    const TClock::time_point spawned = TClock::now();
    const int err = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, otherwise the read loop would never see end of file.
    close(pipeFds[1]);
    if (err != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Reaps the child, so that its exit status can be checked below.
    waitpid(pid, &status, 0);
    long long entry = 0, painted = 0;
    // Fails on a signal, a nonzero exit status, or output that is not two integers.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lld %lld", &entry, &painted) != 2) {
        std::fprintf(stderr, "start child failed (status %d): %s\n", status, text.c_str());
        return false;
    }
    // Parent and child read the same monotonic clock: spawned at 1,000,000,000 ns and painted at
    // 1,350,000,000 ns gives 350 ms.
    out.SpawnToPaintMs = static_cast<double>(painted - Ns(spawned)) / 1e6;
    out.MainToPaintMs = static_cast<double>(painted - entry) / 1e6;
    return true;
}

// Every child shares one temporary root, so the first start runs on empty settings and writes
// them; later starts read them. The first start is printed alone and kept out of the statistics.
void MeasureStart(const std::string& self, int starts)
{
    std::printf("\n1. Start to the first painted main window (RunProgram in a fresh process each time)\n");
    // Removed with its contents when this function returns.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    TStartFigures first;
    // Any failed child ends the measurement without printing the statistics.
    if (!RunStartChild(self, root, first)) return;
    std::printf("  first start (empty settings): spawn to paint %.1f ms, main entry to paint %.1f ms\n", first.SpawnToPaintMs,
                first.MainToPaintMs);
    TStats spawn, entry;
    for (int i = 0; i < starts; ++i) {
        TStartFigures f;
        if (!RunStartChild(self, root, f)) return;
        spawn.Add(f.SpawnToPaintMs);
        entry.Add(f.MainToPaintMs);
    }
    std::printf("  later starts (settings written by the first):\n");
    PrintStats("spawn (exec, loading) to painted main window", spawn, 500);
    PrintStats("main entry to painted main window", entry, 500);
}

// ---- 2. and 3. in one program ---------------------------------------------

// The main window as the program wires it, over settings in a temporary folder.
class TBenchMain {
public:
    // The store, its scope and the clipboard are set up before the form and settings are made.
    TBenchMain()
    {
        Store = std::make_unique<TFileUserStore>(Dir.filePath("Kelvix.conf").toStdString());
        StoreScope = std::make_unique<TScopedUserStore>(*Store);
        SetClipboard(&Clipboard);
        RegisterAcquisitionReaders();
        Form = std::make_unique<TFormMain>();
        // Replaced so that it always reports the key as held.
        Form->ShiftHeld = [] { return true; };
        Settings = std::make_unique<TMainSettings>(*Store, Form->Host());
        Settings->CheckRegistry();
        Settings->Init();
        WireWindows(*Form, *Settings);
        Form->SetSettings(Settings.get());
        Settings->SetMainForm(&Form->Host());
        Form->setGeometry(0, 0, 1920, 1200);
        Form->show();
        Form->StartUp();
        // Lets the freshly shown window handle its pending events before any timing starts.
        QApplication::processEvents();
    }
    // Undoes the set-up in the reverse order: children are closed and the links between form and
    // settings are cleared before either is destroyed.
    ~TBenchMain()
    {
        Form->CloseAllChildren();
        Form->SetSettings(nullptr);
        Settings->SetMainForm(nullptr);
        UnwireWindows();
        Settings.reset();
        Form.reset();
        SetClipboard(nullptr);
    }

    // Returns the window of the connection at index DataCount(), or null when there is no data
    // connection.
    TFormData* DataWindow() const
    {
        TDataConnections& c = Settings->Connections();
        if (c.DataCount() == 0) return nullptr;
        return DataWindowOf(*c.GetConnection(c.DataCount())->GridData());
    }

    // Declared first and therefore destroyed last, after the store that keeps its Kelvix.conf
    // inside this folder.
    QTemporaryDir Dir;
    TMemoryClipboard Clipboard;
    std::unique_ptr<TFileUserStore> Store;
    std::unique_ptr<TScopedUserStore> StoreScope;
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<TMainSettings> Settings;
};

// Processes events until Done says so or a time-out (ms) passes.
template <class F>
bool RunEventsUntil(F done, int timeoutMs)
{
    // Deadline checked once per pass through the loop.
    const TClock::time_point until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits for events rather than spinning, so that the processor times stay honest.
    QTimer wake;
    // A repeating timer: its timeout event wakes WaitForMoreEvents when nothing else happens, so
    // the deadline check below still runs.
    wake.start(timeoutMs);
    while (!done()) {
        // Returns false when the deadline passes before done() becomes true.
        if (TClock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Times OpenFile several times on the same file, each time until a data window has painted; any
// failure prints a line and returns without statistics.
void MeasureOpen(TBenchMain& m, const std::string& file, int opens)
{
    // Warms the page cache first, so that no timed open reads from disk.
    Touch(file);
    TStats load, total, cpu;
    std::int32_t rows = 0, cols = 0;
    for (int i = 0; i < opens; ++i) {
        bool painted = false;
        TClock::time_point paintedAt{};
        // CPU and wall clocks both start before OpenFile, so the totals include the open and the
        // first paint.
        const double c0 = ProcessCpuMs();
        const TClock::time_point t0 = TClock::now();
        // The window is made inside OpenFile: the watch takes paints of any data window.
        class TDataPaint : public QObject {
        public:
            bool* Painted;
            TClock::time_point* At;
            bool Seen = false;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (!Seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
                    // Walks up from the painted widget, so a paint of any child of a TFormData,
                    // such as the grid, counts.
                    for (QWidget* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
                        if (qobject_cast<TFormData*>(w) != nullptr) {
                            Seen = true;
                            // The same zero-timer deferral as in StartChild: the time is taken
                            // once the paint has been handled.
                            QTimer::singleShot(0, [this] {
                                *At = TClock::now();
                                *Painted = true;
                            });
                            break;
                        }
                    }
                }
                return false;
            }
        } watch;
        watch.Painted = &painted;
        watch.At = &paintedAt;
        // Installed before OpenFile, because the window is created, and may already paint, inside
        // that call.
        qApp->installEventFilter(&watch);
        const bool ok = m.Form->OpenFile(file);
        // t1 marks OpenFile's return, so the load figure excludes waiting for the paint.
        const TClock::time_point t1 = TClock::now();
        // Waits up to 20 s, and not at all if the open failed.
        const bool seen = ok && RunEventsUntil([&] { return painted; }, 20000);
        // Removed before watch goes out of scope at the end of the iteration.
        qApp->removeEventFilter(&watch);
        if (!ok || !seen) {
            std::printf("  %s: %s\n", fs::path(file).filename().c_str(), ok ? "data window never painted" : "did not open");
            return;
        }
        cpu.Add(ProcessCpuMs() - c0);
        load.Add(Ms(t1 - t0));
        total.Add(Ms(paintedAt - t0));
        // Rows and columns of the latest window are kept for the heading printed after the loop.
        if (TFormData* w = m.DataWindow()) {
            rows = static_cast<std::int32_t>(w->DataModel()->rowCount());
            cols = static_cast<std::int32_t>(w->DataModel()->columnCount());
        }
        // Windows are closed between opens but not after the last one, so the final window stays
        // open for the following steps.
        if (i + 1 < opens) {
            m.Form->CloseAllChildren();
            QApplication::processEvents();
        }
    }
    std::printf("  %s (%.0f MB, grid %d rows x %d columns):\n", fs::path(file).filename().c_str(),
                static_cast<double>(fs::file_size(file)) / 1e6, rows, cols);
    PrintStats("OpenFile returns", load, 1000);
    PrintStats("OpenFile to painted data window", total, 1000);
    PrintStats("the same, process CPU time", cpu, 1000);
}

// Open the file, make a new plot and press its quick plot of sensor 1, until
// the plot's chart has painted with the curves.
void MeasureOpenAndQuickPlot(TBenchMain& m, const std::string& file, int opens)
{
    // Each iteration starts from no child windows, including the grid left open by step 3, then
    // opens, adds a plot, quick-plots and waits for the chart to paint.
    Touch(file);
    TStats open, plot, total, cpu;
    int curves = 0;
    for (int i = 0; i < opens; ++i) {
        m.Form->CloseAllChildren();
        QApplication::processEvents();
        const double c0 = ProcessCpuMs();
        const TClock::time_point t0 = TClock::now();
        if (!m.Form->OpenFile(file)) {
            std::printf("  %s did not open\n", fs::path(file).filename().c_str());
            return;
        }
        const TClock::time_point t1 = TClock::now();
        // Refreshes the enabled state of the actions, so the check below sees the file just
        // opened.
        m.Form->UpdateButtonsAndMenus();
        // The action is looked up by its object name among the form's children.
        QAction* plotNew = m.Form->findChild<QAction*>(QStringLiteral("mnuPlotNew"));
        if (plotNew == nullptr || !plotNew->isEnabled()) {
            std::printf("  Plot, New is not available\n");
            return;
        }
        plotNew->trigger();
        TfrmPlotContainer* window = nullptr;
        // Scans every widget in the application; when several plot containers exist, the last one
        // in the list is used.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* c = qobject_cast<TfrmPlotContainer*>(w)) window = c;
        if (window == nullptr || window->QuickPlotAction(1) == nullptr) {
            std::printf("  no plot window\n");
            return;
        }
        // Lets the new plot window handle its pending events before the quick plot is triggered.
        QApplication::processEvents();
        window->QuickPlotAction(1)->trigger();
        TChartView& chart = window->PlotWindow()->PlotChart();
        // Painted: a paint of the chart after the curves were added.
        bool painted = false;
        // Watches the chart alone and counts any paint after the filter is installed.
        class TPaintWatch : public QObject {
        public:
            bool* Painted = nullptr;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) *Painted = true;
                return false;
            }
        } watch;
        watch.Painted = &painted;
        chart.installEventFilter(&watch);
        // Schedules a paint, so that at least one paint arrives after the filter is in place, even
        // if the chart has already painted.
        chart.update();
        const bool seen = RunEventsUntil([&] { return painted; }, 20000);
        chart.removeEventFilter(&watch);
        // t2 follows the paint, so the plot figure runs from OpenFile's return through Plot, New
        // and the quick plot to that paint.
        const TClock::time_point t2 = TClock::now();
        if (!seen) {
            std::printf("  the plot never painted\n");
            return;
        }
        cpu.Add(ProcessCpuMs() - c0);
        open.Add(Ms(t1 - t0));
        plot.Add(Ms(t2 - t1));
        total.Add(Ms(t2 - t0));
        // Taken from the last iteration only, for the heading.
        curves = chart.Chart().SeriesCount();
    }
    std::printf("  %s, %d curves of sensor 1:\n", fs::path(file).filename().c_str(), curves);
    PrintStats("OpenFile returns", open, 1000);
    PrintStats("Plot, New and quick plot of sensor 1 to painted plot", plot, 1000);
    PrintStats("open to painted plot", total, 1000);
    PrintStats("the same, process CPU time", cpu, 1000);
}

// Sizes the grid, times scrolling frames, idle repaints and bare model reads, prints them, and can
// save a picture.
void MeasureScroll(TBenchMain& m, int frames, const std::string& shot)
{
    TFormData* form = m.DataWindow();
    if (form == nullptr) {
        std::printf("  no data window\n");
        return;
    }
    QTableView* grid = form->DataGrid();
    // The sub-window is sized so that the grid comes out at 1280 x 800.
    QWidget* frame = form->window() == m.Form.get() ? form->parentWidget() : form->window();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) frame = sub;
    // Up to three attempts, because the border can change after a resize. Example: frame 1300 x
    // 860 with grid 1284 x 810 gives extra 16 x 50, so the frame becomes 1296 x 850.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QSize extra = frame->size() - grid->size();
        // Lifts any maximum size, so that the resize is not clamped.
        frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame->resize(QSize(1280, 800) + extra);
        QApplication::processEvents();
        if (grid->size() == QSize(1280, 800)) break;
    }
    grid->setFocus();
    QApplication::processEvents();
    QScrollBar* bar = grid->verticalScrollBar();
    // Rows that fit fully in the viewport, using row 0's height; the max avoids division by zero.
    // A 770 px viewport with 24 px rows gives 32.
    const int visibleRows = grid->viewport()->height() / std::max(1, grid->rowHeight(0));
    int visibleCols = 0;
    // Counts columns whose left edge lies inside the viewport, including a partly visible last
    // column.
    for (int c = 0; c < grid->model()->columnCount() && grid->columnViewportPosition(c) < grid->viewport()->width(); ++c) ++visibleCols;
    std::printf("  grid %d x %d, viewport %d x %d: %d rows x %d columns in view, scroll range 0..%d (%s)\n", grid->width(), grid->height(),
                grid->viewport()->width(), grid->viewport()->height(), visibleRows, visibleCols, bar->maximum(),
                grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? "per row" : "per pixel");

    // A frame: the scroll position changes and the grid (cells and headers) is painted.
    // The processor time of this thread as well: the machine may be shared.
    TStats pageCpu, jumpCpu;
    // Points at the statistics frameAt adds CPU time to; it is switched to jumpCpu before the
    // random jumps.
    TStats* cpu = &pageCpu;
    const auto frameAt = [&](int value) {
        const double c0 = ThreadCpuMs();
        const TClock::time_point t0 = TClock::now();
        bar->setValue(value);
        // repaint paints at once rather than scheduling, so the wall time covers both the scroll
        // and the drawing.
        grid->repaint();
        const double wall = Ms(TClock::now() - t0);
        cpu->Add(ThreadCpuMs() - c0);
        return wall;
    };
    TStats page, jump, idle;
    // Each frame must paint the cells once, not merely flush what was there.
    struct TPaintCount : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++Count;
            return false;
        }
    } viewportPaints;
    // Counts paint events of the viewport, where the cells are drawn, while the page and jump
    // frames run.
    grid->viewport()->installEventFilter(&viewportPaints);
    bar->setValue(0);
    // The start position is painted once before the page frames begin.
    grid->repaint();
    for (int i = 0; i < frames; ++i) {
        // Moves one page down and wraps to 0 once past the maximum, so any number of frames stays
        // within the range.
        const int next = bar->value() + bar->pageStep();
        page.Add(frameAt(next > bar->maximum() ? 0 : next));
    }
    // A fixed seed, so each run jumps to the same positions.
    std::mt19937 rng(7);
    // Uniform over the whole scroll range, both ends included.
    std::uniform_int_distribution<int> pos(0, bar->maximum());
    cpu = &jumpCpu;
    for (int i = 0; i < frames; ++i) jump.Add(frameAt(pos(rng)));
    // The same frame painted without a change: the cost of the cells alone.
    const int framePaints = viewportPaints.Count;
    TStats idleCpu;
    // A quarter as many samples as frames: 400 frames gives 100 idle repaints.
    for (int i = 0; i < frames / 4; ++i) {
        const double c0 = ThreadCpuMs();
        const TClock::time_point t0 = TClock::now();
        // Repaints the viewport alone at an unchanged position.
        grid->viewport()->repaint();
        idle.Add(Ms(TClock::now() - t0));
        idleCpu.Add(ThreadCpuMs() - c0);
    }
    grid->viewport()->removeEventFilter(&viewportPaints);
    // What the grid asks the model for a frame, without drawing: the share of the document's reads.
    TStats reads;
    // The row at the top of the viewport; the reads below cover visibleRows rows from there.
    const int top = grid->rowAt(0);
    for (int i = 0; i < frames / 4; ++i) {
        const TClock::time_point t0 = TClock::now();
        for (int r = top; r < top + visibleRows; ++r) {
            for (int c = 0; c < visibleCols; ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                // Seven roles are asked for each visible cell.
                for (int role : {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::TextAlignmentRole, Qt::FontRole,
                                 Qt::DecorationRole, Qt::CheckStateRole})
                    benchmarkSink += grid->model()->data(index, role).isValid() ? 1 : 0;
            }
            // One vertical header query per row as well.
            benchmarkSink += grid->model()->headerData(r, Qt::Vertical).isValid() ? 1 : 0;
        }
        reads.Add(Ms(TClock::now() - t0));
        benchmark::DoNotOptimize(benchmarkSink);
    }
    // Divided by twice frames, the page and jump frames together: 800 paints over 400 + 400 frames
    // gives 1.00.
    std::printf("  cell paints per frame: %.2f\n", static_cast<double>(framePaints) / (2.0 * frames));
    PrintStats("page down (scroll + repaint)", page, 10);
    PrintStats("random jump (scroll + repaint)", jump, 10);
    PrintStats("page down, thread CPU time", pageCpu, 10);
    PrintStats("random jump, thread CPU time", jumpCpu, 10);
    PrintStats("repaint of the cells, no scroll", idle, 10);
    PrintStats("the same, thread CPU time", idleCpu, 10);
    PrintStats("model reads of one frame, no drawing", reads, 10);

    // A picture of the window at the end, with a selection, to check how the cells look.
    if (!shot.empty()) {
        // Returns to the top and selects rows 2 to 5 of columns 1 to 3, a block of 4 x 3 cells,
        // before the picture is taken.
        bar->setValue(0);
        grid->setCurrentIndex(grid->model()->index(2, 1));
        grid->selectionModel()->select(QItemSelection(grid->model()->index(2, 1), grid->model()->index(5, 3)), QItemSelectionModel::Select);
        QApplication::processEvents();
        // grab renders the form into a pixmap; save chooses the image format from the file name's
        // suffix and reports failure.
        std::printf("  picture of the data window: %s\n", form->grab().save(QString::fromStdString(shot)) ? shot.c_str() : "not saved");
    }
}

// Returns the integer after the first occurrence of name. The last argument can never be a name,
// and atoi gives 0 for text that is not a number.
int ArgInt(int argc, char** argv, const char* name, int def)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return def;
}

}  // namespace

int main(int argc, char** argv)
{
    // Taken first, so a child's main-entry figure includes as little of its own start as possible.
    gMainEntry = TClock::now();
    // The last argument 0 keeps a platform the caller has already set; children always get
    // offscreen from RunStartChild.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietMessages);
    // A child runs StartChild and nothing else below, such as file generation.
    if (argc > 1 && std::strcmp(argv[1], kStartChildFlag) == 0) return StartChild(argc, argv);

    const int starts = ArgInt(argc, argv, "--starts", 10);
    const int opens = ArgInt(argc, argv, "--opens", 5);
    const int frames = ArgInt(argc, argv, "--frames", 400);
    // The path of this executable, read on Linux through /proc, which each start child is spawned
    // from.
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    std::printf("Kelvix window timings (Qt offscreen platform)\n");
    RegisterAcquisitionReaders();
    const std::string ksd = BigKsd();
    const std::string ktd = BigKtd();

    // Runs before this process creates its QApplication; --starts 0 skips this step.
    if (starts > 0) MeasureStart(self, starts);

    QApplication app(argc, argv);
    std::printf("\n2. Open a 1,000,000-row file until its data window has painted (page cache warm)\n");
    TBenchMain m;
    // The acquisition file is opened first, then all windows are closed, so the data file's last
    // window is the one step 3 scrolls.
    MeasureOpen(m, ksd, opens);
    m.Form->CloseAllChildren();
    QApplication::processEvents();
    MeasureOpen(m, ktd, opens);

    std::printf("\n3. Data grid at 1280 x 800 over the 1,000,000 rows of the data file (%d frames each)\n", frames);
    std::string shot;
    // --shot takes the next argument as the picture's path; without it no picture is saved.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0) shot = argv[i + 1];
    MeasureScroll(m, frames, shot);

    std::printf("\n4. Open a 1,000,000-row acquisition file and quick-plot sensor 1 until painted\n");
    // Reuses the same main window, whose first action is to close the grid from step 3.
    MeasureOpenAndQuickPlot(m, ksd, opens);
    return 0;
}
