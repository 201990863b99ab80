// Workbooks (".xlsx") exported by other instruments' software: one sheet
// becomes a TForeignTable. The sheet streams from the archive through the
// XML parser row by row, so memory stays at the result columns however long
// the sheet is.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "import/foreign/ForeignTable.h"
#include "import/foreign/XlsxArchive.h"

namespace kelvix {

namespace {

using xlsx::IXmlHandler;
using xlsx::TArchive;
using xlsx::TAttributes;

// Quiet NaN marks a blank, text or unreadable cell in every numeric column built here.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The grid of a sheet. A row number or column reference past these limits aborts through
// OutsideGrid.
constexpr std::uint32_t kMaxSheetColumns = 16384;
constexpr std::uint32_t kMaxSheetRows = 1048576;
// Columns x rows of the result (9 bytes a cell while reading): 1,000,000
// rows of 80 columns, more than any instrument writes, in under a gigabyte.
constexpr std::uint64_t kMaxCells = 80'000'000;
// Detection looks this many non-blank rows for the first one of numbers.
constexpr std::size_t kDetectRows = 1000;
// Longer cell texts are cut (no spreadsheet program writes longer ones).
constexpr std::size_t kMaxCellText = 32767;
// Captions and preview cells keep this much of a text.
constexpr std::size_t kMaxShownText = 1024;
// Rows held back while the header is looked for keep at most this much text.
constexpr std::size_t kMaxDetectText = 16 * 1024 * 1024;
// Days from 1899-12-30 (serial day 0) to 1970-01-01; and the 1904 date system's shift.
constexpr double kSerialUnixEpoch = 25569.0;
constexpr double kSerial1904Shift = 1462.0;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Trims blanks and drops one leading '+', which from_chars would refuse. The whole rest must
// parse, so "12 kg" fails and its cell becomes text, while " +3.5 " gives 3.5.
bool ParseNumber(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Digits only: a null pointer, a sign, blanks or trailing characters make it false.
bool ParseUnsigned(const char* text, std::uint64_t& value)
{
    if (text == nullptr) return false;
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// An empty text counts as blank too.
bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Cuts spaces, tabs, CR and LF from both ends; an all-blank text gives "".
std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Shortest text that reads back as the same double. It is empty should to_chars fail.
std::string NumberText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- dates ------------------------------------------------------------------

// Built-in number formats 14-22 and 45-47 show dates and times.
bool IsBuiltInDateFormat(std::uint64_t id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// A format code shows a date or time when a d, m, y, h or s stands outside
// quoted literals, brackets (colours, locales) and escaped characters.
bool IsDateFormatCode(std::string_view code)
{
    // Scans left to right, skipping quoted text, bracketed sections and escaped characters.
    // "yyyy-mm-dd" is a date at its first 'y'. "[Red]0.00", "0.00E+00" and "General" hold none of
    // the letters and stay numeric. An unclosed quote or bracket ends the scan as not a date.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const auto close = code.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '[') {
            const auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skips the character that follows: a backslash escapes it, '_' and '*' take it as
            // width or fill. So "0\h" stays numeric.
            ++i;
        } else {
            switch (c) {
                case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
                case 'h': case 'H': case 's': case 'S':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

// Rounds to whole milliseconds, so the binary fraction of a serial gives e.g. 43200 s rather than
// a value a hair below.
double RoundToMilliseconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// Serial days become seconds since 1970-01-01. With the 1900 system, serial 25569.5 gives 0.5 day,
// which is 43200 s. In the 1904 system the serial is first moved by kSerial1904Shift days.
double SerialToUnixSeconds(double serial, bool date1904)
{
    return RoundToMilliseconds((serial + (date1904 ? kSerial1904Shift : 0.0) - kSerialUnixEpoch) * 86400.0);
}

// Keeps only the fraction of the day: 0.75 gives 64800 s. floor makes a negative serial's fraction
// positive too.
double SerialToTimeOfDay(double serial) { return RoundToMilliseconds((serial - std::floor(serial)) * 86400.0); }

// Text of a date serial for captions and the preview. Non-finite serials, and those beyond 3e6
// days, are shown as plain numbers.
std::string SerialText(double serial, bool date1904)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) return NumberText(serial);
    // A serial in [0,1) shows only a time (0.5 gives "12:00:00"). A whole serial shows only a date
    // (25569 gives "1970-01-01"). Anything else gives both, separated by a space.
    const bool timeOnly = serial >= 0 && serial < 1;
    const bool dateOnly = serial == std::floor(serial);
    const double seconds = SerialToUnixSeconds(serial, date1904);
    // floor keeps the time of day non-negative for dates before 1970: the day moves back instead.
    const double days = std::floor(seconds / 86400.0);
    const auto msOfDay = static_cast<long long>(std::llround((seconds - days * 86400.0) * 1000.0));
    char buffer[64];
    std::string out;
    if (!timeOnly) {
        // The civil date comes from the chrono calendar, counted in days since 1970-01-01.
        const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{static_cast<long>(days)}}};
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        out = buffer;
        if (dateOnly) return out;
        out += ' ';
    }
    const long long s = msOfDay / 1000;
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    out += buffer;
    // Milliseconds are written only when present, so whole seconds read "06:00:00" and not
    // "06:00:00.000".
    if (msOfDay % 1000 != 0) {
        std::snprintf(buffer, sizeof buffer, ".%03lld", msOfDay % 1000);
        out += buffer;
    }
    return out;
}

// ---- package structure ---------------------------------------------------------

struct TRelation {
    std::string Id, Type, Target;
};

// Collects a relations part's Relationship elements in file order. External targets are skipped,
// since they name nothing inside the archive.
class TRelationsHandler : public IXmlHandler {
public:
    void Start(std::string_view name, const TAttributes& a) override
    {
        if (name != "Relationship") return;
        const char* mode = a.Find("TargetMode");
        if (mode != nullptr && std::string_view(mode) == "External") return;
        TRelation r;
        if (const char* v = a.Find("Id")) r.Id = v;
        if (const char* v = a.Find("Type")) r.Type = v;
        if (const char* v = a.Find("Target")) r.Target = v;
        Relations.push_back(std::move(r));
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

    // The first relation whose Type ends in the suffix, so "/styles" matches whatever namespace
    // URI precedes it. nullptr when none does.
    const TRelation* OfType(std::string_view suffix) const
    {
        for (const auto& r : Relations)
            if (r.Type.size() >= suffix.size() && r.Type.compare(r.Type.size() - suffix.size(), suffix.size(), suffix) == 0)
                return &r;
        return nullptr;
    }
    // The relation with exactly this Id, or nullptr.
    const TRelation* WithId(const std::string& id) const
    {
        for (const auto& r : Relations)
            if (r.Id == id) return &r;
        return nullptr;
    }

    std::vector<TRelation> Relations;
};

// A relation's target as a path in the archive: absolute with a leading
// slash, else relative to the folder of the part that names it.
std::string ResolvePart(const std::string& folder, const std::string& target)
{
    // A leading slash makes the target absolute from the archive root; otherwise it is joined to
    // the folder.
    std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The `<=` lets the segment after the last slash, or a text without one, be handled too. "."
    // and empty segments are dropped, and ".." removes the previous segment. "xl/" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". "xl/" with "../../x" gives "x",
    // since a ".." at the root removes nothing.
    while (start <= joined.size()) {
        auto slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
    return out;
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/", a bare name gives "".
std::string FolderOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string RelationsOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return FolderOf(part) + "_rels/" + name + ".rels";
}

struct TSheetEntry {
    std::string Name, RelationId;
};

// Collects the sheets in workbook order with their relation ids; "id" is found by local name, so a
// prefixed r:id matches. It also reads the date system. Parsing stops at the end of the sheets
// element, so nothing after it is read.
class TWorkbookHandler : public IXmlHandler {
public:
    void Start(std::string_view name, const TAttributes& a) override
    {
        if (name == "sheet") {
            TSheetEntry s;
            if (const char* v = a.Find("name")) s.Name = v;
            if (const char* v = a.Find("id")) s.RelationId = v;
            Sheets.push_back(std::move(s));
        } else if (name == "workbookPr") {
            const char* v = a.Find("date1904");
            // Only "1" or "true" selects the 1904 system; absent or other values keep the 1900
            // one.
            Date1904 = v != nullptr && (std::string_view(v) == "1" || std::string_view(v) == "true");
        }
    }
    void End(std::string_view name) override
    {
        if (name == "sheets") Done = true;
    }
    void Text(std::string_view) override {}
    bool Finished() const override { return Done; }

    std::vector<TSheetEntry> Sheets;
    bool Date1904 = false;
    bool Done = false;
};

// The shared string table in one block: no allocation per string.
struct TSharedStrings {
    std::string Blob;
    std::vector<std::size_t> Ends;
    std::size_t Size() const { return Ends.size(); }
    std::string_view At(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Blob).substr(begin, Ends[i] - begin);
    }
};

// Joins every <t> run of one string item (rich text has several), leaving out phonetic rPh runs.
// Each item keeps at most kMaxCellText bytes.
class TSharedStringsHandler : public IXmlHandler {
public:
    void Start(std::string_view name, const TAttributes&) override
    {
        if (name == "si") {
            FInItem = true;
            // The item's start in Blob, from which Text measures the item's length so far.
            FStart = Strings.Blob.size();
        } else if (name == "rPh") {
            ++FPhonetic;
        } else if (name == "t" && FInItem && FPhonetic == 0) {
            FCollect = true;
        }
    }
    void End(std::string_view name) override
    {
        if (name == "t") {
            FCollect = false;
        } else if (name == "rPh") {
            if (FPhonetic > 0) --FPhonetic;
        } else if (name == "si") {
            // An end is pushed for every item, empty ones included, so index i stays the i-th item
            // of the part.
            Strings.Ends.push_back(Strings.Blob.size());
            FInItem = false;
        }
    }
    void Text(std::string_view text) override
    {
        // The cap counts across the item's runs. After 32760 bytes, a run of 20 adds only its
        // first 7.
        const std::size_t length = Strings.Blob.size() - FStart;
        if (FCollect && length < kMaxCellText) Strings.Blob.append(text.substr(0, kMaxCellText - length));
    }

    TSharedStrings Strings;

private:
    std::size_t FStart = 0;
    bool FInItem = false;
    bool FCollect = false;
    int FPhonetic = 0;
};

// Maps custom format ids to whether their code shows a date. It also lists the number format of
// each cell format, keeping only the xf elements inside cellXfs, whose order is what a cell's s
// attribute indexes.
class TStylesHandler : public IXmlHandler {
public:
    void Start(std::string_view name, const TAttributes& a) override
    {
        if (name == "numFmt") {
            std::uint64_t id = 0;
            const char* code = a.Find("formatCode");
            if (ParseUnsigned(a.Find("numFmtId"), id) && code != nullptr) FCustom[id] = IsDateFormatCode(code);
        } else if (name == "cellXfs") {
            FInCellXfs = true;
        } else if (name == "xf" && FInCellXfs) {
            std::uint64_t id = 0;
            // An xf without a readable numFmtId is entered as format 0, so later positions keep
            // their indexes.
            FFormats.push_back(ParseUnsigned(a.Find("numFmtId"), id) ? id : 0);
        }
    }
    void End(std::string_view name) override
    {
        if (name == "cellXfs") FInCellXfs = false;
    }
    void Text(std::string_view) override {}

    // Per cell style index: whether its numbers are dates or times.
    std::vector<bool> DateStyles() const
    {
        std::vector<bool> out;
        out.reserve(FFormats.size());
        for (const auto id : FFormats) {
            const auto custom = FCustom.find(id);
            out.push_back(custom != FCustom.end() ? custom->second : IsBuiltInDateFormat(id));
        }
        return out;
    }

private:
    std::map<std::uint64_t, bool> FCustom;
    std::vector<std::uint64_t> FFormats;
    bool FInCellXfs = false;
};

// ---- the sheet -------------------------------------------------------------------

enum class TCellClass : std::uint8_t { Blank, Number, Serial, Text };

// One parsed cell of the current row; Column is 0-based.
struct TCell {
    std::uint32_t Column = 0;  // 0-based
    TCellClass Class = TCellClass::Blank;
    double Value = kNaN;
    std::string Text;  // text cells (and, for the header and preview, every cell's text)
};

// A column while the sheet is read: values from its first cell on (empty
// columns take no memory until the end), text cells as NaN.
struct TColumnBuild {
    bool Live = false;
    std::vector<double> Values;
    // Which cells hold date serials; kept only once a column mixes them
    // with plain numbers.
    std::vector<bool> Serial;
    // Counts of the column's non-blank cells by class, which Finalise weighs to choose the kind.
    std::size_t Numbers = 0, Serials = 0, Texts = 0;
    // Stay true while every serial is whole, or lies in [0,1). They decide between Date, TimeOfDay
    // and DateTime.
    bool SerialsWhole = true, SerialsBelowOne = true;
};

// Collects the rows of one sheet: finds the header line and fills the columns.
class TSheetRows {
public:
    // The headerLine rule is that of TForeignReadOptions. 0 decides "no header" at once. -1 leaves
    // the choice to detection. A positive n waits for row n.
    TSheetRows(const std::string& sheet, const std::string& fileName, std::int32_t headerLine, std::size_t maxRows,
               bool date1904)
        : FSheet(sheet), FFileName(fileName), FHeaderOption(headerLine), FMaxRows(maxRows), FDate1904(date1904)
    {
        if (headerLine <= 0) FHeaderDecided = headerLine == 0;
    }

    // maxRows 0 never fills.
    bool Full() const { return FMaxRows != 0 && FRowCount >= FMaxRows; }

    // The sheet's stated last row (its dimension), a hint only.
    void HintLastRow(std::uint32_t row) { FRowsHint = FMaxRows != 0 ? std::min<std::size_t>(row, FMaxRows) : row; }

    // Receives each row in sheet order with its row number, and the first count entries of cells.
    // Until the header is decided, it looks for the header; after that, rows with content go to
    // Data.
    void Take(std::uint32_t rowNumber, const std::vector<TCell>& cells, std::size_t count)
    {
        std::size_t numeric = 0, nonBlank = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (cells[i].Class == TCellClass::Blank) continue;
            ++nonBlank;
            if (cells[i].Class != TCellClass::Text) ++numeric;
        }
        if (nonBlank > 0) FAnyContent = true;
        if (!FHeaderDecided) {
            if (FHeaderOption > 0) {
                const auto wanted = static_cast<std::uint32_t>(FHeaderOption);
                // Rows above the requested header row are dropped. If that row is absent from the
                // sheet, the next row starts the data with no captions but FHeaderLine still set.
                if (rowNumber < wanted) return;
                FHeaderDecided = true;
                FHeaderLine = FHeaderOption;
                if (rowNumber == wanted) {
                    FHeader.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(count));
                    return;
                }
            } else {
                // Blank rows are passed over. A row counts as text when at most half its non-blank
                // cells are numbers. With 3 non-blank cells, 1 number buffers the row (2 <= 3),
                // while 2 numbers make it data (4 > 3).
                if (nonBlank == 0) return;
                if (numeric * 2 <= nonBlank) {
                    FBuffered.emplace_back(rowNumber, std::vector<TCell>(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(count)));
                    for (std::size_t i = 0; i < count; ++i) FBufferedText += cells[i].Text.size();
                    // Past kDetectRows buffered rows, or kMaxDetectText bytes of their text,
                    // detection gives up and the first buffered row becomes the header.
                    if (FBuffered.size() > kDetectRows || FBufferedText > kMaxDetectText) HeaderFromFirstBuffered();
                    return;
                }
                // The first row of numbers: the header is the text row just above.
                if (!FBuffered.empty()) {
                    // Only the last buffered row serves as captions; earlier ones, such as title
                    // lines, are discarded.
                    FHeaderLine = static_cast<std::int32_t>(FBuffered.back().first);
                    FHeader = std::move(FBuffered.back().second);
                }
                FBuffered.clear();
                FHeaderDecided = true;
            }
        }
        // Blank rows never reach Data here; Data fills any gap when the next row with content
        // comes.
        if (nonBlank == 0) return;
        Data(rowNumber, cells, count);
    }

    // After the last row: fills in what a sheet without a row of numbers leaves open.
    void Finish()
    {
        // A sheet with text rows only, and no row of numbers, never decided; its first row becomes
        // the header here. Table must come after this.
        if (!FHeaderDecided && !FBuffered.empty()) HeaderFromFirstBuffered();
    }

    // Builds the result and throws for a sheet without content, without data rows, or without any
    // column of numbers.
    TForeignTable Table()
    {
        if (!FAnyContent) throw EReadError("The sheet " + Quoted(FSheet) + " of " + Quoted(FFileName) + " is empty");
        if (FRowCount == 0)
            throw EReadError("The sheet " + Quoted(FSheet) + " of " + Quoted(FFileName) + " has no data rows");
        TForeignTable table;
        table.RowCount = FRowCount;
        table.HeaderLine = FHeaderLine;
        // The width covers every data column, and every header cell that has a caption.
        std::size_t columns = FColumns.size();
        for (const auto& cell : FHeader)
            if (cell.Class != TCellClass::Blank) columns = std::max<std::size_t>(columns, cell.Column + 1);
        std::vector<std::string> names(columns);
        for (const auto& cell : FHeader)
            if (cell.Class != TCellClass::Blank) names[cell.Column] = CellText(cell);
        // Trailing columns without a caption and without a value in any row go.
        while (columns > 0 && names[columns - 1].empty() &&
               (columns > FColumns.size() || FColumns[columns - 1].Numbers + FColumns[columns - 1].Serials +
                                                     FColumns[columns - 1].Texts ==
                                                 0))
            --columns;
        // Captions far to the right make empty columns of every row too.
        if (static_cast<std::uint64_t>(columns) * FRowCount > kMaxCells) TooLarge();
        // True once some column holds numbers and is not of the Text kind.
        bool anyNumbers = false;
        for (std::size_t c = 0; c < columns; ++c) {
            TForeignColumn column;
            column.Name = names[c];
            // A column with no value in any row, such as a caption alone, becomes all NaN.
            if (c < FColumns.size() && FColumns[c].Live) {
                const bool numbers = FColumns[c].Numbers + FColumns[c].Serials > 0;
                Finalise(FColumns[c], column);
                anyNumbers = anyNumbers || (numbers && column.Kind != TForeignCellKind::Text);
            } else {
                column.Values.assign(FRowCount, kNaN);
            }
            table.Columns.push_back(std::move(column));
        }
        if (!anyNumbers)
            throw EReadError("The sheet " + Quoted(FSheet) + " of " + Quoted(FFileName) + " has no columns with numbers");
        // Preview rows are padded with empty cells, or cut, to the table's width.
        for (auto& row : FPreview) row.resize(columns);
        table.PreviewRows = std::move(FPreview);
        return table;
    }

private:
    // Called when detection exceeds its limits and from Finish. The remaining buffered rows are
    // replayed through Data until maxRows is reached.
    void HeaderFromFirstBuffered()
    {
        // No row of numbers near the top: the first row is taken for the
        // captions and the rest as data (of text, most likely).
        auto buffered = std::move(FBuffered);
        // The moved-from vector is cleared, so it is known to be empty before further rows are
        // buffered.
        FBuffered.clear();
        FHeaderDecided = true;
        FHeaderLine = static_cast<std::int32_t>(buffered.front().first);
        FHeader = std::move(buffered.front().second);
        for (std::size_t i = 1; i < buffered.size() && !Full(); ++i)
            Data(buffered[i].first, buffered[i].second, buffered[i].second.size());
    }

    void Data(std::uint32_t rowNumber, const std::vector<TCell>& cells, std::size_t count)
    {
        // Blank or absent rows between rows of data stay as empty rows.
        if (FRowCount > 0 && rowNumber > FLastRow + 1) {
            for (std::uint32_t gap = FLastRow + 1; gap < rowNumber && !Full(); ++gap) AddRow();
        }
        FLastRow = std::max(FLastRow, rowNumber);
        // The gap may have used up maxRows, and then this row is dropped.
        if (Full()) return;
        std::uint32_t width = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (cells[i].Class != TCellClass::Blank) width = std::max(width, cells[i].Column + 1);
        Widen(width);
        AddRow();
        const std::size_t row = FRowCount - 1;
        // Only the first kForeignPreviewRows data rows get preview text.
        std::vector<std::string>* preview = row < kForeignPreviewRows ? &FPreview.back() : nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            const TCell& cell = cells[i];
            if (cell.Class == TCellClass::Blank) continue;
            TColumnBuild& column = FColumns[cell.Column];
            // A column takes memory only at its first non-blank cell; Materialise backfills NaN
            // for the rows before.
            if (!column.Live) Materialise(column);
            column.Values[row] = cell.Value;
            // Serial flags start the first time a number follows serials. Every earlier non-NaN
            // value was a serial, so those rows are flagged true and this one false.
            if (cell.Class == TCellClass::Number && column.Serials > 0 && column.Numbers == 0) {
                // Every value so far was a serial.
                column.Serial.reserve(column.Values.capacity());
                for (std::size_t r = 0; r < row; ++r) column.Serial.push_back(!std::isnan(column.Values[r]));
                column.Serial.push_back(false);
            } else if (cell.Class == TCellClass::Serial && column.Numbers > 0 && column.Serials == 0) {
                column.Serial.reserve(column.Values.capacity());
                column.Serial.assign(row + 1, false);
            }
            // Once flags exist, they are kept for every cell.
            if (!column.Serial.empty()) column.Serial[row] = cell.Class == TCellClass::Serial;
            switch (cell.Class) {
                case TCellClass::Number: ++column.Numbers; break;
                case TCellClass::Serial:
                    ++column.Serials;
                    if (cell.Value != std::floor(cell.Value)) column.SerialsWhole = false;
                    // Written as a negation, so the test is also false for NaN.
                    if (!(cell.Value >= 0 && cell.Value < 1)) column.SerialsBelowOne = false;
                    break;
                case TCellClass::Text: ++column.Texts; break;
                case TCellClass::Blank: break;
            }
            if (preview != nullptr) {
                if (preview->size() <= cell.Column) preview->resize(cell.Column + 1);
                (*preview)[cell.Column] = CellText(cell);
            }
        }
    }

