/*
 * Checks the RTF that WriteRtfLines and WriteRtf produce: first the exact lines for a small
 * document, then that ReadRtfLines or ReadRtf gives an equal document back. The round trips use a
 * document with every feature, each paragraph alone, the editor fixtures and random documents.
 * Written lines must contain only printable ASCII, so every other character needs an escape.
 * NormalizeRtfDocument drops empty runs and merges neighbours with equal formats, so random
 * documents are normalised before their round trip is compared.
 */
#include "core/notes/RtfWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/notes/RtfReader.h"
#include "notes/NotesTestSupport.h"

using namespace kelvix;
using kelvix::testing::ReadRtfFixture;

namespace {

// A format with only the font name and size set and everything else left at its default.
TRtfCharFormat Font(const std::string& name, int size)
{
    TRtfCharFormat f;
    f.FontName = name;
    f.FontSize = size;
    return f;
}

TRtfRun MakeRun(std::string text, TRtfCharFormat format)
{
    return TRtfRun{std::move(text), std::move(format)};
}

// Bytes must lie in 0x20 to 0x7E, so tabs, control bytes and UTF-8 lead or trail bytes inside a
// line all fail.
void ExpectAsciiLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        for (char c : line) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << int(b) << " in " << line;
        }
    }
}

TEST(RtfWriterTest, WritesTheRtfOfASimpleEditor)
{
    TRtfDocument doc;
    TRtfParagraph title;
    title.Alignment = TRtfAlignment::Center;
    TRtfCharFormat strong = Font("Arial", 20);
    strong.Bold = true;
    strong.Color = TRtfColor::Rgb(255, 0, 0);
    title.Runs = {MakeRun("Hello ", Font("Arial", 20)), MakeRun("world", strong)};
    TRtfParagraph item;
    item.Bullet = true;
    item.FirstIndent = -360;
    item.LeftIndent = 720;
    item.Runs = {MakeRun("\xc3\xa9{}\\", Font("Arial", 20)), MakeRun("α😀", Font("Arial", 20))};
    doc.Paragraphs = {title, item, TRtfParagraph{}};

    const std::vector<std::string> expected = {
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}})",
        R"({\colortbl ;\red255\green0\blue0;})",
        R"(\viewkind4\uc1\pard\qc\fs20 Hello \cf1\b world\par)",
        R"(\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-360\li720\cf0\b0\'e9\{\}\\\u945?\u-10179?\u-8704?\par)",
        R"(\pard\par)",
        R"(})",
    };
    EXPECT_EQ(WriteRtfLines(doc), expected);
    // WriteRtf gives the same lines, each ended by CRLF, the last one included.
    std::string joined;
    for (const std::string& line : expected) joined += line + "\r\n";
    EXPECT_EQ(WriteRtf(doc), joined);
}

// A document with every feature of the model, including the awkward ones:
// a font-less run after a named font, a size going back to "unspecified",
// offsets both ways, control characters and characters outside the BMP.
TRtfDocument EveryFeature()
{
    TRtfDocument doc;
    const TRtfAlignment alignments[] = {TRtfAlignment::Left, TRtfAlignment::Center, TRtfAlignment::Right, TRtfAlignment::Justify};
    int n = 0;
    for (TRtfAlignment alignment : alignments) {
        TRtfParagraph p;
        p.Alignment = alignment;
        p.Runs.push_back(MakeRun("aligned " + std::to_string(n++), Font("Times New Roman", 24)));
        doc.Paragraphs.push_back(p);
    }
    TRtfParagraph bullet;
    bullet.Bullet = true;
    bullet.FirstIndent = -720;
    bullet.LeftIndent = 720;
    bullet.RightIndent = 144;
    bullet.Runs.push_back(MakeRun("bullet", Font("Symbol", 20)));
    doc.Paragraphs.push_back(bullet);
    // Two equal bullet paragraphs in a row, then an empty plain one: the second must keep its
    // bullet and indents, and the empty paragraph must get none of them.
    doc.Paragraphs.push_back(bullet);
    doc.Paragraphs.push_back(TRtfParagraph{});

    TRtfParagraph mixed;
    mixed.FirstIndent = 360;
    TRtfCharFormat f = Font("Arial", 20);
    mixed.Runs.push_back(MakeRun("plain ", f));
    f.Bold = true;
    mixed.Runs.push_back(MakeRun("bold ", f));
    f.Italic = true;
    mixed.Runs.push_back(MakeRun("bold italic ", f));
    f = Font("Arial", 20);
    f.Underline = true;
    mixed.Runs.push_back(MakeRun("under ", f));
    f = Font("Arial", 20);
    f.Script = TRtfScript::Superscript;
    f.Offset = 5;
    mixed.Runs.push_back(MakeRun("sup", f));
    f.Script = TRtfScript::Subscript;
    f.Offset = -3;
    mixed.Runs.push_back(MakeRun("sub", f));
    f.Script = TRtfScript::Normal;
    mixed.Runs.push_back(MakeRun("down", f));
    f = Font("Arial", 20);
    f.Color = TRtfColor::Rgb(0, 128, 255);
    mixed.Runs.push_back(MakeRun("blue", f));
    f.Color = TRtfColor::Rgb(0, 0, 0);
    mixed.Runs.push_back(MakeRun("black", f));
    mixed.Runs.push_back(MakeRun("default font", Font("", 20)));
    mixed.Runs.push_back(MakeRun("default size", Font("Arial", 0)));
    mixed.Runs.push_back(MakeRun("all default", TRtfCharFormat{}));
    mixed.Runs.push_back(MakeRun("Ärger (Ünïcode) font", Font("Schrift Ä", 22)));
    doc.Paragraphs.push_back(mixed);

    TRtfParagraph text;
    // The \x01 and \x7f control bytes must still come out as ASCII escapes, which ExpectAsciiLines
    // checks.
    text.Runs.push_back(
        MakeRun("tab\there\nline {braces} back\\slash \xc2\xa0nbsp \xc2\xad shy € µ ° ½ ÿ – — “q” ‘q’ • ™ "
                "αβγ Привет 中文 😀🔬 \x01\x7f end ",
                Font("Arial", 20)));
    doc.Paragraphs.push_back(text);
    return doc;
}

