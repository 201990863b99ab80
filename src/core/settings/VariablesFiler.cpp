/*
 * Binds program variables, window placements and fixed-capacity string lists to names, groups them
 * in sections, and saves or restores them through a sectioned store. TVariableList holds three
 * maps, keyed case-insensitively by name, and its WriteSection and ReadSection walk forms, then
 * string lists, then variables, using the list's section and derived key names. TVariablesFiler
 * owns the lists in creation order. Its registry, ini-file and stream paths all end in
 * ReadFromStore or WriteToStore. The stream form is the lines of an in-memory ini store after a
 * block id, and copying a filer reuses that stream round trip.
 */
#include "core/settings/VariablesFiler.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/settings/StoreRouting.h"
#include "core/settings/VariableAccess.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Written first by WriteToStream and checked by ReadFromStream when ExpectBID is set.
constexpr std::uint16_t kFilerBlockID = 20;

// Shared by the three Add methods, so variables, forms and string lists report a repeated name
// with the same message.
[[noreturn]] void ThrowDuplicate()
{
    throw Exception("String list does not allow duplicates");
}

// Indices are positions in the map's name order, reached by stepping from the start. For example,
// with "beta" and "Alpha" added, index 0 is "Alpha". Any index outside 0..size-1 raises
// ERangeError naming the index.
template <class Map>
auto& EntryAt(Map& map, std::int32_t Index)
{
    if (Index < 0 || Index >= static_cast<std::int32_t>(map.size()))
        throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
    return *std::next(map.begin(), Index);
}

}  // namespace

// ---- TVariableItem ------------------------------------------------------------

bool TVariableItem::IsInteger() const
{
    // The same test as TVariant::IsIntegerKind. Unlike the variant, Currency and Date are not
    // counted as floats here.
    return VarType == varSmallint || VarType == varInteger || (VarType >= varShortInt && VarType <= varUInt64);
}

bool TVariableItem::IsFloat() const
{
    return VarType == varSingle || VarType == varDouble;
}

// ShortInt and LongWord are formatted here because VariableAsStr has no case for them and would
// throw.
std::string TVariableItem::ValAsStr() const
{
    if (VarType == varShortInt) return std::to_string(*static_cast<const std::int8_t*>(VariableAddress));
    if (VarType == varLongWord) return std::to_string(*static_cast<const std::uint32_t*>(VariableAddress));
    return VariableAsStr(VariableAddress, VarType);
}

// Every integer kind is parsed as a 32-bit signed value first and then checked against its own
// width. "70000" into a Word raises the range error, "abc" raises EConvertError from
// StrToIntStrict, and a LongWord cannot take text above the int32 maximum.
void TVariableItem::StrToVal(const std::string& Value)
{
    void* v = VariableAddress;
    switch (VarType) {
        case varSmallint:
            SetIntegerFromText<std::int16_t>(v, Value);
            return;
        case varInteger:
            SetIntegerFromText<std::int32_t>(v, Value);
            return;
        case varShortInt:
            SetIntegerFromText<std::int8_t>(v, Value);
            return;
        case varByte:
            SetIntegerFromText<std::uint8_t>(v, Value);
            return;
        case varWord:
            SetIntegerFromText<std::uint16_t>(v, Value);
            return;
        case varLongWord:
            SetIntegerFromText<std::uint32_t>(v, Value);
            return;
        case varSingle:
            *static_cast<float*>(v) = static_cast<float>(LenientStrToFloat(Value));
            return;
        case varDouble:
            *static_cast<double*>(v) = LenientStrToFloat(Value);
            return;
        case varBoolean:
            *static_cast<bool*>(v) = Value == "True";
            return;
        case varString:
            *static_cast<std::string*>(v) = ThroughCodePage(Value);
            return;
        case varUString:
            *static_cast<std::string*>(v) = Value;
            return;
        default:
            throw Exception("Unimplemented variable type");
    }
}

// ---- TVariableList --------------------------------------------------------------

