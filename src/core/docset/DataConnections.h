#pragma once
// The set of open document bundles and plot containers: opening files by
// their extension (with the split of classic acquisition files into one
// document per sensor), new documents, lookups by window, and closing in
// the order that lets every refusal stop what comes after it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/WindowHost.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DocSetSeams.h"

namespace kelvix {

class IPromptService;
class IProgress;
class TDataColumn;

inline constexpr const char* kSplitKavelFileQuestion =
    "Do you want to split up the Kavel file, one file for each sensor?\n\r(If you do not want to be asked, it can be changed in "
    "Preferences.)";

class TDataConnections {
public:
    // The host must outlive the set.
    explicit TDataConnections(IWindowHost& Host);
    // Frees the plot containers, then every bundle from the last to the first.
    ~TDataConnections();
    TDataConnections(const TDataConnections&) = delete;
    TDataConnections& operator=(const TDataConnections&) = delete;

    // A new document "New " + counter, appended.
    TDataConnection& New();
    // An open file is only brought forward; else the extension decides.
    // Errors of a load remove the half-loaded bundle and pass on. The load
    // shows its progress ("Opening " + file name); when the user cancels it,
    // every bundle it made is dropped, nothing is shown and the result is
    // false. Otherwise false only when a multi-sensor file could not be read
    // completely.
    bool LoadFile(const std::string& sFilename, const std::string& sName, bool bTempFile);
    // Through the multi-sensor reader registered by the import library.
    bool LoadKavelNordaDataFile(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress = nullptr);
    bool GetOkToSplitKavel401File();

    // A bundle not yet in the set (readers fill it before it is shown).
    // Every operation its undo stack runs, undoes or redoes redraws the
    // plots that show its document.
    std::unique_ptr<TDataConnection> CreateDataConnection(bool CloseWithPlot);
    TDataConnection& InsertDataConnection(std::unique_ptr<TDataConnection> ADataConnection, bool AtFront = true);
    // Takes it out of the list and frees it; false when it is not in the list.
    bool RemoveDataConnection(TDataConnection* ADataConnection);

    // ---- plot containers ------------------------------------------------------
    IPlotContainer& NewPlotEx(TDataConnection* ActiveCnctn, const std::string& PlotTemplate);
    IPlotContainer& OpenPlotEx(const std::string& FileName);
    IPlotContainer* GetActivePlotCntr() const;
    std::int32_t PlotExCount() const { return static_cast<std::int32_t>(FPlotExList.size()); }
    IPlotContainer* GetPlotEx(std::int32_t nIndex) const;  // from 1
    bool ClosePlotEx(IPlotContainer* PlotContainer, bool AskBeforeClose);
    bool CloseAllPlotsExWithDataConnection(TDataConnection* ADataConnection, IPromptService* SaveDialog, bool AskBeforeClose);
    void UpdateAllPlotsExWithDataConnection(TDataConnection* ADataConnection);
    // Its plots of the older kind and every container showing its data.
    void UpdateAllPlotsWithDataConnection(TDataConnection* ADataConnection);

    // ---- closing -----------------------------------------------------------------
    // The plot's bundle closes too when it was made for the plot's data.
    bool ClosePlot(IBundlePlot* PlotData, IPromptService* SaveDialog, bool AskBeforeClose);
    bool CloseDataConnection(TDataConnection* ADataConnection, IPromptService* SaveDialog, bool RememberFileName, bool AskBeforeClose);
    bool CloseActive(IPromptService* SaveDialog, bool AskBeforeClose);
    bool CloseAll(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName);
    bool SaveActive(IPromptService* SaveDialog);
    bool SaveActiveAs(IPromptService* SaveDialog);

    // ---- lookups -------------------------------------------------------------------
    TDataConnection* GetActive() const;
    TDataConnection* GetTopMostDataConnection() const;
    TDataConnection* GetConnectionFromForm(TWindowId Form) const;
    TDataConnection* GetConnectionFromColumn(const TDataColumn* DataColumn) const;
    TDataConnection* GetConnectionFromGridData(const TGridData* GridData) const;
    TDataConnection* GetConnection(std::int32_t nIndex) const;  // from 1
    std::int32_t DataCount() const { return static_cast<std::int32_t>(FDataList.size()); }

    IWindowHost& Host() const { return FHost; }

private:
    bool BringForwardIfOpen(const std::string& sFilename);
    bool LoadByExtension(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress);
    void LoadDataDocument(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress);
    TDataConnection& LoadIntoNewBundle(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress);
    void LoadModelFile(const std::string& sFilename, bool FitData);
    // Removes, closes without questions and frees; for loads that failed.
    void DiscardDataConnection(TDataConnection* ADataConnection);
    IPlotContainer& AddPlotContainer(const std::string& What);
    void ReleasePlotContainer(std::size_t Position);
    TDataConnection* FindConnectionOfOwner(TWindowKind Kind, const void* Owner) const;

    IWindowHost& FHost;
    std::vector<std::unique_ptr<TDataConnection>> FDataList;
    std::vector<std::unique_ptr<IPlotContainer>> FPlotExList;
    std::int32_t FNewDataIndex = 0;
    std::int32_t FNewPlotExIndex = 0;
};

}  // namespace kelvix
