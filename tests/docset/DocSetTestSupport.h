/*
 * Builds the DocSetTest fixture and the fakes it installs. The fixture resets every global hook,
 * preference and column default both when a test starts and when it ends, so no test inherits
 * another's settings, and each test gets its own empty temporary directory. The fake plots,
 * centres and containers append what is done to them as text to the fixture's Log, and their
 * public fields let a test choose what they return. The helper methods address bundles from 1 and
 * turn a missing bundle into an exception.
 */
#pragma once
// Shared set-up of the document set suites: fixed clock and locale,
// scripted prompts, a recording window host, the acquisition readers, the
// default preferences, and fakes of the plot and model windows that write
// what is done to them into one log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/docset/DataConnections.h"
#include "core/document/DocumentServices.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix::testing {

// Appends "plot n update", "plot n save" and "plot n close" to the shared log. Setup, SaveSettings
// and Close return public fields, so a test can make them fail. SaveSettingsAs logs and answers as
// a plain save, and LoadSettings only stores the file name.
class TFakePlot : public IBundlePlot {
public:
    TFakePlot(std::vector<std::string>& Log, std::int32_t nIndex) : FLog(Log), FIndex(nIndex) {}

    std::int32_t Index() const override { return FIndex; }
    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    void ResetToDefaults() override {}
    void SetPlotType(std::int32_t) override {}
    bool LoadSettings(const std::string& sFilename, const std::string&) override
    {
        File = sFilename;
        return true;
    }
    bool Setup(TDataConnection&) override { return SetupResult; }
    void Update() override { FLog.push_back("plot " + std::to_string(FIndex) + " update"); }
    bool IsModified() const override { return Modified; }
    std::string ShortName() const override { return "Plot " + std::to_string(FIndex); }
    std::string Name() const override { return PlotName; }
    void SetName(const std::string& sName) override { PlotName = sName; }
    std::string FileName() const override { return File; }
    bool SaveSettings(IPromptService*) override
    {
        FLog.push_back("plot " + std::to_string(FIndex) + " save");
        return SaveResult;
    }
    bool SaveSettingsAs(IPromptService* SaveDialog) override { return SaveSettings(SaveDialog); }
    bool SaveSettingsToStream(TStream&) override { return true; }
    bool SavePropertiesToStream(TStream&) override { return true; }
    bool Close() override
    {
        FLog.push_back("plot " + std::to_string(FIndex) + " close");
        return CloseResult;
    }

    bool Modified = false;
    bool SaveResult = true;
    bool CloseResult = true;
    bool SetupResult = true;
    std::string File;
    std::string PlotName;

private:
    // A reference to the fixture's Log, which therefore has to outlive every fake.
    std::vector<std::string>& FLog;
    std::int32_t FIndex;
    std::optional<TWindowId> FForm;
};

// Appends to the shared log when a model is made, when settings are written, loaded or saved, on
// prepare and on a stream read. File names and the modified flag come from public fields.
class TFakeModelingCenter : public IModelingCenter {
public:
    explicit TFakeModelingCenter(std::vector<std::string>& Log) : FLog(Log) {}
    // Calls OnFreed, if one is set, so a test can see when the set destroys the centre.
    ~TFakeModelingCenter() override
    {
        if (OnFreed) OnFreed();
    }

    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    void NewModel(std::int32_t ModelIndex) override { FLog.push_back("center model " + std::to_string(ModelIndex)); }
    bool ModelSettingsModified() const override { return Modified; }
    void WriteModelSettingsToData() override { FLog.push_back("center write settings"); }
    void PrepareToClose() override { FLog.push_back("center prepare"); }
    bool ReadyForFit() const override { return true; }
    std::string FitDataFileName() const override { return FitData; }
    void SetFitDataFileName(const std::string& FileName) override { FitData = FileName; }
    std::string SettingsFileName() const override { return Settings; }
    void LoadSettingsFromFile(const std::string& FileName) override { FLog.push_back("center load " + FileName); }
    void SaveSettingsToFile(const std::string& FileName) override { FLog.push_back("center save " + FileName); }
    void ReadFromStream(TStream&) override { FLog.push_back("center read"); }

    bool Modified = false;
    std::function<void()> OnFreed;
    std::string FitData;
    std::string Settings;

private:
    std::vector<std::string>& FLog;
    std::optional<TWindowId> FForm;
};

// Logs saves and updates under its caption. ShowsDataOf answers from Shows, which InitNewPlot
// fills with the bundle it is given; a null bundle adds nothing.
class TFakePlotContainer : public IPlotContainer {
public:
    explicit TFakePlotContainer(std::vector<std::string>& Log) : FLog(Log) {}

    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    std::string Caption() const override { return FCaption; }
    void SetCaption(const std::string& Caption) override { FCaption = Caption; }
    bool IsModified() const override { return Modified; }
    bool Save() override
    {
        FLog.push_back("container " + FCaption + " save");
        return SaveResult;
    }
    bool SaveWithDialog() override
    {
        FLog.push_back("container " + FCaption + " save with dialog");
        return SaveResult;
    }
    bool ShowsDataOf(const TDataConnection& DataConnection) const override { return Shows.count(&DataConnection) > 0; }
    void UpdatePlots() override { FLog.push_back("container " + FCaption + " update"); }
    void InitNewPlot(TDataConnection* ActiveCnctn, const std::string&) override
    {
        if (ActiveCnctn != nullptr) Shows.insert(ActiveCnctn);
    }
    void OpenFile(const std::string&) override {}

