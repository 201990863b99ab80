/*
 * Implements a plot of the older kind that belongs to one bundle. It owns a TPlotSettings and a
 * TPlotDataInterface that are wired to each other, and reaches its window only through the
 * ILegacyPlotForm that LegacyPlotHooks().FormOf hands out for the window id. Setup binds the
 * window and passes it to the settings, and Close asks the settings first and then records the
 * window placement. Names fall back from the given name to the file name to a numbered default.
 * RegisterLegacyPlots installs the document-set hooks that create these plots and load their
 * files.
 */
#include "plot/data/PlotData.h"

#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/files/LegacyPlotFile.h"

namespace kelvix {

namespace {

// The comparison is lexicographic: an empty string or a lone space is unset, while a longer or
// higher string is set.
bool IsSet(const std::string& s)
{
    return s > std::string(" ");
}

}  // namespace

TPlotData::TPlotData(std::int32_t nIndex, TDataConnection& DataConnection)
    : TGenericData(nIndex),
      m_PlotSettings(std::make_unique<TPlotSettings>()),
      m_PlotDataInterface(std::make_unique<TPlotDataInterface>(*m_PlotSettings)),
      FDataConnection(DataConnection)
{
    // The settings and the interface point at each other; the destructor unhooks both links.
    m_PlotSettings->SetDataInterface(m_PlotDataInterface.get());
    m_PlotDataInterface->Setup(DataConnection.GridData());
}

TPlotData::~TPlotData()
{
    // The settings' links are cleared before the owned members are destroyed, so none of them
    // points at a part already gone.
    m_PlotSettings->SetForm(nullptr);
    m_PlotSettings->SetDataInterface(nullptr);
}

void TPlotData::SetForm(std::optional<TWindowId> Form)
{
    TGenericData::SetForm(Form);
    // Only a cleared window is passed on here; a new window reaches the settings in Setup, once it
    // has initialized.
    if (!Form) m_PlotSettings->SetForm(nullptr);
}

ILegacyPlotForm* TPlotData::LegacyForm() const
{
    const auto& formOf = LegacyPlotHooks().FormOf;
    // Null when there is no window id or no FormOf hook.
    if (!m_Form || !formOf) return nullptr;
    return formOf(FDataConnection.Host(), *m_Form);
}

bool TPlotData::Setup(TDataConnection* DataConnection)
{
    KX_ASSERT(DataConnection != nullptr, "Data connection is not assigned");
    return Setup(*DataConnection);
}

bool TPlotData::Setup(TDataConnection& DataConnection)
{
    // The interface is pointed at the document first, even when the window then fails.
    m_PlotDataInterface->Setup(DataConnection.GridData());
    ILegacyPlotForm* form = LegacyForm();
    // The bundle releases a window that could not be set up.
    if (form == nullptr || !form->Initialize(*this, DataConnection)) return false;
    m_PlotSettings->SetForm(form);
    // A negative Top or Height from the stored placement is raised to 0 (Top -20 becomes 0), while
    // Left and Width pass unchanged.
    if (m_Form && LegacyPlotHooks().GetWindowPlacement) {
        TWindowRect rect = LegacyPlotHooks().GetWindowPlacement();
        rect.Top = std::max(rect.Top, 0);
        rect.Height = std::max(rect.Height, 0);
        DataConnection.Host().Move(*m_Form, rect);
    }
    return true;
}

void TPlotData::Update()
{
    if (ILegacyPlotForm* form = LegacyForm()) form->Update();
}

void TPlotData::UpdateName()
{
    if (ILegacyPlotForm* form = LegacyForm()) form->UpdateName();
}

bool TPlotData::Close(TFileDialog* SaveDialog, bool AskBeforeClose)
{
    // When the settings refuse the close, nothing else happens and no placement is recorded.
    if (!m_PlotSettings->Close(SaveDialog, AskBeforeClose)) return false;
    // The next legacy plot window opens where this one was.
    if (m_Form && LegacyPlotHooks().SetWindowPlacement) LegacyPlotHooks().SetWindowPlacement(FDataConnection.Host().Placement(*m_Form));
    return true;
}

void TPlotData::SetPlotType(std::int32_t nPlotType)
{
    // Only 0..255 fit the uint8_t; anything else throws rather than being truncated.
    if (nPlotType < 0 || nPlotType > 255) throw ERangeError("Range check error");
    m_PlotSettings->SetPlotType(static_cast<std::uint8_t>(nPlotType));
}

bool TPlotData::LoadSettings(const std::string& sFilename, const std::string& sName)
{
    m_bShowColumnSelectionForm = false;
    // The extension check ignores case. A ".~ps" file is loaded from its name without that
    // extension, with the flag true; any other name is loaded as given, with the flag false.
    if (SameText(ExtractFileExt(sFilename), ".~ps")) {
        return m_PlotSettings->Load(ChangeFileExt(sFilename, ""), sName, true, nullptr);
    }
    return m_PlotSettings->Load(sFilename, sName, false, nullptr);
}

// ---- names ----------------------------------------------------------------------------

std::string TPlotData::NewName() const
{
    // For example, index 3 gives "New 3".
    return "New " + std::to_string(m_nIndex);
}

std::string TPlotData::GetName() const
{
    if (IsSet(m_Name)) return m_Name;
    if (IsSet(m_FileName)) return ExtractNameOnly(m_FileName);
    const TGridData* doc = FDataConnection.GridData();
    // For example, index 3 with a document named "Run1" gives "New 3 (Data - Run1)"; without a
    // document the brackets are left empty.
    return NewName() + " (Data - " + (doc != nullptr ? doc->GetName() : std::string()) + ")";
}

std::string TPlotData::ShortName() const
{
    if (IsSet(m_Name)) return m_Name;
    if (IsSet(m_FileName)) return ExtractNameOnly(m_FileName);
    return NewName();
}

void TPlotData::SetName(const std::string& sName)
{
    m_Name = sName;
    // Both setters mark the plot changed, even when the value is the same.
    FChanged = true;
}

void TPlotData::SetFileName(const std::string& sFileName)
{
    m_FileName = sFileName;
    FChanged = true;
}

// ---- files --------------------------------------------------------------------------------

bool TPlotData::SaveSettings(IPromptService* SaveDialog)
{
    TPlotFileParser parser;
    return parser.Save(*this, SaveDialog);
}

bool TPlotData::SaveSettingsAs(IPromptService* SaveDialog)
{
    TPlotFileParser parser;
    return parser.SaveAs(*this, SaveDialog);
}

bool TPlotData::SavePropertiesToStream(TStream& Stream)
{
    ILegacyPlotForm* form = LegacyForm();
    // False when there is no window to write the chart.
    return form != nullptr && form->SaveChartToStream(Stream);
}

void RegisterLegacyPlots()
{
    // Each plot gets the bundle that owns it and its number.
    DocSetHooks().CreateBundlePlot = [](TDataConnection& Owner, std::int32_t nIndex) -> std::unique_ptr<IBundlePlot> {
        return std::make_unique<TPlotData>(nIndex, Owner);
    };
    DocSetHooks().LoadLegacyPlotFile = [](TDataConnections& Connections, const std::string& FileName) {
        TPlotFileParser parser;
        parser.LoadFile(Connections, FileName);
    };
}

}  // namespace kelvix
