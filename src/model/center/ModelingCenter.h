#pragma once
// The modelling centre without its window: one model bound to one data
// document, the binding tables, the rows to fit, the fit command with its
// output columns, clearing fit data, x-limits, the data plot of measured
// and fitted curves, the fit analysis, and the model settings and
// complete-modelling files. The window (or kelvix-cli) only presents it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/docset/DocSetSeams.h"
#include "core/settings/Settings.h"
#include "model/center/BindingTables.h"
#include "model/center/FitAnalysis.h"
#include "model/framework/CustomModel.h"
#include "model/thread/FitProgressPresenter.h"
#include "model/thread/FitRunner.h"
#include "model/thread/ParamFitThread.h"
#include "plot/chart/Chart.h"
#include "plot/window/PlotEx.h"

namespace kelvix {

class TDataColumn;
class TDataConnection;
class TGridData;
class TStream;

inline constexpr char kModelingCenterRegKey[] = "\\Software\\Kardal\\Kelvix\\frmModelingCenter";
inline constexpr std::uint16_t kModelFileBlockID = 70;
inline constexpr std::uint16_t kModelSettingsBlockID = 71;
inline constexpr std::uint16_t kModelSettingsBlockVersion = 4;
inline constexpr std::uint16_t kModelFitDataBlockID = 72;
inline constexpr std::uint16_t kModelFitDataBlockVersion = 2;

// "Grid fit" options.
enum TGridIncrOption : std::int32_t { gioFirstRowOnly = 0, gioFirstAndMarked = 1, gioAllRows = 2 };

// The centre's settings ("Settings" section, also in every model settings
// block), with their defaults.
struct TModelingCenterOptions {
    bool HideStdDevIfMoreThanOne = true;  // "Only use StdDev when fitting more than one variable"
    std::int32_t StdDevRowCount = 100;
    std::int32_t StdDevPolynomial = 2;
    bool AskBeforeStdDevAccept = false;
    std::int32_t GridCellDisplayCount = 50;
    std::int32_t GridCellFitCount = 50;
    bool DescendingIncrFit = true;
    std::int32_t GridIncrOption = gioFirstRowOnly;
    bool AutoClearFitDataBeforeDoingAFit = false;
    std::int32_t RegistryModelIndex = 0;
};

// The grid search of the last fit: per fitted vector parameter its start
// value at every grid point (in the parameter's display scale), and the
// chi-square there. Empty when the fit searched no grid.
struct TGridSearchResult {
    struct TParamAxis {
        std::string Caption;
        bool Log = false;
        std::vector<double> Values;  // one per grid point
    };
    std::vector<TParamAxis> Params;
    std::vector<double> ChiSqrs;
    bool Empty() const { return ChiSqrs.empty(); }
};

struct TInfoLine {
    enum TKind { ikError, ikWarning, ikHint } Kind = ikError;
    std::string Text;
};

class TModelingCenter : public IModelingCenter {
public:
    // Connection may be null (kelvix-cli, tests): then Data is the document.
    TModelingCenter(TGridData& Data, TDataConnection* Connection);
    ~TModelingCenter() override;

    // ---- the document set's view (IModelingCenter) --------------------------
    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    void NewModel(std::int32_t ModelIndex) override { CreateNewModel(ModelIndex); }
    bool ModelSettingsModified() const override { return FModelSettingsModified; }
    void WriteModelSettingsToData() override { WriteModelSettingsToGridData(); }
    void PrepareToClose() override;
    bool ReadyForFit() const override;
    std::string FitDataFileName() const override { return FFitDataFileName; }
    void SetFitDataFileName(const std::string& FileName) override { FFitDataFileName = FileName; }
    std::string SettingsFileName() const override { return FSettingsFileName; }
    void LoadSettingsFromFile(const std::string& FileName) override { LoadFromFile(FileName); }
    void SaveSettingsToFile(const std::string& FileName) override { SaveToFile(FileName); }
    void ReadFromStream(TStream& Stream) override { ReadFromStream(Stream, true); }

    // ---- the model ------------------------------------------------------------
    TGridData& GridData() const { return FGridData; }
    TDataConnection* Connection() const { return FConnection; }
    TCustomModelForm* Model() const { return FModel.get(); }
    std::int32_t ModelIndex() const;
    bool Initialized() const { return FInitialized; }
    // "Modeling center - " + the document name.
    std::string Caption() const;
    // -1: the document's stored model when it has one, else a new default
    // model of the current model's index (or of RegistryModelIndex).
    void CreateNewModel(std::int32_t AModelIndex);
    void AssignNewModel(std::int32_t NewModelIndex);
    void GetANewDefaultModel(std::int32_t NewModelIndex);
    // "New models use last settings" (a main-window preference; the program
    // connects these, tests set them).
    std::function<bool()> NewModelsUseLastSettings;
    std::function<void(bool)> SetNewModelsUseLastSettings;
    // "Automatically estimate standard deviations" at model creation.
    std::function<bool()> AutoEstimateStdDevs;

