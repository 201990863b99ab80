/*
 * Parses RTF text in one pass into paragraphs of runs. Read hands braces to OpenGroup/CloseGroup,
 * backslashes to ReadControl and other characters to ReadLiteral. Every piece of content reaches
 * EmitCodePoint, which routes it by the current destination into body text, the font table or
 * colour table, or drops it. Each group saves the whole TState on a stack and restores it at its
 * end. The shared font and colour tables are resolved into formats only when text is added. Text
 * not starting with "{\rtf" is read as plain lines instead.
 */
#include "core/notes/RtfReader.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include "core/base/CodePage.h"
#include "core/notes/RtfCodePages.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Where EmitCodePoint sends content: body text, a font or colour table entry, a \pn list level
// (text dropped) or nowhere.
enum class TDest { Text, FontTable, ColorTable, Pn, Skip };

// Control words after lookup; several RTF spellings share one value, as \sect, \page and \row all
// act as \par.
enum class TWord {
    // document
    Ansi,
    AnsiCpg,
    Deff,
    Uc,
    U,
    Bin,
    // destinations
    FontTable,
    ColorTable,
    Pn,
    SkipDest,
    // font and colour tables
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    // list levels inside \pn
    PnBullet,
    PnContinue,
    // special characters and breaks
    Par,
    Line,
    Tab,
    Cell,
    Symbol,
    // character formatting
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    Color,
    // paragraph formatting
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    FirstIndent,
    LeftIndent,
    RightIndent,
    List,
};

struct TWordInfo {
    TWord Word;
    unsigned long CodePoint = 0;  // for TWord::Symbol
};

