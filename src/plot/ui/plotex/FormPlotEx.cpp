/*
 * Implements the extended plot window as a widget over a TPlotEx logic object that it references
 * but does not own. The widget holds a toolbar of actions, a vertical splitter with the main chart
 * view and a lower panel for the std-dev chart, and a row of status panels. Most actions run their
 * logic call through RunAction, which reports errors and then calls UpdateFromLogic.
 * UpdateFromLogic copies the logic's state onto the widgets: cursor mode, zoom choice, check
 * marks, shade lines, the lower chart and the status texts. The main view also calls
 * UpdateFromLogic before each replot, and the FUpdating flag stops it from re-entering itself.
 */
#include "plot/ui/plotex/FormPlotEx.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/editors/ChartEditorEx.h"
#include "plot/ui/editors/FormPlotEditorEx.h"
#include "plot/window/PlotEditor.h"

namespace kelvix::ui {

namespace {

constexpr int kStatusPanelWidth = 90;
// This is the height the lower panel asks for when shown; SyncLowerChart gives the plot chart the
// rest.
constexpr int kLowerPanelHeight = 219;
constexpr int kLowerPanelMinimum = 150;
constexpr int kPlotChartMinimum = 100;

// mbNone, and any value not listed, maps to Qt::NoButton.
Qt::MouseButton ToQtButton(TPlotMouseButton Button)
{
    switch (Button) {
        case TPlotMouseButton::mbLeft:
            return Qt::LeftButton;
        case TPlotMouseButton::mbRight:
            return Qt::RightButton;
        case TPlotMouseButton::mbMiddle:
            return Qt::MiddleButton;
        case TPlotMouseButton::mbNone:
            break;
    }
    return Qt::NoButton;
}

// zdBoth, and any value not listed, maps to tzdBoth.
ui::TZoomDirection ToViewDirection(kelvix::TZoomDirection Direction)
{
    switch (Direction) {
        case kelvix::TZoomDirection::zdHorizontal:
            return ui::TZoomDirection::tzdHorizontal;
        case kelvix::TZoomDirection::zdVertical:
            return ui::TZoomDirection::tzdVertical;
        case kelvix::TZoomDirection::zdBoth:
            break;
    }
    return ui::TZoomDirection::tzdBoth;
}

QAction* MakeAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint, bool Checkable = false)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Hint);
    action->setStatusTip(Hint);
    action->setCheckable(Checkable);
    // Several plot windows are open at once: each answers its own keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Qt fires an action's shortcut only when the action is added to a widget, so adding it to
    // Owner is what makes the key work.
    Owner->addAction(action);
    return action;
}

}  // namespace

