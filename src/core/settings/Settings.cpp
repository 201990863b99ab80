/*
 * Keeps an ordered list of bindings and moves their values through an ISectionedStore. Each Add
 * overload ends in AddItem, which stamps the binding with the current section; overloads that take
 * a section change that section first, so later Adds without one inherit it. The registry and
 * ini-file entry points only pick a store through the routing helpers and then run the whole-list
 * read or write. That loop sends each binding either to ReadObject/WriteObject or to
 * ReadVariable/WriteVariable, chosen by its default's type code. Stream transfer goes through a
 * temporary TIniStore, and every indexed accessor checks its range first.
 */
#include "core/settings/Settings.h"

#include <algorithm>
#include <limits>

#include "core/base/Errors.h"
#include "core/settings/StoreRouting.h"
#include "core/settings/VariableAccess.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

// The section is fixed when the binding is added; changing the current section later does not move
// it. The list owns the item but not the variable or object, which is dereferenced on every read
// and write and so must stay alive while bound.
void TSettings::AddItem(void* Variable, ISettingsObject* Obj, const std::string& VariableName, const TVariant& Default)
{
    auto item = std::make_unique<TSettingsItem>();
    item->Default = Default;
    item->VariableName = VariableName;
    item->Section = FCurrentSection;
    item->Variable = Variable;
    item->Obj = Obj;
    FVariableList.push_back(std::move(item));
}

// These keep the current section and skip the template overloads' fit assertion; the wrapped
// default's type code decides how the variable is read and written.
void TSettings::Add(std::int32_t& Variable, const std::string& VariableName, std::int32_t Default)
{
    AddItem(&Variable, nullptr, VariableName, TVariant(Default));
}

void TSettings::Add(double& Variable, const std::string& VariableName, double Default)
{
    AddItem(&Variable, nullptr, VariableName, TVariant(Default));
}

// The section stays current for later Adds.
void TSettings::Add(ISettingsObject& Obj, const std::string& VariableName, const TVariant& Default, const std::string& Section)
{
    FCurrentSection = Section;
    AddItem(nullptr, &Obj, VariableName, Default);
}

void TSettings::Add(ISettingsObject& Obj, const std::string& VariableName, const TVariant& Default)
{
    AddItem(nullptr, &Obj, VariableName, Default);
}

// The empty default is unused by the form branch, which falls back on the window's current
// placement.
void TSettings::Add(IFormControl& Form, const std::string& VariableName, const std::string& Section)
{
    FCurrentSection = Section;
    AddItem(nullptr, &Form, VariableName, TVariant());
}

