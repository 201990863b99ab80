#pragma once
// Helpers shared by the notes suites: the RTF fixtures and a stand-in for
// the notes window.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/notes/Notes.h"

namespace kelvix::testing {

inline std::string ReadRtfFixture(const std::string& name)
{
    const char* env = std::getenv("KELVIX_TEST_DATA");
    const std::filesystem::path base =
        env != nullptr ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
    std::ifstream file(base / "rtf" / name, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The notes window as far as the notes see it.
class TFakeNotesEditor : public INotesEditor {
public:
    std::vector<std::string> Lines() const override { return FLines; }
    void SetLines(const std::vector<std::string>& lines) override
    {
        FLines = lines;
        FModified = true;  // as an editor does when its text is replaced
        ++SetLinesCalls;
    }
    bool Modified() const override { return FModified; }
    void SetModified(bool value) override { FModified = value; }
    void Release() override { ++ReleaseCalls; }

    // Typing in the window.
    void Type(std::vector<std::string> lines)
    {
        FLines = std::move(lines);
        FModified = true;
    }

    int SetLinesCalls = 0;
    int ReleaseCalls = 0;
    std::vector<std::string> FLines;
    bool FModified = false;
};

}  // namespace kelvix::testing
