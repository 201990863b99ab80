// Delimited text exported by other instruments' software. The layout
// (delimiter, decimal separator, preamble, header, column kinds) is decided
// from the first 64 KB; then the file is read in blocks and numbers go
// straight from the buffer into the column vectors.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix {
namespace {

// Only this much of the input is split and examined by DetectLayout; SampleOf trims it back to its
// last line end.
constexpr std::size_t kSampleBytes = 64 * 1024;
// Size of the slices handed to TTableBuilder::Parse and of each fread in ReadFile.
constexpr std::size_t kBlockBytes = 4 * 1024 * 1024;
// The most unparsed text allowed to pile up behind one record before FailLongLine; ReadFile's
// buffer capacity is two blocks plus this.
constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;
// DetectKinds tallies at most this many data records of the sample.
constexpr std::size_t kKindSampleRows = 2000;
// As many as a workbook sheet has: a stray line of delimiters must not make
// millions of columns.
constexpr std::size_t kMaxColumns = 16384;
// Column values hold NaN for blank and unreadable cells; Finish looks for any non-NaN value to
// decide that a column has numbers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- cells ---------------------------------------------------------------

bool IsBlank(char c)
{
    // Only space and tab count; a form feed or a line end is not trimmed.
    return c == ' ' || c == '\t';
}

// Returns a narrower view of the same characters, so the result lives only as long as the text it
// came from.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole text as a number; with commaDecimal a comma stands for the
// decimal point (a point is still read, as typed numbers often have one).
std::optional<double> ParseNumber(std::string_view s, bool commaDecimal)
{
    s = TrimBlanks(s);
    // std::from_chars takes no leading plus, so one is dropped when something other than a sign
    // follows it; "+" alone and "++1" keep it and fail.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    // The length limit also keeps the copy below inside the 64-byte buffer.
    if (s.empty() || s.size() > 64) return std::nullopt;
    std::array<char, 64> buffer{};
    const char* first = s.data();
    // Example with commaDecimal: "3,14" is copied, its one comma becomes a point and "3.14" reads
    // as 3.14; "1,234.5" and "1,2,3" are refused. Without commaDecimal a comma stops from_chars
    // early and the check below refuses the text.
    if (commaDecimal && s.find(',') != std::string_view::npos) {
        if (s.find(',') != s.rfind(',') || s.find('.') != std::string_view::npos) return std::nullopt;
        std::copy(s.begin(), s.end(), buffer.begin());
        *std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(s.size()), ',') = '.';
        first = buffer.data();
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, first + s.size(), value);
    // The whole text must be consumed: "12 kg" or "12abc" is no number.
    if (ec != std::errc() || ptr != first + s.size()) return std::nullopt;
    return value;
}

// Most numbers in an export are short decimals: read as an integer mantissa
// and one exact power of ten (both exact doubles, so one rounding: the
// correctly rounded value). nullptr for anything else (from_chars decides).
const char* ReadPlainNumber(const char* p, const char* end, double& value)
{
    // 10^0 through 10^22 are all exactly representable as doubles.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Only a minus is taken; a plus sign, like any other form this code cannot take, ends in
    // nullptr and is left to the caller.
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    // The unsigned cast turns characters below '0' into large values, so one comparison tests for
    // a digit.
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits, --exponent) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    // Nineteen decimal digits always fit in 64 bits; no digit at all ("-", ".", "e5") is no
    // number, while "5." and ".5" are taken.
    if (digits == 0 || digits > 19) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+')) ++q;
        int e = 0, eDigits = 0;
        // At most four digits, so that the sum cannot overflow; a longer
        // exponent is left to from_chars.
        for (; q < end && static_cast<unsigned>(*q - '0') < 10 && eDigits < 4; ++q, ++eDigits) e = e * 10 + (*q - '0');
        // Example: "1.5e3" gives mantissa 15 and exponent -1 + 3 = 2, so 15 * 100 = 1500. "1e"
        // with no exponent digits returns nullptr.
        if (eDigits == 0 || eDigits > 3) return nullptr;
        exponent += down ? -e : e;
        p = q;
    }
    // Example: "-12.50" has mantissa 1250 and exponent -2, giving 1250 / 100 = 12.5, then negated;
    // "1e30" falls outside the power table and goes to from_chars.
    if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return nullptr;
    double v = static_cast<double>(mantissa);
    v = exponent < 0 ? v / kPowers[-exponent] : v * kPowers[exponent];
    value = negative ? -v : v;
    // The returned position may stand on any character; callers check that a field ends there.
    return p;
}

enum class TDateOrder : std::uint8_t { YearMonthDay, DayMonthYear, MonthDayYear };

// Part holds each run's value, Digits its length (which tells a year from a day or month),
// Separator the character between runs.
struct TDateParts {
    int Part[3] = {0, 0, 0};
    int Digits[3] = {0, 0, 0};
    char Separator = 0;
};

// Three runs of digits with one separator ("-", "/" or ".") between them.
std::optional<TDateParts> SplitDate(std::string_view s)
{
    TDateParts d;
    std::size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= s.size()) return std::nullopt;
            const char sep = s[i];
            if (part == 1) {
                // The first separator fixes the one the second must repeat: "2021-05/06" is
                // refused.
                if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
                d.Separator = sep;
            } else if (sep != d.Separator) {
                return std::nullopt;
            }
            ++i;
        }
        const std::size_t from = i;
        // A fifth digit is still read so that a five-digit run reaches the length check below and
        // is refused; the cap also keeps the value small.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - from < 5) {
            d.Part[part] = d.Part[part] * 10 + (s[i] - '0');
            ++i;
        }
        d.Digits[part] = static_cast<int>(i - from);
        if (d.Digits[part] == 0 || d.Digits[part] > 4) return std::nullopt;
    }
    // Anything after the third run refuses the text, so "2021-05-06 10:00" is not a plain date.
    if (i != s.size()) return std::nullopt;
    // The year is written in full at one end; two-digit years only last.
    if (d.Digits[0] == 4) {
        // Example: "2021-5-06" and "12.05.2023" pass; "1/2/345" (three-digit end) and "123/4/2021"
        // (three-digit start) fail.
        if (d.Digits[1] > 2 || d.Digits[2] > 2) return std::nullopt;
    } else if (d.Digits[0] > 2 || d.Digits[1] > 2 || d.Digits[2] == 1 || d.Digits[2] == 3) {
        return std::nullopt;
    }
    return d;
}

