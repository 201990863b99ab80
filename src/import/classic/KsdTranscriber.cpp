/*
 * Applies a table of edits to the columns of a document loaded from a text acquisition file, and
 * keeps that table with its options as numbered settings in a sectioned store.
 * TranscribeKsdColumns finds each of four groups by its F column, changes the time, F and D
 * columns around it and then the two temperature columns, appends new columns and updates the
 * document. Each setting lives under KsdTranscriberSettingKey(Index): options as plain values, one
 * subsection per original column named after that column, and NewCol1, NewCol2, ... for new
 * columns. TKsdTranscriber holds the shown setting next to a copy of what was loaded or saved, and
 * their difference drives its save prompts.
 */
#include "import/classic/KsdTranscriber.h"

#include <cmath>
#include <span>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/base/SectionedStore.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/columns/ValueFormat.h"
#include "core/document/GridData.h"

namespace kelvix {

namespace {

// Each group of the table has three rows, so the first twelve rows belong to the groups, and a
// fifth group in the file has no rows to apply.
constexpr std::size_t kGroupCount = 4;      // time, F and D rows of the table
// The two temperature rows follow the twelve group rows.
constexpr std::size_t kActualTempRow = 12;  // 0-based rows of the table
constexpr std::size_t kSetpointTempRow = 13;

std::string FormatName(TValueFormat Format)
{
    // Codes other than the two named ones all give "Exponent", so the name always maps back
    // through FormatFromName to some format.
    switch (ValueFormatToCode(Format)) {
        case 11:
            return "Fixed";
        case 13:
            return "General";
        default:
            return "Exponent";
    }
}

TValueFormat FormatFromName(const std::string& Name)
{
    // The comparison uses the column-name rule. Any other text, including an empty one, gives
    // General.
    if (SameColumnName(Name, "Fixed")) return TValueFormat::vfFixed;
    if (SameColumnName(Name, "Exponent")) return TValueFormat::vfExponent;
    return TValueFormat::vfGeneral;
}

std::int32_t StrToInt(const std::string& Text)
{
    std::int32_t value = 0;
    // A failed parse throws instead of returning a default, so a row with bad width or digits
    // stops the whole transcription step that is reading it.
    if (!TryStrToInt(Text, value)) throw Exception("'" + Text + "' is not a valid integer value");
    return value;
}

// The first row that holds a value, not row 1, so leading empty cells are skipped; a column with
// no value gives the empty marker.
double FirstValue(const TDataColumn& Column)
{
    for (std::int32_t row = 1; row <= Column.RowCount(); ++row) {
        if (Column.GetHasValue(row)) return Column.GetValueAsDouble(row);
    }
    return kEmptyValue;
}

// The F column of group k: by its frequency (overtone 2k - 1 of the
// resonance frequency) or by its name.
std::int32_t FindFrequencyColumn(const TDataColumns& Columns, std::int32_t k, const TKsdTranscriberSettings& Settings)
{
    // Only used without ForceFrequencyDependence; then the first column whose name contains "F:k"
    // anywhere is taken.
    const std::string byName = "F:" + std::to_string(k);
    for (std::int32_t col = 1; col <= Columns.ColCount(); ++col) {
        const std::string& name = Columns.GetName(col);
        if (Settings.ForceFrequencyDependence) {
            if (name.rfind("F:", 0) != 0) continue;
            const double v = FirstValue(*Columns.GetColumnByIndex(col));
            // ResFreq is in MHz. For example, with ResFreq 5 and a first value of 15000123 Hz, the
            // ratio is 3.0000246, which rounds to 3 = 2k - 1, so the column belongs to group 2. A
            // ResFreq of 0 makes the ratio infinite and matches nothing.
            const double ratio = v / Settings.ResFreq / 1E6;
            if (std::isfinite(ratio) && std::llround(ratio) == 2 * k - 1) return col;
        } else if (name.find(byName) != std::string::npos) {
            return col;
        }
    }
    // 0 means not found, because column indexes start at 1.
    return 0;
}

std::int32_t FindColumnContaining(const TDataColumns& Columns, const std::string& Part)
{
    for (std::int32_t col = 1; col <= Columns.ColCount(); ++col) {
        if (Columns.GetName(col).find(Part) != std::string::npos) return col;
    }
    return 0;
}

struct TColumnTags {
    double UnitFactor;  // of the file's values: 1E-6 for dissipations
    const char* Units;
    std::int32_t Xtal;
};

// Turns one column of the file into a modelling column: the values become (value - first) / scale,
// and scale and offset are kept in the file's units. For example, a time column in seconds with
// scale "60", offset on and first value 30 turns 90 s into 1, with scale 60 and offset 30. A D
// column with first value 0.5 keeps c = 1 but gets scale 1E-6 and offset 0.5E-6.
void ChangeColumn(TDataColumns& Columns, std::int32_t Col, const TKsdOldColumnRow& Row, const std::string& ModelingID,
                  const TColumnTags& Tags)
{
    // A deleted row is never parsed, so bad width, digits or scale in it cause no error.
    if (Row.Delete) {
        Columns.DeleteColumn(Col);
        return;
    }
    TDataColumn& column = *Columns.GetColumnByIndex(Col);
    // Everything that can fail is read first, so that a failing row leaves
    // its column as it was.
    const std::int32_t width = StrToInt(Row.Width);
    const std::int32_t digits = StrToInt(Row.Digits);
    const double c = LenientStrToFloat(Row.Scale);
    // Zero or a non-finite scale would divide every value into infinity or NaN.
    if (c == 0.0 || !std::isfinite(c)) throw Exception("Invalid scale " + Row.Scale);

    // A refused name was already reported by the column set.
    Columns.SetName(Col, Row.NewName);
    column.SetWidth(width);
    column.SetDigits(digits);
    column.SetValueFormat(FormatFromName(Row.Format));

    // The shift in the column's own units is its first value; the offset is
    // that value in the unit of the file (b / x is the first value).
    const double x = Tags.UnitFactor;
    double first = 0.0;
    if (Row.Offset) {
        // An empty column gives no shift, as if the offset were off.
        first = FirstValue(column);
        if (IsEmptyValue(first)) first = 0.0;
    }
    std::span<double> values = column.ValuesAsDouble();
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (!IsEmptyValue(values[i])) values[i] = (values[i] - first) / c;
    }
    // The values were changed in place through the span, so the column is marked changed by hand.
    column.MarkChanged();
    column.SetScale(x * c);
    column.SetOffset(x * first);
    column.SetXtal(Tags.Xtal);
    column.SetModelType(1);
    column.SetModelingID(ModelingID);
    column.SetUnits(Tags.Units);
}

// The table must hold exactly the 14 rows of KsdOriginalColumns, in that order.
void ChangeKsdColumns(TDataColumns& Columns, const TKsdTranscriberSettings& Settings)
{
    const std::vector<TKsdOldColumnRow>& rows = Settings.OldColumns;
    KX_ASSERT(rows.size() == kKsdOriginalColumnCount, "The table of original columns must have 14 rows");
    // Only four groups have rows in the table; a fifth group is left alone.
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(kGroupCount); ++k) {
        // Each group is looked up again after the earlier groups were changed, so the search runs
        // on the columns as they are now.
        const std::int32_t fCol = FindFrequencyColumn(Columns, k, Settings);
        if (fCol == 0) continue;
        // Group k uses rows 3(k-1) for time, +1 for F and +2 for D; for k = 3 that is rows 6, 7
        // and 8, with model IDs "D5", "F5" and "Time".
        const std::size_t group = 3 * (static_cast<std::size_t>(k) - 1);
        const std::string n = std::to_string(2 * k - 1);
        // From the right so that a deletion does not move the others.
        ChangeColumn(Columns, fCol + 1, rows[group + 2], "D" + n, {1E-6, "", 1});
        ChangeColumn(Columns, fCol, rows[group + 1], "F" + n, {1.0, "Hz", 1});
        ChangeColumn(Columns, fCol - 1, rows[group], "Time", {1.0, "s", 1});
    }
    // The temperature columns are found by part of their name; only the first match of each is
    // changed.
    if (const std::int32_t col = FindColumnContaining(Columns, "Actual Temp"); col != 0) {
        ChangeColumn(Columns, col, rows[kActualTempRow], "ActTemp", {1.0, "Celsius", 0});
    }
    if (const std::int32_t col = FindColumnContaining(Columns, "Setpoint"); col != 0) {
        ChangeColumn(Columns, col, rows[kSetpointTempRow], "SetTemp", {1.0, "Celsius", 0});
    }
}

