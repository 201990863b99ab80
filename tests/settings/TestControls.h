/*
 * Declares fake dialog controls and a fake window that just hold the values the settings code
 * reads and writes through the control interfaces, plus a temporary folder that removes itself and
 * helpers to read and write whole files.
 */
#pragma once
// Stand-ins for dialog controls and windows, and a scratch folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/settings/SettingsControls.h"

namespace kelvix::testing {

struct TFakeRadioGroup : IRadioGroupControl {
    std::int32_t Index = 0;
    std::int32_t ItemIndex() const override { return Index; }
    void SetItemIndex(std::int32_t i) override { Index = i; }
};

struct TFakeEdit : IEditControl {
    std::string Value;
    std::string Text() const override { return Value; }
    void SetText(const std::string& t) override { Value = t; }
};

struct TFakeCheckBox : ICheckBoxControl {
    bool Value = false;
    bool Checked() const override { return Value; }
    void SetChecked(bool c) override { Value = c; }
};

struct TFakeUpDown : IUpDownControl {
    std::int32_t Value = 0;
    // Null means no buddy; the tests set one to check that the buddy's text follows the position.
    ISettingsObject* Buddy = nullptr;
    std::int32_t Position() const override { return Value; }
    void SetPosition(std::int32_t p) override { Value = p; }
    ISettingsObject* Associate() const override { return Buddy; }
};

struct TFakeForm : IFormControl {
    // The starting placement; the tests expect Left 10 and Width 300 from it.
    TWindowRect Rect{10, 20, 300, 200};
    TWindowState State = TWindowState::wsNormal;
    TWindowRect Placement() const override { return Rect; }
    void SetPlacement(const TWindowRect& r) override { Rect = r; }
    TWindowState WindowState() const override { return State; }
    void SetWindowState(TWindowState s) override { State = s; }
};

// A folder removed with everything in it at the end of the test.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvix-settings-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and returns null on failure, which leaves FPath
        // empty.
        char* made = ::mkdtemp(pattern.data());
        if (made != nullptr) FPath = made;
    }
    ~TTempDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    // Not copyable, so only one object removes the folder.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // Joins with '/', giving plain string paths that the tests compare with GetFileName.
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

inline std::string ReadWholeFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    // Binary mode keeps CR bytes so the tests see the exact line ends; a missing file gives an
    // empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& name, const std::string& text)
{
    // Binary mode writes the text byte for byte, CRLF included.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace kelvix::testing