// Built once on first use; the keys view string literals, so they stay valid. Words missing from
// the table are ignored, or make the group skipped when they follow \*.
const std::unordered_map<std::string_view, TWordInfo>& Words()
{
    static const std::unordered_map<std::string_view, TWordInfo> words = [] {
        std::unordered_map<std::string_view, TWordInfo> w;
        w["ansi"] = {TWord::Ansi};
        w["ansicpg"] = {TWord::AnsiCpg};
        w["deff"] = {TWord::Deff};
        w["uc"] = {TWord::Uc};
        w["u"] = {TWord::U};
        w["bin"] = {TWord::Bin};
        w["fonttbl"] = {TWord::FontTable};
        w["colortbl"] = {TWord::ColorTable};
        w["pn"] = {TWord::Pn};
        // Destinations whose text is not part of the document body.
        for (const char* name : {"stylesheet",   "info",      "pict",
                                 "header",       "headerl",   "headerr",
                                 "headerf",      "footer",    "footerl",
                                 "footerr",      "footerf",   "footnote",
                                 "annotation",   "atnid",     "atnauthor",
                                 "atrfstart",    "atrfend",   "bkmkstart",
                                 "bkmkend",      "fldinst",   "xe",
                                 "tc",           "txe",       "rxe",
                                 "pntext",       "pntxta",    "pntxtb",
                                 "listtext",     "listtable", "listoverridetable",
                                 "revtbl",       "rsidtbl",   "filetbl",
                                 "nonshppict",   "shppict",   "objdata",
                                 "objclass",     "themedata", "colorschememapping",
                                 "latentstyles", "datastore", "generator",
                                 "mmathPr",      "userprops", "template",
                                 "pgdsctbl",     "docvar",    "fchars",
                                 "lchars",       "ftnsep",    "ftnsepc",
                                 "ftncn",        "aftnsep",   "aftnsepc",
                                 "aftncn",       "private",   "xmlnstbl",
                                 "panose",       "falt",      "upr"}) {
            // A group opened by one of these words is dropped whole, text included.
            w[name] = {TWord::SkipDest};
        }
        w["fcharset"] = {TWord::FontCharset};
        w["cpg"] = {TWord::FontCodePage};
        w["red"] = {TWord::Red};
        w["green"] = {TWord::Green};
        w["blue"] = {TWord::Blue};
        w["pnlvlblt"] = {TWord::PnBullet};
        w["pnlvlbody"] = {TWord::PnBullet};
        w["pnlvl"] = {TWord::PnBullet};
        w["pnlvlcont"] = {TWord::PnContinue};
        for (const char* name : {"par", "sect", "page", "row", "nestrow"}) w[name] = {TWord::Par};
        w["line"] = {TWord::Line};
        w["lbr"] = {TWord::Line};
        w["tab"] = {TWord::Tab};
        w["cell"] = {TWord::Cell};
        w["nestcell"] = {TWord::Cell};
        // Special-character words carry their fixed code point in TWordInfo::CodePoint.
        w["emdash"] = {TWord::Symbol, 0x2014};
        w["endash"] = {TWord::Symbol, 0x2013};
        w["emspace"] = {TWord::Symbol, 0x2003};
        w["enspace"] = {TWord::Symbol, 0x2002};
        w["qmspace"] = {TWord::Symbol, 0x2005};
        w["bullet"] = {TWord::Symbol, 0x2022};
        w["lquote"] = {TWord::Symbol, 0x2018};
        w["rquote"] = {TWord::Symbol, 0x2019};
        w["ldblquote"] = {TWord::Symbol, 0x201C};
        w["rdblquote"] = {TWord::Symbol, 0x201D};
        w["zwj"] = {TWord::Symbol, 0x200D};
        w["zwnj"] = {TWord::Symbol, 0x200C};
        w["zwbo"] = {TWord::Symbol, 0x200B};
        w["ltrmark"] = {TWord::Symbol, 0x200E};
        w["rtlmark"] = {TWord::Symbol, 0x200F};
        w["plain"] = {TWord::Plain};
        w["f"] = {TWord::Font};
        w["fs"] = {TWord::FontSize};
        w["b"] = {TWord::Bold};
        w["i"] = {TWord::Italic};
        // Every underline style is read as plain underline.
        for (const char* name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
                                 "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
            w[name] = {TWord::Underline};
        }
        w["ulnone"] = {TWord::UnderlineNone};
        w["super"] = {TWord::Super};
        w["sub"] = {TWord::Sub};
        w["nosupersub"] = {TWord::NoSuperSub};
        w["up"] = {TWord::Up};
        w["dn"] = {TWord::Down};
        w["cf"] = {TWord::Color};
        w["pard"] = {TWord::Pard};
        w["ql"] = {TWord::AlignLeft};
        w["qc"] = {TWord::AlignCenter};
        w["qr"] = {TWord::AlignRight};
        w["qj"] = {TWord::AlignJustify};
        w["qd"] = {TWord::AlignJustify};
        w["fi"] = {TWord::FirstIndent};
        w["li"] = {TWord::LeftIndent};
        w["lin"] = {TWord::LeftIndent};
        w["ri"] = {TWord::RightIndent};
        w["rin"] = {TWord::RightIndent};
        w["ls"] = {TWord::List};
        return w;
    }();
    return words;
}

// The code page of a font's \fcharset; 0 for the document's code page.
int CharsetCodePage(int charset)
{
    // For example \fcharset204 gives 1251; charset 0 and those not listed give 0.
    switch (charset) {
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        default:
            return 0;
    }
}

// Character state as read, with font and colour still table indices; CurrentFormat resolves it,
// and comparing states lets AppendText skip that work.
struct TCharState {
    int Font = -1;  // -1: the document's default font (\deff)
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TRtfScript Script = TRtfScript::Normal;
    int Offset = 0;
    int Color = -1;  // colour table index; -1: automatic

    bool operator==(const TCharState&) const = default;
};

struct TParaState {
    TRtfAlignment Alignment = TRtfAlignment::Left;
    bool Bullet = false;
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
};

struct TState {
    TDest Dest = TDest::Text;
    TCharState Char;
    TParaState Para;
    int UcSkip = 1;
    bool PnBullet = false;  // inside \pn: the level shows a bullet or number
};