// Dots mean day first; slashes month first unless a cell shows a day
// above 12 in front (and the reverse for dashes).
TDateOrder DateOrderOf(const TDateParts& d, bool firstAbove12, bool secondAbove12)
{
    if (d.Digits[0] == 4) return TDateOrder::YearMonthDay;
    if (d.Separator == '.') return TDateOrder::DayMonthYear;
    // Example: "05/13/2021" reads month first while no cell in the column shows a first part above
    // 12; one cell like "13/05/2021" switches the whole column to day first.
    if (d.Separator == '/') return firstAbove12 ? TDateOrder::DayMonthYear : TDateOrder::MonthDayYear;
    // Dashes read day first unless some second part is above 12 and no first part is: a column
    // holding "05-13-2021" then reads month first.
    return secondAbove12 && !firstAbove12 ? TDateOrder::MonthDayYear : TDateOrder::DayMonthYear;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Eras are 400-year cycles of 146097 days; the subtraction makes the division round down for
    // negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 give 0: year 1969 after the shift, era 4, year of era 369, day
    // of year 306, 135080 days into the era, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::optional<double> ParseDate(std::string_view s, TDateOrder order)
{
    const auto d = SplitDate(TrimBlanks(s));
    if (!d) return std::nullopt;
    int year = 0, month = 0, day = 0, yearDigits = 0;
    switch (order) {
        case TDateOrder::YearMonthDay:
            year = d->Part[0], month = d->Part[1], day = d->Part[2], yearDigits = d->Digits[0];
            break;
        case TDateOrder::DayMonthYear:
            day = d->Part[0], month = d->Part[1], year = d->Part[2], yearDigits = d->Digits[2];
            break;
        case TDateOrder::MonthDayYear:
            month = d->Part[0], day = d->Part[1], year = d->Part[2], yearDigits = d->Digits[2];
            break;
    }
    // Two-digit years pivot at 70: "05" becomes 2005 and "85" becomes 1985; any other length but
    // four is refused.
    if (yearDigits == 2)
        year += year < 70 ? 2000 : 1900;
    else if (yearDigits != 4)
        return std::nullopt;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    // Example: "29.02.2023" is refused and "29.02.2024" accepted, as 2024 is a leap year.
    if (day > kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0)) return std::nullopt;
    // Seconds from 1970-01-01 at midnight: 2000-01-01 is 10957 days later, giving 946684800.
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) * 86400.0;
}

// 12:34, 12:34:56, 12:34:56.789 (hours may run past 24 for elapsed times).
std::optional<double> ParseTimeOfDay(std::string_view s)
{
    s = TrimBlanks(s);
    std::size_t i = 0;
    // Reads between minCount and maxCount digits at i, advancing i; false when fewer than minCount
    // were found.
    const auto digits = [&](std::size_t minCount, std::size_t maxCount, int& value) {
        const std::size_t from = i;
        value = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - from < maxCount) value = value * 10 + (s[i++] - '0');
        return i - from >= minCount;
    };
    int hours = 0, minutes = 0, seconds = 0;
    // Hours take one to four digits so that elapsed times like "1234:05" read; minutes need
    // exactly two digits and at most 59.
    if (!digits(1, 4, hours) || i >= s.size() || s[i++] != ':' || !digits(2, 2, minutes) || minutes > 59) return std::nullopt;
    double fraction = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digits(2, 2, seconds) || seconds > 59) return std::nullopt;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            const std::size_t from = i + 1;
            double scale = 0.1;
            // Example: "1:05:30.25" gives 3600 + 300 + 30 + 0.25 = 3930.25. A point or comma with
            // no digit after it refuses the text.
            for (i = from; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) fraction += (s[i] - '0') * scale;
            if (i == from) return std::nullopt;
        }
    }
    if (i != s.size()) return std::nullopt;
    return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

bool SplitDateTime(std::string_view s, std::string_view& date, std::string_view& time)
{
    s = TrimBlanks(s);
    // The first 'T', space or tab splits date from time, as in "2021-03-04T10:20" or "04.03.2021
    // 10:20"; a text starting with one of them has no date.
    const std::size_t at = s.find_first_of("T \t");
    if (at == std::string_view::npos || at == 0) return false;
    date = s.substr(0, at);
    time = TrimBlanks(s.substr(at + 1));
    return !time.empty();
}

std::optional<double> ParseDateTime(std::string_view s, TDateOrder order)
{
    std::string_view date, time;
    if (!SplitDateTime(s, date, time)) return std::nullopt;
    const auto days = ParseDate(date, order);
    const auto seconds = ParseTimeOfDay(time);
    if (!days || !seconds) return std::nullopt;
    // Date seconds plus time seconds: "2000-01-01 01:00" gives 946684800 + 3600.
    return *days + *seconds;
}

// What a column is read as.
struct TColumnSyntax {
    TForeignCellKind Kind = TForeignCellKind::Number;
    TDateOrder Order = TDateOrder::YearMonthDay;
};

// Blank: an empty cell. Value: a cell that was read, or any non-empty cell of a Text column. Text:
// something the column's kind could not read.
enum class TCell : std::uint8_t { Blank, Value, Text };

TCell ReadCell(std::string_view text, const TColumnSyntax& column, bool commaDecimal, double& value)
{
    text = TrimBlanks(text);
    // Every path leaves value set: NaN unless a reading succeeds.
    value = kNaN;
    if (text.empty()) return TCell::Blank;
    std::optional<double> v;
    switch (column.Kind) {
        case TForeignCellKind::Number:
            v = ParseNumber(text, commaDecimal);
            break;
        case TForeignCellKind::Text:
            // Numbers among the notes keep their values; the rest is no fault.
            if (const auto n = ParseNumber(text, commaDecimal)) value = *n;
            // A Text column never reports TCell::Text, so its cells never add to TextCells.
            return TCell::Value;
        case TForeignCellKind::Date:
            v = ParseDate(text, column.Order);
            break;
        case TForeignCellKind::TimeOfDay:
            v = ParseTimeOfDay(text);
            break;
        case TForeignCellKind::DateTime:
            v = ParseDateTime(text, column.Order);
            break;
    }
    // Example: "abc" in a Number column is TCell::Text with NaN, and so is "1,5" in a Number
    // column of a point-decimal file.
    if (!v) return TCell::Text;
    value = *v;
    return TCell::Value;
}

// ---- records -------------------------------------------------------------

struct TSyntax {
    char Delimiter = ',';
    bool Blanks = false;  // runs of blanks separate the fields
    bool CommaDecimal = false;
};

char DelimiterChar(TForeignDelimiter d)
{
    switch (d) {
        case TForeignDelimiter::Semicolon:
            return ';';
        case TForeignDelimiter::Tab:
            return '\t';
        case TForeignDelimiter::Space:
            return ' ';
        // Comma and every other value, Auto included, give ','.
        default:
            return ',';
    }
}

