/*
 * Checks the platform helpers: code-page and UTF-16 conversion, encoding and formatting of
 * day-count date values, a clock that TScopedClock replaces for one scope, the typing rules of the
 * in-memory user store, the message of a failed KX_ASSERT, and TFakePrompts, which records
 * messages and answers from a script.
 */
#include <gtest/gtest.h>

#include "core/base/Clock.h"
#include "core/base/CodePage.h"
#include "core/base/DateTime.h"
#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/SectionedStore.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    // Byte 0 is left out; every other byte value must come back unchanged through UTF-8.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\xB5\xE9"), "€µé");
    // A character without a code-page byte becomes '?'.
    EXPECT_EQ(Utf8ToCp1252("Δ€"), "?\x80");
}

TEST(CodePage, Utf16WithSurrogates)
{
    const std::string text = "Δf = −3 Hz 😀";
    // The emoji lies outside the 16-bit range and takes a surrogate pair, hence size 2.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("😀").size(), 2U);
    // A lone surrogate has no pair and is replaced rather than copied through.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(DateTime, EpochAndRoundTrip)
{
    // TDateTime counts days from its zero point, so whole dates give whole numbers, and the round
    // trip below must also keep the milliseconds.
    EXPECT_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(EncodeDateTime({2006, 3, 24, 0, 0, 0, 0}), 38800.0);
    EXPECT_EQ(EncodeDateTime({2013, 5, 6, 0, 0, 0, 0}), 41400.0);
    const TDateTime t = EncodeDateTime({2026, 12, 12, 21, 18, 9, 250});
    const TDateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.Year, 2026);
    EXPECT_EQ(p.Month, 12);
    EXPECT_EQ(p.Day, 12);
    EXPECT_EQ(p.Hour, 21);
    EXPECT_EQ(p.Second, 9);
    EXPECT_EQ(p.Millisecond, 250);
    // In the pattern, nn stands for minutes and zzz for milliseconds. Single d and m print without
    // padding, and quoted text is copied literally.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz 'at' d/m", t), "2026-12-12 21:18:09.250 at 12/12");
}

TEST(Clock, ScopedClockIsRestored)
{
    {
        // Clock() returns the fixed clock only while fixed is alive; after the block the system
        // clock is back.
        TScopedClock fixed(std::make_shared<testing::TFixedClock>(42.0));
        EXPECT_EQ(Clock().Now(), 42.0);
    }
    EXPECT_GT(Clock().Now(), 46000.0);  // after 2025
}

TEST(UserStore, RegistryTypingRules)
{
    TMemoryUserStore store;
    // Values are written with typed calls and read back with other types: integer text reads as an
    // integer, and a bool reads as the text "1".
    store.WriteInteger("Prefs", "Count", 7);
    store.WriteString("Prefs", "Text", "12");
    store.WriteBool("Prefs", "Flag", true);
    store.WriteFloat("Prefs", "Ratio", 0.25);
    EXPECT_EQ(store.ReadInteger("prefs", "count", 0), 7);  // names ignore case
    EXPECT_EQ(store.ReadInteger("Prefs", "Text", 0), 12);  // decimal text reads as integer
    EXPECT_EQ(store.ReadString("Prefs", "Flag", ""), "1");
    EXPECT_TRUE(store.ReadBool("Prefs", "Flag", false));
    EXPECT_EQ(store.ReadFloat("Prefs", "Ratio", 0), 0.25);
    EXPECT_EQ(store.ReadFloat("Prefs", "Missing", 3.5), 3.5);
    EXPECT_EQ(store.ReadInteger("Prefs", "Ratio", -1), -1);  // a double is no integer
    store.DeleteValue("Prefs", "Count");
    EXPECT_FALSE(store.ValueExists("Prefs", "Count"));
    // EraseSection removes the section itself, not only its values.
    store.EraseSection("Prefs");
    EXPECT_FALSE(store.SectionExists("Prefs"));
}

TEST(Assertions, NameTheBrokenCondition)
{
    try {
        const int col = 5;
        // The message is the given text followed by the condition in parentheses, exactly as
        // written in the source.
        KX_ASSERT(col <= 3, "Column index out of range");
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Column index out of range (col <= 3)");
    }
}

TEST(FakePrompts, RecordsMessagesAndAnswersFromTheScript)
{
    // While it lives, prompts answers Prompts(). QueueAnswer supplies the reply to the next
    // question, and every message, whether an error or a question, is recorded in order.
    testing::TFakePrompts prompts;
    prompts.QueueAnswer(TModalResult::No);
    Prompts().ShowError("boom");
    EXPECT_EQ(Prompts().AskYesNoCancel("Save?"), TModalResult::No);
    ASSERT_EQ(prompts.Messages.size(), 2U);
    EXPECT_EQ(prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(prompts.Messages[1].Buttons, TMessageButtons::YesNoCancel);
}

}  // namespace
}  // namespace kelvix
