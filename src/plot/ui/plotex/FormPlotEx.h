#pragma once
// The plot window's widgets around its logic (TPlotEx): the tool bar of
// mouse actions and commands, the chart, the status bar that reads out the
// mouse position, and the lower panel with the noise chart. The widget holds
// no plot state of its own: it forwards the mouse and the actions to the
// logic and shows what the logic describes. It embeds without border in the
// parent that hosts it (a plot container, the modeling center).

#include <QWidget>
#include <array>
#include <cstdint>

#include "plot/window/PlotEx.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace kelvix::ui {

class TChartView;
class TfrmPlotEditorEx;
struct TChartColorLine;
enum class TAdvancedEditorPage : std::uint8_t;

class TfrmPlotEx : public QWidget {
    Q_OBJECT
public:
    // The logic (and its charts) must outlive the widget.
    TfrmPlotEx(TPlotEx& Logic, QWidget* Parent);
    ~TfrmPlotEx() override;

    // Help topic of the window.
    static constexpr int kHelpContext = 400000;

    TPlotEx& Logic() const { return FLogic; }
    TChartView& PlotChart() const { return *FPlotChart; }
    TChartView& StdDevChart() const { return *FStdDevChart; }
    QToolBar& ActionToolBarPlot() const { return *FToolBar; }
    QStatusBar& sbPlotInfo() const { return *FStatusBar; }
    QLabel& StatusPanel(int Index) const;
    QWidget& pnlLowerPlots() const { return *FLowerPanel; }
    QSplitter& splMainAux() const { return *FSplitter; }

    // The tool bar's actions, in its order.
    QAction* ActionDefaultMouse = nullptr;
    QAction* ActionZoom = nullptr;
    QAction* ActionZoomBottomAxis = nullptr;
    QAction* ActionZoomLeftAxis = nullptr;
    QAction* ActionZoomRightAxis = nullptr;
    QAction* ActionZoomAll = nullptr;
    QAction* ActionUnzoom = nullptr;
    QAction* ActionScroll = nullptr;
    QAction* ActionMarkRows = nullptr;
    QAction* ActionCustomMouse = nullptr;
    QAction* ActionOffsetToZero = nullptr;
    QAction* ActionCopy = nullptr;
    std::array<QAction*, 5> ActionCopyChoices{};
    QAction* acShowSeriesSelectionPanel = nullptr;
    QAction* ActionRefreshPlot = nullptr;
    std::array<QAction*, 4> ActionDrawingStyles{};
    QAction* ActionCrop = nullptr;
    QAction* ActionPlotEditor = nullptr;
    QAction* ActionHideNormalSeries = nullptr;
    QAction* ActionHideFitSeries = nullptr;
    QAction* ActionHideMarkedRows = nullptr;
    QAction* HelpContents1 = nullptr;

    // The host's own mouse action: shown with its caption, or hidden.
    void SetCustomMouseAction(bool Visible, const QString& Caption = {});
    // Shows the lower chart (the plot chart gives up the room) or hides it.
    void ShowStdDevChart();
    void HideStdDevChart();
    // Copies in the logic's remembered format.
    void Copy();
    void Print();
    void PrintPreview();
    // The simple plot editor, modal (a double click inside the plotting
    // rectangle, the "Plot editor" action); afterwards its changes mark the
    // plot modified and changed default appearances lead to the template
    // question.
    void OpenSimplePlotEditor();
    void AfterSimplePlotEditor(const TfrmPlotEditorEx& Editor);
    // The advanced editor on a page; OK marks the plot modified, Cancel
    // gives it its look back. True after OK.
    bool OpenPlotChartEditor(TAdvancedEditorPage DefaultTab);

    // Check marks, enabled and visible states, the view's mouse settings
    // and the status texts from the logic; runs before every replot and
    // after every action.
    void UpdateFromLogic();

private:
    void BuildActions();
    void BuildToolBar();
    void BindView();
    void ApplyCursorActions();
    void SyncShadeLines();
    void SyncLowerChart();
    void ShowStatusPanels();
    void RunAction(const std::function<void()>& Action);

    TPlotEx& FLogic;
    QToolBar* FToolBar = nullptr;
    QSplitter* FSplitter = nullptr;
    TChartView* FPlotChart = nullptr;
    QWidget* FLowerPanel = nullptr;
    TChartView* FStdDevChart = nullptr;
    QStatusBar* FStatusBar = nullptr;
    std::array<QLabel*, kStatusPanelCount> FPanels{};
    QMenu* FZoomMenu = nullptr;
    QMenu* FCopyMenu = nullptr;
    QMenu* FRefreshMenu = nullptr;
    TChartColorLine* FLeftLine = nullptr;
    TChartColorLine* FRightLine = nullptr;
    bool FUpdating = false;
};

}  // namespace kelvix::ui
