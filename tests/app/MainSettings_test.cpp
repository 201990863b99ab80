/*
 * Tests the main settings against a file store in a private folder: the defaults on a first run,
 * reading every value and handing preferences on to document and column defaults, writing back on
 * destruction, the recent-file lists and the stored formulas. Start builds the settings and calls
 * CheckRegistry and then Init, and destroying a settings object writes its values back to the
 * store. The settings also register themselves globally and set document hooks, which the tests
 * drive and check.
 */
#include "app/settings/MainSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calc/formula/FormulaEntry.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/DocumentServices.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

namespace fs = std::filesystem;

// The settings section that every stored value below lives under.
constexpr const char* kKey = kMainSettingsKey;

// A private configuration and data folder for each test.
class MainSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kelvix-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
        ::setenv("XDG_CONFIG_HOME", (FDir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (FDir + "/data").c_str(), 1);
        // The store is made after both variables are set, so its file lands in the private folder.
        FStore = std::make_unique<TFileUserStore>(DefaultUserStoreFile());
    }
    void TearDown() override
    {
        // Settings made in a test body hold a reference to the store and are already gone at this
        // point, and the store goes before its folder does.
        FStore.reset();
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }

    std::string MakeFile(const std::string& name)
    {
        const std::string path = FDir + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    std::unique_ptr<TMainSettings> Start()
    {
        auto s = std::make_unique<TMainSettings>(*FStore, FHost);
        s->CheckRegistry();
        s->Init();
        return s;
    }
    // "<missing>" tells an absent value from an empty one.
    std::string Stored(const std::string& name) const { return FStore->ReadString(kKey, name, "<missing>"); }

    std::string FDir;
    std::unique_ptr<TFileUserStore> FStore;
    testing::TFakeWindowHost FHost;
    testing::TFakePrompts FPrompts;
};

