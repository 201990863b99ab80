/*
 * Tests TNotes in three areas: attaching and releasing an INotesEditor window, the versioned
 * stream block the notes write and read, and appending one set of notes to another as RTF. While a
 * window is attached, the text comes from it, and Modified combines the window's flag with the
 * notes' own. The block tests build the expected bytes with TBytes and read each older layout.
 * Corrupt or cut-off blocks must throw, drop the text and keep the tag. Appending is checked by
 * parsing the result back into paragraphs with ReadRtfLines.
 */
#include "core/notes/Notes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/Errors.h"
#include "core/notes/RtfReader.h"
#include "core/notes/RtfWriter.h"
#include "core/stream/TaggedStream.h"
#include "notes/NotesTestSupport.h"
#include "support/StreamBytes.h"

using namespace kelvix;
using kelvix::testing::TBytes;
using kelvix::testing::TFakeNotesEditor;

namespace {

// Returns the what() text of any std::exception the action throws. When nothing is thrown it
// returns a sentinel, so a comparison with an expected message fails visibly. Other exception
// types propagate.
template <class F>
std::string ErrorOf(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Writes each code unit low byte first. U+03A9, for example, becomes the bytes 0xA9, 0x03.
std::string Utf16LE(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// ---- Window ----

TEST(NotesTest, StartsEmptyWithoutAWindow)
{
    TNotes notes;
    EXPECT_FALSE(notes.HasForm());
    EXPECT_FALSE(notes.Modified());
    EXPECT_FALSE(notes.ContainsText());
    EXPECT_EQ(notes.Tag(), 0);
}

TEST(NotesTest, AttachingAndDetachingWithoutAWindowAreContractViolations)
{
    TNotes notes;
    EXPECT_THROW(notes.SetNotesEditorForm(nullptr), EAssertionFailed);
    // rfind with position 0 tests for a prefix: it yields 0 only when the message starts with the
    // given text.
    EXPECT_EQ(ErrorOf([&] { notes.SetNotesEditorForm(nullptr); }).rfind("Cannot set a nil form", 0), 0u);
    EXPECT_THROW(notes.CloseNotesEditorForm(), EAssertionFailed);
    EXPECT_EQ(ErrorOf([&] { notes.CloseNotesEditorForm(); }).rfind("No Notes Editor form to close", 0), 0u);
}

TEST(NotesTest, TheWindowHoldsTheTextWhileAttached)
{
    TFakeNotesEditor editor;  // outlives the notes that release it
    TNotes notes;
    notes.SetStrings({"one", "two"});
    notes.SetNotesEditorForm(&editor);
    EXPECT_TRUE(notes.HasForm());
    EXPECT_EQ(editor.FLines, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(editor.Modified());  // taken from the notes, not from loading the text
    EXPECT_FALSE(notes.Modified());

    editor.Type({"typed"});
    // While attached, Strings reads the window's lines, so typing is visible at once and is also
    // what gets written.
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"typed"}));
    EXPECT_TRUE(notes.Modified());
    TMemoryStream stream;
    notes.WriteToStream(stream);
    stream.Seek(0);
    TNotes saved;
    saved.ReadFromStream(stream);
    EXPECT_EQ(saved.Strings(), (std::vector<std::string>{"typed"}));

    notes.CloseNotesEditorForm();
    EXPECT_FALSE(notes.HasForm());
    EXPECT_EQ(editor.ReleaseCalls, 1);
    EXPECT_TRUE(notes.Modified());  // typing marks the notes changed
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"typed"}));
    // Once the window is closed, it no longer feeds the notes.
    editor.Type({"after closing"});
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"typed"}));
}

TEST(NotesTest, AttachingEmptyNotesLeavesTheEditorAlone)
{
    TFakeNotesEditor editor;
    TNotes notes;
    notes.SetModified(true);
    editor.FLines = {"shown"};
    notes.SetNotesEditorForm(&editor);
    EXPECT_EQ(editor.SetLinesCalls, 0);
    // SetLines never ran, so the window's flag can only have been set through SetModified: the
    // notes passed their own true flag on.
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"shown"}));
}