TfrmPlotEx::TfrmPlotEx(TPlotEx& Logic, QWidget* Parent) : QWidget(Parent), FLogic(Logic)
{
    setObjectName(QStringLiteral("frmPlotEx"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ActionToolBarPlot"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Without autoFillBackground the Window colour set below is not painted.
    FToolBar->setAutoFillBackground(true);
    QPalette palette = FToolBar->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    FToolBar->setPalette(palette);
    layout->addWidget(FToolBar);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("splMainAux"));
    // Panes cannot collapse, so each chart keeps at least its minimum height while the handle is
    // dragged.
    FSplitter->setChildrenCollapsible(false);
    FPlotChart = new TChartView(FLogic.Chart(), FSplitter);
    FPlotChart->setObjectName(QStringLiteral("PlotChart"));
    FPlotChart->setFocusPolicy(Qt::StrongFocus);
    FPlotChart->setMinimumHeight(kPlotChartMinimum);
    FLowerPanel = new QWidget(FSplitter);
    FLowerPanel->setObjectName(QStringLiteral("pnlLowerPlots"));
    FLowerPanel->setMinimumHeight(kLowerPanelMinimum);
    auto* lower = new QVBoxLayout(FLowerPanel);
    lower->setContentsMargins(0, 0, 0, 0);
    FStdDevChart = new TChartView(FLogic.StdDevChart(), FLowerPanel);
    FStdDevChart->setObjectName(QStringLiteral("StdDevChart"));
    lower->addWidget(FStdDevChart);
    FSplitter->addWidget(FPlotChart);
    FSplitter->addWidget(FLowerPanel);
    // Any extra height goes to the plot chart, and the lower panel keeps its size.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    // The lower panel starts hidden; SyncLowerChart shows it when the logic asks for the std-dev
    // chart.
    FLowerPanel->hide();
    layout->addWidget(FSplitter, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("sbPlotInfo"));
    FStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new QLabel(FStatusBar);
        panel->setObjectName(QStringLiteral("sbPlotInfoPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setMinimumWidth(kStatusPanelWidth);
        // Every panel except the last has a fixed width of 90; the last takes stretch 1 and fills
        // the rest of the bar.
        if (i + 1 < kStatusPanelCount) panel->setFixedWidth(kStatusPanelWidth);
        FStatusBar->addWidget(panel, i + 1 < kStatusPanelCount ? 0 : 1);
        FPanels[static_cast<std::size_t>(i)] = panel;
    }
    layout->addWidget(FStatusBar);

    // The toolbar adds the actions, so they must exist first; UpdateFromLogic at the end needs
    // both the actions and the views.
    BuildActions();
    BuildToolBar();
    BindView();
    UpdateFromLogic();
}

TfrmPlotEx::~TfrmPlotEx()
{
    // The views go first: their charts belong to the logic.
    delete FPlotChart;
    delete FStdDevChart;
}

QLabel& TfrmPlotEx::StatusPanel(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < kStatusPanelCount, "Status panel index out of range");
    return *FPanels[static_cast<std::size_t>(Index)];
}

void TfrmPlotEx::RunAction(const std::function<void()>& Action)
{
    // A cancellation is dropped silently and any other std::exception is shown as an error.
    // UpdateFromLogic still runs afterwards, so the widgets show whatever state the logic reached.
    // Exceptions not derived from std::exception propagate and skip the update.
    try {
        Action();
    } catch (const EOperationCancelled&) {
    } catch (const std::exception& e) {
        Prompts().ShowMessage(TMessageKind::Error, e.what(), TMessageButtons::Ok);
    }
    UpdateFromLogic();
}

// ---- actions ------------------------------------------------------------------------------------

void TfrmPlotEx::BuildActions()
{
    // Builds one slot per cursor state so that several actions share the same wiring.
    auto state = [this](TPlotCursorState State) {
        return [this, State] { RunAction([this, State] { FLogic.SetPlotCursorState(State); }); };
    };

    ActionDefaultMouse = MakeAction(this, "ActionDefaultMouse", "Default mouse", "Neutral mouse", true);
    connect(ActionDefaultMouse, &QAction::triggered, this, state(TPlotCursorState::pcsNone));

    ActionZoom = MakeAction(this, "ActionZoom", "Zoom", "Use mouse to zoom with", true);
    ActionZoom->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // A click on the Zoom button itself selects zcAll; its drop-down offers the single-axis
    // choices.
    connect(ActionZoom, &QAction::triggered, this, [this] { RunAction([this] { FLogic.SetZoomChoice(TZoomChoice::zcAll); }); });
    auto zoomChoice = [this](const char* Name, const char* Caption, const char* Hint, TZoomChoice Choice) {
        QAction* a = MakeAction(this, Name, Caption, Hint, true);
        connect(a, &QAction::triggered, this, [this, Choice] { RunAction([this, Choice] { FLogic.SetZoomChoice(Choice); }); });
        return a;
    };
    ActionZoomBottomAxis = zoomChoice("ActionZoomBottomAxis", "Zoom X", "Zoom only the bottom axis", TZoomChoice::zcBottomAxis);
    ActionZoomLeftAxis = zoomChoice("ActionZoomLeftAxis", "Zoom Y1", "Zoom only the left axis", TZoomChoice::zcLeftAxis);
    ActionZoomRightAxis = zoomChoice("ActionZoomRightAxis", "Zoom Y2", "Zoom only the right axis", TZoomChoice::zcRightAxis);
    ActionZoomAll = zoomChoice("ActionZoomAll", "Zoom all", "Zoom all axes simultaneously", TZoomChoice::zcAll);
    ActionUnzoom = MakeAction(this, "ActionUnzoom", "Undo zoom", "Undo all zoom(s)");
    connect(ActionUnzoom, &QAction::triggered, this, [this] {
        RunAction([this] {
            // The view's own zoom is undone first, then the logic's.
            FPlotChart->UndoZoom();
            FLogic.UndoZoom();
        });
    });

    ActionScroll = MakeAction(this, "ActionScroll", "Scroll", "Use mouse to scroll axes", true);
    ActionScroll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(ActionScroll, &QAction::triggered, this, state(TPlotCursorState::pcsScroll));

    ActionMarkRows = MakeAction(this, "ActionMarkRows", "Mark rows", "Use mouse to mark rows.", true);
    ActionMarkRows->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(ActionMarkRows, &QAction::triggered, this, state(TPlotCursorState::pcsMarkRow));

    ActionCustomMouse = MakeAction(this, "ActionCustomMouse", "Custom", "Manual StdDev estimation", true);
    connect(ActionCustomMouse, &QAction::triggered, this, state(TPlotCursorState::pcsCustom));

    ActionOffsetToZero =
        MakeAction(this, "ActionOffsetToZero", "Offset senors's FnD to zero",
                   "Offsets all f & D series for a particular sensor to zero at cursor when clicking on an f or D series", true);
    ActionOffsetToZero->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(ActionOffsetToZero, &QAction::triggered, this, state(TPlotCursorState::pcsOffsetFnD));

    ActionCopy = MakeAction(this, "ActionCopy", "Copy", "Copy plot");
    connect(ActionCopy, &QAction::triggered, this, [this] { RunAction([this] { Copy(); }); });
    // Index i is passed to SetCopyPlotStyle, and UpdateFromLogic checks the item whose index
    // equals the int value of CopyPlotFormat(). This order must therefore match the copy formats'
    // numbering; for example, index 2 (WMF) sets style 2 and copies at once.
    const char* copyNames[5] = {"ActionCopyAsBitmap", "ActionCopyAsJPG", "ActionCopyAsWMF", "ActionCopyAsEMF", "ActionPlotExportDialog"};
    const char* copyCaptions[5] = {"Copy as Bitmap", "Copy as JPG", "Copy as WMF", "Copy as EMF", "Plot export dialog"};
    const char* copyHints[5] = {"Copy as Bitmap to clipboard with standard settings", "Copy as JPG to clipboard with standard settings",
                                "Copy as Windows meta file to clipboard", "Copy as Windows extended metafile to clipboard",
                                "Open advanced Export plot dialog with various settings possibilities"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = MakeAction(this, copyNames[i], copyCaptions[i], copyHints[i], true);
        connect(a, &QAction::triggered, this, [this, i] {
            RunAction([this, i] {
                FLogic.SetCopyPlotStyle(i);
                Copy();
            });
        });
        ActionCopyChoices[static_cast<std::size_t>(i)] = a;
    }

    acShowSeriesSelectionPanel =
        MakeAction(this, "acShowSeriesSelectionPanel", "Hide series selection panel", "Show/hide series selection panel", true);
    // It starts checked, matching the "Hide" caption; UpdateFromLogic rewrites the caption from
    // the check state.
    acShowSeriesSelectionPanel->setChecked(true);
    connect(acShowSeriesSelectionPanel, &QAction::triggered, this,
            [this](bool Checked) { RunAction([this, Checked] { FLogic.ShowSeriesSelectionPanel(Checked); }); });

    ActionRefreshPlot = MakeAction(this, "ActionRefreshPlot", "Refresh plot", "Refresh plot");
    ActionRefreshPlot->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ActionRefreshPlot, &QAction::triggered, this, [this] { RunAction([this] { FLogic.RefreshPlotChart(); }); });
    const char* styleNames[4] = {"ActionPlotAllPoints", "ActionPlotAveragePerXPixel", "ActionPlotMinMaxPerXPixel",
                                 "ActionPlotFirstPerXPixel"};
    const char* styleCaptions[4] = {"Plot all points", "Plot average per x-pixel", "Plot min and max per x-pixel",
                                    "Plot first point per x-pixel"};
    const char* styleHints[4] = {"All points are draw regardless if they have the same x-pixel or not",
                                 "When two or more points have the same x-pixel, the average of those points is calculated and plotted",
                                 "When two or more points have the same x-pixel, only the minimum and maximum value are plotted",
                                 "When two or more points have the same x-pixel, only the first is plotted"};
    // This order must match the styles array in UpdateFromLogic, which checks the item whose style
    // equals FSameXPixDrawingStyle.
    const TSameXPixDrawingStyle styles[4] = {TSameXPixDrawingStyle::sxpdAll, TSameXPixDrawingStyle::sxpdAverage,
                                             TSameXPixDrawingStyle::sxpdMinAndMax, TSameXPixDrawingStyle::sxpdFirstValue};
    for (int i = 0; i < 4; ++i) {
        QAction* a = MakeAction(this, styleNames[i], styleCaptions[i], styleHints[i], true);
        const TSameXPixDrawingStyle style = styles[i];
        connect(a, &QAction::triggered, this, [this, style] { RunAction([this, style] { FLogic.SetSameXPixDrawingStyle(style); }); });
        ActionDrawingStyles[static_cast<std::size_t>(i)] = a;
    }

    ActionCrop = MakeAction(this, "ActionCrop", "Crop", "Crop the plot to the presently zoomed axes values", true);
    ActionCrop->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(ActionCrop, &QAction::triggered, this, [this] { RunAction([this] { FLogic.ToggleCrop(); }); });

    ActionPlotEditor = MakeAction(this, "ActionPlotEditor", "Plot editor", "Show Plot Editor ");
    connect(ActionPlotEditor, &QAction::triggered, this, [this] { RunAction([this] { OpenSimplePlotEditor(); }); });

    ActionHideNormalSeries = MakeAction(this, "ActionHideNormalSeries", "Hide Normal Series", "Do Not Show Normal Series", true);
    // The Hide actions pass the negation: checking "Hide Normal Series" disables the normal
    // series.
    connect(ActionHideNormalSeries, &QAction::triggered, this,
            [this](bool Checked) { RunAction([this, Checked] { FLogic.SetNormalSeriesEnabled(!Checked); }); });
    ActionHideFitSeries = MakeAction(this, "ActionHideFitSeries", "Hide Fit Series", "Do Not Show Fit Series", true);
    connect(ActionHideFitSeries, &QAction::triggered, this,
            [this](bool Checked) { RunAction([this, Checked] { FLogic.SetFitSeriesEnabled(!Checked); }); });
    ActionHideMarkedRows = MakeAction(this, "ActionHideMarkedRows", "Hide Marked Rows", "Do Not Show Marked Rows Arrows", true);
    connect(ActionHideMarkedRows, &QAction::triggered, this,
            [this](bool Checked) { RunAction([this, Checked] { FLogic.SetHideMarkedRows(Checked); }); });

    HelpContents1 = MakeAction(this, "HelpContents1", "Contents", "Help Contents");
    // Help does not go through RunAction, so it triggers no UpdateFromLogic.
    connect(HelpContents1, &QAction::triggered, this, [] { ShowHelp(kHelpContext); });
}

