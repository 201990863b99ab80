#pragma once
// The two text back ends of the settings: lines of "[section]" and
// "name=value" held in memory (the form settings blocks carry in streams)
// and the same lines kept in an ini file.
//
// Integers are written in decimal and read with an optional "0x" or "$"
// prefix; booleans are "1"/"0" and read as an integer that is true when
// non-zero; floats are written with the user's decimal separator and read
// with the lenient number reading, so either separator and "NAN" work.
// Sections and names compare without regard to case.

#include <string>
#include <vector>

#include "core/base/SectionedStore.h"

namespace kelvix {

class TIniStore : public ISectionedStore {
public:
    TIniStore() = default;
    explicit TIniStore(const std::vector<std::string>& Lines) { SetStrings(Lines); }

    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const override;
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value) override;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const override;
    void WriteBool(const std::string& section, const std::string& name, bool value) override;
    // Absent or unreadable values give `def` exactly.
    double ReadFloat(const std::string& section, const std::string& name, double def) const override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;

    bool SectionExists(const std::string& section) const override;
    bool ValueExists(const std::string& section, const std::string& name) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValueNames(const std::string& section) const override;
    void EraseSection(const std::string& section) override;
    void DeleteValue(const std::string& section, const std::string& name) override;

    // Per section "[name]", its "name=value" lines in the order first
    // written, then an empty line; sections in the order first written.
    std::vector<std::string> GetStrings() const;
    // Replaces the content. Lines are trimmed; empty lines and lines
    // starting with ";" are skipped; "[name]" opens a section; other lines
    // split at the first "="; lines before the first section are ignored.
    void SetStrings(const std::vector<std::string>& Lines);
    void Clear() { FSections.clear(); }

private:
    struct TLine {
        std::string Name;
        std::string Value;
        bool HasValue = true;  // a loaded line without "=" keeps its text as the name
    };
    struct TSection {
        std::string Name;
        std::vector<TLine> Lines;
    };

    const TSection* FindSection(const std::string& section) const;
    TSection* FindSection(const std::string& section);
    const TLine* FindLine(const std::string& section, const std::string& name) const;

    std::vector<TSection> FSections;
};

// An ini file: loaded when created (a missing or unreadable file is empty),
// written back by UpdateFile. Texts in the file are in the user's 8-bit
// code page with CR LF line ends.
class TIniFileStore : public TIniStore {
public:
    explicit TIniFileStore(std::string FileName);

    // Replaces the file as a whole, so a failure leaves the old one. Raises
    // Exception "Unable to write to <file>" on failure.
    void UpdateFile() const;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

}  // namespace kelvix