TSyntax SyntaxOf(TForeignDelimiter delimiter, bool commaDecimal)
{
    // Only the space delimiter turns on the run-of-blanks rule.
    return {DelimiterChar(delimiter), delimiter == TForeignDelimiter::Space, commaDecimal};
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// After a line end at p (CR, LF or CR LF); nullptr when a CR ends the
// buffer and its LF may still follow.
const char* SkipLineEnd(const char* p, const char* end, bool atEof)
{
    // Needs p < end with *p a CR or LF. A CR as the last byte before more input may be the first
    // half of CR LF; reading its LF later as a record of its own would add an empty record and
    // shift the record numbers that HeaderLine and DataLine refer to.
    if (*p == '\r') {
        if (p + 1 == end) return atEof ? end : nullptr;
        return p[1] == '\n' ? p + 2 : p + 1;
    }
    return p + 1;
}

// One record into its fields (unquoted, trimmed). Returns the start of the
// next record, or nullptr when the record runs past the buffer and more
// input follows.
const char* SplitRecord(const char* p, const char* end, bool atEof, const TSyntax& syntax, std::vector<std::string>& fields)
{
    fields.clear();
    // With blank-separated fields, leading blanks make no field and a blank line returns with no
    // fields at all.
    if (syntax.Blanks) {
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) return atEof ? end : nullptr;
        if (IsLineEnd(*p)) return SkipLineEnd(p, end, atEof);
    }
    for (;;) {
        std::string field;
        while (p < end && IsBlank(*p) && *p != syntax.Delimiter) ++p;
        // Leading blanks were skipped above unless a blank is the delimiter, so tab-delimited
        // empty fields survive. Inside quotes line ends stay in the field, so one record can span
        // several lines.
        if (p < end && *p == '"') {
            ++p;
            for (;;) {
                if (p == end) {
                    if (!atEof) return nullptr;
                    break;  // an unclosed quote runs to the end of the input
                }
                if (*p == '"') {
                    // A quote as the last byte before more input may be the first of a doubled
                    // quote, so the record is retried with more bytes.
                    if (p + 1 == end && !atEof) return nullptr;
                    // A doubled quote stands for one: "say ""hi""" yields say "hi".
                    if (p + 1 < end && p[1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += *p++;
            }
        }
        // Unquoted text, or what follows a closing quote up to the delimiter.
        const char* from = p;
        while (p < end && !IsLineEnd(*p) && *p != syntax.Delimiter && !(syntax.Blanks && IsBlank(*p))) ++p;
        // Text after a closing quote is joined on: "ab"cd reads as abcd.
        field.append(from, p);
        // Trimming also removes blanks kept inside the quotes at either end of the field.
        fields.emplace_back(TrimBlanks(field));
        // Without a line end the record's end is not known until the input ends, so the caller
        // must retry with more input.
        if (p == end) return atEof ? end : nullptr;
        if (syntax.Blanks) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end) return atEof ? end : nullptr;
            // Blanks before the line end make no empty field in this mode.
            if (IsLineEnd(*p)) return SkipLineEnd(p, end, atEof);
            continue;
        }
        // Without the blank rule, "a,b,\n" gives three fields, the last one empty, and an empty
        // line gives one empty field.
        if (IsLineEnd(*p)) return SkipLineEnd(p, end, atEof);
        ++p;  // the delimiter
    }
}

bool AllBlank(const std::vector<std::string>& fields)
{
    // True for an empty vector too, so blank lines count as blank under either syntax.
    return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

std::size_t CountWithoutTrailingBlanks(const std::vector<std::string>& fields)
{
    // Example: fields "a", "b", "", "" count as 2.
    std::size_t n = fields.size();
    while (n > 0 && fields[n - 1].empty()) --n;
    return n;
}

// ---- the layout from the first lines ---------------------------------------

struct TSampleRecord {
    // Counts records, not physical lines: a quoted field spanning lines is one record, and blank
    // records are numbered too.
    std::int32_t Line = 0;  // 1-based
    std::vector<std::string> Fields;
};

std::vector<TSampleRecord> SplitSample(std::string_view sample, bool wholeInput, const TSyntax& syntax)
{
    std::vector<TSampleRecord> records;
    const char* p = sample.data();
    const char* end = p + sample.size();
    std::int32_t line = 0;
    std::vector<std::string> fields;
    while (p < end) {
        const char* next = SplitRecord(p, end, true, syntax, fields);
        // Every record gets a number, blank ones included, just as TTableBuilder::Parse counts
        // FLine, so HeaderLine and DataLine point at the same records in both.
        ++line;
        // With atEof set SplitRecord returns no nullptr here; next == p stops a split that
        // consumed nothing.
        if (!next || next == p) break;
        // A quote left open at the cut of the sample is no record yet.
        if (next == end && !wholeInput && !IsLineEnd(end[-1]) && line > 1) break;
        if (!AllBlank(fields)) records.push_back({line, fields});
        p = next;
    }
    return records;
}

bool IsValueLike(const std::string& field, bool commaDecimal)
{
    if (ParseNumber(field, commaDecimal)) return true;
    // SplitDate checks only the shape, so "99/99/99" counts as value-like here.
    if (SplitDate(field) || ParseTimeOfDay(field)) return true;
    std::string_view date, time;
    return SplitDateTime(field, date, time) && SplitDate(date) && ParseTimeOfDay(time);
}

struct TLineStats {
    std::size_t Values = 0, NonBlank = 0;
    // Example: 3 values among 5 non-blank cells is mostly values (6 > 5); 2 among 4 is not.
    bool Mostly() const { return Values * 2 > NonBlank; }
};

TLineStats StatsOf(const std::vector<std::string>& fields, bool commaDecimal)
{
    TLineStats s;
    for (const std::string& f : fields) {
        if (f.empty()) continue;
        ++s.NonBlank;
        if (IsValueLike(f, commaDecimal)) ++s.Values;
    }
    return s;
}

// The most frequent count (the larger on a tie).
std::size_t ModeOf(std::vector<std::size_t> counts)
{
    // counts is a copy, so sorting leaves the caller's vector alone. Example: {1, 3, 3, 5, 5}
    // gives 5; an empty vector gives 0.
    std::sort(counts.begin(), counts.end());
    std::size_t best = 0, bestCount = 0;
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j < counts.size() && counts[j] == counts[i]) ++j;
        if (j - i >= bestCount) best = counts[i], bestCount = j - i;
        i = j;
    }
    return best;
}

// The candidate whose fields come out in a steady number (more than one)
// and read best as values; ties go to the earlier candidate.
TForeignDelimiter DetectDelimiter(std::string_view sample, bool wholeInput)
{
    static constexpr TForeignDelimiter kCandidates[] = {TForeignDelimiter::Tab, TForeignDelimiter::Semicolon, TForeignDelimiter::Comma,
                                                        TForeignDelimiter::Space};
    TForeignDelimiter best = TForeignDelimiter::Comma;
    double bestShare = -1;
    for (TForeignDelimiter candidate : kCandidates) {
        // A decimal comma is possible with every delimiter but the comma.
        const bool commaDecimal = candidate != TForeignDelimiter::Comma;
        // Each candidate splits the whole sample; blank records are already left out.
        const auto records = SplitSample(sample, wholeInput, SyntaxOf(candidate, commaDecimal));
        if (records.empty()) continue;
        std::vector<std::size_t> counts;
        std::size_t values = 0, nonBlank = 0;
        for (const TSampleRecord& r : records) {
            counts.push_back(r.Fields.size());
            const TLineStats s = StatsOf(r.Fields, commaDecimal);
            values += s.Values;
            nonBlank += s.NonBlank;
        }
        const std::size_t mode = ModeOf(counts);
        const auto steady = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), mode));
        // Example: 10 records giving 4 fields in 6 of them and 1 field in 4 have a mode of 4 held
        // by 6 records, so the candidate stays; a candidate that leaves most lines as one field
        // has mode 1 and drops out.
        if (mode < 2 || steady * 2 < counts.size()) continue;
        const double share = nonBlank == 0 ? 0 : static_cast<double>(values) / static_cast<double>(nonBlank);
        // Share is the fraction of non-blank cells that read as values. When no candidate
        // qualifies, the result is Comma.
        if (share > bestShare + 1e-9) best = candidate, bestShare = share;
    }
    return best;
}

