/*
 * Builds JSON text in a string, one call per token, with calls chained. FDepth counts the open
 * containers, FFirst says whether the current one is still empty, and FAfterKey marks a key just
 * written so that its value takes no comma or line break. BeforeValue reads these before every
 * value or opening bracket. Callers must pair each Begin with its End and give a Key before each
 * value inside an object, as nothing here checks either. An indent of 0 or less gives compact
 * output on one line.
 */
#include "app/cli/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelvix::cli {

std::string JsonEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

void TJsonWriter::NewLine()
{
    if (FIndent <= 0) return;
    FOut.push_back('\n');
    FOut.append(static_cast<std::size_t>(FDepth * FIndent), ' ');
}

void TJsonWriter::BeforeValue()
{
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    // At the top level there is nothing to separate from, so no comma or line break is written.
    if (FDepth > 0) {
        if (!FFirst) FOut.push_back(',');
        NewLine();
    }
    FFirst = false;
}

TJsonWriter& TJsonWriter::BeginObject()
{
    BeforeValue();
    FOut.push_back('{');
    ++FDepth;
    FFirst = true;
    return *this;
}

TJsonWriter& TJsonWriter::EndObject()
{
    --FDepth;
    // An empty container closes on the same line, giving {} or [].
    if (!FFirst) NewLine();
    FOut.push_back('}');
    FFirst = false;
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray()
{
    BeforeValue();
    FOut.push_back('[');
    ++FDepth;
    FFirst = true;
    return *this;
}

TJsonWriter& TJsonWriter::EndArray()
{
    --FDepth;
    if (!FFirst) NewLine();
    FOut.push_back(']');
    FFirst = false;
    return *this;
}

TJsonWriter& TJsonWriter::Key(const std::string& key)
{
    BeforeValue();
    FOut += "\"" + JsonEscape(key) + "\":";
    if (FIndent > 0) FOut.push_back(' ');
    FAfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(const std::string& value)
{
    BeforeValue();
    FOut += "\"" + JsonEscape(value) + "\"";
    return *this;
}

TJsonWriter& TJsonWriter::Integer(std::int64_t value)
{
    BeforeValue();
    FOut += std::to_string(value);
    return *this;
}

TJsonWriter& TJsonWriter::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        FOut += "null";
        return *this;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    // The shortest text that reads back as the same double.
    for (int p = 1; p <= 17; ++p) {
        char tryBuf[32];
        std::snprintf(tryBuf, sizeof tryBuf, "%.*g", p, value);
        if (std::strtod(tryBuf, nullptr) == value) {
            FOut += tryBuf;
            return *this;
        }
    }
    FOut += buf;
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value)
{
    BeforeValue();
    FOut += value ? "true" : "false";
    return *this;
}

}  // namespace kelvix::cli
