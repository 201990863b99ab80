#pragma once
// The application settings: the one object of a program run that keeps the
// preferences, the recent-file lists, the stored formulas and the window
// rectangles in the per-user store, and owns the document set.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/formula/StoredFormulas.h"
#include "core/base/WindowHost.h"
#include "core/docset/DataConnections.h"
#include "core/settings/UserStore.h"

namespace kelvix {

// "\Software\Kardal\Kelvix\" in the store's spelling.
inline constexpr const char* kMainSettingsKey = "Software\\Kardal\\Kelvix";
inline constexpr std::int32_t kRecentListLength = 10;

class TMainSettings : public IStoredFormulas {
public:
    // The defaults, and the document set on the window host (which must
    // outlive the settings). Becomes the program's settings (MainSettings()).
    TMainSettings(IUserStore& Store, IWindowHost& Host);
    // Writes the preferences, the recent lists (without files that are gone)
    // and the window rectangles, then frees the document set.
    ~TMainSettings() override;
    TMainSettings(const TMainSettings&) = delete;
    TMainSettings& operator=(const TMainSettings&) = delete;

    // First run: when the key does not exist, writes the defaults.
    void CheckRegistry();
    // Reads every value; a value that is missing or of the wrong kind keeps
    // its default. Hands the preferences to the layers that use them.
    void Init();
    void SetMainForm(IWindowHost* MainForm) { m_MainForm = MainForm; }
    IWindowHost* MainForm() const { return m_MainForm; }

    TDataConnections& Connections() { return *m_Connections; }

    // ---- recent lists: newest first, at most 10, names compared without case
    // Only ".kpt" / ".kms" / ".kmd" names; other names are ignored.
    void InsertPlotTemplate(const std::string& FileName);
    void InsertModelSetting(const std::string& FileName);
    void InsertModelFitData(const std::string& FileName);
    // Drops the entries whose files are gone first.
    void InsertDataFile(const std::string& FileName);
    // Index 1 to 10; empty when there is no such entry.
    std::string GetPlotTemplate(std::int32_t nIndex) const { return Entry(m_sLastUsedPlotTemplates, nIndex); }
    std::string GetModelSetting(std::int32_t nIndex) const { return Entry(m_sLastUsedModelSettings, nIndex); }
    std::string GetModelFitData(std::int32_t nIndex) const { return Entry(m_sLastUsedModelFitData, nIndex); }
    std::string GetDataFile(std::int32_t nIndex) const { return Entry(m_sLastUsedDataFiles, nIndex); }
    std::string GetLastUsedPlotTemplate() const { return GetPlotTemplate(1); }

    // ---- stored formulas
    std::string GetFormula(std::int32_t Index) const override;
    // Stores it and writes it at once.
    void UpdateFormula(std::int32_t Index, const std::string& Formula) override;
    bool FormulaAutoUpdatesPlots() const override { return FFormulaAutoUpdatePlots; }
    // Stores the flag; writes it when the key exists.
    void SetFormulaAutoUpdatesPlots(bool Value) override;

    // Writes the preference values (and hands them on).
    void UpdateMiscSettings();
    void UpdateFormProperties();

    // ---- preferences, read by the other parts of the program
    std::int32_t m_nDefaultColumnValueFormat = 13;  // 11 fixed, 12 exponent, 13 general
    std::int32_t m_nDefaultColumnWidth = 110;
    std::int32_t m_nDefaultColumnDigits = 9;
    std::int32_t FDefaultKavel401TimeFormat = 0;  // 0 s, 1 min, 2 h
    bool FDefaultUseTimeFormatOnXAxis = true;
    bool FDefaultUseColNameAsAxisTitle = true;
    bool FDoNotAutoScaleKavel401Files = false;
    bool FSplitKavel401Files = true;
    bool FAskBeforeSplitKavel401File = true;
    bool FLastUsedModelSettingsAsDefault = true;
    bool FAutoCalculateFnDStdDev = true;
    bool FDiscardNordaPrimeData = true;
    bool FHaveWeAskedAboutWebUpdate = false;
    bool FAutomaticWebUpdate = true;
    bool FAutomaticallyEmailBugReport = false;
    bool FOkToIncludeScreenShotInBugReport = true;
    bool FAlwaysAskForPlotSave = true;
    std::string FDecimalSeparator;  // as written at the first run

    TWindowRect m_FormGridProperties{1, 1, 650, 299};
    TWindowRect m_FormPlotProperties{1, 300, 650, 350};
    TWindowRect m_FormModelProperties{651, 1, 345, 513};

private:
    static std::string Entry(const std::vector<std::string>& List, std::int32_t nIndex);
    bool ReadString(const std::string& Name, std::string& Value) const;
    bool ReadInteger(const std::string& Name, std::int32_t& Value) const;
    bool ReadBool(const std::string& Name, bool& Value) const;
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, std::int32_t Value);
    void WriteBool(const std::string& Name, bool Value);
    void ReadRectangle(const std::string& Name, TWindowRect& Rect) const;
    void ReadRecentList(const std::string& Prefix, std::vector<std::string>& List, const char* RequiredExt) const;
    void WriteRecentList(const std::string& Prefix, std::vector<std::string>& List);
    void PublishPreferences() const;

    IUserStore& FStore;
    std::unique_ptr<TDataConnections> m_Connections;
    IWindowHost* m_MainForm = nullptr;
    std::vector<std::string> m_sLastUsedPlotTemplates;
    std::vector<std::string> m_sLastUsedModelSettings;
    std::vector<std::string> m_sLastUsedModelFitData;
    std::vector<std::string> m_sLastUsedDataFiles;
    std::vector<std::string> m_sFormulas;
    bool FFormulaAutoUpdatePlots = true;
};

// The settings of this program run; null before they are made and after.
TMainSettings* MainSettings();

// "left,top,width,height".
std::string WindowRectToText(const TWindowRect& Rect);
bool TextToWindowRect(const std::string& Text, TWindowRect& Rect);

}  // namespace kelvix
