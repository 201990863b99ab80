#pragma once
// The modelling centre's window: the tabs of settings and binding tables,
// the data, grid-search and vector plots, the info panel and the tool bar
// of fit commands, presenting a TModelingCenter. Every edit goes through
// the centre; the window only shows what the centre describes. Closing the
// window asks the main window to close the centre through its bundle.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "model/ui/center/BindingGrid.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kelvix {
class TModelingCenter;
class TModelVar;
struct TColSeriesMouseInfo;
struct TPlotChartMouseMoveInfo;
}  // namespace kelvix

namespace kelvix::ui {

class TfrmPlotEx;
class TGridSearchCharts;

inline constexpr char kManualStdDevCaption[] = "Manual StdDev estimation";
inline constexpr char kManualStdDevHint[] =
    "Assigns StdDev estimation manually. Move mouse over plotted variable and click to set std. dev.";
inline constexpr char kFitDisabledHint[] =
    "Fit disabled because more input is needed or is wrong. For more information check the infopanel below.";
inline constexpr char kClearFitDataWarning[] = "You are about to delete all data in fit columns. This operation cannot be undone!";

class TfrmModelingCenter : public QWidget {
    Q_OBJECT
public:
    // Help topic of the window.
    static constexpr int kHelpContext = 500000;

    // The centre must outlive the window.
    TfrmModelingCenter(TModelingCenter& Center, QWidget* Parent);
    ~TfrmModelingCenter() override;

    TModelingCenter& Center() const { return FCenter; }

    // Tables, info panel, fit analysis, action states and caption from the centre.
    void RefreshFromCenter();
    // The info panel as rich text: errors red, warnings black, hints green.
    QString InfoHtml() const;
    // "Modeling center - " + the document's name, also on the frame.
    void UpdateCaption();

    // The tool bar's actions.
    QAction* acFit = nullptr;
    QAction* acFitAllRows = nullptr;
    QAction* acFitMarkedRows = nullptr;
    QAction* acShowDataWindow = nullptr;
    QAction* acClearFitData = nullptr;
    QAction* acLimitXValues = nullptr;
    QAction* acResetXLimits = nullptr;
    QAction* acDescendingFit = nullptr;
    QAction* acDefaultParameters = nullptr;
    QAction* acSaveAsDefault = nullptr;
    QAction* acNewModelsUseLastSettings = nullptr;
    QAction* acHelp = nullptr;

    QTabWidget* pcSettings = nullptr;
    QTabWidget* pcCharts = nullptr;
    QTextEdit* reInfo = nullptr;
    TfrmPlotEx* DataPlotWindow() const { return FDataPlot; }
    TfrmPlotEx* VectorPlotWindow() const { return FVectorPlot; }
    TGridSearchCharts* GridSearchCharts() const { return FGridSearch; }

public slots:
    // The main window's Edit commands on the focused table: the current
    // cell's text; a binding table's edits go through the centre.
    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildActions();
    QWidget* BuildWizardTab();
    QWidget* BuildParametersTab();
    QWidget* BuildMeasuredDataTab();
    QWidget* BuildFitSettingsTab();
    QWidget* BuildFitAnalysisTab();
    void EmbedModelPanel();
    void ConnectPlots();
    TBindingGrid* MakeGrid(TBindTable Table, const char* Name);

    // Runs a command; an exception becomes an error message.
    void Run(const std::function<void()>& Command);
    void Fit(bool MarkedOnly);
    void ShowFitEnded();
    void ClearFitDataAsked();
    void LimitXValues(bool Limit);
    void EstimateStdDevs(bool OnlyUnspecified);
    void SettingsTabChanged(int Index);
    void RefreshFitAnalysis();
    void RefreshActions();
    void PlotMouseMove(const TPlotChartMouseMoveInfo& Info);
    void PlotMouseOverSeries(const TColSeriesMouseInfo& Info);
    void ManualStdDevClick(const TColSeriesMouseInfo& Info);
    TModelVar* MeasVarOfSeries(int SeriesIndex) const;
    bool ManualStdDevActive() const;
    QTableWidget* FocusedTable() const;
    // Sets the focused binding table's current cell as typed; false when
    // the cell takes no text.
    bool SetFocusedCell(const std::string& Text);
    // "Calculate complex shear moduli..." for the fit analysis' row.
    void ShowComplexShearModuli();

    TModelingCenter& FCenter;
    bool FRefreshing = false;
    bool FFitEndShown = false;
    QToolBar* FToolBar = nullptr;
    QWidget* FModelTab = nullptr;
    QVBoxLayout* FModelLayout = nullptr;
    QWidget* FModelPanel = nullptr;
    QWidget* FMeasDataTab = nullptr;
    TfrmPlotEx* FDataPlot = nullptr;
    TfrmPlotEx* FVectorPlot = nullptr;
    TGridSearchCharts* FGridSearch = nullptr;

    TAvailableColumnsList* FParamColumns = nullptr;
    TAvailableColumnsList* FMeasColumns = nullptr;
    TBindingGrid* FFixedGrid = nullptr;
    TBindingGrid* FFitGrid = nullptr;
    TBindingGrid* FIndepGrid = nullptr;
    TBindingGrid* FVarGrid = nullptr;
    QCheckBox* FUseRangeAsFitConstraints = nullptr;

    QGroupBox* FStdDevGroup = nullptr;
    QSpinBox* FStdDevRowCount = nullptr;
    QSpinBox* FStdDevPolynomial = nullptr;
    QCheckBox* FAskBeforeAccept = nullptr;
    QCheckBox* FHideStdDev = nullptr;

    QCheckBox* FDescending = nullptr;
    QRadioButton* FGridOptions[3] = {};
    QCheckBox* FFitOnlyMarked = nullptr;
    QCheckBox* FAutoClear = nullptr;
    QCheckBox* FSaveChiSqr = nullptr;

    QLabel* FChiSqr = nullptr;
    QTableWidget* FAnalysisParams = nullptr;
    QTableWidget* FAnalysisVars = nullptr;
    QLineEdit* FCurrentRow = nullptr;
    QLineEdit* FCurrentX = nullptr;
    QToolButton* FRowUp = nullptr;
    QToolButton* FRowDown = nullptr;
    QCheckBox* FOnlyWithShift = nullptr;
    QPushButton* FShearModuli = nullptr;
};

}  // namespace kelvix::ui
