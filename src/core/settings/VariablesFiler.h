#pragma once
// The variables filer: named variables with a description, an optional
// range and a tag, remembered window placements and fixed-capacity string
// lists (recent-file lists), grouped in sections and kept in the per-user
// store, an ini file or a stream.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/SectionedStore.h"
#include "core/settings/SettingsControls.h"
#include "core/settings/Variant.h"
#include "core/stream/Stream.h"

namespace kelvix {

struct TVariableItem {
    std::string Name;
    std::string Description;
    TVariant DefaultValue;  // the variable's value when it was added
    void* VariableAddress = nullptr;
    bool UseRange = false;
    double MinVal = 0.0;
    double MaxVal = 0.0;
    TVarType VarType = varEmpty;
    std::uint32_t Tag = 0;

    std::string DefaultValueAsStr() const { return DefaultValue.AsString(); }
    // Codes 2, 3 and 16 to 21.
    bool IsInteger() const;
    // Codes 4 and 5.
    bool IsFloat() const;
    // Integers in decimal, floats in the user's locale, booleans
    // "True"/"False", texts as they are.
    std::string ValAsStr() const;
    // Integers by strict conversion (a value outside the variable's width
    // raises "Range check error"), floats by the lenient number reading, a
    // boolean is true exactly when the text is "True". Other kinds raise
    // Exception "Unimplemented variable type".
    void StrToVal(const std::string& Value);
};

struct TFormItem {
    IFormControl* Form = nullptr;
    std::int32_t Height = 0, Width = 0, Top = 0, Left = 0;
    bool wsMaximized = false, wsMinimized = false, wsNormal = true;
};

struct TStringListItem {
    std::vector<std::string>* List = nullptr;
    std::int32_t ListCount = 0;  // the capacity
};

class TVariableList {
public:
    explicit TVariableList(std::string Section) : FSection(std::move(Section)) {}

    const std::string& Section() const { return FSection; }

    // The default is the variable's value now. A range is used when the
    // minimum differs from the maximum; the value must then lie inside it.
    // A name already in the list raises "String list does not allow duplicates".
    void AddVariable(double& Variable, const std::string& Name, std::uint32_t Tag = 0, double MinVal = 0, double MaxVal = 0,
                     const std::string& Description = "");
    void AddVariable(std::int32_t& Variable, const std::string& Name, std::uint32_t Tag = 0, double MinVal = 0, double MaxVal = 0,
                     const std::string& Description = "");
    void AddVariable(std::uint16_t& Variable, const std::string& Name, std::uint32_t Tag = 0, double MinVal = 0, double MaxVal = 0,
                     const std::string& Description = "");
    void AddVariable(std::uint8_t& Variable, const std::string& Name, std::uint32_t Tag = 0, double MinVal = 0, double MaxVal = 0,
                     const std::string& Description = "");
    void AddVariable(bool& Variable, const std::string& Name, std::uint32_t Tag = 0, double MinVal = 0, double MaxVal = 0,
                     const std::string& Description = "");
    void AddVariable(std::string& Variable, const std::string& Name, std::uint32_t Tag = 0, const std::string& Description = "");
    // Captures the window's placement and state as the defaults.
    void AddForm(IFormControl& AForm, const std::string& FormName);
    // Pads the list with empty strings up to MaxListCount entries.
    void AddStringList(std::vector<std::string>& AStringList, std::int32_t MaxListCount, const std::string& StringListName);

    // Indices are positions in name order.
    std::int32_t GetCount() const { return static_cast<std::int32_t>(FVarList.size()); }
    std::string GetVarName(std::int32_t Index) const { return VarAt(Index).Name; }
    std::string GetVarDescription(std::int32_t Index) const { return VarAt(Index).Description; }
    std::string GetVarAsStr(std::int32_t Index) const { return VarAt(Index).ValAsStr(); }
    TVariableItem GetVariableItem(std::int32_t Index) const { return VarAt(Index); }
    TVariableItem* GetVariableItemPointer(std::int32_t Index);
    std::int32_t FormCount() const { return static_cast<std::int32_t>(FFormList.size()); }
    std::string GetFormName(std::int32_t Index) const;
    TFormItem GetFormItem(std::int32_t Index) const;
    std::int32_t StringListCount() const { return static_cast<std::int32_t>(FStringLists.size()); }
    std::string GetStringListNames(std::int32_t Index) const;
    TStringListItem GetStringListItem(std::int32_t Index) const;

    void WriteSection(ISectionedStore& Store) const;
    void ReadSection(const ISectionedStore& Store);

    // A list bound to the same variables, forms and string lists.
    std::unique_ptr<TVariableList> CloneBindings() const;

private:
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    void AddItem(void* Variable, TVarType Kind, const TVariant& Default, const std::string& Name, std::uint32_t Tag, double MinVal,
                 double MaxVal, const std::string& Description);
    const TVariableItem& VarAt(std::int32_t Index) const;

    std::string FSection;
    std::map<std::string, TVariableItem, TLess> FVarList;
    std::map<std::string, TFormItem, TLess> FFormList;
    std::map<std::string, TStringListItem, TLess> FStringLists;
};

class TVariablesFiler {
public:
    TVariablesFiler() = default;
    TVariablesFiler(const TVariablesFiler&) = delete;
    TVariablesFiler& operator=(const TVariablesFiler&) = delete;

    // The list of that section, created empty when there is none.
    TVariableList& GetVariableList(const std::string& Section);
    TVariableList& GetVariableListFromIndex(std::int32_t Index);
    std::int32_t Count() const { return static_cast<std::int32_t>(FSections.size()); }
    // Takes the list; one of the same section is freed and replaced.
    void AddVariableList(std::unique_ptr<TVariableList> VariableList);

    void SetRegistryPath(const std::string& Path) { FRegistryPath = Path; }
    void ReadFromReg() { ReadFromReg(FRegistryPath); }
    void WriteToReg() const { WriteToReg(FRegistryPath); }
    void ReadFromReg(const std::string& Path);
    void WriteToReg(const std::string& Path) const;
    void ReadFromFile(const std::string& FileName);
    void WriteToFile(const std::string& FileName) const;
    void ReadFromStore(const ISectionedStore& Store);
    void WriteToStore(ISectionedStore& Store) const;
    // Word 20, the line count, the lines of a memory store as 8-bit texts.
    void WriteToStream(TStream& Stream) const;
    // With ExpectBID the word 20 is checked first ("Unexpected BID in file
    // parser."); lines may be 8-bit or wide texts.
    void ReadFromStream(TStream& Stream, bool ExpectBID);

    // A filer with the same sections, bound to the same variables, with
    // this one's values (through a stream).
    std::unique_ptr<TVariablesFiler> GetNewCopy() const;
    // This filer's bindings get the values of AVarFiler (through a stream).
    void Assign(const TVariablesFiler& AVarFiler);

private:
    std::vector<std::unique_ptr<TVariableList>> FSections;  // in order of creation
    std::string FRegistryPath;
};

}  // namespace kelvix