bool TVariableList::TLess::operator()(const std::string& a, const std::string& b) const
{
    // Compares bytes after tolower, so "Size" and "SIZE" are one key and adding the second is a
    // duplicate. The cast to unsigned char keeps tolower defined for bytes above 127.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The item is fully built before insertion, so on a duplicate the existing entry is kept unchanged
// and only the exception results.
void TVariableList::AddItem(void* Variable, TVarType Kind, const TVariant& Default, const std::string& Name, std::uint32_t Tag,
                            double MinVal, double MaxVal, const std::string& Description)
{
    TVariableItem item;
    item.Name = Name;
    item.Description = Description;
    item.DefaultValue = Default;
    item.VariableAddress = Variable;
    item.VarType = Kind;
    item.Tag = Tag;
    item.MinVal = MinVal;
    item.MaxVal = MaxVal;
    // Min equal to max, including the 0/0 defaults, means no range. The string overload always
    // passes 0/0.
    item.UseRange = MinVal != MaxVal;
    if (item.UseRange) {
        const bool Numeric = item.IsInteger() || item.IsFloat();
        KX_ASSERT(Numeric, "Can only use range for floats and integers.");
        // Only the default, which is the variable's value at registration, is checked here; later
        // values are not.
        const double value = Default.AsDouble();
        const bool InRange = value >= MinVal && value <= MaxVal;
        KX_ASSERT(InRange, "DefaultValue not in MinVal MaxVal range");
    }
    if (!FVarList.emplace(Name, std::move(item)).second) ThrowDuplicate();
}

void TVariableList::AddVariable(double& Variable, const std::string& Name, std::uint32_t Tag, double MinVal, double MaxVal,
                                const std::string& Description)
{
    // TVariant(Variable) snapshots the current value, which becomes the fallback ReadSection uses
    // when the store lacks the key.
    AddItem(&Variable, varDouble, TVariant(Variable), Name, Tag, MinVal, MaxVal, Description);
}

void TVariableList::AddVariable(std::int32_t& Variable, const std::string& Name, std::uint32_t Tag, double MinVal, double MaxVal,
                                const std::string& Description)
{
    AddItem(&Variable, varInteger, TVariant(Variable), Name, Tag, MinVal, MaxVal, Description);
}

void TVariableList::AddVariable(std::uint16_t& Variable, const std::string& Name, std::uint32_t Tag, double MinVal, double MaxVal,
                                const std::string& Description)
{
    AddItem(&Variable, varWord, TVariant(Variable), Name, Tag, MinVal, MaxVal, Description);
}

void TVariableList::AddVariable(std::uint8_t& Variable, const std::string& Name, std::uint32_t Tag, double MinVal, double MaxVal,
                                const std::string& Description)
{
    AddItem(&Variable, varByte, TVariant(Variable), Name, Tag, MinVal, MaxVal, Description);
}

void TVariableList::AddVariable(bool& Variable, const std::string& Name, std::uint32_t Tag, double MinVal, double MaxVal,
                                const std::string& Description)
{
    AddItem(&Variable, varBoolean, TVariant(Variable), Name, Tag, MinVal, MaxVal, Description);
}

void TVariableList::AddVariable(std::string& Variable, const std::string& Name, std::uint32_t Tag, const std::string& Description)
{
    AddItem(&Variable, varUString, TVariant(Variable), Name, Tag, 0, 0, Description);
}

// The captured rectangle and state flags are the fallbacks ReadSection uses when the store has no
// keys for this form.
void TVariableList::AddForm(IFormControl& AForm, const std::string& FormName)
{
    const TWindowRect r = AForm.Placement();
    const TWindowState state = AForm.WindowState();
    TFormItem item;
    item.Form = &AForm;
    item.Height = r.Height;
    item.Width = r.Width;
    item.Top = r.Top;
    item.Left = r.Left;
    item.wsMaximized = state == TWindowState::wsMaximized;
    item.wsMinimized = state == TWindowState::wsMinimized;
    item.wsNormal = state == TWindowState::wsNormal;
    if (!FFormList.emplace(FormName, item).second) ThrowDuplicate();
}

// Registration happens before padding, so a duplicate name throws without touching the vector.
// Padding only grows the vector: capacity 5 with 2 entries gains 3 empty strings, and a longer
// vector is left as it is.
void TVariableList::AddStringList(std::vector<std::string>& AStringList, std::int32_t MaxListCount, const std::string& StringListName)
{
    if (!FStringLists.emplace(StringListName, TStringListItem{&AStringList, MaxListCount}).second) ThrowDuplicate();
    while (static_cast<std::int64_t>(AStringList.size()) < MaxListCount) AStringList.emplace_back();
}

const TVariableItem& TVariableList::VarAt(std::int32_t Index) const
{
    return EntryAt(FVarList, Index).second;
}

// std::map does not move its nodes on insertion, so the pointer survives later AddVariable calls.
TVariableItem* TVariableList::GetVariableItemPointer(std::int32_t Index)
{
    return &EntryAt(FVarList, Index).second;
}

std::string TVariableList::GetFormName(std::int32_t Index) const
{
    return EntryAt(FFormList, Index).first;
}

TFormItem TVariableList::GetFormItem(std::int32_t Index) const
{
    return EntryAt(FFormList, Index).second;
}

std::string TVariableList::GetStringListNames(std::int32_t Index) const
{
    return EntryAt(FStringLists, Index).first;
}

TStringListItem TVariableList::GetStringListItem(std::int32_t Index) const
{
    return EntryAt(FStringLists, Index).second;
}

// Every key is the entry's name plus a suffix, all in this list's own section.
void TVariableList::WriteSection(ISectionedStore& Store) const
{
    for (const auto& [name, item] : FFormList) {
        const TWindowState state = item.Form->WindowState();
        // A maximized or minimized window keeps the size stored for it.
        if (state == TWindowState::wsNormal) {
            const TWindowRect r = item.Form->Placement();
            Store.WriteInteger(FSection, name + "_Height", r.Height);
            Store.WriteInteger(FSection, name + "_Width", r.Width);
            Store.WriteInteger(FSection, name + "_Top", r.Top);
            Store.WriteInteger(FSection, name + "_Left", r.Left);
        }
        // All three state flags are written on every save, so ReadSection can apply whichever is
        // stored as true.
        Store.WriteBool(FSection, name + "_wsMaximized", state == TWindowState::wsMaximized);
        Store.WriteBool(FSection, name + "_wsMinimized", state == TWindowState::wsMinimized);
        Store.WriteBool(FSection, name + "_wsNormal", state == TWindowState::wsNormal);
    }
    // Exactly ListCount entries are written, with empty strings past the vector's end. Capacity 3
    // with {"a"} writes _Count=3, _0="a", _1="" and _2="".
    for (const auto& [name, item] : FStringLists) {
        Store.WriteInteger(FSection, name + "_Count", item.ListCount);
        const std::vector<std::string>& list = *item.List;
        for (std::int32_t i = 0; i < item.ListCount; ++i) {
            const auto pos = static_cast<std::size_t>(i);
            Store.WriteString(FSection, name + "_" + std::to_string(i), pos < list.size() ? list[pos] : std::string());
        }
    }
    for (const auto& [name, item] : FVarList) WriteVariable(item.VariableAddress, item.VarType, Store, FSection, name);
}

// The placement is applied before any state. The flags are then applied in the order maximized,
// minimized, normal, so if several stored flags are true, the last one applied wins.
void TVariableList::ReadSection(const ISectionedStore& Store)
{
    for (const auto& [name, item] : FFormList) {
        TWindowRect r;
        r.Height = Store.ReadInteger(FSection, name + "_Height", item.Height);
        r.Width = Store.ReadInteger(FSection, name + "_Width", item.Width);
        r.Top = Store.ReadInteger(FSection, name + "_Top", item.Top);
        r.Left = Store.ReadInteger(FSection, name + "_Left", item.Left);
        item.Form->SetPlacement(r);
        if (Store.ReadBool(FSection, name + "_wsMaximized", item.wsMaximized)) item.Form->SetWindowState(TWindowState::wsMaximized);
        if (Store.ReadBool(FSection, name + "_wsMinimized", item.wsMinimized)) item.Form->SetWindowState(TWindowState::wsMinimized);
        if (Store.ReadBool(FSection, name + "_wsNormal", item.wsNormal)) item.Form->SetWindowState(TWindowState::wsNormal);
    }
    for (const auto& [name, item] : FStringLists) {
        // A damaged count cannot make a fixed-capacity list grow past it.
        const std::int32_t n = std::clamp(Store.ReadInteger(FSection, name + "_Count", item.ListCount), 0, std::max(item.ListCount, 0));
        std::vector<std::string>& list = *item.List;
        // The vector is rebuilt with n entries and not padded, so after a read it can be shorter
        // than AddStringList left it.
        list.clear();
        for (std::int32_t i = 0; i < n; ++i) list.push_back(Store.ReadString(FSection, name + "_" + std::to_string(i), ""));
    }
    for (auto& [name, item] : FVarList) ReadVariable(item.VariableAddress, item.VarType, item.DefaultValue, Store, FSection, name);
}

// Copies the raw variable addresses, form pointers and vector pointers, so the clone reads into
// and writes from the very same objects.
std::unique_ptr<TVariableList> TVariableList::CloneBindings() const
{
    auto copy = std::make_unique<TVariableList>(FSection);
    copy->FVarList = FVarList;
    copy->FFormList = FFormList;
    copy->FStringLists = FStringLists;
    return copy;
}

// ---- TVariablesFiler --------------------------------------------------------------

TVariableList& TVariablesFiler::GetVariableList(const std::string& Section)
{
    // A linear, case-insensitive search by section name. A new list is appended, so its index is
    // the old Count().
    for (const auto& list : FSections) {
        if (SameText(list->Section(), Section)) return *list;
    }
    FSections.push_back(std::make_unique<TVariableList>(Section));
    return *FSections.back();
}

TVariableList& TVariablesFiler::GetVariableListFromIndex(std::int32_t Index)
{
    if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
    return *FSections[static_cast<std::size_t>(Index)];
}

// The replacement keeps the old list's position. Assigning over it destroys the old list, so any
// reference earlier returned by GetVariableList for that section no longer refers to a live
// object.
void TVariablesFiler::AddVariableList(std::unique_ptr<TVariableList> VariableList)
{
    KX_ASSERT(VariableList != nullptr, "AddVariableList needs a list");
    for (auto& list : FSections) {
        if (SameText(list->Section(), VariableList->Section())) {
            list = std::move(VariableList);
            return;
        }
    }
    FSections.push_back(std::move(VariableList));
}

void TVariablesFiler::ReadFromStore(const ISectionedStore& Store)
{
    for (const auto& list : FSections) list->ReadSection(Store);
}

void TVariablesFiler::WriteToStore(ISectionedStore& Store) const
{
    for (const auto& list : FSections) list->WriteSection(Store);
}

// Only supplies the callback; opening the per-user store at Path is left to the routing helper.
void TVariablesFiler::ReadFromReg(const std::string& Path)
{
    ReadFromUserStorePath(Path, [this](const ISectionedStore& Store) { ReadFromStore(Store); });
}

void TVariablesFiler::WriteToReg(const std::string& Path) const
{
    WriteToUserStorePath(Path, [this](ISectionedStore& Store) { WriteToStore(Store); });
}

void TVariablesFiler::ReadFromFile(const std::string& FileName)
{
    ReadFromIniFile(FileName, [this](const ISectionedStore& Store) { ReadFromStore(Store); });
}

void TVariablesFiler::WriteToFile(const std::string& FileName) const
{
    WriteToIniFile(FileName, [this](ISectionedStore& Store) { WriteToStore(Store); });
}

// The lines are produced in full in memory before anything is written, so the count written
// matches the lines that follow.
void TVariablesFiler::WriteToStream(TStream& Stream) const
{
    TIniStore memory;
    WriteToStore(memory);
    const std::vector<std::string> lines = memory.GetStrings();
    WriteWord(kFilerBlockID, Stream);
    WriteInteger(static_cast<std::int32_t>(lines.size()), Stream);
    for (const std::string& line : lines) WriteAnsiText(line, Stream);
}

// With ExpectBID false, the stream must already be positioned at the line count.
void TVariablesFiler::ReadFromStream(TStream& Stream, bool ExpectBID)
{
    if (ExpectBID && ReadWord(Stream) != kFilerBlockID) throw EFileParserException("Unexpected BID in file parser.");
    const std::int32_t n = ReadInteger(Stream);
    // The negative count is rejected before it is used for the size check or the reserve.
    if (n < 0) throw EReadError("Stream read error: negative item count " + std::to_string(n));
    // Each line takes at least its tag and its count.
    Stream.RequireAvailable(static_cast<std::int64_t>(n) * 6);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint16_t tag = ReadWord(Stream);
        if (tag == ItemTag::AnsiText) {
            lines.push_back(ReadAnsiText(Stream, false));
        } else if (tag == ItemTag::WideText) {
            lines.push_back(ReadWideText(Stream, false));
        } else {
            // Its length is unknown, so nothing after it can be found.
            throw EFileParserException("Expected \"" + std::to_string(ItemTag::AnsiText) + "\" but read \"" + std::to_string(tag) +
                                       "\" when parsing stream");
        }
    }
    // The lines become a temporary store read like any other. Keys missing from it fall back to
    // each binding's captured defaults.
    ReadFromStore(TIniStore(lines));
}

// Bindings are cloned before Assign, so the copy already has every section and name to match
// against the stream. Because the clones share the same variables, Assign writes those variables'
// own values back through the stream's text.
std::unique_ptr<TVariablesFiler> TVariablesFiler::GetNewCopy() const
{
    auto copy = std::make_unique<TVariablesFiler>();
    copy->FRegistryPath = FRegistryPath;
    for (const auto& list : FSections) copy->FSections.push_back(list->CloneBindings());
    copy->Assign(*this);
    return copy;
}

// The stream is fresh, so seeking to 0 puts ReadFromStream at the block id that WriteToStream just
// wrote.
void TVariablesFiler::Assign(const TVariablesFiler& AVarFiler)
{
    TMemoryStream stream;
    AVarFiler.WriteToStream(stream);
    stream.Seek(0);
    ReadFromStream(stream, true);
}

}  // namespace kelvix
