#pragma once
// The plot container window (tag 8): the plot window filling it and, at
// its left, the series-selection panel where the user picks the curves:
// X sets as tabs, the data window and the X column of the current set,
// and a grid of Y1/Y2 check boxes, one row per column of its document
// (and one per liquid-handler event series against a time column).

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QMdiSubWindow;
class QSplitter;
class QTabBar;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace kelvix {
class TCustomLiqHndlrEventSeries;
class TDataColumn;
class TDataConnection;
class TDataConnections;
class TGridData;
class TPlotContainer;
}  // namespace kelvix

namespace kelvix::ui {

class TfrmPlotEx;

inline constexpr const char* kDataComboHint = "Select the data set you want to plot";
inline constexpr const char* kXColumnComboHint = "Select which column contains the x-values";
inline constexpr const char* kAddXSetCaption = "Add an X-set";
inline constexpr const char* kAddXSetHint = "Add a new set of X-axis series to plot y-data versus a different x-axis column";
inline constexpr const char* kDeleteXSetCaption = "Delete X-set";
inline constexpr const char* kDeleteXSetHint = "Delete the current X-axis set (if there are more than one set present)";
inline constexpr int kQuickPlotSensors = 8;

class TfrmPlotContainer : public QWidget {
    Q_OBJECT
public:
    // The container and the document set must outlive the window.
    TfrmPlotContainer(TPlotContainer& Container, TDataConnections& Connections, QWidget* Parent = nullptr);
    ~TfrmPlotContainer() override;

    TPlotContainer& Container() const { return FContainer; }
    // Null until the window is first shown.
    TfrmPlotEx* PlotWindow() const { return FPlotEx; }

    // ---- the panel ------------------------------------------------------------
    QWidget* SeriesSelectionPanel() const { return FPanel; }
    QTabBar* XSetTabs() const { return FtcXSets; }
    QComboBox* DataCombo() const { return FcbData; }
    QComboBox* XColumnCombo() const { return FcbXColumn; }
    QTableWidget* ColumnGrid() const { return FasgColumns; }
    // The check box of a grid row (Column 0: Y1, 1: Y2); null where there is none.
    QCheckBox* CheckBoxAt(int Row, int Column) const;
    // The grid row of a column of the current set's document; -1 when not listed.
    int RowOfColumn(const TDataColumn& Column) const;
    QAction* AddXSetAction() const { return FacAddXSet; }
    QAction* DeleteXSetAction() const { return FacDeleteXSet; }
    // Sensor 1..8.
    QAction* QuickPlotAction(int Sensor) const { return FacQuickPlot[static_cast<std::size_t>(Sensor - 1)]; }

    void SetSeriesSelectionPanelVisibility(bool Value);
    // Everything the panel shows, from the container as it is now.
    void RefillPanel();
    void FillDataCombo();
    void FillXColumnCombo();
    void FillXSetTabs();
    void FillColumnGrid();

public slots:
    void Print();
    void PrintPreview();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TGridRow {
        TDataColumn* Column = nullptr;                      // a column row
        TCustomLiqHndlrEventSeries* EventSeries = nullptr;  // or an event-series row
    };
    void BuildPanel();
    // The plot window, made once the container is set up.
    void EmbedPlotWindow();
    // The container is the active window (or no longer).
    void SetActive(bool Active);
    void UpdatePanelActions();
    TDataConnection* ConnectionOfSet() const;
    void RefillPanelLater();
    void ReplaceVanishedXColumns();
    // The frame's place into the plot, which its files keep.
    void RememberPlace();
    // Still a Y row (or, AsX, an X choice) of the current set.
    bool Offered(const TDataColumn* Column, bool AsX) const;
    TGridData* DocumentOfSet() const;
    void SelectDataOfCurrentSet();
    void OnDataChosen(int Index);
    void OnXColumnChosen(int Index);
    void OnTabChanged(int Index);
    void AfterUserChangedXTabs(int Index);
    void OnBoxToggled(int Row, int Column, bool Checked);
    void OnEventRowToggled(TCustomLiqHndlrEventSeries& Series, bool Checked);
    bool EventSeriesShown() const;
    void AddXSet();
    void DeleteXSet();
    void QuickPlot(int Sensor);
    void PlotChanged();
    // Runs a panel command; an exception it raises is shown as its message.
    void Run(const std::function<void()>& Command);

    TPlotContainer& FContainer;
    TDataConnections& FConnections;
    QMdiSubWindow* FFrame = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FPlotHolder = nullptr;
    QWidget* FPanel = nullptr;
    QToolBar* FPanelToolBar = nullptr;
    QAction* FacAddXSet = nullptr;
    QAction* FacDeleteXSet = nullptr;
    std::array<QAction*, kQuickPlotSensors> FacQuickPlot{};
    std::array<QToolButton*, kQuickPlotSensors> FbtnQuickPlot{};
    QTabBar* FtcXSets = nullptr;
    QComboBox* FcbData = nullptr;
    QComboBox* FcbXColumn = nullptr;
    QTableWidget* FasgColumns = nullptr;
    TfrmPlotEx* FPlotEx = nullptr;
    std::vector<TGridRow> FRows;
    std::vector<TDataConnection*> FDataChoices;
    std::vector<TDataColumn*> FXChoices;
    // The bundle the data combo showed when it was filled: choosing it again changes nothing.
    TDataConnection* FcbDataBeforeChange = nullptr;
    bool FFilling = false;
    bool FShownOnce = false;
};

}  // namespace kelvix::ui
