/*
 * Builds the Qt form that drives a modelling centre: a toolbar of commands, settings tabs for
 * model, parameters, measured data, fit settings and fit analysis, chart tabs, and an info panel
 * below. User input always goes from a widget handler into the TModelingCenter, mostly through
 * Run, which swallows cancellation and shows any other exception as an error. Centre state comes
 * back through RefreshFromCenter, which pushes every option into the widgets while FRefreshing
 * stops their change handlers from writing it back. The centre and its data plot call the form
 * through callbacks set in the constructor and ConnectPlots, and the destructor clears them again.
 */
#include "model/ui/center/FormModelingCenter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/base/Clipboard.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/docset/DataConnection.h"
#include "core/ui/platform/Help.h"
#include "model/center/ModelingCenter.h"
#include "model/center/StdDevEstimate.h"
#include "model/ui/center/GridSearchCharts.h"
#include "model/ui/dialogs/ComplexShearModulusTable.h"
#include "model/ui/panels/ModelPanels.h"
#include "model/visco/ViscoModel.h"
#include "plot/ui/plotex/FormPlotEx.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text)
{
    // fromStdString reads the bytes as UTF-8.
    return QString::fromStdString(Text);
}

// The hourglass while a command works.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each instance pops exactly its own entry when it
    // goes out of scope, also when the command throws out of Run.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so one construction is matched by exactly one restore.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Puts Caption above Widget in a margin-free column; addWidget reparents Widget into the returned
// box.
QWidget* Labelled(const QString& Caption, QWidget* Widget, QWidget* Parent)
{
    auto* box = new QWidget(Parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(Caption, box));
    layout->addWidget(Widget);
    return box;
}

// The first entry of Rows is the header: its Caption and Values become the column titles, and each
// later entry fills table row r-1. The column count comes from the first entry only. For example,
// three entries with two values each give 3 columns and 2 rows, and with HiddenLastColumns 1,
// column 2 is hidden because 2 >= 3-1.
void FillAnalysisTable(QTableWidget& Table, const std::vector<TFitAnalysisRow>& Rows, int HiddenLastColumns)
{
    // With no rows the table keeps one column, no rows and an empty header list.
    const int cols = Rows.empty() ? 1 : 1 + static_cast<int>(Rows.front().Values.size());
    Table.setColumnCount(cols);
    Table.setRowCount(Rows.empty() ? 0 : static_cast<int>(Rows.size()) - 1);
    QStringList headers;
    if (!Rows.empty()) {
        headers << Q(Rows.front().Caption);
        for (const std::string& v : Rows.front().Values) headers << Q(v);
    }
    Table.setHorizontalHeaderLabels(headers);
    for (std::size_t r = 1; r < Rows.size(); ++r) {
        const auto row = static_cast<int>(r) - 1;
        auto set = [&Table, row](int col, const std::string& text) {
            auto* item = new QTableWidgetItem(Q(text));
            // Leaving out ItemIsEditable and ItemIsUserCheckable makes cells read-only while
            // copy() can still take their text.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            Table.setItem(row, col, item);
        };
        set(0, Rows[r].Caption);
        for (std::size_t c = 0; c < Rows[r].Values.size(); ++c) set(static_cast<int>(c) + 1, Rows[r].Values[c]);
    }
    // Setting every column explicitly also unhides columns that an earlier call hid when the
    // hidden count drops back to 0.
    for (int c = 0; c < cols; ++c) Table.setColumnHidden(c, c >= cols - HiddenLastColumns);
    Table.resizeColumnsToContents();
}

}  // namespace

