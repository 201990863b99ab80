#pragma once
// The simple plot editor: the plot title, per axis its title, font, range
// and grid, and per curve its title, colour, line, width, symbol and
// symbol spacing; in template mode the same grid edits the plot window's
// default curve appearances. Every edit takes effect on the plot at once.

#include <QDialog>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace kelvix {
class TKCustomLineSeries;
class TPlotEx;
}  // namespace kelvix

namespace kelvix::ui {

class TfrmPlotEx;

class TfrmPlotEditorEx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlotEditorEx(QWidget* Parent = nullptr);
    ~TfrmPlotEditorEx() override;

    // Takes the plot's state into the controls and enters current-curve mode.
    void SetPlot(TfrmPlotEx& Plot);

    // The plot, or a default appearance, was changed in the dialog.
    bool FCurrentPlotModified = false;
    bool FTemplateSeriesModified = false;
    bool TemplatesShowing() const { return FTemplatesShowing; }
    // The series of grid row Row (from 0).
    TKCustomLineSeries* SeriesOfRow(int Row) const;
    int SeriesRowCount() const { return static_cast<int>(FSeries.size()); }

    // Controls, by their names.
    QLineEdit* edtPlotTitle = nullptr;
    QPushButton* btnPlotTitleFont = nullptr;
    QTableWidget* asgChartProps = nullptr;
    QCheckBox* chbTimeFormat = nullptr;
    QCheckBox* chbAutoSort = nullptr;
    QTabBar* tcSeries = nullptr;
    QTableWidget* asgSeries = nullptr;
    QPushButton* btnShowTemplates = nullptr;
    QPushButton* btnApplyToTemplates = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;

    // Switches between the window's curves and its default appearances.
    void ShowCurrentSeries();
    void ShowTemplateSeries();

    void done(int Result) override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    friend class TChartPropsDelegate;
    friend class TSeriesDelegate;

    TPlotEx& Logic() const;
    bool TimeFormOfRow(int Row) const;
    void FillAxisGrid();
    void FillAxisRow(int Row);
    void FillSeriesGrid();
    void FillSeriesRow(int Row);
    void ShowGroupOfTab(int Tab);
    void SeriesChanged();
    void PlotChanged();
    // Commits of the grids' editors.
    void CommitAxisText(int Row, int Column, const QString& Text);
    void CommitSeriesChoice(int Row, int Column, int Index);
    void CommitSeriesTitle(int Row, const QString& Text);
    void ChartPropsClicked(int Row, int Column);
    void ChartPropsItemChanged(int Row, int Column);
    void SeriesClicked(int Row, int Column);
    void OpenAdvanced();

    TfrmPlotEx* FPlot = nullptr;
    std::vector<TKCustomLineSeries*> FSeries;
    std::vector<TKCustomLineSeries*> FChartSeries;
    bool FTemplatesShowing = false;
    bool FInitialized = false;
    bool FFilling = false;
};

}  // namespace kelvix::ui
