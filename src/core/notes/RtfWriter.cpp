/*
 * Turns a TRtfDocument into RTF text split into lines. TRtfWriter first scans every paragraph to
 * build the font and colour tables, then writes the header and tables, then one line per paragraph
 * ending in \par. While writing it keeps FFormat, the character format a reader is in at that
 * point, and emits only the control words that change it. FNeedDelimiter records whether the
 * output so far ends in a control word, so that a following plain letter gets a separating space.
 * WriteRtfLines builds a new writer for each call.
 */
#include "core/notes/RtfWriter.h"

#include <algorithm>

#include "core/base/CodePage.h"

namespace kelvix {

namespace {

// Added to the font table when any paragraph has a bullet; written with \fcharset2 and used for
// the bullet character \'b7.
const char* const kBulletFont = "Symbol";

// Only the low four bits count, so Hex passes byte >> 4 and then byte; 0xB7 gives 'b' and then
// '7'.
char HexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xF];
}

class TRtfWriter {
public:
    explicit TRtfWriter(const TRtfDocument& document) : FDocument(document) {}
    std::vector<std::string> Write();

private:
    void CollectTables();
    int FontIndex(const std::string& name) const;
    int ColorIndex(const TRtfColor& color) const;
    std::string FontNameOf(int index) const;

    void Word(const std::string& word);
    void Raw(const std::string& text);
    void Text(std::string_view utf8);
    void CodePoint(unsigned long cp);
    void Hex(unsigned byte);
    void EndLine();

    void ParagraphFormat(const TRtfParagraph& paragraph);
    void BulletText();
    void CharFormat(const TRtfCharFormat& format);
    TRtfCharFormat PlainFormat() const;

    const TRtfDocument& FDocument;
    std::vector<std::string> FFonts;
    int FBulletFont = -1;
    std::vector<TRtfColor> FColors;  // entries 1.. of the colour table

    std::vector<std::string> FLines;
    std::string FLine;
    bool FNeedDelimiter = false;
    TRtfCharFormat FFormat;  // the character format a reader has now
};

// Fonts and colours are kept in order of first use. Empty names and Auto colours are left out
// because they are written as defaults.
void TRtfWriter::CollectTables()
{
    bool bullets = false;
    for (const TRtfParagraph& paragraph : FDocument.Paragraphs) {
        bullets = bullets || paragraph.Bullet;
        for (const TRtfRun& run : paragraph.Runs) {
            const std::string& name = run.Format.FontName;
            if (!name.empty() && std::find(FFonts.begin(), FFonts.end(), name) == FFonts.end()) FFonts.push_back(name);
            if (!run.Format.Color.Auto && std::find(FColors.begin(), FColors.end(), run.Format.Color) == FColors.end()) {
                FColors.push_back(run.Format.Color);
            }
        }
    }
    // A bullet font already used by a run keeps its index; otherwise it is appended, and its index
    // is the old table size (fonts {Arial} give index 1).
    if (bullets) {
        const auto found = std::find(FFonts.begin(), FFonts.end(), kBulletFont);
        FBulletFont = static_cast<int>(found - FFonts.begin());
        if (found == FFonts.end()) FFonts.emplace_back(kBulletFont);
    }
}

int TRtfWriter::FontIndex(const std::string& name) const
{
    // No font name (the editor's default) is written as a number missing
    // from the font table.
    if (name.empty()) return static_cast<int>(FFonts.size());
    return static_cast<int>(std::find(FFonts.begin(), FFonts.end(), name) - FFonts.begin());
}

// Entry 0 of \colortbl is the empty "auto" entry, so collected colours are numbered from 1 and the
// first one is \cf1.
int TRtfWriter::ColorIndex(const TRtfColor& color) const
{
    if (color.Auto) return 0;
    return static_cast<int>(std::find(FColors.begin(), FColors.end(), color) - FColors.begin()) + 1;
}

std::string TRtfWriter::FontNameOf(int index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < FFonts.size()) return FFonts[static_cast<std::size_t>(index)];
    return {};
}

// A letter or digit right after the word would be read as part of it, so CodePoint puts a space
// before such text.
void TRtfWriter::Word(const std::string& word)
{
    FLine += '\\';
    FLine += word;
    FNeedDelimiter = true;
}

