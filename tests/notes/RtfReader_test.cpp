/*
 * Checks that ReadRtf turns RTF text into a TRtfDocument of paragraphs and formatted runs, and
 * that RtfPlainText flattens one back to text with a newline between paragraphs. Fixture files
 * from three editors are compared against their full expected text, and their formatting is
 * spot-checked. Short bodies wrapped by Rtf test escapes, skipped destinations, character
 * formatting and paragraph formatting one case at a time. Input without the RTF header is read as
 * plain lines. Nesting past kMaxRtfGroupDepth raises ERtfError, and mutated or random bytes must
 * give either a document or that error.
 */
#include "core/notes/RtfReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "notes/NotesTestSupport.h"

using namespace kelvix;
using kelvix::testing::ReadRtfFixture;

namespace {

// Wraps a body in a header that selects ANSI code page 1252 and default font 0, so a bare \\'xx
// escape in a case is read in that code page unless the case changes it.
std::string Rtf(const std::string& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0 " + body + "}";
}
// Reads a wrapped body and keeps only its plain text, so formatting plays no part in these
// comparisons.
std::string TextOf(const std::string& body)
{
    return RtfPlainText(ReadRtf(Rtf(body)));
}

// Finds a run by its exact text rather than by index, so the checks don't depend on how many runs
// come before it. If no run matches it throws, and gtest reports that as a failure of the calling
// test.
const TRtfRun& RunWithText(const TRtfParagraph& paragraph, const std::string& text)
{
    for (const TRtfRun& run : paragraph.Runs) {
        if (run.Text == text) return run;
    }
    throw std::runtime_error("no run \"" + text + "\"");
}

// ---- Text written by common editors comes back with all its characters ----

struct TFixtureCase {
    // File is passed to ReadRtfFixture; Text is the exact RtfPlainText expected from it, in UTF-8.
    const char* File;
    const char* Text;
};

const TFixtureCase kFixtures[] = {
    {"wordpad.rtf",
     "Measurement été 2023\n"
     "Sample: 5 µl at 25 °C — rinse, then 10\u00A0mg/cm2 H2O\n"
     "Caution: don't touch {brackets} and back\\slash\tend\n"
     "First bullet\n"
     "Second bullet\n"
     "Привет αβγ 中文 😀\nnext line"},
    {"libreoffice.rtf",
     "Café naïve résumé – “quoted”\n"
     "Right bold and italic\n"
     "Temperature 25 °C, 13C and CO2 red\n"
     "Listed item\n"
     "日本語 Да 🔬link"},
    {"word.rtf",
     "Straße – „Grüße“ € 5, ½ ¼ ¾§¶®©™\n"
     "Киев and Δελφοί\n"
     "x2 + yn – ‘a’ “b” • c\u00ADd\u2011e"},
};

// All three fixtures share one test, so SCOPED_TRACE adds the file name to any failure inside the
// loop.
TEST(RtfReaderTest, EditorFilesComeBackWithAllTheirCharacters)
{
    for (const TFixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(RtfPlainText(ReadRtf(ReadRtfFixture(c.File))), c.Text);
    }
}

