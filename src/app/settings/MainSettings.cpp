/*
 * Keeps the program's settings under one key of the per-user store and mirrors the
 * document-related ones into the document layer. The constructor loads the default formulas,
 * becomes the global instance, routes the document and document-set "recent file" hooks into the
 * recent lists, and publishes the default preferences. Init then overwrites each field whose
 * stored value reads back. Recent lists live in memory, newest first, and the destructor writes
 * them back together with the preferences and window rectangles in one store update.
 */
#include "app/settings/MainSettings.h"

#include <algorithm>
#include <filesystem>

#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/ColumnDefaults.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/DocumentServices.h"
#include "import/classic/KsdTranscriber.h"

namespace kelvix {

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so destroying an older instance leaves a newer one in place.
TMainSettings* GMainSettings = nullptr;

// The error_code overload does not throw; any error, a directory or a missing path all count as
// absent.
bool FileExists(const std::string& FileName)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(FileName, ec);
}

bool HasExtension(const std::string& FileName, const char* Ext)
{
    return SameText(ExtractFileExt(FileName), Ext);
}

// Newest first; a name already in the list moves to the front.
void InsertRecent(std::vector<std::string>& List, const std::string& FileName)
{
    // Example with List [a,b,c] and FileName "B": b is erased and "B" goes to the front, giving
    // [B,a,c] with the new spelling. A new name into a full list of 10 first trims it to 9, so the
    // list stays at 10.
    const auto same = std::find_if(List.begin(), List.end(), [&](const std::string& e) { return SameText(e, FileName); });
    if (same != List.end())
        List.erase(same);
    else if (List.size() >= static_cast<std::size_t>(kRecentListLength))
        List.resize(kRecentListLength - 1);
    List.insert(List.begin(), FileName);
}

void DropMissingFiles(std::vector<std::string>& List)
{
    // Touches the file system once per entry. Entries whose file is gone are removed in place.
    List.erase(std::remove_if(List.begin(), List.end(), [](const std::string& f) { return !FileExists(f); }), List.end());
}

// Maps the stored codes 11 (fixed) and 13 (general); 12 and any other code give the exponent
// format.
TValueFormat ColumnFormatOfCode(std::int32_t Code)
{
    if (Code == 11) return TValueFormat::vfFixed;
    if (Code == 13) return TValueFormat::vfGeneral;
    return TValueFormat::vfExponent;
}

}  // namespace

TMainSettings* MainSettings()
{
    return GMainSettings;
}

std::string WindowRectToText(const TWindowRect& Rect)
{
    // Example: {1,300,650,350} becomes "1,300,650,350".
    return std::to_string(Rect.Left) + "," + std::to_string(Rect.Top) + "," + std::to_string(Rect.Width) + "," +
           std::to_string(Rect.Height);
}

bool TextToWindowRect(const std::string& Text, TWindowRect& Rect)
{
    std::int32_t v[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth value runs to the end of the text, so anything after the third comma must
        // parse as the height.
        const std::size_t comma = i < 3 ? Text.find(',', start) : Text.size();
        // A missing comma makes find return npos, so text with fewer than four parts fails here.
        if (comma == std::string::npos || !TryStrToInt(Text.substr(start, comma - start), v[i])) return false;
        start = comma + 1;
    }
    // Rect is assigned only after all four parts parse, so a failed parse leaves the caller's
    // rectangle unchanged.
    Rect = TWindowRect{v[0], v[1], v[2], v[3]};
    return true;
}

TMainSettings::TMainSettings(IUserStore& Store, IWindowHost& Host) : FStore(Store), m_Connections(std::make_unique<TDataConnections>(Host))
{
    m_sFormulas.assign(kDefaultFormulas.begin(), kDefaultFormulas.end());
    GMainSettings = this;
    DocumentHooks().AddRecentDataFile = [this](const std::string& f) { InsertDataFile(f); };
    DocSetHooks().AddRecentModelDataFile = [this](const std::string& f) { InsertModelFitData(f); };
    DocSetHooks().AddRecentModelSettingsFile = [this](const std::string& f) { InsertModelSetting(f); };
    // Pushes the field defaults at once, so the document layer has values even before Init runs.
    PublishPreferences();
}

TMainSettings::~TMainSettings()
{
    {
        // The writes below share this update. UpdateMiscSettings and UpdateFormProperties open
        // their own nested updates inside it.
        TUserStoreUpdate update(FStore);
        UpdateMiscSettings();
        WriteRecentList("LastUsedPlotSetting", m_sLastUsedPlotTemplates);
        WriteRecentList("LastUsedModelSetting", m_sLastUsedModelSettings);
        WriteRecentList("LastUsedModelFitData", m_sLastUsedModelFitData);
        WriteRecentList("LastUsedDataFile", m_sLastUsedDataFiles);
        UpdateFormProperties();
    }
    // The hooks capture this, so they are cleared before the object goes away. Later recent-file
    // notices then reach nothing.
    DocumentHooks().AddRecentDataFile = nullptr;
    DocSetHooks().AddRecentModelDataFile = nullptr;
    DocSetHooks().AddRecentModelSettingsFile = nullptr;
    // The connections are freed while MainSettings() still returns this object.
    m_Connections.reset();
    if (GMainSettings == this) GMainSettings = nullptr;
}