// A font table entry, looked up by its \f number.
struct TFont {
    std::string Name;
    int CodePage = 0;  // 0: the document's code page
};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only spaces are trimmed; an all-space name becomes empty, and FinishFontEntry then drops it.
std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

class TRtfReader {
public:
    explicit TRtfReader(std::string_view text) : FText(text) {}
    TRtfDocument Read();

private:
    // Tokens
    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    void ReadLiteral();
    void ControlWord(std::string_view word, bool hasParam, int param);
    void ControlSymbol(char c);
    void HexByte();

    // Effects
    void SetDestination(TDest dest);
    void EmitCodePoint(unsigned long cp);
    void EmitUnicode(long value);
    void FlushSurrogate();
    void AppendText(std::string_view utf8);
    void EndParagraph();
    void FinishFontEntry();
    void FinishColorEntry();
    int CurrentCodePage() const;
    TRtfCharFormat CurrentFormat() const;

    std::string_view FText;
    std::size_t FPos = 0;
    bool FDone = false;

    TState FState;
    std::vector<TState> FStack;
    // A \* was read; the next word or group decides whether the current group is skipped.
    bool FStarPending = false;
    int FSkipChars = 0;  // fallback characters after \u still to skip
    unsigned long FHighSurrogate = 0;

    // Code page from \ansicpg, used for \'hh bytes and non-UTF-8 literals unless the current font
    // has its own.
    int FCodePage = 1252;
    int FDefaultFont = 0;
    std::map<int, TFont> FFonts;
    std::vector<TRtfColor> FColors;

    // The font entry being assembled, stored by FinishFontEntry on ';', at the next \f, or when
    // its group closes.
    bool FFontEntryOpen = false;
    int FFontEntryNumber = 0;
    int FFontEntryCharset = 0;
    int FFontEntryCodePage = 0;
    std::string FFontEntryName;
    TRtfColor FColorEntry;

    TRtfDocument FDocument;
    TRtfParagraph FParagraph;
    // Paragraph formats in force when text was last added, given to a final paragraph with no \par
    // after it.
    TParaState FLastTextPara;
    bool FLastRunValid = false;  // FLastRunState gives the last run's format
    TCharState FLastRunState;
};

TRtfDocument TRtfReader::Read()
{
    // Reading stops at the end of the text or once the outermost group closes; anything after that
    // is ignored.
    while (FPos < FText.size() && !FDone) {
        const char c = FText[FPos];
        if (c == '{') {
            ++FPos;
            FSkipChars = 0;
            // A group right after \* marks the group holding the \* as skipped before the state is
            // saved, so both groups are dropped.
            if (FStarPending) {
                FStarPending = false;
                SetDestination(TDest::Skip);
            }
            OpenGroup();
        } else if (c == '}') {
            ++FPos;
            FSkipChars = 0;
            FStarPending = false;
            CloseGroup();
        } else if (c == '\\') {
            ReadControl();
        } else if (c == '\r' || c == '\n') {
            ++FPos;
        } else {
            ReadLiteral();
        }
    }
    FlushSurrogate();
    // A last paragraph without \par is kept only when it has text, and it takes the formats in
    // force at its last text rather than those at the end.
    if (!FParagraph.Runs.empty()) {
        FParagraph.Alignment = FLastTextPara.Alignment;
        FParagraph.Bullet = FLastTextPara.Bullet;
        FParagraph.FirstIndent = FLastTextPara.FirstIndent;
        FParagraph.LeftIndent = FLastTextPara.LeftIndent;
        FParagraph.RightIndent = FLastTextPara.RightIndent;
        FDocument.Paragraphs.push_back(std::move(FParagraph));
    }
    return std::move(FDocument);
}

void TRtfReader::OpenGroup()
{
    // The stack depth is bounded; going past kMaxRtfGroupDepth throws ERtfError.
    if (FStack.size() >= static_cast<std::size_t>(kMaxRtfGroupDepth)) {
        throw ERtfError("The rich text is nested too deeply (more than " + std::to_string(kMaxRtfGroupDepth) + " groups)");
    }
    FStack.push_back(FState);
}