// Order matters: pcSettings must exist before BuildWizardTab, which uses it as parent. Every tab
// and table must exist before RefreshFromCenter fills them, and FDataPlot must exist before
// ConnectPlots uses its custom mouse action.
TfrmModelingCenter::TfrmModelingCenter(TModelingCenter& Center, QWidget* Parent) : QWidget(Parent), FCenter(Center)
{
    setObjectName(QStringLiteral("frmModelingCenter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("tbModelingCenter"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FToolBar);
    BuildActions();

    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->setObjectName(QStringLiteral("splInfo"));
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setObjectName(QStringLiteral("splSettingsCharts"));

    pcSettings = new QTabWidget(horizontal);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    pcSettings->addTab(BuildWizardTab(), tr("Wizard"));
    FModelTab = new QWidget(pcSettings);
    FModelTab->setObjectName(QStringLiteral("tbsModelSettings"));
    FModelLayout = new QVBoxLayout(FModelTab);
    FModelLayout->setContentsMargins(0, 0, 0, 0);
    pcSettings->addTab(FModelTab, tr("Model settings"));
    pcSettings->addTab(BuildParametersTab(), tr("Parameters"));
    FMeasDataTab = BuildMeasuredDataTab();
    pcSettings->addTab(FMeasDataTab, tr("Measured data"));
    pcSettings->addTab(BuildFitSettingsTab(), tr("Fit Settings"));
    pcSettings->addTab(BuildFitAnalysisTab(), tr("Fit analysis"));

    pcCharts = new QTabWidget(horizontal);
    pcCharts->setObjectName(QStringLiteral("pcCharts"));
    FDataPlot = new TfrmPlotEx(FCenter.DataPlot(), pcCharts);
    FDataPlot->setObjectName(QStringLiteral("frmDataPlot"));
    pcCharts->addTab(FDataPlot, tr("Data plot"));
    FGridSearch = new TGridSearchCharts(pcCharts);
    FGridSearch->setObjectName(QStringLiteral("tbsGridSearch"));
    pcCharts->addTab(FGridSearch, tr("Grid search"));
    FVectorPlot = new TfrmPlotEx(FCenter.VectorPlot(), pcCharts);
    FVectorPlot->setObjectName(QStringLiteral("frmVectorPlot"));
    pcCharts->addTab(FVectorPlot, tr("Vector parameter plot"));
    horizontal->setStretchFactor(0, 1);
    horizontal->setStretchFactor(1, 1);

    reInfo = new QTextEdit(vertical);
    reInfo->setObjectName(QStringLiteral("reInfo"));
    reInfo->setReadOnly(true);
    // The settings and charts area gets five parts of the height for each part the info panel
    // gets.
    vertical->setStretchFactor(0, 5);
    vertical->setStretchFactor(1, 1);
    layout->addWidget(vertical, 1);

    ConnectPlots();
    connect(pcSettings, &QTabWidget::currentChanged, this, &TfrmModelingCenter::SettingsTabChanged);

    // These lambdas capture this, so the destructor resets them before the form goes away.
    FCenter.OnModelReplaced = [this] { EmbedModelPanel(); };
    FCenter.OnChanged = [this] { RefreshFromCenter(); };
    FCenter.OnFitEnded = [this] { ShowFitEnded(); };
    // Both calls run once here to show the centre's current model and state; afterwards the
    // callbacks repeat them.
    EmbedModelPanel();
    RefreshFromCenter();
    // A new centre opens on its model.
    pcSettings->setCurrentWidget(FModelTab);
}

// The centre is held by reference and may outlive the form, so every callback set in the
// constructor and in ConnectPlots is cleared to keep the centre from calling into a destroyed
// widget.
TfrmModelingCenter::~TfrmModelingCenter()
{
    FCenter.OnModelReplaced = nullptr;
    FCenter.OnChanged = nullptr;
    FCenter.OnFitEnded = nullptr;
    TPlotEx& plot = FCenter.DataPlot();
    plot.FOnPlotChartMouseMove = nullptr;
    plot.FOnPlotChartMouseOverColSeries = nullptr;
    plot.FOnCustomMouseClickNormalColSeries = nullptr;
    plot.FOnLineChanged = nullptr;
}

// ---- building ---------------------------------------------------------------------------------

void TfrmModelingCenter::BuildActions()
{
    // Each action is parented to the form and appended to the toolbar, so the toolbar order is the
    // order of the make calls; checkable actions pass their new checked state through triggered.
    auto make = [this](const char* name, const QString& caption, bool checkable = false) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        FToolBar->addAction(action);
        return action;
    };
    acFit = make("acFit", tr("Fit All"));
    // Fit passes no row choice to FCenter.Fit, so the two actions below store their choice in the
    // centre before fitting, and acFit uses whatever is stored.
    connect(acFit, &QAction::triggered, this, [this] { Fit(FCenter.FitOnlyMarkedRows()); });
    acFitAllRows = make("acFitAllRows", tr("Fit all rows"));
    connect(acFitAllRows, &QAction::triggered, this, [this] {
        FCenter.SetFitOnlyMarkedRows(false);
        Fit(false);
    });
    acFitMarkedRows = make("acFitMarkedRows", tr("Fit only marked rows"));
    connect(acFitMarkedRows, &QAction::triggered, this, [this] {
        FCenter.SetFitOnlyMarkedRows(true);
        Fit(true);
    });
    FToolBar->addSeparator();
    acShowDataWindow = make("acShowDataWindow", tr("Show data window"));
    connect(acShowDataWindow, &QAction::triggered, this, [this] {
        TDataConnection* connection = FCenter.Connection();
        if (connection == nullptr) return;
        // Nothing happens when there is no connection or the connection has no data form.
        if (const auto form = connection->DataForm()) {
            connection->Host().Show(*form);
            connection->Host().BringToFront(*form);
        }
    });
    acClearFitData = make("acClearFitData", tr("Clear fit data columns"));
    connect(acClearFitData, &QAction::triggered, this, [this] {
        Run([this] { FCenter.ClearFitData(); });
        // The grid search charts are redrawn from the centre's grid search after it has been
        // cleared.
        FGridSearch->Show(FCenter.GridSearch());
    });
    acLimitXValues = make("acLimitXValues", tr("Limit x-values"), true);
    connect(acLimitXValues, &QAction::triggered, this, [this](bool on) { LimitXValues(on); });
    acResetXLimits = make("acResetXLimits", tr("Reset x-value limits"));
    connect(acResetXLimits, &QAction::triggered, this, [this] { Run([this] { FCenter.ResetXLimits(); }); });
    acDescendingFit = make("acDescendingFit", tr("Descending fit"), true);
    connect(acDescendingFit, &QAction::triggered, this, [this](bool on) {
        // The option is written directly; the refresh then syncs the Fit Settings checkbox under
        // FRefreshing, so that checkbox does not write it a second time.
        FCenter.Options().DescendingIncrFit = on;
        RefreshFromCenter();
    });
    FToolBar->addSeparator();
    acDefaultParameters = make("acDefaultParameters", tr("Default parameters"));
    connect(acDefaultParameters, &QAction::triggered, this, [this] {
        // Any answer other than Yes leaves the settings untouched.
        if (Prompts().ShowMessage(TMessageKind::Confirmation,
                                  "Are you sure you want to overwrite the present settings with the default ones?",
                                  TMessageButtons::YesNo) != TModalResult::Yes)
            return;
        Run([this] { FCenter.LoadDefaultParameters(); });
    });
    acSaveAsDefault = make("acSaveAsDefault", tr("Save current settings as default"));
    connect(acSaveAsDefault, &QAction::triggered, this, [this] {
        if (Prompts().ShowMessage(TMessageKind::Confirmation, "Are you sure you want to overwrite the old defaults for this model type?",
                                  TMessageButtons::YesNo) != TModalResult::Yes)
            return;
        Run([this] { FCenter.SaveCurrentSettingsAsDefault(); });
    });
    acNewModelsUseLastSettings = make("acNewModelsUseLastSettings", tr("New models use last settings"), true);
    connect(acNewModelsUseLastSettings, &QAction::triggered, this, [this](bool on) {
        // The setter is optional; when it is empty the toggle stores nothing, and RefreshActions
        // will show the action unchecked.
        if (FCenter.SetNewModelsUseLastSettings) FCenter.SetNewModelsUseLastSettings(on);
    });
    acHelp = make("acHelp", tr("Help"));
    connect(acHelp, &QAction::triggered, this, [] { ShowHelp(kHelpContext); });
}

QWidget* TfrmModelingCenter::BuildWizardTab()
{
    auto* page = new QLabel(pcSettings);
    page->setObjectName(QStringLiteral("tbsWizard"));
    page->setWordWrap(true);
    page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    page->setMargin(8);
    // A static rich-text page; it holds no state and reacts to nothing.
    page->setText(
        tr("<b>Modelling in five steps</b><ol>"
           "<li><b>Model settings</b>: choose what the model includes.</li>"
           "<li><b>Parameters</b>: give each fixed parameter a value or a column, and each fitted parameter its range "
           "(drag a column from the list onto a cell to bind it).</li>"
           "<li><b>Measured data</b>: bind the independent variable and the measured columns; estimate their standard "
           "deviations automatically or click a curve of the data plot.</li>"
           "<li><b>Fit Settings</b>: choose the rows and the grid fit.</li>"
           "<li>Press <b>Fit All</b> and read the result on <b>Fit analysis</b>.</li></ol>"
           "The info panel below lists what is still missing."));
    return page;
}

// Every handler forwards the cell change to the centre through Run and then refreshes everything,
// so after an error the grid shows the centre's values again. Run calls its command at once, which
// is why text and name can be captured by reference.
TBindingGrid* TfrmModelingCenter::MakeGrid(TBindTable Table, const char* Name)
{
    auto* grid = new TBindingGrid(Table, this);
    grid->setObjectName(QString::fromLatin1(Name));
    TBindingGrid::THandlers handlers;
    handlers.Edit = [this](TBindTable t, int col, int row, const std::string& text) {
        Run([this, t, col, row, &text] { FCenter.EditCell(t, col, row, text); });
        RefreshFromCenter();
    };
    handlers.Check = [this](TBindTable t, int col, int row, bool checked) {
        Run([this, t, col, row, checked] { FCenter.SetChecked(t, col, row, checked); });
        RefreshFromCenter();
    };
    handlers.Drop = [this](TBindTable t, int col, int row, const std::string& name) {
        Run([this, t, col, row, &name] { FCenter.DropColumn(t, col, row, name); });
        RefreshFromCenter();
    };
    grid->SetHandlers(std::move(handlers));
    return grid;
}

QWidget* TfrmModelingCenter::BuildParametersTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tbsParamSettings"));
    auto* layout = new QHBoxLayout(page);
    FParamColumns = new TAvailableColumnsList(page);
    FParamColumns->setObjectName(QStringLiteral("lstParamAvailableColumns"));
    FParamColumns->setMaximumWidth(160);
    layout->addWidget(Labelled(tr("Available columns"), FParamColumns, page));
    auto* tables = new QVBoxLayout;
    // Both parameter grids are filled from the same binding tables and differ only in which table
    // they edit.
    FFixedGrid = MakeGrid(TBindTable::FixedParams, "asgFixedParamData");
    FFitGrid = MakeGrid(TBindTable::FitParams, "asgFitParamData");
    tables->addWidget(FFixedGrid, 1);
    tables->addWidget(FFitGrid, 1);
    FUseRangeAsFitConstraints = new QCheckBox(tr("Force fitted parameters to be between Min and Max estimate"), page);
    FUseRangeAsFitConstraints->setObjectName(QStringLiteral("chbUseRangeAsFitConstraints"));
    connect(FUseRangeAsFitConstraints, &QCheckBox::toggled, this, [this](bool on) {
        // FRefreshing is set while RefreshFromCenter checks this box, so only a user toggle
        // reaches the centre.
        if (!FRefreshing) FCenter.SetUseRangeAsFitConstraints(on);
    });
    tables->addWidget(FUseRangeAsFitConstraints);
    layout->addLayout(tables, 1);
    return page;
}