    // Checks the cell budget before growing the column list, so a far-right cell in a long sheet
    // aborts rather than allocating.
    void Widen(std::uint32_t width)
    {
        if (width <= FColumns.size()) return;
        if (static_cast<std::uint64_t>(width) * (FRowCount + 1) > kMaxCells) TooLarge();
        FColumns.resize(width);
    }

    void Materialise(TColumnBuild& column) const
    {
        // Sized from the sheet's stated extent when it has one: no growing
        // slack. Unwritten space costs no memory should the extent be a lie.
        column.Values.reserve(std::max<std::size_t>(FRowCount, std::min<std::uint64_t>(FRowsHint, kMaxCells / FColumns.size())));
        // The rows before the first value are blank.
        column.Values.assign(FRowCount, kNaN);
        column.Live = true;
    }

    // Only live columns grow; the others are backfilled when they materialise. The budget counts
    // every column, live or not.
    void AddRow()
    {
        if (static_cast<std::uint64_t>(FColumns.size()) * (FRowCount + 1) > kMaxCells) TooLarge();
        for (auto& column : FColumns) {
            if (!column.Live) continue;
            column.Values.push_back(kNaN);
            if (!column.Serial.empty()) column.Serial.push_back(false);
        }
        if (FRowCount < kForeignPreviewRows) FPreview.emplace_back();
        ++FRowCount;
    }

