#pragma once
// The advanced plot editor: the plot chart's axes (with the chart's frame),
// titles, legend and an export page, in a dialog of our own. Edits show on
// the plot at once; Cancel gives the plot back the look it had.

#include <QDialog>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kelvix {
class TChartAxis;
class TPlotEx;
}  // namespace kelvix

namespace kelvix::ui {

enum class TAdvancedEditorPage : std::uint8_t { aepAxes, aepTitles, aepLegend, aepExport };

// The axis page: exactly the left, right and bottom axes.
class TFormTeeAxisEx : public QWidget {
    Q_OBJECT
public:
    TFormTeeAxisEx(TPlotEx& Plot, QWidget* Parent);

    QListWidget* lbAxes = nullptr;
    QCheckBox* chbAutomatic = nullptr;
    QCheckBox* chbAutoMinimum = nullptr;
    QLineEdit* edtMinimum = nullptr;
    QCheckBox* chbAutoMaximum = nullptr;
    QLineEdit* edtMaximum = nullptr;
    QCheckBox* chbLogarithmic = nullptr;
    QLineEdit* edtAxisTitle = nullptr;
    QPushButton* btnAxisTitleFont = nullptr;
    QCheckBox* chbAxisVisible = nullptr;
    QCheckBox* chbGrid = nullptr;
    QCheckBox* chbFrame = nullptr;

    // The controls from the chart, for the selected axis.
    void FillFromChart();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TChartAxis& CurrentAxis() const;
    void Changed();
    void CommitLimit(bool Maximum);

    TPlotEx& FPlot;
    bool FFilling = false;
};

class TChartEditFormEx : public QDialog {
    Q_OBJECT
public:
    TChartEditFormEx(TPlotEx& Plot, QWidget* Parent);

    void SetPage(TAdvancedEditorPage Page);
    TAdvancedEditorPage Page() const;

    QTabWidget* Pages = nullptr;
    TFormTeeAxisEx* AxisPage = nullptr;
    // Titles.
    QLineEdit* edtChartTitle = nullptr;
    QCheckBox* chbTitleVisible = nullptr;
    QPushButton* btnTitleFont = nullptr;
    QLineEdit* edtFooter = nullptr;
    QPushButton* btnFooterFont = nullptr;
    // Legend.
    QCheckBox* chbLegendVisible = nullptr;
    QComboBox* cbLegendPosition = nullptr;
    // Export.
    QComboBox* cbExportFormat = nullptr;
    QSpinBox* sedExportWidth = nullptr;
    QSpinBox* sedExportHeight = nullptr;
    QSpinBox* sedExportResolution = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    // Writes the chart as the export page says; true when a file was written.
    bool ExportWithDialog();

private:
    void Changed();

    TPlotEx& FPlot;
    bool FFilling = false;
};

// Opens the dialog modally on the plot chart: the marked-row arrows leave
// the chart while it is open; Cancel restores the plot's look.
class TChartEditorEx {
public:
    TChartEditorEx(TPlotEx& Plot, QWidget* Parent) : FPlot(Plot), FParent(Parent) {}

    TAdvancedEditorPage DefaultTab = TAdvancedEditorPage::aepAxes;
    // True when closed with OK.
    bool Execute();

private:
    TPlotEx& FPlot;
    QWidget* FParent;
};

}  // namespace kelvix::ui