TEST(RtfReaderTest, WordPadFormatting)
{
    const TRtfDocument doc = ReadRtf(ReadRtfFixture("wordpad.rtf"));
    // ASSERT rather than EXPECT, because the checks below index paragraphs 0 to 5 directly.
    ASSERT_EQ(doc.Paragraphs.size(), 6u);
    const auto& title = doc.Paragraphs[0];
    EXPECT_EQ(title.Alignment, TRtfAlignment::Center);
    ASSERT_EQ(title.Runs.size(), 1u);
    EXPECT_EQ(title.Runs[0].Format.FontName, "Arial");
    // FontSize holds the \fs value as read (CharacterFormatting expects 17 from \fs17), so 28 here
    // is a count of half-points.
    EXPECT_EQ(title.Runs[0].Format.FontSize, 28);
    EXPECT_TRUE(title.Runs[0].Format.Bold);

    const auto& sample = doc.Paragraphs[1];
    EXPECT_EQ(sample.Alignment, TRtfAlignment::Left);
    // In the sample line, Runs[1] and Runs[3] are the single digits after "cm" and "H". Each
    // becomes its own run because its script differs from its neighbours, and run 3 also has a
    // smaller size.
    EXPECT_EQ(sample.Runs[1].Text, "2");
    EXPECT_EQ(sample.Runs[1].Format.Script, TRtfScript::Superscript);
    EXPECT_EQ(sample.Runs[3].Text, "2");
    EXPECT_EQ(sample.Runs[3].Format.Script, TRtfScript::Subscript);
    EXPECT_EQ(sample.Runs[3].Format.FontSize, 20);
    EXPECT_FALSE(sample.Runs[0].Format.Bold);

    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "Caution:").Format.Color, TRtfColor::Rgb(255, 0, 0));
    EXPECT_TRUE(RunWithText(doc.Paragraphs[2], "don't").Format.Italic);
    EXPECT_TRUE(RunWithText(doc.Paragraphs[2], " touch {brackets} and back\\slash\tend").Format.Color.Auto);

    for (int i : {3, 4}) {
        EXPECT_TRUE(doc.Paragraphs[i].Bullet) << i;
        EXPECT_EQ(doc.Paragraphs[i].FirstIndent, -720);
        EXPECT_EQ(doc.Paragraphs[i].LeftIndent, 720);
    }
    EXPECT_TRUE(RunWithText(doc.Paragraphs[4], "bullet").Format.Underline);
    // The paragraph after the list must not inherit the bullet or the left indent of the two list
    // paragraphs.
    EXPECT_FALSE(doc.Paragraphs[5].Bullet);
    EXPECT_EQ(doc.Paragraphs[5].LeftIndent, 0);
    EXPECT_EQ(RunWithText(doc.Paragraphs[5], "Привет ").Format.FontName, "Calibri");
}

TEST(RtfReaderTest, LibreOfficeFormatting)
{
    const TRtfDocument doc = ReadRtf(ReadRtfFixture("libreoffice.rtf"));
    ASSERT_EQ(doc.Paragraphs.size(), 5u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.FontName, "Liberation Serif");
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format.FontSize, 24);
    EXPECT_EQ(doc.Paragraphs[1].Alignment, TRtfAlignment::Right);
    EXPECT_TRUE(RunWithText(doc.Paragraphs[1], "Right bold").Format.Bold);
    EXPECT_FALSE(RunWithText(doc.Paragraphs[1], " and ").Format.Bold);
    EXPECT_TRUE(RunWithText(doc.Paragraphs[1], "italic").Format.Italic);
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "13").Format.Script, TRtfScript::Superscript);
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "2").Format.Script, TRtfScript::Subscript);
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], " red").Format.Color, TRtfColor::Rgb(201, 33, 30));
    EXPECT_TRUE(doc.Paragraphs[3].Bullet);
    // This fixture's list hangs its first line by 360 twips under a 720 twip left indent, not by
    // the 720 the wordpad fixture uses.
    EXPECT_EQ(doc.Paragraphs[3].FirstIndent, -360);
    EXPECT_EQ(doc.Paragraphs[3].LeftIndent, 720);
    EXPECT_FALSE(doc.Paragraphs[4].Bullet);
    EXPECT_EQ(RunWithText(doc.Paragraphs[4], "日本語 Да").Format.FontName, "Noto Sans CJK SC");
    // "link" becomes its own run because it is both underlined and blue, unlike the CJK text
    // before it.
    const TRtfRun& link = RunWithText(doc.Paragraphs[4], "link");
    EXPECT_TRUE(link.Format.Underline);
    EXPECT_EQ(link.Format.Color, TRtfColor::Rgb(0, 0, 255));
}

TEST(RtfReaderTest, WordFormatting)
{
    const TRtfDocument doc = ReadRtf(ReadRtfFixture("word.rtf"));
    ASSERT_EQ(doc.Paragraphs.size(), 3u);
    EXPECT_EQ(doc.Paragraphs[0].Alignment, TRtfAlignment::Justify);
    const TRtfRun& first = doc.Paragraphs[0].Runs[0];
    EXPECT_EQ(first.Text, "Straße ");
    EXPECT_TRUE(first.Format.Bold);
    EXPECT_EQ(first.Format.FontName, "Calibri");
    EXPECT_EQ(first.Format.FontSize, 22);
    EXPECT_TRUE(doc.Paragraphs[1].Bullet);
    EXPECT_EQ(doc.Paragraphs[1].FirstIndent, -360);
    EXPECT_EQ(doc.Paragraphs[1].LeftIndent, 720);
    EXPECT_FALSE(doc.Paragraphs[2].Bullet);
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "2").Format.Script, TRtfScript::Superscript);
    // A baseline offset is kept in Offset and does not turn into Superscript; only the script
    // controls set Script, as CharacterFormatting also checks.
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "n").Format.Offset, 6);
    EXPECT_EQ(RunWithText(doc.Paragraphs[2], "n").Format.Script, TRtfScript::Normal);
}