void CreateNewColumns(TDataColumns& Columns, const std::vector<TKsdNewColumnRow>& NewColumns)
{
    // Width and digits are parsed before the column is added, so a bad row adds no column. The
    // exception still ends the loop, and earlier rows keep their columns.
    for (const TKsdNewColumnRow& row : NewColumns) {
        const std::int32_t width = StrToInt(row.Width);
        const std::int32_t digits = StrToInt(row.Digits);
        const std::string name = TrimText(row.Name);
        Columns.AddColumn();
        TDataColumn& column = *Columns.GetColumnByIndex(Columns.ColCount());
        // A name that is taken is refused with its message; the column keeps
        // its default name and the rest are still created.
        if (!name.empty()) Columns.SetName(Columns.ColCount(), name);
        column.SetWidth(width);
        column.SetDigits(digits);
        column.SetValueFormat(FormatFromName(row.Format));
    }
}

std::string OldColumnKey(std::int32_t Index, const std::string& Name)
{
    // Each original column's subsection is named after its name in the file, so its stored row
    // follows that column rather than its position.
    return KsdTranscriberSettingKey(Index) + Name + "\\";
}

std::string NewColumnKey(std::int32_t Index, std::size_t i)
{
    // New columns are numbered from 1 in the store.
    return KsdTranscriberSettingKey(Index) + "NewCol" + std::to_string(i) + "\\";
}

