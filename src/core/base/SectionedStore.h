#pragma once
// Named values grouped in named sections: the per-user store, ini files and
// memory stores all look like this to the settings code.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kelvix {

class ISectionedStore {
public:
    virtual ~ISectionedStore() = default;

    virtual std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& name, const std::string& value) = 0;
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const = 0;
    virtual void WriteInteger(const std::string& section, const std::string& name, std::int32_t value) = 0;
    virtual bool ReadBool(const std::string& section, const std::string& name, bool def) const = 0;
    virtual void WriteBool(const std::string& section, const std::string& name, bool value) = 0;
    virtual double ReadFloat(const std::string& section, const std::string& name, double def) const = 0;
    virtual void WriteFloat(const std::string& section, const std::string& name, double value) = 0;

    virtual bool SectionExists(const std::string& section) const = 0;
    virtual bool ValueExists(const std::string& section, const std::string& name) const = 0;
    virtual std::vector<std::string> ReadSections() const = 0;
    virtual std::vector<std::string> ReadSectionValueNames(const std::string& section) const = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteValue(const std::string& section, const std::string& name) = 0;
};

// A value of the per-user store as the registry keeps it.
using TStoreValue = std::variant<std::int32_t, double, std::string>;

// The per-user store kept in memory with the registry's typing rules:
// integers as 32-bit values, floats as binary doubles, texts as strings,
// booleans as the strings "1"/"0"; an integer read also accepts a string
// holding a decimal number. Sections are key paths below the store's root;
// names compare without regard to case. The file-backed store derives its
// rules from this one.
class TMemoryUserStore : public ISectionedStore {
public:
    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const override;
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value) override;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const override;
    void WriteBool(const std::string& section, const std::string& name, bool value) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) const override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;

    bool SectionExists(const std::string& section) const override;
    bool ValueExists(const std::string& section, const std::string& name) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValueNames(const std::string& section) const override;
    void EraseSection(const std::string& section) override;
    void DeleteValue(const std::string& section, const std::string& name) override;

    const TStoreValue* Find(const std::string& section, const std::string& name) const;
    void Put(const std::string& section, const std::string& name, TStoreValue value);

private:
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using TSection = std::map<std::string, TStoreValue, TLess>;
    std::map<std::string, TSection, TLess> FSections;
};

}  // namespace kelvix
