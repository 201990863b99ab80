/*
 * Tests TVariablesFiler and TVariableList, which bind program variables by address to named
 * entries in sections. It checks their order, metadata and text conversions under a chosen decimal
 * separator, the string-list and form entries, and round trips through ini stores, a tagged binary
 * stream, the per-user store and an ini file. TOptions is the shared fixture: Bind registers its
 * fields, so reading a store writes straight into its members and writing reads from them.
 */
#include "core/settings/VariablesFiler.h"

#include <gtest/gtest.h>

#include "core/base/Locale.h"
#include "core/settings/IniStore.h"
#include "core/settings/UserStore.h"
#include "core/stream/TaggedStream.h"
#include "settings/TestControls.h"
#include "support/Expect.h"
#include "support/StreamBytes.h"

namespace kelvix {
namespace {

using testing::TBytes;
using testing::TFakeForm;
using testing::TTempDir;

// The member defaults are the values each test expects to find written, such as interval=60 and
// Text=hello.
struct TOptions {
    double Interval = 60;
    std::int32_t Count = 3;
    std::uint16_t Word = 4;
    std::uint8_t Byte = 5;
    bool Flag = true;
    std::string Text = "hello";
    std::vector<std::string> Recent{"a", "b", "c"};
    TFakeForm Form;