// A comma inside the numbers (and no point) means a decimal comma.
bool DetectCommaDecimal(const std::vector<TSampleRecord>& records)
{
    std::size_t comma = 0, point = 0;
    for (const TSampleRecord& r : records) {
        for (const std::string& f : r.Fields) {
            // Example: "1,5" counts for the comma, "1.5" for the point, "1,234.5" for neither;
            // equal counts keep the decimal point.
            if (f.find(',') != std::string::npos) {
                if (ParseNumber(f, true)) ++comma;
            } else if (f.find('.') != std::string::npos && ParseNumber(f, false)) {
                ++point;
            }
        }
    }
    return comma > point;
}

struct TLayout {
    TSyntax Syntax;
    TForeignDelimiter Delimiter = TForeignDelimiter::Comma;
    // 0 means no header; both are record numbers as SplitSample assigns them.
    std::int32_t HeaderLine = 0;
    std::int32_t DataLine = 1;  // the first line read as data
    std::vector<std::string> Names;
    std::vector<TColumnSyntax> Columns;
    double BytesPerRow = 0;  // of the sample's data, for reserving
};

std::vector<TColumnSyntax> DetectKinds(const std::vector<TSampleRecord>& records, std::int32_t dataLine, bool commaDecimal)
{
    struct TTally {
        std::size_t NonBlank = 0, Numbers = 0, Dates = 0, Times = 0, DateTimes = 0;
        bool FirstAbove12 = false, SecondAbove12 = false;
        std::optional<TDateParts> Sample;
    };
    std::vector<TTally> tallies;
    std::size_t rows = 0;
    for (const TSampleRecord& r : records) {
        // Records before the data line (a header or preamble) are not tallied.
        if (r.Line < dataLine) continue;
        if (++rows > kKindSampleRows) break;
        if (tallies.size() < r.Fields.size()) tallies.resize(r.Fields.size());
        for (std::size_t c = 0; c < r.Fields.size(); ++c) {
            const std::string& f = r.Fields[c];
            if (f.empty()) continue;
            TTally& t = tallies[c];
            ++t.NonBlank;
            std::optional<TDateParts> date;
            std::string_view datePart, timePart;
            // A cell counts for the first kind it fits, in the order number, date, time,
            // date-time, so "2021" is a number.
            if (ParseNumber(f, commaDecimal)) {
                ++t.Numbers;
            } else if ((date = SplitDate(f))) {
                ++t.Dates;
            } else if (ParseTimeOfDay(f)) {
                ++t.Times;
            } else if (SplitDateTime(f, datePart, timePart) && ParseTimeOfDay(timePart) && (date = SplitDate(datePart))) {
                ++t.DateTimes;
            }
            if (date) {
                t.Sample = date;
                // A four-digit first part is a year and never marks a day above 12.
                t.FirstAbove12 |= date->Digits[0] < 4 && date->Part[0] > 12;
                t.SecondAbove12 |= date->Part[1] > 12;
            }
        }
    }
    std::vector<TColumnSyntax> columns(tallies.size());
    for (std::size_t c = 0; c < tallies.size(); ++c) {
        const TTally& t = tallies[c];
        const std::size_t values = t.Numbers + t.Dates + t.Times + t.DateTimes;
        TColumnSyntax& column = columns[c];
        // A column with no non-blank cell keeps the default Number kind and date order.
        if (t.NonBlank == 0) continue;
        // Example: 10 non-blank cells of which only 4 fit a kind give (10 - 4) * 2 = 12 > 10, so
        // the column is Text.
        if ((t.NonBlank - values) * 2 > t.NonBlank) {
            column.Kind = TForeignCellKind::Text;
        } else if (t.Numbers >= std::max({t.Dates, t.Times, t.DateTimes})) {
            column.Kind = TForeignCellKind::Number;
        } else if (t.Dates >= std::max(t.Times, t.DateTimes)) {
            column.Kind = TForeignCellKind::Date;
        } else if (t.Times >= t.DateTimes) {
            column.Kind = TForeignCellKind::TimeOfDay;
        } else {
            column.Kind = TForeignCellKind::DateTime;
        }
        // The order is judged from the last date seen, with the above-12 flags gathered over the
        // whole column.
        if (t.Sample) column.Order = DateOrderOf(*t.Sample, t.FirstAbove12, t.SecondAbove12);
    }
    return columns;
}

std::string Subject(const std::string& fileName)
{
    // An empty name stands for text read from memory, which ReadDelimitedText passes.
    return fileName.empty() ? std::string("The text") : "The file \"" + fileName + "\"";
}

[[noreturn]] void Fail(const std::string& fileName, const std::string& what)
{
    throw Exception(Subject(fileName) + " " + what);
}

// Captions in an 8-bit code page (a degree sign as one byte) become UTF-8 as
// if they were Latin-1; valid UTF-8 stays as it is.
bool IsUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Lead bytes: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx four; any other
        // lead, a sequence cut off by the end, a C0 or C1 lead or a bad continuation byte fails.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

void MakeUtf8(std::string& s)
{
    if (IsUtf8(s)) return;
    std::string out;
    out.reserve(s.size() + 8);
    // Each byte from 0x80 up becomes the two-byte form of the code point with the same value, e.g.
    // 0xE9 becomes C3 A9; ASCII bytes stay.
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    s = std::move(out);
}

// Binary data renamed to a text extension: NUL bytes, or many control
// characters. Bytes above 127 are fine (UTF-8 or an 8-bit code page).
bool LooksBinary(std::string_view sample)
{
    std::size_t control = 0;
    for (char ch : sample) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) return true;
        // Tab, LF, CR and form feed are allowed; DEL counts as a control character.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++control;
    }
    // More than one control byte in 20: a full 64 KB sample needs 3277 of them to count as binary.
    return control * 20 > sample.size();
}

