/*
 * Builds the advanced plot editor: an axis page for the left, right and bottom axes, a dialog that
 * adds title, legend and export pages, and TChartEditorEx::Execute, which runs that dialog
 * modally. Every control writes straight into the TPlotEx's chart or its FChartAppearance and then
 * invalidates the chart, so each edit shows on the plot at once. An FFilling flag keeps the
 * handlers quiet while controls are loaded from the chart. Execute takes a snapshot of the plot's
 * look first, takes the marked-row arrow series out of the chart while the dialog runs, and
 * restores the look unless the dialog ends with OK.
 */
#include "plot/ui/editors/ChartEditorEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"
#include "plot/chart/ArrowSeries.h"
#include "plot/ui/chart/ChartView.h"
#include "plot/ui/editors/PlotEditorDialogs.h"
#include "plot/window/PlotEditor.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui {

namespace {

// Converts a std::string to a QString for the widgets.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The list's rows and the axes they stand for.
constexpr const char* kAxisNames[3] = {"Left Axis", "Right Axis", "Bottom Axis"};
// Must stay in the same order as kAxisNames: list row i shows kAxisNames[i] and edits
// kAxisKinds[i], and CurrentAxis clamps the row to 0..2 to stay inside both arrays.
constexpr TAxisKind kAxisKinds[3] = {TAxisKind::akLeft, TAxisKind::akRight, TAxisKind::akBottom};

// One export choice: Name is the combo entry, Filter goes to the save dialog, and Ext is appended
// when the chosen path has no extension.
struct TExportFormat {
    const char* Name;
    const char* Filter;
    const char* Ext;
};
// The combo index is the index into this array; ExportWithDialog clamps it to 0..3, which covers
// these four entries.
constexpr TExportFormat kExportFormats[] = {
    {"PNG", "PNG image|*.png", "png"},
    {"JPEG", "JPEG image|*.jpg", "jpg"},
    {"SVG", "SVG drawing|*.svg", "svg"},
    {"PDF", "PDF document|*.pdf", "pdf"},
};

// The combo index is cast straight to TLegendAlignment and back, so this order has to follow that
// enum's order.
constexpr const char* kLegendPositions[] = {"Right", "Left", "Top", "Bottom"};

// The same text serves to fill the limit edits and, in CommitLimit, to test whether the user
// changed them, so an untouched field always compares equal.
std::string LimitText(double Value) { return FloatToStr(Value); }

}  // namespace

// ---- axis page ----------------------------------------------------------------------------------