    // ---- options --------------------------------------------------------------
    TModelingCenterOptions& Options() { return FOptions; }
    const TModelingCenterOptions& Options() const { return FOptions; }
    TSettings& Settings() { return *FSettings; }
    bool FitOnlyMarkedRows() const { return FFitOnlyMarkedRows; }
    void SetFitOnlyMarkedRows(bool Value);
    bool UseRangeAsFitConstraints() const { return FUseRangeAsFitConstraints; }
    void SetUseRangeAsFitConstraints(bool Value);
    bool StoreChiSqr() const;  // "Save ChiSqr in a column"
    void SetStoreChiSqr(bool Value);
    // x-limits: the data plot's curtain.
    bool LimitXValues() const { return FLimitXValues; }
    double LeftXLimit() const { return FLeftXLimit; }
    double RightXLimit() const { return FRightXLimit; }
    void SetXLimits(bool Limit, double Left, double Right);
    void ResetXLimits();
    TDataColumn* PlotXCol() const { return FPlotXCol; }
    void SetPlotXCol(TDataColumn* Column);

    // ---- tables and info panel ----------------------------------------------
    TBindingTables& Tables() { return FTables; }
    // Edits of the tables go through these: on a change the fit curves are
    // hidden, the settings marked modified and everything refreshed.
    bool EditCell(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& Text);
    bool SetChecked(TBindTable Table, std::int32_t Col, std::int32_t Row, bool Checked);
    bool DropColumn(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& ColumnName);
    // Errors first, then warnings, then hints; each group sorted.
    std::vector<TInfoLine> InfoLines() const;
    // Tables, info panel, data plot.
    void RefreshAll();

    // ---- fitting ----------------------------------------------------------------
    // Raises "No data to fit or plot!" when no row qualifies.
    TParamFitRows BuildRowsToFit();
    // Only data rows First..Last (from 1; Last 0: to the end) qualify; the
    // command line's --rows. Not part of the saved settings.
    void SetRowRange(std::int32_t First, std::int32_t Last)
    {
        FFirstRow = First;
        FLastRow = Last;
    }
    // "Fit All" / "Plot All" etc.: the caption of the fit action.
    std::string FitActionCaption(bool MarkedOnly) const;
    // Creates the output columns, initialises the model for the fit, builds
    // the rows, runs the fit through Runner (or DefaultFitRunner()).
    // Preparation errors raise; a fit error ends with fprAbort and its text
    // in ChiSqrText()/LastFitError().
    TFitProgressResult Fit(IFitRunner* Runner = nullptr);
    const TParamFitRows& RowsToFit() const { return FRowsToFit; }
    TFitProgressResult FitResult() const { return FFitResult; }
    // lblChiSqr: "Total ChiSqr: " + value, "ChiSqr not calculated", "Fit aborted".
    const std::string& ChiSqrText() const { return FChiSqrText; }
    const std::string& LastFitError() const { return FLastFitError; }
    double TotalChiSqr() const { return FTotalChiSqr; }
    void CreateOutputColumns();
    // Empties the chi-square column and every fitted parameter's out-column.
    void ClearFitData();
    TFitAnalysis& Analysis() { return FAnalysis; }
    const TGridSearchResult& GridSearch() const { return FGridSearch; }

    // ---- standard deviations -------------------------------------------------
    // Every measured variable plotted in the data plot (or only those whose
    // standard deviation is unassigned); Accept answers "Accept?" per
    // estimate when AskBeforeStdDevAccept is on. Returns the names that
    // could not be estimated.
    std::vector<std::string> EstimateStdDevs(bool OnlyUnspecified, const std::function<bool(TModelVar&, double)>& Accept);
    void SetManualStdDev(TModelVar& Var, double Value);
    bool StdDevHidden() const;  // one measured variable and HideStdDevIfMoreThanOne

    // ---- plots ------------------------------------------------------------------
    TPlotEx& DataPlot() { return *FPlot; }
    TPlotEx& VectorPlot() { return *FVectorPlot; }
    // Measured curves (in-columns against PlotXCol) and fit curves
    // (out-columns).
    void RebuildDataPlot();
    // Without a window (kelvix-cli) the plots stay empty: their curves cost
    // time and memory on every rebuild and nobody sees them.
    void SetPlotsEnabled(bool Value) { FPlotsEnabled = Value; }
    void RebuildVectorPlot();

    // ---- default settings --------------------------------------------------------
    // "Default parameters": raises "Could not find the default file \"" + name + "\"".
    void LoadDefaultParameters();
    void SaveCurrentSettingsAsDefault();