std::string DefaultSettingName(std::int32_t i)
{
    return "Setting " + std::to_string(i);
}

std::string SettingNameValue(std::int32_t i)
{
    return "SettingsName" + std::to_string(i);
}

}  // namespace

const std::vector<TKsdOriginalColumn>& KsdOriginalColumns()
{
    // The order must match the rows of KsdBuiltInSettings and the row indexes used by
    // ChangeKsdColumns.
    static const std::vector<TKsdOriginalColumn> columns{
        {"AcqTime:1 (s)", "AcqTime (5 MHz)"},
        {"F:1 (Hz)", "F (5 MHz)"},
        {"D:1 (1E-6)", "D (5 MHz)"},
        {"AcqTime:2 (s)", "AcqTime (15 MHz)"},
        {"F:2 (Hz)", "F (15 MHz)"},
        {"D:2 (1E-6)", "D (15 MHz)"},
        {"AcqTime:3 (s)", "AcqTime (25 MHz)"},
        {"F:3 (Hz)", "F (25 MHz)"},
        {"D:3 (1E-6)", "D (25 MHz)"},
        {"AcqTime:4 (s)", "AcqTime (35 MHz)"},
        {"F:4 (Hz)", "F (35 MHz)"},
        {"D:4 (1E-6)", "D (35 MHz)"},
        {"Actual Temperature (Celsius)", ""},
        {"Setpoint Temperature (Celsius)", ""},
    };
    return columns;
}

