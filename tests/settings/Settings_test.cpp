/*
 * Tests TSettings, which binds variables and controls to named values in sections and moves them
 * between an INI store, an INI file, a per-user store and a tagged stream block. Each Add records
 * a target, its name and a default whose variant kind must fit the target; a section given to Add
 * also applies to later Adds until another is given. Reading visits the entries in Add order and
 * stops at the first failing value, so later targets keep what they held. Values that are absent
 * take the registered default.
 */
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

#include <cmath>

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
using testing::TFakeCheckBox;
using testing::TFakeEdit;
using testing::TFakeForm;
using testing::TFakeRadioGroup;
using testing::TFakeUpDown;
using testing::TTempDir;

// One variable of every kind the stores handle.
struct TVars {
    // Start values differ from the registered defaults, so reading an empty store visibly changes
    // every one of them.
    std::int16_t Small = -5;
    std::int32_t Int = 70000;
    float Single = 1.5f;
    double Dbl = 2.25;
    bool Bool = true;
    std::uint8_t Byte = 200;
    std::uint16_t Word = 60000;
    std::string Ansi = "caf\xC3\xA9";  // café
    std::string Uni = "\xE2\x82\xAC sign";

    void Bind(TSettings& s)
    {
        // The section "Numbers" also applies to Int, Single and Dbl, which give none.
        s.Add(Small, "Small", TVariant(std::int16_t{1}), "Numbers");
        s.Add(Int, "Int", 2);
        s.Add(Single, "Single", TVariant(3.5f));
        s.Add(Dbl, "Dbl", 4.5);
        s.Add(Bool, "Bool", TVariant(false), "Other");
        s.Add(Byte, "Byte", TVariant(std::uint8_t{6}));
        s.Add(Word, "Word", TVariant(std::uint16_t{7}));
        // An AnsiString default marks the value as 8-bit code-page text; reads drop what the code
        // page lacks.
        s.Add(Ansi, "Ansi", TVariant::AnsiString("a"));
        // A plain text default makes a Unicode value that keeps all its bytes.
        s.Add(Uni, "Uni", TVariant("u"));
    }
};

TEST(SettingsStore, EveryKindRoundTripsAndAbsentValuesTakeTheRegisteredDefault)
{
    TScopedUserLocale locale('.');
    TVars source;
    TSettings writer;
    source.Bind(writer);
    TIniStore memory;
    // Values are written in Add order, grouped under their section headers.
    writer.WriteAllToCustomIniFile(memory);
    EXPECT_EQ(memory.GetStrings(),
              (std::vector<std::string>{"[Numbers]", "Small=-5", "Int=70000", "Single=1.5", "Dbl=2.25", "", "[Other]", "Bool=1", "Byte=200",
                                        "Word=60000", "Ansi=caf\xC3\xA9", "Uni=\xE2\x82\xAC sign", ""}));

    // Everything is zeroed so each value seen after the read must have come from the store.
    TVars target{0, 0, 0, 0, false, 0, 0, "", ""};
    TSettings reader;
    target.Bind(reader);
    reader.ReadAllFromCustomIniFile(memory);
    EXPECT_EQ(target.Small, -5);
    EXPECT_EQ(target.Int, 70000);
    EXPECT_EQ(target.Single, 1.5f);
    EXPECT_EQ(target.Dbl, 2.25);
    EXPECT_TRUE(target.Bool);
    EXPECT_EQ(target.Byte, 200);
    EXPECT_EQ(target.Word, 60000);
    EXPECT_EQ(target.Ansi, "caf\xC3\xA9");
    EXPECT_EQ(target.Uni, "\xE2\x82\xAC sign");

    // An empty store gives the registered defaults, whatever the variables held.
    reader.ReadAllFromCustomIniFile(TIniStore());
    EXPECT_EQ(target.Small, 1);
    EXPECT_EQ(target.Int, 2);
    EXPECT_EQ(target.Single, 3.5f);
    EXPECT_EQ(target.Dbl, 4.5);
    EXPECT_FALSE(target.Bool);
    EXPECT_EQ(target.Byte, 6);
    EXPECT_EQ(target.Word, 7);
    EXPECT_EQ(target.Ansi, "a");
    EXPECT_EQ(target.Uni, "u");
}