const TSettingsItem& TSettings::Item(std::int32_t Index) const
{
    // With three bindings, Index 3 or -1 raises "List index out of bounds (3)" or "(-1)".
    if (Index < 0 || Index >= GetCount()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
    return *FVariableList[static_cast<std::size_t>(Index)];
}

void TSettings::ReadAllFromReg(const std::string& Path)
{
    ReadFromUserStorePath(Path, [this](const ISectionedStore& Store) { ReadAllFromCustomIniFile(Store); });
}

void TSettings::WriteAllToReg(const std::string& Path) const
{
    WriteToUserStorePath(Path, [this](ISectionedStore& Store) { WriteAllToCustomIniFile(Store); });
}

void TSettings::ReadAllFromFile(const std::string& FileName)
{
    ReadFromIniFile(FileName, [this](const ISectionedStore& Store) { ReadAllFromCustomIniFile(Store); });
}

void TSettings::WriteAllToFile(const std::string& FileName) const
{
    // The file is loaded first, so names the bindings do not cover survive; only bound names are
    // overwritten before the file is written back whole.
    WriteToIniFile(FileName, [this](ISectionedStore& Store) { WriteAllToCustomIniFile(Store); });
}

// The rows of a bound object, one after another: an object that is several
// kinds of control gets each one's value.
void TSettings::ReadObject(const TSettingsItem& Item, const ISectionedStore& Store)
{
    ISettingsObject* obj = Item.Obj;
    const std::string& sec = Item.Section;
    const std::string& name = Item.VariableName;
    // The default is converted per control: an integer for the radio group and up-down, text for
    // the edit, a boolean for the check box.
    if (auto* rg = dynamic_cast<IRadioGroupControl*>(obj)) rg->SetItemIndex(Store.ReadInteger(sec, name, Item.Default.AsInteger()));
    if (auto* edit = dynamic_cast<IEditControl*>(obj)) edit->SetText(Store.ReadString(sec, name, Item.Default.AsString()));
    if (auto* check = dynamic_cast<ICheckBoxControl*>(obj)) check->SetChecked(Store.ReadBool(sec, name, Item.Default.AsBoolean()));
    if (auto* upDown = dynamic_cast<IUpDownControl*>(obj)) {
        upDown->SetPosition(Store.ReadInteger(sec, name, Item.Default.AsInteger()));
        // The buddy shows Position() read back after SetPosition, not the stored number, so it
        // shows what the up-down holds.
        if (auto* buddy = dynamic_cast<IEditControl*>(upDown->Associate())) buddy->SetText(std::to_string(upDown->Position()));
    }
    if (auto* form = dynamic_cast<IFormControl*>(obj)) {
        // Each coordinate missing from the store keeps its current value; with only "_Top=-20"
        // stored, Top becomes 0 and the rest stay.
        const TWindowRect current = form->Placement();
        TWindowRect r;
        r.Top = Store.ReadInteger(sec, name + "_Top", current.Top);
        r.Left = Store.ReadInteger(sec, name + "_Left", current.Left);
        r.Height = Store.ReadInteger(sec, name + "_Height", current.Height);
        r.Width = Store.ReadInteger(sec, name + "_Width", current.Width);
        // A window stored off the screen's top or left edge comes back at it.
        r.Top = std::max(r.Top, 0);
        r.Left = std::max(r.Left, 0);
        form->SetPlacement(r);
    }
}

void TSettings::WriteObject(const TSettingsItem& Item, ISectionedStore& Store) const
{
    ISettingsObject* obj = Item.Obj;
    const std::string& sec = Item.Section;
    const std::string& name = Item.VariableName;
    if (auto* rg = dynamic_cast<IRadioGroupControl*>(obj)) Store.WriteInteger(sec, name, rg->ItemIndex());
    if (auto* edit = dynamic_cast<IEditControl*>(obj)) Store.WriteString(sec, name, edit->Text());
    if (auto* check = dynamic_cast<ICheckBoxControl*>(obj)) Store.WriteBool(sec, name, check->Checked());
    // Only the position is written; the buddy's text is written only if it is bound as an edit
    // itself.
    if (auto* upDown = dynamic_cast<IUpDownControl*>(obj)) Store.WriteInteger(sec, name, upDown->Position());
    if (auto* form = dynamic_cast<IFormControl*>(obj)) {
        // The window state is neither written nor read, only the rectangle.
        const TWindowRect r = form->Placement();
        Store.WriteInteger(sec, name + "_Top", r.Top);
        Store.WriteInteger(sec, name + "_Left", r.Left);
        Store.WriteInteger(sec, name + "_Height", r.Height);
        Store.WriteInteger(sec, name + "_Width", r.Width);
    }
}

void TSettings::ReadAllFromCustomIniFile(const ISectionedStore& Store)
{
    for (const auto& item : FVariableList) {
        if (item->Obj != nullptr)
            ReadObject(*item, Store);
        else
            ReadVariable(item->Variable, item->Default.VarType(), item->Default, Store, item->Section, item->VariableName);
    }
}

void TSettings::WriteAllToCustomIniFile(ISectionedStore& Store) const
{
    // Bindings sharing a section and name are written in list order, so the store keeps the last
    // one's value.
    for (const auto& item : FVariableList) {
        if (item->Obj != nullptr)
            WriteObject(*item, Store);
        else
            WriteVariable(item->Variable, item->Default.VarType(), Store, item->Section, item->VariableName);
    }
}

std::string TSettings::GetValueAsStr(std::int32_t Index) const
{
    const TSettingsItem& item = Item(Index);
    if (item.Obj != nullptr) return "Object";
    return VariableAsStr(item.Variable, item.Default.VarType());
}

void TSettings::SetValueAsStr(std::int32_t Index, const std::string& Value)
{
    const TSettingsItem& item = Item(Index);
    // Raises before any parsing, so an object binding is never changed.
    if (item.Obj != nullptr) throw EConvertError("Cannot set value to object type variable.");
    void* v = item.Variable;
    switch (item.Default.VarType()) {
        case varSmallint:
            SetIntegerFromText<std::int16_t>(v, Value);
            return;
        case varInteger:
            SetIntegerFromText<std::int32_t>(v, Value);
            return;
        case varByte:
            SetIntegerFromText<std::uint8_t>(v, Value);
            return;
        case varWord:
            SetIntegerFromText<std::uint16_t>(v, Value);
            return;
        case varSingle:
            *static_cast<float*>(v) = static_cast<float>(StrToFloatLocale(Value));
            return;
        case varDouble:
            *static_cast<double*>(v) = StrToFloatLocale(Value);
            return;
        case varBoolean:
            *static_cast<bool*>(v) = StrToBoolStrict(Value);
            return;
        // Both string kinds hold a std::string; only varString passes the text through
        // ThroughCodePage.
        case varString:
            *static_cast<std::string*>(v) = ThroughCodePage(Value);
            return;
        case varUString:
            *static_cast<std::string*>(v) = Value;
            return;
        default:
            // Kinds the template overloads accept but this switch lacks, such as varShortInt and
            // varLongWord, end here.
            throw EConvertError("Unimplemented variable type");
    }
}

std::string TSettings::GetType(std::int32_t Index) const
{
    return VarTypeName(Item(Index).Default.VarType());
}

void TSettings::WriteSettingsToStream(TStream& Stream) const
{
    // A fresh store, so the block holds only the bound values, objects and windows included.
    TIniStore memory;
    WriteAllToCustomIniFile(memory);
    ::kelvix::WriteSettingsToStream(memory.GetStrings(), Stream);
}

void TSettings::ReadSettingsFromStream(TStream& Stream)
{
    const TIniStore memory(::kelvix::ReadSettingsFromStream(Stream));
    // Values absent from the block take their defaults, as with a file.
    ReadAllFromCustomIniFile(memory);
}

}  // namespace kelvix