void TRtfReader::CloseGroup()
{
    // A '}' with no open group ends reading.
    if (FStack.empty()) {
        FDone = true;
        return;
    }
    const TState closing = FState;
    FState = FStack.back();
    FStack.pop_back();
    // Some writers end a font entry with its group instead of ';'.
    if (closing.Dest == TDest::FontTable && FFontEntryOpen) FinishFontEntry();
    if (closing.Dest == TDest::Pn) {
        // The list level defined in the group holds for the paragraph.
        if (FState.Dest == TDest::Pn)
            FState.PnBullet = closing.PnBullet;
        else if (FState.Dest == TDest::Text)
            FState.Para.Bullet = closing.PnBullet;
    }
    if (FStack.empty()) FDone = true;  // the document group ended
}

void TRtfReader::ReadControl()
{
    ++FPos;  // the backslash
    // A backslash at the very end of the text is ignored.
    if (FPos >= FText.size()) return;
    const char c = FText[FPos];
    if (!IsLetter(c)) {
        ++FPos;
        // \'hh is handled before the skip check because HexByte must consume the two hex digits
        // even when the byte is a fallback character.
        if (c == '\'') {
            HexByte();
            return;
        }
        if (FSkipChars > 0) {
            --FSkipChars;
            return;
        }
        if (c == '*') {
            FStarPending = true;
            return;
        }
        if (FStarPending) {
            FStarPending = false;
            SetDestination(TDest::Skip);
        }
        ControlSymbol(c);
        return;
    }
    const std::size_t start = FPos;
    while (FPos < FText.size() && IsLetter(FText[FPos])) ++FPos;
    const std::string_view word = FText.substr(start, FPos - start);
    bool hasParam = false;
    long long value = 0;
    bool negative = false;
    // A '-' belongs to the parameter only when a digit follows it.
    if (FPos < FText.size() && FText[FPos] == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])) {
        negative = true;
        ++FPos;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) {
        hasParam = true;
        // Digits past INT_MAX are still consumed but no longer accumulated, so \fs99999999999
        // gives 2147483647 without overflow.
        if (value < std::numeric_limits<int>::max()) value = value * 10 + (FText[FPos] - '0');
        ++FPos;
    }
    value = std::min<long long>(value, std::numeric_limits<int>::max());
    const int param = static_cast<int>(negative ? -value : value);
    // One space after a control word is its delimiter, not text.
    if (FPos < FText.size() && FText[FPos] == ' ') ++FPos;

    if (word == "bin") {
        // Binary data is never text, whatever the destination.
        const std::size_t n = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
        FPos += std::min(n, FText.size() - FPos);
        if (FSkipChars > 0) --FSkipChars;
        return;
    }
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    ControlWord(word, hasParam, param);
}

void TRtfReader::HexByte()
{
    // -1 marks a malformed escape: only the backslash and quote are consumed, and the following
    // characters are read as ordinary text.
    int byte = -1;
    if (FPos + 1 < FText.size()) {
        const int hi = HexValue(FText[FPos]);
        const int lo = HexValue(FText[FPos + 1]);
        if (hi >= 0 && lo >= 0) {
            byte = hi * 16 + lo;
            FPos += 2;
        }
    }
    // A skipped escape, even a malformed one, uses up one fallback character.
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    if (FStarPending) {
        FStarPending = false;
        SetDestination(TDest::Skip);
    }
    if (byte < 0) return;  // a malformed escape is dropped
    FlushSurrogate();
    // The byte is decoded in the code page of the current font or open font entry, falling back to
    // the document's.
    EmitCodePoint(RtfByteToUnicode(CurrentCodePage(), static_cast<unsigned char>(byte)));
}