TKsdTranscriberSettings KsdBuiltInSettings()
{
    // Width, format and digits come from the user's column defaults at the time of the call.
    const TColumnDefaults defaults = ColumnDefaults();
    TKsdOldColumnRow plain;
    plain.Width = std::to_string(defaults.Width);
    plain.Format = FormatName(defaults.ValueFormat);
    plain.Digits = std::to_string(defaults.Digits);

    struct TRowDefault {
        const char* NewName;
        const char* Scale;
        bool Delete;
        bool Offset;
    };
    // A time scale of 60 turns seconds into minutes, and the F scales 3, 5 and 7 divide each
    // frequency by its overtone number. The later times and the setpoint are deleted by default,
    // and neither temperature is offset.
    static constexpr TRowDefault kRows[kKsdOriginalColumnCount] = {
        {"Time (min)", "60", false, true},      {"F1 (Hz)", "1", false, true},       {"D1 (1E-6)", "1", false, true},
        {"Time3 (min)", "60", true, true},      {"F3/3 (Hz)", "3", false, true},     {"D3 (1E-6)", "1", false, true},
        {"Time5 (min)", "60", true, true},      {"F5/5 (Hz)", "5", false, true},     {"D5 (1E-6)", "1", false, true},
        {"Time7 (min)", "60", true, true},      {"F7/7 (Hz)", "7", false, true},     {"D7 (1E-6)", "1", false, true},
        {"Temperature (C)", "1", false, false}, {"Set Temp. (C)", "1", true, false},
    };
    TKsdTranscriberSettings settings;
    for (const TRowDefault& builtIn : kRows) {
        TKsdOldColumnRow row = plain;
        row.NewName = builtIn.NewName;
        row.Scale = builtIn.Scale;
        row.Delete = builtIn.Delete;
        row.Offset = builtIn.Offset;
        settings.OldColumns.push_back(row);
    }
    return settings;
}

std::string KsdTranscriberKey()
{
    return "Software\\Kardal\\Kelvix\\KsdTranscriber\\";
}

std::string KsdTranscriberSettingKey(std::int32_t Index)
{
    return KsdTranscriberKey() + std::to_string(Index) + "\\";
}

bool ReadKsdTranscriberSettings(const ISectionedStore& Store, std::int32_t Index, TKsdTranscriberSettings& Settings)
{
    const std::string key = KsdTranscriberSettingKey(Index);
    // The presence of this one value marks the setting as stored; anything missing after it falls
    // back to the built-in value.
    if (!Store.ValueExists(key, "ChangeKsdColumns")) return false;
    const TKsdTranscriberSettings defaults = KsdBuiltInSettings();
    // Everything is read into a copy so that Settings is only replaced once every read has
    // succeeded.
    TKsdTranscriberSettings s;
    s.ChangeKsdColumns = Store.ReadBool(key, "ChangeKsdColumns", defaults.ChangeKsdColumns);
    s.ForceFrequencyDependence = Store.ReadBool(key, "ForceFrequencyDependence", defaults.ForceFrequencyDependence);
    s.CreateNewColumns = Store.ReadBool(key, "CreateNewColumns", defaults.CreateNewColumns);
    s.Autoplot = Store.ReadBool(key, "Autoplot", defaults.Autoplot);
    s.SeperateFDPlots = Store.ReadBool(key, "SeperateFDPlots", defaults.SeperateFDPlots);
    s.OnePlotPerRes = Store.ReadBool(key, "OnePlotPerRes", defaults.OnePlotPerRes);
    s.PlotActTemp = Store.ReadBool(key, "PlotActTemp", defaults.PlotActTemp);
    s.ResFreq = Store.ReadFloat(key, "ResFreq", defaults.ResFreq);
    const std::vector<TKsdOriginalColumn>& originals = KsdOriginalColumns();
    for (std::size_t r = 0; r < originals.size(); ++r) {
        const std::string sub = OldColumnKey(Index, originals[r].Name);
        const TKsdOldColumnRow& d = defaults.OldColumns[r];
        TKsdOldColumnRow row;
        row.Delete = Store.ReadBool(sub, "Delete", d.Delete);
        row.Offset = Store.ReadBool(sub, "Offset", d.Offset);
        row.NewName = Store.ReadString(sub, "NewName", d.NewName);
        row.Scale = Store.ReadString(sub, "Scale", d.Scale);
        row.Width = Store.ReadString(sub, "Width", d.Width);
        row.Format = Store.ReadString(sub, "Format", d.Format);
        row.Digits = Store.ReadString(sub, "Digits", d.Digits);
        s.OldColumns.push_back(row);
    }
    const std::int32_t count = Store.ReadInteger(key, "NewColCount", 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string sub = NewColumnKey(Index, static_cast<std::size_t>(i));
        TKsdNewColumnRow row;
        // Missing fields of a new column become empty text, which CreateNewColumns rejects for
        // width and digits.
        row.Name = Store.ReadString(sub, "Name", "");
        row.Width = Store.ReadString(sub, "Width", "");
        row.Format = Store.ReadString(sub, "Format", "");
        row.Digits = Store.ReadString(sub, "Digits", "");
        s.NewColumns.push_back(row);
    }
    Settings = std::move(s);
    return true;
}

