#pragma once
// The settings store: an ordered list of bindings, each tying one variable,
// dialog control or window to a value name in a section, moved all at once
// between the bound objects and a store (the per-user store, an ini file,
// or a settings block inside a binary file).

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/SectionedStore.h"
#include "core/settings/SettingsControls.h"
#include "core/settings/Variant.h"
#include "core/stream/Stream.h"

namespace kelvix {

// One binding. Exactly one of Variable and Obj is set.
struct TSettingsItem {
    TVariant Default;  // its type code is the kind of a bound variable
    std::string VariableName;
    std::string Section;
    void* Variable = nullptr;
    ISettingsObject* Obj = nullptr;
};

class TCustomSettings {
public:
    explicit TCustomSettings(std::string ADefaultSection) : FCurrentSection(std::move(ADefaultSection)) {}
    virtual ~TCustomSettings() = default;
    TCustomSettings(const TCustomSettings&) = delete;
    TCustomSettings& operator=(const TCustomSettings&) = delete;

    virtual void WriteAllToCustomIniFile(ISectionedStore& Store) const = 0;
    virtual void ReadAllFromCustomIniFile(const ISectionedStore& Store) = 0;

protected:
    std::string FCurrentSection;
    std::vector<std::unique_ptr<TSettingsItem>> FVariableList;
};

// Whether a variable of type T can hold a binding of the kind. Kinds the
// stores cannot handle accept any variable: they raise when used.
template <class T>
constexpr bool VariableFitsKind(TVarType Kind)
{
    switch (Kind) {
        case varSmallint:
            return std::is_same_v<T, std::int16_t>;
        case varInteger:
            return std::is_same_v<T, std::int32_t>;
        case varSingle:
            return std::is_same_v<T, float>;
        case varDouble:
            return std::is_same_v<T, double>;
        case varBoolean:
            return std::is_same_v<T, bool>;
        case varByte:
            return std::is_same_v<T, std::uint8_t>;
        case varWord:
            return std::is_same_v<T, std::uint16_t>;
        case varShortInt:
            return std::is_same_v<T, std::int8_t>;
        case varLongWord:
            return std::is_same_v<T, std::uint32_t>;
        case varString:
        case varUString:
            return std::is_same_v<T, std::string>;
        default:
            return true;
    }
}

// Controls and windows bind through their own overloads.
template <class T>
concept BindableVariable = !std::is_base_of_v<ISettingsObject, T>;

class TSettings : public TCustomSettings {
public:
    // Owners use the section "Settings".
    explicit TSettings(std::string ADefaultSection = "Settings") : TCustomSettings(std::move(ADefaultSection)) {}

    // A variable of the default's kind; the section becomes current. A
    // variable whose type does not match the kind fails an assertion.
    template <BindableVariable T>
    void Add(T& Variable, const std::string& VariableName, const TVariant& Default, const std::string& Section)
    {
        KX_ASSERT(VariableFitsKind<T>(Default.VarType()), "The variable does not fit the kind of its default value");
        FCurrentSection = Section;
        AddItem(&Variable, nullptr, VariableName, Default);
    }
    template <BindableVariable T>
    void Add(T& Variable, const std::string& VariableName, const TVariant& Default)
    {
        Add(Variable, VariableName, Default, FCurrentSection);
    }
    void Add(std::int32_t& Variable, const std::string& VariableName, std::int32_t Default);
    void Add(double& Variable, const std::string& VariableName, double Default);
    // A control; the default is converted as the control needs it.
    void Add(ISettingsObject& Obj, const std::string& VariableName, const TVariant& Default, const std::string& Section);
    void Add(ISettingsObject& Obj, const std::string& VariableName, const TVariant& Default);
    // A window's placement: VariableName + "_Top", "_Left", "_Height", "_Width".
    void Add(IFormControl& Form, const std::string& VariableName, const std::string& Section);

    void Clear() { FVariableList.clear(); }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(FVariableList.size()); }
    void SetCurrentSection(const std::string& ASection) { FCurrentSection = ASection; }
    const std::string& CurrentSection() const { return FCurrentSection; }

    // The per-user store at Path (a section is a subkey of it).
    void ReadAllFromReg(const std::string& Path);
    void WriteAllToReg(const std::string& Path) const;
    void ReadAllFromFile(const std::string& FileName);
    void WriteAllToFile(const std::string& FileName) const;
    // Absent values take the registered default. A value out of its kind's
    // range, or a kind the stores cannot handle, raises; the bindings before
    // it keep their new values.
    void ReadAllFromCustomIniFile(const ISectionedStore& Store) override;
    void WriteAllToCustomIniFile(ISectionedStore& Store) const override;

    std::string GetValueName(std::int32_t Index) const { return Item(Index).VariableName; }
    std::string GetValueSection(std::int32_t Index) const { return Item(Index).Section; }
    // "Object" for a bound object; else the variable's value as text.
    std::string GetValueAsStr(std::int32_t Index) const;
    void SetValueAsStr(std::int32_t Index, const std::string& Value);
    // The name of the binding's type code.
    std::string GetType(std::int32_t Index) const;

    // Block 20: the lines of a memory store holding every binding.
    void WriteSettingsToStream(TStream& Stream) const;
    // Checks the block id before it reads anything.
    void ReadSettingsFromStream(TStream& Stream);

private:
    void AddItem(void* Variable, ISettingsObject* Obj, const std::string& VariableName, const TVariant& Default);
    const TSettingsItem& Item(std::int32_t Index) const;
    void ReadObject(const TSettingsItem& Item, const ISectionedStore& Store);
    void WriteObject(const TSettingsItem& Item, ISectionedStore& Store) const;
};

}  // namespace kelvix
