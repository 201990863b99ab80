/*
 * Checks where the user data folder lies, under XDG_DATA_HOME or else under HOME, that copying
 * templates never overwrites the user's files, and that the first start writes the default chart
 * templates and rewrites damaged ones. Each test makes its own folder with mkdtemp, points
 * XDG_DATA_HOME into it, and unsets the variable and removes the folder at the end.
 */
#include "app/settings/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plot/data/PlotDefaults.h"
#include "plot/data/PlotSettings.h"
#include "plot/files/LegacyChartFile.h"

namespace kelvix {
namespace {

namespace fs = std::filesystem;

TEST(AppFolders, UserDataFolderFollowsXdgAndIsMadeWithTheTemplateCopies)
{
    std::string pattern = (fs::temp_directory_path() / "kelvix-folders-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer, so pattern names the new folder afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    ::setenv("XDG_DATA_HOME", (dir + "/share/").c_str(), 1);
    // The trailing slash of the variable does not double the slash before Kardal.
    EXPECT_EQ(UserDataFolder(), dir + "/share/Kardal/Kelvix/");
    EXPECT_TRUE(EnsureUserDataFolder());
    EXPECT_TRUE(fs::is_directory(dir + "/share/Kardal/Kelvix"));

    const std::string program = dir + "/program/";
    fs::create_directories(program);
    std::ofstream(program + "KelvixLineTemplate.kps") << "line";
    std::ofstream(program + "KelvixScatterTemplate.kps") << "scatter";
    std::ofstream(UserDataFolder() + "KelvixScatterTemplate.kps") << "the user's own";
    // The third template is missing in the program folder.
    EXPECT_EQ(CopyPlotTemplates(program, UserDataFolder()), 1);
    std::ifstream scatter(UserDataFolder() + "KelvixScatterTemplate.kps");
    std::string text;
    std::getline(scatter, text);
    EXPECT_EQ(text, "the user's own");
    EXPECT_TRUE(fs::exists(UserDataFolder() + "KelvixLineTemplate.kps"));
    EXPECT_FALSE(fs::exists(UserDataFolder() + "KelvixDoubleYTemplate.kps"));
    // Nothing is left to copy on the second run.
    EXPECT_EQ(CopyPlotTemplates(program, UserDataFolder()), 0);

    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The fallback under HOME is checked only when HOME holds an absolute path.
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(UserDataFolder(), std::string(home) + "/.local/share/Kardal/Kelvix/");
    }

    EXPECT_EQ(ProgramFolder().back(), '/');
    EXPECT_EQ(HelpFilePath(), ProgramFolder() + "Kelvix.chm");
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(dir, ec);
}

TEST(AppFolders, FirstStartMakesTheDefaultChartTemplatesOfOlderPlots)
{
    std::string pattern = (fs::temp_directory_path() / "kelvix-templates-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    ::setenv("XDG_DATA_HOME", (dir + "/share/").c_str(), 1);
    // On an empty folder all four templates are written, each a chart with at least one series.
    PrepareUserDataFolder();
    const char* names[] = {"KelvixLineTemplate.kps", "KelvixScatterTemplate.kps", "KelvixDoubleYTemplate.kps", "Kelvix3DTemplate.kps"};
    for (const char* name : names) {
        const TLegacyChartDescription chart = ReadLegacyChartFile(UserDataFolder() + name, TLegacyChartSource::Template);
        EXPECT_FALSE(chart.Series.empty()) << name;
    }
    // A damaged one is made again at the next start; a readable one stays.
    std::ofstream(UserDataFolder() + "KelvixLineTemplate.kps", std::ios::trunc) << "damaged";
    TLegacyChartDescription mine = TFormPlotDefaults::BuildChart(kScatterPlot);
    mine.Title = "mine";
    WriteLegacyChartFile(mine, UserDataFolder() + "KelvixScatterTemplate.kps");
    PrepareUserDataFolder();
    // The rewritten file equals the built default line chart as a whole description.
    EXPECT_EQ(ReadLegacyChartFile(UserDataFolder() + "KelvixLineTemplate.kps", TLegacyChartSource::Template),
              TFormPlotDefaults::BuildChart(kLinePlot));
    EXPECT_EQ(ReadLegacyChartFile(UserDataFolder() + "KelvixScatterTemplate.kps", TLegacyChartSource::Template).Title, "mine");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace kelvix