TLayout DetectLayout(std::string_view sample, bool wholeInput, const TForeignReadOptions& options, const std::string& fileName)
{
    // Binary content is checked before emptiness, so a file of NUL bytes reports "is not a text
    // file".
    if (LooksBinary(sample)) Fail(fileName, "is not a text file");
    // Only blanks, line ends and form feeds: nothing to read.
    if (std::all_of(sample.begin(), sample.end(), [](char c) { return IsBlank(c) || IsLineEnd(c) || c == '\f'; })) {
        Fail(fileName, "is empty");
    }
    TLayout layout;
    layout.Delimiter = options.Delimiter != TForeignDelimiter::Auto ? options.Delimiter : DetectDelimiter(sample, wholeInput);
    bool commaDecimal = false;
    // An explicit choice wins; otherwise a decimal comma is detected only with a delimiter other
    // than the comma.
    if (options.Decimal != TForeignDecimal::Auto) {
        commaDecimal = options.Decimal == TForeignDecimal::Comma;
    } else if (layout.Delimiter != TForeignDelimiter::Comma) {
        // The decimal flag does not change how records split, so one split serves the detection.
        commaDecimal = DetectCommaDecimal(SplitSample(sample, wholeInput, SyntaxOf(layout.Delimiter, true)));
    }
    layout.Syntax = SyntaxOf(layout.Delimiter, commaDecimal);
    const auto records = SplitSample(sample, wholeInput, layout.Syntax);

    // The header: the line just before the data, when it has at least half
    // as many fields (a preamble line has one).
    std::vector<std::size_t> valueCounts;
    // The typical width of data comes from lines made mostly of values.
    for (const TSampleRecord& r : records) {
        if (StatsOf(r.Fields, commaDecimal).Mostly()) valueCounts.push_back(r.Fields.size());
    }
    std::int32_t header = 0, data = 0;
    if (!valueCounts.empty()) {
        const std::size_t mode = ModeOf(valueCounts);
        const auto wideEnough = [&](const TSampleRecord& r) {
            const std::size_t n = r.Fields.size();
            // Example: with a mode of 8 a line needs at least 6 fields (6 * 4 >= 8 * 3); with a
            // mode of 2 or more a one-field line never qualifies.
            return n * 4 >= mode * 3 && (mode < 2 || n >= 2);
        };
        // The columns of values, from the second half of the sample (data
        // for sure): a column of notes must not make the first data row
        // look like a header.
        std::vector<TLineStats> tail(mode);
        const std::size_t from = records.size() / 2;
        for (std::size_t i = from; i < records.size(); ++i) {
            if (!wideEnough(records[i])) continue;
            const auto& fields = records[i].Fields;
            for (std::size_t c = 0; c < std::min(mode, fields.size()); ++c) {
                if (fields[c].empty()) continue;
                ++tail[c].NonBlank;
                if (IsValueLike(fields[c], commaDecimal)) ++tail[c].Values;
            }
        }
        std::vector<std::size_t> valueColumns;
        for (std::size_t c = 0; c < mode; ++c) {
            if (tail[c].NonBlank > 0 && tail[c].Mostly()) valueColumns.push_back(c);
        }
        // The data: the first line about as wide as the lines of values,
        // with values in most of the columns of values.
        const auto isData = [&](const TSampleRecord& r) {
            if (!wideEnough(r)) return false;
            if (valueColumns.empty()) return StatsOf(r.Fields, commaDecimal).Mostly();
            std::size_t values = 0;
            for (std::size_t c : valueColumns) {
                if (c < r.Fields.size() && IsValueLike(r.Fields[c], commaDecimal)) ++values;
            }
            // Example: with 4 value columns a line needs values in 3 of them.
            return values * 2 > valueColumns.size();
        };
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TSampleRecord& r = records[i];
            if (!isData(r)) continue;
            data = r.Line;
            if (i > 0) {
                const std::size_t h = CountWithoutTrailingBlanks(records[i - 1].Fields);
                const std::size_t d = CountWithoutTrailingBlanks(r.Fields);
                // Example: before a five-field data line, a one-field preamble is no header, a
                // three-field line is (3 * 2 >= 5), and so is any line with the same count.
                if (h == d || (h >= 2 && h * 2 >= d)) header = records[i - 1].Line;
            }
            break;
        }
    }
    if (data == 0) {
        // No line of values: a header alone, or text without numbers.
        if (records.empty()) Fail(fileName, "is empty");
        // Without a data line the sample's shape decides: fewer than two records as wide as the
        // last one, in an input seen whole, means there are no rows.
        const std::size_t last = records.back().Fields.size();
        const auto alike = std::count_if(records.begin(), records.end(), [&](const TSampleRecord& r) { return r.Fields.size() == last; });
        if (alike < 2 && wholeInput) Fail(fileName, "has no data rows");
        // A negative HeaderLine leaves header and data to detection, which found no data line.
        if (options.HeaderLine < 0) Fail(fileName, "has no columns with numbers");
    }
    if (options.HeaderLine > 0) {
        header = options.HeaderLine;
        // An explicit header puts the data on the next record; the test keeps the sum from
        // overflowing.
        data = header < std::numeric_limits<std::int32_t>::max() ? header + 1 : header;
    } else if (options.HeaderLine == 0) {
        // No header: what looked like one is data; a preamble still is not.
        data = header > 0 ? header : (data > 0 ? data : 1);
        header = 0;
    }
    layout.HeaderLine = header;
    layout.DataLine = data;

    // Only sample records from the data line on count: 100 records of 10 four-character fields
    // give (4 + 1) * 10 = 50 bytes per row.
    std::size_t dataRecords = 0, dataBytes = 0;
    for (const TSampleRecord& r : records) {
        if (r.Line == header) {
            layout.Names = r.Fields;
            for (std::string& name : layout.Names) MakeUtf8(name);
        }
        if (r.Line < data) continue;
        ++dataRecords;
        for (const std::string& f : r.Fields) dataBytes += f.size() + 1;
    }
    layout.BytesPerRow = dataRecords ? static_cast<double>(dataBytes) / static_cast<double>(dataRecords) : 0;
    // Kinds come from the data records only, once the header and data lines are final.
    layout.Columns = DetectKinds(records, data, commaDecimal);
    return layout;
}

// ---- the rows ------------------------------------------------------------

// First writes to fresh memory are the slow part of filling the columns; a
// huge page costs one fault instead of 512.
void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__)
    // 2 MiB; the range is rounded inward to whole huge pages, start up and end down, and nothing
    // is advised when no whole page fits. The result of madvise is ignored.
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Builds the column table record by record. Parse takes slices of the input and returns where an
// incomplete record starts, so the caller keeps those bytes and calls again with more. Records
// before DataLine, and data records until kForeignPreviewRows preview rows are kept, go through
// SplitRecord and CommitFields, which keep their text; later records go through ParseRow, which
// reads numbers straight from the buffer. Columns are added as wider rows appear, and Finish drops
// trailing empty columns and hands the table over.
class TTableBuilder {
public:
    TTableBuilder(const TLayout& layout, std::size_t maxRows, std::size_t totalBytes, const std::string& fileName)
        : FLayout(layout), FMaxRows(maxRows), FFileName(fileName)
    {
        const std::size_t columns = std::max(layout.Names.size(), layout.Columns.size());
        FLayoutColumns = columns;
        std::size_t rows = 1024;
        if (layout.BytesPerRow > 0) {
            // Example: 100,000,000 bytes at 50 bytes per row reserve 100,000,000 / 50 * 1.05 + 16
            // = 2,100,016 rows; a total of 0 (size unknown) reserves 16.
            rows = static_cast<std::size_t>(static_cast<double>(totalBytes) / layout.BytesPerRow * 1.05) + 16;
        }
        if (maxRows > 0) rows = std::min(rows, maxRows);
        FReserve = rows;
        EnsureColumns(columns);
    }