TFormTeeAxisEx::TFormTeeAxisEx(TPlotEx& Plot, QWidget* Parent) : QWidget(Parent), FPlot(Plot)
{
    setObjectName(QStringLiteral("FormTeeAxisEx"));
    auto* layout = new QHBoxLayout(this);
    lbAxes = new QListWidget(this);
    lbAxes->setObjectName(QStringLiteral("lbAxes"));
    for (const char* name : kAxisNames) lbAxes->addItem(QString::fromLatin1(name));
    lbAxes->setFixedWidth(130);
    layout->addWidget(lbAxes);

    // The row counter advances after the last widget of each grid row; Automatic, Logarithmic,
    // Visible, Grid and Frame span all three columns.
    auto* form = new QGridLayout;
    int row = 0;
    chbAutomatic = new QCheckBox(QStringLiteral("Automatic"), this);
    chbAutomatic->setObjectName(QStringLiteral("chbAutomatic"));
    form->addWidget(chbAutomatic, row++, 0, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Minimum"), this), row, 0);
    edtMinimum = new QLineEdit(this);
    edtMinimum->setObjectName(QStringLiteral("edtMinimum"));
    form->addWidget(edtMinimum, row, 1);
    chbAutoMinimum = new QCheckBox(QStringLiteral("Auto"), this);
    chbAutoMinimum->setObjectName(QStringLiteral("chbAutoMinimum"));
    form->addWidget(chbAutoMinimum, row++, 2);
    form->addWidget(new QLabel(QStringLiteral("Maximum"), this), row, 0);
    edtMaximum = new QLineEdit(this);
    edtMaximum->setObjectName(QStringLiteral("edtMaximum"));
    form->addWidget(edtMaximum, row, 1);
    chbAutoMaximum = new QCheckBox(QStringLiteral("Auto"), this);
    chbAutoMaximum->setObjectName(QStringLiteral("chbAutoMaximum"));
    form->addWidget(chbAutoMaximum, row++, 2);
    chbLogarithmic = new QCheckBox(QStringLiteral("Logarithmic"), this);
    chbLogarithmic->setObjectName(QStringLiteral("chbLogarithmic"));
    form->addWidget(chbLogarithmic, row++, 0, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Title"), this), row, 0);
    edtAxisTitle = new QLineEdit(this);
    edtAxisTitle->setObjectName(QStringLiteral("edtAxisTitle"));
    form->addWidget(edtAxisTitle, row, 1);
    btnAxisTitleFont = new QPushButton(QStringLiteral("Font..."), this);
    btnAxisTitleFont->setObjectName(QStringLiteral("btnAxisTitleFont"));
    form->addWidget(btnAxisTitleFont, row++, 2);
    chbAxisVisible = new QCheckBox(QStringLiteral("Visible"), this);
    chbAxisVisible->setObjectName(QStringLiteral("chbAxisVisible"));
    form->addWidget(chbAxisVisible, row++, 0, 1, 3);
    chbGrid = new QCheckBox(QStringLiteral("Grid"), this);
    chbGrid->setObjectName(QStringLiteral("chbGrid"));
    form->addWidget(chbGrid, row++, 0, 1, 3);
    chbFrame = new QCheckBox(QStringLiteral("Frame"), this);
    chbFrame->setObjectName(QStringLiteral("chbFrame"));
    form->addWidget(chbFrame, row++, 0, 1, 3);
    // The extra last row takes up spare height so that the controls stay packed at the top.
    form->setRowStretch(row, 1);
    layout->addLayout(form, 1);

    // The first axis is selected before currentRowChanged is connected, so this does not trigger a
    // fill; the constructor calls FillFromChart explicitly at its end instead.
    lbAxes->setCurrentRow(0);
    connect(lbAxes, &QListWidget::currentRowChanged, this, [this] { FillFromChart(); });
    // Every check-box handler returns while FFilling is set, because the setChecked calls in
    // FillFromChart emit toggled and would otherwise write the values back and call Changed again.
    connect(chbAutomatic, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        CurrentAxis().Automatic = Checked;
        Changed();
    });
    // Checking Auto hands the minimum end to ApplyAxisLimitInput with a fixed text. Unchecking it
    // clears both the axis-wide Automatic flag and AutomaticMinimum.
    connect(chbAutoMinimum, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        TChartAxis& axis = CurrentAxis();
        if (Checked) {
            ApplyAxisLimitInput(axis, false, "a", false);
        } else {
            axis.Automatic = false;
            axis.AutomaticMinimum = false;
        }
        Changed();
    });
    connect(chbAutoMaximum, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        TChartAxis& axis = CurrentAxis();
        if (Checked) {
            ApplyAxisLimitInput(axis, true, "a", false);
        } else {
            axis.Automatic = false;
            axis.AutomaticMaximum = false;
        }
        Changed();
    });
    // Limits are committed only on editingFinished (Enter or loss of focus), so CommitLimit reads
    // each finished text once.
    connect(edtMinimum, &QLineEdit::editingFinished, this, [this] { CommitLimit(false); });
    connect(edtMaximum, &QLineEdit::editingFinished, this, [this] { CommitLimit(true); });
    connect(chbLogarithmic, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        CurrentAxis().Logarithmic = Checked;
        Changed();
    });
    // This handler needs no FFilling check: textEdited fires only on user typing, never on
    // setText.
    connect(edtAxisTitle, &QLineEdit::textEdited, this, [this](const QString& Text) {
        FPlot.SetAxisCaption(CurrentAxis().Kind(), Text.toStdString());
        Changed();
    });
    // The picker edits a copy of the font, and the copy is written back only when the picker
    // returns true, so cancelling leaves the font as it was.
    connect(btnAxisTitleFont, &QPushButton::clicked, this, [this] {
        TChartFont font = FPlot.FChartAppearance.Axis(CurrentAxis().Kind()).TitleFont;
        if (!PlotEditorDialogs().PickFont(this, font)) return;
        FPlot.FChartAppearance.Axis(CurrentAxis().Kind()).TitleFont = font;
        Changed();
    });
    connect(chbAxisVisible, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        CurrentAxis().Visible = Checked;
        Changed();
    });
    connect(chbGrid, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        FPlot.FChartAppearance.Axis(CurrentAxis().Kind()).GridVisible = Checked;
        Changed();
    });
    // The frame belongs to the whole chart, not to one axis, so this box shows the same state on
    // all three rows.
    connect(chbFrame, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        FPlot.FChartAppearance.Frame.FrameVisible = Checked;
        Changed();
    });
    FillFromChart();
}

TChartAxis& TFormTeeAxisEx::CurrentAxis() const
{
    // The clamp also covers currentRow() returning -1 when the list has no current row; that case
    // maps to the left axis.
    const int row = std::clamp(lbAxes->currentRow(), 0, 2);
    return FPlot.Chart().Axis(kAxisKinds[row]);
}