    bool Modified = false;
    bool SaveResult = true;
    std::set<const TDataConnection*> Shows;

private:
    std::vector<std::string>& FLog;
    std::optional<TWindowId> FForm;
    std::string FCaption;
};

class DocSetTest : public ::testing::Test {
protected:
    // The fixed clock and locale are set in the initializer list, so they are in place before any
    // other set-up and last for the whole test.
    DocSetTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        // Clears the globals a previous test may have set before the readers and the recent-file
        // hook are installed.
        DocumentHooks() = {};
        DocSetHooks() = {};
        DocumentPreferences() = TDocumentPreferences{};
        RegisterAcquisitionReaders();
        DocumentHooks().AddRecentDataFile = [this](const std::string& f) { RecentFiles.push_back(f); };
        // One directory per process and test. '/' is replaced because parameterized test names
        // contain it. Removing the directory first drops anything left from an earlier run with
        // the same process id.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        Dir = std::filesystem::temp_directory_path() / ("kelvix-docset-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~DocSetTest() override
    {
        // Set is declared before Log, so without this explicit reset it would be destroyed after
        // Log, while its fakes still refer to Log.
        Set.reset();
        DocumentHooks() = {};
        DocSetHooks() = {};
        DocumentPreferences() = TDocumentPreferences{};
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::filesystem::remove_all(Dir, ec);
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // The plot and model windows as fakes that log into Log.
    void InstallWindowFakes()
    {
        // The raw pointers in Plots, Centers and Containers do not own anything; ownership goes to
        // the set, so each pointer is valid only while the set keeps that object.
        DocSetHooks().CreateBundlePlot = [this](TDataConnection&, std::int32_t nIndex) {
            auto plot = std::make_unique<TFakePlot>(Log, nIndex);
            Plots.push_back(plot.get());
            return plot;
        };
        DocSetHooks().CreateModelingCenter = [this](TDataConnection&) {
            auto center = std::make_unique<TFakeModelingCenter>(Log);
            Centers.push_back(center.get());
            return center;
        };
        DocSetHooks().CreatePlotContainer = [this](TDataConnections&) {
            auto container = std::make_unique<TFakePlotContainer>(Log);
            Containers.push_back(container.get());
            return container;
        };
    }

    // Recordings use overtones 1 and 3 with a fixed default seed, so the same arguments give the
    // same data; by default they have 12 rows.
    static synth::TSynthRecording Recording(int sensors, std::int64_t rows = 12, std::uint32_t seed = 1)
    {
        synth::TSynthOptions o;
        o.Sensors = sensors;
        o.Overtones = {1, 3};
        o.Rows = rows;
        o.Seed = seed;
        return synth::MakeRecording(o);
    }

    // Always writes the binary format, with the default recording size.
    std::string WriteKsd(const std::string& name, int sensors) const
    {
        const std::string file = Path(name);
        synth::WriteKsdBinary(Recording(sensors), file, synth::TKsdWriteOptions{});
        return file;
    }

    // Throws instead of returning null, so a missing bundle fails the test rather than crashing
    // it.
    TDataConnection& Bundle(std::int32_t nIndex) const
    {
        TDataConnection* connection = Set->GetConnection(nIndex);
        if (connection == nullptr) throw std::runtime_error("no bundle " + std::to_string(nIndex));
        return *connection;
    }

    // Names in list order, bundle 1 to DataCount, so the most recently loaded comes first.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= Set->DataCount(); ++i) names.push_back(Bundle(i).GridData()->GetName());
        return names;
    }

    TWindowRect Placement(const TDataConnection& connection) const { return Host.Placement(*connection.DataForm()); }

    // Messages with buttons other than a lone Ok are the ones that asked the user something.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Prompts.Messages) {
            if (m.Buttons != TMessageButtons::Ok) texts.push_back(m.Text);
        }
        return texts;
    }

    TFakePrompts Prompts;
    TFakeWindowHost Host;
    // Built from Host, which is declared before it and so exists first.
    std::unique_ptr<TDataConnections> Set = std::make_unique<TDataConnections>(Host);
    std::filesystem::path Dir;
    std::vector<std::string> RecentFiles;
    std::vector<std::string> Log;
    std::vector<TFakePlot*> Plots;
    std::vector<TFakeModelingCenter*> Centers;
    std::vector<TFakePlotContainer*> Containers;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};


// The message of an assertion starts with its text; the broken condition follows.
#define EXPECT_ASSERTION_TEXT(statement, text)                                                       \
    do {                                                                                             \
        try {                                                                                        \
            statement;                                                                               \
            ADD_FAILURE() << "no assertion, expected \"" << (text) << "\"";                          \
        } catch (const EAssertionFailed& e) {                                                        \
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(text).size()), std::string(text)); \
        }                                                                                            \
    } while (false)

}  // namespace kelvix::testing