TEST(NotesTest, ModifiedCombinesNotesAndEditor)
{
    TFakeNotesEditor editor;
    TNotes notes;
    notes.SetNotesEditorForm(&editor);
    EXPECT_FALSE(notes.Modified());
    editor.SetModified(true);
    EXPECT_TRUE(notes.Modified());
    // Clearing the notes' flag also clears the window's flag, so both read false.
    notes.SetModified(false);
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(notes.Modified());
    notes.SetModified(true);
    EXPECT_TRUE(editor.Modified());
    editor.SetModified(false);
    EXPECT_TRUE(notes.Modified());  // the notes' own flag still says so
}

TEST(NotesTest, ForgettingTheWindowDoesNotTakeItsTextOrReleaseIt)
{
    TNotes notes;
    notes.SetStrings({"x"});
    TFakeNotesEditor editor;
    notes.SetNotesEditorForm(&editor);
    notes.SetHasNoForm();
    EXPECT_FALSE(notes.HasForm());
    // The text lived in the window, so after the window is forgotten the notes hold none, and the
    // window is neither read nor released.
    EXPECT_FALSE(notes.ContainsText());
    EXPECT_EQ(editor.ReleaseCalls, 0);
}

TEST(NotesTest, DestroyingNotesReleasesTheirWindow)
{
    TFakeNotesEditor editor;
    {
        TNotes notes;
        notes.SetNotesEditorForm(&editor);
    }
    EXPECT_EQ(editor.ReleaseCalls, 1);
}

TEST(NotesTest, AttachingASecondWindowMovesTheTextOn)
{
    TFakeNotesEditor first;
    TFakeNotesEditor second;
    TNotes notes;
    notes.SetNotesEditorForm(&first);
    first.Type({"typed"});
    notes.SetNotesEditorForm(&second);
    // The text typed into the first window moves to the second, which is not released.
    EXPECT_EQ(second.FLines, (std::vector<std::string>{"typed"}));
    EXPECT_TRUE(notes.Modified());
    EXPECT_EQ(first.ReleaseCalls, 0);
}

// ---- Notes block ----