void TfrmPlotEx::BuildToolBar()
{
    FZoomMenu = new QMenu(this);
    FZoomMenu->addActions({ActionZoomBottomAxis, ActionZoomLeftAxis, ActionZoomRightAxis, ActionZoomAll});
    FZoomMenu->addSeparator();
    FZoomMenu->addAction(ActionUnzoom);
    // setMenu gives Zoom, Copy and Refresh their drop-down lists.
    ActionZoom->setMenu(FZoomMenu);
    FCopyMenu = new QMenu(this);
    for (QAction* a : ActionCopyChoices) FCopyMenu->addAction(a);
    ActionCopy->setMenu(FCopyMenu);
    FRefreshMenu = new QMenu(this);
    for (QAction* a : ActionDrawingStyles) FRefreshMenu->addAction(a);
    ActionRefreshPlot->setMenu(FRefreshMenu);

    for (QAction* a : {ActionDefaultMouse, ActionZoom, ActionScroll, ActionMarkRows, ActionCustomMouse, ActionOffsetToZero, ActionCopy,
                       acShowSeriesSelectionPanel, ActionRefreshPlot, ActionCrop, ActionPlotEditor, ActionHideNormalSeries,
                       ActionHideFitSeries, ActionHideMarkedRows, HelpContents1}) {
        FToolBar->addAction(a);
    }
    for (QAction* a : {ActionZoom, ActionCopy, ActionRefreshPlot}) {
        // MenuButtonPopup splits each of the three buttons: the main part triggers the action and
        // the arrow opens its menu. widgetForAction can return null, hence the cast check.
        if (auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(a))) button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// ---- the chart's mouse -----------------------------------------------------------------------------

void TfrmPlotEx::BindView()
{
    TChartView& view = *FPlotChart;
    // The static AllowScroll decides per axis and modifier state whether a drag may pan that axis.
    view.OnAllowPanAxis = [](TAxisKind Axis, TShiftState Shift) { return TPlotEx::AllowScroll(Axis, Shift); };
    view.OnChartMouseDown = [this](Qt::MouseButton, TShiftState Shift, int X, int Y) { FLogic.PlotChartMouseDown(X, Y, Shift); };
    view.OnZoom = [this] { RunAction([this] { FLogic.AfterZoom(); }); };
    view.OnPan = [this] { RunAction([this] { FLogic.AfterScroll(); }); };
    // Mouse down and move go straight to the logic, not through RunAction. The move handler then
    // copies the logic's cursor and status texts itself.
    view.OnChartMouseMove = [this](TShiftState Shift, int X, int Y) {
        FLogic.PlotChartMouseMove(X, Y, Shift);
        FPlotChart->SetChartCursor(FLogic.ChartCursor());
        ShowStatusPanels();
    };
    view.OnLegendCheck = [this](TChartSeries& Series) {
        RunAction([this, &Series] {
            const int index = FLogic.GetSeriesIndex(&Series);
            // A series the logic does not know gives a negative index and is ignored.
            if (index >= 0) FLogic.LegendClickSeries(FLogic.FColSeriesList.Items(index));
        });
    };
    view.OnChartDblClick = [this](int, int, bool InLegend, bool InPlotRect) {
        // A double click opens the editor only inside the plot rectangle and outside the legend.
        if (!InLegend && InPlotRect) RunAction([this] { OpenSimplePlotEditor(); });
    };
    view.OnColorLineEndDrag = [this](TChartColorLine& Line) {
        // The dragged line is told apart by address: FLeftLine counts as left, and any other line
        // as right.
        RunAction([this, &Line] { FLogic.EndShadeLineDrag(&Line == FLeftLine, Line.Value); });
    };
    // Before each replot the widget takes what the logic changed meanwhile.
    connect(&view, &QCustomPlot::beforeReplot, this, [this] {
        // UpdateFromLogic can itself lead to a replot, and FUpdating keeps that from re-entering
        // it.
        if (!FUpdating) UpdateFromLogic();
    });
    // The lower chart only syncs its legend and its panel's visibility before it redraws.
    connect(FStdDevChart, &QCustomPlot::beforeReplot, this, [this] { SyncLowerChart(); });
}

void TfrmPlotEx::ApplyCursorActions()
{
    const TPlotCursorActions& a = FLogic.CursorActions();
    TChartView& view = *FPlotChart;
    view.ZoomEnabled = a.ZoomEnabled;
    view.ZoomButton = ToQtButton(a.ZoomButton);
    view.ZoomDirection = ToViewDirection(a.ZoomDirection);
    view.PanEnabled = a.PanningEnabled;
    view.PanButton = ToQtButton(a.PanButton);
    view.PanDirection = ui::TZoomDirection::tzdBoth;
    view.SetChartCursor(a.ChartCursor);
    // Once the logic no longer offers undo, the view's own zoom state is dropped as well, so a
    // view-level undo cannot bring back an old range.
    if (!a.UndoZoomEnabled && view.Zoomed()) view.ForgetZoom();

    ActionDefaultMouse->setChecked(a.DefaultMouseChecked);
    ActionZoom->setChecked(a.ZoomChecked);
    ActionScroll->setChecked(a.ScrollChecked);
    ActionMarkRows->setChecked(a.MarkRowsChecked);
    ActionCustomMouse->setChecked(a.CustomChecked);
    ActionOffsetToZero->setChecked(a.OffsetToZeroChecked);
    ActionZoomBottomAxis->setChecked(a.ZoomChoice == TZoomChoice::zcBottomAxis);
    ActionZoomLeftAxis->setChecked(a.ZoomChoice == TZoomChoice::zcLeftAxis);
    ActionZoomRightAxis->setChecked(a.ZoomChoice == TZoomChoice::zcRightAxis);
    ActionZoomAll->setChecked(a.ZoomChoice == TZoomChoice::zcAll);
    // The Y2 zoom item is hidden whenever the logic says so.
    ActionZoomRightAxis->setVisible(a.ZoomY2Visible);
    ActionUnzoom->setEnabled(a.UndoZoomEnabled);
    ActionCrop->setEnabled(a.CropEnabled);
    ActionCrop->setChecked(a.CropChecked);
    ActionOffsetToZero->setEnabled(a.OffsetToZeroEnabled);
    ActionHideMarkedRows->setChecked(a.HideMarkedRowsChecked);
    ActionHideNormalSeries->setChecked(a.HideNormalSeriesChecked);
    ActionHideFitSeries->setChecked(a.HideFitSeriesChecked);
}

void TfrmPlotEx::SyncShadeLines()
{
    // Nothing changes while a line is dragged, so the drag is not overwritten; the end of the drag
    // reaches the logic through OnColorLineEndDrag.
    if (FPlotChart->DraggingColorLine()) return;
    // Both lines are created once, on the first call with shades in use; after that they are
    // switched by Active and never removed.
    if (FLogic.UseShades() && FLeftLine == nullptr) {
        FLeftLine = &FPlotChart->AddColorLine(FLogic.GetLeftShadeValue());
        FRightLine = &FPlotChart->AddColorLine(FLogic.GetRightShadeValue());
    }
    if (FLeftLine == nullptr) return;
    const bool on = FLogic.UseShades();
    FLeftLine->Active = on;
    FRightLine->Active = on;
    // The values are refreshed only while the shades are on.
    if (on) {
        FLeftLine->Value = FLogic.GetLeftShadeValue();
        FRightLine->Value = FLogic.GetRightShadeValue();
    }
}

void TfrmPlotEx::SyncLowerChart()
{
    FStdDevChart->SetLegendVisible(FLogic.StdDevLegendVisible());
    const bool shown = !FLowerPanel->isHidden();
    // Returns early when the panel already matches the logic.
    if (FLogic.StdDevChartVisible() == shown) return;
    if (!FLogic.StdDevChartVisible()) {
        FLowerPanel->hide();
        return;
    }
    // The plot chart gives up the lower panel's room, keeping at least its
    // own minimum.
    const int total = FSplitter->height();
    FLowerPanel->show();
    // For example, with a total of 600 and a handle of 5, the plot gets max(100, 600-219-5)=376
    // and the lower panel max(150, 600-376-5)=219.
    const int plot = std::max(kPlotChartMinimum, total - kLowerPanelHeight - FSplitter->handleWidth());
    FSplitter->setSizes({plot, std::max(kLowerPanelMinimum, total - plot - FSplitter->handleWidth())});
    // A queued replot lets the layout settle after show() first.
    FStdDevChart->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmPlotEx::ShowStatusPanels()
{
    const TStatusPanels& panels = FLogic.StatusPanels();
    // Panels are copied by index, so the logic's panel list needs at least kStatusPanelCount
    // entries.
    for (int i = 0; i < kStatusPanelCount; ++i) {
        FPanels[static_cast<std::size_t>(i)]->setText(QString::fromStdString(panels[static_cast<std::size_t>(i)]));
    }
}

void TfrmPlotEx::UpdateFromLogic()
{
    // Returns at once when an update is already running.
    if (FUpdating) return;
    FUpdating = true;
    ApplyCursorActions();
    FPlotChart->ApplyAppearance(FLogic.FChartAppearance);
    ActionCustomMouse->setVisible(FLogic.CustomMouseVisible());
    // The series selection action is shown only when the logic has a show-panel callback set.
    acShowSeriesSelectionPanel->setVisible(static_cast<bool>(FLogic.FOnShowSeriesSelectionPanel));
    acShowSeriesSelectionPanel->setText(acShowSeriesSelectionPanel->isChecked() ? "Hide series selection panel"
                                                                                : "Show series selection panel");
    int copyStyle = -1;
    // If CopyPlotFormat throws, the value stays -1 and no copy item is checked.
    try {
        copyStyle = static_cast<int>(FLogic.CopyPlotFormat());
    } catch (const Exception&) {
        copyStyle = -1;
    }
    for (int i = 0; i < 5; ++i) ActionCopyChoices[static_cast<std::size_t>(i)]->setChecked(i == copyStyle);
    const TSameXPixDrawingStyle styles[4] = {TSameXPixDrawingStyle::sxpdAll, TSameXPixDrawingStyle::sxpdAverage,
                                             TSameXPixDrawingStyle::sxpdMinAndMax, TSameXPixDrawingStyle::sxpdFirstValue};
    for (int i = 0; i < 4; ++i) ActionDrawingStyles[static_cast<std::size_t>(i)]->setChecked(FLogic.FSameXPixDrawingStyle == styles[i]);
    SyncShadeLines();
    SyncLowerChart();
    ShowStatusPanels();
    FUpdating = false;
}

// ---- commands ------------------------------------------------------------------------------------------

void TfrmPlotEx::SetCustomMouseAction(bool Visible, const QString& Caption)
{
    // An empty caption keeps the action's current text.
    if (!Caption.isEmpty()) ActionCustomMouse->setText(Caption);
    FLogic.SetCustomMouseVisible(Visible);
    UpdateFromLogic();
}

void TfrmPlotEx::ShowStdDevChart()
{
    FLogic.ShowStdDevChart();
    UpdateFromLogic();
}

void TfrmPlotEx::HideStdDevChart()
{
    FLogic.HideStdDevChart();
    UpdateFromLogic();
}

void TfrmPlotEx::Copy()
{
    switch (FLogic.CopyPlotFormat()) {
        case TCopyPlotFormat::cfBitmap:
            FPlotChart->CopyToClipboard(TChartImageFormat::cifBitmap);
            break;
        case TCopyPlotFormat::cfJPEG:
            FPlotChart->CopyToClipboard(TChartImageFormat::cifJpeg);
            break;
        // Windows metafiles do not exist here: their vector counterparts.
        case TCopyPlotFormat::cfMetafile:
            FPlotChart->CopyToClipboard(TChartImageFormat::cifSvg);
            break;
        case TCopyPlotFormat::cfEnhancedMetafile:
            FPlotChart->CopyToClipboard(TChartImageFormat::cifPdf);
            break;
        case TCopyPlotFormat::cfExportDialog:
            // The export dialog choice opens the advanced chart editor on its Export page instead
            // of copying.
            OpenPlotChartEditor(TAdvancedEditorPage::aepExport);
            break;
    }
}

void TfrmPlotEx::Print()
{
    FPlotChart->Print();
}

void TfrmPlotEx::PrintPreview()
{
    FPlotChart->PrintPreview();
}

void TfrmPlotEx::OpenSimplePlotEditor()
{
    // The editor is modal; its results are applied only after exec returns.
    TfrmPlotEditorEx editor(this);
    editor.SetPlot(*this);
    editor.exec();
    AfterSimplePlotEditor(editor);
}

void TfrmPlotEx::AfterSimplePlotEditor(const TfrmPlotEditorEx& Editor)
{
    // Edits to the current plot mark the logic modified, and template series edits bring up a
    // prompt to save the template.
    if (Editor.FCurrentPlotModified) FLogic.FModified = true;
    if (Editor.FTemplateSeriesModified) AskToSaveTemplateChanges(FLogic, Prompts());
    UpdateFromLogic();
    // A queued replot redraws once the event loop runs, after UpdateFromLogic has set the widgets.
    FPlotChart->replot(QCustomPlot::rpQueuedReplot);
}

bool TfrmPlotEx::OpenPlotChartEditor(TAdvancedEditorPage DefaultTab)
{
    TChartEditorEx editor(FLogic, this);
    editor.DefaultTab = DefaultTab;
    const bool accepted = editor.Execute();
    // The logic is marked modified only when the editor is accepted; the widgets are updated
    // either way.
    if (accepted) FLogic.FModified = true;
    UpdateFromLogic();
    // The chart's own mouse handling ends with the editor.
    FPlotChart->replot(QCustomPlot::rpQueuedReplot);
    return accepted;
}

}  // namespace kelvix::ui