    // A maxRows of 0 means no limit.
    bool Full() const { return FMaxRows > 0 && FTable.RowCount >= FMaxRows; }

    // Reads the complete records of [p, end); returns where the first
    // incomplete one starts (end when all were read).
    const char* Parse(const char* p, const char* end, bool atEof)
    {
        // Stops as soon as maxRows rows are stored, even inside a slice.
        while (p < end && !Full()) {
            const char* next = nullptr;
            // Records before DataLine are split only to be counted; preview rows need their text.
            if (FLine + 1 < FLayout.DataLine || FTable.PreviewRows.size() < kForeignPreviewRows) {
                next = SplitRecord(p, end, atEof, FLayout.Syntax, FFields);
                // Nothing of a cut-off record is kept; it is parsed again from its start on the
                // next call.
                if (!next) return p;
                ++FLine;
                if (FLine >= FLayout.DataLine) CommitFields();
            } else {
                next = ParseRow(p, end, atEof);
                if (!next) return p;
                ++FLine;
            }
            p = next;
        }
        return p;
    }

    TForeignTable Finish(const std::string& fileName)
    {
        // Columns are dropped only from the end, and only when no row ever gave them a non-blank
        // cell.
        std::size_t keep = FTable.Columns.size();
        while (keep > 0 && !FNonBlank[keep - 1]) --keep;
        FTable.Columns.resize(keep);
        for (auto& row : FTable.PreviewRows) {
            if (row.size() > keep) row.resize(keep);
        }
        if (FTable.RowCount == 0) Fail(fileName, "has no data rows");
        const bool anyNumber = std::any_of(FTable.Columns.begin(), FTable.Columns.end(), [](const TForeignColumn& c) {
            return c.Kind != TForeignCellKind::Text &&
                   std::any_of(c.Values.begin(), c.Values.end(), [](double v) { return !std::isnan(v); });
        });
        if (!anyNumber) Fail(fileName, "has no columns with numbers");
        FTable.Delimiter = FLayout.Delimiter;
        FTable.Decimal = FLayout.Syntax.CommaDecimal ? TForeignDecimal::Comma : TForeignDecimal::Point;
        FTable.HeaderLine = FLayout.HeaderLine;
        // The table is moved out, leaving the builder with an emptied one.
        return std::move(FTable);
    }

private:
    void AddColumn()
    {
        const std::size_t c = FTable.Columns.size();
        TForeignColumn column;
        if (c < FLayout.Names.size()) column.Name = FLayout.Names[c];
        if (c < FLayout.Columns.size())
            FSyntax.push_back(FLayout.Columns[c]);
        else
            FSyntax.emplace_back();
        column.Kind = FSyntax.back().Kind;
        // A column appearing after some rows gets NaN for each of them, keeping every column
        // RowCount long.
        if (FTable.RowCount > 0) column.Values.assign(FTable.RowCount, kNaN);
        // Only columns known from the layout get the estimate reserved; a failed reservation is
        // ignored.
        if (c < FLayoutColumns) {
            try {
                column.Values.reserve(FReserve);
                AdviseHugePages(column.Values.data(), column.Values.capacity() * sizeof(double));
            } catch (const std::bad_alloc&) {
                // A wrong guess from the first lines: grow as the rows come.
            }
        }
        FTable.Columns.push_back(std::move(column));
        FNonBlank.push_back(0);
        // The new column has no cell yet, so the fast path in CommitRow is off until a row fills
        // it.
        FAllNonBlank = false;
        // The row scratch vectors grow with the columns, so every column index is valid in them.
        FRowValues.push_back(kNaN);
        FRowCells.push_back(TCell::Blank);
    }

    void EnsureColumns(std::size_t count)
    {
        // Fails before any column beyond the limit is added.
        if (count > kMaxColumns) Fail(FFileName, "has more than " + std::to_string(kMaxColumns) + " columns");
        while (FTable.Columns.size() < count) AddColumn();
    }