TEST(NotesTest, WritesVersion4AndReadsItBack)
{
    TNotes notes;
    notes.SetTag(7);
    notes.SetStrings({"{\\rtf1 caf\\'e9", "\xc3\xa9t\xc3\xa9}"});
    TMemoryStream stream;
    notes.WriteToStream(stream);
    // Lines are joined with CRLF, and a CRLF follows the last line. The UTF-8 é is written as one
    // 8-bit byte, while the RTF escape text is left as it is.
    const std::string text = "{\\rtf1 caf\\'e9\r\n\xe9t\xe9}\r\n";  // 8-bit code page
    EXPECT_EQ(stream.Bytes(), TBytes().Block(2100, 4).I32(7).U16(112).I64(static_cast<std::int64_t>(text.size())).Raw(text).Data());

    TNotes read;
    stream.Seek(0);
    read.LoadFromStream(stream);
    EXPECT_EQ(read.Tag(), 7);
    EXPECT_EQ(read.Strings(), notes.Strings());
    // Reading consumes the whole block and nothing beyond it.
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST(NotesTest, ReadsEveryVersion)
{
    const std::string ansi = "line 1\r\ncaf\xe9\r\n";
    const std::string wide = Utf16LE(u"line 1\r\n\u03a9");
    const std::vector<std::string> lines = {"line 1", "caf\xc3\xa9"};
    struct TCase {
        const char* Name;
        TBytes Bytes;
        std::vector<std::string> Lines;
        std::int32_t Tag;
    };
    // Versions below 4 carry no tag, so Tag stays 99. Version 2 stores UTF-16LE behind a byte
    // count, and an odd count drops the last byte: 5 bytes give "ab". Version 1 stores 8-bit text
    // read as UTF-8, turning byte 0xE9 into é. In version 0 the integer is no length: 1 makes the
    // text run to the end of the stream.
    const TCase cases[] = {
        {"v4", TBytes().Block(2100, 4).I32(-3).U16(112).I64(static_cast<std::int64_t>(ansi.size())).Raw(ansi), lines, -3},
        {"v4 empty", TBytes().Block(2100, 4).I32(2).U16(112).I64(0), {}, 2},
        {"v3", TBytes().Block(2100, 3).U16(112).I64(static_cast<std::int64_t>(ansi.size())).Raw(ansi), lines, 99},
        {"v2", TBytes().Block(2100, 2).I32(static_cast<std::int32_t>(wide.size())).Raw(wide), {"line 1", "\u03a9"}, 99},
        {"v2 odd count", TBytes().Block(2100, 2).I32(5).Raw({'a', 0, 'b', 0, 'c'}), {"ab"}, 99},
        {"v2 empty", TBytes().Block(2100, 2).I32(0), {}, 99},
        {"v1", TBytes().Block(2100, 1).I32(static_cast<std::int32_t>(ansi.size())).Raw(ansi), lines, 99},
        {"v1 empty", TBytes().Block(2100, 1).I32(0), {}, 99},
        {"v0", TBytes().Block(2100, 0).I32(1).Raw(ansi), lines, 99},
        {"v0 empty", TBytes().Block(2100, 0).I32(0), {}, 99},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNotes notes;
        notes.SetTag(99);
        notes.SetStrings({"old text"});
        TMemoryStream stream = c.Bytes.Stream();
        notes.ReadFromStream(stream);
        EXPECT_EQ(notes.Strings(), c.Lines);
        EXPECT_EQ(notes.Tag(), c.Tag);
        EXPECT_EQ(stream.Remaining(), 0);
        // Reading marks the notes unmodified, whatever their state was before.
        EXPECT_FALSE(notes.Modified());
    }
}

TEST(NotesTest, VersionZeroWithoutTextLeavesTheRestOfTheStream)
{
    TMemoryStream stream = TBytes().Block(2100, 0).I32(0).Raw("next").Stream();
    TNotes notes;
    notes.ReadFromStream(stream);
    EXPECT_FALSE(notes.ContainsText());
    // With a 0 flag, version 0 stops after the integer and leaves the four following bytes for the
    // next reader.
    EXPECT_EQ(stream.Remaining(), 4);
}

TEST(NotesTest, CorruptBlocksRaiseAndDiscardTheText)
{
    const std::string past = "Stream read error: unexpected end of data";
    struct TCase {
        const char* Name;
        TBytes Bytes;
        std::string Message;
    };
    // Tag stays 5 even in cases that read a tag before failing, such as wrong item and v4 text too
    // long. The tag is therefore applied only once the whole block has been read.
    const TCase cases[] = {
        {"wrong block", TBytes().Block(2101, 4), "Expected \"2100\" but read \"2101\" when parsing stream"},
        {"newer version", TBytes().Block(2100, 5), "Unimplemented version"},
        {"no tag", TBytes().Block(2100, 4).U16(1), past},
        {"wrong item", TBytes().Block(2100, 4).I32(1).U16(10).I64(0), "Expected \"112\" but read \"10\" when parsing stream"},
        {"v4 text too long", TBytes().Block(2100, 4).I32(1).U16(112).I64(1000000000000).Raw("abc"), past},
        {"v3 negative", TBytes().Block(2100, 3).U16(112).I64(-1), "Stream read error: negative item count -1"},
        {"v2 count too large", TBytes().Block(2100, 2).I32(0x7FFFFFFF).Raw("ab"), past},
        {"v2 negative", TBytes().Block(2100, 2).I32(-2), "Stream read error: negative item count -2"},
        {"v1 count too large", TBytes().Block(2100, 1).I32(4).Raw("abc"), past},
        {"v1 negative", TBytes().Block(2100, 1).I32(-1), "Stream read error: negative item count -1"},
        {"v0 no count", TBytes().Block(2100, 0).U16(1), past},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNotes notes;
        notes.SetTag(5);
        notes.SetStrings({"old text"});
        TMemoryStream stream = c.Bytes.Stream();
        EXPECT_EQ(ErrorOf([&] { notes.ReadFromStream(stream); }), c.Message);
        EXPECT_FALSE(notes.ContainsText());
        EXPECT_EQ(notes.Tag(), 5);
    }
}

TEST(NotesTest, EveryTruncationOfABlockFails)
{
    TNotes notes;
    notes.SetStrings({"{\\rtf1 a", "b}"});
    TMemoryStream full;
    notes.WriteToStream(full);
    const std::vector<std::uint8_t>& bytes = full.Bytes();
    // Tries every prefix shorter than the full block, from the empty stream upwards. Each one must
    // throw.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        TNotes read;
        EXPECT_THROW(read.ReadFromStream(stream), Exception) << n;
    }
}