    // ---- files and streams -------------------------------------------------------
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    void WriteToStream(TStream& Stream);
    void ReadFromStream(TStream& Stream, bool IncludeFitData);
    void WriteModelSettingsToStream(TStream& Stream);
    void ReadModelSettingsFromStream(TStream& Stream, bool IncludeXLimits);
    void WriteModelFitDataToStream(TStream& Stream);
    void ReadModelFitDataFromStream(TStream& Stream);
    void WriteModelSettingsToGridData();

    // ---- modified flags -------------------------------------------------------
    bool Modified() const { return FModelSettingsModified || FFitDataModified; }
    bool FitDataModified() const { return FFitDataModified; }
    void SetNotModifiedFitData() { FFitDataModified = false; }
    void SetNotModifiedModelSettings()
    {
        FModelSettingsModified = false;
        TakeModelSnapshot();
    }
    void SetSettingsFileName(const std::string& Name) { FSettingsFileName = Name; }

    // ---- the window's hooks ------------------------------------------------------
    // The model was replaced: the window embeds the new model's panel.
    std::function<void()> OnModelReplaced;
    // Tables, info panel or options changed.
    std::function<void()> OnChanged;
    // A fit ended (any result): the window shows the fit analysis or the message.
    std::function<void()> OnFitEnded;

    // The note of the automatic standard-deviation estimate at model
    // creation (empty when none ran).
    const std::string& StdDevNote() const { return FStdDevNote; }
    bool FitSeriesVisible() const { return FFitSeriesVisible; }

private:
    void ConnectModel();
    // The document does not tell the centre about deleted columns: the plot's
    // x column is looked up before each use.
    void ForgetStalePlotXCol();
    void KeepGridSearch(const TParamFitThread& Thread);
    // Values from a store or a file kept within what the controls allow.
    void ClampOptions();
    void WriteSettingsFile(const std::string& FileName);
    void ReadSettingsFile(const std::string& FileName);
    void ReadLegacyTextFile(const std::string& FileName);
    void AutoEstimateSensorStdDevs();
    void ApplyXLimitsToPlot();
    void SetFitSeriesVisible(bool Visible);

    TGridData& FGridData;
    TDataConnection* FConnection = nullptr;
    std::optional<TWindowId> FForm;
    std::unique_ptr<TSettings> FSettings;
    TModelingCenterOptions FOptions;
    std::unique_ptr<TCustomModelForm> FModel;
    TBindingTables FTables;
    TFitAnalysis FAnalysis;
    TParamFitRows FRowsToFit;
    TGridSearchResult FGridSearch;
    std::int32_t FFirstRow = 1;
    bool FPlotsEnabled = true;
    std::int32_t FLastRow = 0;
    TFitProgressResult FFitResult = TFitProgressResult::fprNone;
    std::string FChiSqrText;
    std::string FLastFitError;
    double FTotalChiSqr = 0;
    TDataColumn* FPlotXCol = nullptr;
    std::unique_ptr<TChart> FChart;
    std::unique_ptr<TPlotEx> FPlot;
    std::unique_ptr<TChart> FVectorChart;
    std::unique_ptr<TPlotEx> FVectorPlot;
    std::string FFitDataFileName;
    std::string FSettingsFileName;
    bool FInitialized = false;
    bool FModelSettingsModified = false;
    bool FFitDataModified = false;
    bool FFitOnlyMarkedRows = false;
    bool FUseRangeAsFitConstraints = false;
    bool FLimitXValues = false;
    double FLeftXLimit = 0;
    double FRightXLimit = 0;
    std::string FStdDevNote;
    bool FFitSeriesVisible = false;
    bool FPlotValid = false;
    bool FStoreChiSqr = false;
    // Above 0 while the centre itself builds or reads the model: the
    // model's notifications then are no user changes. When the outermost
    // of these ends, the model's settings become the state that later
    // notifications are compared with, so that a notification that changed
    // nothing (a panel showing its values) does not mark them modified.
    std::int32_t FOwnModelChange = 0;
    std::vector<std::uint8_t> FModelSnapshot;
    std::vector<std::uint8_t> ModelSettingsBytes() const;
    void TakeModelSnapshot();
    void ModelNotified();
    struct TOwnModelChange {
        explicit TOwnModelChange(TModelingCenter& Center) : FCenter(Center) { ++FCenter.FOwnModelChange; }
        ~TOwnModelChange()
        {
            if (--FCenter.FOwnModelChange == 0) FCenter.TakeModelSnapshot();
        }
        TOwnModelChange(const TOwnModelChange&) = delete;
        TOwnModelChange& operator=(const TOwnModelChange&) = delete;
        TModelingCenter& FCenter;
    };
};

}  // namespace kelvix