QWidget* TfrmModelingCenter::BuildMeasuredDataTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tbsMeasData"));
    auto* layout = new QHBoxLayout(page);
    FMeasColumns = new TAvailableColumnsList(page);
    FMeasColumns->setObjectName(QStringLiteral("lstMeasAvailableColumns"));
    FMeasColumns->setMaximumWidth(160);
    layout->addWidget(Labelled(tr("Available columns"), FMeasColumns, page));
    auto* right = new QVBoxLayout;
    FIndepGrid = MakeGrid(TBindTable::IndepVar, "asgIndepVar");
    FIndepGrid->setMaximumHeight(80);
    right->addWidget(FIndepGrid);
    FVarGrid = MakeGrid(TBindTable::MeasData, "asgVarData");
    right->addWidget(FVarGrid, 1);

    FStdDevGroup = new QGroupBox(tr("Automatic standard deviation estimation"), page);
    FStdDevGroup->setObjectName(QStringLiteral("gbAutoStdDev"));
    auto* group = new QGridLayout(FStdDevGroup);
    FStdDevRowCount = new QSpinBox(FStdDevGroup);
    FStdDevRowCount->setObjectName(QStringLiteral("edtStdDevRowCount"));
    // The row count and polynomial limits come from constants of the estimate; ManualStdDevClick
    // and PlotMouseOverSeries still require the polynomial plus 2 to stay below the row count.
    FStdDevRowCount->setRange(kMinStdDevRowCount, kMaxStdDevRowCount);
    FStdDevPolynomial = new QSpinBox(FStdDevGroup);
    FStdDevPolynomial->setObjectName(QStringLiteral("edtStdDevPolynomial"));
    FStdDevPolynomial->setRange(0, kMaxStdDevPolynomial);
    FAskBeforeAccept = new QCheckBox(tr("Ask before accept"), FStdDevGroup);
    FAskBeforeAccept->setObjectName(QStringLiteral("chbAskBeforeStdDevAccept"));
    auto* estimateAll = new QPushButton(tr("Estimate all"), FStdDevGroup);
    estimateAll->setObjectName(QStringLiteral("btnEstimateAll"));
    auto* estimateUnspecified = new QPushButton(tr("Estimate unspecified"), FStdDevGroup);
    estimateUnspecified->setObjectName(QStringLiteral("btnEstimateUnspecified"));
    group->addWidget(new QLabel(tr("Number of rows"), FStdDevGroup), 0, 0);
    group->addWidget(FStdDevRowCount, 0, 1);
    group->addWidget(new QLabel(tr("Polynomial"), FStdDevGroup), 1, 0);
    group->addWidget(FStdDevPolynomial, 1, 1);
    group->addWidget(FAskBeforeAccept, 2, 0, 1, 2);
    group->addWidget(estimateAll, 0, 2);
    group->addWidget(estimateUnspecified, 1, 2);
    // These handlers write straight into the centre's options without a refresh, because nothing
    // else on the form shows these values.
    connect(FStdDevRowCount, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FRefreshing) FCenter.Options().StdDevRowCount = value;
    });
    connect(FStdDevPolynomial, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FRefreshing) FCenter.Options().StdDevPolynomial = value;
    });
    connect(FAskBeforeAccept, &QCheckBox::toggled, this, [this](bool on) {
        if (!FRefreshing) FCenter.Options().AskBeforeStdDevAccept = on;
    });
    // Both buttons run the same estimate; true limits it to variables whose standard deviation has
    // not been given yet.
    connect(estimateAll, &QPushButton::clicked, this, [this] { EstimateStdDevs(false); });
    connect(estimateUnspecified, &QPushButton::clicked, this, [this] { EstimateStdDevs(true); });
    right->addWidget(FStdDevGroup);
    FHideStdDev = new QCheckBox(tr("Only use StdDev when fitting more than one variable"), page);
    FHideStdDev->setObjectName(QStringLiteral("chbHideStdDevIfMoreThanOne"));
    // Changing this option can change StdDevHidden, so the centre recomputes everything and the
    // form refreshes, which may hide the estimate group and the standard deviation column.
    connect(FHideStdDev, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing) return;
        FCenter.Options().HideStdDevIfMoreThanOne = on;
        Run([this] { FCenter.RefreshAll(); });
        RefreshFromCenter();
    });
    right->addWidget(FHideStdDev);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TfrmModelingCenter::BuildFitSettingsTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tbsFit"));
    auto* layout = new QVBoxLayout(page);
    FDescending = new QCheckBox(tr("Descending incremental fitting"), page);
    FDescending->setObjectName(QStringLiteral("chbDescendingIncrFit"));
    connect(FDescending, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing) return;
        FCenter.Options().DescendingIncrFit = on;
        // Only the actions need updating, since the toolbar's Descending fit action mirrors this
        // option.
        RefreshActions();
    });
    layout->addWidget(FDescending);
    auto* grid = new QGroupBox(tr("Grid fit"), page);
    grid->setObjectName(QStringLiteral("rgGridIncrOption"));
    auto* gridLayout = new QVBoxLayout(grid);
    const char* captions[] = {"Grid fit only first row to fit", "Grid fit first + all marked rows", "Grid fit all rows in range"};
    // The button index is the stored GridIncrOption, 0 to 2; RefreshFromCenter checks that range
    // before checking a button.
    for (int i = 0; i < 3; ++i) {
        FGridOptions[i] = new QRadioButton(tr(captions[i]), grid);
        FGridOptions[i]->setObjectName(QStringLiteral("rbGridIncrOption%1").arg(i));
        gridLayout->addWidget(FGridOptions[i]);
        connect(FGridOptions[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // An exclusive group also reports the button that turns off, so only the one turning
            // on stores its index.
            if (on && !FRefreshing) FCenter.Options().GridIncrOption = i;
        });
    }
    layout->addWidget(grid);
    FFitOnlyMarked = new QCheckBox(tr("Fit only marked rows"), page);
    FFitOnlyMarked->setObjectName(QStringLiteral("chbFitOnlyMarkedRows"));
    connect(FFitOnlyMarked, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing) return;
        FCenter.SetFitOnlyMarkedRows(on);
        // The fit action caption depends on this setting, so the actions are refreshed.
        RefreshActions();
    });
    layout->addWidget(FFitOnlyMarked);
    FAutoClear = new QCheckBox(tr("Automatically clear ALL out columns when doing a new fit"), page);
    FAutoClear->setObjectName(QStringLiteral("chbAutoClearFitData"));
    connect(FAutoClear, &QCheckBox::toggled, this, [this](bool on) {
        if (!FRefreshing) FCenter.Options().AutoClearFitDataBeforeDoingAFit = on;
    });
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(FAutoClear);
    auto* clearNow = new QPushButton(tr("Clear Now..."), page);
    clearNow->setObjectName(QStringLiteral("btnClearNow"));
    connect(clearNow, &QPushButton::clicked, this, [this] { ClearFitDataAsked(); });
    clearRow->addWidget(clearNow);
    clearRow->addStretch(1);
    layout->addLayout(clearRow);
    FSaveChiSqr = new QCheckBox(tr("Save ChiSqr in a column"), page);
    FSaveChiSqr->setObjectName(QStringLiteral("chbSaveChiSqr"));
    connect(FSaveChiSqr, &QCheckBox::toggled, this, [this](bool on) {
        if (FRefreshing) return;
        // The centre may throw while adding or dropping the ChiSqr column, so the call goes
        // through Run and the form refreshes either way.
        Run([this, on] { FCenter.SetStoreChiSqr(on); });
        RefreshFromCenter();
    });
    layout->addWidget(FSaveChiSqr);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmModelingCenter::BuildFitAnalysisTab()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tbsFitAnalysis"));
    auto* layout = new QVBoxLayout(page);
    FChiSqr = new QLabel(page);
    FChiSqr->setObjectName(QStringLiteral("lblChiSqr"));
    layout->addWidget(FChiSqr);
    auto* rowLine = new QHBoxLayout;
    rowLine->addWidget(new QLabel(tr("Row"), page));
    FCurrentRow = new QLineEdit(page);
    FCurrentRow->setObjectName(QStringLiteral("ledtCurrentRow"));
    FCurrentRow->setReadOnly(true);
    FCurrentRow->setMaximumWidth(80);
    rowLine->addWidget(FCurrentRow);
    FRowUp = new QToolButton(page);
    FRowUp->setObjectName(QStringLiteral("btnCurrentRowUp"));
    FRowUp->setArrowType(Qt::UpArrow);
    FRowDown = new QToolButton(page);
    FRowDown->setObjectName(QStringLiteral("btnCurrentRowDown"));
    FRowDown->setArrowType(Qt::DownArrow);
    rowLine->addWidget(FRowUp);
    rowLine->addWidget(FRowDown);
    connect(FRowUp, &QToolButton::clicked, this, [this] {
        // Stepping changes only the analysis selection, so only the analysis part is refreshed,
        // not the whole form.
        FCenter.Analysis().StepUp();
        RefreshFitAnalysis();
    });
    connect(FRowDown, &QToolButton::clicked, this, [this] {
        FCenter.Analysis().StepDown();
        RefreshFitAnalysis();
    });
    rowLine->addWidget(new QLabel(tr("X value"), page));
    FCurrentX = new QLineEdit(page);
    FCurrentX->setObjectName(QStringLiteral("ledtCurrentXValue"));
    FCurrentX->setReadOnly(true);
    FCurrentX->setMaximumWidth(120);
    rowLine->addWidget(FCurrentX);
    rowLine->addStretch(1);
    layout->addLayout(rowLine);
    // This box is not stored in the centre; PlotMouseMove reads it on each move.
    FOnlyWithShift = new QCheckBox(tr("Update only when Shift key is pressed"), page);
    FOnlyWithShift->setObjectName(QStringLiteral("chbUpdateOnlyWithShift"));
    layout->addWidget(FOnlyWithShift);
    FAnalysisParams = new QTableWidget(page);
    FAnalysisParams->setObjectName(QStringLiteral("asgFitAnalysisParams"));
    FAnalysisVars = new QTableWidget(page);
    FAnalysisVars->setObjectName(QStringLiteral("asgFitAnalysisVars"));
    // Both analysis tables are read-only, have no row numbers and stretch their last column.
    for (QTableWidget* table : {FAnalysisParams, FAnalysisVars}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(table, 1);
    }
    auto* shear = new QPushButton(tr("Calculate complex shear moduli..."), page);
    shear->setObjectName(QStringLiteral("btnCalcComplexShearModuli"));
    // RefreshFitAnalysis enables this button only for viscoelastic models with a selected row.
    FShearModuli = shear;
    connect(shear, &QPushButton::clicked, this, [this] { Run([this] { ShowComplexShearModuli(); }); });
    layout->addWidget(shear, 0, Qt::AlignLeft);
    return page;
}

