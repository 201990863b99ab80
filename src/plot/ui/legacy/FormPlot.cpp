/*
 * Implements the legacy plot window as a thin shell around a TLegacyPlot logic object. Initialize
 * builds the logic from the plot data, puts a TChartView on the logic's chart and inserts it above
 * the footer and the status bar. The view's mouse callbacks go to the logic: ArmClick on press,
 * TakeChange on release, ReadOut on move. The menu items call SetMouseAction, ShowMarked,
 * HideMarked, UpdateForm and the editors, each ending in Replot. ApplyMouseAction copies the
 * logic's zoom and pan permissions onto the view and keeps the mouse menu and the fourth status
 * panel in step with it.
 */
#include "plot/ui/legacy/FormPlot.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/base/Errors.h"
#include "core/base/PromptService.h"
#include "plot/data/PlotData.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/legacy/ExportForm.h"

namespace kelvix::ui {

TFormPlot::TFormPlot(QWidget* Parent) : QWidget(Parent)
{
    // Zero margins and spacing let the chart fill the window edge to edge.
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FFooter = new QLabel(this);
    FFooter->setAlignment(Qt::AlignCenter);
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    // Panels 0 to 2 show the mouse read-out and panel 3 shows the current mouse action's text.
    for (std::size_t i = 0; i < FPanels.size(); ++i) {
        FPanels[i] = new QLabel(FStatusBar);
        FPanels[i]->setMinimumWidth(120);
        FStatusBar->addWidget(FPanels[i]);
    }
    // Only the footer and status bar are added here; Initialize later inserts the view at index 0,
    // above both.
    FLayout->addWidget(FFooter);
    FLayout->addWidget(FStatusBar);
    // The menu exists before any logic, so the handlers it connects check FLogic or FView before
    // use.
    BuildMenu();
    resize(640, 480);
}

TFormPlot::~TFormPlot()
{
    // The view draws the logic's chart: it goes first.
    delete FView;
    FView = nullptr;
}

void TFormPlot::BuildMenu()
{
    FMenu = new QMenu(this);
    FMouseMenu = FMenu->addMenu(QStringLiteral("Mouse Action"));
    // A QActionGroup is exclusive by default, so checking one mouse action unchecks the others.
    auto* group = new QActionGroup(this);
    const auto add = [this, group](const QString& text, TLegacyMouseAction action) {
        QAction* a = FMouseMenu->addAction(text);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, action] { SetMouseAction(action); });
        return a;
    };
    mnuMouseNone = add(QStringLiteral("None"), TLegacyMouseAction::lmaNone);
    mnuMarkRow = add(QStringLiteral("Mark Row"), TLegacyMouseAction::lmaMarkRow);
    mnuUnmarkRow = add(QStringLiteral("Unmark Row"), TLegacyMouseAction::lmaUnmarkRow);
    mnuZoom = add(QStringLiteral("Zoom"), TLegacyMouseAction::lmaZoom);
    mnuScroll = add(QStringLiteral("Scroll"), TLegacyMouseAction::lmaScroll);
    // None starts checked, matching the lmaNone that Initialize sets.
    mnuMouseNone->setChecked(true);
    mnuPlotEditor = FMenu->addAction(QStringLiteral("Plot Editor..."), this, [this] { OpenPlotEditor(); });
    mnuUndoZoom = FMenu->addAction(QStringLiteral("Undo &Zoom"), this, [this] {
        if (FView != nullptr) FView->UndoZoom();
    });
    mnuRefresh = FMenu->addAction(QStringLiteral("Refresh"), this, [this] { UpdateForm(); });
    mnuShowMarked = FMenu->addAction(QStringLiteral("Show Marked Rows"));
    mnuShowMarked->setCheckable(true);
    // The triggered flag is the new check state: checked shows the marked rows and unchecked hides
    // them.
    connect(mnuShowMarked, &QAction::triggered, this, [this](bool on) {
        if (on) {
            ShowMarked();
        } else {
            HideMarked();
        }
    });
    mnuExport = FMenu->addAction(QStringLiteral("Export..."), this, [this] { ExportPlot(); });
}