TEST(RtfWriterTest, ReadingWhatWasWrittenGivesTheSameDocument)
{
    const TRtfDocument doc = EveryFeature();
    const std::vector<std::string> lines = WriteRtfLines(doc);
    ExpectAsciiLines(lines);
    EXPECT_EQ(ReadRtfLines(lines), doc);
    EXPECT_EQ(ReadRtf(WriteRtf(doc)), doc);
    // Writing each paragraph alone checks that none of them relies on state left by the paragraphs
    // before it.
    for (const TRtfParagraph& single : doc.Paragraphs) {
        const TRtfDocument one{{single}};
        EXPECT_EQ(ReadRtfLines(WriteRtfLines(one)), one);
    }
    // An empty document must read back with zero paragraphs, not with one empty paragraph.
    EXPECT_EQ(ReadRtfLines(WriteRtfLines(TRtfDocument{})), TRtfDocument{});
}

TEST(RtfWriterTest, EditorFilesSurviveBeingWrittenAgain)
{
    for (const char* file : {"wordpad.rtf", "libreoffice.rtf", "word.rtf"}) {
        SCOPED_TRACE(file);
        const TRtfDocument doc = ReadRtf(ReadRtfFixture(file));
        const std::vector<std::string> lines = WriteRtfLines(doc);
        ExpectAsciiLines(lines);
        // Read, write, then read again must equal the first reading, so everything the reader
        // keeps from real editor files can also be written.
        EXPECT_EQ(ReadRtfLines(lines), doc);
    }
}

TEST(RtfWriterTest, RandomDocumentsSurviveARoundTrip)
{
    std::uint32_t seed = 2024;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Includes RTF special characters, the fallback ?, a digit that could run into a preceding
    // control word, and characters in the code-page, BMP and non-BMP ranges.
    const char* pieces[] = {"a", "Z", " ", "\t", "\n", "{", "}", "\\", ";", "?", "0", "é", "ÿ", "€", "Ω", "中", "😀", "\xc2\xa0"};
    const char* fonts[] = {"", "Arial", "Courier New", "Symbol", "Ärial"};
    for (int d = 0; d < 200; ++d) {
        TRtfDocument doc;
        const std::uint32_t paragraphs = next(5);
        for (std::uint32_t p = 0; p < paragraphs; ++p) {
            TRtfParagraph para;
            para.Alignment = static_cast<TRtfAlignment>(next(4));
            para.Bullet = next(3) == 0;
            // FirstIndent is -360, 0 or 360, LeftIndent is 0, 360 or 720, and RightIndent is 0 or
            // 200.
            para.FirstIndent = static_cast<int>(next(3)) * 360 - 360;
            para.LeftIndent = static_cast<int>(next(3)) * 360;
            para.RightIndent = static_cast<int>(next(2)) * 200;
            const std::uint32_t runs = next(5);
            for (std::uint32_t r = 0; r < runs; ++r) {
                TRtfRun run;
                const std::uint32_t chars = 1 + next(6);
                for (std::uint32_t c = 0; c < chars; ++c) run.Text += pieces[next(std::size(pieces))];
                run.Format.FontName = fonts[next(std::size(fonts))];
                // Size 0, 10 or 20, where 0 leaves the size unspecified.
                run.Format.FontSize = static_cast<int>(next(3)) * 10;
                run.Format.Bold = next(2) == 0;
                run.Format.Italic = next(2) == 0;
                run.Format.Underline = next(2) == 0;
                run.Format.Script = static_cast<TRtfScript>(next(3));
                run.Format.Offset = static_cast<int>(next(5)) - 2;
                if (next(2) == 0) run.Format.Color = TRtfColor::Rgb(static_cast<std::uint8_t>(next(2) * 255), 0, 7);
                para.Runs.push_back(run);
            }
            doc.Paragraphs.push_back(para);
        }
        // Each run has 1 to 6 non-empty pieces, so no run is empty, but neighbours can still have
        // equal formats. Normalising merges them as the reader would.
        NormalizeRtfDocument(doc);
        const std::vector<std::string> lines = WriteRtfLines(doc);
        // ASSERT stops at the first failing document and prints its RTF.
        ASSERT_EQ(ReadRtfLines(lines), doc) << "document " << d << ":\n" << WriteRtf(doc);
    }
}

TEST(RtfWriterTest, NormalisingDropsEmptyRunsAndMergesEqualNeighbours)
{
    TRtfCharFormat bold;
    bold.Bold = true;
    TRtfDocument doc{{TRtfParagraph{}}};
    // Expected result: the two empty bold runs vanish, leaving a, b and c side by side with the
    // default format, so they merge into abc; d stays apart because it is bold.
    doc.Paragraphs[0].Runs = {MakeRun("", bold), MakeRun("a", {}), MakeRun("b", {}),
                              MakeRun("", bold), MakeRun("c", {}), MakeRun("d", bold)};
    TRtfDocument expected{{TRtfParagraph{}}};
    expected.Paragraphs[0].Runs = {MakeRun("abc", {}), MakeRun("d", bold)};

    // The writer takes documents as they come; the reader gives them normalised.
    EXPECT_EQ(ReadRtfLines(WriteRtfLines(doc)), expected);
    NormalizeRtfDocument(doc);
    EXPECT_EQ(doc, expected);
}

}  // namespace
