#pragma once
// Shared set-up of the export suites: a fixed clock and locale, scripted
// prompts, a folder of its own for every test and small documents built
// from tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/base/Types.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix::testing {

inline const double E = kEmptyValue;  // a cell without value in the tables below

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportTest : public ::testing::Test {
protected:
    ExportTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        Dir = std::filesystem::temp_directory_path() / ("kelvix-export-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~ExportTest() override
    {
        std::error_code ec;
        std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Dir, ec);
        std::filesystem::remove(Dir.parent_path(), ec);  // only once empty
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    static std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Columns named by `names`, rows given as values per column (E: empty),
    // every row shown.
    void MakeDocument(const std::vector<std::string>& names, const std::vector<std::vector<double>>& rows)
    {
        Doc.DataColumns().SetColCount(static_cast<std::int32_t>(names.size()));
        Doc.DataColumns().SetRowCount(static_cast<std::int32_t>(rows.size()));
        for (std::size_t c = 0; c < names.size(); ++c) {
            Doc.DataColumns().GetColumnByIndex(static_cast<std::int32_t>(c + 1))->SetName(names[c]);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < names.size(); ++c) {
                Doc.DataColumns().SetValueAsDouble(static_cast<std::int32_t>(c + 1), static_cast<std::int32_t>(r + 1), rows[r][c]);
            }
        }
        Doc.Update();
    }

    // `cols` columns C1, C2, ... and `rows` rows holding col * 1000 + row / 4.
    void MakeFilledDocument(std::int32_t cols, std::int32_t rows)
    {
        Doc.DataColumns().SetColCount(cols);
        Doc.DataColumns().SetRowCount(rows);
        for (std::int32_t c = 1; c <= cols; ++c) {
            TDataColumn& column = *Doc.DataColumns().GetColumnByIndex(c);
            column.SetName("C" + std::to_string(c));
            const auto values = column.ValuesAsDouble();
            for (std::int32_t r = 1; r <= rows; ++r) values[static_cast<std::size_t>(r)] = c * 1000.0 + r / 4.0;
            column.MarkChanged();
        }
        Doc.Update();
    }

    void SetTag(std::int32_t DataRow, TRowTag Tag)
    {
        Doc.DataColumns().SetRowTag(DataRow, Tag);
        Doc.RebuildRowMapping();
    }

    TGridData Doc;
    std::filesystem::path Dir;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};

// True when LibreOffice can be run to read files back.
inline bool HaveSoffice()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

}  // namespace kelvix::testing
