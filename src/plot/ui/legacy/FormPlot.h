#pragma once
// The legacy plot window: shows a plot of the older kind (an opened older
// plot file) through its logic (TLegacyPlot) on a chart view, with the
// mouse read-out, the right-click menu and the export dialog. The window
// host creates it for the legacy plot kind; closing it is the main
// window's business.

#include <QWidget>
#include <array>
#include <memory>

#include "plot/data/LegacyPlot.h"
#include "plot/data/LegacyPlotForm.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QVBoxLayout;

namespace kelvix::ui {

class TChartView;

class TFormPlot : public QWidget, public ILegacyPlotForm {
    Q_OBJECT
public:
    explicit TFormPlot(QWidget* Parent = nullptr);
    ~TFormPlot() override;

    // ILegacyPlotForm
    bool Initialize(TPlotData& PlotData, TDataConnection& DataConnection) override;
    void Update() override { UpdateForm(); }
    void UpdateName() override;
    bool SaveChartToFile(const std::string& FileName) override;
    bool SaveChartToStream(TStream& Stream) override;

    void UpdateForm();
    void ShowMarked();
    void HideMarked();
    void ExportPlot();
    void SetMouseAction(TLegacyMouseAction Action);

public slots:
    // The main window's print commands reach the window in front by name.
    void Print();
    // Titled "Plot Print Preview - " + the plot's name.
    void PrintPreview();

public:
    TLegacyPlot* Logic() const { return FLogic.get(); }
    TChartView* PlotChart() const { return FView; }
    QLabel& StatusPanel(int Index) const { return *FPanels.at(static_cast<std::size_t>(Index)); }
    QLabel& FooterLabel() const { return *FFooter; }
    QMenu& PopupMenu() const { return *FMenu; }

    // The right-click menu's items.
    QAction* mnuMouseNone = nullptr;
    QAction* mnuMarkRow = nullptr;
    QAction* mnuUnmarkRow = nullptr;
    QAction* mnuZoom = nullptr;
    QAction* mnuScroll = nullptr;
    QAction* mnuPlotEditor = nullptr;
    QAction* mnuUndoZoom = nullptr;
    QAction* mnuRefresh = nullptr;
    QAction* mnuShowMarked = nullptr;
    QAction* mnuExport = nullptr;

    // Made modal by ExportPlot; tests drive it while it is shown.
    static constexpr const char* kExportDialogName = "KExportForm";

private:
    void BuildMenu();
    void BindView();
    void ApplyMouseAction();
    void ShowFooter();
    void OpenPlotEditor();
    void Replot();

    std::unique_ptr<TLegacyPlot> FLogic;
    TPlotData* FPlotData = nullptr;
    QVBoxLayout* FLayout = nullptr;
    TChartView* FView = nullptr;
    QLabel* FFooter = nullptr;
    QStatusBar* FStatusBar = nullptr;
    std::array<QLabel*, 4> FPanels{};
    QMenu* FMenu = nullptr;
    QMenu* FMouseMenu = nullptr;
};

}  // namespace kelvix::ui
