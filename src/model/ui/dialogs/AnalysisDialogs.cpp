/*
 * Thin Qt views over the headless TSauerbrey and TAffinityAnalysis calculations, which hold the
 * inputs, their validation and the results. A widget edit calls one setter on the calculation and
 * then redraws the form from it, so the widgets keep no state of their own. Both dialogs are run
 * modally by the Exec functions, and WireAnalysisDialogs installs those functions in the data
 * window's hooks.
 */
#include "model/ui/dialogs/AnalysisDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calc/ui/datawin/FormData.h"
#include "calc/undo/DataWindowOperations.h"
#include "core/docset/DataConnection.h"
#include "core/undo/Undo.h"
#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"
#include "plot/chart/Chart.h"
#include "plot/chart/ChartSeries.h"
#include "plot/ui/chart/ChartView.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

void FillCombo(QComboBox& Combo, const std::vector<std::string>& Items)
{
    Combo.clear();
    for (const std::string& item : Items) Combo.addItem(Q(item));
}

// An output box shows the column of that name, or the typed new name.
void ShowOutputName(QComboBox& Combo, const std::string& Name)
{
    // findText gives -1 for a name that is not a listed column, and that clears the selection.
    // setEditText then shows the name in the editable box either way.
    const int index = Combo.findText(Q(Name));
    Combo.setCurrentIndex(index);
    Combo.setEditText(Q(Name));
}