// Used for braces and semicolons, which end a control word by themselves, so no delimiter is
// needed afterwards.
void TRtfWriter::Raw(const std::string& text)
{
    FLine += text;
    FNeedDelimiter = false;
}

// \'hh is a control symbol closed by its two hex digits, so text may follow directly.
void TRtfWriter::Hex(unsigned byte)
{
    FLine += "\\'";
    FLine += HexDigit(byte >> 4);
    FLine += HexDigit(byte);
    FNeedDelimiter = false;
}

void TRtfWriter::CodePoint(unsigned long cp)
{
    if (cp == '\\' || cp == '{' || cp == '}') {
        FLine += '\\';
        FLine += static_cast<char>(cp);
        FNeedDelimiter = false;
    } else if (cp == '\t') {
        Word("tab");
    } else if (cp == '\n') {
        Word("line");
    } else if (cp < 0x20 || cp == 0x7F) {
        Hex(static_cast<unsigned>(cp));
    } else if (cp < 0x80) {
        if (FNeedDelimiter) FLine += ' ';
        FLine += static_cast<char>(cp);
        FNeedDelimiter = false;
    } else if (const int byte = UnicodeToCp1252(cp); byte >= 0) {
        Hex(static_cast<unsigned>(byte));
    } else {
        auto unit = [this](unsigned long u) {
            const long value = u > 0x7FFF ? static_cast<long>(u) - 0x10000 : static_cast<long>(u);
            FLine += "\\u" + std::to_string(value) + "?";
            FNeedDelimiter = false;
        };
        if (cp > 0xFFFF) {
            const unsigned long v = cp - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

void TRtfWriter::Text(std::string_view utf8)
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const long cp = DecodeUtf8(utf8, pos);
        // Bytes that are not UTF-8 are taken as Windows-1252, as everywhere.
        CodePoint(cp >= 0 ? static_cast<unsigned long>(cp) : Cp1252ToUnicode(static_cast<unsigned char>(utf8[start])));
    }
}

// FLine is cleared after the move so the next line starts empty. The line end that follows also
// ends any pending control word, so the next line needs no space.
void TRtfWriter::EndLine()
{
    FLines.push_back(std::move(FLine));
    FLine.clear();
    FNeedDelimiter = false;
}

// This is the format a reader has at the start and after \plain: all defaults with font 0 from
// \deff0, or no font name when the table is empty.
TRtfCharFormat TRtfWriter::PlainFormat() const
{
    TRtfCharFormat format;
    format.FontName = FontNameOf(0);  // \deff0
    return format;
}

// Writes {\pntext\fN\'b7\tab}, the visible bullet and tab for readers that do not number
// paragraphs. It is written for every bulleted paragraph, even when the paragraph format carries
// over.
void TRtfWriter::BulletText()
{
    Raw("{");
    Word("pntext");
    Word("f" + std::to_string(FBulletFont));
    Hex(0xB7);
    Word("tab");
    Raw("}");
}

void TRtfWriter::ParagraphFormat(const TRtfParagraph& paragraph)
{
    // \pard resets the paragraph properties, so only values that differ from the defaults follow:
    // left alignment and zero indents are omitted. The {\*\pn ...} group defines the bullet, and
    // \* lets readers that do not know it skip the group.
    Word("pard");
    if (paragraph.Bullet) {
        BulletText();
        Raw("{");
        Word("*");
        Word("pn");
        Word("pnlvlblt");
        Word("pnf" + std::to_string(FBulletFont));
        Word("pnindent0");
        Raw("{");
        Word("pntxtb");
        Hex(0xB7);
        Raw("}}");
    }
    switch (paragraph.Alignment) {
        case TRtfAlignment::Left:
            break;
        case TRtfAlignment::Center:
            Word("qc");
            break;
        case TRtfAlignment::Right:
            Word("qr");
            break;
        case TRtfAlignment::Justify:
            Word("qj");
            break;
    }
    if (paragraph.FirstIndent != 0) Word("fi" + std::to_string(paragraph.FirstIndent));
    if (paragraph.LeftIndent != 0) Word("li" + std::to_string(paragraph.LeftIndent));
    if (paragraph.RightIndent != 0) Word("ri" + std::to_string(paragraph.RightIndent));
}

void TRtfWriter::CharFormat(const TRtfCharFormat& format)
{
    // Only properties that differ from FFormat are written.
    if (format == FFormat) return;
    // A size can only go back to "unspecified" through \plain.
    if (format.FontSize == 0 && FFormat.FontSize != 0) {
        // \plain clears every character property, so it comes first. FFormat then becomes
        // PlainFormat, and every non-default property is written again. For example, going from
        // bold size 24 to bold with no size gives \plain then \b. A missing font name then also
        // differs from font 0 and gives \f with the index after the table.
        Word("plain");
        FFormat = PlainFormat();
    }
    if (format.Color != FFormat.Color) Word("cf" + std::to_string(ColorIndex(format.Color)));
    if (format.Underline != FFormat.Underline) Word(format.Underline ? "ul" : "ulnone");
    if (format.Bold != FFormat.Bold) Word(format.Bold ? "b" : "b0");
    if (format.Italic != FFormat.Italic) Word(format.Italic ? "i" : "i0");
    if (format.Script != FFormat.Script) {
        switch (format.Script) {
            case TRtfScript::Normal:
                Word("nosupersub");
                break;
            case TRtfScript::Superscript:
                Word("super");
                break;
            case TRtfScript::Subscript:
                Word("sub");
                break;
        }
    }
    if (format.Offset != FFormat.Offset) {
        if (format.Offset > 0)
            Word("up" + std::to_string(format.Offset));
        else if (format.Offset < 0)
            Word("dn" + std::to_string(-static_cast<long long>(format.Offset)));
        else
            Word("up0");
    }
    if (format.FontName != FFormat.FontName) Word("f" + std::to_string(FontIndex(format.FontName)));
    if (format.FontSize != FFormat.FontSize) Word("fs" + std::to_string(format.FontSize));
    FFormat = format;
}

std::vector<std::string> TRtfWriter::Write()
{
    CollectTables();
    // The header declares Windows-1252 and font 0 as the default. The font table is written on the
    // first line, with each entry as \fN\fnil\fcharsetX name;.
    Raw("{");
    Word("rtf1");
    Word("ansi");
    Word("ansicpg1252");
    Word("deff0");
    Raw("{");
    Word("fonttbl");
    for (std::size_t i = 0; i < FFonts.size(); ++i) {
        Raw("{");
        Word("f" + std::to_string(i));
        Word("fnil");
        Word(static_cast<int>(i) == FBulletFont ? "fcharset2" : "fcharset0");
        Text(FFonts[i]);
        Raw(";}");
    }
    Raw("}");
    EndLine();
    if (!FColors.empty()) {
        Raw("{");
        Word("colortbl");
        // The leading " ;" is the empty entry 0 that \cf0 (auto) refers to.
        Raw(" ;");
        for (const TRtfColor& color : FColors) {
            Word("red" + std::to_string(color.Red));
            Word("green" + std::to_string(color.Green));
            Word("blue" + std::to_string(color.Blue));
            Raw(";");
        }
        Raw("}");
        EndLine();
    }
    Word("viewkind4");
    Word("uc1");
    FFormat = PlainFormat();

    const TRtfParagraph* previous = nullptr;
    for (const TRtfParagraph& paragraph : FDocument.Paragraphs) {
        // Paragraph properties persist across \par until the next \pard, so they are written only
        // when they differ from the previous paragraph. The bullet text still has to be repeated
        // for each paragraph.
        if (previous == nullptr || !paragraph.SameFormat(*previous))
            ParagraphFormat(paragraph);
        else if (paragraph.Bullet)
            BulletText();
        for (const TRtfRun& run : paragraph.Runs) {
            // Empty runs are skipped, so they add no format words.
            if (run.Text.empty()) continue;
            CharFormat(run.Format);
            Text(run.Text);
        }
        Word("par");
        EndLine();
        previous = &paragraph;
    }
    if (!FLine.empty()) EndLine();
    Raw("}");
    EndLine();
    return std::move(FLines);
}

}  // namespace

std::vector<std::string> WriteRtfLines(const TRtfDocument& document)
{
    return TRtfWriter(document).Write();
}

// Every line, including the last, is followed by CR LF.
std::string WriteRtf(const TRtfDocument& document)
{
    std::string text;
    for (const std::string& line : WriteRtfLines(document)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace kelvix
