/*
 * Keeps the settings of a plot of the older kind and turns them into and out of key=value lines
 * through the generic settings overrides. Adding through the setters keeps each column list free
 * of repeats and marks a change only when something differs. Reading fills the fields directly, in
 * file order. The window and the data interface are only pointed to; the window writes the chart's
 * companion file beside the settings file after a file write.
 */
#include "plot/data/PlotSettings.h"

#include <algorithm>
#include <cctype>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "plot/data/LegacyPlotForm.h"

namespace kelvix {

namespace {

// Room reserved in each list; the lists still grow past it.
constexpr std::size_t kInitialListCapacity = 20;

std::string UpperCase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Only digits and minus signs count as a number; anything else, and a
// number that does not convert, reads as 0.
std::int32_t LineValue(const std::string& Value)
{
    if (Value.empty()) return 0;
    // Example: "12" gives 12, while "3.5" and "7x" give 0; "--" passes this check but does not
    // convert, so it also gives 0.
    if (!std::all_of(Value.begin(), Value.end(), [](unsigned char c) { return std::isdigit(c) != 0 || c == '-'; })) return 0;
    std::int32_t n = 0;
    return TryStrToInt(Value, n) ? n : 0;
}

void AppendList(std::vector<std::string>& Lines, const char* Key, const TPlotSettings::TIndexList& List)
{
    // Keys are numbered from 1: the list {4, 2} under YColumnDeltaIndexes gives
    // YColumnDeltaIndexes1=4 and YColumnDeltaIndexes2=2.
    for (std::size_t i = 0; i < List.size(); ++i) Lines.push_back(Key + std::to_string(i + 1) + "=" + std::to_string(List[i]));
}

}  // namespace

TLegacyPlotHooks& LegacyPlotHooks()
{
    // One instance for the whole program, made on the first call.
    static TLegacyPlotHooks hooks;
    return hooks;
}

std::string PlotKindCaption(std::int32_t nPlotType)
{
    switch (nPlotType) {
        case kLinePlot:
            return "Line plot";
        case kScatterPlot:
            return "Scatter plot";
        case kDoubleYPlot:
            return "Double Y plot";
        case k3DPlot:
            return "3D plot";
        default:
            return {};
    }
}

std::string PlotPropertiesFileName(const std::string& SettingsFileName)
{
    if (SettingsFileName.empty()) return "Unknown.kpp";
    // Example: "plot" has no extension and becomes "plot.kpp", while "plot.kps" has its extension
    // replaced and also becomes "plot.kpp".
    if (ExtractFileExt(SettingsFileName).size() < 2) return SettingsFileName + ".kpp";
    return ChangeFileExt(SettingsFileName, ".kpp");
}

TPlotSettings::TPlotSettings() : TGenericSettings(true)
{
    for (TIndexList* list : {&m_YColumnDeltaIndexes, &m_Y2ColumnDeltaIndexes, &m_YFitColumnDeltaIndexes, &m_Y2FitColumnDeltaIndexes}) {
        list->reserve(kInitialListCapacity);
    }
    // SetDefaults empties the lists just reserved, and clearing keeps their capacity.
    SetDefaults();
}

void TPlotSettings::SetDefaults()
{
    m_sPlotPropertiesFilename.clear();
    // Kind 0 is the line plot, and X column 0 means no X column.
    m_nPlotType = 0;
    m_nXColumnDeltaIndex = 0;
    ClearAllIndexLists();
}

bool TPlotSettings::Load(const std::string& sFilename, const std::string& sName, bool bTempFile, TFileDialog* OpenDialog)
{
    const bool ok = LoadSettings(sFilename, sName, bTempFile, OpenDialog);
    // The temporary chart companion sits beside the temporary settings copy.
    m_sPlotPropertiesFilename = bTempFile ? sFilename + ".~pp" : std::string();
    return ok;
}

bool TPlotSettings::Save(TFileDialog* SaveDialog)
{
    return SaveSettings(SaveDialog);
}
bool TPlotSettings::SaveAs(TFileDialog* SaveDialog)
{
    return SaveSettingsAs(SaveDialog);
}
bool TPlotSettings::Close(TFileDialog* SaveDialog, bool AskBeforeClose)
{
    return CloseSettings(SaveDialog, AskBeforeClose);
}

void TPlotSettings::SetPlotType(std::uint8_t nPlotType)
{
    if (m_nPlotType == nPlotType) return;
    m_nPlotType = nPlotType;
    SetChanged();
}

void TPlotSettings::SetXColumn(std::int32_t n)
{
    if (m_nXColumnDeltaIndex == n) return;
    m_nXColumnDeltaIndex = n;
    SetChanged();
}

bool TPlotSettings::AddToList(TIndexList& List, std::int32_t n)
{
    // Always true, whether or not n was added, and no changed flag is set.
    if (!IsInColumnList(n, List)) List.push_back(n);
    return true;
}

bool TPlotSettings::IsInColumnList(std::int32_t n, const TIndexList& List)
{
    return std::find(List.begin(), List.end(), n) != List.end();
}

void TPlotSettings::ClearAllIndexLists()
{
    // Clearing does not mark the settings changed by itself.
    m_YColumnDeltaIndexes.clear();
    m_Y2ColumnDeltaIndexes.clear();
    ClearFitIndexLists();
}

void TPlotSettings::ClearFitIndexLists()
{
    m_YFitColumnDeltaIndexes.clear();
    m_Y2FitColumnDeltaIndexes.clear();
}

std::string TPlotSettings::GetPlotPropertiesFileName() const
{
    // A name set explicitly, as for a temporary copy, wins over the one derived from m_sFilename.
    return m_sPlotPropertiesFilename.empty() ? PlotPropertiesFileName(m_sFilename) : m_sPlotPropertiesFilename;
}

bool TPlotSettings::WriteLines(std::vector<std::string>& Lines)
{
    // std::to_string promotes the byte, so the kind is written as a number, not as a character.
    Lines.push_back("PlotType=" + std::to_string(m_nPlotType));
    Lines.push_back("XColumnDeltaIndex=" + std::to_string(m_nXColumnDeltaIndex));
    AppendList(Lines, "YColumnDeltaIndexes", m_YColumnDeltaIndexes);
    AppendList(Lines, "Y2ColumnDeltaIndexes", m_Y2ColumnDeltaIndexes);
    AppendList(Lines, "YFitColumnDeltaIndexes", m_YFitColumnDeltaIndexes);
    AppendList(Lines, "Y2FitColumnDeltaIndexes", m_Y2FitColumnDeltaIndexes);
    return true;
}

void TPlotSettings::ReadLine(const std::string& Line)
{
    const std::size_t eq = Line.find('=');
    if (eq == std::string::npos) return;
    // Key and value are trimmed and the key is upper-cased, so "plottype = 2" reads like
    // "PlotType=2".
    const std::string key = UpperCase(TrimText(std::string_view(Line).substr(0, eq)));
    const std::int32_t value = LineValue(TrimText(std::string_view(Line).substr(eq + 1)));
    if (key == "PLOTTYPE") {
        // Checked before narrowing to a byte: 300 or -1 raises instead of wrapping.
        if (value < 0 || value > 255) throw ERangeError("Range check error");
        m_nPlotType = static_cast<std::uint8_t>(value);
    } else if (key == "XCOLUMNDELTAINDEX") {
        // None of these assignments marks the settings changed.
        m_nXColumnDeltaIndex = value;
    } else if (key.find("Y2FITCOLUMNDELTAINDEX") != std::string::npos) {
        // Reading keeps the file's order and repetitions.
        m_Y2FitColumnDeltaIndexes.push_back(value);
    } else if (key.find("Y2COLUMNDELTAINDEX") != std::string::npos) {
        m_Y2ColumnDeltaIndexes.push_back(value);
    } else if (key.find("YFITCOLUMNDELTAINDEX") != std::string::npos) {
        m_YFitColumnDeltaIndexes.push_back(value);
    } else if (key.find("YCOLUMNDELTAINDEX") != std::string::npos) {
        // Keys match by containment, so the running number and the plural ending written by
        // AppendList are ignored; "YColumnDeltaIndexes2=7" appends 7 at whatever point the line
        // comes.
        m_YColumnDeltaIndexes.push_back(value);
    }
}

bool TPlotSettings::AfterWrite(TStream* Stream)
{
    // Only a file write with a window attached writes the chart companion, and a stream write or
    // no window returns false. The name comes from m_sFilename here, not from any name set
    // explicitly.
    if (Stream != nullptr || m_Form == nullptr) return false;
    return m_Form->SaveChartToFile(PlotPropertiesFileName(m_sFilename));
}

}  // namespace kelvix
