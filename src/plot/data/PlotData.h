#pragma once
// A plot of the older kind: one plot of a document bundle, with the
// settings that say what it shows and the row mapping its window draws
// from. The bundle owns it through the IBundlePlot seam.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/docset/DocSetSeams.h"
#include "core/document/GridData.h"
#include "plot/data/PlotDataInterface.h"
#include "plot/data/PlotSettings.h"

namespace kelvix {

class ILegacyPlotForm;

class TPlotData : public TGenericData, public IBundlePlot {
public:
    // Bound to the bundle's document; asks for columns when first shown.
    TPlotData(std::int32_t nIndex, TDataConnection& DataConnection);
    ~TPlotData() override;

    // ---- document -----------------------------------------------------------
    // Set by SetName and SetFileName.
    bool IsChanged() const override { return FChanged; }
    bool Setup(TDataConnection* DataConnection) override;
    // Binds the window the bundle created; false when it cannot be shown.
    bool Setup(TDataConnection& DataConnection) override;
    void Update() override;
    void UpdateName() override;
    // The settings' own close (asks when they changed).
    bool Close(TFileDialog* SaveDialog, bool AskBeforeClose);

    // ---- names ----------------------------------------------------------------
    // The name when set, else the file name without folder and extension,
    // else "New " + index + " (Data - " + document name + ")".
    std::string GetName() const;
    // The same, ending after "New " + index.
    std::string ShortName() const override;
    void SetName(const std::string& sName) override;
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(const std::string& sFileName);

    TPlotSettings& PlotSettings() const { return *m_PlotSettings; }
    TPlotDataInterface& PlotDataInterface() const { return *m_PlotDataInterface; }
    TDataConnection& DataConnection() const { return FDataConnection; }
    bool ShowColumnSelectionForm() const { return m_bShowColumnSelectionForm; }
    // The window's interface, null without a window or a window layer.
    ILegacyPlotForm* LegacyForm() const;

    // ---- IBundlePlot ------------------------------------------------------------
    std::int32_t Index() const override { return m_nIndex; }
    std::optional<TWindowId> Form() const override { return m_Form; }
    void SetForm(std::optional<TWindowId> Form) override;
    void ResetToDefaults() override { m_PlotSettings->Reset(); }
    // A kind outside 0..255 raises a range error.
    void SetPlotType(std::int32_t nPlotType) override;
    // A name with the extension ".~ps" is the temporary settings copy of a
    // plot file being opened: it is read and deleted.
    bool LoadSettings(const std::string& sFilename, const std::string& sName) override;
    bool IsModified() const override { return m_PlotSettings->IsChanged(); }
    std::string Name() const override { return GetName(); }
    std::string FileName() const override { return m_FileName; }
    // The plot file of the older kind (".ktp").
    bool SaveSettings(IPromptService* SaveDialog) override;
    bool SaveSettingsAs(IPromptService* SaveDialog) override;
    bool SaveSettingsToStream(TStream& Stream) override { return m_PlotSettings->SaveSettingsToStream(Stream); }
    bool SavePropertiesToStream(TStream& Stream) override;
    bool Close() override { return Close(nullptr, true); }

private:
    std::string NewName() const;

    std::unique_ptr<TPlotSettings> m_PlotSettings;
    std::unique_ptr<TPlotDataInterface> m_PlotDataInterface;
    bool m_bShowColumnSelectionForm = true;
    TDataConnection& FDataConnection;
    std::string m_FileName;
    std::string m_Name;
    bool FChanged = false;
};

// Registers the plots of the older kind and the reader of older plot files
// with the document set. Their window must be registered in
// LegacyPlotHooks() too, or the plots cannot be shown.
void RegisterLegacyPlots();

}  // namespace kelvix