void TfrmModelingCenter::ShowComplexShearModuli()
{
    // The calculation exists only on viscoelastic models, and the data row counts from 1, so
    // anything below 1 means no row is selected.
    auto* model = dynamic_cast<TViscoModelForm*>(FCenter.Model());
    const std::int32_t row = FCenter.Analysis().CurrentDataRow();
    if (model == nullptr || row < 1) return;
    TComplexShearModuli moduli{};
    model->CalculateComplexShearModulusValues(row, moduli);
    TShearModulusValues values{};
    for (std::size_t v = 0; v < values.size(); ++v) {
        // Each inner array is copied up to the shorter of the two lengths, so the table gets as
        // many values as both types allow.
        for (std::size_t f = 0; f < values[v].size() && f < moduli[v].size(); ++f) values[v][f] = moduli[v][f];
    }
    ShowComplexShearModulusTable(values, this);
}

// Runs at construction and whenever the centre replaces its model. The old panel is removed and
// deleted before a panel for the new model is made, and with no model the tab stays empty.
void TfrmModelingCenter::EmbedModelPanel()
{
    if (FModelPanel != nullptr) {
        FModelLayout->removeWidget(FModelPanel);
        delete FModelPanel;
        FModelPanel = nullptr;
    }
    if (FCenter.Model() == nullptr) return;
    FModelPanel = CreateModelPanel(*FCenter.Model(), FModelTab);
    if (FModelPanel == nullptr) return;
    // Qt::Widget clears any window flags, so the panel is drawn inside the tab instead of as its
    // own window.
    FModelPanel->setWindowFlags(Qt::Widget);
    FModelLayout->addWidget(FModelPanel);
    FModelPanel->show();
}