    [[noreturn]] void TooLarge() const
    {
        throw EReadError("The sheet " + Quoted(FSheet) + " of " + Quoted(FFileName) +
                         " is too large to import (more than 80,000,000 cells)");
    }

    // A number read from text keeps its written form; other numbers are shown through NumberText,
    // and serials as date text.
    std::string CellText(const TCell& cell) const
    {
        switch (cell.Class) {
            case TCellClass::Number: return cell.Text.empty() ? NumberText(cell.Value) : Shown(cell.Text);
            case TCellClass::Serial: return SerialText(cell.Value, FDate1904);
            case TCellClass::Text: return Shown(cell.Text);
            case TCellClass::Blank: break;
        }
        return {};
    }

    // Trims, then cuts to kMaxShownText bytes. If the cut lands on a UTF-8 continuation byte, it
    // backs up to the character's lead byte, dropping that character whole.
    static std::string Shown(const std::string& text)
    {
        std::string out = Trimmed(text);
        if (out.size() > kMaxShownText) {
            std::size_t cut = kMaxShownText;
            while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
            out.resize(cut);
        }
        return out;
    }

    // Decides the column's kind from what its cells held and converts it.
    void Finalise(TColumnBuild& build, TForeignColumn& column) const
    {
        const std::size_t nonBlank = build.Numbers + build.Serials + build.Texts;
        TCellClass keep = TCellClass::Number;
        // Serials win when they outnumber the numbers and reach at least the text count. Otherwise
        // a column becomes Text when more than half its cells are text. For example, 10 serials, 2
        // numbers and 3 texts make a Serial column, with TextCells 5.
        if (build.Serials > 0 && build.Serials > build.Numbers && build.Serials >= build.Texts) {
            keep = TCellClass::Serial;
            // All serials in [0,1) give TimeOfDay; all whole give Date; anything else gives
            // DateTime.
            column.Kind = build.SerialsBelowOne ? TForeignCellKind::TimeOfDay
                          : build.SerialsWhole  ? TForeignCellKind::Date
                                                : TForeignCellKind::DateTime;
        } else if (build.Texts * 2 > nonBlank) {
            column.Kind = TForeignCellKind::Text;
        }
        if (keep == TCellClass::Serial) {
            // Numbers and texts in a column of dates are not dates.
            const bool mixed = !build.Serial.empty();
            for (std::size_t r = 0; r < build.Values.size(); ++r) {
                double& v = build.Values[r];
                if (std::isnan(v)) continue;
                // With flags, non-serial values become NaN. Without flags every value is a serial,
                // since mixing creates the flags.
                if (mixed && !build.Serial[r])
                    v = kNaN;
                else
                    v = column.Kind == TForeignCellKind::TimeOfDay ? SerialToTimeOfDay(v) : SerialToUnixSeconds(v, FDate1904);
            }
            column.TextCells = build.Numbers + build.Texts;
        } else if (column.Kind != TForeignCellKind::Text) {
            // A Text column keeps TextCells at 0, since text is its kind.
            column.TextCells = build.Texts;
        }
        column.Values = std::move(build.Values);
        // Swapping with an empty vector frees the flags' memory at once.
        std::vector<bool>().swap(build.Serial);
    }

