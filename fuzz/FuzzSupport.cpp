/*
 * Gives the fuzz targets their input as bytes, as a text view or as a file. It also checks the
 * rule that every reader either returns or throws the program's own Exception with a message that
 * does not look like library text. Prompts are checked by the quiet prompt service and exceptions
 * by Expect, and both checks go through LooksLikeLibraryText. That test compares against the input
 * stored by InstallQuietServices, so each run must call InstallQuietServices first.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"

namespace kelvix::fuzz {
namespace {

// The input of the current run, a view into the fuzzer's buffer, replaced at the start of every
// run by InstallQuietServices.
std::string_view CurrentInput;

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// A library's own text (std::bad_alloc, basic_string::_M_create, ...) must
// never reach the user; the program's messages never look like that. A
// message may quote the input, also in capitals (the expression parser
// does), so what the input itself holds in any case is no sign.
bool LooksLikeLibraryText(const std::string& text)
{
    // An empty message tells the user nothing, so it counts as a finding too.
    if (text.empty()) return true;
    static const char* const marks[] = {"std::", "bad_alloc", "bad_array_new_length", "basic_string", "vector::", "_M_", "__pos", "stoi", "stod"};
    const std::string input = Upper(CurrentInput);
    for (const char* mark : marks) {
        // A mark counts only if the input does not hold it in any case: with input "x = stod(1)",
        // a message quoting stod is no finding because the upper-cased input holds STOD.
        if (text.find(mark) != std::string::npos && input.find(Upper(mark)) == std::string::npos) return true;
    }
    return false;
}

[[noreturn]] void Finding(const char* what, const std::string& text)
{
    std::fprintf(stderr, "FUZZ FINDING: %s: '%s'\n", what, text.c_str());
    std::abort();
}

class TQuietPrompts : public IPromptService {
public:
    TModalResult ShowMessage(TMessageKind, const std::string& text, TMessageButtons buttons) override
    {
        if (LooksLikeLibraryText(text)) Finding("message shown to the user", text);
        return buttons == TMessageButtons::Ok ? TModalResult::Ok : TModalResult::Cancel;
    }
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}
};

}  // namespace

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size)
{
    // An empty input yields an empty vector without touching the pointer.
    return size == 0 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(data, data + size);
}

std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return size == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data), size);
}

std::string InputFile(const std::uint8_t* data, std::size_t size, const std::string& extension)
{
    // Built once per process under the temp directory and named by process id, so parallel fuzz
    // jobs do not overwrite each other's input file.
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / ("kelvix-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string name = (dir / ("input" + extension)).string();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return name;
}

void Expect(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Exception& e) {
        if (LooksLikeLibraryText(e.what())) Finding("exception text", e.what());
    } catch (const std::exception& e) {
        Finding("foreign exception", e.what());
    }
}

void InstallQuietServices(const std::uint8_t* data, std::size_t size)
{
    CurrentInput = Text(data, size);
    static TQuietPrompts prompts;
    SetPrompts(&prompts);
}

}  // namespace kelvix::fuzz