// ---- Escapes, symbols, code pages, skipped destinations ----

struct TTextCase {
    const char* Body;
    const char* Text;
};

TEST(RtfReaderTest, EscapesSymbolsAndDestinations)
{
    const TTextCase cases[] = {
        {R"(caf\'e9 \'b5\'b0\'80\'99)", "café µ°€™"},
        {R"(\u8364?x)", "€x"},
        {R"(\uc2\u20320\'c4\'e3!)", "你!"},
        {R"(\uc0\u945 b)", "αb"},
        {R"({\uc2\u945\'e1\'e2}\u946?c)", "αβc"},
        {R"(\u945\'3f\u946 ?)", "αβ"},
        {R"(\u-10179?\u-8704?)", "😀"},
        {R"(\u-10179?x)", "\uFFFDx"},
        {R"(\u-8704?x)", "\uFFFDx"},
        {R"(a\~b\-c\_d)", "a\u00A0b\u00ADc\u2011d"},
        {R"(\{\}\\)", "{}\\"},
        {R"(a\line b\tab c)", "a\nb\tc"},
        {R"(\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\emspace\enspace)", "—–•‘’“”\u2003\u2002"},
        {R"(a{\*\unknown skipped {nested \par text}}b)", "ab"},
        {R"(a{\*\bogus\u945?}b)", "ab"},
        {R"(a{\pict\wmetafile8\picw10 0102ff}b)", "ab"},
        {R"(a{\stylesheet{\s1 Heading;}}{\info{\title T}{\author A}}b)", "ab"},
        {R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})", "link"},
        {"a\\bin3 x{}b", "ab"},
        {"a\\bin999999 xyz", "a"},
        {"a\r\nb", "ab"},
        {"a\\\r\nb", "a\nb"},
        {R"(a\cell b\cell\row c)", "a\tb\t\nc"},
        {R"(a \foo123 b\xyz-5 c)", "a bc"},
        {R"(\'zz x)", "zz x"},
        {"caf\xc3\xa9 \xe9t\xe9", "café été"},
        {R"(\ansicpg1251 \'cf\'f0\'e8)", "При"},
        {R"(\ansicpg932 \'e9)", "é"},
        {R"({\fonttbl{\f0\fcharset238 Arial CE;}{\f1\fcharset161 Arial Greek;}{\f2\fcharset0 Arial;}}\f0\'b9\'e6\f1\'e1\f2\'e1)", "ąćαá"},
        {R"({\fonttbl{\f0\cpg1253 Arial;}}\f0\'e1)", "α"},
        {"a}b", "a"},
        {"\\u0?x", "x"},
    };
    // Unknown \* destinations, pictures, the style sheet, info and \bin data are skipped whole,
    // nested groups included, and a field gives only its \fldrslt text. A \bin count longer than
    // the remaining input ends the text there, and a stray closing brace ends the document.
    // Unknown control words vanish along with their numeric parameter, and an invalid \' escape
    // keeps its letters. Raw high bytes that form valid UTF-8 are read as UTF-8 and the rest go
    // through the code page, while \ansicpg, \fcharset and \cpg select the code page for \'xx.
    for (const TTextCase& c : cases) {
        EXPECT_EQ(TextOf(c.Body), c.Text) << c.Body;
    }
    // Input that ends before its groups are closed still yields the text read so far, not an
    // error.
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rtf1 unclosed {group")), "unclosed group");
}

// ---- Character formatting ----