    std::string FSheet, FFileName;
    std::int32_t FHeaderOption;
    std::size_t FMaxRows;
    bool FDate1904;

    bool FHeaderDecided = false;
    bool FAnyContent = false;
    std::int32_t FHeaderLine = 0;
    std::vector<TCell> FHeader;
    // Rows held during detection: the sheet row number and the row's cells.
    std::vector<std::pair<std::uint32_t, std::vector<TCell>>> FBuffered;
    // Text bytes of the buffered rows, checked against kMaxDetectText.
    std::size_t FBufferedText = 0;

    std::vector<TColumnBuild> FColumns;
    std::size_t FRowCount = 0;
    // The dimension's last row, capped at maxRows; used only to size column reserves.
    std::size_t FRowsHint = 0;
    // The highest row number handed to Data, used to fill gaps.
    std::uint32_t FLastRow = 0;
    std::vector<std::vector<std::string>> FPreview;
};

// Streams the sheetData part. Cells of the current row collect in FCells, reused from row to row,
// and the row goes to TSheetRows at its end tag. The handler keeps references, so the rows,
// strings, styles and names must outlive Parse.
class TSheetHandler : public IXmlHandler {
public:
    TSheetHandler(TSheetRows& rows, const TSharedStrings& strings, const std::vector<bool>& dateStyles,
                  const std::string& sheet, const std::string& fileName)
        : FRows(rows), FStrings(strings), FDateStyles(dateStyles), FSheet(sheet), FFileName(fileName)
    {
    }