void TRtfReader::ReadLiteral()
{
    if (FStarPending) {
        FStarPending = false;
        SetDestination(TDest::Skip);
    }
    const auto c = static_cast<unsigned char>(FText[FPos]);
    // A multi-byte UTF-8 character counts as one fallback character; an invalid byte counts as one
    // by itself.
    if (FSkipChars > 0) {
        std::size_t pos = FPos;
        if (c >= 0x80 && DecodeUtf8(FText, pos) >= 0)
            FPos = pos;
        else
            ++FPos;
        --FSkipChars;
        return;
    }
    // The fast path needs no pending surrogate, since a lone high surrogate must first be flushed
    // as U+FFFD.
    if (FState.Dest == TDest::Text && c >= 0x20 && c < 0x80 && FHighSurrogate == 0) {
        // A stretch of plain characters goes in at once.
        std::size_t end = FPos;
        while (end < FText.size()) {
            const auto d = static_cast<unsigned char>(FText[end]);
            if (d < 0x20 || d >= 0x80 || d == '\\' || d == '{' || d == '}') break;
            ++end;
        }
        AppendText(FText.substr(FPos, end - FPos));
        FPos = end;
        return;
    }
    FlushSurrogate();
    if (c < 0x80) {
        ++FPos;
        if (c == '\t')
            EmitCodePoint('\t');
        else if (c >= 0x20)
            EmitCodePoint(c);
        return;  // other control characters are not text
    }
    // A valid UTF-8 sequence is taken whole, up to where DecodeUtf8 left pos; otherwise the single
    // byte is read in the current code page, as \'hh would be.
    std::size_t pos = FPos;
    const long cp = DecodeUtf8(FText, pos);
    if (cp >= 0) {
        FPos = pos;
        EmitCodePoint(static_cast<unsigned long>(cp));
    } else {
        ++FPos;
        EmitCodePoint(RtfByteToUnicode(CurrentCodePage(), c));
    }
}

void TRtfReader::ControlSymbol(char c)
{
    switch (c) {
        case '\\':
        case '{':
        case '}':
            FlushSurrogate();
            EmitCodePoint(static_cast<unsigned char>(c));
            break;
        case '~':
            FlushSurrogate();
            EmitCodePoint(0x00A0);
            break;
        case '-':
            FlushSurrogate();
            EmitCodePoint(0x00AD);
            break;
        case '_':
            FlushSurrogate();
            EmitCodePoint(0x2011);
            break;
        // A backslash before a line break ends the paragraph in body text and is ignored
        // elsewhere.
        case '\r':
        case '\n':
            if (FState.Dest == TDest::Text) EndParagraph();
            break;
        default:
            break;  // \| \: and unknown symbols carry no text
    }
}

void TRtfReader::SetDestination(TDest dest)
{
    // Nothing inside a skipped group comes back to life.
    if (FState.Dest == TDest::Skip) return;
    FState.Dest = dest;
    // Each \pn group starts without a bullet until a level word sets one.
    if (dest == TDest::Pn) FState.PnBullet = false;
}