bool TFormPlot::Initialize(TPlotData& PlotData, TDataConnection&)
{
    FPlotData = &PlotData;
    // The old view draws the old logic's chart, so it must be deleted before make_unique replaces
    // FLogic and destroys that chart.
    delete FView;
    FView = nullptr;
    FLogic = std::make_unique<TLegacyPlot>(PlotData);
    const auto& folder = LegacyPlotHooks().TemplateFolder;
    // With no TemplateFolder hook set, InitForm gets an empty folder.
    FLogic->InitForm(folder ? folder() : std::string());
    FView = new TChartView(FLogic->Chart(), this);
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Stretch 1 gives the chart all spare height above the footer and the status bar.
    FLayout->insertWidget(0, FView, 1);
    BindView();
    // Row marking is offered only for plots that are not 3D.
    const bool rowsOffered = !FLogic->Is3D();
    mnuMarkRow->setVisible(rowsOffered);
    mnuUnmarkRow->setVisible(rowsOffered);
    mnuShowMarked->setVisible(rowsOffered);
    ShowFooter();
    UpdateName();
    // Resetting to lmaNone also applies the logic's zoom and pan settings to the new view.
    SetMouseAction(TLegacyMouseAction::lmaNone);
    Replot();
    return true;
}

void TFormPlot::BindView()
{
    connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Mark and unmark clicks may have changed what is shown, so the check is refreshed just
        // before the menu opens.
        mnuShowMarked->setChecked(FLogic->MarkedVisible());
        FMenu->popup(FView->mapToGlobal(pos));
    });
    FView->OnChartMouseDown = [this](Qt::MouseButton Button, TShiftState Shift, int, int) {
        // A click is armed only for the left button with no Shift, Alt or Ctrl; for example,
        // Shift+left passes false.
        const TShiftState modifiers = ShiftState::ssShift | ShiftState::ssAlt | ShiftState::ssCtrl;
        FLogic->ArmClick(Button == Qt::LeftButton && (Shift & modifiers) == 0);
    };
    FView->OnChartMouseUp = [this](Qt::MouseButton, TShiftState, int, int) {
        // Redraws only when the logic reports a change since the press.
        if (FLogic->TakeChange()) Replot();
    };
    FView->OnChartMouseMove = [this](TShiftState, int X, int Y) {
        const std::vector<std::string> texts = FLogic->ReadOut(X, Y);
        // Missing texts clear their panels and extra texts are ignored; for example, two texts
        // leave panel 2 empty.
        for (std::size_t i = 0; i < 3; ++i) FPanels[i]->setText(i < texts.size() ? QString::fromStdString(texts[i]) : QString());
    };
}

void TFormPlot::UpdateName()
{
    if (FLogic == nullptr) return;
    const QString caption = QString::fromStdString(FLogic->Caption());
    setWindowTitle(caption);
    // An MDI subwindow keeps its own caption, so it is set as well when this widget is hosted in
    // one.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(caption);
}

void TFormPlot::ShowFooter()
{
    const std::string& footer = FLogic->Footer();
    FFooter->setText(QString::fromStdString(footer));
    // An empty footer is hidden so that it takes no height.
    FFooter->setVisible(!footer.empty());
}

void TFormPlot::Replot()
{
    // Mark and unmark actions show the arrows too.
    if (FLogic != nullptr) mnuShowMarked->setChecked(FLogic->MarkedVisible());
    if (FView != nullptr) FView->replot();
}

void TFormPlot::UpdateForm()
{
    if (FLogic == nullptr) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FLogic->UpdateForm();
    QApplication::restoreOverrideCursor();
    Replot();
}

void TFormPlot::ShowMarked()
{
    if (FLogic == nullptr) return;
    FLogic->ShowMarked();
    mnuShowMarked->setChecked(FLogic->MarkedVisible());
    Replot();
}

void TFormPlot::HideMarked()
{
    if (FLogic == nullptr) return;
    FLogic->HideMarked();
    mnuShowMarked->setChecked(false);
    // The logic's mouse action is read again so that the menu check and panel 3 follow any change
    // HideMarked made to it.
    ApplyMouseAction();
    Replot();
}