    void Start(std::string_view name, const TAttributes& a) override
    {
        if (name == "c") {
            StartCell(a);
        } else if (name == "v") {
            FValue.clear();
            FCollect = true;
        } else if (name == "row") {
            std::uint64_t r = 0;
            // A row without a valid r attribute takes the number after the previous row.
            if (ParseUnsigned(a.Find("r"), r) && r > 0) {
                if (r > kMaxSheetRows) OutsideGrid();
                FRow = static_cast<std::uint32_t>(r);
            } else {
                ++FRow;
            }
            // Each row restarts its cell count and its implied column.
            FCount = 0;
            FColumn = 0;
        } else if (name == "dimension") {
            // "A1:L1000001": the last row after the colon.
            const char* ref = a.Find("ref");
            const char* colon = ref != nullptr ? std::strchr(ref, ':') : nullptr;
            if (colon != nullptr) {
                while (*colon != '\0' && !(*colon >= '0' && *colon <= '9')) ++colon;
                std::uint64_t last = 0;
                if (ParseUnsigned(colon, last) && last <= kMaxSheetRows) FRows.HintLastRow(static_cast<std::uint32_t>(last));
            }
        } else if (name == "is") {
            // An inline string: its <t> runs are collected like shared strings.
            FInline = true;
            FValue.clear();
        } else if (name == "rPh") {
            ++FPhonetic;
        } else if (name == "t" && FInline && FPhonetic == 0) {
            FCollect = true;
        }
    }