void TFormTeeAxisEx::showEvent(QShowEvent* Event)
{
    // The frame as the chart has it when the page comes up.
    FillFromChart();
    QWidget::showEvent(Event);
}

void TFormTeeAxisEx::FillFromChart()
{
    FFilling = true;
    const TChartAxis& axis = CurrentAxis();
    chbAutomatic->setChecked(axis.Automatic);
    // Automatic and the per-end auto flags are shown separately; the ends are read through
    // MinimumIsAutomatic and MaximumIsAutomatic.
    chbAutoMinimum->setChecked(axis.MinimumIsAutomatic());
    chbAutoMaximum->setChecked(axis.MaximumIsAutomatic());
    edtMinimum->setText(Q(LimitText(axis.Minimum())));
    edtMaximum->setText(Q(LimitText(axis.Maximum())));
    chbLogarithmic->setChecked(axis.Logarithmic);
    // While the title edit has focus it is left alone, so that Changed, which runs after each
    // keystroke, does not reset the text or the cursor under the user.
    if (!edtAxisTitle->hasFocus()) edtAxisTitle->setText(Q(axis.Title));
    chbAxisVisible->setChecked(axis.Visible);
    chbGrid->setChecked(FPlot.FChartAppearance.Axis(axis.Kind()).GridVisible);
    chbFrame->setChecked(FPlot.FChartAppearance.Frame.FrameVisible);
    FFilling = false;
}

void TFormTeeAxisEx::CommitLimit(bool Maximum)
{
    // Also returns during a fill, because setText in FillFromChart can end an edit and emit
    // editingFinished.
    if (FFilling) return;
    TChartAxis& axis = CurrentAxis();
    const std::string text = (Maximum ? edtMaximum : edtMinimum)->text().toStdString();
    // Unchanged text leaves an automatic end automatic.
    if (text == LimitText(Maximum ? axis.Maximum() : axis.Minimum())) return;
    // Invalid text, text read as automatic, or a value that ApplyAxisLimitInput refuses makes a
    // beep. Changed still runs in every case, so FillFromChart replaces rejected text with the
    // axis's real limit.
    const TAxisLimitInput input = ReadAxisLimitInput(text, false);
    if (!input.Valid || input.Automatic || !ApplyAxisLimitInput(axis, Maximum, text, false)) {
        Prompts().Beep();
    }
    Changed();
}

// Invalidates the chart and then refills every control, so side effects of a change show up at
// once; for example, unchecking an Auto end also clears the Automatic box.
void TFormTeeAxisEx::Changed()
{
    FPlot.Chart().Invalidate();
    FillFromChart();
}

// ---- the dialog -----------------------------------------------------------------------------------