// ---- store access: a read that fails keeps the caller's value ------------------

bool TMainSettings::ReadString(const std::string& Name, std::string& Value) const
{
    // Two different defaults tell a stored text from a missing one.
    const std::string a = FStore.ReadString(kMainSettingsKey, Name, std::string());
    // A stored text comes back the same under both defaults. A missing one yields "" and "\x01",
    // which differ.
    const std::string b = FStore.ReadString(kMainSettingsKey, Name, std::string(1, '\x01'));
    if (a != b) return false;
    Value = TrimText(a);
    return true;
}

bool TMainSettings::ReadInteger(const std::string& Name, std::int32_t& Value) const
{
    // Same trick for integers: only when the store falls back to its default do the defaults 0 and
    // 1 show through as different values.
    const std::int32_t a = FStore.ReadInteger(kMainSettingsKey, Name, 0);
    const std::int32_t b = FStore.ReadInteger(kMainSettingsKey, Name, 1);
    if (a != b) return false;
    Value = a;
    return true;
}

bool TMainSettings::ReadBool(const std::string& Name, bool& Value) const
{
    std::int32_t v = 0;
    if (!ReadInteger(Name, v)) return false;
    // Any nonzero stored integer, for example 2, reads as true.
    Value = v != 0;
    return true;
}

void TMainSettings::WriteString(const std::string& Name, const std::string& Value)
{
    FStore.WriteString(kMainSettingsKey, Name, Value);
}

void TMainSettings::WriteInteger(const std::string& Name, std::int32_t Value)
{
    FStore.WriteInteger(kMainSettingsKey, Name, Value);
}

void TMainSettings::WriteBool(const std::string& Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}

// ---- start ----------------------------------------------------------------------------

void TMainSettings::CheckRegistry()
{
    // Runs only when the whole section is absent. An existing section with missing values is left
    // as it is.
    if (FStore.SectionExists(kMainSettingsKey)) return;
    TUserStoreUpdate update(FStore);
    for (std::int32_t n = 1; n <= kRecentListLength; ++n) {
        const std::string i = std::to_string(n);
        WriteString("LastUsedPlotSetting" + i, "");
        WriteString("LastUsedModelSetting" + i, "");
        WriteString("LastUsedModelFitData" + i, "");
        WriteString("LastUsedDataFile" + i, "");
    }
    for (std::int32_t n = 1; n <= kStoredFormulaCount; ++n) WriteString("Formula" + std::to_string(n), "");
    for (std::int32_t n = 1; n <= kStoredFormulaCount; ++n) {
        // kDefaultFormulas must hold at least kStoredFormulaCount entries, since slot n takes
        // entry n-1.
        WriteString("Formula" + std::to_string(n), kDefaultFormulas[static_cast<std::size_t>(n - 1)]);
    }
    // These two flags are stored as the texts "1"/"0", not as integers like the other booleans.
    // Init reads them back as text.
    WriteString("Formula autoupdates plots", "1");
    WriteString("DecimalSeparator", std::string(1, UserLocale().DecimalSeparator()));
    WriteString("FormGridProperties", WindowRectToText(TWindowRect{1, 1, 650, 299}));
    WriteString("FormPlotProperties", WindowRectToText(TWindowRect{1, 300, 650, 350}));
    WriteString("FormModelProperties", WindowRectToText(TWindowRect{651, 1, 345, 513}));
    WriteString("AlwaysAskForPlotSave", "1");
    // Creates ten empty sections, for settings keys 0 through 9.
    for (std::int32_t n = 0; n <= 9; ++n) FStore.CreateSection(KsdTranscriberSettingKey(n));
}

void TMainSettings::ReadRectangle(const std::string& Name, TWindowRect& Rect) const
{
    std::string text;
    TWindowRect r;
    // The rectangle changes only when the value both reads back and parses.
    if (ReadString(Name, text) && TextToWindowRect(text, r)) Rect = r;
}

void TMainSettings::ReadRecentList(const std::string& Prefix, std::vector<std::string>& List, const char* RequiredExt) const
{
    List.clear();
    for (std::int32_t n = 1; n <= kRecentListLength; ++n) {
        std::string name;
        // Empty slots, failed reads and vanished files are skipped. Later entries move up, so if
        // slot 2 is gone, slot 3 becomes index 2. Duplicates are not merged here.
        if (!ReadString(Prefix + std::to_string(n), name) || name.empty() || !FileExists(name)) continue;
        if (RequiredExt != nullptr && !HasExtension(name, RequiredExt)) continue;
        List.push_back(name);
    }
}