TEST_F(MainSettingsTest, FirstRunWritesTheDefaults)
{
    // A comma as the user's decimal separator, which the first run stores.
    TScopedUserLocale comma(',');
    auto s = Start();
    EXPECT_EQ(FStore->FileName(), FDir + "/config/Kardal/Kelvix.conf");
    const std::vector<std::string> formulas{"C3=C1*C2",   "C3=C1+C2",   "C3=Ln(C2/10)", "C3=12*(C2-C1)", "C3=C1^2",
                                            "C3=Tan(C1)", "C3=Sin(C2)", "C3=Cos(C1)",   "C3=Ln(C2)",     "C3=Log10(C1)"};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(Stored("Formula" + std::to_string(n)), formulas[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(s->GetFormula(n), formulas[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(Stored("LastUsedDataFile" + std::to_string(n)), "");
        EXPECT_EQ(Stored("LastUsedPlotSetting" + std::to_string(n)), "");
        EXPECT_EQ(Stored("LastUsedModelSetting" + std::to_string(n)), "");
        EXPECT_EQ(Stored("LastUsedModelFitData" + std::to_string(n)), "");
        // Transcriber sections count from 0, while the other keys count from 1.
        EXPECT_TRUE(FStore->SectionExists("Software\\Kardal\\Kelvix\\KsdTranscriber\\" + std::to_string(n - 1) + "\\"));
    }
    EXPECT_EQ(Stored("Formula autoupdates plots"), "1");
    EXPECT_EQ(Stored("DecimalSeparator"), ",");
    EXPECT_EQ(Stored("FormGridProperties"), "1,1,650,299");
    // The plot window starts where the grid ends: a top of 1 plus a height of 299 is 300.
    EXPECT_EQ(Stored("FormPlotProperties"), "1,300,650,350");
    EXPECT_EQ(Stored("FormModelProperties"), "651,1,345,513");
    EXPECT_EQ(Stored("AlwaysAskForPlotSave"), "1");
    EXPECT_EQ(s->FDecimalSeparator, ",");
    EXPECT_EQ(s->m_FormPlotProperties.Top, 300);
    EXPECT_EQ(s->m_FormPlotProperties.Height, 350);

    // Later starts leave the stored values alone.
    s->UpdateFormula(1, "C4=C1");
    // Destroying writes the values back, and the second start's CheckRegistry keeps the changed
    // formula.
    s.reset();
    auto again = Start();
    EXPECT_EQ(again->GetFormula(1), "C4=C1");
}

TEST_F(MainSettingsTest, ReadsEveryValueAndHandsThePreferencesOn)
{
    // Keys are written in the spelling the settings read, DefaltColumnWidth included.
    const std::vector<std::pair<const char*, std::int32_t>> ints{
        {"DefaultColumnFormat", 11},        {"DefaltColumnWidth", 80},
        {"DefaultColumnDigits", 4},         {"DefaultKavel401TimeFormat", 2},
        {"DefaultUseTimeFormatOnXAxis", 0}, {"DefaultUseColNameAsAxisTitle", 0},
        {"DoNotAutoScaleKavel401Files", 1}, {"SplitKavel401Files", 0},
        {"AskBeforeSplitKavel401File", 0},  {"LastUsedModelSettingsAsDefault", 0},
        {"AutoCalculateFnDStdDev", 0},      {"DiscardNordaPrimeData", 0},
        {"HaveWeAskedAboutWebUpdate", 1},   {"AutomaticWebUpdate", 0},
        {"AutomaticallyEmailBugReport", 1}, {"OkToIncludeScreenShotInBugReport", 0}};
    for (const auto& [name, value] : ints) FStore->WriteInteger(kKey, name, value);
    // This replaces the integer 1 written above, so the true read below comes from "7".
    FStore->WriteString(kKey, "DoNotAutoScaleKavel401Files", "7");  // a decimal string reads as an integer
    FStore->WriteString(kKey, "Formula autoupdates plots", "0");
    FStore->WriteString(kKey, "AlwaysAskForPlotSave", "0");
    FStore->WriteString(kKey, "Formula7", "  C5=C1 ");
    FStore->WriteString(kKey, "FormGridProperties", "5,6,700,800");
    // The x makes the whole rectangle unreadable, so even its readable Left keeps the default.
    FStore->WriteString(kKey, "FormModelProperties", "5,6,x,800");

    auto s = Start();
    EXPECT_EQ(s->m_nDefaultColumnValueFormat, 11);
    EXPECT_EQ(s->m_nDefaultColumnWidth, 80);
    EXPECT_EQ(s->m_nDefaultColumnDigits, 4);
    EXPECT_EQ(s->FDefaultKavel401TimeFormat, 2);
    EXPECT_FALSE(s->FDefaultUseTimeFormatOnXAxis);
    EXPECT_FALSE(s->FDefaultUseColNameAsAxisTitle);
    EXPECT_TRUE(s->FDoNotAutoScaleKavel401Files);
    EXPECT_FALSE(s->FSplitKavel401Files);
    EXPECT_FALSE(s->FAskBeforeSplitKavel401File);
    EXPECT_FALSE(s->FLastUsedModelSettingsAsDefault);
    EXPECT_FALSE(s->FAutoCalculateFnDStdDev);
    EXPECT_FALSE(s->FDiscardNordaPrimeData);
    EXPECT_TRUE(s->FHaveWeAskedAboutWebUpdate);
    EXPECT_FALSE(s->FAutomaticWebUpdate);
    EXPECT_TRUE(s->FAutomaticallyEmailBugReport);
    EXPECT_FALSE(s->FOkToIncludeScreenShotInBugReport);
    EXPECT_FALSE(s->FormulaAutoUpdatesPlots());
    EXPECT_FALSE(s->FAlwaysAskForPlotSave);
    EXPECT_EQ(s->GetFormula(7), "C5=C1");  // string reads are trimmed
    EXPECT_EQ(s->m_FormGridProperties.Left, 5);
    EXPECT_EQ(s->m_FormGridProperties.Height, 800);
    EXPECT_EQ(s->m_FormModelProperties.Left, 651);  // unreadable: the default stays

    // Init hands the values on to the document preferences and the column defaults.
    const TDocumentPreferences& prefs = DocumentPreferences();
    EXPECT_EQ(prefs.DefaultKavel401TimeFormat, 2);
    EXPECT_TRUE(prefs.DoNotAutoScaleKavel401Files);
    EXPECT_FALSE(prefs.SplitKavel401Files);
    EXPECT_FALSE(prefs.AskBeforeSplitKavel401File);
    EXPECT_FALSE(prefs.DiscardNordaPrimeData);
    EXPECT_EQ(ColumnDefaults().ValueFormat, TValueFormat::vfFixed);
    EXPECT_EQ(ColumnDefaults().Width, 80);
    EXPECT_EQ(ColumnDefaults().Digits, 4);

    // Values of the wrong kind keep their defaults.
    FStore->WriteString(kKey, "DefaultColumnDigits", "many");
    FStore->WriteInteger(kKey, "Formula2", 5);
    // A second object reads the same store, with Init only.
    auto other = std::make_unique<TMainSettings>(*FStore, FHost);
    other->Init();
    // The digits and formula 2 are as on a first run, since "many" is no number and Formula2 is no
    // string.
    EXPECT_EQ(other->m_nDefaultColumnDigits, 9);
    EXPECT_EQ(other->GetFormula(2), "C3=C1+C2");
}

TEST_F(MainSettingsTest, TheEndWritesEverythingBack)
{
    auto s = Start();
    s->m_nDefaultColumnWidth = 123;
    s->FSplitKavel401Files = false;
    s->FAutomaticallyEmailBugReport = true;
    s->m_FormPlotProperties = TWindowRect{2, 3, 4, 5};
    s.reset();
    EXPECT_EQ(FStore->ReadInteger(kKey, "DefaltColumnWidth", 0), 123);
    EXPECT_EQ(FStore->ReadInteger(kKey, "SplitKavel401Files", -1), 0);  // booleans as integers 0 and 1
    EXPECT_EQ(FStore->ReadInteger(kKey, "AutomaticallyEmailBugReport", -1), 1);
    // An integer entry does not read as a string, so the given default comes back.
    EXPECT_EQ(FStore->ReadString(kKey, "SplitKavel401Files", "not a string"), "not a string");
    EXPECT_EQ(Stored("FormPlotProperties"), "2,3,4,5");
    // The destructor also clears the global settings pointer and the document hook.
    EXPECT_EQ(MainSettings(), nullptr);
    EXPECT_FALSE(DocumentHooks().AddRecentDataFile);
}

TEST_F(MainSettingsTest, RecentDataFiles)
{
    auto s = Start();
    std::vector<std::string> files;
    for (int i = 1; i <= 11; ++i) files.push_back(MakeFile("data" + std::to_string(i) + ".ktd"));
    // The lists hold ten files, newest at 1, and indexes 0 and 11 give an empty text.
    for (const std::string& f : files) s->InsertDataFile(f);
    // The 11th pushed the oldest out.
    EXPECT_EQ(s->GetDataFile(1), files[10]);
    EXPECT_EQ(s->GetDataFile(10), files[1]);
    EXPECT_EQ(s->GetDataFile(11), "");
    EXPECT_EQ(s->GetDataFile(0), "");

    // Opened again under another case: to the front, once.
    std::string shouted = files[4];
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-cased path matches files[4] regardless of case, and files[4] leaves the list; the
    // list stays ten long, with files[1] last.
    s->InsertDataFile(shouted);
    EXPECT_EQ(s->GetDataFile(1), shouted);
    EXPECT_EQ(s->GetDataFile(2), files[10]);
    EXPECT_EQ(s->GetDataFile(10), files[1]);
    for (int i = 1; i <= 10; ++i) EXPECT_NE(s->GetDataFile(i), files[4]);

    // The shell adds opened files through the document hook.
    const std::string viaHook = MakeFile("hook.ktd");
    // The hook, set by the settings, puts the file at the front.
    DocumentHooks().AddRecentDataFile(viaHook);
    EXPECT_EQ(s->GetDataFile(1), viaHook);

    // A file deleted on disk is not written back at the end.
    fs::remove(files[10]);
    // Trace: the upper-cased path names no existing file, so the hook's insert dropped it first,
    // leaving viaHook followed by files[10] down to files[1]. Without files[10], the write-back
    // gives viaHook and then files[9] to files[1] in slots 1 to 9.
    s.reset();
    EXPECT_EQ(Stored("LastUsedDataFile1"), viaHook);
    EXPECT_EQ(Stored("LastUsedDataFile2"), files[9]);
    EXPECT_EQ(Stored("LastUsedDataFile9"), files[1]);
    EXPECT_EQ(Stored("LastUsedDataFile10"), "");

    auto next = Start();
    EXPECT_EQ(next->GetDataFile(1), viaHook);
    fs::remove(files[9]);
    next->InsertDataFile(viaHook);  // an insert first drops entries whose files are gone
    // files[9] is dropped, so viaHook stays first and files[8] moves up to slot 2.
    EXPECT_EQ(next->GetDataFile(2), files[8]);
}

TEST_F(MainSettingsTest, RecentListsTakeOnlyTheirKindOfFile)
{
    auto s = Start();
    const std::string tpl = MakeFile("a.kpt");
    const std::string kms = MakeFile("m.KMS");
    const std::string kmd = MakeFile("f.kmd");
    const std::string other = MakeFile("x.txt");
    // Plot templates need ".kpt", so x.txt is refused.
    s->InsertPlotTemplate(other);
    s->InsertPlotTemplate(tpl);
    s->InsertModelSetting(kmd);
    // Model settings take m.KMS but not f.kmd, so the extension check ignores case; model fit data
    // take f.kmd but not m.KMS.
    s->InsertModelSetting(kms);
    s->InsertModelFitData(kms);
    DocSetHooks().AddRecentModelDataFile(kmd);
    EXPECT_EQ(s->GetPlotTemplate(1), tpl);
    EXPECT_EQ(s->GetPlotTemplate(2), "");
    EXPECT_EQ(s->GetLastUsedPlotTemplate(), tpl);
    EXPECT_EQ(s->GetModelSetting(1), kms);
    EXPECT_EQ(s->GetModelSetting(2), "");
    EXPECT_EQ(s->GetModelFitData(1), kmd);
    EXPECT_EQ(s->GetModelFitData(2), "");

    // Reading keeps existing files only, and templates only with ".kpt".
    FStore->WriteString(kKey, "LastUsedPlotSetting1", "  " + other + "  ");
    FStore->WriteString(kKey, "LastUsedPlotSetting2", tpl);
    FStore->WriteString(kKey, "LastUsedModelSetting1", FDir + "/gone.kms");
    FStore->WriteString(kKey, "LastUsedModelSetting2", "   ");
    FStore->WriteString(kKey, "LastUsedModelSetting3", " " + kms + " ");
    // Init reads the lists anew: the padded x.txt and the missing and blank entries drop out, and
    // the padded m.KMS is trimmed and kept.
    s->Init();
    EXPECT_EQ(s->GetPlotTemplate(1), tpl);
    EXPECT_EQ(s->GetPlotTemplate(2), "");
    EXPECT_EQ(s->GetModelSetting(1), kms);
    EXPECT_EQ(s->GetModelSetting(2), "");
}

TEST_F(MainSettingsTest, StoredFormulasServeTheFormulaWindow)
{
    auto s = Start();
    // Formula slots run from 1 to 10; others read empty and are not written.
    EXPECT_EQ(s->GetFormula(0), "");
    EXPECT_EQ(s->GetFormula(11), "");
    s->UpdateFormula(3, "C9=C1*2");
    EXPECT_EQ(Stored("Formula3"), "C9=C1*2");  // written at once
    s->UpdateFormula(11, "ignored");
    EXPECT_EQ(Stored("Formula11"), "<missing>");

    // The formula window shows slot 1 at first and reads a slot from the settings when it is
    // pressed.
    TFormulaEntry window(*s);
    EXPECT_EQ(window.Text(), "C3=C1*C2");
    window.PressSlot(3);
    EXPECT_EQ(window.Text(), "C9=C1*2");
    // The window's switch goes through the settings and is stored at once.
    window.SetAutomaticallyUpdatePlots(false);
    EXPECT_FALSE(s->FormulaAutoUpdatesPlots());
    EXPECT_EQ(Stored("Formula autoupdates plots"), "0");
}

TEST_F(MainSettingsTest, TheFormulaFlagIsWrittenOnlyWhenTheKeyExists)
{
    TMainSettings s(*FStore, FHost);
    // Without CheckRegistry or Init the section does not exist, and the flag changes in memory
    // only.
    s.SetFormulaAutoUpdatesPlots(false);
    EXPECT_FALSE(s.FormulaAutoUpdatesPlots());
    EXPECT_FALSE(FStore->SectionExists(kKey));
    // Construction alone makes the object the global settings, holding the given host.
    EXPECT_EQ(MainSettings(), &s);
    EXPECT_EQ(&s.Connections().Host(), &FHost);
}

}  // namespace
}  // namespace kelvix