void TFormPlot::SetMouseAction(TLegacyMouseAction Action)
{
    if (FLogic == nullptr) return;
    FLogic->SetMouseAction(Action);
    ApplyMouseAction();
    Replot();
}

void TFormPlot::ApplyMouseAction()
{
    const TLegacyMouseAction action = FLogic->MouseAction();
    // Zoom and pan both use the left button, so which one the logic allows decides what a drag
    // does.
    FView->ZoomEnabled = FLogic->ZoomAllowed();
    FView->ZoomButton = Qt::LeftButton;
    FView->PanEnabled = FLogic->PanAllowed();
    FView->PanButton = Qt::LeftButton;
    FView->PanDirection = TZoomDirection::tzdBoth;
    FView->SetChartCursor(crCross);
    // Any action not listed here falls back to the None item.
    QAction* checked = action == TLegacyMouseAction::lmaMarkRow     ? mnuMarkRow
                       : action == TLegacyMouseAction::lmaUnmarkRow ? mnuUnmarkRow
                       : action == TLegacyMouseAction::lmaZoom      ? mnuZoom
                       : action == TLegacyMouseAction::lmaScroll    ? mnuScroll
                                                                    : mnuMouseNone;
    checked->setChecked(true);
    FPanels[3]->setText(QString::fromStdString(LegacyMouseActionText(action)));
}

void TFormPlot::Print()
{
    if (FView != nullptr) FView->Print();
}

void TFormPlot::PrintPreview()
{
    if (FView == nullptr || FPlotData == nullptr) return;
    // The unique_ptr deletes the dialog when the method returns after exec.
    const std::unique_ptr<QPrintPreviewDialog> dialog = FView->MakePrintPreviewDialog();
    dialog->setWindowTitle(QString::fromStdString("Plot Print Preview - " + FPlotData->GetName()));
    dialog->exec();
}

void TFormPlot::ExportPlot()
{
    if (FView == nullptr) return;
    TKExportForm dialog(*FView, this);
    // The object name lets the dialog be found while exec blocks.
    dialog.setObjectName(QString::fromLatin1(kExportDialogName));
    dialog.exec();
}

// The advanced chart editor is not part of this window yet: the plot's
// title and axis titles are edited here.
void TFormPlot::OpenPlotEditor()
{
    if (FLogic == nullptr) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("LegacyPlotEditor"));
    dialog.setWindowTitle(QStringLiteral("Plot editor"));
    auto* form = new QFormLayout(&dialog);
    TChart& chart = FLogic->Chart();
    auto* title = new QLineEdit(QString::fromStdString(chart.Title), &dialog);
    auto* x = new QLineEdit(QString::fromStdString(chart.BottomAxis().Title), &dialog);
    auto* y1 = new QLineEdit(QString::fromStdString(chart.LeftAxis().Title), &dialog);
    auto* y2 = new QLineEdit(QString::fromStdString(chart.RightAxis().Title), &dialog);
    form->addRow(QStringLiteral("Plot title"), title);
    form->addRow(QStringLiteral("X"), x);
    form->addRow(QStringLiteral("Y1"), y1);
    form->addRow(QStringLiteral("Y2"), y2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // On Cancel nothing is written back to the chart.
    if (dialog.exec() != QDialog::Accepted) return;
    chart.Title = title->text().toStdString();
    chart.BottomAxis().Title = x->text().toStdString();
    chart.LeftAxis().Title = y1->text().toStdString();
    chart.RightAxis().Title = y2->text().toStdString();
    // Once the edited titles are stored, the plot settings are flagged as changed before the
    // redraw.
    FPlotData->PlotSettings().SetChanged();
    Replot();
}

bool TFormPlot::SaveChartToFile(const std::string& FileName)
{
    // Returns false before Initialize; otherwise returns the logic's result.
    return FLogic != nullptr && FLogic->SaveChartToFile(FileName);
}

bool TFormPlot::SaveChartToStream(TStream& Stream)
{
    return FLogic != nullptr && FLogic->SaveChartToStream(Stream);
}

}  // namespace kelvix::ui
