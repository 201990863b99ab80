/*
 * Works out which naming scheme a loaded file's columns follow, then tags each column with a
 * sensor (Xtal), a modelling ID and a model type. ClassifyColumnNames looks at the file format
 * first and otherwise scans the names for the first one that matches a multi-sensor or classic
 * pattern. AssignColumnModelTypeInfo classifies twice, the second time starting after the deciding
 * column, and tags only if both results agree. It then runs the one tagging loop that fits the
 * scheme. The Tag* setters keep an existing modelling ID, model type or valid sensor, but the
 * acquisition and classic loops overwrite the sensor with 1.
 */
#include "core/columns/ColumnModelTags.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumns.h"

namespace kelvix {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Folds only ASCII a..z, so every other byte must match exactly; a name shorter than the prefix
// fails at once.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        char b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

bool IsDigit(char c, char low, char high) { return c >= low && c <= high; }

// "Time_n" with a sensor digit 1..4.
bool ParseSensorTimeName(std::string_view name, std::int32_t& sensor)
{
    // "Time_3" gives sensor 3, while "Time_5" and "Time_" fail; characters after the digit are not
    // checked, so "Time_3x" also passes.
    if (name.size() < 6 || !StartsWith(name, "Time_") || !IsDigit(name[5], '1', '4')) return false;
    sensor = name[5] - '0';
    return true;
}

bool IsMultiSensorName(std::string_view name)
{
    std::int32_t sensor = 0;
    std::int32_t overtone = 0;
    return ParseSensorColumnName(name, sensor, overtone) || ParseSensorTimeName(name, sensor);
}

bool IsClassicName(std::string_view name)
{
    if (StartsWith(name, "Time (min)")) return true;
    if (name.size() < 2 || !IsDigit(name[1], '1', '9')) return false;
    // Needs a digit 1..9 after F or D and the unit text anywhere after it: "F3/3 (Hz)" and "D5
    // (1E-6)" pass, "F0 (Hz)" fails.
    if (name[0] == 'F') return name.find("(Hz)", 2) != std::string_view::npos;
    if (name[0] == 'D') return name.find("(1E-6)", 2) != std::string_view::npos;
    return false;
}

// The guarded setters of the tagging: an ID already set and a model type
// other than 0 stay.
void TagModelingID(TDataColumn& c, const std::string& id)
{
    if (c.ModelingID().empty()) c.SetModelingID(id);
}

void TagModelType(TDataColumn& c, std::int32_t type)
{
    if (c.ModelType() == 0) c.SetModelType(type);
}

void TagSensor(TDataColumn& c, std::int32_t sensor)
{
    // The sensor is replaced only when the stored one lies outside 1..4, so 0 or 255 is
    // overwritten.
    if (c.Xtal() < 1 || c.Xtal() > 4) c.SetXtal(sensor);
}

void TagMultiSensor(TDataColumns& cols)
{
    for (std::int32_t i = 1; i <= cols.ColCount(); ++i) {
        TDataColumn& c = *cols.GetColumnByIndex(i);
        const std::string name = c.Name();
        std::int32_t sensor = 0;
        std::int32_t overtone = 0;
        if (ParseSensorColumnName(name, sensor, overtone)) {
            TagSensor(c, sensor);
            // The ID is the letter plus the two overtone characters: "F_2:03" gives "F03", and
            // "D_1:5" gives "D5".
            TagModelingID(c, name.substr(0, 1) + name.substr(4, 2));
            TagModelType(c, 1);
        } else if (ParseSensorTimeName(name, sensor)) {
            TagSensor(c, sensor);
            // A time column gets its ID only together with the first setting of its type, so a
            // column that already has a type keeps its ID as it is.
            if (c.ModelType() == 0) {
                c.SetModelType(1);
                TagModelingID(c, "Time");
            }
        } else if (StartsWithNoCase(name, "FIT ")) {
            // "FIT " is matched ignoring case, and the ID is up to three characters after it: "fit
            // F03x" gives "F03", while a name of just "FIT " gets an empty ID.
            TagModelType(c, 2);
            TagModelingID(c, name.substr(4, 3));
        }
    }
}

void TagAcquisitionText(TDataColumns& cols)
{
    for (std::int32_t i = 1; i <= cols.ColCount(); ++i) {
        TDataColumn& c = *cols.GetColumnByIndex(i);
        const std::string name = c.Name();
        if (StartsWith(name, "F:") || StartsWith(name, "D:")) {
            // Acquisition columns are all sensor 1, set without the guard of TagSensor.
            c.SetXtal(1);
            // The digit k maps to overtone 2k+1: "F:0" gives "F1" and "D:3" gives "D7"; a
            // non-digit third character leaves the ID untouched.
            if (name.size() > 2 && IsDigit(name[2], '0', '9')) TagModelingID(c, name.substr(0, 1) + std::to_string(2 * (name[2] - '0') + 1));
            TagModelType(c, 1);
        } else if (StartsWith(name, "AcqTime:")) {
            c.SetXtal(1);
            if (c.ModelType() == 0) {
                c.SetModelType(1);
                TagModelingID(c, "Time");
            }
        }
    }
}

void TagClassic(TDataColumns& cols)
{
    static const struct {
        const char* Name;
        const char* ID;
    } kNames[] = {
        {"F1 (Hz)", "F1"},   {"F3/3 (Hz)", "F3"}, {"F5/5 (Hz)", "F5"}, {"F7/7 (Hz)", "F7"},    {"D1 (1E-6)", "D1"},
        {"D3 (1E-6)", "D3"}, {"D5 (1E-6)", "D5"}, {"D7 (1E-6)", "D7"}, {"Time (min)", "Time"},
    };
    for (std::int32_t i = 1; i <= cols.ColCount(); ++i) {
        TDataColumn& c = *cols.GetColumnByIndex(i);
        for (const auto& entry : kNames) {
            // The match is exact and case-sensitive, so a name that IsClassicName accepts but the
            // table lacks, such as "F9 (Hz)", gets no tags.
            if (c.Name() != entry.Name) continue;
            c.SetXtal(1);
            TagModelingID(c, entry.ID);
            TagModelType(c, 1);
            break;
        }
    }
}

}  // namespace