void TRtfReader::ControlWord(std::string_view word, bool hasParam, int param)
{
    const auto& words = Words();
    const auto found = words.find(word);
    // After \*, only \fonttbl, \colortbl and \pn are read; any other word, known or not, makes the
    // group skipped.
    if (FStarPending) {
        FStarPending = false;
        const bool known = found != words.end() && (found->second.Word == TWord::FontTable || found->second.Word == TWord::ColorTable ||
                                                    found->second.Word == TWord::Pn);
        if (!known) {
            SetDestination(TDest::Skip);
            return;
        }
    }
    // Unknown words, and every word inside a skipped group, have no effect.
    if (found == words.end() || FState.Dest == TDest::Skip) return;
    const TWordInfo& info = found->second;
    // A toggle is on without a parameter or with a nonzero one: \b sets bold, \b0 clears it.
    const bool on = !hasParam || param != 0;
    TCharState& ch = FState.Char;
    TParaState& para = FState.Para;

    switch (info.Word) {
        case TWord::FontTable:
            SetDestination(TDest::FontTable);
            return;
        case TWord::ColorTable:
            SetDestination(TDest::ColorTable);
            // Each entry starts automatic, so a leading ';' stores an automatic colour 0 and \cf0
            // keeps the editor's colour.
            FColorEntry = TRtfColor{};
            return;
        case TWord::Pn:
            SetDestination(TDest::Pn);
            return;
        case TWord::SkipDest:
            SetDestination(TDest::Skip);
            return;
        case TWord::Uc:
            FState.UcSkip = std::clamp(hasParam ? param : 1, 0, 16);
            return;
        case TWord::U:
            if (hasParam) {
                EmitUnicode(param);
                FSkipChars = FState.UcSkip;
            }
            return;
        default:
            break;
    }

    // In the font table only entry words matter; \f starts a new entry, finishing any open one.
    if (FState.Dest == TDest::FontTable) {
        switch (info.Word) {
            case TWord::Font:
                if (FFontEntryOpen) FinishFontEntry();
                FFontEntryOpen = true;
                FFontEntryNumber = hasParam ? param : 0;
                FFontEntryCharset = 0;
                FFontEntryCodePage = 0;
                FFontEntryName.clear();
                break;
            case TWord::FontCharset:
                FFontEntryCharset = param;
                break;
            case TWord::FontCodePage:
                // An unsupported \cpg is ignored, leaving \fcharset to decide.
                if (IsSupportedRtfCodePage(param)) FFontEntryCodePage = param;
                break;
            default:
                break;
        }
        return;
    }
    if (FState.Dest == TDest::ColorTable) {
        // Components are clamped to 0..255, and setting any of them makes the entry an RGB colour.
        const auto component = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
        switch (info.Word) {
            case TWord::Red:
                FColorEntry.Red = component;
                FColorEntry.Auto = false;
                break;
            case TWord::Green:
                FColorEntry.Green = component;
                FColorEntry.Auto = false;
                break;
            case TWord::Blue:
                FColorEntry.Blue = component;
                FColorEntry.Auto = false;
                break;
            default:
                break;
        }
        return;
    }
    // Inside \pn, level words only decide the bullet, which CloseGroup passes to the paragraph.
    if (FState.Dest == TDest::Pn) {
        if (info.Word == TWord::PnBullet)
            FState.PnBullet = true;
        else if (info.Word == TWord::PnContinue)
            FState.PnBullet = false;
        return;
    }

    // The document body.
    switch (info.Word) {
        case TWord::Ansi:
            FCodePage = 1252;
            break;
        case TWord::AnsiCpg:
            // An unsupported \ansicpg falls back to 1252.
            FCodePage = IsSupportedRtfCodePage(param) ? param : 1252;
            break;
        case TWord::Deff:
            FDefaultFont = hasParam ? param : 0;
            break;
        case TWord::Par:
            EndParagraph();
            break;
        case TWord::Line:
            FlushSurrogate();
            EmitCodePoint('\n');
            break;
        case TWord::Tab:
        case TWord::Cell:
            FlushSurrogate();
            EmitCodePoint('\t');
            break;
        case TWord::Symbol:
            FlushSurrogate();
            EmitCodePoint(info.CodePoint);
            break;
        case TWord::Plain:
            ch = TCharState{};
            break;
        case TWord::Font:
            ch.Font = hasParam ? param : 0;
            break;
        case TWord::FontSize:
            // \fs alone gives 24 half-points; a negative size is ignored.
            if (!hasParam)
                ch.Size = 24;
            else if (param >= 0)
                ch.Size = param;
            break;
        case TWord::Bold:
            ch.Bold = on;
            break;
        case TWord::Italic:
            ch.Italic = on;
            break;
        case TWord::Underline:
            ch.Underline = on;
            break;
        case TWord::UnderlineNone:
            ch.Underline = false;
            break;
        case TWord::Super:
            ch.Script = TRtfScript::Superscript;
            break;
        case TWord::Sub:
            ch.Script = TRtfScript::Subscript;
            break;
        case TWord::NoSuperSub:
            ch.Script = TRtfScript::Normal;
            break;
        case TWord::Up:
            ch.Offset = hasParam ? param : 6;
            break;
        case TWord::Down:
            ch.Offset = hasParam ? -param : -6;
            break;
        case TWord::Color:
            // Kept as an index; CurrentFormat treats indices outside the table as automatic.
            ch.Color = hasParam ? param : 0;
            break;
        case TWord::Pard:
            para = TParaState{};
            break;
        case TWord::AlignLeft:
            para.Alignment = TRtfAlignment::Left;
            break;
        case TWord::AlignCenter:
            para.Alignment = TRtfAlignment::Center;
            break;
        case TWord::AlignRight:
            para.Alignment = TRtfAlignment::Right;
            break;
        case TWord::AlignJustify:
            para.Alignment = TRtfAlignment::Justify;
            break;
        case TWord::FirstIndent:
            para.FirstIndent = param;
            break;
        case TWord::LeftIndent:
            para.LeftIndent = param;
            break;
        case TWord::RightIndent:
            para.RightIndent = param;
            break;
        case TWord::List:
            // Any nonzero list override (\ls) shows a bullet.
            para.Bullet = param != 0;
            break;
        default:
            break;
    }
}