void TMainSettings::Init()
{
    // Each read leaves its field at the default when the value is missing. The key spellings must
    // match those in UpdateMiscSettings.
    ReadInteger("DefaultColumnFormat", m_nDefaultColumnValueFormat);
    ReadInteger("DefaltColumnWidth", m_nDefaultColumnWidth);
    ReadInteger("DefaultColumnDigits", m_nDefaultColumnDigits);
    ReadInteger("DefaultKavel401TimeFormat", FDefaultKavel401TimeFormat);
    ReadBool("DefaultUseTimeFormatOnXAxis", FDefaultUseTimeFormatOnXAxis);
    ReadBool("DefaultUseColNameAsAxisTitle", FDefaultUseColNameAsAxisTitle);
    ReadBool("DoNotAutoScaleKavel401Files", FDoNotAutoScaleKavel401Files);
    ReadBool("SplitKavel401Files", FSplitKavel401Files);
    ReadBool("AskBeforeSplitKavel401File", FAskBeforeSplitKavel401File);
    ReadBool("LastUsedModelSettingsAsDefault", FLastUsedModelSettingsAsDefault);
    ReadBool("AutoCalculateFnDStdDev", FAutoCalculateFnDStdDev);
    ReadBool("DiscardNordaPrimeData", FDiscardNordaPrimeData);
    ReadBool("HaveWeAskedAboutWebUpdate", FHaveWeAskedAboutWebUpdate);
    ReadBool("AutomaticWebUpdate", FAutomaticWebUpdate);
    ReadBool("AutomaticallyEmailBugReport", FAutomaticallyEmailBugReport);
    ReadBool("OkToIncludeScreenShotInBugReport", FOkToIncludeScreenShotInBugReport);
    std::string text;
    // Only the exact text "1" gives true; "true" or "yes" give false.
    if (ReadString("Formula autoupdates plots", text)) FFormulaAutoUpdatePlots = text == "1";
    if (ReadString("AlwaysAskForPlotSave", text)) FAlwaysAskForPlotSave = text == "1";
    ReadString("DecimalSeparator", FDecimalSeparator);
    for (std::int32_t n = 1; n <= kStoredFormulaCount; ++n)
        ReadString("Formula" + std::to_string(n), m_sFormulas[static_cast<std::size_t>(n - 1)]);
    // Only the plot-template list is filtered by extension on reading; the others accept whatever
    // names were stored.
    ReadRecentList("LastUsedPlotSetting", m_sLastUsedPlotTemplates, ".kpt");
    ReadRecentList("LastUsedModelSetting", m_sLastUsedModelSettings, nullptr);
    ReadRecentList("LastUsedModelFitData", m_sLastUsedModelFitData, nullptr);
    ReadRecentList("LastUsedDataFile", m_sLastUsedDataFiles, nullptr);
    ReadRectangle("FormGridProperties", m_FormGridProperties);
    ReadRectangle("FormPlotProperties", m_FormPlotProperties);
    ReadRectangle("FormModelProperties", m_FormModelProperties);
    // Hands on the values just read, replacing the defaults the constructor published.
    PublishPreferences();
}

void TMainSettings::PublishPreferences() const
{
    // Only these five fields and the column defaults reach other layers. After changing them, call
    // this again, as UpdateMiscSettings does.
    TDocumentPreferences& prefs = DocumentPreferences();
    prefs.DefaultKavel401TimeFormat = FDefaultKavel401TimeFormat;
    prefs.DoNotAutoScaleKavel401Files = FDoNotAutoScaleKavel401Files;
    prefs.SplitKavel401Files = FSplitKavel401Files;
    prefs.AskBeforeSplitKavel401File = FAskBeforeSplitKavel401File;
    prefs.DiscardNordaPrimeData = FDiscardNordaPrimeData;
    TColumnDefaults columns;
    // The column defaults are built from scratch here, so any column-default field not set below
    // keeps TColumnDefaults' own default.
    columns.ValueFormat = ColumnFormatOfCode(m_nDefaultColumnValueFormat);
    columns.Digits = m_nDefaultColumnDigits;
    columns.Width = m_nDefaultColumnWidth;
    SetColumnDefaults(columns);
}

// ---- recent lists -------------------------------------------------------------------

std::string TMainSettings::Entry(const std::vector<std::string>& List, std::int32_t nIndex)
{
    // Indices are 1-based. Example: with three entries, index 4 or 0 gives an empty string.
    if (nIndex < 1 || nIndex > static_cast<std::int32_t>(List.size())) return {};
    return List[static_cast<std::size_t>(nIndex - 1)];
}

