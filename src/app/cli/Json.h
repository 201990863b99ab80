#pragma once
// Just enough JSON output for the command-line reports.

#include <cstdint>
#include <string>

namespace kelvix::cli {

class TJsonWriter {
public:
    explicit TJsonWriter(int indent = 2) : FIndent(indent) {}

    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Key(const std::string& key);
    TJsonWriter& String(const std::string& value);
    TJsonWriter& Integer(std::int64_t value);
    // Non-finite numbers have no JSON form: they are written as null.
    TJsonWriter& Number(double value);
    TJsonWriter& Bool(bool value);

    const std::string& Text() const { return FOut; }

private:
    void BeforeValue();
    void NewLine();
    std::string FOut;
    int FIndent;
    int FDepth = 0;
    bool FFirst = true;
    bool FAfterKey = false;
};

std::string JsonEscape(const std::string& text);

}  // namespace kelvix::cli
