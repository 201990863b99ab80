#pragma once
// The logic of the acquisition file manager ("Kavel File Manager"): after a
// text acquisition file is loaded it renames, offsets, rescales or deletes
// the known columns, tags them for modelling and appends new columns, with
// the table and options kept in the per-user store as named settings. The
// window only shows and edits a TKsdTranscriber.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvix {

class ISectionedStore;
class TGridData;

// A row of the table of original columns: the column's name in a text
// acquisition file and its name by resonance frequency.
struct TKsdOriginalColumn {
    std::string Name;
    std::string AltName;
};

// The 14 rows: time, F and D of four groups, then the two temperatures.
const std::vector<TKsdOriginalColumn>& KsdOriginalColumns();
inline constexpr std::size_t kKsdOriginalColumnCount = 14;

struct TKsdOldColumnRow {
    bool Delete = false;
    std::string NewName;
    bool Offset = true;  // subtract the first value
    std::string Scale = "1";
    std::string Width;
    std::string Format;  // "Fixed", "Exponent", "General"
    std::string Digits;

    bool operator==(const TKsdOldColumnRow&) const = default;
};

struct TKsdNewColumnRow {
    std::string Name;
    std::string Width;
    std::string Format;
    std::string Digits;

    bool operator==(const TKsdNewColumnRow&) const = default;
};

struct TKsdTranscriberSettings {
    bool ChangeKsdColumns = true;
    bool ForceFrequencyDependence = false;
    bool CreateNewColumns = false;
    // Autoplot options; kept with the settings, not used by the transcription.
    bool Autoplot = false;
    bool SeperateFDPlots = false;
    bool OnePlotPerRes = false;
    bool PlotActTemp = false;
    double ResFreq = 5.0;                      // MHz
    std::vector<TKsdOldColumnRow> OldColumns;  // one per original column
    std::vector<TKsdNewColumnRow> NewColumns;

    bool operator==(const TKsdTranscriberSettings&) const = default;
};

// The table shown when no setting was ever stored, from the user's column
// defaults.
TKsdTranscriberSettings KsdBuiltInSettings();

// "Software\Kardal\Kelvix\KsdTranscriber\" and its numbered settings keys.
std::string KsdTranscriberKey();
std::string KsdTranscriberSettingKey(std::int32_t Index);
// False (and Settings unchanged) when the setting was never stored.
bool ReadKsdTranscriberSettings(const ISectionedStore& Store, std::int32_t Index, TKsdTranscriberSettings& Settings);
void WriteKsdTranscriberSettings(ISectionedStore& Store, std::int32_t Index, const TKsdTranscriberSettings& Settings);

// The transcription on a document loaded from a text acquisition file.
void TranscribeKsdColumns(TGridData& Data, const TKsdTranscriberSettings& Settings);

class TKsdTranscriber {
public:
    // Setting 0 ("Default") plus five named ones.
    static constexpr std::int32_t kSettingCount = 6;

    // Shows setting 0, or the built-in table when it was never stored.
    TKsdTranscriber(TGridData& Data, ISectionedStore& Store);

    std::string Caption() const;

    TKsdTranscriberSettings& Settings() { return FSettings; }
    const TKsdTranscriberSettings& Settings() const { return FSettings; }
    // The shown setting differs from what was loaded or last saved.
    bool IsChanged() const { return !(FSettings == FLoadedSettings); }

    // The resonance-frequency edit. A text that is not a number shows
    // "<text> is not a valid number!" and keeps the value.
    std::string ResFreqText() const;
    bool SetResFreqText(const std::string& Text);

    // The new-columns table.
    void AddNewColumn();
    void DeleteNewColumn(std::size_t Index);

    // "Default", then the five names.
    const std::vector<std::string>& SettingNames() const { return FSettingNames; }
    std::int32_t SettingIndex() const { return FSettingIndex; }
    // Leaving a changed setting asks whether to save it first.
    void SelectSetting(std::int32_t Index);
    // Settings other than "Default" can be renamed; the name is stored at once.
    bool RenameSetting(std::int32_t Index, const std::string& Name);
    // Stores the shown table and options as the selected setting.
    void SaveSetting();

    // Stores the table as setting 0 (after asking to save a changed named
    // setting) and transcribes the document.
    void Ok();

private:
    void LoadSetting(std::int32_t Index);

    TGridData& FData;
    ISectionedStore& FStore;
    std::vector<std::string> FSettingNames;
    std::int32_t FSettingIndex = 0;
    TKsdTranscriberSettings FSettings;
    TKsdTranscriberSettings FLoadedSettings;
};

}  // namespace kelvix