QPushButton* HelpButton(QWidget* Parent)
{
    auto* help = new QPushButton(QStringLiteral("Help"), Parent);
    help->setObjectName(QStringLiteral("btnHelp"));
    // Parent is the connection's context, so the connection ends when the dialog goes.
    QObject::connect(help, &QPushButton::clicked, Parent, [] { ShowHelp(HelpContext::DataWindow); });
    return help;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sauerbrey

TfrmSauerbrey::TfrmSauerbrey(TGridData& Data, QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmSauerbrey"));
    setWindowTitle(QStringLiteral("Sauerbrey"));

    auto* input = new QGroupBox(QStringLiteral("Input"), this);
    cbFreqCol = new QComboBox(input);
    cbFreqCol->setObjectName(QStringLiteral("cbFreqCol"));
    cbOvertone = new QComboBox(input);
    cbOvertone->setObjectName(QStringLiteral("cbOvertone"));
    // The items are indexed 0..kSauerbreyHarmonicCount-1, the same indices that SetOvertoneIndex
    // receives.
    for (std::int32_t i = 0; i < kSauerbreyHarmonicCount; ++i) cbOvertone->addItem(Q(TSauerbrey::HarmonicText(i)));
    ledtFreq = new QLineEdit(input);
    ledtFreq->setObjectName(QStringLiteral("ledtFreq"));
    cbSensorType = new QComboBox(input);
    cbSensorType->setObjectName(QStringLiteral("cbSensorType"));
    for (const char* name : kSensorTypeNames) cbSensorType->addItem(QString::fromLatin1(name));
    ledtDensity = new QLineEdit(input);
    ledtDensity->setObjectName(QStringLiteral("ledtDensity"));
    chbListOnlyFreqCols = new QCheckBox(QStringLiteral("List only frequency columns as input"), input);
    chbListOnlyFreqCols->setObjectName(QStringLiteral("chbListOnlyFreqCols"));
    auto* inputLayout = new QFormLayout(input);
    inputLayout->addRow(QStringLiteral("Frequency input column"), cbFreqCol);
    inputLayout->addRow(QStringLiteral("Harmonic"), cbOvertone);
    inputLayout->addRow(QStringLiteral("Fund. freq. (MHz)"), ledtFreq);
    inputLayout->addRow(QStringLiteral("Sensor type"), cbSensorType);
    inputLayout->addRow(QStringLiteral("Density [kg/m3]"), ledtDensity);
    inputLayout->addRow(chbListOnlyFreqCols);

    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    chbInclArealMass = new QCheckBox(QStringLiteral("Areal mass [ng/cm2]"), output);
    chbInclArealMass->setObjectName(QStringLiteral("chbInclArealMass"));
    chbInclThickness = new QCheckBox(QStringLiteral("Thickness [nm]"), output);
    chbInclThickness->setObjectName(QStringLiteral("chbInclThickness"));
    cbArealMassOutputCol = new QComboBox(output);
    cbArealMassOutputCol->setObjectName(QStringLiteral("cbArealMassOutputCol"));
    cbThicknessOutputCol = new QComboBox(output);
    cbThicknessOutputCol->setObjectName(QStringLiteral("cbThicknessOutputCol"));
    for (QComboBox* box : {cbArealMassOutputCol, cbThicknessOutputCol}) {
        // An existing column or a new name.
        box->setEditable(true);
        // With NoInsert, a typed name never joins the list. The list therefore stays exactly
        // OutputColumnNames, which the count test in ShowState depends on.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(18);
    }
    auto* outputLayout = new QGridLayout(output);
    outputLayout->addWidget(chbInclArealMass, 0, 0);
    outputLayout->addWidget(cbArealMassOutputCol, 0, 1);
    outputLayout->addWidget(chbInclThickness, 1, 0);
    outputLayout->addWidget(cbThicknessOutputCol, 1, 1);

    pnlCalculate = new QWidget(this);
    pnlCalculate->setObjectName(QStringLiteral("pnlCalculate"));
    btnCalculate = new QPushButton(QStringLiteral("Calculate"), pnlCalculate);
    btnCalculate->setObjectName(QStringLiteral("acCalculate"));
    btnCalculate->setDefault(true);
    auto* panelLayout = new QHBoxLayout(pnlCalculate);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(btnCalculate);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pnlCalculate);
    buttons->addWidget(close);
    buttons->addWidget(HelpButton(this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(input);
    layout->addWidget(output);
    layout->addLayout(buttons);

    // Stored settings are read before the document is attached. The destructor writes them back,
    // so each opening starts from the last choices.
    FCalc.ReadSettings();
    FCalc.Initialize(&Data);
    // New output columns are appended as the data window appends columns,
    // so that Undo takes them away again; the values themselves have no
    // operation and are written in place.
    const TDataWindowHooks& hooks = DataWindowHooks();
    // When there is no ConnectionOf hook, or it gives no connection, AppendColumns is left as the
    // calculation has it.
    if (TDataConnection* connection = hooks.ConnectionOf ? hooks.ConnectionOf(Data) : nullptr) {
        FCalc.AppendColumns = [connection, &Data](std::int32_t Count) {
            // Data.ColCount() is read each time the lambda runs, not when it is made, so it
            // reflects columns added since the dialog opened. Data is captured by reference, so
            // the document must outlive FCalc.
            connection->Undo().AddOperation(std::make_unique<TAddCols>(Data, Count, Data.ColCount() + 1));
        };
    }

    // Wraps each handler. While FUpdating is set, ShowState is writing to the widgets, and the
    // change is dropped. This matters because toggled and editTextChanged also fire on
    // programmatic changes, and without the guard ShowState would feed its own values back into
    // the calculation. Otherwise the setter runs and the whole form is redrawn.
    auto edit = [this](auto&& Action) {
        return [this, Action](auto&&... Args) {
            if (FUpdating) return;
            Action(Args...);
            ShowState();
        };
    };
    // activated fires only on a user's choice, not on the setCurrentIndex calls in ShowState.
    connect(cbFreqCol, &QComboBox::activated, this, edit([this](int i) { FCalc.SetInputIndex(i); }));
    connect(cbOvertone, &QComboBox::activated, this, edit([this](int i) { FCalc.SetOvertoneIndex(i); }));
    connect(ledtFreq, &QLineEdit::textEdited, this, edit([this](const QString& t) { FCalc.SetFundFreqText(t.toStdString()); }));
    connect(cbSensorType, &QComboBox::activated, this, edit([this](int i) { FCalc.SetSensorTypeIndex(i); }));
    connect(ledtDensity, &QLineEdit::textEdited, this, edit([this](const QString& t) { FCalc.SetDensityText(t.toStdString()); }));
    connect(chbListOnlyFreqCols, &QCheckBox::toggled, this, edit([this](bool on) { FCalc.SetListOnlyFreqCols(on); }));
    connect(chbInclArealMass, &QCheckBox::toggled, this, edit([this](bool on) { FCalc.SetInclArealMass(on); }));
    connect(chbInclThickness, &QCheckBox::toggled, this, edit([this](bool on) { FCalc.SetInclThickness(on); }));
    // editTextChanged fires on setEditText as well, so ShowOutputName in ShowState would reach
    // this handler without the FUpdating guard.
    connect(cbArealMassOutputCol, &QComboBox::editTextChanged, this,
            edit([this](const QString& t) { FCalc.SetArealMassColText(t.toStdString()); }));
    connect(cbThicknessOutputCol, &QComboBox::editTextChanged, this,
            edit([this](const QString& t) { FCalc.SetThicknessColText(t.toStdString()); }));
    connect(btnCalculate, &QPushButton::clicked, this, &TfrmSauerbrey::Calculate);
    // Fills every widget from the calculation as loaded from the settings.
    ShowState();
}

TfrmSauerbrey::~TfrmSauerbrey() { FCalc.WriteSettings(); }

QString TfrmSauerbrey::CalculateHint() const { return Q(FCalc.InputErrorStr()); }

void TfrmSauerbrey::ShowState()
{
    // FUpdating brackets the whole refresh so that no signal raised in between reaches a setter.
    FUpdating = true;
    // The input list is rebuilt on every refresh from InputColumnNames, so it follows whatever
    // list the calculation currently offers.
    FillCombo(*cbFreqCol, FCalc.InputColumnNames());
    cbFreqCol->setCurrentIndex(FCalc.InputIndex());
    cbOvertone->setCurrentIndex(FCalc.OvertoneIndex());
    // Text is replaced only when it differs, because setText on a field being typed in would move
    // the cursor to the end.
    if (ledtFreq->text().toStdString() != FCalc.FundFreqText()) ledtFreq->setText(Q(FCalc.FundFreqText()));
    cbSensorType->setCurrentIndex(FCalc.SensorTypeIndex());
    if (ledtDensity->text().toStdString() != FCalc.DensityText()) ledtDensity->setText(Q(FCalc.DensityText()));
    ledtDensity->setEnabled(FCalc.DensityEnabled());
    chbListOnlyFreqCols->setChecked(FCalc.ListOnlyFreqCols());
    chbInclArealMass->setChecked(FCalc.InclArealMass());
    chbInclThickness->setChecked(FCalc.InclThickness());
    const std::vector<std::string> outputs = FCalc.OutputColumnNames();
    // An output list is refilled only when its length changes. The shown name is reset only when
    // it differs from the calculation's, which also restores the text after FillCombo clears the
    // box.
    for (auto [box, name] : {std::pair{cbArealMassOutputCol, FCalc.ArealMassColText()},
                             std::pair{cbThicknessOutputCol, FCalc.ThicknessColText()}}) {
        if (box->count() != static_cast<int>(outputs.size())) FillCombo(*box, outputs);
        if (box->currentText().toStdString() != name) ShowOutputName(*box, name);
    }
    // The hint goes on the panel around the button rather than on the button, so it can still show
    // while the button is disabled.
    btnCalculate->setEnabled(FCalc.CanCalculate());
    pnlCalculate->setToolTip(CalculateHint());
    FUpdating = false;
}

void TfrmSauerbrey::Calculate()
{
    // When the calculation succeeds, the dialog closes with OK. Otherwise it stays open and is
    // redrawn from the calculation.
    if (FCalc.Calculate(Prompts()))
        accept();
    else
        ShowState();
}

// ---------------------------------------------------------------------------
// Affinity

TfrmAffinityAnalysis::TfrmAffinityAnalysis(TGridData& Data, QWidget* Parent)
    : QDialog(Parent),
      FChart(std::make_unique<TChart>()),
      FPoints(std::make_unique<TChartLineSeries>()),
      FFitLine(std::make_unique<TChartLineSeries>())
{
    setObjectName(QStringLiteral("frmAffinityAnalysis"));
    setWindowTitle(QStringLiteral("Affinity calculation"));

    // Measured points are red rectangles with no line. The fit is a 2-pixel line with no markers,
    // and neither series appears in the legend.
    FPoints->Title = "Measured";
    FPoints->Color = clRed;
    FPoints->ShowInLegend = false;
    FPoints->LinePen.Visible = false;
    FPoints->Pointer.Visible = true;
    FPoints->Pointer.Style = TSeriesPointerStyle::psRectangle;
    FPoints->Pointer.Brush.Color = clRed;
    FFitLine->Title = "Fit";
    FFitLine->Color = 0xFF0000;  // blue
    FFitLine->ShowInLegend = false;
    FFitLine->Pointer.Visible = false;
    FFitLine->LinePen.Width = 2;
    // Both series attach to FChart, which the view draws. This is why the destructor must free
    // them in a set order.
    FPoints->SetParentChart(FChart.get());
    FFitLine->SetParentChart(FChart.get());
    crtAffinity = new TChartView(*FChart, this);
    crtAffinity->setObjectName(QStringLiteral("crtAffinity"));
    crtAffinity->SetLegendVisible(false);
    crtAffinity->setMinimumSize(420, 300);

    cbResponseCol = new QComboBox(this);
    cbResponseCol->setObjectName(QStringLiteral("cbResponseCol"));
    cbConcCol = new QComboBox(this);
    cbConcCol->setObjectName(QStringLiteral("cbConcCol"));
    btnCalculate = new QPushButton(QStringLiteral("Calculate"), this);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    ledtKa = new QLineEdit(this);
    ledtKa->setObjectName(QStringLiteral("ledtKa"));
    ledtRmax = new QLineEdit(this);
    ledtRmax->setObjectName(QStringLiteral("ledtRmax"));
    auto* plot = new QPushButton(QStringLiteral("Plot"), this);
    plot->setObjectName(QStringLiteral("btnPlot"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Equilibrium response column"), cbResponseCol);
    form->addRow(QStringLiteral("Concentration column"), cbConcCol);
    form->addRow(btnCalculate);
    form->addRow(QStringLiteral("Ka"), ledtKa);
    form->addRow(QStringLiteral("Max response"), ledtRmax);
    form->addRow(plot);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(close);
    buttons->addWidget(HelpButton(this));
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(crtAffinity, 1);
    layout->addLayout(side);

    FAnalysis.Initialize(&Data);
    for (QComboBox* box : {cbResponseCol, cbConcCol}) {
        FillCombo(*box, FAnalysis.ColumnNames());
        // Both boxes start with no selection, so no column counts as chosen until the user picks
        // one.
        box->setCurrentIndex(-1);
    }
    // Choosing a column updates the analysis and replots only the measured points. The fit line
    // keeps its last curve until Calculate or Plot runs.
    connect(cbResponseCol, &QComboBox::activated, this, [this](int i) {
        FAnalysis.SetResponseIndex(i);
        ShowPoints();
    });
    connect(cbConcCol, &QComboBox::activated, this, [this](int i) {
        FAnalysis.SetConcIndex(i);
        ShowPoints();
    });
    connect(btnCalculate, &QPushButton::clicked, this, &TfrmAffinityAnalysis::Calculate);
    connect(plot, &QPushButton::clicked, this, &TfrmAffinityAnalysis::Plot);
    ShowPoints();
}

// The series leave the chart before it goes.
TfrmAffinityAnalysis::~TfrmAffinityAnalysis()
{
    // The view is deleted here, before the unique_ptr members and before QDialog deletes its
    // children, so it never draws a freed series. FChart itself is freed after the body.
    delete crtAffinity;
    FPoints.reset();
    FFitLine.reset();
}

void TfrmAffinityAnalysis::ShowPoints()
{
    FPoints->Clear();
    const TDoubleArray& x = FAnalysis.PointsX();
    const TDoubleArray& y = FAnalysis.PointsY();
    // Only the first min(x.size(), y.size()) pairs are plotted. For example, 5 x values and 4 y
    // values give 4 points.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) FPoints->AddXY(x[i], y[i]);
    FChart->BottomAxis().Title = FAnalysis.BottomAxisTitle();
    FChart->LeftAxis().Title = FAnalysis.LeftAxisTitle();
    // Calculate is enabled by the analysis' own test, re-checked after each column change.
    btnCalculate->setEnabled(FAnalysis.CanCalculate());
    crtAffinity->replot();
}

void TfrmAffinityAnalysis::ShowFit()
{
    FFitLine->Clear();
    const TDoubleArray& x = FAnalysis.FitLineX();
    const TDoubleArray& y = FAnalysis.FitLineY();
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) FFitLine->AddXY(x[i], y[i]);
    crtAffinity->replot();
}

void TfrmAffinityAnalysis::Calculate()
{
    FAnalysis.Calculate(Prompts());
    // The Ka and max-response fields are overwritten with the analysis' results before the fit
    // line is redrawn.
    ledtKa->setText(Q(FAnalysis.KaText()));
    ledtRmax->setText(Q(FAnalysis.RmaxText()));
    ShowFit();
}

void TfrmAffinityAnalysis::Plot()
{
    // Plot takes Ka and Rmax as typed, so a curve can be drawn for values chosen by hand.
    FAnalysis.SetKaText(ledtKa->text().toStdString());
    FAnalysis.SetRmaxText(ledtRmax->text().toStdString());
    FAnalysis.Plot(Prompts());
    ShowFit();
}

void ExecSauerbreyDialog(TGridData& Data, QWidget* Parent)
{
    // The dialog lives on the stack for the duration of exec. Its destructor runs on return, which
    // for Sauerbrey writes the settings back.
    TfrmSauerbrey dialog(Data, Parent);
    dialog.exec();
}

void ExecAffinityDialog(TGridData& Data, QWidget* Parent)
{
    TfrmAffinityAnalysis dialog(Data, Parent);
    dialog.exec();
}

void WireAnalysisDialogs(QWidget* Parent)
{
    TDataWindowHooks& hooks = DataWindowHooks();
    // The hooks are global. Each lambda below captures Parent by value, so Parent must outlive the
    // hooks, or they must be cleared with a null Parent before it goes.
    if (Parent == nullptr) {
        hooks.ShowSauerbrey = nullptr;
        hooks.ShowAffinity = nullptr;
        return;
    }
    hooks.ShowSauerbrey = [Parent](TGridData& Data) { ExecSauerbreyDialog(Data, Parent); };
    hooks.ShowAffinity = [Parent](TGridData& Data) { ExecAffinityDialog(Data, Parent); };
}

}  // namespace kelvix::ui