void TfrmModelingCenter::ConnectPlots()
{
    TPlotEx& plot = FCenter.DataPlot();
    // Moving over the chart selects the analysis row, hovering a data series previews a noise
    // estimate, and clicking a series accepts that estimate.
    plot.FOnPlotChartMouseMove = [this](const TPlotChartMouseMoveInfo& Info) { PlotMouseMove(Info); };
    plot.FOnPlotChartMouseOverColSeries = [this](const TColSeriesMouseInfo& Info) { PlotMouseOverSeries(Info); };
    plot.FOnCustomMouseClickNormalColSeries = [this](const TColSeriesMouseInfo& Info) { ManualStdDevClick(Info); };
    // A dragged limit line moves the centre's x-limits.
    plot.FOnLineChanged = [this] {
        // Limit lines only count while x-limiting is on.
        if (!FCenter.LimitXValues()) return;
        const TPlotEx& p = FCenter.DataPlot();
        // The shade values are read while the command runs, so the reference to the plot is used
        // only during the call.
        Run([this, &p] { FCenter.SetXLimits(true, p.GetLeftShadeValue(), p.GetRightShadeValue()); });
    };
    // The custom mouse action is the one SettingsTabChanged switches on for picking standard
    // deviations by click.
    FDataPlot->ActionCustomMouse->setToolTip(QString::fromLatin1(kManualStdDevHint));
    FDataPlot->ActionCustomMouse->setStatusTip(QString::fromLatin1(kManualStdDevHint));
}

