/*
 * Sets up every plot data and plot file test the same way: the fixture constructor pins clock,
 * locale and column defaults, clears all four hook tables and gives the test an empty folder of
 * its own, and the destructor clears the hooks again and deletes that folder. Tests then build
 * documents with Fill, find columns with Col, write hand-built streams with AddColumnSet, and
 * check what lands on disk with Path, ReadFile and FilesInDir. TFakeLegacyForm stands in for a
 * legacy plot window, counting the calls it gets and writing fixed chart bytes.
 */
#pragma once
// Shared set-up of the plot data and plot file suites: fixed clock and
// locale, scripted prompts, no hooks, a folder of its own per test, small
// documents and hand-built column-set blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/files/PlotFile.h"
#include "support/Expect.h"
#include "support/Fakes.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {

// Fixed time handed to the clock of every fixture, so anything that reads the current time gets
// the same value in each run.
inline constexpr TDateTime kPlotTestNow = 45000.25;
// Short name for the empty value; AddColumnSet writes it as the row 0 value of each column.
inline const double E = kEmptyValue;

// A window that writes its chart as a few bytes.
class TFakeLegacyForm : public ILegacyPlotForm {
public:
    // Returns InitializeResult, so a test can make initialisation fail by setting that field to
    // false first.
    bool Initialize(TPlotData&, TDataConnection&) override { return InitializeResult; }
    void Update() override { ++Updates; }
    void UpdateName() override { ++NameUpdates; }
    // Records the name and writes the five bytes "CHART" to it, so a test can check both the call
    // and the file.
    bool SaveChartToFile(const std::string& FileName) override
    {
        ChartFiles.push_back(FileName);
        std::ofstream(FileName, std::ios::binary) << "CHART";
        return true;
    }
    bool SaveChartToStream(TStream& Stream) override
    {
        Stream.Write("CHART", 5);
        return true;
    }
    bool InitializeResult = true;
    int Updates = 0;
    int NameUpdates = 0;
    std::vector<std::string> ChartFiles;
};

class PlotDataTest : public ::testing::Test {
public:
    PlotDataTest() : FClock(std::make_shared<TFixedClock>(kPlotTestNow)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        // Hooks set by an earlier test would otherwise still act in this one.
        ResetHooks();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised test names hold '/', which would otherwise turn into nested folders.
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        // The process id keeps concurrent test runs apart and the test name keeps tests of one run
        // apart; leftovers of an aborted run are removed before the folder is made anew.
        Dir = std::filesystem::temp_directory_path() / ("kelvix-plotdata-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~PlotDataTest() override
    {
        ResetHooks();
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the folder cannot be
        // removed.
        std::filesystem::remove_all(Dir, ec);
    }
    static void ResetHooks()
    {
        DocumentHooks() = {};
        DocSetHooks() = {};
        LegacyPlotHooks() = {};
        PlotFileHooks() = {};
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        // Sorted so that a test can compare the listing with a fixed list, whatever order the
        // directory iteration yields.
        for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    struct TWantedColumn {
        // The defaults let a brace list such as {"Other"} name an untagged column, while {"F3
        // fit", "F3", 2} also gives modelling tag and model type.
        TWantedColumn(const char* AName, const char* AModelingID = "", std::int32_t AModelType = 0)
            : Name(AName), ModelingID(AModelingID), ModelType(AModelType)
        {
        }
        std::string Name;
        std::string ModelingID;
        std::int32_t ModelType = 0;
    };

    // Columns of the given names (and modelling tags); row r of column c
    // holds c * 100 + r.
    static void Fill(TGridData& doc, const std::vector<TWantedColumn>& columns, std::int32_t rows, const std::string& name = "Data 1")
    {
        TDataColumns& cols = doc.DataColumns();
        cols.SetColCount(static_cast<std::int32_t>(columns.size()));
        cols.SetRowCount(rows);
        // Columns and rows are numbered from 1, so for example column 2, row 3 holds 2 * 100 + 3 =
        // 203.
        for (std::int32_t c = 1; c <= cols.ColCount(); ++c) {
            TDataColumn& column = *cols.GetColumnByIndex(c);
            const TWantedColumn& wanted = columns[static_cast<std::size_t>(c) - 1];
            column.SetName(wanted.Name);
            column.SetModelingID(wanted.ModelingID);
            column.SetModelType(wanted.ModelType);
            for (std::int32_t r = 1; r <= rows; ++r) cols.SetValueAsDouble(c, r, c * 100 + r);
        }
        doc.SetName(name);
        // Update runs only after all values and the name are in place.
        doc.Update();
    }

    static TDataColumn& Col(TGridData& doc, const std::string& name)
    {
        TDataColumn* column = doc.DataColumns().GetColumnByIndex(doc.DataColumns().GetColumnIndex(name));
        return *column;
    }

    // A column block (property block version 3 with ID and name only) and
    // a column-set block of such columns with untagged rows.
    struct THandColumn {
        std::string Name;
        TColumnID ID;
        std::vector<double> Values;  // rows 1..n
    };
    static void AddColumnSet(TBytes& b, const std::vector<THandColumn>& columns)
    {
        // The row count comes from the first column alone, so every column must carry the same
        // number of values; with no columns both counts are 0.
        const std::int32_t rows = columns.empty() ? 0 : static_cast<std::int32_t>(columns.front().Values.size());
        b.Block(50, 1).I32(static_cast<std::int32_t>(columns.size())).I32(rows);
        for (const THandColumn& c : columns) {
            b.Block(30, 1).Block(31, 3).U16(2);
            b.U8(0).F64(c.ID.Time).I32(c.ID.Index).U8(1).Ansi(c.Name);
            // The values block starts at row 0, which holds E, followed by the given rows 1..n.
            std::vector<double> values{E};
            values.insert(values.end(), c.Values.begin(), c.Values.end());
            b.Block(32, 2).Doubles(values);
        }
        // One zero tag byte per row from 0 to rows, so a set of 3 rows ends with a count of 4 and
        // four zero bytes.
        b.Block(40, 2).U16(13).I32(rows + 1);
        for (std::int32_t r = 0; r <= rows; ++r) b.U8(0);
    }

    // Scripted answers for save and other dialogs, queued by a test before the call that asks.
    TFakePrompts Prompts;
    std::filesystem::path Dir;

private:
    // Both live as long as the fixture, so every test runs with the same clock and locale.
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};

}  // namespace kelvix::testing
