#pragma once
// What a plot of the older kind shows: its kind, the X column and the
// lists of Y, Y2 and fit columns, by column number; kept as "key=value"
// lines (".kps") with the chart's appearance in a companion file (".kpp").

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/GenericSettings.h"

namespace kelvix {

class ILegacyPlotForm;
class TPlotDataInterface;

// Plot kinds (a byte) and their captions.
inline constexpr std::uint8_t kLinePlot = 0;
inline constexpr std::uint8_t kScatterPlot = 1;
inline constexpr std::uint8_t kDoubleYPlot = 2;
inline constexpr std::uint8_t k3DPlot = 3;
// "Line plot", "Scatter plot", "Double Y plot", "3D plot"; empty otherwise.
std::string PlotKindCaption(std::int32_t nPlotType);

inline constexpr const char* kPlotSettingsChangedQuestion = "Plot settings changed. Save changes before closing?";
inline constexpr const char* kPlotSettingsFilter = "Plot Settings (*.kps)|*.kps";

// The chart companion of a settings file: "Unknown.kpp" without a name,
// the name + ".kpp" when its extension is shorter than 2 characters, else
// the name with its extension replaced.
std::string PlotPropertiesFileName(const std::string& SettingsFileName);

class TPlotSettings : public TGenericSettings {
public:
    using TIndexList = std::vector<std::int32_t>;

    TPlotSettings();

    void SetDefaults() override;
    bool Load(const std::string& sFilename, const std::string& sName, bool bTempFile, TFileDialog* OpenDialog) override;
    bool Save(TFileDialog* SaveDialog) override;
    bool SaveAs(TFileDialog* SaveDialog) override;
    bool Close(TFileDialog* SaveDialog, bool AskBeforeClose) override;

    void SetNotChanged() { m_bChanged = false; }

    std::uint8_t PlotType() const { return m_nPlotType; }
    // Changed only when the kind differs.
    void SetPlotType(std::uint8_t nPlotType);
    std::int32_t XColumn() const { return m_nXColumnDeltaIndex; }
    void SetXColumn(std::int32_t n);
    // Each list is a set: a number already present changes nothing.
    bool AddYColumn(std::int32_t n) { return AddToList(m_YColumnDeltaIndexes, n); }
    bool AddY2Column(std::int32_t n) { return AddToList(m_Y2ColumnDeltaIndexes, n); }
    bool AddYFitColumn(std::int32_t n) { return AddToList(m_YFitColumnDeltaIndexes, n); }
    bool AddY2FitColumn(std::int32_t n) { return AddToList(m_Y2FitColumnDeltaIndexes, n); }
    bool GetFitY(std::int32_t n) const { return IsInColumnList(n, m_YFitColumnDeltaIndexes); }
    bool GetFitY2(std::int32_t n) const { return IsInColumnList(n, m_Y2FitColumnDeltaIndexes); }
    static bool IsInColumnList(std::int32_t n, const TIndexList& List);
    void ClearAllIndexLists();
    void ClearFitIndexLists();

    const TIndexList& YColumns() const { return m_YColumnDeltaIndexes; }
    const TIndexList& Y2Columns() const { return m_Y2ColumnDeltaIndexes; }
    const TIndexList& YFitColumns() const { return m_YFitColumnDeltaIndexes; }
    const TIndexList& Y2FitColumns() const { return m_Y2FitColumnDeltaIndexes; }

    // The companion file the window's chart appearance goes to.
    std::string GetPlotPropertiesFileName() const;
    void SetPlotPropertiesFileName(const std::string& Value) { m_sPlotPropertiesFilename = Value; }

    void SetForm(ILegacyPlotForm* Form) { m_Form = Form; }
    ILegacyPlotForm* Form() const { return m_Form; }
    void SetDataInterface(TPlotDataInterface* DataInterface) { m_DataInterface = DataInterface; }
    TPlotDataInterface* DataInterface() const { return m_DataInterface; }

    // The "key=value" lines and the reading of one of them.
    bool WriteLines(std::vector<std::string>& Lines) override;
    void ReadLine(const std::string& Line) override;

protected:
    bool AfterWrite(TStream* Stream) override;
    std::string FileFilter() const override { return kPlotSettingsFilter; }
    std::string FileExtension(bool bTemporary) const override { return bTemporary ? "~ps" : "kps"; }
    std::string SaveChangesQuestion() const override { return kPlotSettingsChangedQuestion; }

private:
    static bool AddToList(TIndexList& List, std::int32_t n);

    std::uint8_t m_nPlotType = 0;
    std::int32_t m_nXColumnDeltaIndex = 0;
    TIndexList m_YColumnDeltaIndexes;
    TIndexList m_Y2ColumnDeltaIndexes;
    TIndexList m_YFitColumnDeltaIndexes;
    TIndexList m_Y2FitColumnDeltaIndexes;
    std::string m_sPlotPropertiesFilename;
    ILegacyPlotForm* m_Form = nullptr;              // not owned
    TPlotDataInterface* m_DataInterface = nullptr;  // not owned
};

}  // namespace kelvix
