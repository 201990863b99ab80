#pragma once
// A rich-text document as plain values: what the notes keep as RTF lines and
// what the notes window shows. Kept deliberately small: paragraphs of runs
// with the character and paragraph formats a simple rich-text editor offers.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvix {

enum class TRtfAlignment { Left, Center, Right, Justify };
enum class TRtfScript { Normal, Superscript, Subscript };

struct TRtfColor {
    bool Auto = true;  // the editor's text colour; Red/Green/Blue are then 0
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    static TRtfColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TRtfColor{false, r, g, b}; }
    bool operator==(const TRtfColor&) const = default;
};

struct TRtfCharFormat {
    std::string FontName;  // empty: the editor's default font
    int FontSize = 0;      // half-points (\fs); 0: the editor's default size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TRtfScript Script = TRtfScript::Normal;
    int Offset = 0;  // half-points; > 0 raised (\up), < 0 lowered (\dn)
    TRtfColor Color;

    bool operator==(const TRtfCharFormat&) const = default;
};

struct TRtfRun {
    // UTF-8. '\t' is a tab, '\n' a line break inside the paragraph (\line).
    std::string Text;
    TRtfCharFormat Format;

    bool operator==(const TRtfRun&) const = default;
};

struct TRtfParagraph {
    TRtfAlignment Alignment = TRtfAlignment::Left;
    bool Bullet = false;
    int FirstIndent = 0;  // twips, relative to LeftIndent; negative hangs
    int LeftIndent = 0;   // twips
    int RightIndent = 0;  // twips
    std::vector<TRtfRun> Runs;

    bool operator==(const TRtfParagraph&) const = default;
    // The paragraph formats are equal (the runs are not compared).
    bool SameFormat(const TRtfParagraph& other) const;
    bool IsEmpty() const;  // no text
};

struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs;

    bool operator==(const TRtfDocument&) const = default;
};

// Drops runs without text and merges neighbouring runs of equal format.
// The reader gives normalised documents; the writer accepts any.
void NormalizeRtfDocument(TRtfDocument& document);

// The text of the document: paragraphs joined with '\n'.
std::string RtfPlainText(const TRtfDocument& document);

}  // namespace kelvix
