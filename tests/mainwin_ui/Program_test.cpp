// The program's whole run: first start on an empty per-user store, a file
// from the command line, closing the main window, the settings written back.

#include "app/ui/mainwin/Program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings/AppFolders.h"
#include "app/ui/mainwin/FormMain.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "plot/data/PlotContainer.h"
#include "plot/files/PlotFile.h"
#include "plot/ui/container/FormPlotContainer.h"
#include "support/Fakes.h"

namespace kelvix::ui {
namespace {

// Sets an environment variable for its lifetime. On destruction it restores the earlier value, or
// unsets the variable if it had none. Copying is deleted so that the restore runs only once.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name)
    {
        // A null result from getenv means the variable was unset. FOld then stays empty and the
        // destructor unsets it.
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do here.
    const char* FName;
    std::optional<std::string> FOld;
};

// The XDG variables point configuration, data and runtime into the temporary folder, so the
// program starts on an empty per-user store. The command-line file is a synthetic recording of one
// sensor, overtones 1 and 3, and 20 rows.
TEST(Program, StartOpensTheCommandLineAndEndWritesTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    TScopedEnv config("XDG_CONFIG_HOME", root + "/config");
    TScopedEnv data("XDG_DATA_HOME", root + "/data");
    TScopedEnv runtime("XDG_RUNTIME_DIR", root);
    synth::TSynthOptions options;
    options.Sensors = 1;
    options.Overtones = {1, 3};
    options.Rows = 20;
    const std::string file = root + "/start.ksd";
    synth::WriteKsdBinary(synth::MakeRecording(options), file, {});

    int documents = -1;
    std::vector<QString> unexpectedDialogs;
    // Every 100 ms, any active modal widget has its title recorded and is closed, so a dialog
    // cannot block the run.
    QTimer watch;
    // Anything modal is unexpected here: noted and dismissed so the run ends.
    QObject::connect(&watch, &QTimer::timeout, [&unexpectedDialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            unexpectedDialogs.push_back(modal->windowTitle());
            modal->close();
        }
    });
    watch.start(100);
    // After 200 ms, once startup has run, the main window is found among the top-level widgets.
    // Its document count and toolbar are read, and it is closed so that RunProgram can return.
    QTimer::singleShot(200, [&documents] {
        // Found first: closing frees top-level widgets of the children.
        TFormMain* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TFormMain*>(w)) main = form;
        }
        ASSERT_NE(main, nullptr);
        // -1 stands for no connection set at all, which is kept apart from zero documents.
        documents = main->Connections() ? main->Connections()->DataCount() : -1;
        EXPECT_FALSE(main->ToolBar()->isHidden());
        main->close();
    });
    // A run that does not end by itself is stopped; the timer goes with the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    // After 20 s the event loop is ended with code 99. A hung run then fails the check against 0
    // instead of never returning.
    guard.start(20000);

    EXPECT_EQ(RunProgram({file}), 0);
    // Google Test builds the streamed message only when the check fails, so front() is reached
    // only on a non-empty vector.
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs.front().toStdString();
    EXPECT_EQ(documents, 1);
    // The per-user data folder was made, the first run and the recent file written.
    EXPECT_TRUE(std::filesystem::is_directory(root + "/data/Kardal/Kelvix"));
    std::ifstream conf(root + "/config/Kardal/Kelvix.conf");
    std::stringstream text;
    text << conf.rdbuf();
    // The configuration file must hold the formula text written on the first run and the opened
    // file's path as a recent file.
    EXPECT_NE(text.str().find("C3=C1*C2"), std::string::npos);
    EXPECT_NE(text.str().find(file), std::string::npos);
}

// A saved plot file given on the command line opens as one plot window. Its caption is the file
// name without the extension ("run plot.ktp" gives "run plot") and it holds the single saved
// curve.
TEST(Program, APlotFileOnTheCommandLineOpensInAPlotWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    TScopedEnv config("XDG_CONFIG_HOME", root + "/config");
    TScopedEnv data("XDG_DATA_HOME", root + "/data");
    TScopedEnv runtime("XDG_RUNTIME_DIR", root);
    // A plot of F against time, saved by the plot logic.
    synth::TSynthOptions options;
    options.Sensors = 1;
    options.Overtones = {1, 3};
    options.Rows = 50;
    const std::string measurement = root + "/run.ksd";
    synth::WriteKsdBinary(synth::MakeRecording(options), measurement, {});
    const std::string file = root + "/run plot.ktp";
    {
        RegisterAcquisitionReaders();
        kelvix::testing::TFakeWindowHost host;
        TDataConnections set(host);
        ASSERT_TRUE(set.LoadFile(measurement, "", false));
        TDataColumns& columns = set.GetConnection(1)->GridData()->DataColumns();
        TChart chart;
        TPlotExModel plot(chart);
        // The curve plots column index 3 against column index 1 on the left axis.
        plot.AddCurve(*columns.GetColumnByIndex(1), *columns.GetColumnByIndex(3), TVertAxis::aLeftAxis);
        plot.SaveToFile(file);
    }

    std::vector<std::string> captions;
    int curves = -1;
    // Waits 300 ms, then visits the host's windows in z-order. Only plot windows are recorded, and
    // the curve count is taken from the one that is a TfrmPlotContainer.
    QTimer::singleShot(300, [&captions, &curves] {
        TFormMain* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TFormMain*>(w)) main = form;
        }
        ASSERT_NE(main, nullptr);
        for (const TWindowId id : main->Host().ZOrder()) {
            if (main->Host().KindOf(id) != TWindowKind::Plot) continue;
            captions.push_back(main->Host().CaptionOf(id));
            // If the cast fails, curves stays -1 and the check against 1 fails.
            if (auto* window = dynamic_cast<TfrmPlotContainer*>(main->Host().WidgetOf(id)))
                curves = window->Container().PlotEx().FColSeriesList.Count();
        }
        main->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(20000);

    EXPECT_EQ(RunProgram({file}), 0);
    EXPECT_EQ(captions, std::vector<std::string>{"run plot"});
    EXPECT_EQ(curves, 1);
}

}  // namespace
}  // namespace kelvix::ui