TEST(RtfReaderTest, CharacterFormatting)
{
    // Shared by every case. Color entry 0 is the empty one before the first semicolon, so \cf1 is
    // red.
    const std::string head = R"({\fonttbl{\f0\fnil Arial;}{\f1\fmodern Courier New;}}{\colortbl ;\red255\green0\blue0;})";
    // Builds an expected format: start from the default, set font Arial (which \deff0 selects),
    // then apply the case's change.
    auto with = [](auto change) {
        TRtfCharFormat f;
        f.FontName = "Arial";
        change(f);
        return f;
    };
    struct TCase {
        const char* Body;
        TRtfCharFormat Format;
    };
    const TCase cases[] = {
        {"x", with([](auto&) {})},
        {"\\b x", with([](auto& f) { f.Bold = true; })},
        {"\\b\\b0 x", with([](auto&) {})},
        {"\\i x", with([](auto& f) { f.Italic = true; })},
        {"\\i\\i0 x", with([](auto&) {})},
        {"\\ul x", with([](auto& f) { f.Underline = true; })},
        {"\\uldb x", with([](auto& f) { f.Underline = true; })},
        {"\\ul\\ulnone x", with([](auto&) {})},
        {"\\ul\\ul0 x", with([](auto&) {})},
        {"\\ulc1 x", with([](auto&) {})},
        {"\\super x", with([](auto& f) { f.Script = TRtfScript::Superscript; })},
        {"\\sub x", with([](auto& f) { f.Script = TRtfScript::Subscript; })},
        {"\\super\\nosupersub x", with([](auto&) {})},
        {"\\up3 x", with([](auto& f) { f.Offset = 3; })},
        {"\\up x", with([](auto& f) { f.Offset = 6; })},
        {"\\dn4 x", with([](auto& f) { f.Offset = -4; })},
        {"\\up4\\up0 x", with([](auto&) {})},
        {"\\f1 x", with([](auto& f) { f.FontName = "Courier New"; })},
        {"\\f7 x", with([](auto& f) { f.FontName = ""; })},
        {"\\fs17 x", with([](auto& f) { f.FontSize = 17; })},
        {"\\cf1 x", with([](auto& f) { f.Color = TRtfColor::Rgb(255, 0, 0); })},
        {"\\cf1\\cf0 x", with([](auto&) {})},
        {"\\cf9 x", with([](auto&) {})},
        {"{\\b\\i}x", with([](auto&) {})},
        {"\\b\\i\\ul\\super\\up3\\cf1\\fs30\\f1\\plain x", with([](auto&) {})},
    };
    for (const TCase& c : cases) {
        const TRtfDocument doc = ReadRtf(Rtf(head + c.Body));
        // ASSERT so the Runs[0] indexing below is valid.
        ASSERT_EQ(doc.Paragraphs.size(), 1u) << c.Body;
        ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 1u) << c.Body;
        EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, "x");
        EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format, c.Format) << c.Body;
    }
}

TEST(RtfReaderTest, RunsSplitOnlyWhereTheFormatChanges)
{
    // f0 and f1 both name Arial, so switching fonts leaves the format equal. The a, the grouped b
    // and the c therefore merge into one run, and only \b and \b0 start new runs.
    const TRtfDocument doc = ReadRtf(Rtf(R"({\fonttbl{\f0 Arial;}{\f1 Arial;}}a{b}\f1 c\b d\b0 e)"));
    ASSERT_EQ(doc.Paragraphs.size(), 1u);
    ASSERT_EQ(doc.Paragraphs[0].Runs.size(), 3u);
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, "abc");
    EXPECT_EQ(doc.Paragraphs[0].Runs[1].Text, "d");
    EXPECT_EQ(doc.Paragraphs[0].Runs[2].Text, "e");
}

// ---- Paragraphs ----