void TRtfReader::EmitUnicode(long value)
{
    if (value < 0) value += 65536;
    if (value < 0 || value > 0x10FFFF) {
        FlushSurrogate();
        EmitCodePoint(0xFFFD);
        return;
    }
    const auto cp = static_cast<unsigned long>(value);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        FlushSurrogate();
        FHighSurrogate = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (FHighSurrogate != 0) {
            const unsigned long combined = 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (cp - 0xDC00);
            FHighSurrogate = 0;
            EmitCodePoint(combined);
        } else {
            // A low surrogate without a high one becomes U+FFFD.
            EmitCodePoint(0xFFFD);
        }
        return;
    }
    FlushSurrogate();
    if (cp != 0) EmitCodePoint(cp);
}

void TRtfReader::FlushSurrogate()
{
    // A high surrogate not followed by its low half becomes U+FFFD; callers flush before emitting
    // anything else, so the replacement keeps its place.
    if (FHighSurrogate == 0) return;
    FHighSurrogate = 0;
    EmitCodePoint(0xFFFD);
}

void TRtfReader::EmitCodePoint(unsigned long cp)
{
    switch (FState.Dest) {
        case TDest::Text: {
            std::string utf8;
            AppendUtf8(utf8, cp);
            AppendText(utf8);
            break;
        }
        case TDest::FontTable:
            if (cp == ';') {
                FinishFontEntry();
            } else if (FFontEntryOpen || cp != ' ') {
                FFontEntryOpen = true;
                AppendUtf8(FFontEntryName, cp);
            }
            break;
        case TDest::ColorTable:
            // Only ';' matters here; the components come from control words.
            if (cp == ';') FinishColorEntry();
            break;
        case TDest::Pn:
        case TDest::Skip:
            break;
    }
}

void TRtfReader::AppendText(std::string_view utf8)
{
    // Recorded for every piece of text, for the final paragraph in Read.
    FLastTextPara = FState.Para;
    // Same character state as the last run: the text joins it without resolving the format again.
    if (FLastRunValid && FLastRunState == FState.Char && !FParagraph.Runs.empty()) {
        FParagraph.Runs.back().Text += utf8;
        return;
    }
    TRtfCharFormat format = CurrentFormat();
    // Different states can resolve to one format, such as \f0 and the \deff font 0, and are still
    // merged.
    if (!FParagraph.Runs.empty() && FParagraph.Runs.back().Format == format) {
        FParagraph.Runs.back().Text += utf8;
    } else {
        FParagraph.Runs.push_back(TRtfRun{std::string(utf8), std::move(format)});
    }
    FLastRunValid = true;
    FLastRunState = FState.Char;
}