TEST(NotesTest, ReadingRefreshesAnAttachedEditor)
{
    TFakeNotesEditor editor;
    TNotes notes;
    notes.SetNotesEditorForm(&editor);
    TMemoryStream stream = TBytes().Block(2100, 1).I32(3).Raw("new").Stream();
    notes.ReadFromStream(stream);
    // The read text is pushed into the attached window, and the notes end up unmodified.
    EXPECT_EQ(editor.FLines, (std::vector<std::string>{"new"}));
    EXPECT_FALSE(notes.Modified());
}

// ---- Appending ----

TRtfParagraph Para(const std::string& text, bool bold = false)
{
    // An empty text gives a paragraph with no runs, which is how a blank line is expected to come
    // back from ReadRtfLines.
    TRtfParagraph p;
    if (!text.empty()) {
        TRtfCharFormat f;
        f.Bold = bold;
        p.Runs.push_back(TRtfRun{text, f});
    }
    return p;
}

std::vector<std::string> RtfOf(const std::vector<TRtfParagraph>& paragraphs)
{
    return WriteRtfLines(TRtfDocument{paragraphs});
}

TEST(NotesTest, AppendingNotesWithoutTextChangesNothing)
{
    TNotes notes;
    notes.SetStrings({"as", "it was"});
    TNotes empty;
    // Notes without text add nothing, not even the header.
    notes.AddNotes(empty, "Header");
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"as", "it was"}));
}