void TMainSettings::InsertPlotTemplate(const std::string& FileName)
{
    if (HasExtension(FileName, ".kpt")) InsertRecent(m_sLastUsedPlotTemplates, FileName);
}

void TMainSettings::InsertModelSetting(const std::string& FileName)
{
    if (HasExtension(FileName, ".kms")) InsertRecent(m_sLastUsedModelSettings, FileName);
}

void TMainSettings::InsertModelFitData(const std::string& FileName)
{
    if (HasExtension(FileName, ".kmd")) InsertRecent(m_sLastUsedModelFitData, FileName);
}

void TMainSettings::InsertDataFile(const std::string& FileName)
{
    // Pruning first means the cap of 10 counts only files that still exist. The new name itself is
    // not checked for existence or extension.
    DropMissingFiles(m_sLastUsedDataFiles);
    InsertRecent(m_sLastUsedDataFiles, FileName);
}

void TMainSettings::WriteRecentList(const std::string& Prefix, std::vector<std::string>& List)
{
    // Prunes the member list in place. It then writes all 10 slots, with empty text for unused
    // ones, so slots from an earlier longer list are cleared.
    DropMissingFiles(List);
    for (std::int32_t n = 1; n <= kRecentListLength; ++n) WriteString(Prefix + std::to_string(n), Entry(List, n));
}

// ---- formulas and preferences ------------------------------------------------------------

std::string TMainSettings::GetFormula(std::int32_t Index) const
{
    // Bounded by the vector's size, which comes from kDefaultFormulas, while UpdateFormula checks
    // against kStoredFormulaCount.
    if (Index < 1 || Index > static_cast<std::int32_t>(m_sFormulas.size())) return {};
    return m_sFormulas[static_cast<std::size_t>(Index - 1)];
}

void TMainSettings::UpdateFormula(std::int32_t Index, const std::string& Formula)
{
    if (Index < 1 || Index > kStoredFormulaCount) return;
    m_sFormulas[static_cast<std::size_t>(Index - 1)] = Formula;
    // Written immediately, outside any batched update.
    WriteString("Formula" + std::to_string(Index), Formula);
}

void TMainSettings::SetFormulaAutoUpdatesPlots(bool Value)
{
    FFormulaAutoUpdatePlots = Value;
    // Without the section, the flag lives only in memory for this run; neither UpdateMiscSettings
    // nor the destructor writes it.
    if (FStore.SectionExists(kMainSettingsKey)) WriteString("Formula autoupdates plots", Value ? "1" : "0");
}

void TMainSettings::UpdateMiscSettings()
{
    // FAlwaysAskForPlotSave, FDecimalSeparator and the formula flag are not written here.
    TUserStoreUpdate update(FStore);
    WriteInteger("DefaultColumnFormat", m_nDefaultColumnValueFormat);
    WriteInteger("DefaltColumnWidth", m_nDefaultColumnWidth);
    WriteInteger("DefaultColumnDigits", m_nDefaultColumnDigits);
    WriteInteger("DefaultKavel401TimeFormat", FDefaultKavel401TimeFormat);
    WriteBool("DefaultUseTimeFormatOnXAxis", FDefaultUseTimeFormatOnXAxis);
    WriteBool("DefaultUseColNameAsAxisTitle", FDefaultUseColNameAsAxisTitle);
    WriteBool("DoNotAutoScaleKavel401Files", FDoNotAutoScaleKavel401Files);
    WriteBool("SplitKavel401Files", FSplitKavel401Files);
    WriteBool("AskBeforeSplitKavel401File", FAskBeforeSplitKavel401File);
    WriteBool("LastUsedModelSettingsAsDefault", FLastUsedModelSettingsAsDefault);
    WriteBool("AutoCalculateFnDStdDev", FAutoCalculateFnDStdDev);
    WriteBool("DiscardNordaPrimeData", FDiscardNordaPrimeData);
    WriteBool("HaveWeAskedAboutWebUpdate", FHaveWeAskedAboutWebUpdate);
    WriteBool("AutomaticWebUpdate", FAutomaticWebUpdate);
    WriteBool("AutomaticallyEmailBugReport", FAutomaticallyEmailBugReport);
    WriteBool("OkToIncludeScreenShotInBugReport", FOkToIncludeScreenShotInBugReport);
    PublishPreferences();
}

void TMainSettings::UpdateFormProperties()
{
    // Stored as "left,top,width,height" text, which ReadRectangle parses back.
    TUserStoreUpdate update(FStore);
    WriteString("FormGridProperties", WindowRectToText(m_FormGridProperties));
    WriteString("FormPlotProperties", WindowRectToText(m_FormPlotProperties));
    WriteString("FormModelProperties", WindowRectToText(m_FormModelProperties));
}

}  // namespace kelvix