void TRtfReader::EndParagraph()
{
    FlushSurrogate();
    // The formats in force at \par apply, and empty paragraphs are kept here, unlike at the end of
    // Read.
    FParagraph.Alignment = FState.Para.Alignment;
    FParagraph.Bullet = FState.Para.Bullet;
    FParagraph.FirstIndent = FState.Para.FirstIndent;
    FParagraph.LeftIndent = FState.Para.LeftIndent;
    FParagraph.RightIndent = FState.Para.RightIndent;
    FDocument.Paragraphs.push_back(std::move(FParagraph));
    FParagraph = TRtfParagraph{};
    // A new paragraph always starts a new run.
    FLastRunValid = false;
}

void TRtfReader::FinishFontEntry()
{
    // A supported \cpg wins over \fcharset; an entry without a name is not stored, and a reused
    // number replaces the earlier entry.
    const int codePage = FFontEntryCodePage != 0 ? FFontEntryCodePage : CharsetCodePage(FFontEntryCharset);
    std::string name = Trimmed(FFontEntryName);
    if (!name.empty()) FFonts[FFontEntryNumber] = TFont{std::move(name), codePage};
    FFontEntryOpen = false;
    FFontEntryName.clear();
    // A finished entry can change what a font index resolves to, so the last-run cache is dropped.
    FLastRunValid = false;
}

void TRtfReader::FinishColorEntry()
{
    // Automatic entries are stored too, so indices stay in step with \cf.
    FColors.push_back(FColorEntry);
    FColorEntry = TRtfColor{};
    // A new colour can change what a \cf index resolves to.
    FLastRunValid = false;
}

int TRtfReader::CurrentCodePage() const
{
    // While a font entry is open, its own code page decodes its name, so escaped bytes in a name
    // follow its \fcharset.
    if (FState.Dest == TDest::FontTable && FFontEntryOpen) {
        const int cp = FFontEntryCodePage != 0 ? FFontEntryCodePage : CharsetCodePage(FFontEntryCharset);
        return cp != 0 ? cp : FCodePage;
    }
    // Font -1 means the \deff font; a font without a code page, or missing from the table, uses
    // the document's.
    const int number = FState.Char.Font >= 0 ? FState.Char.Font : FDefaultFont;
    const auto font = FFonts.find(number);
    if (font != FFonts.end() && font->second.CodePage != 0) return font->second.CodePage;
    return FCodePage;
}

TRtfCharFormat TRtfReader::CurrentFormat() const
{
    const TCharState& ch = FState.Char;
    TRtfCharFormat format;
    const int number = ch.Font >= 0 ? ch.Font : FDefaultFont;
    const auto font = FFonts.find(number);
    // A font number missing from the table leaves FontName empty, the editor's default.
    if (font != FFonts.end()) format.FontName = font->second.Name;
    format.FontSize = ch.Size;
    format.Bold = ch.Bold;
    format.Italic = ch.Italic;
    format.Underline = ch.Underline;
    format.Script = ch.Script;
    format.Offset = ch.Offset;
    if (ch.Color >= 0 && static_cast<std::size_t>(ch.Color) < FColors.size()) format.Color = FColors[static_cast<std::size_t>(ch.Color)];
    return format;
}

TRtfDocument ReadPlainText(std::string_view text)
{
    TRtfDocument document;
    for (std::string& line : SplitLines(std::string(text))) {
        TRtfParagraph paragraph;
        // Each line becomes one paragraph with a default-format run; an empty line becomes a
        // paragraph without runs.
        if (!line.empty()) paragraph.Runs.push_back(TRtfRun{std::move(line), TRtfCharFormat{}});
        document.Paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

}  // namespace

bool IsRtfText(std::string_view text)
{
    // Case-sensitive, with nothing allowed before the opening brace.
    return text.starts_with("{\\rtf");
}

TRtfDocument ReadRtf(std::string_view text)
{
    if (!IsRtfText(text)) return ReadPlainText(text);
    return TRtfReader(text).Read();
}

TRtfDocument ReadRtfLines(const std::vector<std::string>& lines)
{
    std::string text;
    // Lines are joined with CRLF, which the RTF reader skips as source line breaks.
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return ReadRtf(text);
}

}  // namespace kelvix
