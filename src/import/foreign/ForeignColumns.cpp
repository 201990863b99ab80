// Recognition of the columns of other instruments' exports and the data
// document built from them.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "import/foreign/ForeignCaption.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix {

namespace foreign {

namespace {

// Lowercases ASCII letters only; every other byte, including each byte of a UTF-8 sequence, passes
// through unchanged, so the delta and micro-sign byte patterns replaced later are still found.
std::string Lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The next search starts after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) s.replace(pos, from.size(), to);
    return s;
}

// These are the characters stripped from the ends of a caption or its parts; inside the text they
// stay.
bool IsSeparator(char c) { return c == ' ' || c == '_' || c == '-' || c == ':' || c == ',' || c == ';' || c == '.' || c == '\t'; }

// Trims only at the two ends, e.g. ": freq_3 ." becomes "freq_3".
std::string TrimSeparators(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsSeparator(s[b])) ++b;
    while (e > b && IsSeparator(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Squeezes each run of spaces into one and drops leading and trailing spaces; tabs are left as
// they are. Example: "  f  3 " gives "f 3".
std::string CollapseBlanks(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Splits a caption into a sensor number, a unit in trailing brackets, a delta flag, a
// divided-by-overtone flag and a base name. The steps run in a fixed order: the sensor marker is
// cut first so that brackets it leaves empty can be dropped, then the unit, then the delta prefix,
// then the division.
TCaption ParseCaption(const std::string& caption)
{
    TCaption result;
    // Greek capital and small delta (UTF-8) read as the word.
    std::string s = Lower(TrimText(caption));
    // The trailing space keeps "Δf" from running into the following word, so it becomes "delta f".
    s = ReplaceAll(ReplaceAll(s, "\xCE\x94", "delta "), "\xCE\xB4", "delta ");

    // Matches a marker word, one optional joiner (space, underscore, dot, hash or dash) and
    // digits, bounded on both sides by a non-alphanumeric character or an end. Example: "f3 (ch2)
    // [hz]" finds "ch2", giving sensor 2.
    static const std::regex kSensorMarker(R"((^|[^a-z0-9])(channel|sensor|crystal|xtal|qcm|ch|s)[ _.#-]?([0-9]+)(?=$|[^a-z0-9]))");
    std::smatch m;
    if (std::regex_search(s, m, kSensorMarker)) {
        result.Sensor = std::stoi(m[3].str());
        // Drops the marker and its digits but keeps the character before it (group 1). Trace: "f3
        // (ch2) [hz]" becomes "f3 () [hz]", and the next line leaves "f3  [hz]".
        s = m.prefix().str() + m[1].str() + m.suffix().str();
        s = ReplaceAll(ReplaceAll(s, "()", ""), "[]", "");
        s = ReplaceAll(ReplaceAll(s, "( )", ""), "[ ]", "");
    }
    s = TrimSeparators(s);

    const char close = s.empty() ? '\0' : s.back();
    // Only a last bracketed group counts as the unit, and it must be closed by the same kind of
    // bracket. Continuing the trace, Unit becomes "hz" and the text becomes "f3"; a closing
    // bracket with no opening one leaves the text whole.
    if (close == ']' || close == ')') {
        const std::size_t open = s.rfind(close == ']' ? '[' : '(');
        if (open != std::string::npos) {
            result.Unit = TrimText(s.substr(open + 1, s.size() - open - 2));
            s = TrimSeparators(s.substr(0, open));
        }
    }
    // RawBase keeps underscores, dashes and colons, which the program's own names such as "F_1:3"
    // need; Base is reduced further below.
    result.RawBase = s;

    // Underscores and dashes count as blanks from here on, so "Delta-F_3" becomes "delta f 3", and
    // then "f 3" once the delta prefix is taken off.
    std::string b = s;
    std::replace(b.begin(), b.end(), '_', ' ');
    std::replace(b.begin(), b.end(), '-', ' ');
    b = CollapseBlanks(b);
    if (b.rfind("delta", 0) == 0) {
        result.Delta = true;
        b = TrimSeparators(b.substr(5));
    }
    // "/n" or "/ n" marks values divided by the overtone and is removed: "f/n" leaves base "f".
    static const std::regex kDividedByN(R"(/ ?n\b)");
    // "f3/3" reads as overtone 3 divided by 3 and leaves "f3"; "f3/5" is not treated as divided
    // because the two numbers differ.
    static const std::regex kDividedByNumber(R"(^([a-z]+ ?)([0-9]+) ?/ ?([0-9]+)$)");
    if (std::regex_search(b, m, kDividedByN)) {
        result.Divided = true;
        b = CollapseBlanks(m.prefix().str() + " " + m.suffix().str());
    } else if (std::regex_match(b, m, kDividedByNumber) && m[2].str() == m[3].str()) {
        result.Divided = true;
        b = m[1].str() + m[2].str();
    }
    result.Base = TrimSeparators(b);
    // The program's own column names ("F_1:3", "D_1:3", as its exports
    // write them) hold the stored values: F per overtone, D in 1E-6.
    static const std::regex kOwnFD(R"(^([fd])_([0-9]+):([0-9]+)$)");
    if (std::regex_match(result.RawBase, m, kOwnFD)) {
        // Divided F makes BuildForeignDocument multiply the values by the overtone first; the
        // "1e-6" unit given to D stops them from being read as plain dissipation and scaled by
        // 1E6.
        if (m[1].str() == "f") result.Divided = true;
        else if (result.Unit.empty()) result.Unit = "1e-6";
    }
    return result;
}

// Lowercases, removes every space and rewrites the multiplication and micro signs before an exact
// lookup, so "× 10^-6" and "x10^-6" both match.
bool IsMicroUnit(const std::string& unit)
{
    std::string u = Lower(TrimText(unit));
    u.erase(std::remove(u.begin(), u.end(), ' '), u.end());
    u = ReplaceAll(u, "\xC3\x97", "x");  // multiplication sign
    u = ReplaceAll(u, "\xC2\xB5", "u");  // micro sign
    static const std::set<std::string> kMicro{"ppm", "1e-6", "e-6", "x1e-6", "*1e-6", "u", "10^-6", "x10^-6", "1e-06", "e-06", "x1e-06"};
    return kMicro.count(u) > 0;
}

// Gives the factor to Hz for "khz" and "mhz" (any case); every other text, including "hz" and an
// empty unit, gives 1.
double FrequencyUnitFactor(const std::string& unit)
{
    const std::string u = Lower(TrimText(unit));
    if (u == "khz") return 1E3;
    if (u == "mhz") return 1E6;
    return 1.0;
}

}  // namespace foreign

namespace {

using foreign::TCaption;

constexpr std::int32_t kMaxSensor = 99;
constexpr std::int32_t kMaxOvertone = 99;
// Above this a frequency is a resonance frequency, not a shift.
constexpr double kAbsoluteFrequencyHz = 1E5;
// Below this (and without a unit) a dissipation is in plain units.
constexpr double kPlainDissipation = 1E-2;

// Returns true and sets factor to the number of seconds per unit; returns false and leaves factor
// untouched for an unknown unit. An empty unit counts as seconds, and one trailing dot is dropped,
// so "Min." gives 60.
bool TimeUnitFactor(const std::string& unit, double& factor)
{
    std::string u = TrimText(unit);
    if (!u.empty() && u.back() == '.') u.pop_back();  // "sec.", "min."
    static const std::map<std::string, double> kUnits{
        {"", 1.0},        {"s", 1.0},        {"sec", 1.0},      {"secs", 1.0},     {"second", 1.0},    {"seconds", 1.0},
        {"min", 60.0},    {"mins", 60.0},    {"minute", 60.0},  {"minutes", 60.0}, {"h", 3600.0},      {"hr", 3600.0},
        {"hrs", 3600.0},  {"hour", 3600.0},  {"hours", 3600.0}, {"d", 86400.0},    {"day", 86400.0},   {"days", 86400.0},
        {"ms", 1E-3},
    };
    std::string lower;
    for (char c : u) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const auto it = kUnits.find(lower);
    if (it != kUnits.end()) {
        factor = it->second;
        return true;
    }
    // "2.5 s": a factor written out
    if (lower.size() > 2 && lower.substr(lower.size() - 2) == " s") {
        double value = 0;
        if (TryStrToFloat(TrimText(lower.substr(0, lower.size() - 2)), value, '.') && value > 0 && std::isfinite(value)) {
            factor = value;
            return true;
        }
    }
    return false;
}

// The lookup is exact and case-sensitive; the units passed here come from ParseCaption, which has
// already lowercased them. Spaces count, hence both "deg c" and "degc".
bool IsTemperatureUnit(const std::string& unit)
{
    static const std::set<std::string> kUnits{"\xC2\xB0" "c", "c", "celsius", "degc", "deg c", "\xC2\xB0" " c", "k", "kelvin", "\xC2\xB0" "f"};
    return kUnits.count(unit) > 0;
}

// Skips NaN cells; gives NaN for an empty column or one that holds only NaN.
double FirstValue(const TForeignColumn& column)
{
    for (double v : column.Values) {
        if (!std::isnan(v)) return v;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool HasNumbers(const TForeignColumn& column)
{
    return std::any_of(column.Values.begin(), column.Values.end(), [](double v) { return !std::isnan(v); });
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Names a column for messages: its caption in quotes, or "column 3" (counted from 1) when it has
// no caption.
std::string ColumnLabel(const TForeignTable& table, std::size_t index)
{
    const std::string& name = table.Columns[index].Name;
    return name.empty() ? "column " + std::to_string(index + 1) : Quoted(name);
}

// What one caption says on its own.
struct TGuess {
    // Role and sensor as the caption alone gives them; RecognizeForeignColumns later renumbers the
    // sensors and sets the overtones.
    TForeignColumnMap Map;
    std::int32_t Number = -1;  // F and D: the number in the caption
    bool Marked = false;       // the caption names a sensor
};

// Every role except Other and Skip belongs to a sensor: time, date, time of day, F, D and
// temperature.
bool IsSensorRole(TForeignRole role) { return role != TForeignRole::Other && role != TForeignRole::Skip; }

// Returns -1 when the text doesn't start with a number or the number overflows 32 bits; a -1 from
// a too-long digit string later sends the F and D columns into index numbering.
std::int32_t ToInt(const std::string& s)
{
    std::int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc{} ? v : -1;
}

// Text columns are skipped outright; for every other column the patterns are tried in order and
// the first match wins. The program's own names are checked on RawBase before the reduced Base. A
// plain "t" is a temperature only when its unit is a temperature unit and a time otherwise. A role
// that needs numbers is dropped if the cells aren't numeric.
TGuess GuessColumn(const TForeignColumn& column)
{
    TGuess g;
    g.Map.Role = TForeignRole::Other;
    if (column.Kind == TForeignCellKind::Text) {
        g.Map.Role = TForeignRole::Skip;
        return g;
    }
    const TCaption c = foreign::ParseCaption(column.Name);
    g.Marked = c.Sensor >= 0;
    std::smatch m;
    const std::string& b = c.Base;

    static const std::regex kOwnFD(R"(^([fd])_([0-9]+):([0-9]+)$)");
    static const std::regex kOwnTime(R"(^time_([0-9]+)$)");
    // An optional leading "d" stands for a difference, so "df3" and "d f 3" both give F with
    // number 3.
    static const std::regex kF(R"(^(d ?)?(f|freq|frequency|resonance frequency|res freq) ?([0-9]+)$)");
    static const std::regex kD(R"(^(d ?)?(d|diss|dissipation) ?([0-9]+)$)");
    // Example: "3rd harmonic dissipation" gives D with number 3; the role letter is the first
    // letter of the last word.
    static const std::regex kOrdinal(R"(^([0-9]+) ?(st|nd|rd|th)? ?(overtone |harmonic )?(f|freq|frequency|d|diss|dissipation)$)");
    static const std::regex kFundamental(R"(^(fundamental|fund) ?(f|freq|frequency|d|diss|dissipation)$)");
    static const std::regex kTime(R"(^(t|time|relative time|rel time|time relative|elapsed time|time elapsed|elapsed|experiment time|exp time|measurement time|run time)$)");
    static const std::regex kDate(R"(^(date|datetime|date time|date and time|date/time|timestamp|time stamp)$)");
    static const std::regex kTimeOfDay(R"(^(time of day|clock time|clock|time of the day)$)");
    static const std::regex kTemperature(R"(^(temp|temp\.|temperature|actual temperature|temperature actual|tact|t)$)");

    auto setFD = [&](char letter, std::int32_t number) {
        g.Map.Role = letter == 'f' ? TForeignRole::Frequency : TForeignRole::Dissipation;
        g.Number = number;
    };
    const std::string& raw = c.RawBase;
    // Example: "F_2:5" gives F with number 5 on sensor 2, marked so that it is renumbered along
    // with the other marked sensors.
    if (std::regex_match(raw, m, kOwnFD)) {
        setFD(m[1].str()[0], ToInt(m[3].str()));
        g.Map.Sensor = ToInt(m[2].str());
        g.Marked = true;
    } else if (std::regex_match(raw, m, kOwnTime) && column.Kind == TForeignCellKind::Number) {
        g.Map.Role = TForeignRole::Time;
        g.Map.Sensor = ToInt(m[1].str());
        g.Marked = true;
    } else if (std::regex_match(b, m, kF)) {
        setFD('f', ToInt(m[3].str()));
    } else if (std::regex_match(b, m, kD)) {
        setFD('d', ToInt(m[3].str()));
    } else if (std::regex_match(b, m, kOrdinal)) {
        setFD(m[4].str()[0], ToInt(m[1].str()));
    } else if (std::regex_match(b, m, kFundamental)) {
        setFD(m[2].str()[0], 1);
    } else if (b == "t" && IsTemperatureUnit(c.Unit)) {
        g.Map.Role = TForeignRole::Temperature;
    } else if (std::regex_match(b, kTime) || std::regex_match(b, kDate) || std::regex_match(b, kTimeOfDay)) {
        // Numeric cells become elapsed time only under a time name that isn't a date or clock
        // name, and only with a unit TimeUnitFactor knows: "Time [min]" gives factor 60, while
        // "Time [furlong]" stays Other.
        const bool dateName = std::regex_match(b, kDate);
        const bool todName = std::regex_match(b, kTimeOfDay);
        switch (column.Kind) {
            case TForeignCellKind::Date:
            case TForeignCellKind::DateTime: g.Map.Role = TForeignRole::Date; break;
            case TForeignCellKind::TimeOfDay: g.Map.Role = TForeignRole::TimeOfDay; break;
            case TForeignCellKind::Number:
                if (!dateName && !todName) {
                    double factor = 1.0;
                    if (TimeUnitFactor(c.Unit, factor)) {
                        g.Map.Role = TForeignRole::Time;
                        g.Map.TimeFactor = factor;
                    }
                }
                break;
            case TForeignCellKind::Text: break;
        }
    } else if (std::regex_match(b, kTemperature) && b != "t") {
        g.Map.Role = TForeignRole::Temperature;
    } else if (column.Kind == TForeignCellKind::DateTime) {
        g.Map.Role = TForeignRole::Date;
    }
    const bool numeric = g.Map.Role == TForeignRole::Frequency || g.Map.Role == TForeignRole::Dissipation ||
                         g.Map.Role == TForeignRole::Temperature || g.Map.Role == TForeignRole::Time;
    // A numeric role on date, time-of-day or text cells is reset to the default map.
    if (numeric && column.Kind != TForeignCellKind::Number) g.Map = TForeignColumnMap{};
    // The caption's sensor marker applies only to sensor roles; own names keep the sensor taken
    // from the name, since the marker pattern finds none in them.
    if (IsSensorRole(g.Map.Role) && c.Sensor >= 0) g.Map.Sensor = c.Sensor;
    // Overtone or sensor numbers above 99 discard the guess; a Number of -1 passes this check.
    if (g.Number > kMaxOvertone || g.Map.Sensor > kMaxSensor) g.Map = TForeignColumnMap{};
    return g;
}

// Overtones of one sensor's F and D columns numbered by a running index.
void NumberIndexedColumns(const TForeignTable& table, std::vector<TGuess>& guesses, const std::vector<std::size_t>& members)
{
    // F and D are split and each sorted by their running index.
    std::vector<std::size_t> fs;
    std::vector<std::size_t> ds;
    for (std::size_t i : members) (guesses[i].Map.Role == TForeignRole::Frequency ? fs : ds).push_back(i);
    auto byIndex = [&](std::size_t a, std::size_t b) { return guesses[a].Number < guesses[b].Number; };
    std::sort(fs.begin(), fs.end(), byIndex);
    std::sort(ds.begin(), ds.end(), byIndex);

    std::map<std::int32_t, std::int32_t> overtoneOfIndex;
    // Only when every F column starts above 1E5 in magnitude are the overtones worked out from the
    // values.
    const bool absolute = !fs.empty() && std::all_of(fs.begin(), fs.end(), [&](std::size_t i) {
        const double f = FirstValue(table.Columns[i]);
        return !std::isnan(f) && std::fabs(f) > kAbsoluteFrequencyHz;
    });
    if (absolute) {
        double fundamental = std::numeric_limits<double>::infinity();
        for (std::size_t i : fs) fundamental = std::min(fundamental, std::fabs(FirstValue(table.Columns[i])));
        std::set<std::int32_t> seen;
        for (std::size_t i : fs) {
            const double ratio = std::fabs(FirstValue(table.Columns[i])) / fundamental;
            // The ratio is capped before rounding so a huge ratio can't overflow the cast; 1000 is
            // still above 99 and is refused. Example: 5E6, 15.0E6 and 25.1E6 give ratios 1, 3 and
            // 5.02, so overtones 1, 3 and 5.
            const auto n = static_cast<std::int32_t>(std::lround(std::min(ratio, 1000.0)));
            if (n % 2 == 0 || n > kMaxOvertone || !seen.insert(n).second) {
                std::string names;
                for (std::size_t k : fs) names += (names.empty() ? "" : ", ") + ColumnLabel(table, k);
                throw Exception("The overtones of the frequency columns " + names +
                                " cannot be told from their values (each must be an odd multiple of the lowest)");
            }
            overtoneOfIndex[guesses[i].Number] = n;
        }
    } else {
        // Shifts carry no overtone: numbered 1, 3, 5, ... in index order.
        std::int32_t rank = 0;
        for (std::size_t i : fs) overtoneOfIndex[guesses[i].Number] = 2 * rank++ + 1;
    }
    for (std::size_t i : fs) guesses[i].Map.Overtone = overtoneOfIndex[guesses[i].Number];
    std::int32_t rank = 0;
    for (std::size_t i : ds) {
        const auto it = overtoneOfIndex.find(guesses[i].Number);
        // A D column takes the overtone of the F column with the same index, otherwise 2·rank+1
        // from its own position. Example: F indices 0 and 1 give 1 and 3; D indices 0, 1 and 2
        // give 1, 3 and 5.
        guesses[i].Map.Overtone = it != overtoneOfIndex.end() ? it->second : 2 * rank + 1;
        ++rank;
    }
}

// Writes a factor back as a unit TimeUnitFactor reads: 60, 3600 and 86400 get names, and any other
// factor is written in its shortest form plus " s", e.g. 2.5 becomes "2.5 s". Callers leave out a
// factor of 1.
std::string TimeUnitText(double factor)
{
    if (factor == 60.0) return "min";
    if (factor == 3600.0) return "h";
    if (factor == 86400.0) return "d";
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, factor);
    return std::string(buffer, r.ptr) + " s";
}

}  // namespace

// ---- recognition -------------------------------------------------------------

std::vector<TForeignColumnMap> RecognizeForeignColumns(const TForeignTable& table)
{
    // Each column is first guessed alone; the passes below then work across columns.
    std::vector<TGuess> guesses;
    guesses.reserve(table.Columns.size());
    for (const TForeignColumn& column : table.Columns) guesses.push_back(GuessColumn(column));

    // Sensors by their markers, numbered 1..k in order ("ch0", "ch1" give 1, 2).
    std::set<std::int32_t> marked;
    for (const TGuess& g : guesses) {
        if (IsSensorRole(g.Map.Role) && g.Marked) marked.insert(g.Map.Sensor);
    }
    std::map<std::int32_t, std::int32_t> compact;
    // The size is read before the insertion, so the lowest marked number gets 1; sensors 0 and 1
    // become 1 and 2.
    for (std::int32_t s : marked) compact.emplace(s, static_cast<std::int32_t>(compact.size()) + 1);
    for (TGuess& g : guesses) {
        if (!IsSensorRole(g.Map.Role)) continue;
        // Every sensor-role column without a marker goes to sensor 1, together with the first
        // marked sensor.
        g.Map.Sensor = g.Marked ? compact[g.Map.Sensor] : 1;
    }

    // F and D by overtone number, unless a sensor's numbers are running
    // indices ("Frequency_0", "Frequency_1", ...: 0 or an even number).
    std::map<std::int32_t, std::vector<std::size_t>> fdBySensor;
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        const TForeignRole role = guesses[i].Map.Role;
        if (role == TForeignRole::Frequency || role == TForeignRole::Dissipation) fdBySensor[guesses[i].Map.Sensor].push_back(i);
    }
    for (const auto& [sensor, members] : fdBySensor) {
        const bool indexed = std::any_of(members.begin(), members.end(), [&](std::size_t i) {
            // A number of 0 or less (including -1 from a failed parse) or any even number marks
            // the whole sensor as indexed; otherwise "F3" and "D3" keep 3 as their overtone.
            return guesses[i].Number <= 0 || guesses[i].Number % 2 == 0;
        });
        if (indexed) {
            NumberIndexedColumns(table, guesses, members);
        } else {
            for (std::size_t i : members) guesses[i].Map.Overtone = guesses[i].Number;
        }
    }

    // One time and one temperature per sensor: an explicit time wins over
    // dates, the first of several stays, the others are kept as plain columns.
    std::set<std::int32_t> timed;
    for (const TGuess& g : guesses) {
        if (g.Map.Role == TForeignRole::Time) timed.insert(g.Map.Sensor);
    }
    std::set<std::pair<TForeignRole, std::int32_t>> taken;
    for (TGuess& g : guesses) {
        const TForeignRole role = g.Map.Role;
        // A date or time of day on a sensor that has an explicit time is set to Skip, not kept as
        // a plain column.
        if ((role == TForeignRole::Date || role == TForeignRole::TimeOfDay) && timed.count(g.Map.Sensor) > 0) {
            g.Map = TForeignColumnMap{TForeignRole::Skip};
            continue;
        }
        if (role == TForeignRole::Time || role == TForeignRole::Date || role == TForeignRole::TimeOfDay || role == TForeignRole::Temperature) {
            // A second column with the same role on the same sensor is reset to the default map; a
            // date and a time of day on one sensor both stay, since ClockSeconds combines them.
            if (!taken.insert({role, g.Map.Sensor}).second) g.Map = TForeignColumnMap{};
        }
    }

    std::vector<TForeignColumnMap> mapping;
    mapping.reserve(guesses.size());
    for (const TGuess& g : guesses) mapping.push_back(g.Map);
    return mapping;
}

// ---- map texts ----------------------------------------------------------------

std::string ForeignMapText(const TForeignColumnMap& map)
{
    const std::string prefix = map.Sensor != 1 ? "S" + std::to_string(map.Sensor) + ":" : "";
    switch (map.Role) {
        case TForeignRole::Other: return "Other";
        case TForeignRole::Skip: return "Skip";
        case TForeignRole::Time: return prefix + (map.TimeFactor == 1.0 ? "Time" : "Time [" + TimeUnitText(map.TimeFactor) + "]");
        case TForeignRole::Date: return prefix + "Date";
        case TForeignRole::TimeOfDay: return prefix + "Time of day";
        case TForeignRole::Frequency: return prefix + "F" + std::to_string(map.Overtone);
        case TForeignRole::Dissipation: return prefix + "D" + std::to_string(map.Overtone);
        case TForeignRole::Temperature: return prefix + "Temperature";
    }
    return "Other";
}

// Reads a role text with ASCII case folded: an optional "S<n>:" prefix (1 to 99), then a role.
// Other and Skip refuse a prefix, F and D need an odd overtone from 1 to 99, and Time takes a
// bracketed unit. map is written only on success; fields the text doesn't set come from a
// default-constructed map, not from the old value of map.
bool ParseForeignMapText(const std::string& text, TForeignColumnMap& map)
{
    std::string s;
    for (char c : TrimText(text)) s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::smatch m;
    TForeignColumnMap result;
    static const std::regex kSensor(R"(^s ?([0-9]{1,3}) ?: ?(.*)$)");
    bool hasSensor = false;
    if (std::regex_match(s, m, kSensor)) {
        result.Sensor = ToInt(m[1].str());
        if (result.Sensor < 1 || result.Sensor > kMaxSensor) return false;
        s = m[2].str();
        hasSensor = true;
    }
    // Example: "s2: t (min)" gives sensor 2 and a Time role with factor 60; "time" alone passes an
    // empty unit, which is read as seconds.
    static const std::regex kTime(R"(^(time|t) ?(?:[\[(] ?([^\])]*?) ?[\])])?$)");
    static const std::regex kFD(R"(^([fd]) ?([0-9]{1,3})$)");
    if (s == "other" || s == "skip") {
        if (hasSensor) return false;
        result.Role = s == "other" ? TForeignRole::Other : TForeignRole::Skip;
    } else if (s == "date") {
        result.Role = TForeignRole::Date;
    } else if (s == "time of day") {
        result.Role = TForeignRole::TimeOfDay;
    } else if (s == "temperature" || s == "temp") {
        result.Role = TForeignRole::Temperature;
    } else if (std::regex_match(s, m, kTime)) {
        result.Role = TForeignRole::Time;
        if (!TimeUnitFactor(m[2].str(), result.TimeFactor)) return false;
    } else if (std::regex_match(s, m, kFD)) {
        result.Role = m[1].str() == "f" ? TForeignRole::Frequency : TForeignRole::Dissipation;
        result.Overtone = ToInt(m[2].str());
        if (result.Overtone < 1 || result.Overtone > kMaxOvertone || result.Overtone % 2 == 0) return false;
    } else {
        return false;
    }
    map = result;
    return true;
}

// ---- the mapping with overrides, checked ------------------------------------------------

std::vector<TForeignColumnMap> ResolveForeignMapping(const TForeignTable& table, const TForeignImportOptions& options)
{
    // An empty Mapping in the options means the recognized one; a supplied mapping must still have
    // one entry per column.
    std::vector<TForeignColumnMap> mapping = options.Mapping.empty() ? RecognizeForeignColumns(table) : options.Mapping;
    if (mapping.size() != table.Columns.size()) {
        throw Exception("The column mapping has " + std::to_string(mapping.size()) + " entries for a file of " +
                        std::to_string(table.Columns.size()) + " columns");
    }
    for (const auto& [column, text] : options.MapOverrides) {
        const std::string key = TrimText(column);
        std::size_t index = table.Columns.size();
        // The first column whose name SameColumnName accepts is taken.
        for (std::size_t i = 0; i < table.Columns.size() && index == table.Columns.size(); ++i) {
            if (SameColumnName(table.Columns[i].Name, key)) index = i;
        }
        std::int32_t number = 0;
        // Only when no name matches is an all-digit key read as a column position counted from 1,
        // so "3" means the third column unless some column is named "3".
        if (index == table.Columns.size() && !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            ReadPlainInteger(key, number) && number >= 1 && static_cast<std::size_t>(number) <= table.Columns.size()) {
            index = static_cast<std::size_t>(number) - 1;
        }
        if (index == table.Columns.size()) throw Exception("The file has no column " + Quoted(key));
        // Writes into the mapping entry only when the text parses.
        if (!ParseForeignMapText(text, mapping[index])) {
            throw Exception(Quoted(TrimText(text)) + " is not a column role (use Time, F3, D3, S2:F3, Temperature, Other or Skip)");
        }
    }

    bool anyNumbers = false;
    bool anyFD = false;
    bool anyTime = false;
    std::map<std::string, std::size_t> owner;
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        const TForeignColumnMap& map = mapping[i];
        // A column counts toward "any numbers" unless it is skipped, so a plain Other column with
        // numbers is enough.
        if (map.Role != TForeignRole::Skip && HasNumbers(table.Columns[i])) anyNumbers = true;
        if (!IsSensorRole(map.Role)) continue;
        if (map.Sensor < 1 || map.Sensor > kMaxSensor) {
            throw Exception("Column " + ColumnLabel(table, i) + " names sensor " + std::to_string(map.Sensor) + " (use 1 to 99)");
        }
        if (map.Role == TForeignRole::Frequency || map.Role == TForeignRole::Dissipation) {
            if (map.Overtone < 1 || map.Overtone > kMaxOvertone || map.Overtone % 2 == 0) {
                throw Exception("Column " + ColumnLabel(table, i) + " names overtone " + std::to_string(map.Overtone) +
                                " (overtones are odd: 1, 3, 5, ...)");
            }
            anyFD = true;
        }
        if (map.Role == TForeignRole::Time || map.Role == TForeignRole::Date || map.Role == TForeignRole::TimeOfDay) anyTime = true;
        if (map.Role == TForeignRole::Time && !(map.TimeFactor > 0 && std::isfinite(map.TimeFactor))) {
            throw Exception("Column " + ColumnLabel(table, i) + " has no usable time unit");
        }
        // A sensor may have several temperatures; BuildForeignDocument numbers them, so they are
        // exempt from the duplicate check.
        if (map.Role == TForeignRole::Temperature) continue;
        TForeignColumnMap key = map;
        // The time factor is cleared in the key so that "Time" and "Time [min]" on one sensor
        // still collide. Overrides can bring duplicates back after recognition removed them, so
        // two columns both mapped "S2:F3" are refused here.
        key.TimeFactor = 1.0;
        const std::string role = ForeignMapText(key);
        const auto [it, fresh] = owner.emplace(role, i);
        if (!fresh) {
            throw Exception("The columns " + ColumnLabel(table, it->second) + " and " + ColumnLabel(table, i) + " are both " + role);
        }
    }
    if (!anyNumbers) throw Exception("The file holds no numbers to import");
    // Any time, date or time of day on any sensor is enough for F and D, because
    // BuildForeignDocument shares the first sensor's time.
    if (anyFD && !anyTime) throw Exception("The file has no time column (map one as Time, or a Date and a Time of day)");
    return mapping;
}

// ---- the document ----------------------------------------------------------------

namespace {

using TValues = std::vector<double>;

TDataColumn& AppendColumn(TDataColumns& columns)
{
    columns.AddColumn();
    // The new column is fetched at index ColCount(), the count after it was added.
    return *columns.GetColumnByIndex(columns.ColCount());
}

// Converts straight into the column: a copy of a million-row column first
// would cost as much again in fresh memory.
template <class TConvert>
void FillConverted(TDataColumn& column, const TValues& values, TConvert Convert)
{
    // Row r is written to slot r + 1 of the column's storage; rows past the end of the storage are
    // dropped. MarkChanged is needed because the values are written through the span, not by a
    // setter.
    const std::span<double> target = column.ValuesAsDouble();
    for (std::size_t r = 0; r < values.size() && r + 1 < target.size(); ++r) target[r + 1] = Convert(values[r]);
    column.MarkChanged();
}

void Fill(TDataColumn& column, const TValues& values)
{
    FillConverted(column, values, [](double v) { return v; });
}

void Tag(TDataColumn& column, const std::string& name, const std::string& units, const std::string& modelingID, std::int32_t xtal)
{
    column.SetName(name);
    column.SetUnits(units);
    column.SetModelingID(modelingID);
    // Each tagged column gets model type 1; AppendTemperatures sets extra temperatures back to 0.
    column.SetModelType(1);
    column.SetXtal(xtal);
}

double First(const TValues& values)
{
    for (double v : values) {
        if (!std::isnan(v)) return v;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Seconds since the first row from a date (or date-time) and a time of
// day; a time of day alone runs on past midnight.
TValues ClockSeconds(const TForeignColumn* date, const TForeignColumn* timeOfDay, std::size_t rows)
{
    // Rows that have no value stay NaN, and the result is made relative to the first non-NaN row;
    // if every row is NaN, every result is NaN.
    TValues seconds(rows, std::numeric_limits<double>::quiet_NaN());
    // A date-time column already holds the time of day, so a time-of-day column is added only to a
    // pure date or when no date is given.
    const bool addTime = timeOfDay != nullptr && (date == nullptr || date->Kind != TForeignCellKind::DateTime);
    double dayCarry = 0;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t r = 0; r < rows; ++r) {
        double v = date != nullptr ? date->Values[r] : 0.0;
        if (addTime) {
            double t = timeOfDay->Values[r];
            if (date == nullptr && !std::isnan(t)) {
                // Without a date, a clock time more than 12 h below the previous one starts a new
                // day. Example: 86340 (23:59) followed by 60 (00:01) adds 86400, giving 86460, 120
                // s later. NaN rows don't update previous, so a gap doesn't hide the rollover.
                if (!std::isnan(previous) && t + dayCarry < previous - 43200.0) dayCarry += 86400.0;
                t += dayCarry;
                previous = t;
            }
            v += t;
        }
        seconds[r] = v;
    }
    const double start = First(seconds);
    for (double& v : seconds) v -= start;
    return seconds;
}

// The first temperature of a sensor (or the common one) is the one the
// models read; further ones are numbered.
void AppendTemperatures(TDataColumns& columns, const TForeignTable& table, const std::vector<std::size_t>& sources, const std::string& name,
                        std::int32_t xtal)
{
    for (std::size_t k = 0; k < sources.size(); ++k) {
        TDataColumn& column = AppendColumn(columns);
        // The units are always "Celsius" whatever the caption says; the first column gets
        // "ActTemp", and further ones get " (2)", " (3)" and so on and no modeling ID.
        Tag(column, k == 0 ? name : name + " (" + std::to_string(k + 1) + ")", "Celsius", k == 0 ? "ActTemp" : "", xtal);
        if (k > 0) column.SetModelType(0);
        Fill(column, table.Columns[sources[k]].Values);
    }
}

struct TSensorColumns {
    // Column indexes per sensor; F and D are keyed by overtone, so iterating over them runs in
    // ascending overtone.
    std::optional<std::size_t> Time, Date, TimeOfDay;
    std::map<std::int32_t, std::size_t> F, D;
    std::vector<std::size_t> Temperatures;
};

}  // namespace

// Groups the mapped columns by sensor, builds one time per emitted crystal, and appends for each
// crystal its Time, then F and D by ascending overtone, then its own temperatures. A single shared
// temperature, and then the Other columns, come after all crystals.
void BuildForeignDocument(TGridData& document, const TForeignTable& table, const std::vector<TForeignColumnMap>& mapping)
{
    if (mapping.size() != table.Columns.size()) throw Exception("The column mapping does not fit the file's columns");
    const std::size_t rows = table.RowCount;
    TDataColumns& columns = document.DataColumns();
    // The row count is set before any column is appended.
    columns.SetRowCount(static_cast<std::int32_t>(rows));

    // Sensors 1..k in order of the numbers the mapping gives them.
    std::map<std::int32_t, TSensorColumns> sensors;
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        const TForeignColumnMap& map = mapping[i];
        if (!IsSensorRole(map.Role)) continue;
        TSensorColumns& s = sensors[map.Sensor];
        switch (map.Role) {
            // value_or keeps the first column seen for a role; the same holds for emplace on F and
            // D.
            case TForeignRole::Time: s.Time = s.Time.value_or(i); break;
            case TForeignRole::Date: s.Date = s.Date.value_or(i); break;
            case TForeignRole::TimeOfDay: s.TimeOfDay = s.TimeOfDay.value_or(i); break;
            case TForeignRole::Frequency: s.F.emplace(map.Overtone, i); break;
            case TForeignRole::Dissipation: s.D.emplace(map.Overtone, i); break;
            case TForeignRole::Temperature: s.Temperatures.push_back(i); break;
            case TForeignRole::Other:
            case TForeignRole::Skip: break;
        }
    }
    std::size_t temperatureSensors = 0;
    // More than one sensor with temperatures gives per-crystal "Tact_n" columns; exactly one gives
    // a single common "Tact" column with crystal 255.
    for (const auto& [number, s] : sensors) temperatureSensors += s.Temperatures.empty() ? 0 : 1;

    auto timeOf = [&](const TSensorColumns& s) -> std::optional<TValues> {
        if (s.Time) {
            const TForeignColumn& column = table.Columns[*s.Time];
            TValues values(column.Values.begin(), column.Values.end());
            // An explicit time is scaled into seconds (2.5 min gives 150 s) but, unlike clock
            // times, is not shifted to start at zero.
            for (double& v : values) v *= mapping[*s.Time].TimeFactor;
            return values;
        }
        if (s.Date || s.TimeOfDay) {
            return ClockSeconds(s.Date ? &table.Columns[*s.Date] : nullptr, s.TimeOfDay ? &table.Columns[*s.TimeOfDay] : nullptr, rows);
        }
        return std::nullopt;
    };
    // A sensor without a time of its own takes the first sensor's that has one.
    std::optional<TValues> commonTime;
    for (const auto& [number, s] : sensors) {
        // The first sensor in ascending number that has any time supplies commonTime; once it is
        // set, timeOf is not called again.
        if (!commonTime) commonTime = timeOf(s);
    }

    const bool anyMeasured = std::any_of(sensors.begin(), sensors.end(), [](const auto& s) { return !s.second.F.empty() || !s.second.D.empty(); });
    std::int32_t xtal = 0;
    for (const auto& [number, s] : sensors) {
        const bool measured = !s.F.empty() || !s.D.empty();
        const bool hasTime = s.Time || s.Date || s.TimeOfDay;
        const bool ownTemperature = temperatureSensors > 1 && !s.Temperatures.empty();
        // A sensor of its own only with measurements (or a temperature of
        // its own); a time alone serves the others, a lone temperature
        // is common and placed after the sensors.
        if (!measured && !ownTemperature && (anyMeasured || !hasTime)) continue;
        // Crystals are numbered 1, 2, ... over the sensors actually emitted, so they can differ
        // from the mapping's sensor numbers.
        ++xtal;
        const std::string sx = std::to_string(xtal);
        std::optional<TValues> time = timeOf(s);
        if (!time) time = commonTime;
        if (time) {
            TDataColumn& column = AppendColumn(columns);
            Tag(column, "Time_" + sx, "s", "Time", xtal);
            Fill(column, *time);
        }
        std::set<std::int32_t> overtones;
        for (const auto& [n, i] : s.F) overtones.insert(n);
        for (const auto& [n, i] : s.D) overtones.insert(n);
        for (std::int32_t n : overtones) {
            const std::string nx = std::to_string(n);
            const auto divisor = static_cast<double>(n);
            if (const auto it = s.F.find(n); it != s.F.end()) {
                const TForeignColumn& source = table.Columns[it->second];
                const TCaption caption = foreign::ParseCaption(source.Name);
                const double unit = foreign::FrequencyUnitFactor(caption.Unit);
                // Example: "F3" with a first value of 15,000,000 is absolute, so that value
                // becomes the origin; 14,999,700 is stored as (−300)/3 = −100, with scale 3 and
                // offset 15E6. A divided caption in kHz multiplies by 1000·n before dividing by n.
                // A delta caption is never absolute.
                const double factor = caption.Divided ? unit * divisor : unit;
                const double f0 = First(source.Values) * factor;
                const bool absolute = !caption.Delta && std::fabs(f0) > kAbsoluteFrequencyHz;
                const double origin = absolute ? f0 : 0.0;
                TDataColumn& column = AppendColumn(columns);
                Tag(column, "F_" + sx + ":" + nx, "Hz", "F" + nx, xtal);
                FillConverted(column, source.Values, [=](double v) { return (v * factor - origin) / divisor; });
                column.SetScale(divisor);
                column.SetOffset(absolute ? f0 : 0.0);
            }
            if (const auto it = s.D.find(n); it != s.D.end()) {
                const TForeignColumn& source = table.Columns[it->second];
                const TCaption caption = foreign::ParseCaption(source.Name);
                const TValues& d = source.Values;
                bool absolute = false;
                double factor = 1.0;
                // Without a unit, and with every value below 0.01 in magnitude, D is plain
                // dissipation: it is scaled to units of 1E-6 and, unless the caption says delta,
                // shifted by its first value. Example: 2.0E-5 and then 2.3E-5 become 0 and 3, with
                // offset 2E-5. Any unit, or larger values, leaves D as it stands.
                if (caption.Unit.empty() && std::all_of(d.begin(), d.end(), [](double v) { return std::isnan(v) || std::fabs(v) < kPlainDissipation; })) {
                    factor = 1E6;
                    absolute = !caption.Delta;
                }
                absolute = absolute && !std::isnan(First(d));
                const double d0 = absolute ? First(d) * factor : 0.0;
                TDataColumn& column = AppendColumn(columns);
                Tag(column, "D_" + sx + ":" + nx, "u", "D" + nx, xtal);
                FillConverted(column, d, [=](double v) { return v * factor - d0; });
                column.SetScale(1E-6);
                column.SetOffset(d0 * 1E-6);
            }
        }
        // Per-crystal temperatures only when several sensors have them; otherwise they are
        // appended once below.
        if (temperatureSensors > 1) AppendTemperatures(columns, table, s.Temperatures, "Tact_" + sx, xtal);
    }
    if (temperatureSensors == 1) {
        // Exactly one sensor has temperatures here, so they are appended once, after all crystals.
        for (const auto& [number, s] : sensors) AppendTemperatures(columns, table, s.Temperatures, "Tact", 255);
    }

    // Everything else under its caption; a taken name gets a number.
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        // Only Other columns are copied here; Skip columns are dropped.
        if (mapping[i].Role != TForeignRole::Other) continue;
        TDataColumn& column = AppendColumn(columns);
        const std::string caption = TrimText(table.Columns[i].Name);
        if (!caption.empty()) {
            std::string name = caption;
            // GetColumnIndex is treated as 0 when no column has the name; a taken name tries "
            // (2)", " (3)" and so on until one is free. A column with an empty caption is left
            // unnamed.
            for (int k = 2; columns.GetColumnIndex(name) != 0; ++k) name = caption + " (" + std::to_string(k) + ")";
            column.SetName(name);
        }
        Fill(column, table.Columns[i].Values);
    }
}

}  // namespace kelvix