    void Bind(TVariablesFiler& filer)
    {
        TVariableList& list = filer.GetVariableList("Options");
        // After the name come tag 7, the range 1 to 3600 and the description, as checked at 562 to
        // 567.
        list.AddVariable(Interval, "interval", 7, 1, 3600, "Seconds between checks");
        list.AddVariable(Count, "Count");
        list.AddVariable(Word, "word");
        list.AddVariable(Byte, "Byte");
        list.AddVariable(Flag, "flag");
        list.AddVariable(Text, "Text", 9, "A text");
        // The capacity is 10, and binding pads Recent up to it (see 636).
        list.AddStringList(Recent, 10, "Recent");
        // The form is stored as "Main_" geometry and three window-state flags.
        list.AddForm(Form, "Main");
    }
};

TEST(VariablesFiler, ListsKeepNameOrderAndDescribeTheirVariables)
{
    // Fixes '.' as the decimal separator so the expected texts hold on any machine.
    TScopedUserLocale locale('.');
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    // Sections are found ignoring case.
    TVariableList& list = filer.GetVariableList("OPTIONS");
    EXPECT_EQ(filer.Count(), 1);
    // Only the six plain variables count; the string list and the form are counted apart.
    ASSERT_EQ(list.GetCount(), 6);
    // Names are kept in case-insensitive order, not binding order, so index 3 is "interval".
    const std::vector<std::string> names{"Byte", "Count", "flag", "interval", "Text", "word"};
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(list.GetVarName(i), names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list.GetVarDescription(3), "Seconds between checks");
    const TVariableItem item = list.GetVariableItem(3);
    EXPECT_TRUE(item.UseRange);
    EXPECT_EQ(item.MinVal, 1);
    EXPECT_EQ(item.MaxVal, 3600);
    EXPECT_EQ(item.Tag, 7U);
    EXPECT_EQ(item.VarType, varDouble);
    EXPECT_TRUE(item.IsFloat());
    EXPECT_EQ(item.DefaultValueAsStr(), "60");
    EXPECT_TRUE(list.GetVariableItem(1).IsInteger());
    EXPECT_FALSE(list.GetVariableItem(1).UseRange);
    // Index 2 is "flag", and a bool shows as "True".
    EXPECT_EQ(list.GetVarAsStr(2), "True");
    EXPECT_EQ(list.GetVarAsStr(4), "hello");
    EXPECT_EQ(list.FormCount(), 1);
    EXPECT_EQ(list.GetFormName(0), "Main");
    EXPECT_EQ(list.GetFormItem(0).Width, 300);
    EXPECT_EQ(list.StringListCount(), 1);
    EXPECT_EQ(list.GetStringListNames(0), "Recent");
    EXPECT_EQ(list.GetStringListItem(0).ListCount, 10);

    // A name that differs only in case is a duplicate.
    EXPECT_THROW_TEXT(list.AddVariable(o.Count, "COUNT"), Exception, "String list does not allow duplicates");
    // Index 6 is one past the last variable.
    EXPECT_THROW(list.GetVarName(6), ERangeError);
}

TEST(VariablesFiler, RangeAssertions)
{
    double d = 10;
    bool b = false;
    TVariableList list("S");
    // The default 10 lies outside 60 to 3600.
    EXPECT_THROW_TEXT(list.AddVariable(d, "D", 0, 60, 3600), EAssertionFailed, "DefaultValue not in MinVal MaxVal range (InRange)");
    EXPECT_THROW_TEXT(list.AddVariable(b, "B", 0, 0, 1), EAssertionFailed, "Can only use range for floats and integers. (Numeric)");
    // Neither failed call added an item.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(VariablesFiler, ValueTextConversions)
{
    TScopedUserLocale locale(',');
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    TVariableList& list = filer.GetVariableList("Options");
    // Index 3 is interval. With ',' as the separator, "1.5" is still accepted.
    list.GetVariableItemPointer(3)->StrToVal("1.5");  // the lenient reading takes either separator
    EXPECT_EQ(o.Interval, 1.5);
    // The value is written back with the locale's ','.
    EXPECT_EQ(list.GetVarAsStr(3), "1,5");
    // Lowercase "true" gives false rather than an error.
    list.GetVariableItemPointer(2)->StrToVal("true");  // only "True" is true
    EXPECT_FALSE(o.Flag);
    list.GetVariableItemPointer(2)->StrToVal("True");
    EXPECT_TRUE(o.Flag);
    // Index 0 is the uint8 Byte, and 256 is one past its range.
    EXPECT_THROW_TEXT(list.GetVariableItemPointer(0)->StrToVal("256"), ERangeError, "Range check error");
    EXPECT_THROW_TEXT(list.GetVariableItemPointer(1)->StrToVal("x"), EConvertError, "'x' is not a valid integer value");

    std::int8_t small = 0;
    // An item filled by hand needs only VarType and VariableAddress for StrToVal and ValAsStr.
    TVariableItem shortInt;
    shortInt.VarType = varShortInt;
    shortInt.VariableAddress = &small;
    shortInt.StrToVal("-100");
    EXPECT_EQ(small, -100);
    EXPECT_EQ(shortInt.ValAsStr(), "-100");
    // 200 is outside the int8 range of -128 to 127.
    EXPECT_THROW_TEXT(shortInt.StrToVal("200"), ERangeError, "Range check error");

    double money = 0;
    TVariableItem currency;
    currency.VarType = varCurrency;
    currency.VariableAddress = &money;
    EXPECT_THROW_TEXT(currency.StrToVal("1"), Exception, "Unimplemented variable type");
    // Reading and writing this type raise different exception types.
    EXPECT_THROW_TEXT(currency.ValAsStr(), EConvertError, "Unimplemented variable type");
}

TEST(VariablesFiler, StringListIsPaddedAndWrittenToItsCapacity)
{
    TScopedUserLocale locale('.');
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    // Binding grew the three entries to the capacity of 10.
    ASSERT_EQ(o.Recent.size(), 10U);
    EXPECT_EQ(o.Recent[2], "c");
    EXPECT_EQ(o.Recent[9], "");

    TIniStore store;
    filer.WriteToStore(store);
    // The form values come first, then the list count and every slot, then the plain variables in
    // name order, ending with an empty line.
    EXPECT_EQ(store.GetStrings(), (std::vector<std::string>{"[Options]",
                                                            "Main_Height=200",
                                                            "Main_Width=300",
                                                            "Main_Top=20",
                                                            "Main_Left=10",
                                                            "Main_wsMaximized=0",
                                                            "Main_wsMinimized=0",
                                                            "Main_wsNormal=1",
                                                            "Recent_Count=10",
                                                            "Recent_0=a",
                                                            "Recent_1=b",
                                                            "Recent_2=c",
                                                            "Recent_3=",
                                                            "Recent_4=",
                                                            "Recent_5=",
                                                            "Recent_6=",
                                                            "Recent_7=",
                                                            "Recent_8=",
                                                            "Recent_9=",
                                                            "Byte=5",
                                                            "Count=3",
                                                            "flag=1",
                                                            "interval=60",
                                                            "Text=hello",
                                                            "word=4",
                                                            ""}));

    // A list shorter than its capacity is written with empty entries.
    o.Recent.resize(2);
    TIniStore shorter;
    filer.WriteToStore(shorter);
    EXPECT_EQ(shorter.ReadString("Options", "Recent_9", "?"), "");

    // Reading takes the stored count, but never more than the capacity.
    TIniStore stored({"[Options]", "Recent_Count=3", "Recent_0=x", "Recent_2=z"});
    filer.ReadFromStore(stored);
    // The size comes from the stored count of 3, and the missing Recent_1 becomes empty.
    EXPECT_EQ(o.Recent, (std::vector<std::string>{"x", "", "z"}));
    filer.ReadFromStore(TIniStore({"[Options]", "Recent_Count=2000000000"}));
    // A count of two billion is clamped to the capacity of 10.
    EXPECT_EQ(o.Recent.size(), 10U);
    filer.ReadFromStore(TIniStore({"[Options]", "Recent_Count=-4"}));
    // A negative count gives an empty list.
    EXPECT_TRUE(o.Recent.empty());
}

TEST(VariablesFiler, AMaximizedWindowKeepsItsStoredSize)
{
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    TIniStore store({"[Options]", "Main_Height=111", "Main_Width=222", "Main_Top=-5", "Main_Left=3"});
    o.Form.State = TWindowState::wsMaximized;
    o.Form.Rect = {0, 0, 1920, 1080};
    // While the form is maximized, the stored 111 by 222 size is kept rather than replaced by the
    // 1920 by 1080 rectangle.
    filer.WriteToStore(store);
    EXPECT_EQ(store.ReadInteger("Options", "Main_Height", 0), 111);
    EXPECT_EQ(store.ReadInteger("Options", "Main_Width", 0), 222);
    EXPECT_TRUE(store.ReadBool("Options", "Main_wsMaximized", false));
    EXPECT_FALSE(store.ReadBool("Options", "Main_wsMinimized", true));
    EXPECT_FALSE(store.ReadBool("Options", "Main_wsNormal", true));

    TOptions other;
    TVariablesFiler reader;
    other.Bind(reader);
    reader.ReadFromStore(store);
    EXPECT_EQ(other.Form.State, TWindowState::wsMaximized);
    EXPECT_EQ(other.Form.Rect.Height, 111);
    EXPECT_EQ(other.Form.Rect.Top, -5);

    // Flags read in order: the last true one wins.
    reader.ReadFromStore(TIniStore({"[Options]", "Main_wsMaximized=1", "Main_wsMinimized=1", "Main_wsNormal=0"}));
    // Minimized is read after Maximized and is true, while Normal is false.
    EXPECT_EQ(other.Form.State, TWindowState::wsMinimized);
}

TEST(VariablesFiler, StreamForm)
{
    TScopedUserLocale locale('.');
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    // This creates an empty second section, which adds no lines.
    filer.GetVariableList("Second");
    TMemoryStream out;
    filer.WriteToStream(out);
    out.Seek(0);
    // 20 is the id word the reader checks when its id flag is set (744 shows 21 refused).
    EXPECT_EQ(ReadWord(out), 20);
    // The 26 lines are 1 header, 7 form lines, 11 list lines, 6 variables and 1 empty line.
    EXPECT_EQ(ReadInteger(out), 26);  // the second section is empty and writes nothing
    EXPECT_EQ(ReadAnsiText(out), "[Options]");

    TOptions other;
    other.Interval = 99;
    other.Recent.clear();
    TVariablesFiler reader;
    other.Bind(reader);
    out.Seek(0);
    // true makes the reader expect the id word before the line count.
    reader.ReadFromStream(out, true);
    EXPECT_EQ(other.Interval, 60);
    EXPECT_EQ(other.Recent.size(), 10U);
    EXPECT_EQ(other.Recent[1], "b");

    // Without the id, with wide lines.
    TMemoryStream wide = TBytes().I32(3).Wide("[Options]").Ansi("interval=7,5").Wide("Text=wide").Stream();
    reader.ReadFromStream(wide, false);
    EXPECT_EQ(other.Interval, 7.5);
    EXPECT_EQ(other.Text, "wide");

    TMemoryStream wrongId = TBytes().U16(21).I32(0).Stream();
    EXPECT_THROW_TEXT(reader.ReadFromStream(wrongId, true), EFileParserException, "Unexpected BID in file parser.");
    // After id 20 and a count of 1, a tag of 11 stands where 10 is expected.
    TMemoryStream wrongTag = TBytes().U16(20).I32(1).U16(11).I32(0).Stream();
    EXPECT_THROW_TEXT(reader.ReadFromStream(wrongTag, true), EFileParserException, "Expected \"10\" but read \"11\" when parsing stream");
    // A count of a million lines runs past the end of the stream.
    TMemoryStream hugeCount = TBytes().U16(20).I32(1000000).Stream();
    EXPECT_THROW(reader.ReadFromStream(hugeCount, true), EReadError);
}

TEST(VariablesFiler, CopiesAndReplacedLists)
{
    TOptions o;
    TVariablesFiler filer;
    o.Bind(filer);
    const std::unique_ptr<TVariablesFiler> copy = filer.GetNewCopy();
    ASSERT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->GetVariableListFromIndex(0).GetCount(), 6);

    TOptions other;
    other.Count = 42;
    TVariablesFiler second;
    other.Bind(second);
    // Assign copies values into the variables bound to filer, so o.Count becomes 42.
    filer.Assign(second);
    EXPECT_EQ(o.Count, 42);

    // "options" matches the existing "Options" ignoring case.
    auto replacement = std::make_unique<TVariableList>("options");
    std::int32_t only = 1;
    replacement->AddVariable(only, "Only");
    filer.GetVariableList("Later");
    filer.AddVariableList(std::move(replacement));
    ASSERT_EQ(filer.Count(), 2);
    // The replacement takes index 0, where the old list was, rather than being appended.
    EXPECT_EQ(filer.GetVariableListFromIndex(0).GetCount(), 1);  // replaced where it was
    EXPECT_EQ(filer.GetVariableListFromIndex(1).Section(), "Later");
}

TEST(VariablesFiler, PerUserStoreAndIniFile)
{
    TTempDir dir;
    TFileUserStore store(dir / "Kelvix.conf");
    // Installs store as the per-user store that WriteToReg and ReadFromReg use while this object
    // lives.
    TScopedUserStore installed(store);
    TOptions o;
    o.Count = 77;
    TVariablesFiler filer;
    o.Bind(filer);
    filer.SetRegistryPath("\\Software\\Kardal\\Kelvix\\Filer");
    filer.WriteToReg();
    // Each section becomes a child key under the normalized registry path.
    EXPECT_EQ(store.ReadInteger("Software\\Kardal\\Kelvix\\Filer\\Options", "Count", 0), 77);
    o.Count = 0;
    filer.ReadFromReg();
    EXPECT_EQ(o.Count, 77);

    filer.WriteToFile(dir / "filer.ini");
    o.Count = 0;
    filer.ReadFromFile(dir / "filer.ini");
    EXPECT_EQ(o.Count, 77);
}

}  // namespace
}  // namespace kelvix