    void End(std::string_view name) override
    {
        if (name == "v" || name == "t") {
            FCollect = false;
        } else if (name == "c") {
            EndCell();
        } else if (name == "row") {
            FRows.Take(FRow, FCells, FCount);
        } else if (name == "is") {
            FInline = false;
        } else if (name == "rPh") {
            if (FPhonetic > 0) --FPhonetic;
        } else if (name == "sheetData") {
            // The end of sheetData finishes the part; whatever follows it is not read.
            FDone = true;
        }
    }

    void Text(std::string_view text) override
    {
        if (FCollect && FValue.size() < kMaxCellText) FValue.append(text.substr(0, kMaxCellText - FValue.size()));
    }

    // Parsing stops at the end of the cells, or as soon as maxRows data rows are in.
    bool Finished() const override { return FDone || FRows.Full(); }

private:
    // Without an r attribute a cell takes the column after the previous one. With one, its letters
    // count base 26, with lowercase folded, so "AB7" gives 1*26+2 = 28.
    void StartCell(const TAttributes& a)
    {
        if (FCount >= kMaxSheetColumns) OutsideGrid();
        if (++FColumn > kMaxSheetColumns) OutsideGrid();
        if (const char* ref = a.Find("r")) {
            std::uint32_t column = 0;
            const char* p = ref;
            for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
                column = column * 26 + static_cast<std::uint32_t>((*p | 0x20) - 'a' + 1);
                if (column > kMaxSheetColumns) OutsideGrid();
            }
            if (column > 0) FColumn = column;
        }
        const char* type = a.Find("t");
        // A cell without a t attribute is a number.
        FType = type != nullptr ? type : "n";
        std::uint64_t style = 0;
        // A missing or out-of-range style index is not a date.
        FDateStyle = ParseUnsigned(a.Find("s"), style) && style < FDateStyles.size() && FDateStyles[style];
        FValue.clear();
        FInline = false;
    }