void WriteKsdTranscriberSettings(ISectionedStore& Store, std::int32_t Index, const TKsdTranscriberSettings& Settings)
{
    KX_ASSERT(Settings.OldColumns.size() == kKsdOriginalColumnCount, "The table of original columns must have 14 rows");
    const std::string key = KsdTranscriberSettingKey(Index);
    // The old count is read before it is overwritten, so the sections it covered can be erased
    // below; for example, 5 stored and 3 new erases NewCol4 and NewCol5.
    const std::int32_t oldCount = Store.ReadInteger(key, "NewColCount", 0);
    Store.WriteBool(key, "ChangeKsdColumns", Settings.ChangeKsdColumns);
    Store.WriteBool(key, "ForceFrequencyDependence", Settings.ForceFrequencyDependence);
    Store.WriteBool(key, "CreateNewColumns", Settings.CreateNewColumns);
    Store.WriteBool(key, "Autoplot", Settings.Autoplot);
    Store.WriteBool(key, "SeperateFDPlots", Settings.SeperateFDPlots);
    Store.WriteBool(key, "OnePlotPerRes", Settings.OnePlotPerRes);
    Store.WriteBool(key, "PlotActTemp", Settings.PlotActTemp);
    Store.WriteFloat(key, "ResFreq", Settings.ResFreq);
    Store.WriteInteger(key, "NewColCount", static_cast<std::int32_t>(Settings.NewColumns.size()));
    const std::vector<TKsdOriginalColumn>& originals = KsdOriginalColumns();
    for (std::size_t r = 0; r < originals.size(); ++r) {
        const std::string sub = OldColumnKey(Index, originals[r].Name);
        const TKsdOldColumnRow& row = Settings.OldColumns[r];
        Store.WriteBool(sub, "Delete", row.Delete);
        Store.WriteBool(sub, "Offset", row.Offset);
        Store.WriteString(sub, "NewName", row.NewName);
        Store.WriteString(sub, "Scale", row.Scale);
        Store.WriteString(sub, "Width", row.Width);
        Store.WriteString(sub, "Format", row.Format);
        Store.WriteString(sub, "Digits", row.Digits);
    }
    for (std::size_t i = 1; i <= Settings.NewColumns.size(); ++i) {
        const std::string sub = NewColumnKey(Index, i);
        const TKsdNewColumnRow& row = Settings.NewColumns[i - 1];
        Store.WriteString(sub, "Name", row.Name);
        Store.WriteString(sub, "Width", row.Width);
        Store.WriteString(sub, "Format", row.Format);
        Store.WriteString(sub, "Digits", row.Digits);
    }
    // Rows of a longer earlier table would otherwise linger.
    for (std::int32_t i = static_cast<std::int32_t>(Settings.NewColumns.size()) + 1; i <= oldCount; ++i) {
        Store.EraseSection(NewColumnKey(Index, static_cast<std::size_t>(i)));
    }
}

void TranscribeKsdColumns(TGridData& Data, const TKsdTranscriberSettings& Settings)
{
    TDataColumns& columns = Data.DataColumns();
    if (Settings.ChangeKsdColumns) {
        // A failing row stops the remaining changes but not the creation of new columns.
        try {
            ChangeKsdColumns(columns, Settings);
        } catch (const std::exception&) {
            // What was changed stays; the remaining columns are left alone.
            Prompts().Beep();
        }
    }
    if (Settings.CreateNewColumns) {
        try {
            // A failure here is ignored without a sound; the columns added before it stay.
            CreateNewColumns(columns, Settings.NewColumns);
        } catch (const std::exception&) {
        }
    }
    // Runs even when both steps are off or failed, so the document reflects whatever was changed.
    Data.Update();
}