TEST(NotesTest, AppendingPutsABoldHeaderBetweenBlankLines)
{
    const TRtfParagraph added = Para("added");
    struct TCase {
        const char* Name;
        std::vector<std::string> Existing;
        std::vector<TRtfParagraph> Expected;
    };
    // Existing text of two or more lines that ends in text gains a blank paragraph before the
    // header; text ending on a blank line gets none. A blank paragraph always follows the header,
    // and plain-text lines become paragraphs of their own.
    const TCase cases[] = {
        {"empty notes", {}, {Para(""), Para("Header", true), Para(""), added}},
        {"one line", RtfOf({Para("one")}), {Para("one"), Para("Header", true), Para(""), added}},
        {"one empty line", RtfOf({Para("")}), {Para(""), Para("Header", true), Para(""), added}},
        {"ends on text", RtfOf({Para("one"), Para("two")}), {Para("one"), Para("two"), Para(""), Para("Header", true), Para(""), added}},
        {"ends on a blank line", RtfOf({Para("one"), Para("")}), {Para("one"), Para(""), Para("Header", true), Para(""), added}},
        {"plain text", {"one", "two"}, {Para("one"), Para("two"), Para(""), Para("Header", true), Para(""), added}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNotes notes;
        notes.SetStrings(c.Existing);
        TNotes toAdd;
        toAdd.SetStrings(RtfOf({added}));
        notes.AddNotes(toAdd, "Header");
        // The result is RTF even when the existing notes were plain text.
        ASSERT_TRUE(IsRtfText(notes.Strings().front()));
        EXPECT_EQ(ReadRtfLines(notes.Strings()), TRtfDocument{c.Expected});
    }
}

TEST(NotesTest, AppendedNotesKeepTheirFormatAndTheHeaderTakesTheLastFont)
{
    TRtfParagraph existing;
    TRtfCharFormat last;
    last.FontName = "Arial";
    last.FontSize = 20;
    last.Italic = true;
    last.Underline = true;
    last.Color = TRtfColor::Rgb(1, 2, 3);
    existing.Runs = {TRtfRun{"first", TRtfCharFormat{}}, TRtfRun{"last", last}};

    TRtfParagraph centred = Para("centred", true);
    centred.Alignment = TRtfAlignment::Center;
    TRtfParagraph bullet = Para("item");
    bullet.Bullet = true;
    bullet.LeftIndent = 720;
    bullet.FirstIndent = -360;

    TNotes notes;
    notes.SetStrings(RtfOf({existing, Para("")}));
    TNotes toAdd;
    toAdd.SetStrings(RtfOf({centred, bullet, Para("")}));
    notes.AddNotes(toAdd, "Notes for sensor 1");

    // The header takes the font name, size and colour of the last run, adds bold, and drops italic
    // and underline. The added paragraphs keep their alignment, bullet and indents.
    TRtfCharFormat header;
    header.FontName = "Arial";
    header.FontSize = 20;
    header.Bold = true;
    header.Color = TRtfColor::Rgb(1, 2, 3);
    TRtfParagraph headerParagraph;
    headerParagraph.Runs = {TRtfRun{"Notes for sensor 1", header}};
    const TRtfDocument expected{{existing, Para(""), headerParagraph, Para(""), centred, bullet, Para("")}};
    EXPECT_EQ(ReadRtfLines(notes.Strings()), expected);
}

TEST(NotesTest, AppendingDoesNotChangeTheModifiedState)
{
    TNotes toAdd;
    toAdd.SetStrings({"added"});
    for (bool modified : {false, true}) {
        TNotes notes;
        notes.SetModified(modified);
        notes.AddNotes(toAdd, "H");
        EXPECT_EQ(notes.Modified(), modified);

        TFakeNotesEditor editor;
        TNotes shown;
        shown.SetStrings({"text"});
        shown.SetNotesEditorForm(&editor);
        shown.SetModified(modified);
        shown.AddNotes(toAdd, "H");
        // The appended text reaches the window, while both modified flags keep the state they had
        // before.
        EXPECT_EQ(RtfPlainText(ReadRtfLines(editor.FLines)), "text\nH\n\nadded");
        EXPECT_EQ(editor.Modified(), modified);
        EXPECT_EQ(shown.Modified(), modified);
    }
}

TEST(NotesTest, AppendingUnreadableNotesRaises)
{
    TNotes notes;
    notes.SetStrings({"kept"});
    TNotes toAdd;
    // A thousand unclosed braces make the added notes unreadable. The append throws with a fixed
    // message and leaves the target's text as it was.
    toAdd.SetStrings({"{\\rtf1" + std::string(1000, '{')});
    EXPECT_EQ(ErrorOf([&] { notes.AddNotes(toAdd, "H"); }), "Unexcepted error when appending notes.");
    EXPECT_THROW(notes.AddNotes(toAdd, "H"), Exception);
    EXPECT_EQ(notes.Strings(), (std::vector<std::string>{"kept"}));
}

TEST(NotesTest, AppendingToItselfDoublesTheText)
{
    TNotes notes;
    notes.SetStrings({"a"});
    notes.AddNotes(notes, "H");
    // Although source and target are the same object, the added text is the single original line,
    // not the text already extended by the header.
    EXPECT_EQ(RtfPlainText(ReadRtfLines(notes.Strings())), "a\nH\n\na");
}

}  // namespace