TChartEditFormEx::TChartEditFormEx(TPlotEx& Plot, QWidget* Parent) : QDialog(Parent), FPlot(Plot)
{
    setObjectName(QStringLiteral("ChartEditFormEx"));
    setWindowTitle(QString::fromLatin1(kAdvancedPlotEditorCaption));
    resize(560, 400);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);

    // The tabs are added in the order of TAdvancedEditorPage (axes, titles, legend, export),
    // because SetPage and Page cast between that enum and the tab index.
    AxisPage = new TFormTeeAxisEx(Plot, Pages);
    Pages->addTab(AxisPage, QStringLiteral("Axis"));

    auto* titles = new QWidget(Pages);
    auto* titleForm = new QGridLayout(titles);
    titleForm->addWidget(new QLabel(QStringLiteral("Title"), titles), 0, 0);
    edtChartTitle = new QLineEdit(titles);
    edtChartTitle->setObjectName(QStringLiteral("edtChartTitle"));
    titleForm->addWidget(edtChartTitle, 0, 1);
    btnTitleFont = new QPushButton(QStringLiteral("Font..."), titles);
    btnTitleFont->setObjectName(QStringLiteral("btnTitleFont"));
    titleForm->addWidget(btnTitleFont, 0, 2);
    chbTitleVisible = new QCheckBox(QStringLiteral("Visible"), titles);
    chbTitleVisible->setObjectName(QStringLiteral("chbTitleVisible"));
    titleForm->addWidget(chbTitleVisible, 1, 1);
    titleForm->addWidget(new QLabel(QStringLiteral("Footer"), titles), 2, 0);
    edtFooter = new QLineEdit(titles);
    edtFooter->setObjectName(QStringLiteral("edtFooter"));
    titleForm->addWidget(edtFooter, 2, 1);
    btnFooterFont = new QPushButton(QStringLiteral("Font..."), titles);
    btnFooterFont->setObjectName(QStringLiteral("btnFooterFont"));
    titleForm->addWidget(btnFooterFont, 2, 2);
    titleForm->setRowStretch(3, 1);
    Pages->addTab(titles, QStringLiteral("Titles"));

    auto* legend = new QWidget(Pages);
    auto* legendForm = new QFormLayout(legend);
    chbLegendVisible = new QCheckBox(QStringLiteral("Visible"), legend);
    chbLegendVisible->setObjectName(QStringLiteral("chbLegendVisible"));
    legendForm->addRow(chbLegendVisible);
    cbLegendPosition = new QComboBox(legend);
    cbLegendPosition->setObjectName(QStringLiteral("cbLegendPosition"));
    for (const char* p : kLegendPositions) cbLegendPosition->addItem(QString::fromLatin1(p));
    legendForm->addRow(QStringLiteral("Position"), cbLegendPosition);
    Pages->addTab(legend, QStringLiteral("Legend"));

    auto* exportPage = new QWidget(Pages);
    auto* exportForm = new QFormLayout(exportPage);
    cbExportFormat = new QComboBox(exportPage);
    cbExportFormat->setObjectName(QStringLiteral("cbExportFormat"));
    for (const TExportFormat& f : kExportFormats) cbExportFormat->addItem(QString::fromLatin1(f.Name));
    exportForm->addRow(QStringLiteral("Format"), cbExportFormat);
    // Makes a spin box on the export page with the given object name, range and start value.
    auto spin = [exportPage](const char* Name, int Min, int Max, int Value) {
        auto* s = new QSpinBox(exportPage);
        s->setObjectName(QString::fromLatin1(Name));
        s->setRange(Min, Max);
        s->setValue(Value);
        return s;
    };
    // The 800x600 size at 96 dpi is only the default; it is replaced below by the chart's own size
    // when that size is known.
    sedExportWidth = spin("sedExportWidth", 16, 20000, 800);
    sedExportHeight = spin("sedExportHeight", 16, 20000, 600);
    sedExportResolution = spin("sedExportResolution", 24, 2400, 96);
    exportForm->addRow(QStringLiteral("Width (pixels)"), sedExportWidth);
    exportForm->addRow(QStringLiteral("Height (pixels)"), sedExportHeight);
    exportForm->addRow(QStringLiteral("Resolution (dpi)"), sedExportResolution);
    btnExport = new QPushButton(QStringLiteral("Save..."), exportPage);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    exportForm->addRow(btnExport);
    Pages->addTab(exportPage, QStringLiteral("Export"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // No button is auto-default, so pressing Enter in an edit field does not press OK or Cancel
    // and close the dialog.
    for (QPushButton* b : {btnOk, btnCancel, btnHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The plot's present state into the pages.
    FFilling = true;
    // The controls are loaded while FFilling is set; the toggled and currentIndexChanged handlers
    // test the flag, and the edit handlers use textEdited, which setText does not fire.
    const TChartAppearance& look = FPlot.FChartAppearance;
    edtChartTitle->setText(Q(FPlot.Chart().Title));
    chbTitleVisible->setChecked(look.TitleVisible);
    edtFooter->setText(Q(look.Footer));
    chbLegendVisible->setChecked(look.Legend.Visible);
    cbLegendPosition->setCurrentIndex(static_cast<int>(look.Legend.Alignment));
    const int w = FPlot.Chart().Width();
    const int h = FPlot.Chart().Height();
    // A chart that reports a zero or negative width or height keeps the 800x600 default.
    if (w > 0 && h > 0) {
        sedExportWidth->setValue(w);
        sedExportHeight->setValue(h);
    }
    FFilling = false;

    // The title text goes into the chart itself, while the footer, fonts and legend settings go
    // into FChartAppearance.
    connect(edtChartTitle, &QLineEdit::textEdited, this, [this](const QString& Text) {
        FPlot.Chart().Title = Text.toStdString();
        Changed();
    });
    connect(chbTitleVisible, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        FPlot.FChartAppearance.TitleVisible = Checked;
        Changed();
    });
    connect(btnTitleFont, &QPushButton::clicked, this, [this] {
        TChartFont font = FPlot.FChartAppearance.TitleFont;
        if (!PlotEditorDialogs().PickFont(this, font)) return;
        FPlot.FChartAppearance.TitleFont = font;
        Changed();
    });
    connect(edtFooter, &QLineEdit::textEdited, this, [this](const QString& Text) {
        FPlot.FChartAppearance.Footer = Text.toStdString();
        Changed();
    });
    connect(btnFooterFont, &QPushButton::clicked, this, [this] {
        TChartFont font = FPlot.FChartAppearance.FooterFont;
        if (!PlotEditorDialogs().PickFont(this, font)) return;
        FPlot.FChartAppearance.FooterFont = font;
        Changed();
    });
    connect(chbLegendVisible, &QCheckBox::toggled, this, [this](bool Checked) {
        if (FFilling) return;
        FPlot.FChartAppearance.Legend.Visible = Checked;
        Changed();
    });
    connect(cbLegendPosition, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // currentIndexChanged gives -1 when the combo has no current item, and that must not be
        // cast to an alignment.
        if (FFilling || Index < 0) return;
        FPlot.FChartAppearance.Legend.Alignment = static_cast<TLegendAlignment>(Index);
        Changed();
    });
    // An exception from the export is shown as an error message rather than being left to escape
    // from the slot.
    connect(btnExport, &QPushButton::clicked, this, [this] {
        try {
            ExportWithDialog();
        } catch (const std::exception& e) {
            Prompts().ShowError(e.what());
        }
    });
    // OK and Cancel only close the dialog, since every edit has already been applied; undoing the
    // edits on Cancel is done by TChartEditorEx::Execute.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kPlotEditorHelpContext); });
}

void TChartEditFormEx::SetPage(TAdvancedEditorPage Page)
{
    Pages->setCurrentIndex(static_cast<int>(Page));
}

TAdvancedEditorPage TChartEditFormEx::Page() const
{
    return static_cast<TAdvancedEditorPage>(Pages->currentIndex());
}

// Unlike the axis page, this only repaints the chart; the title, legend and export controls are
// not refilled.
void TChartEditFormEx::Changed()
{
    FPlot.Chart().Invalidate();
}

bool TChartEditFormEx::ExportWithDialog()
{
    // Clamped to the four entries of kExportFormats, which also covers an index of -1.
    const TExportFormat& format = kExportFormats[std::clamp(cbExportFormat->currentIndex(), 0, 3)];
    TFileDialogOptions options;
    options.Title = "Export plot";
    options.Filter = format.Filter;
    options.DefaultExt = format.Ext;
    options.OverwritePrompt = true;
    TFileDialogResult result;
    // Returns false when the user cancels the save dialog or it gives back no file name.
    if (!Prompts().SaveFileDialog(options, result) || result.FileNames.empty()) return false;
    std::string path = result.FileNames.front();
    // The extension is appended only when the file-name part has no dot: "dir.x/plot" has its last
    // dot before its last slash, so it becomes "dir.x/plot.png" for PNG, while "plot.v2" is kept
    // as it is.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += std::string(".") + format.Ext;
    TChartExportOptions exportOptions;
    exportOptions.Appearance = &FPlot.FChartAppearance;
    exportOptions.Resolution = sedExportResolution->value();
    RenderChartToFile(FPlot.Chart(), sedExportWidth->value(), sedExportHeight->value(), path, exportOptions);
    // Repaints the on-screen chart after rendering to the file.
    FPlot.Chart().Invalidate();
    return true;
}

// ---- opening it ------------------------------------------------------------------------------------

bool TChartEditorEx::Execute()
{
    // The look is captured before anything is detached, so that RestorePlotLook can bring back the
    // state the plot had before the dialog opened.
    const TPlotLook look = TakePlotLook(FPlot);
    TChart& chart = FPlot.Chart();
    TChartSeries& arrows = FPlot.FMarkedRowsSeries.ArrowSeries();
    // -1 when the arrow series is not in the chart; then nothing is detached now or attached again
    // later.
    const int arrowsAt = chart.IndexOfSeries(&arrows);
    if (arrowsAt >= 0) arrows.SetParentChart(nullptr);
    int result = QDialog::Rejected;
    {
        // The form lives in its own scope, so the dialog is destroyed before the arrows return and
        // before any look is restored.
        TChartEditFormEx form(FPlot, FParent);
        form.SetPage(DefaultTab);
        result = form.exec();
    }
    if (arrowsAt >= 0) {
        arrows.SetParentChart(&chart);
        // The arrows go back to their old index, clamped to the last index in case the chart now
        // has fewer series; for example, old index 5 with 4 series now becomes index 3.
        chart.SetSeriesIndex(arrows, std::min(arrowsAt, chart.SeriesCount() - 1));
    }
    // Only a dialog that did not end with OK restores the look; after OK the edits stay.
    if (result != QDialog::Accepted) RestorePlotLook(FPlot, look);
    chart.Invalidate();
    return result == QDialog::Accepted;
}

}  // namespace kelvix::ui
