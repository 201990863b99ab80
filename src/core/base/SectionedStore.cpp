/*
 * Keeps the per-user store as two nested maps, sections to names to typed values, both ordered
 * without regard to letter case. Each write replaces both the value and its type. Each read checks
 * the stored type and returns the caller's default when the value is missing or of another kind;
 * integer reads also parse decimal strings. Find and Put are the shared lookup and write behind
 * every typed call.
 */
#include "core/base/SectionedStore.h"

#include <algorithm>
#include <cctype>

#include "core/base/NumberText.h"

namespace kelvix {

bool TMemoryUserStore::TLess::operator()(const std::string& a, const std::string& b) const
{
    // Compares byte by byte after tolower, so "Key" and "KEY" find the same entry and a shorter
    // prefix sorts first; the unsigned char cast keeps bytes above 127 from reaching tolower as
    // negative values.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

const TStoreValue* TMemoryUserStore::Find(const std::string& section, const std::string& name) const
{
    const auto s = FSections.find(section);
    if (s == FSections.end()) return nullptr;
    const auto v = s->second.find(name);
    return v == s->second.end() ? nullptr : &v->second;
}

void TMemoryUserStore::Put(const std::string& section, const std::string& name, TStoreValue value)
{
    // operator[] creates a missing section, so writing a value also creates its section.
    FSections[section][name] = std::move(value);
}

std::string TMemoryUserStore::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    if (const auto* s = std::get_if<std::string>(v)) return *s;
    return def;
}

void TMemoryUserStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    Put(section, name, value);
}

std::int32_t TMemoryUserStore::ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
    // A string such as " 42 " reads as 42 through TryStrToInt, while "4.2" or "abc" gives def.
    if (const auto* s = std::get_if<std::string>(v)) {
        std::int32_t parsed = 0;
        if (TryStrToInt(*s, parsed)) return parsed;
    }
    return def;
}

void TMemoryUserStore::WriteInteger(const std::string& section, const std::string& name, std::int32_t value)
{
    Put(section, name, value);
}

bool TMemoryUserStore::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    // Reads the "1"/"0" strings that WriteBool stores through ReadInteger's string parsing. Any
    // nonzero integer or number string is true, and def goes in as 1 or 0.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TMemoryUserStore::WriteBool(const std::string& section, const std::string& name, bool value)
{
    Put(section, name, std::string(value ? "1" : "0"));
}

double TMemoryUserStore::ReadFloat(const std::string& section, const std::string& name, double def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    // A float read accepts only a stored double; an integer or a numeric string gives def.
    if (const auto* d = std::get_if<double>(v)) return *d;
    return def;
}

void TMemoryUserStore::WriteFloat(const std::string& section, const std::string& name, double value)
{
    Put(section, name, value);
}

bool TMemoryUserStore::SectionExists(const std::string& section) const { return FSections.count(section) != 0; }

bool TMemoryUserStore::ValueExists(const std::string& section, const std::string& name) const
{
    return Find(section, name) != nullptr;
}

std::vector<std::string> TMemoryUserStore::ReadSections() const
{
    std::vector<std::string> out;
    for (const auto& [k, v] : FSections) out.push_back(k);
    return out;
}

std::vector<std::string> TMemoryUserStore::ReadSectionValueNames(const std::string& section) const
{
    std::vector<std::string> out;
    const auto s = FSections.find(section);
    if (s != FSections.end()) {
        for (const auto& [k, v] : s->second) out.push_back(k);
    }
    return out;
}

void TMemoryUserStore::EraseSection(const std::string& section) { FSections.erase(section); }

void TMemoryUserStore::DeleteValue(const std::string& section, const std::string& name)
{
    const auto s = FSections.find(section);
    if (s != FSections.end()) s->second.erase(name);
}

}  // namespace kelvix