    // A row whose cells are in FRowValues/FRowCells (the first `fields`).
    void CommitRow(std::size_t fields)
    {
        std::vector<TForeignColumn>& columns = FTable.Columns;
        // The fast path needs a full-width row of values after every column has held a cell, so
        // FNonBlank needs no update there.
        if (fields == columns.size() && FAllNonBlank) {
            // The usual row: a number in every column.
            bool plain = true;
            for (std::size_t c = 0; c < fields; ++c) plain &= FRowCells[c] == TCell::Value;
            if (plain) {
                for (std::size_t c = 0; c < fields; ++c) columns[c].Values.push_back(FRowValues[c]);
                ++FTable.RowCount;
                return;
            }
        }
        bool any = false;
        for (std::size_t c = 0; c < fields; ++c) any |= FRowCells[c] != TCell::Blank;
        if (!any) return;  // a blank line, or delimiters only
        // Shorter rows are padded with NaN; text cells are counted per column.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c < fields) {
                columns[c].Values.push_back(FRowValues[c]);
                if (FRowCells[c] == TCell::Text) ++columns[c].TextCells;
                if (FRowCells[c] != TCell::Blank) FNonBlank[c] = 1;
            } else {
                columns[c].Values.push_back(kNaN);
            }
        }
        ++FTable.RowCount;
        // Rechecked over all columns after each row on this path.
        FAllNonBlank = std::all_of(FNonBlank.begin(), FNonBlank.end(), [](char b) { return b != 0; });
    }

    void CommitFields()
    {
        EnsureColumns(FFields.size());
        for (std::size_t c = 0; c < FFields.size(); ++c) {
            // The columns already match FFields.size(), so FRowValues and FRowCells hold an entry
            // for each field.
            FRowCells[c] = ReadCell(FFields[c], FSyntax[c], FLayout.Syntax.CommaDecimal, FRowValues[c]);
        }
        const std::size_t before = FTable.RowCount;
        CommitRow(FFields.size());
        if (FTable.RowCount > before) {
            // Only stored rows become preview rows; their values were read before the text is
            // converted to UTF-8.
            for (std::string& cell : FFields) MakeUtf8(cell);
            FTable.PreviewRows.push_back(FFields);
        }
    }

    // The main path: one record straight from the buffer; numbers without
    // quotes are read where they stand. nullptr when the record is cut off.
    const char* ParseRow(const char* p, const char* end, bool atEof)
    {
        const TSyntax& syntax = FLayout.Syntax;
        const char delimiter = syntax.Delimiter;
        std::size_t c = 0;
        // A line of blanks only is a blank record and is counted without a row.
        if (syntax.Blanks) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end) return atEof ? end : nullptr;
            if (IsLineEnd(*p)) return SkipLineEnd(p, end, atEof);
        }
        for (;; ++c) {
            // Columns grow as fields come, so a wide row adds columns for all rows. Leading spaces
            // are skipped unless space is the delimiter; tabs are not, so tab-delimited empty
            // fields survive.
            if (c >= FTable.Columns.size()) EnsureColumns(c + 1);
            while (p < end && *p == ' ' && delimiter != ' ') ++p;
            // Input ends after a delimiter: at the end of input an empty last field closes the
            // row; otherwise the record waits for more bytes.
            if (p == end) {
                if (!atEof) return nullptr;
                FRowCells[c] = TCell::Blank;
                FRowValues[c] = kNaN;
                CommitRow(c + 1);
                return end;
            }
            const char* fieldEnd = nullptr;
            // Only unquoted fields in Number columns try the quick reading; anything else goes to
            // ReadField.
            if (FSyntax[c].Kind == TForeignCellKind::Number && *p != '"') {
                double v = 0;
                const char* r = ReadPlainNumber(p, end, v);
                if (!r) {
                    // from_chars takes what ReadPlainNumber refuses, such as long mantissas and
                    // large exponents.
                    const auto [ptr, ec] = std::from_chars(p, end, v);
                    if (ec == std::errc()) r = ptr;
                }
                if (r) {
                    // Spaces after a number are skipped before the delimiter.
                    if (!syntax.Blanks) {
                        while (r < end && *r == ' ') ++r;
                    }
                    // A number reaching the end of a slice may continue in the next one.
                    if (r == end) {
                        if (!atEof) return nullptr;
                        fieldEnd = r;
                    } else if (*r == delimiter || IsLineEnd(*r) || (syntax.Blanks && IsBlank(*r))) {
                        fieldEnd = r;
                    }
                    if (fieldEnd) {
                        FRowValues[c] = v;
                        FRowCells[c] = TCell::Value;
                    }
                }
            }
            if (!fieldEnd) {
                fieldEnd = ReadField(p, end, atEof, c);
                if (!fieldEnd) return nullptr;
            }
            p = fieldEnd;
            // Both readers return nullptr at a slice end before the input ends, so this happens
            // only at the end of input; the last record needs no line end.
            if (p == end) {
                CommitRow(c + 1);
                return end;
            }
            if (syntax.Blanks) {
                while (p < end && IsBlank(*p)) ++p;
                if (p == end) {
                    if (!atEof) return nullptr;
                    CommitRow(c + 1);
                    return end;
                }
                // A run of blanks not followed by a line end separates two fields.
                if (!IsLineEnd(*p)) continue;
            }
            if (IsLineEnd(*p)) {
                const char* next = SkipLineEnd(p, end, atEof);
                // A CR at the end of the slice: the whole record is parsed again with more input.
                if (!next) return nullptr;
                CommitRow(c + 1);
                return next;
            }
            ++p;  // the delimiter
        }
    }

    // Any field the quick number path did not take: its text, then the cell.
    const char* ReadField(const char* p, const char* end, bool atEof, std::size_t c)
    {
        const TSyntax& syntax = FLayout.Syntax;
        std::string_view text;
        // Quotes work as in SplitRecord, but the text is gathered in FQuoted, reused between
        // fields; unquoted text is viewed in place without copying.
        if (*p == '"') {
            FQuoted.clear();
            ++p;
            for (;;) {
                if (p == end) {
                    if (!atEof) return nullptr;
                    break;
                }
                if (*p == '"') {
                    if (p + 1 == end && !atEof) return nullptr;
                    if (p + 1 < end && p[1] == '"') {
                        FQuoted += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                FQuoted += *p++;
            }
            const char* from = p;
            while (p < end && !IsLineEnd(*p) && *p != syntax.Delimiter && !(syntax.Blanks && IsBlank(*p))) ++p;
            FQuoted.append(from, p);
            text = FQuoted;
        } else {
            const char* from = p;
            while (p < end && !IsLineEnd(*p) && *p != syntax.Delimiter && !(syntax.Blanks && IsBlank(*p))) ++p;
            text = std::string_view(from, static_cast<std::size_t>(p - from));
        }
        // The field's end is not known at a slice end before the input ends.
        if (p == end && !atEof) return nullptr;
        // ReadCell trims the text, so spaces around a value do not matter.
        FRowCells[c] = ReadCell(text, FSyntax[c], syntax.CommaDecimal, FRowValues[c]);
        return p;
    }

    // FLayout and FFileName are references, so the layout and the name must outlive the builder,
    // as they do in ReadText and ReadFile.
    const TLayout& FLayout;
    std::size_t FMaxRows;
    const std::string& FFileName;
    std::size_t FLayoutColumns = 0;
    std::size_t FReserve = 0;
    TForeignTable FTable;
    std::vector<TColumnSyntax> FSyntax;
    std::vector<char> FNonBlank;  // per column: any cell seen
    bool FAllNonBlank = false;
    std::vector<double> FRowValues;
    std::vector<TCell> FRowCells;
    std::vector<std::string> FFields;
    std::string FQuoted;
    // Counted like the sample's record numbers: the record being read is number FLine + 1.
    std::int64_t FLine = 0;  // records read so far
};

std::string_view SkipBom(std::string_view text)
{
    // Drops a UTF-8 byte order mark; the view still refers to the same storage.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// The first 64 KB, ending at a line end unless the input ends there.
std::string_view SampleOf(std::string_view text, bool wholeInput, bool& sampleIsWhole)
{
    // Only input that is complete and fits counts as whole; SplitSample and DetectLayout then
    // trust a last record without a line end.
    sampleIsWhole = wholeInput && text.size() <= kSampleBytes;
    if (text.size() <= kSampleBytes) return text;
    std::string_view sample = text.substr(0, kSampleBytes);
    const std::size_t cut = sample.find_last_of("\r\n");
    // Example: a 100 KB input whose last line end within the first 64 KB is at byte 65000 gives a
    // 65001-byte sample; with no line end there, or one only at byte 0, all 64 KB are kept.
    if (cut != std::string_view::npos && cut > 0) sample = sample.substr(0, cut + 1);
    return sample;
}

[[noreturn]] void FailLongLine(const std::string& fileName)
{
    Fail(fileName, "has a line longer than 16 MB");
}

// Spreadsheet programs save "Unicode text" as UTF-16 with a byte order mark.
bool IsUtf16(std::string_view bytes)
{
    // FF FE marks little-endian, FE FF big-endian.
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

void AppendUtf8(std::string& out, std::uint32_t c)
{
    // Example: 0x20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes)
{
    const bool little = bytes[0] == '\xFF';
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // Starts after the two-byte mark; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
            // unpaired surrogate becomes U+FFFD.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        // A NUL stays a NUL: the text check then reports it.
        AppendUtf8(out, c);
    }
    return out;
}

TForeignTable ReadText(const std::string& text, const TForeignReadOptions& options, std::size_t maxRows, IProgress* progress,
                       const std::string& fileName)
{
    // The UTF-8 produced contains no FF or FE byte, so this recursion happens at most once.
    if (IsUtf16(text)) return ReadText(Utf16ToUtf8(text), options, maxRows, progress, fileName);
    CheckProgress(progress, 0, text.size());
    const std::string_view body = SkipBom(text);
    if (body.empty()) Fail(fileName, "is empty");
    bool sampleIsWhole = false;
    // The whole text is in memory, so the sample is whole when it covers all of it.
    const std::string_view sample = SampleOf(body, true, sampleIsWhole);
    const TLayout layout = DetectLayout(sample, sampleIsWhole, options, fileName);
    TTableBuilder builder(layout, maxRows, body.size(), fileName);
    const char* p = body.data();
    const char* end = p + body.size();
    const char* blockEnd = p;
    while (p < end && !builder.Full()) {
        // A record longer than a block: the next block is added to it.
        const char* from = std::max(blockEnd, p);
        blockEnd = from + std::min(static_cast<std::size_t>(end - from), kBlockBytes);
        p = builder.Parse(p, blockEnd, blockEnd == end);
        // The unparsed tail of the slice is a cut-off record; beyond 16 MB the read fails.
        if (static_cast<std::size_t>(blockEnd - p) > kMaxLineBytes) FailLongLine(fileName);
        // Progress is measured from the start of the text, byte order mark included.
        CheckProgress(progress, static_cast<std::uint64_t>(p - text.data()), text.size());
    }
    return builder.Finish(fileName);
}

TForeignTable ReadFile(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows, IProgress* progress)
{
    std::error_code error;
    const std::filesystem::path path(fileName);
    // A directory gets the same message as a file that cannot be opened.
    if (std::filesystem::is_directory(path, error)) throw Exception("Cannot open file \"" + fileName + "\"");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) throw Exception("Cannot open file \"" + fileName + "\"");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // An unknown size counts as 0: progress then has no total and TTableBuilder reserves few rows.
    const std::uint64_t total = error ? 0 : static_cast<std::uint64_t>(size);
    CheckProgress(progress, 0, total);

    // One block and, at most, a line cut off at its end.
    const std::size_t capacity = kBlockBytes + kMaxLineBytes + kBlockBytes;
    // One byte more than the file lets the first fill reach the end of file by itself: a
    // 1,000-byte file gets a 1,001-byte buffer, and after 1,000 bytes the next fread returns 0, so
    // Parse sees atEof in one pass.
    std::size_t bufferSize = total == 0 ? kBlockBytes : static_cast<std::size_t>(std::min<std::uint64_t>(total + 1, capacity));
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    std::size_t have = 0;
    std::uint64_t done = 0;
    bool atEof = false;
    const auto fill = [&] {
        // When less than a block is free, the buffer doubles, or grows to hold at least one more
        // block, never beyond capacity; the held bytes are copied over.
        if (bufferSize - have < kBlockBytes && bufferSize < capacity) {
            const std::size_t grown = std::min(capacity, std::max(bufferSize * 2, have + kBlockBytes));
            std::unique_ptr<char[]> bigger(new char[grown]);
            std::memcpy(bigger.get(), buffer.get(), have);
            buffer = std::move(bigger);
            bufferSize = grown;
        }
        // Reads until the buffer is full, the file ends or at least one block is held.
        while (have < bufferSize && !atEof) {
            const std::size_t n = std::fread(buffer.get() + have, 1, std::min(kBlockBytes, bufferSize - have), file.get());
            if (n == 0) {
                if (std::ferror(file.get())) throw Exception("Error reading file \"" + fileName + "\"");
                atEof = true;
            }
            have += n;
            done += n;
            if (have >= kBlockBytes) break;
        }
    };
    fill();
    // UTF-16 is recognised on the first bytes, before any UTF-8 mark is looked for.
    if (IsUtf16(std::string_view(buffer.get(), have))) {
        // Converted whole: such files are small, and UTF-8 is what the rows are read in.
        std::string bytes(buffer.get(), have);
        buffer.reset();
        // The rest of the file is read in 64 KB chunks after the bytes already held.
        for (char chunk[65536]; !atEof;) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
            if (n == 0 && std::ferror(file.get())) throw Exception("Error reading file \"" + fileName + "\"");
            atEof = n == 0;
            bytes.append(chunk, n);
        }
        return ReadText(bytes, options, maxRows, progress, fileName);
    }
    std::size_t start = 0;
    if (have >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0) start = 3;
    const std::string_view body(buffer.get() + start, have - start);
    // A file holding only a UTF-8 byte order mark counts as empty as well.
    if (body.empty() && atEof) Fail(fileName, "is empty");
    bool sampleIsWhole = false;
    const std::string_view sample = SampleOf(body, atEof, sampleIsWhole);
    const TLayout layout = DetectLayout(sample, sampleIsWhole, options, fileName);
    // The file size, not the sample, sets the row estimate.
    TTableBuilder builder(layout, maxRows, static_cast<std::size_t>(total), fileName);
    for (;;) {
        const char* from = buffer.get() + start;
        const char* end = buffer.get() + have;
        const char* p = builder.Parse(from, end, atEof);
        // Progress counts bytes read minus the unparsed tail.
        CheckProgress(progress, done - static_cast<std::uint64_t>(end - p), total);
        // With atEof passed to Parse the last record counts as complete, so nothing is left over.
        if (atEof || builder.Full()) break;
        const auto rest = static_cast<std::size_t>(end - p);
        // The tail is the start of one record; moved to the front, the next fill appends to it.
        if (rest > kMaxLineBytes) FailLongLine(fileName);
        std::memmove(buffer.get(), p, rest);
        have = rest;
        start = 0;
        fill();
    }
    return builder.Finish(fileName);
}

}  // namespace

TForeignTable ReadDelimitedText(const std::string& text, const TForeignReadOptions& options, std::size_t maxRows, IProgress* progress)
{
    // Only bad_alloc becomes a message here; other exceptions pass to the caller.
    try {
        return ReadText(text, options, maxRows, progress, "");
    } catch (const std::bad_alloc&) {
        Fail("", "is too large to read into memory");
    }
}

TForeignTable ReadDelimitedFile(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows, IProgress* progress)
{
    // As in ReadDelimitedText, with the file's name in the message.
    try {
        return ReadFile(fileName, options, maxRows, progress);
    } catch (const std::bad_alloc&) {
        Fail(fileName, "is too large to read into memory");
    }
}

}  // namespace kelvix
