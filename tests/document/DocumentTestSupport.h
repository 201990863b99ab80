/*
 * Base fixture for the data document tests. Its constructor fixes the clock at kDocTestNow and the
 * user locale through scoped members, clears column defaults and document hooks, and points the
 * clipboard at an in-memory one. It also gives each test an empty folder under the temp directory,
 * keyed by process id and test name. The destructor detaches the clipboard, clears the hooks and
 * deletes the folder. Helpers write, read and list files in that folder, fill documents with known
 * values and collect prompt texts.
 */
#pragma once
// Shared set-up of the data document suites: fixed clock and locale,
// scripted prompts, an in-memory clipboard, no document hooks and a
// folder of its own for every test.

#include "support/Expect.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Clipboard.h"
#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "support/Fakes.h"

namespace kelvix::testing {

inline constexpr TDateTime kDocTestNow = 45000.25;  // 2023-03-15 06:00:00

class DocumentTest : public ::testing::Test {
protected:
    // The first locale argument is the decimal separator and the second the list separator, as the
    // clipboard cases with ',' and ';' show.
    DocumentTest() : FClock(std::make_shared<TFixedClock>(kDocTestNow)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        SetClipboard(&Clip);
        DocumentHooks() = {};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Test names with parameters contain '/', which would add a folder level.
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        Dir = std::filesystem::temp_directory_path() / ("kelvix-document-" + std::to_string(::getpid())) / name;
        // Removes whatever an earlier run with the same process id and test name left behind.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~DocumentTest() override
    {
        SetClipboard(nullptr);
        DocumentHooks() = {};
        std::error_code ec;
        // Gives the owner full rights back, so remove_all can also delete a folder a test made
        // read-only; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Dir, ec);
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        // Sorted, so comparisons do not depend on the order the directory lists its entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A document of `cols` columns named A, B, ... and `rows` rows holding
    // col * 100 + row.
    static void Fill(TGridData& doc, std::int32_t cols, std::int32_t rows)
    {
        // For example, Fill(doc, 3, 5) names the columns A, B and C, and column B, row 4 holds
        // 204.
        doc.DataColumns().SetColCount(cols);
        doc.DataColumns().SetRowCount(rows);
        for (std::int32_t c = 1; c <= cols; ++c) {
            doc.DataColumns().GetColumnByIndex(c)->SetName(std::string(1, static_cast<char>('A' + c - 1)));
            for (std::int32_t r = 1; r <= rows; ++r) doc.DataColumns().SetValueAsDouble(c, r, c * 100 + r);
        }
        // Update runs after the cells are set, so the document's view of the data matches the new
        // counts.
        doc.Update();
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Prompts.Messages) texts.push_back(m.Text);
        return texts;
    }

    TFakePrompts Prompts;
    TMemoryClipboard Clip;
    std::filesystem::path Dir;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};


}  // namespace kelvix::testing