TEST(SettingsStore, AnsiTextKeepsOnlyWhatTheCodePageHolds)
{
    std::string ansi;
    std::string uni;
    TSettings s;
    s.Add(ansi, "A", TVariant::AnsiString(""));
    s.Add(uni, "U", TVariant(""));
    TIniStore store;
    store.WriteString("Settings", "A", "x\xC4\x81y");  // U+0101 is not in the code page
    store.WriteString("Settings", "U", "x\xC4\x81y");
    s.ReadAllFromCustomIniFile(store);
    // The character outside the code page becomes '?', while the Unicode value keeps it.
    EXPECT_EQ(ansi, "x?y");
    EXPECT_EQ(uni, "x\xC4\x81y");
}

TEST(SettingsStore, ReadingStopsAtAValueOutsideItsKindAndAtAnUnknownKind)
{
    std::int32_t first = 0;
    std::uint8_t byte = 0;
    std::int32_t after = 0;
    TSettings s;
    s.Add(first, "First", 1);
    s.Add(byte, "Byte", TVariant(std::uint8_t{0}));
    s.Add(after, "After", 3);
    TIniStore store;
    store.WriteInteger("Settings", "First", 11);
    store.WriteInteger("Settings", "Byte", 256);
    store.WriteInteger("Settings", "After", 33);
    // 256 does not fit a byte: a range error after First was read and before After was.
    EXPECT_THROW_TEXT(s.ReadAllFromCustomIniFile(store), ERangeError, "Range check error");
    EXPECT_EQ(first, 11);
    EXPECT_EQ(after, 0);

    double money = 0;
    TSettings unknown;
    unknown.Add(first, "First", 1);
    // A currency default is a kind the settings do not handle; the message shows its kind code as
    // 6.
    unknown.Add(money, "Money", TVariant::OfType(varCurrency, 1.0));
    first = 0;
    EXPECT_THROW_TEXT(unknown.ReadAllFromCustomIniFile(store), EConvertError, "Unimplemented variable type: 6");
    // First is read again before the unknown kind stops the read.
    EXPECT_EQ(first, 11);
    TIniStore out;
    // Writing and the text accessors fail the same way for that kind.
    EXPECT_THROW_TEXT(unknown.WriteAllToCustomIniFile(out), EConvertError, "Unimplemented variable type");
    EXPECT_THROW_TEXT(unknown.GetValueAsStr(1), EConvertError, "Unimplemented variable type");
    EXPECT_THROW_TEXT(unknown.SetValueAsStr(1, "1"), EConvertError, "Unimplemented variable type");
}