    void EndCell()
    {
        // Cells are appended only when the row is longer than any before it; existing entries are
        // overwritten.
        if (FCount == FCells.size()) FCells.emplace_back();
        TCell& cell = FCells[FCount];
        cell.Column = FColumn - 1;
        cell.Class = TCellClass::Blank;
        cell.Value = kNaN;
        cell.Text.clear();
        const std::string_view type = FType;
        if (type == "n") {
            // A styled cell with no value stays blank.
            if (IsBlankText(FValue)) {
                // styled but empty
            } else if (ParseNumber(FValue, cell.Value)) {
                cell.Class = FDateStyle ? TCellClass::Serial : TCellClass::Number;
            } else {
                SetText(cell, FValue);
            }
        } else if (type == "s") {
            std::uint64_t index = 0;
            const std::string trimmed = Trimmed(FValue);
            // The index may carry blanks. An unreadable or out-of-range index leaves the cell
            // blank.
            if (ParseUnsigned(trimmed.c_str(), index) && index < FStrings.Size()) TextOrNumber(cell, FStrings.At(index));
        } else if (type == "inlineStr" || type == "str") {
            TextOrNumber(cell, FValue);
        } else if (type == "b") {
            // A boolean becomes the text TRUE for "1" and FALSE for anything else.
            SetText(cell, Trimmed(FValue) == "1" ? "TRUE" : "FALSE");
        } else {
            // "e" (an error such as #DIV/0!) and "d" (ISO text) are kept as text.
            if (!IsBlankText(FValue)) SetText(cell, FValue);
        }
        FCount += 1;
    }

    // Numbers stored as text are numbers all the same.
    static void TextOrNumber(TCell& cell, std::string_view text)
    {
        if (IsBlankText(text)) return;
        if (ParseNumber(text, cell.Value)) {
            cell.Class = TCellClass::Number;
            // The written text is kept, so caption and preview show the number as the file wrote
            // it.
            cell.Text = text;
        } else {
            SetText(cell, text);
        }
    }
    static void SetText(TCell& cell, std::string_view text)
    {
        cell.Class = TCellClass::Text;
        cell.Value = kNaN;
        cell.Text.assign(text);
    }

    [[noreturn]] void OutsideGrid() const
    {
        throw EReadError("The sheet " + Quoted(FSheet) + " of " + Quoted(FFileName) +
                         " has a cell outside a sheet's 16384 columns and 1048576 rows");
    }

    TSheetRows& FRows;
    const TSharedStrings& FStrings;
    const std::vector<bool>& FDateStyles;
    const std::string& FSheet;
    const std::string& FFileName;

    std::vector<TCell> FCells;  // the current row's cells; kept to reuse their texts' storage
    std::size_t FCount = 0;
    std::uint32_t FRow = 0;
    std::uint32_t FColumn = 0;  // 1-based
    std::string FType;
    bool FDateStyle = false;
    std::string FValue;
    bool FCollect = false;
    bool FInline = false;
    int FPhonetic = 0;
    bool FDone = false;
};

// ---- the workbook ------------------------------------------------------------