TColumnNamingScheme ClassifyColumnNames(const TDataColumns& Columns, const TKFileFormat& FileFormat, std::int32_t StartCol,
                                        std::int32_t& DecidingCol)
{
    DecidingCol = 0;
    // Kavel data files are decided by format alone: version 1 gives the acquisition scheme at
    // StartCol on every call, so the second classification in AssignColumnModelTypeInfo always
    // agrees; other versions give none.
    if (FileFormat.FileType == TKFileType::kftKavelData) {
        if (FileFormat.Version != 1) return TColumnNamingScheme::cnsNone;
        DecidingCol = StartCol;
        return TColumnNamingScheme::cnsAcquisitionText;
    }
    for (std::int32_t i = std::max(StartCol, 1); i <= Columns.ColCount(); ++i) {
        const std::string& name = Columns.GetName(i);
        // Each column is tested for multi-sensor before classic, and the first column that matches
        // either pattern decides the scheme.
        if (IsMultiSensorName(name)) {
            DecidingCol = i;
            // The common-time variant needs column 1 to be named exactly "Time", whichever column
            // decided.
            return Columns.GetName(1) == "Time" ? TColumnNamingScheme::cnsMultiSensorCommonTime : TColumnNamingScheme::cnsMultiSensor;
        }
        if (IsClassicName(name)) {
            DecidingCol = i;
            return TColumnNamingScheme::cnsClassic;
        }
    }
    return TColumnNamingScheme::cnsNone;
}

void AssignColumnModelTypeInfo(TDataColumns& Columns, const TKFileFormat& FileFormat)
{
    std::int32_t deciding = 0;
    const TColumnNamingScheme scheme = ClassifyColumnNames(Columns, FileFormat, 1, deciding);
    if (scheme == TColumnNamingScheme::cnsNone) return;
    std::int32_t second = 0;
    // For "Time", "F_1:03", "D_1:03" the first scan decides at column 2 and the second at column
    // 3, both common-time, so tagging goes on. "F1 (Hz)" followed by "F_1:03" gives classic, then
    // multi-sensor, and nothing is tagged. A single matching column gives none.
    if (ClassifyColumnNames(Columns, FileFormat, deciding + 1, second) != scheme) return;
    switch (scheme) {
        case TColumnNamingScheme::cnsMultiSensorCommonTime: {
            TDataColumn& first = *Columns.GetColumnByIndex(1);
            TagModelingID(first, "Time");
            TagModelType(first, 1);
            // 255 is set only when no sensor 1..4 is stored.
            if (first.Xtal() < 1 || first.Xtal() > 4) first.SetXtal(255);
            // Column 1 passes through this loop unchanged, since "Time" matches none of its
            // patterns.
            TagMultiSensor(Columns);
            break;
        }
        case TColumnNamingScheme::cnsMultiSensor: TagMultiSensor(Columns); break;
        case TColumnNamingScheme::cnsAcquisitionText: TagAcquisitionText(Columns); break;
        case TColumnNamingScheme::cnsClassic: TagClassic(Columns); break;
        case TColumnNamingScheme::cnsNone: break;
    }
}

}  // namespace kelvix