TEST(RtfReaderTest, ParagraphFormatsHoldAtTheParagraphMark)
{
    const TRtfDocument doc =
        ReadRtf(Rtf(R"(\qc a\par b\par\pard c\par\qr\fi-200\li400\ri300 d\par\pard\qj e\par\qd f\par{\qc g\par}\pard{\qc h}\par\qr i)"));
    ASSERT_EQ(doc.Paragraphs.size(), 9u);
    // Paragraph properties are read at each \par. a and b are centred because \qc persists across
    // \par, and c is Left after \pard. d is Right with its indents, while e and f are Justify with
    // indents reset by \pard. g is centred because its \par falls inside the group, and h is Left
    // because its group closed before \par. The unterminated i still becomes a paragraph, and it
    // is Right.
    const TRtfAlignment expected[] = {TRtfAlignment::Center, TRtfAlignment::Center,  TRtfAlignment::Left,
                                      TRtfAlignment::Right,  TRtfAlignment::Justify, TRtfAlignment::Justify,
                                      TRtfAlignment::Center, TRtfAlignment::Left,    TRtfAlignment::Right};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(doc.Paragraphs[i].Alignment, expected[i]) << i;
    EXPECT_EQ(doc.Paragraphs[3].FirstIndent, -200);
    EXPECT_EQ(doc.Paragraphs[3].LeftIndent, 400);
    EXPECT_EQ(doc.Paragraphs[3].RightIndent, 300);
    EXPECT_EQ(doc.Paragraphs[4].LeftIndent, 0);
    EXPECT_EQ(doc.Paragraphs[4].FirstIndent, 0);
}

TEST(RtfReaderTest, BulletsOfWordPadAndListsOfWordProcessors)
{
    // The \pn destination keeps b a bullet too until \pard. Each \pntext group, which holds the
    // bullet glyph in the Symbol font, is left out of the text, so the plain text is only a, b and
    // c.
    const TRtfDocument pn = ReadRtf(Rtf(
        R"({\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-720\li720 a\par{\pntext\f1\'B7\tab}b\par\pard c\par)"));
    ASSERT_EQ(pn.Paragraphs.size(), 3u);
    EXPECT_TRUE(pn.Paragraphs[0].Bullet);
    EXPECT_TRUE(pn.Paragraphs[1].Bullet);
    EXPECT_FALSE(pn.Paragraphs[2].Bullet);
    EXPECT_EQ(RtfPlainText(pn), "a\nb\nc");
    EXPECT_EQ(pn.Paragraphs[1].Runs[0].Format.FontName, "Arial");  // the bullet's font stays in its group

    // \ls marks a list paragraph, and \listtext is left out of the text like \pntext. A \pn group
    // with \pnlvlcont instead of \pnlvlblt does not make c a bullet.
    const TRtfDocument ls = ReadRtf(Rtf(R"(\ls1{\listtext\'b7\tab}a\par\pard b\par{\*\pn\pnlvlcont}c\par)"));
    ASSERT_EQ(ls.Paragraphs.size(), 3u);
    EXPECT_TRUE(ls.Paragraphs[0].Bullet);
    EXPECT_FALSE(ls.Paragraphs[1].Bullet);
    EXPECT_FALSE(ls.Paragraphs[2].Bullet);
    EXPECT_EQ(RtfPlainText(ls), "a\nb\nc");
}

TEST(RtfReaderTest, ParagraphCount)
{
    // A trailing \par opens no empty final paragraph, but any text or a second \par after it does.
    // So a\par\par b gives a, an empty paragraph and b; a\par\par gives two paragraphs; an empty
    // body gives none.
    const struct {
        const char* Body;
        std::size_t Count;
    } cases[] = {{"", 0}, {"a", 1}, {"a\\par", 1}, {"a\\par ", 1}, {"\\par", 1}, {"a\\par\\par b", 3}, {"a\\par\\par", 2}};
    for (const auto& c : cases) EXPECT_EQ(ReadRtf(Rtf(c.Body)).Paragraphs.size(), c.Count) << c.Body;
}

// ---- Plain text ----