TEST(SettingsStore, ValuesAsTextAndTypeNames)
{
    // With a comma locale, floats are shown with a comma.
    TScopedUserLocale locale(',');
    TVars v;
    v.Dbl = 0.5;
    TSettings s;
    v.Bind(s);
    TFakeEdit edit;
    s.Add(edit, "Edit", TVariant(""));
    // A control shows as "Object" and a boolean as "True".
    const std::vector<std::string> shown{"-5", "70000", "1,5", "0,5", "True", "200", "60000", "caf\xC3\xA9", "\xE2\x82\xAC sign", "Object"};
    ASSERT_EQ(s.GetCount(), 10);
    for (std::int32_t i = 0; i < s.GetCount(); ++i) EXPECT_EQ(s.GetValueAsStr(i), shown[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(s.GetValueName(4), "Bool");
    EXPECT_EQ(s.GetValueSection(3), "Numbers");
    EXPECT_EQ(s.GetValueSection(4), "Other");
    EXPECT_EQ(s.GetType(0), "SmallInt");
    // 8-bit text reports "Stringn" and Unicode text "UString".
    EXPECT_EQ(s.GetType(7), "Stringn");
    EXPECT_EQ(s.GetType(8), "UString");

    // Codes without a name, such as 0, 1, 12, 14 and 259, give an empty string.
    const std::vector<std::pair<TVarType, std::string>> names{
        {2, "SmallInt"},  {3, "Integer"}, {4, "Single"},   {5, "Double"},    {6, "Currency"},  {7, "Date"},      {8, "OleStr"},
        {9, "Dispatch"},  {10, "Error"},  {11, "Boolean"}, {13, "Unknown"},  {16, "ShortInt"}, {17, "Byte"},     {18, "Word"},
        {19, "LongWord"}, {20, "Int64"},  {21, "UInt64"},  {256, "Stringn"}, {257, "Any"},     {258, "UString"}, {8192, "Array"},
        {16384, "ByRef"}, {0, ""},        {1, ""},         {12, ""},         {14, ""},         {259, ""}};
    for (const auto& [code, name] : names) EXPECT_EQ(VarTypeName(code), name) << code;
}

TEST(SettingsStore, SetValueAsStrConvertsStrictlyByKind)
{
    TScopedUserLocale locale(',');
    TVars v;
    TSettings s;
    v.Bind(s);
    TFakeCheckBox check;
    s.Add(check, "Check", TVariant(false));

    // Each conversion is checked against the variable's kind and the current locale.
    s.SetValueAsStr(0, "-300");
    EXPECT_EQ(v.Small, -300);
    s.SetValueAsStr(3, "1,25");
    EXPECT_EQ(v.Dbl, 1.25);
    s.SetValueAsStr(4, "false");
    EXPECT_FALSE(v.Bool);
    // Booleans accept "false" and "1" but not "yes".
    s.SetValueAsStr(4, "1");
    EXPECT_TRUE(v.Bool);
    // 8-bit text drops what the code page lacks, here giving "x?".
    s.SetValueAsStr(7, "x\xC4\x81");
    EXPECT_EQ(v.Ansi, "x?");

    // 40000 is above the SmallInt range and -1 is below the Byte range; both raise a range error.
    EXPECT_THROW_TEXT(s.SetValueAsStr(0, "40000"), ERangeError, "Range check error");
    EXPECT_THROW_TEXT(s.SetValueAsStr(5, "-1"), ERangeError, "Range check error");
    EXPECT_THROW_TEXT(s.SetValueAsStr(1, "abc"), EConvertError, "'abc' is not a valid integer value");
    // "1.25" fails because the locale expects a comma.
    EXPECT_THROW_TEXT(s.SetValueAsStr(3, "1.25"), EConvertError, "'1.25' is not a valid floating point value");
    EXPECT_THROW_TEXT(s.SetValueAsStr(4, "yes"), EConvertError, "'yes' is not a valid boolean value");
    EXPECT_THROW_TEXT(s.SetValueAsStr(9, "1"), EConvertError, "Cannot set value to object type variable.");
    // The failed conversions left the variable as it was.
    EXPECT_EQ(v.Small, -300);
}

TEST(SettingsStore, AVariableMustFitTheKindOfItsDefault)
{
    double d = 0;
    TSettings s;
    // A SmallInt default for a double fails the assertion, and nothing is added.
    EXPECT_THROW(s.Add(d, "D", TVariant(std::int16_t{1})), EAssertionFailed);
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(SettingsStore, ControlsAndWindows)
{
    TFakeRadioGroup radio;
    TFakeEdit edit;
    TFakeCheckBox check;
    TFakeEdit buddy;
    TFakeUpDown upDown;
    upDown.Buddy = &buddy;
    TFakeForm form;
    TSettings s("Dialog");
    // Defaults are converted to what each control takes: "2" selects index 2, 12 becomes edit text
    // and 1 ticks the box.
    s.Add(radio, "Radio", TVariant("2"));  // defaults convert as the control needs
    s.Add(edit, "Edit", TVariant(12));
    s.Add(check, "Check", TVariant(1));
    // The up-down's buddy edit gets the same number as text.
    s.Add(upDown, "Spin", TVariant(5));
    // A window is added with a name and a section but no default value.
    s.Add(form, "Main", "Windows");
    // Entries without a section take the constructor's "Dialog".
    EXPECT_EQ(s.GetValueSection(3), "Dialog");
    EXPECT_EQ(s.GetValueSection(4), "Windows");

    s.ReadAllFromCustomIniFile(TIniStore());
    EXPECT_EQ(radio.Index, 2);
    EXPECT_EQ(edit.Value, "12");
    EXPECT_TRUE(check.Value);
    EXPECT_EQ(upDown.Value, 5);
    EXPECT_EQ(buddy.Value, "5");
    EXPECT_EQ(form.Rect.Left, 10);  // a window's defaults are its current values
    EXPECT_EQ(form.Rect.Width, 300);

    TIniStore stored;
    stored.WriteInteger("Dialog", "Radio", 1);
    stored.WriteString("Dialog", "Edit", "text");
    stored.WriteBool("Dialog", "Check", false);
    stored.WriteInteger("Dialog", "Spin", 42);
    // A window's values are stored under its name plus _Top, _Left, _Height and _Width.
    stored.WriteInteger("Windows", "Main_Top", -40);
    stored.WriteInteger("Windows", "Main_Left", -10);
    stored.WriteInteger("Windows", "Main_Height", 480);
    stored.WriteInteger("Windows", "Main_Width", -7);
    s.ReadAllFromCustomIniFile(stored);
    EXPECT_EQ(radio.Index, 1);
    EXPECT_EQ(edit.Value, "text");
    EXPECT_FALSE(check.Value);
    EXPECT_EQ(upDown.Value, 42);
    EXPECT_EQ(buddy.Value, "42");
    // Negative top and left come back as 0.
    EXPECT_EQ(form.Rect.Top, 0);
    EXPECT_EQ(form.Rect.Left, 0);
    EXPECT_EQ(form.Rect.Height, 480);
    EXPECT_EQ(form.Rect.Width, -7);  // height and width are applied as read

    form.State = TWindowState::wsMaximized;  // the placement is written in every state
    TIniStore out;
    s.WriteAllToCustomIniFile(out);
    EXPECT_EQ(out.GetStrings(), (std::vector<std::string>{"[Dialog]", "Radio=1", "Edit=text", "Check=0", "Spin=42", "", "[Windows]",
                                                          "Main_Top=0", "Main_Left=0", "Main_Height=480", "Main_Width=-7", ""}));
}

// An object that is two kinds of control gets both rows.
struct TEditWithCheck : IEditControl, ICheckBoxControl {
    std::string Value;
    bool Tick = false;
    std::string Text() const override { return Value; }
    void SetText(const std::string& t) override { Value = t; }
    bool Checked() const override { return Tick; }
    void SetChecked(bool c) override { Tick = c; }
};

TEST(SettingsStore, AnObjectOfSeveralKindsGetsEveryRow)
{
    TEditWithCheck both;
    TSettings s;
    // One text default serves both rows: the stored "7" becomes the edit text and also ticks the
    // box.
    s.Add(both, "Both", TVariant("0"));
    TIniStore store;
    store.WriteString("Settings", "Both", "7");
    s.ReadAllFromCustomIniFile(store);
    EXPECT_EQ(both.Value, "7");
    EXPECT_TRUE(both.Tick);
}

TEST(SettingsStore, FloatsWrittenWithADecimalCommaReadOnAPointMachine)
{
    TIniStore store;
    {
        TScopedUserLocale comma(',');
        double d = 1.5;
        TSettings s;
        s.Add(d, "D", 0.0);
        // Written while the comma locale is active, so the stored text is "1,5".
        s.WriteAllToCustomIniFile(store);
    }
    EXPECT_EQ(store.ReadString("Settings", "D", ""), "1,5");

    TScopedUserLocale point('.');
    double d = 0;
    float f = 0;
    double nan = 0;
    double minusNan = 0;
    TSettings s;
    s.Add(d, "D", 0.0);
    s.Add(f, "F", TVariant(0.0f));
    s.Add(nan, "N", 0.0);
    s.Add(minusNan, "M", 0.0);
    // Spaces around a comma value and NAN of either sign still read on a point locale.
    store.WriteString("Settings", "F", " 2,25 ");
    store.WriteString("Settings", "N", "NAN");
    store.WriteString("Settings", "M", "-NAN");
    s.ReadAllFromCustomIniFile(store);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f, 2.25f);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::isnan(minusNan));
}

TEST(SettingsStore, IniFileKeepsBooleansAsDigitsAndReadsHexIntegers)
{
    TTempDir dir;
    const std::string file = dir / "options.ini";
    bool flag = true;
    std::int32_t n = 0;
    TSettings s;
    s.Add(flag, "Flag", TVariant(false));
    s.Add(n, "N", 0);
    // Booleans go to the file as 1 or 0, a section ends with an empty line, and lines end in CRLF.
    s.WriteAllToFile(file);
    EXPECT_EQ(testing::ReadWholeFile(file), "[Settings]\r\nFlag=1\r\nN=0\r\n\r\n");

    // Flag=2 reads as true, and N takes a hex prefix.
    testing::WriteWholeFile(file, "; comment\r\n[Other]\r\nX=1\r\n[Settings]\r\nFlag=2\r\nN=0x1F\r\n");
    flag = false;
    s.ReadAllFromFile(file);
    EXPECT_TRUE(flag);
    EXPECT_EQ(n, 31);

    // Writing keeps what else the file holds.
    s.WriteAllToFile(file);
    // The comment line is dropped, and the other section stays ahead of Settings.
    EXPECT_EQ(testing::ReadWholeFile(file), "[Other]\r\nX=1\r\n\r\n[Settings]\r\nFlag=1\r\nN=31\r\n\r\n");

    // A missing file reads as defaults.
    n = 5;
    s.ReadAllFromFile(dir / "missing.ini");
    EXPECT_EQ(n, 0);
}

TEST(SettingsStore, PerUserStoreBackEnd)
{
    TTempDir dir;
    // A per-user store kept in a file in the scratch folder, installed only for this test's scope.
    TFileUserStore store(dir / "Kelvix.conf");
    TScopedUserStore installed(store);
    TVars v;
    TSettings s;
    v.Bind(s);
    // The leading backslash is dropped and each section becomes the last part of the key; reads
    // find it with or without a trailing backslash.
    s.WriteAllToReg("\\Software\\Kardal\\Kelvix\\frmTest\\");
    EXPECT_EQ(store.ReadInteger("Software\\Kardal\\Kelvix\\frmTest\\Numbers", "Int", 0), 70000);
    EXPECT_EQ(store.ReadFloat("Software\\Kardal\\Kelvix\\frmTest\\Numbers", "Dbl", 0), 2.25);
    // A boolean is stored as the text "1".
    EXPECT_EQ(store.ReadString("Software\\Kardal\\Kelvix\\frmTest\\Other", "Bool", ""), "1");

    // An integer read takes a decimal string; a float that is no double
    // gives the default.
    store.WriteString("Software\\Kardal\\Kelvix\\frmTest\\Numbers", "Int", "123");
    store.WriteString("Software\\Kardal\\Kelvix\\frmTest\\Numbers", "Dbl", "9.5");
    TVars r{0, 0, 0, 0, false, 0, 0, "", ""};
    TSettings reader;
    r.Bind(reader);
    reader.ReadAllFromReg("\\Software\\Kardal\\Kelvix\\frmTest");
    EXPECT_EQ(r.Int, 123);
    EXPECT_EQ(r.Dbl, 4.5);
    // Word and Bool were not rewritten, so the values from the earlier write are read.
    EXPECT_EQ(r.Word, 60000);
    EXPECT_TRUE(r.Bool);

    // A key that is not there gives every default.
    reader.ReadAllFromReg("\\Software\\Kardal\\Kelvix\\frmNothing");
    EXPECT_EQ(r.Int, 2);
    EXPECT_EQ(r.Uni, "u");
}

TEST(SettingsBlock, LayoutAndReading)
{
    TScopedUserLocale locale('.');
    std::int32_t n = 7;
    bool b = false;
    TSettings s;
    s.Add(n, "N", 0);
    s.Add(b, "B", TVariant(true), "Flags");
    TMemoryStream out;
    s.WriteSettingsToStream(out);
    // A block is a 16-bit tag of 20, a 32-bit line count, then each line as 8-bit text: here six
    // lines, two headers, two values and two empty lines.
    const TBytes expected = TBytes().U16(20).I32(6).Ansi("[Settings]").Ansi("N=7").Ansi("").Ansi("[Flags]").Ansi("B=0").Ansi("");
    EXPECT_EQ(out.Bytes(), expected.Data());

    // The count of 4 covers each line given; padded headers, comments, spaced keys and hex values
    // read as in INI text.
    TMemoryStream in = TBytes().U16(20).I32(4).Ansi("  [ Settings ] ").Ansi("; note").Ansi(" n = 0x10 ").Ansi("[Flags]").Stream();
    s.ReadSettingsFromStream(in);
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(b);  // absent: the default
    // The whole block is consumed.
    EXPECT_EQ(in.Remaining(), 0);
}

TEST(SettingsBlock, AWrongFirstWordIsRejectedBeforeAnythingIsRead)
{
    std::int32_t n = 7;
    TSettings s;
    s.Add(n, "N", 0);
    TMemoryStream in = TBytes().U16(21).I32(2).Ansi("[Settings]").Ansi("N=1").Stream();
    // The tag is checked first, so N is untouched.
    EXPECT_THROW_TEXT(s.ReadSettingsFromStream(in), EFileParserException, "Expected \"20\" but read \"21\" when parsing stream");
    EXPECT_EQ(n, 7);

    // Every line must be an 8-bit text.
    TMemoryStream wide = TBytes().U16(20).I32(2).Ansi("[Settings]").Wide("N=1").Stream();
    // A line written as wide text fails the parser, and N keeps its value.
    EXPECT_THROW_TEXT(s.ReadSettingsFromStream(wide), EFileParserException, "Expected \"10\" but read \"110\" when parsing stream");
    EXPECT_EQ(n, 7);
}

}  // namespace
}  // namespace kelvix