TKsdTranscriber::TKsdTranscriber(TGridData& Data, ISectionedStore& Store) : FData(Data), FStore(Store)
{
    // Setting 0 is always named "Default" and its name is never read from or written to the store.
    FSettingNames.emplace_back("Default");
    for (std::int32_t i = 1; i < kSettingCount; ++i) {
        FSettingNames.push_back(FStore.ReadString(KsdTranscriberKey(), SettingNameValue(i), DefaultSettingName(i)));
    }
    LoadSetting(0);
}

std::string TKsdTranscriber::Caption() const
{
    return "KSD File Transcriber  - " + FData.GetName();
}

void TKsdTranscriber::LoadSetting(std::int32_t Index)
{
    FSettingIndex = Index;
    if (!ReadKsdTranscriberSettings(FStore, Index, FSettings)) FSettings = KsdBuiltInSettings();
    // The loaded copy is what IsChanged compares against, so a freshly loaded setting counts as
    // unchanged.
    FLoadedSettings = FSettings;
}

std::string TKsdTranscriber::ResFreqText() const
{
    return FloatToStr(FSettings.ResFreq);
}

bool TKsdTranscriber::SetResFreqText(const std::string& Text)
{
    double value = 0;
    // Non-finite values are refused as well, so the ratio in FindFrequencyColumn stays computable;
    // zero is still accepted.
    if (!TryLenientStrToFloat(Text, value) || !std::isfinite(value)) {
        Prompts().ShowError(Text + " is not a valid number!");
        return false;
    }
    FSettings.ResFreq = value;
    return true;
}

void TKsdTranscriber::AddNewColumn()
{
    const TColumnDefaults defaults = ColumnDefaults();
    // An empty name keeps the default column name when the column is created.
    FSettings.NewColumns.push_back({"", std::to_string(defaults.Width), FormatName(defaults.ValueFormat), std::to_string(defaults.Digits)});
}

void TKsdTranscriber::DeleteNewColumn(std::size_t Index)
{
    KX_ASSERT(Index < FSettings.NewColumns.size(), "New column index out of range");
    FSettings.NewColumns.erase(FSettings.NewColumns.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TKsdTranscriber::SelectSetting(std::int32_t Index)
{
    KX_ASSERT(Index >= 0 && Index < kSettingCount, "Setting index out of range");
    // Selecting the shown setting again neither prompts nor reloads, so unsaved edits stay.
    if (Index == FSettingIndex) return;
    // Declining the prompt drops the edits, because LoadSetting replaces FSettings.
    if (IsChanged() && Prompts().AskYesNo("Do you want to save current settings?") == TModalResult::Yes) SaveSetting();
    LoadSetting(Index);
}

bool TKsdTranscriber::RenameSetting(std::int32_t Index, const std::string& Name)
{
    KX_ASSERT(Index >= 0 && Index < kSettingCount, "Setting index out of range");
    // Setting 0 and blank names are refused, and nothing is stored.
    if (Index == 0 || TrimText(Name).empty()) return false;
    FSettingNames[static_cast<std::size_t>(Index)] = Name;
    FStore.WriteString(KsdTranscriberKey(), SettingNameValue(Index), Name);
    return true;
}

void TKsdTranscriber::SaveSetting()
{
    WriteKsdTranscriberSettings(FStore, FSettingIndex, FSettings);
    FLoadedSettings = FSettings;
}

void TKsdTranscriber::Ok()
{
    // For setting 0 there is no prompt, because the next line stores it anyway.
    if (IsChanged() && FSettingIndex != 0 && Prompts().AskYesNo("Do you want to save current settings?") == TModalResult::Yes) {
        SaveSetting();
    }
    // The table used is always stored as setting 0, so the next transcriber opens with it.
    WriteKsdTranscriberSettings(FStore, 0, FSettings);
    TranscribeKsdColumns(FData, FSettings);
}

}  // namespace kelvix