struct TWorkbook {
    std::string Part;  // the workbook part, "xl/workbook.xml" as a rule
    TWorkbookHandler Book;
    TRelationsHandler Relations;
};

void ReadStructure(TArchive& archive, TWorkbook& workbook)
{
    // The default path, used when the archive has no root relations or they name no office
    // document.
    workbook.Part = "xl/workbook.xml";
    if (archive.Has("_rels/.rels")) {
        TRelationsHandler root;
        archive.Parse("_rels/.rels", root);
        // The root relations' officeDocument target locates the workbook part, relative to the
        // archive root.
        if (const TRelation* document = root.OfType("/officeDocument"))
            workbook.Part = ResolvePart("", document->Target);
    }
    archive.Parse(workbook.Part, workbook.Book);
    // A workbook without any sheet entry aborts here, before any sheet is looked for.
    if (workbook.Book.Sheets.empty())
        throw EReadError("The workbook " + Quoted(archive.FileName()) + " has no sheets");
}

std::vector<std::string> SheetNames(const TWorkbook& workbook)
{
    std::vector<std::string> names;
    for (const auto& s : workbook.Book.Sheets) names.push_back(s.Name);
    return names;
}

}  // namespace

// Reads only the package structure and workbook part; no sheet is parsed.
std::vector<std::string> ListWorkbookSheets(const std::string& fileName)
{
    TArchive archive(fileName);
    TWorkbook workbook;
    ReadStructure(archive, workbook);
    return SheetNames(workbook);
}

TForeignTable ReadWorkbookFile(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows,
                               IProgress* progress)
{
    TArchive archive(fileName);
    TWorkbook workbook;
    ReadStructure(archive, workbook);
    const auto names = SheetNames(workbook);

    std::size_t chosen = 0;
    // An empty Sheet option takes the first sheet. Otherwise the name must match exactly, case
    // included, and a miss lists the sheet names.
    if (!options.Sheet.empty()) {
        const auto found = std::find(names.begin(), names.end(), options.Sheet);
        if (found == names.end()) {
            std::string list;
            for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
            throw Exception("The workbook " + Quoted(fileName) + " has no sheet " + Quoted(options.Sheet) +
                            "; its sheets are: " + list);
        }
        chosen = static_cast<std::size_t>(found - names.begin());
    }
    const TSheetEntry& sheet = workbook.Book.Sheets[chosen];

    const std::string folder = FolderOf(workbook.Part);
    const std::string relationsPart = RelationsOf(workbook.Part);
    // Parsed only now, once a sheet is chosen. It must exist: Parse throws when the part is
    // missing.
    archive.Parse(relationsPart, workbook.Relations);
    const TRelation* sheetRelation = workbook.Relations.WithId(sheet.RelationId);
    if (sheetRelation == nullptr)
        throw EReadError("The workbook " + Quoted(fileName) + " does not say where its sheet " + Quoted(sheet.Name) +
                         " is");
    const std::string sheetPart = ResolvePart(folder, sheetRelation->Target);

    std::string stringsPart, stylesPart;
    if (const TRelation* r = workbook.Relations.OfType("/sharedStrings")) stringsPart = ResolvePart(folder, r->Target);
    if (const TRelation* r = workbook.Relations.OfType("/styles")) stylesPart = ResolvePart(folder, r->Target);

    std::vector<bool> dateStyles;
    // Styles are optional; without them no cell is read as a date.
    if (!stylesPart.empty() && archive.Has(stylesPart)) {
        TStylesHandler styles;
        archive.Parse(stylesPart, styles);
        dateStyles = styles.DateStyles();
    }

    const bool haveStrings = !stringsPart.empty() && archive.Has(stringsPart);
    const std::uint64_t stringsBytes = haveStrings ? archive.Size(stringsPart) : 0;
    // Progress counts uncompressed bytes of the strings and sheet parts together. With 2 MB of
    // strings and a 10 MB sheet, the total is 12 MB, and 4 MB into the sheet reports 6 MB.
    const std::uint64_t total = stringsBytes + archive.Size(sheetPart);
    CheckProgress(progress, 0, total);
    TSharedStringsHandler strings;
    // Shared strings are read whole before the sheet, because sheet cells refer to them by index.
    if (haveStrings)
        archive.Parse(stringsPart, strings, [&](std::uint64_t done) { CheckProgress(progress, done, total); });

    TSheetRows rows(sheet.Name, fileName, options.HeaderLine, maxRows, workbook.Book.Date1904);
    TSheetHandler handler(rows, strings.Strings, dateStyles, sheet.Name, fileName);
    archive.Parse(sheetPart, handler,
                  [&](std::uint64_t done) { CheckProgress(progress, stringsBytes + done, total); });
    // Finish must run before Table, so a sheet of text rows gets its header and data.
    rows.Finish();

    TForeignTable table = rows.Table();
    // The chosen sheet's name and the list of every sheet are recorded for the dialog and the
    // note.
    table.Sheet = sheet.Name;
    table.Sheets = names;
    return table;
}

}  // namespace kelvix