TEST(RtfReaderTest, PlainTextLinesBecomeParagraphs)
{
    // Without the RTF header the input is split at LF or CRLF, one paragraph per line with default
    // formatting. The empty third line becomes a paragraph with no runs.
    const TRtfDocument doc = ReadRtf("line 1\r\nline\t2\n\nlast");
    ASSERT_EQ(doc.Paragraphs.size(), 4u);
    EXPECT_EQ(RtfPlainText(doc), "line 1\nline\t2\n\nlast");
    EXPECT_TRUE(doc.Paragraphs[2].Runs.empty());
    EXPECT_EQ(doc.Paragraphs[0].Runs[0].Format, TRtfCharFormat{});
    EXPECT_EQ(doc.Paragraphs[0].Alignment, TRtfAlignment::Left);

    EXPECT_TRUE(ReadRtf("").Paragraphs.empty());
    // Only input starting exactly with {\rtf is read as RTF; a leading space or a shorter control
    // word keeps the whole input as text.
    EXPECT_EQ(RtfPlainText(ReadRtf(" {\\rtf1 x}")), " {\\rtf1 x}");
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rt x}")), "{\\rt x}");
    // ReadRtfLines reads its lines as one input: plain lines stay separate paragraphs, and an RTF
    // group can span lines, with no text added at the break.
    EXPECT_EQ(ReadRtfLines({"a", "", "b"}).Paragraphs.size(), 3u);
    EXPECT_EQ(RtfPlainText(ReadRtfLines({"{\\rtf1 a", "b}"})), "ab");
}

// ---- Hostile input ----

TEST(RtfReaderTest, NestingIsBounded)
{
    // With kMaxRtfGroupDepth - 1 extra braces plus the outer one, the deepest group sits exactly
    // at the limit and still parses. The loop below adds one more brace, and also a million, and
    // both must throw.
    const std::string allowed = "{\\rtf1" + std::string(kMaxRtfGroupDepth - 1, '{') + "x";
    EXPECT_EQ(RtfPlainText(ReadRtf(allowed)), "x");

    for (std::size_t depth : {std::size_t(kMaxRtfGroupDepth), std::size_t(1000000)}) {
        const std::string deep = "{\\rtf1" + std::string(depth, '{') + "x";
        try {
            ReadRtf(deep);
            FAIL() << "no error at depth " << depth;
        } catch (const ERtfError& e) {
            EXPECT_STREQ(e.what(), "The rich text is nested too deeply (more than 256 groups)");
        }
    }
    // Deep nesting inside a skipped destination counts as well.
    EXPECT_THROW(ReadRtf("{\\rtf1{\\pict" + std::string(10000, '{') + "}"), ERtfError);
}

TEST(RtfReaderTest, AnyBytesGiveADocumentOrAnError)
{
    // A fixed seed gives the same inputs on every run, so a failure can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of this kind of generator repeat quickly, so only the upper 24 bits are
        // used.
        return seed >> 8;
    };
    // Made of bytes that steer the parser: braces, backslash, the escape quote, digits, letters
    // found in control words, line ends, and é both as a lone byte and as UTF-8.
    const std::string alphabet = "{}\\'*;-0123456789abfilnpqrsuvx \r\n\t\xe9\xc3\xa9";
    std::vector<std::string> inputs;
    for (const TFixtureCase& c : kFixtures) {
        const std::string text = ReadRtfFixture(c.File);
        // Every seventh prefix of each fixture covers input cut off inside a group, a control word
        // or an escape.
        for (std::size_t cut = 0; cut < text.size(); cut += 7) inputs.push_back(text.substr(0, cut));
        for (int i = 0; i < 300; ++i) {
            std::string mutated = text;
            // Four random edits per copy: overwrite a byte with one from the alphabet, insert any
            // byte, or erase 1 to 8 bytes.
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = next() % mutated.size();
                switch (next() % 3) {
                    case 0:
                        mutated[at] = alphabet[next() % alphabet.size()];
                        break;
                    case 1:
                        mutated.insert(at, 1, static_cast<char>(next() & 0xFF));
                        break;
                    default:
                        mutated.erase(at, 1 + next() % 8);
                        break;
                }
            }
            inputs.push_back(mutated);
        }
    }
    for (int i = 0; i < 300; ++i) {
        // Up to 199 bytes after an RTF header, each drawn from the alphabet or fully random with
        // equal odds, and never closed.
        std::string random = "{\\rtf1";
        const std::size_t n = next() % 200;
        for (std::size_t k = 0; k < n; ++k) {
            random += (next() % 2 == 0) ? alphabet[next() % alphabet.size()] : static_cast<char>(next() & 0xFF);
        }
        inputs.push_back(random);
    }
    // Only ERtfError is caught here; any other exception or a crash fails the test.
    for (const std::string& input : inputs) {
        try {
            const TRtfDocument doc = ReadRtf(input);
            (void)RtfPlainText(doc);
        } catch (const ERtfError&) {
        }
    }
}

}  // namespace
