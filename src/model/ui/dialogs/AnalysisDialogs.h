#pragma once
// The Sauerbrey and affinity dialogs over their headless calculations, and
// the data window's commands that open them.

#include <QDialog>
#include <memory>

#include "model/analysis/Affinity.h"
#include "model/analysis/Sauerbrey.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelvix {
class TChart;
class TChartLineSeries;
class TGridData;
}  // namespace kelvix

namespace kelvix::ui {

class TChartView;

class TfrmSauerbrey : public QDialog {
    Q_OBJECT
public:
    // Reads the dialog's settings from the per-user store and fills the
    // lists for the document; the settings go back when it is freed.
    TfrmSauerbrey(TGridData& Data, QWidget* Parent);
    ~TfrmSauerbrey() override;

    TSauerbrey& Calculation() { return FCalc; }
    // The calculate action's hint: empty while it is enabled.
    QString CalculateHint() const;
    // "Calculate": writes the outputs and closes with OK.
    void Calculate();

private:
    void ShowState();

    TSauerbrey FCalc;
    bool FUpdating = false;
    QComboBox* cbFreqCol = nullptr;
    QComboBox* cbOvertone = nullptr;
    QLineEdit* ledtFreq = nullptr;
    QComboBox* cbSensorType = nullptr;
    QLineEdit* ledtDensity = nullptr;
    QCheckBox* chbListOnlyFreqCols = nullptr;
    QCheckBox* chbInclArealMass = nullptr;
    QCheckBox* chbInclThickness = nullptr;
    QComboBox* cbArealMassOutputCol = nullptr;
    QComboBox* cbThicknessOutputCol = nullptr;
    QWidget* pnlCalculate = nullptr;
    QPushButton* btnCalculate = nullptr;
};

class TfrmAffinityAnalysis : public QDialog {
    Q_OBJECT
public:
    TfrmAffinityAnalysis(TGridData& Data, QWidget* Parent);
    ~TfrmAffinityAnalysis() override;

    TAffinityAnalysis& Analysis() { return FAnalysis; }
    TChartLineSeries& PointSeries() const { return *FPoints; }
    TChartLineSeries& FitSeries() const { return *FFitLine; }
    void Calculate();
    void Plot();

private:
    void ShowPoints();
    void ShowFit();

    TAffinityAnalysis FAnalysis;
    std::unique_ptr<TChart> FChart;
    std::unique_ptr<TChartLineSeries> FPoints;
    std::unique_ptr<TChartLineSeries> FFitLine;
    TChartView* crtAffinity = nullptr;
    QComboBox* cbResponseCol = nullptr;
    QComboBox* cbConcCol = nullptr;
    QPushButton* btnCalculate = nullptr;
    QLineEdit* ledtKa = nullptr;
    QLineEdit* ledtRmax = nullptr;
};

// Modal, for a document of the data window.
void ExecSauerbreyDialog(TGridData& Data, QWidget* Parent);
void ExecAffinityDialog(TGridData& Data, QWidget* Parent);
// The data window's "Sauerbrey..." and "Affinity calculation..." commands
// open the dialogs over Parent; a null Parent takes the commands away.
void WireAnalysisDialogs(QWidget* Parent);

}  // namespace kelvix::ui