// ---- commands ------------------------------------------------------------------------------------

void TfrmModelingCenter::Run(const std::function<void()>& Command)
{
    // A cancelled operation ends silently; any other std::exception is shown as an error, and the
    // caller carries on in both cases.
    try {
        Command();
    } catch (const EOperationCancelled&) {
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
}

void TfrmModelingCenter::Fit(bool /*MarkedOnly*/)
{
    // The flag tells whether OnFitEnded already ran ShowFitEnded during FCenter.Fit; if not, and a
    // result other than fprNone exists, it is shown here, so a fit ends with exactly one showing.
    FFitEndShown = false;
    Run([this] {
        const TWaitCursor wait;
        FCenter.Fit();
    });
    if (!FFitEndShown && FCenter.FitResult() != TFitProgressResult::fprNone) ShowFitEnded();
    RefreshFromCenter();
}

void TfrmModelingCenter::ShowFitEnded()
{
    FFitEndShown = true;
    FChiSqr->setText(Q(FCenter.ChiSqrText()));
    if (FCenter.FitResult() == TFitProgressResult::fprOK) {
        // The ChiSqr label sits directly on the fit analysis page, so its parent is that tab; a
        // good fit switches to it.
        pcSettings->setCurrentWidget(FChiSqr->parentWidget());
    } else if (FCenter.FitResult() == TFitProgressResult::fprAbort && !FCenter.LastFitError().empty()) {
        // An aborted fit shows its error only when the centre kept a message.
        Prompts().ShowError(FCenter.LastFitError());
    }
    RefreshFitAnalysis();
    FGridSearch->Show(FCenter.GridSearch());
}

void TfrmModelingCenter::ClearFitDataAsked()
{
    // Unlike the toolbar action, this button asks first, and only Ok goes on.
    if (Prompts().ShowMessage(TMessageKind::Warning, kClearFitDataWarning, TMessageButtons::OkCancel) != TModalResult::Ok) return;
    Run([this] { FCenter.ClearFitData(); });
    FGridSearch->Show(FCenter.GridSearch());
    RefreshFromCenter();
}

void TfrmModelingCenter::LimitXValues(bool Limit)
{
    Run([this, Limit] {
        TPlotEx& plot = FCenter.DataPlot();
        if (!Limit) {
            // Switching off keeps the current limits and only turns limiting off.
            FCenter.SetXLimits(false, FCenter.LeftXLimit(), FCenter.RightXLimit());
            return;
        }
        // The limits start at the x range shown; the user then drags them.
        if (!FCenter.LimitXValues()) plot.SetShadeValuesToAxisLimits();
        FCenter.SetXLimits(true, plot.GetLeftShadeValue(), plot.GetRightShadeValue());
    });
    RefreshFromCenter();
}

void TfrmModelingCenter::EstimateStdDevs(bool OnlyUnspecified)
{
    std::vector<std::string> failed;
    // failed is filled inside Run, so after an exception it stays empty and no names are reported.
    Run([this, OnlyUnspecified, &failed] {
        const TWaitCursor wait;
        // The accept callback ignores the variable and value and asks a plain yes/no question.
        failed = FCenter.EstimateStdDevs(OnlyUnspecified, [](TModelVar&, double) {
            return Prompts().ShowMessage(TMessageKind::Confirmation, "Accept?", TMessageButtons::YesNo) == TModalResult::Yes;
        });
    });
    for (const std::string& name : failed) Prompts().ShowError("Could not estimate standard deviation for variable \"" + name + "\"");
    RefreshFromCenter();
}

// ---- plots -----------------------------------------------------------------------------------------

void TfrmModelingCenter::SettingsTabChanged(int Index)
{
    // Picking standard deviations by click only makes sense on the measured data tab while
    // standard deviations are in use, so the noise chart and the custom mouse mode are turned on
    // only there.
    const bool manual = pcSettings->widget(Index) == FMeasDataTab && !FCenter.StdDevHidden();
    if (manual) {
        FDataPlot->ShowStdDevChart();
        FDataPlot->SetCustomMouseAction(true, QString::fromLatin1(kManualStdDevCaption));
    } else {
        FDataPlot->HideStdDevChart();
        FDataPlot->SetCustomMouseAction(false);
    }
}

bool TfrmModelingCenter::ManualStdDevActive() const
{
    const TPlotEx& plot = FCenter.DataPlot();
    // The manual mode counts only when the custom action is visible and the plot cursor is in the
    // custom state.
    return plot.CustomMouseVisible() && plot.PlotCursorState() == TPlotCursorState::pcsCustom;
}

void TfrmModelingCenter::PlotMouseMove(const TPlotChartMouseMoveInfo& Info)
{
    // With the Shift box checked, moves without Shift leave the analysis alone.
    if (FOnlyWithShift->isChecked() && (Info.ShiftState & ShiftState::ssShift) == 0) return;
    // The analysis is redrawn only when the nearest x picks a different row.
    if (FCenter.Analysis().SelectNearestX(Info.XValue)) RefreshFitAnalysis();
}

void TfrmModelingCenter::PlotMouseOverSeries(const TColSeriesMouseInfo& Info)
{
    if (!ManualStdDevActive() || Info.IsFitSeries) return;
    const TModelingCenterOptions& o = FCenter.Options();
    // The estimate needs the row count to exceed the polynomial plus 2: with polynomial 2, a row
    // count of 4 is refused and 5 is drawn. This call draws the preview and discards the value.
    if (o.StdDevPolynomial + 2 >= o.StdDevRowCount) return;
    FCenter.DataPlot().DrawAndCalculateStdDev(Info, o.StdDevPolynomial + 1, false, o.StdDevRowCount);
}

TModelVar* TfrmModelingCenter::MeasVarOfSeries(int SeriesIndex) const
{
    // A series maps to the first model variable whose input column is the same column object as
    // the series' y-column.
    const TDataColumn* column = FCenter.DataPlot().GetYCol(SeriesIndex);
    if (column == nullptr || FCenter.Model() == nullptr) return nullptr;
    for (TModelVar* var : FCenter.Model()->Vars()) {
        if (var->InCol() == column) return var;
    }
    return nullptr;
}

void TfrmModelingCenter::ManualStdDevClick(const TColSeriesMouseInfo& Info)
{
    if (!ManualStdDevActive() || Info.IsFitSeries) return;
    TModelVar* var = MeasVarOfSeries(Info.SeriesIndex);
    if (var == nullptr) return;
    const TModelingCenterOptions& o = FCenter.Options();
    if (o.StdDevPolynomial + 2 >= o.StdDevRowCount) return;
    // The estimate drawn in the noise chart is the one the click takes.
    const double value = FCenter.DataPlot().DrawAndCalculateStdDev(Info, o.StdDevPolynomial + 1, false, o.StdDevRowCount);
    // !(value >= 0) rejects negative results and NaN alike.
    if (!(value >= 0)) return;
    Run([this, var, value] { FCenter.SetManualStdDev(*var, value); });
    RefreshFromCenter();
}

// ---- showing the centre ------------------------------------------------------------------------------

QString TfrmModelingCenter::InfoHtml() const
{
    QString html;
    for (const TInfoLine& line : FCenter.InfoLines()) {
        // Errors are red, warnings black and all other lines green; each text is escaped so it
        // shows as plain text inside the HTML.
        const char* color = line.Kind == TInfoLine::ikError ? "#ff0000" : line.Kind == TInfoLine::ikWarning ? "#000000" : "#008000";
        html += QStringLiteral("<div style=\"color:%1\">%2</div>").arg(QLatin1String(color), Q(line.Text).toHtmlEscaped());
    }
    return html;
}

void TfrmModelingCenter::RefreshFitAnalysis()
{
    const TFitAnalysis& analysis = FCenter.Analysis();
    FillAnalysisTable(*FAnalysisParams, analysis.ParameterRows(), 0);
    // The variable table hides its last column when the analysis says so; the parameter table
    // hides none.
    FillAnalysisTable(*FAnalysisVars, analysis.VariableRows(), analysis.LastColumnHidden() ? 1 : 0);
    FCurrentRow->setText(Q(analysis.CurrentRowText()));
    FCurrentX->setText(Q(analysis.CurrentXValueText()));
    // A negative current index means no row is selected, so stepping and the shear moduli button
    // are disabled.
    const bool rows = analysis.CurrentIndex() >= 0;
    FRowUp->setEnabled(rows);
    FRowDown->setEnabled(rows);
    FShearModuli->setEnabled(rows && dynamic_cast<TViscoModelForm*>(FCenter.Model()) != nullptr);
}

void TfrmModelingCenter::RefreshActions()
{
    // The caption follows the stored row choice, so it changes with the two row actions and the
    // Fit Settings checkbox.
    acFit->setText(Q(FCenter.FitActionCaption(FCenter.FitOnlyMarkedRows())));
    const bool ready = FCenter.ReadyForFit();
    for (QAction* action : {acFit, acFitAllRows, acFitMarkedRows}) {
        action->setEnabled(ready);
        // Disabled fit actions show a hint in their tooltip instead of their caption.
        action->setToolTip(ready ? action->text() : QString::fromLatin1(kFitDisabledHint));
    }
    acLimitXValues->setChecked(FCenter.LimitXValues());
    acDescendingFit->setChecked(FCenter.Options().DescendingIncrFit);
    // The getter is optional; an empty one shows the action unchecked.
    acNewModelsUseLastSettings->setChecked(FCenter.NewModelsUseLastSettings && FCenter.NewModelsUseLastSettings());
    acShowDataWindow->setEnabled(FCenter.Connection() != nullptr);
    acDefaultParameters->setEnabled(FCenter.Model() != nullptr);
    acSaveAsDefault->setEnabled(FCenter.Model() != nullptr);
}

// Titles the form and the first enclosing MDI subwindow; the walk stops there so outer windows
// keep their own titles.
void TfrmModelingCenter::UpdateCaption()
{
    const QString caption = Q(FCenter.Caption());
    setWindowTitle(caption);
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(caption);
            break;
        }
    }
}

