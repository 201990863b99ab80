#pragma once
// A plot window of the newer kind as the document set sees it: a plot that
// may draw columns of several bundles, with the X sets of its series
// selection panel, or the columns stored in a plot file it was opened
// from. Its window presents it; everything here works without one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/docset/DocSetSeams.h"
#include "plot/chart/Chart.h"
#include "plot/data/XSeriesSets.h"
#include "plot/files/PlotFile.h"
#include "plot/window/PlotEx.h"

namespace kelvix {

class IPromptService;
class TDataColumn;
class TDataConnection;
class TDataConnections;

inline constexpr const char* kApplyTemplateFilter = "Kelvix plot template|*.kpt";

class TPlotContainer : public IPlotContainer {
public:
    explicit TPlotContainer(TDataConnections& Owner);
    ~TPlotContainer() override;

    // ---- IPlotContainer -----------------------------------------------------
    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    std::string Caption() const override { return FCaption; }
    void SetCaption(const std::string& Caption) override { FCaption = Caption; }
    bool IsModified() const override { return FPlotEx->FModified; }
    // Under the container's file name when that file exists, else through
    // the dialog.
    bool Save() override;
    bool ShowsDataOf(const TDataConnection& DataConnection) const override { return ContainsDataConnection(DataConnection); }
    // Refreshes without marking the plot modified; the plot repaints.
    void UpdatePlots() override { UpdatePlot(); }
    void InitNewPlot(TDataConnection* ActiveCnctn, const std::string& PlotTemplate) override
    {
        InitializeNewPlot(PlotTemplate, ActiveCnctn);
    }
    void OpenFile(const std::string& AFileName) override;

    // ---- the plot -------------------------------------------------------------
    TPlotEx& PlotEx() const { return *FPlotEx; }
    TChart& Chart() const { return *FChart; }
    const std::string& FileName() const { return FFileName; }
    // True when the plot was saved; a template written from the same dialog
    // leaves the plot, its name and its modified mark as they were.
    bool SaveWithDialog() override;
    bool SaveTemplateWithDialog();
    // The template file when it exists, else the one chosen in a dialog.
    bool ApplyTemplate(const std::string& AFileName);
    // Curves whose columns left their documents go first: the refresh
    // reads the first curve's X column.
    void UpdatePlot();
    TKColFastLineSeries* GetSeriesFromXYCol(const TDataColumn& AnXCol, const TDataColumn& AnYCol) const;

    // ---- X sets -----------------------------------------------------------------
    // A new plot from the template with one X set: column 1 of the active
    // bundle's document (no set without a document); unmodified.
    void InitializeNewPlot(const std::string& PlotTemplate, TDataConnection* ActiveCnctn);
    // False for a plot opened from a file (it has no X sets).
    bool ContainsDataConnection(const TDataConnection& ADataConnection) const;
    // Null for a plot opened from a file.
    TXSeriesSets* XSeriesSets() const { return FXSeriesSets.get(); }
    TXSeriesSet* CurrentXSet() const;
    std::int32_t CurrentXSetIndex() const { return FCurrentXSet; }
    // A tab change; ignored until the plot is set up.
    void AfterUserChangedXTabs(std::int32_t TabIndex);
    bool SeriesSelectionPanelVisible() const { return FPanelVisible; }
    void SetSeriesSelectionPanelVisibility(bool Value) { FPanelVisible = Value; }

    // The bundles the data choice offers: those with a column that is no
    // set's X column, in the document set's order.
    std::vector<TDataConnection*> DataChoices() const;
    // The vertical axis of the curve (current X, Column); none when not plotted.
    std::optional<TVertAxis> CurveAxis(const TDataColumn& Column) const;
    // A check box of the grid: Y1 or Y2 adds (or moves) the curve of the
    // current X column and Column, unchecking removes it.
    void SetColumnChecked(TDataColumn& Column, TVertAxis Axis, bool Checked);
    // Refresh false leaves the refresh to the caller (several curves at once).
    TKColFastLineSeries* AddYSeries(TDataColumn& Column, TVertAxis Axis, bool Refresh = true);
    void RemoveYSeries(const TDataColumn& Column);
    // Another document for the current set: with curves, the question
    // whether a new set is wanted (Yes) or the set's curves go (No).
    void ChangeDataConnection(TDataConnection& ADataConnection, IPromptService& Ask);
    // Curves of the old X column follow it; the curve of the old X column
    // against the new one goes (it would be X against X).
    void ChangeCurrentXColumn(TDataColumn& Column);
    // A new set on the first column of the open bundles that is no set's X
    // column; false when there is none.
    bool AddXSet();
    // Only with more than one set: its curves go with it.
    bool DeleteXSet();
    // The sensor's time, F and D columns in the current set's document.
    bool CanAutoplotXtal(std::int32_t XtalIndex) const;
    bool AutoplotXtal(std::int32_t XtalIndex);

    bool FInitiated = false;
    bool FPlotInitialized = false;
    bool FHasFocus = false;

private:
    void RemoveCurvesOfSet(const TXSeriesSet& Set);
    void RemoveCurve(const TDataColumn& XCol, const TDataColumn& YCol);
    std::int32_t CurveCountOfSet(const TXSeriesSet& Set) const;

    TDataConnections& FOwner;
    std::optional<TWindowId> FForm;
    std::string FCaption;
    std::unique_ptr<TChart> FChart;
    std::unique_ptr<TPlotEx> FPlotEx;
    std::unique_ptr<TXSeriesSets> FXSeriesSets;
    std::int32_t FCurrentXSet = -1;
    std::string FFileName;
    bool FPanelVisible = true;
};

// Registers the plot containers with the document set.
void RegisterPlotContainers();

}  // namespace kelvix
