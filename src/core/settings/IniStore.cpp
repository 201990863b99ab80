/*
 * Implements the in-memory sectioned store as a vector of sections, each holding a vector of
 * lines, plus a subclass that loads and saves it as a file. Every lookup is a linear,
 * case-insensitive scan: FindSection first, then a scan of that section's lines that skips
 * text-only lines kept from loading. Typed writes format the value and go through WriteString.
 * Typed reads parse the stored text and fall back to the default when parsing fails. SetStrings
 * builds the structure from text lines and GetStrings renders it back; the file subclass converts
 * each line from the user's code page in its constructor and back to it in UpdateFile.
 */
#include "core/settings/IniStore.h"

#include <fstream>
#include <iterator>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

// The first match wins; SetStrings and WriteString add a section only when none matches, so at
// most one section can match.
const TIniStore::TSection* TIniStore::FindSection(const std::string& section) const
{
    for (const TSection& s : FSections) {
        if (SameText(s.Name, section)) return &s;
    }
    return nullptr;
}

// The non-const overload reuses the const search; the const_cast is valid because this object is
// non-const here.
TIniStore::TSection* TIniStore::FindSection(const std::string& section)
{
    return const_cast<TSection*>(static_cast<const TIniStore*>(this)->FindSection(section));
}

// Text-only lines are never found by name, so a loaded line "foo" does not make "foo" readable.
// When a loaded section repeats a name, the first line wins.
const TIniStore::TLine* TIniStore::FindLine(const std::string& section, const std::string& name) const
{
    const TSection* s = FindSection(section);
    if (s == nullptr) return nullptr;
    for (const TLine& line : s->Lines) {
        if (line.HasValue && SameText(line.Name, name)) return &line;
    }
    return nullptr;
}

// A present but empty value returns "", not def.
std::string TIniStore::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    const TLine* line = FindLine(section, name);
    return line == nullptr ? def : line->Value;
}

// An existing value is changed in place, so it keeps its position and its stored case in
// GetStrings; a new one goes to the end of its section.
void TIniStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    TSection* s = FindSection(section);
    if (s == nullptr) {
        FSections.push_back(TSection{section, {}});
        s = &FSections.back();
    }
    for (TLine& line : s->Lines) {
        if (line.HasValue && SameText(line.Name, name)) {
            line.Value = value;
            return;
        }
    }
    s->Lines.push_back(TLine{name, value, true});
}

std::int32_t TIniStore::ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const
{
    const TLine* line = FindLine(section, name);
    if (line == nullptr) return def;
    std::int32_t v = 0;
    // A present value that does not parse also gives def: "0x1F" reads 31, while "abc" reads def.
    return TryStrToIntHex(line->Value, v) ? v : def;
}

void TIniStore::WriteInteger(const std::string& section, const std::string& name, std::int32_t value)
{
    WriteString(section, name, std::to_string(value));
}

// Stored "2" reads true; "yes" fails the integer parse and gives def.
bool TIniStore::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TIniStore::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}

double TIniStore::ReadFloat(const std::string& section, const std::string& name, double def) const
{
    const TLine* line = FindLine(section, name);
    if (line == nullptr) return def;
    double v = 0.0;
    return TryLenientStrToFloat(line->Value, v) ? v : def;
}

void TIniStore::WriteFloat(const std::string& section, const std::string& name, double value)
{
    WriteString(section, name, FloatToStr(value));
}

bool TIniStore::SectionExists(const std::string& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniStore::ValueExists(const std::string& section, const std::string& name) const
{
    return FindLine(section, name) != nullptr;
}

std::vector<std::string> TIniStore::ReadSections() const
{
    std::vector<std::string> out;
    for (const TSection& s : FSections) out.push_back(s.Name);
    return out;
}

// Text-only lines are left out.
std::vector<std::string> TIniStore::ReadSectionValueNames(const std::string& section) const
{
    std::vector<std::string> out;
    if (const TSection* s = FindSection(section)) {
        for (const TLine& line : s->Lines) {
            if (line.HasValue) out.push_back(line.Name);
        }
    }
    return out;
}

// Removes only the first match, which is the only one because section names are unique.
void TIniStore::EraseSection(const std::string& section)
{
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        if (SameText(it->Name, section)) {
            FSections.erase(it);
            return;
        }
    }
}

// Only the first matching value line is removed; if a loaded file repeated the name, the next line
// becomes the one reads find.
void TIniStore::DeleteValue(const std::string& section, const std::string& name)
{
    TSection* s = FindSection(section);
    if (s == nullptr) return;
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it) {
        if (it->HasValue && SameText(it->Name, name)) {
            s->Lines.erase(it);
            return;
        }
    }
}

// Text-only lines are written back as their bare text, so they survive a load and save; comments
// and blank lines were dropped at load, so they do not. The last section is also followed by an
// empty line.
std::vector<std::string> TIniStore::GetStrings() const
{
    std::vector<std::string> out;
    for (const TSection& s : FSections) {
        out.push_back("[" + s.Name + "]");
        for (const TLine& line : s.Lines) out.push_back(line.HasValue ? line.Name + "=" + line.Value : line.Name);
        out.emplace_back();
    }
    return out;
}

void TIniStore::SetStrings(const std::vector<std::string>& Lines)
{
    FSections.clear();
    TSection* current = nullptr;
    for (const std::string& raw : Lines) {
        const std::string line = TrimText(raw);
        if (line.empty() || line[0] == ';') continue;
        // "[]" qualifies too and opens a section with an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // The inner text is trimmed, so "[ Main ]" opens "Main".
            const std::string name = TrimText(std::string_view(line).substr(1, line.size() - 2));
            // A repeated header continues the section it names.
            current = FindSection(name);
            if (current == nullptr) {
                FSections.push_back(TSection{name, {}});
                current = &FSections.back();
            }
            continue;
        }
        if (current == nullptr) continue;
        const std::size_t eq = line.find('=');
        // Example: "a = b = c" gives name "a" and value "b = c"; a line without "=" is kept as a
        // text-only line.
        if (eq == std::string::npos) {
            current->Lines.push_back(TLine{line, {}, false});
        } else {
            current->Lines.push_back(
                TLine{TrimText(std::string_view(line).substr(0, eq)), TrimText(std::string_view(line).substr(eq + 1)), true});
        }
    }
}

TIniFileStore::TIniFileStore(std::string FileName) : FFileName(std::move(FileName))
{
    std::ifstream in(FFileName, std::ios::binary);
    // A missing file leaves the store empty.
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error leaves the store empty instead of parsing part of the file.
    if (in.bad()) return;
    std::vector<std::string> lines = SplitLines(bytes);
    const IUserLocale& locale = UserLocale();
    for (std::string& line : lines) line = locale.AnsiToString(line);
    SetStrings(lines);
}

// Every line, the last included, ends with CR LF.
void TIniFileStore::UpdateFile() const
{
    const IUserLocale& locale = UserLocale();
    std::string text;
    for (const std::string& line : GetStrings()) {
        text += locale.StringToAnsi(line);
        text += "\r\n";
    }
    try {
        TSafeFileWriter writer(FFileName);
        writer.Stream().Write(text.data(), text.size());
        writer.Commit();
    } catch (const std::exception&) {
        throw Exception("Unable to write to " + FFileName);
    }
}

}  // namespace kelvix