void TfrmModelingCenter::RefreshFromCenter()
{
    // Setting widgets fires their change handlers, which call back here or write options; the flag
    // makes both return early until the refresh ends.
    if (FRefreshing) return;
    FRefreshing = true;
    TBindingTables& tables = FCenter.Tables();
    for (TAvailableColumnsList* list : {FParamColumns, FMeasColumns}) list->Fill(tables.AvailableColumns());
    for (TBindingGrid* grid : {FFixedGrid, FFitGrid, FIndepGrid, FVarGrid}) grid->Fill(tables);
    const bool hideStdDev = FCenter.StdDevHidden();
    // The variable grid hides the standard deviation column while it is not in use and gets -1
    // otherwise.
    FVarGrid->SetHiddenColumn(hideStdDev ? mdcStdDev : -1);
    FStdDevGroup->setVisible(!hideStdDev);
    const TModelingCenterOptions& o = FCenter.Options();
    FStdDevRowCount->setValue(o.StdDevRowCount);
    FStdDevPolynomial->setValue(o.StdDevPolynomial);
    FAskBeforeAccept->setChecked(o.AskBeforeStdDevAccept);
    FHideStdDev->setChecked(o.HideStdDevIfMoreThanOne);
    FDescending->setChecked(o.DescendingIncrFit);
    // An option outside 0 to 2 leaves the radio buttons as they are.
    if (o.GridIncrOption >= 0 && o.GridIncrOption < 3) FGridOptions[o.GridIncrOption]->setChecked(true);
    FFitOnlyMarked->setChecked(FCenter.FitOnlyMarkedRows());
    FAutoClear->setChecked(o.AutoClearFitDataBeforeDoingAFit);
    FSaveChiSqr->setChecked(FCenter.StoreChiSqr());
    FUseRangeAsFitConstraints->setChecked(FCenter.UseRangeAsFitConstraints());
    reInfo->setHtml(InfoHtml());
    FChiSqr->setText(Q(FCenter.ChiSqrText()));
    RefreshFitAnalysis();
    RefreshActions();
    UpdateCaption();
    // The flag is cleared before the tab check, which is always safe to repeat.
    FRefreshing = false;
    // The tab may have been left while the standard deviation column hid.
    SettingsTabChanged(pcSettings->currentIndex());
}

// ---- edit commands --------------------------------------------------------------------------------

QTableWidget* TfrmModelingCenter::FocusedTable() const
{
    // Focus may be on an editor or viewport inside a table, so the walk climbs to the nearest
    // table but stops at this form.
    for (QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
        if (auto* table = qobject_cast<QTableWidget*>(w)) return table;
    }
    return nullptr;
}

// Writes Text into the current cell of the focused binding grid through the centre, and returns
// false when there is no editable current cell.
bool TfrmModelingCenter::SetFocusedCell(const std::string& Text)
{
    auto* grid = qobject_cast<TBindingGrid*>(FocusedTable());
    const QTableWidgetItem* item = grid != nullptr ? grid->currentItem() : nullptr;
    if (item == nullptr || !item->flags().testFlag(Qt::ItemIsEditable)) return false;
    const TBindTable table = grid->Table();
    const int col = item->column();
    // The centre numbers rows one higher than the grid, so grid row 0 is centre row 1.
    const int row = item->row() + 1;
    Run([this, table, col, row, &Text] { FCenter.EditCell(table, col, row, Text); });
    RefreshFromCenter();
    return true;
}

void TfrmModelingCenter::copy()
{
    const QTableWidget* table = FocusedTable();
    const QTableWidgetItem* item = table != nullptr ? table->currentItem() : nullptr;
    // Check-box cells are skipped; all other current cells, editable or not, are copied.
    if (item != nullptr && !item->flags().testFlag(Qt::ItemIsUserCheckable)) Clipboard().SetContents({}, item->text().toStdString());
}

void TfrmModelingCenter::cut()
{
    const QTableWidget* table = FocusedTable();
    const QTableWidgetItem* item = table != nullptr ? table->currentItem() : nullptr;
    // Only editable cells can be cut; the text is copied first, then the cell is set to empty
    // through the centre.
    if (item == nullptr || !item->flags().testFlag(Qt::ItemIsEditable)) return;
    copy();
    SetFocusedCell(std::string());
}

void TfrmModelingCenter::paste()
{
    // Without text on the clipboard nothing changes.
    if (Clipboard().HasText()) SetFocusedCell(Clipboard().GetText());
}

void TfrmModelingCenter::clear()
{
    // Clearing is an edit with empty text, so it goes through the centre like any other edit.
    SetFocusedCell(std::string());
}

void TfrmModelingCenter::selectAll()
{
    // Selects everything in the focused table; nothing happens when no table has focus.
    if (QTableWidget* table = FocusedTable()) table->selectAll();
}

void TfrmModelingCenter::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The form may only sit inside an MDI subwindow once it is shown, so the caption is set again
    // here.
    UpdateCaption();
}

}  // namespace kelvix::ui
