/*
 * A plot editor dialog: a plot-title field, an axis grid with one row per axis (title, font,
 * minimum, maximum, grid), time-format and auto-sort check boxes, and a curve grid that shows
 * either the current plot's series or, one tab per group, the template series. Two item delegates
 * supply the grids' in-cell editors and the custom painting; they read through Logic and
 * SeriesOfRow and write back through CommitAxisText, CommitSeriesChoice and CommitSeriesTitle.
 * Changes go into the TPlotEx of the bound TfrmPlotEx and end in PlotChanged, which invalidates
 * the chart and updates the plot window. SetPlot must be called before edits count: before it
 * runs, and after the dialog closes, FInitialized is false and the handlers return.
 */
#include "plot/ui/editors/FormPlotEditorEx.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"
#include "plot/chart/ChartCanvas.h"
#include "plot/series/KCustomLineSeries.h"
#include "plot/ui/chart/QtChartCanvas.h"
#include "plot/ui/editors/ChartEditorEx.h"
#include "plot/ui/editors/PlotEditorDialogs.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEditor.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui {

namespace {

// The dialog's fixed width; the constructor both fixes and sizes the dialog to it.
constexpr int kEditorWidth = 680;
constexpr int kDropDownWidth = 140;
// The half extent in pixels of a drawn symbol, used both for the drop-down icons and for the
// Symbol cells of the curve grid.
constexpr int kSymbolHalfSize = 4;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The width is at least 1, so a series with a zero-width pen still draws a visible sample line.
QPen SeriesPen(const TChartLineSeries& Series, TPenStyle Style)
{
    QPen pen(ToQColor(Series.Color), std::max(Series.LinePen.Width, 1));
    pen.setStyle(ToQtPenStyle(Style));
    return pen;
}

// Draws through TQtChartCanvas with the chart's own DrawPointerShape, so the sample matches the
// plot: a solid pen and brush in the series colour, kSymbolHalfSize pixels each way from Centre.
void DrawSymbol(QPainter& Painter, const TChartLineSeries& Series, TSeriesPointerStyle Style, QPoint Centre)
{
    TQtChartCanvas canvas(Painter);
    const TChartPen pen{Series.Color, 1, TPenStyle::psSolid, true};
    const TChartBrush brush{Series.Color, TBrushStyle::bsSolid};
    DrawPointerShape(canvas, Style, Centre.x(), Centre.y(), kSymbolHalfSize, kSymbolHalfSize, pen, brush);
}

// The drop-down's entries drawn as samples in the series' own look.
QIcon LineSampleIcon(const TChartLineSeries& Series, TPenStyle Style)
{
    // A transparent 14x12 pixmap with a line across its middle; a clear pen style leaves the icon
    // empty.
    QPixmap pixmap(14, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (Style != TPenStyle::psClear) {
        painter.setPen(SeriesPen(Series, Style));
        painter.drawLine(2, 6, 12, 6);
    }
    return QIcon(pixmap);
}

QIcon SymbolIcon(const TChartLineSeries& Series, TSeriesPointerStyle Style)
{
    // A transparent 14x14 pixmap with the symbol centred at (7,7).
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawSymbol(painter, Series, Style, QPoint(7, 7));
    return QIcon(pixmap);
}

}  // namespace

// ---- the axis grid's editors ------------------------------------------------------------------

class TChartPropsDelegate : public QStyledItemDelegate {
public:
    // Parented to the editor, so Qt deletes the delegate with the dialog.
    TChartPropsDelegate(TfrmPlotEditorEx& Editor) : QStyledItemDelegate(&Editor), FEditor(Editor) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        const int column = Index.column();
        // Only the Title, Min and Max columns get a line edit. The Font column reacts to a click
        // in ChartPropsClicked, and the Grid column is a check box, so neither gets an editor.
        if (column != cpcTitle && column != cpcMin && column != cpcMax) return nullptr;
        auto* edit = new QLineEdit(Parent);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget* Widget, const QModelIndex& Index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(Widget);
        if (edit == nullptr) return;
        // AxisOfRow maps the grid row to the axis the row stands for.
        const TChartAxis& axis = FEditor.Logic().Chart().Axis(AxisOfRow(Index.row()));
        if (Index.column() == cpcTitle) {
            edit->setText(Q(axis.Title));
        } else {
            // The value even when automatic, so that it can be changed.
            edit->setText(Q(AxisLimitText(axis, Index.column() == cpcMax, FEditor.TimeFormOfRow(Index.row()), true)));
        }
        // Selects all the text so that typing replaces the old value.
        edit->selectAll();
    }

    void setModelData(QWidget* Widget, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        // Nothing is written to the model; CommitAxisText applies the text to the axis and refills
        // the row from it.
        if (auto* edit = qobject_cast<QLineEdit*>(Widget)) FEditor.CommitAxisText(Index.row(), Index.column(), edit->text());
    }

private:
    TfrmPlotEditorEx& FEditor;
};

// ---- the curve grid's cells and drop-downs ------------------------------------------------------

class TSeriesDelegate : public QStyledItemDelegate {
public:
    TSeriesDelegate(TfrmPlotEditorEx& Editor) : QStyledItemDelegate(&Editor), FEditor(Editor) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // A row outside FSeries gives null, and it is painted the default way like every column
        // other than Color, Type and Symbol.
        const TKCustomLineSeries* series = FEditor.SeriesOfRow(Index.row());
        const int column = Index.column();
        if (series == nullptr || (column != scColor && column != scType && column != scSymbol)) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        // These three cells are drawn from the series itself, since their items carry no text.
        const QRect r = Option.rect;
        Painter->save();
        Painter->fillRect(r, Qt::white);
        if (column == scColor) {
            Painter->fillRect(r.adjusted(2, 2, -2, -2), ToQColor(series->Color));
        } else if (column == scType) {
            if (series->LinePen.Style != TPenStyle::psClear) {
                Painter->setPen(SeriesPen(*series, series->LinePen.Style));
                // A 10% margin on each side: an 85-pixel cell gets 8 pixels at each end.
                const int margin = r.width() / 10;
                Painter->drawLine(r.left() + margin, r.center().y(), r.right() - margin, r.center().y());
            }
        } else {
            DrawSymbol(*Painter, *series, series->Pointer.Style, r.center());
        }
        Painter->restore();
    }

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        const TKCustomLineSeries* series = FEditor.SeriesOfRow(Index.row());
        if (series == nullptr) return nullptr;
        const int column = Index.column();
        if (column == scTitle) {
            // In template view the title is read-only, so no editor is made.
            if (FEditor.TemplatesShowing()) return nullptr;
            auto* edit = new QLineEdit(Parent);
            edit->setFrame(false);
            return edit;
        }
        auto* combo = new QComboBox(Parent);
        combo->setObjectName(QStringLiteral("cbSeriesChoice"));
        // Type, Width, Symbol and Symbol-count get a drop-down; every other column, Color among
        // them, gets none, because colour is picked by a click in SeriesClicked.
        switch (column) {
            case scType:
                // Each line-type entry is drawn with this series' colour and width, using the
                // style LineTypeStyle gives for that entry.
                for (int i = 0; i < static_cast<int>(LineTypeNames().size()); ++i) {
                    combo->addItem(LineSampleIcon(*series, LineTypeStyle(i)), Q(LineTypeNames()[static_cast<std::size_t>(i)]));
                }
                combo->view()->setMinimumWidth(kDropDownWidth);
                break;
            case scWidth:
                for (const std::string& name : WidthNames()) combo->addItem(Q(name));
                combo->setMaxVisibleItems(10);
                break;
            case scSymbol:
                for (int i = 0; i < static_cast<int>(SymbolNames().size()); ++i) {
                    // Entry i is drawn as pointer style i, so the symbol names must follow the
                    // order of TSeriesPointerStyle.
                    combo->addItem(SymbolIcon(*series, static_cast<TSeriesPointerStyle>(i)), Q(SymbolNames()[static_cast<std::size_t>(i)]));
                }
                combo->view()->setMinimumWidth(kDropDownWidth);
                break;
            case scSymbolCount:
                for (const std::string& name : SymbolCountNames()) combo->addItem(Q(name));
                break;
            default:
                delete combo;
                return nullptr;
        }
        // Every choice takes effect at once, by the list or by the arrow keys.
        auto* self = const_cast<TSeriesDelegate*>(this);
        // Emitting commitData makes the view call setModelData at once, which hands the choice to
        // CommitSeriesChoice.
        connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        return combo;
    }

    void setEditorData(QWidget* Widget, const QModelIndex& Index) const override
    {
        const TKCustomLineSeries* series = FEditor.SeriesOfRow(Index.row());
        if (series == nullptr) return;
        if (auto* edit = qobject_cast<QLineEdit*>(Widget)) {
            edit->setText(Q(series->Title));
            return;
        }
        auto* combo = qobject_cast<QComboBox*>(Widget);
        if (combo == nullptr) return;
        // A value with no matching entry leaves the index at -1 and the combo blank; setModelData
        // then skips any negative index.
        int index = -1;
        switch (Index.column()) {
            case scType:
                index = LineTypeIndex(series->LinePen.Style);
                break;
            case scWidth:
                index = WidthIndex(series->LinePen.Width);
                break;
            case scSymbol:
                index = SymbolIndex(series->Pointer.Style);
                break;
            case scSymbolCount:
                index = SymbolCountIndex(series->SymbolCount());
                break;
            default:
                break;
        }
        combo->setCurrentIndex(index);
    }

    void setModelData(QWidget* Widget, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        // A line edit can only be the title editor, so its text goes to CommitSeriesTitle, and a
        // combo's index goes to CommitSeriesChoice.
        if (auto* edit = qobject_cast<QLineEdit*>(Widget)) {
            FEditor.CommitSeriesTitle(Index.row(), edit->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(Widget)) {
            if (combo->currentIndex() >= 0) FEditor.CommitSeriesChoice(Index.row(), Index.column(), combo->currentIndex());
        }
    }

private:
    TfrmPlotEditorEx& FEditor;
};

// ---- the dialog ----------------------------------------------------------------------------------

TfrmPlotEditorEx::TfrmPlotEditorEx(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmPlotEditorEx"));
    setWindowTitle(QString::fromLatin1(kPlotEditorCaption));
    setFixedWidth(kEditorWidth);
    resize(kEditorWidth, 560);
    auto* layout = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Plot title"), this));
    edtPlotTitle = new QLineEdit(this);
    edtPlotTitle->setObjectName(QStringLiteral("edtPlotTitle"));
    titleRow->addWidget(edtPlotTitle, 1);
    btnPlotTitleFont = new QPushButton(QStringLiteral("..."), this);
    btnPlotTitleFont->setObjectName(QStringLiteral("btnPlotTitleFont"));
    btnPlotTitleFont->setFixedWidth(30);
    titleRow->addWidget(btnPlotTitleFont);
    layout->addLayout(titleRow);

    // AnyKeyPressed lets typing in a selected Title, Min or Max cell start editing straight away.
    asgChartProps = new QTableWidget(kAxisRowCount, cpcCount, this);
    asgChartProps->setObjectName(QStringLiteral("asgChartProps"));
    asgChartProps->verticalHeader()->hide();
    asgChartProps->setSelectionMode(QAbstractItemView::SingleSelection);
    asgChartProps->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    asgChartProps->setItemDelegate(new TChartPropsDelegate(*this));
    for (int c = 0; c < cpcCount; ++c) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(ChartPropsColumns()[static_cast<std::size_t>(c)].Header));
        header->setToolTip(QString::fromLatin1(ChartPropsColumns()[static_cast<std::size_t>(c)].Hint));
        asgChartProps->setHorizontalHeaderItem(c, header);
    }
    asgChartProps->setColumnWidth(cpcAxis, 50);
    asgChartProps->setColumnWidth(cpcTitle, 220);
    asgChartProps->setColumnWidth(cpcFont, 50);
    asgChartProps->setColumnWidth(cpcMin, 120);
    asgChartProps->setColumnWidth(cpcMax, 120);
    asgChartProps->setColumnWidth(cpcGrid, 50);
    // The fixed height fits the header and every 30-pixel row, plus 4 pixels, so the axis grid
    // never scrolls.
    asgChartProps->setFixedHeight(asgChartProps->horizontalHeader()->sizeHint().height() + kAxisRowCount * 30 + 4);
    for (int r = 0; r < kAxisRowCount; ++r) asgChartProps->setRowHeight(r, 30);
    layout->addWidget(asgChartProps);

    chbTimeFormat = new QCheckBox(QStringLiteral("Show seconds as h:m:s on x-axis"), this);
    chbTimeFormat->setObjectName(QStringLiteral("chbTimeFormat"));
    chbAutoSort = new QCheckBox(QStringLiteral("Autosort series order"), this);
    chbAutoSort->setObjectName(QStringLiteral("chbAutoSort"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(chbTimeFormat);
    checks->addWidget(chbAutoSort);
    checks->addStretch(1);
    layout->addLayout(checks);

    // The tab bar holds the template groups and is shown only in template view.
    tcSeries = new QTabBar(this);
    tcSeries->setObjectName(QStringLiteral("tcSeries"));
    tcSeries->setExpanding(false);
    layout->addWidget(tcSeries);
    asgSeries = new QTableWidget(0, scCount, this);
    asgSeries->setObjectName(QStringLiteral("asgSeries"));
    asgSeries->verticalHeader()->hide();
    asgSeries->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the cell's editor as soon as a cell becomes current, so the drop-downs
    // come up while moving through the grid.
    asgSeries->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    asgSeries->setItemDelegate(new TSeriesDelegate(*this));
    QStringList headers;
    for (const char* h : SeriesColumns()) headers << QString::fromLatin1(h);
    asgSeries->setHorizontalHeaderLabels(headers);
    asgSeries->setColumnWidth(scTitle, 200);
    // Every column after Title, from Color to the last, is 85 pixels wide.
    for (int c = scColor; c < scCount; ++c) asgSeries->setColumnWidth(c, 85);
    layout->addWidget(asgSeries, 1);

    auto* buttons = new QHBoxLayout;
    // Its text and hint are set by ShowCurrentSeries and ShowTemplateSeries, because the button
    // switches between the two views.
    btnShowTemplates = new QPushButton(this);
    btnShowTemplates->setObjectName(QStringLiteral("btnShowTemplates"));
    btnApplyToTemplates = new QPushButton(QStringLiteral("Apply current to templates"), this);
    btnApplyToTemplates->setObjectName(QStringLiteral("btnApplyToTemplates"));
    btnAdvanced = new QPushButton(QStringLiteral("Advanced..."), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnShowTemplates);
    buttons->addWidget(btnApplyToTemplates);
    buttons->addStretch(1);
    buttons->addWidget(btnAdvanced);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    // Close is never the default button, so Enter inside a grid editor does not close the dialog.
    btnClose->setDefault(false);
    btnClose->setAutoDefault(false);

    // textChanged fires on setText as well as on typing, so the FFilling guard is needed here,
    // unlike with textEdited.
    connect(edtPlotTitle, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (!FInitialized || FFilling) return;
        Logic().Chart().Title = Text.toStdString();
        FCurrentPlotModified = true;
        PlotChanged();
    });
    connect(btnPlotTitleFont, &QPushButton::clicked, this, [this] {
        if (!FInitialized) return;
        TChartFont font = Logic().FChartAppearance.TitleFont;
        if (!PlotEditorDialogs().PickFont(this, font)) return;
        Logic().FChartAppearance.TitleFont = font;
        FCurrentPlotModified = true;
        PlotChanged();
    });
    connect(asgChartProps, &QTableWidget::cellClicked, this, [this](int Row, int Column) { ChartPropsClicked(Row, Column); });
    connect(asgChartProps, &QTableWidget::cellChanged, this, [this](int Row, int Column) { ChartPropsItemChanged(Row, Column); });
    // The axis grid is refilled because the time format changes how row 0 shows its limits.
    connect(chbTimeFormat, &QCheckBox::toggled, this, [this](bool Checked) {
        if (!FInitialized || FFilling) return;
        Logic().SetUseTimeFormatForXAxis(Checked);
        FCurrentPlotModified = true;
        FillAxisGrid();
        PlotChanged();
    });
    // In current view the series list is rebuilt from the plot's series list; template view is not
    // affected.
    connect(chbAutoSort, &QCheckBox::toggled, this, [this](bool Checked) {
        if (!FInitialized || FFilling) return;
        Logic().SetAutoSortSeriesOrder(Checked);
        FCurrentPlotModified = true;
        if (!FTemplatesShowing) ShowCurrentSeries();
        PlotChanged();
    });
    connect(tcSeries, &QTabBar::currentChanged, this, [this](int Tab) {
        // Tab changes matter only in template view and are ignored while tabs are being removed or
        // added under FFilling.
        if (FInitialized && FTemplatesShowing && !FFilling && Tab >= 0) ShowGroupOfTab(Tab);
    });
    connect(asgSeries, &QTableWidget::cellClicked, this, [this](int Row, int Column) { SeriesClicked(Row, Column); });
    connect(btnShowTemplates, &QPushButton::clicked, this, [this] {
        if (!FInitialized) return;
        if (FTemplatesShowing)
            ShowCurrentSeries();
        else
            ShowTemplateSeries();
    });
    connect(btnApplyToTemplates, &QPushButton::clicked, this, [this] {
        // Applies only in template view; the grid is refilled to show the template values as they
        // now stand.
        if (!FInitialized || !FTemplatesShowing) return;
        Logic().ApplyCurrentSeriesPropertiesToTemplateSeries();
        FTemplateSeriesModified = true;
        FillSeriesGrid();
    });
    connect(btnAdvanced, &QPushButton::clicked, this, [this] { OpenAdvanced(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kPlotEditorHelpContext); });
}

TfrmPlotEditorEx::~TfrmPlotEditorEx() = default;

// FPlot is set only by SetPlot, so this may be used only after SetPlot has run.
TPlotEx& TfrmPlotEditorEx::Logic() const
{
    return FPlot->Logic();
}

void TfrmPlotEditorEx::closeEvent(QCloseEvent* Event)
{
    // Both ways of closing clear FInitialized, so a signal delivered while or after the dialog
    // closes changes nothing.
    FInitialized = false;
    QDialog::closeEvent(Event);
}

void TfrmPlotEditorEx::done(int Result)
{
    FInitialized = false;
    QDialog::done(Result);
}

void TfrmPlotEditorEx::SetPlot(TfrmPlotEx& Plot)
{
    FPlot = &Plot;
    FFilling = true;
    // The tab index is reset under FFilling, so the tab handler ignores it.
    if (tcSeries->count() > 0) tcSeries->setCurrentIndex(0);
    edtPlotTitle->setText(Q(Logic().Chart().Title));
    chbTimeFormat->setChecked(Logic().FUseTimeFormatForXAxis);
    chbAutoSort->setChecked(Logic().FAutoSortSeriesOrder);
    FFilling = false;
    FillAxisGrid();
    // FInitialized is set only after the controls are loaded; ShowCurrentSeries then fills the
    // curve grid with the handlers active.
    FInitialized = true;
    FCurrentPlotModified = false;
    ShowCurrentSeries();
}

bool TfrmPlotEditorEx::TimeFormOfRow(int Row) const
{
    // Only row 0 can use the time form, and only when DoUseTimeFormatForXAxis says so.
    return Row == 0 && Logic().DoUseTimeFormatForXAxis();
}

TKCustomLineSeries* TfrmPlotEditorEx::SeriesOfRow(int Row) const
{
    // An out-of-range row gives null, and the delegates and commit methods all check for it.
    if (Row < 0 || Row >= static_cast<int>(FSeries.size())) return nullptr;
    return FSeries[static_cast<std::size_t>(Row)];
}

void TfrmPlotEditorEx::PlotChanged()
{
    Logic().Chart().Invalidate();
    FPlot->UpdateFromLogic();
}

// ---- axis grid -----------------------------------------------------------------------------------

void TfrmPlotEditorEx::FillAxisRow(int Row)
{
    // The previous FFilling value is saved and restored, so a nested call leaves the outer fill's
    // flag set. Setting items emits cellChanged, which ChartPropsItemChanged ignores while the
    // flag is set.
    const bool filling = FFilling;
    FFilling = true;
    const TAxisKind kind = AxisOfRow(Row);
    const TChartAxis& axis = Logic().Chart().Axis(kind);
    // The item is created once and then reused, so refilling only updates its flags, text and
    // hint.
    auto cell = [this, Row](int Column, const QString& Text, Qt::ItemFlags Flags) {
        QTableWidgetItem* item = asgChartProps->item(Row, Column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            asgChartProps->setItem(Row, Column, item);
        }
        item->setFlags(Flags);
        item->setText(Text);
        item->setToolTip(QString::fromLatin1(ChartPropsColumns()[static_cast<std::size_t>(Column)].Hint));
        return item;
    };
    // The axis name, the Font column and the Grid column cannot be edited as text; the Grid cell
    // can only be checked.
    const Qt::ItemFlags fixed = Qt::ItemIsEnabled;
    const Qt::ItemFlags editable = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    cell(cpcAxis, QString::fromLatin1(AxisRowName(Row)), fixed);
    cell(cpcTitle, Q(axis.Title), editable);
    cell(cpcFont, QStringLiteral("..."), fixed)->setTextAlignment(Qt::AlignCenter);
    // false here, against true in the delegate's setEditorData, so the cell shows the display form
    // of the limit while the editor gets the value itself.
    cell(cpcMin, Q(AxisLimitText(axis, false, TimeFormOfRow(Row), false)), editable);
    cell(cpcMax, Q(AxisLimitText(axis, true, TimeFormOfRow(Row), false)), editable);
    QTableWidgetItem* grid = cell(cpcGrid, QString(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    grid->setCheckState(Logic().FChartAppearance.Axis(kind).GridVisible ? Qt::Checked : Qt::Unchecked);
    FFilling = filling;
}

void TfrmPlotEditorEx::FillAxisGrid()
{
    for (int r = 0; r < kAxisRowCount; ++r) FillAxisRow(r);
}

void TfrmPlotEditorEx::CommitAxisText(int Row, int Column, const QString& Text)
{
    if (!FInitialized) return;
    const TAxisKind kind = AxisOfRow(Row);
    if (Column == cpcTitle) {
        Logic().SetAxisCaption(kind, Text.toStdString());
        FCurrentPlotModified = true;
    } else {
        bool applied = false;
        // An exception from ApplyAxisLimitInput is handled like a rejected value: a beep and no
        // modified flag.
        try {
            applied = ApplyAxisLimitInput(Logic().Chart().Axis(kind), Column == cpcMax, Text.toStdString(), TimeFormOfRow(Row));
        } catch (const std::exception&) {
            applied = false;
        }
        if (!applied) {
            Prompts().Beep();
        } else {
            FCurrentPlotModified = true;
        }
    }
    // The row is always refilled, so rejected text goes back to the axis's real value.
    FillAxisRow(Row);
    PlotChanged();
}

void TfrmPlotEditorEx::ChartPropsClicked(int Row, int Column)
{
    if (!FInitialized || Column != cpcFont) return;
    // The picker edits a copy; the axis font is replaced only when the picker returns true.
    TChartFont& font = Logic().FChartAppearance.Axis(AxisOfRow(Row)).TitleFont;
    TChartFont chosen = font;
    if (!PlotEditorDialogs().PickFont(this, chosen)) return;
    font = chosen;
    FCurrentPlotModified = true;
    PlotChanged();
}

void TfrmPlotEditorEx::ChartPropsItemChanged(int Row, int Column)
{
    // Only the Grid column's check state is handled here; changes made while FillAxisRow runs are
    // ignored through FFilling.
    if (!FInitialized || FFilling || Column != cpcGrid) return;
    const QTableWidgetItem* item = asgChartProps->item(Row, Column);
    if (item == nullptr) return;
    Logic().FChartAppearance.Axis(AxisOfRow(Row)).GridVisible = item->checkState() == Qt::Checked;
    FCurrentPlotModified = true;
    PlotChanged();
}

// ---- curve grid ------------------------------------------------------------------------------------

void TfrmPlotEditorEx::ShowCurrentSeries()
{
    // The tabs are removed under FFilling so that the tab handler ignores them.
    FFilling = true;
    while (tcSeries->count() > 0) tcSeries->removeTab(0);
    FFilling = false;
    FTemplatesShowing = false;
    FChartSeries.clear();
    // FChartSeries holds pointers to the plot's own series, in the order of FColSeriesList;
    // FSeries is whatever the grid shows now.
    for (int i = 0; i < Logic().GetCount(); ++i) FChartSeries.push_back(&Logic().FColSeriesList.Items(i));
    FSeries = FChartSeries;
    tcSeries->hide();
    btnApplyToTemplates->hide();
    btnShowTemplates->setText(QString::fromLatin1(kShowTemplateSeriesCaption));
    btnShowTemplates->setToolTip(QString::fromLatin1(kShowTemplateSeriesHint));
    FillSeriesGrid();
}

void TfrmPlotEditorEx::ShowTemplateSeries()
{
    // The currentChanged signals fired during setup are ignored under FFilling, so the first group
    // is shown explicitly at the end.
    FFilling = true;
    while (tcSeries->count() > 0) tcSeries->removeTab(0);
    for (int tab = 0; tab < kTemplateTabCount; ++tab) tcSeries->addTab(QString::fromLatin1(TemplateTabName(tab)));
    tcSeries->setCurrentIndex(0);
    FFilling = false;
    FTemplatesShowing = true;
    tcSeries->show();
    btnApplyToTemplates->show();
    btnShowTemplates->setText(QString::fromLatin1(kShowCurrentSeriesCaption));
    btnShowTemplates->setToolTip(QString::fromLatin1(kShowCurrentSeriesHint));
    ShowGroupOfTab(0);
}

void TfrmPlotEditorEx::ShowGroupOfTab(int Tab)
{
    FSeries.clear();
    // Pointers to the group's template objects, taken with get(); they are valid only while
    // FColSeriesSettings holds those objects.
    for (const auto& appearance : Logic().FColSeriesSettings.Group(TemplateTabGroup(Tab))) FSeries.push_back(appearance.get());
    FillSeriesGrid();
}

void TfrmPlotEditorEx::FillSeriesRow(int Row)
{
    const TKCustomLineSeries* series = SeriesOfRow(Row);
    if (series == nullptr) return;
    auto cell = [this, Row](int Column, const QString& Text, Qt::ItemFlags Flags) {
        QTableWidgetItem* item = asgSeries->item(Row, Column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            asgSeries->setItem(Row, Column, item);
        }
        item->setFlags(Flags);
        item->setText(Text);
        return item;
    };
    const Qt::ItemFlags choice = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // Template titles are read-only and shown on grey.
    QTableWidgetItem* title = cell(scTitle, Q(series->Title), FTemplatesShowing ? Qt::ItemIsEnabled : choice);
    title->setBackground(FTemplatesShowing ? QColor(Qt::lightGray) : QColor(Qt::white));
    // The colour cell is never edited in place; a click opens the colour picker in SeriesClicked.
    cell(scColor, QString(), Qt::ItemIsEnabled);
    cell(scType, QString(), choice);
    cell(scWidth, QString::number(series->LinePen.Width), choice);
    cell(scSymbol, QString(), choice);
    cell(scSymbolCount, Q(SymbolCountText(series->SymbolCount())), choice);
}

void TfrmPlotEditorEx::FillSeriesGrid()
{
    FFilling = true;
    // The row count follows FSeries, which drops rows left over from a longer list.
    asgSeries->setRowCount(static_cast<int>(FSeries.size()));
    for (int r = 0; r < asgSeries->rowCount(); ++r) FillSeriesRow(r);
    FFilling = false;
    // Repaints the cells the delegate draws itself, since their item text does not change.
    asgSeries->viewport()->update();
}

void TfrmPlotEditorEx::SeriesChanged()
{
    // An edit counts against the templates or the current plot, depending on which view is
    // showing.
    if (FTemplatesShowing)
        FTemplateSeriesModified = true;
    else
        FCurrentPlotModified = true;
    PlotChanged();
}

// Index is the drop-down's entry index; the Set functions map it onto the series' style, width,
// symbol or symbol count.
void TfrmPlotEditorEx::CommitSeriesChoice(int Row, int Column, int Index)
{
    TKCustomLineSeries* series = SeriesOfRow(Row);
    if (!FInitialized || series == nullptr) return;
    switch (Column) {
        case scType:
            SetLineType(*series, Index);
            break;
        case scWidth:
            SetLineWidth(*series, Index);
            break;
        case scSymbol:
            SetSymbol(*series, Index);
            break;
        case scSymbolCount:
            SetSymbolCountChoice(*series, Index);
            break;
        default:
            return;
    }
    FillSeriesRow(Row);
    SeriesChanged();
}

void TfrmPlotEditorEx::CommitSeriesTitle(int Row, const QString& Text)
{
    TKCustomLineSeries* series = SeriesOfRow(Row);
    // Template titles cannot be changed, which matches the read-only cell.
    if (!FInitialized || series == nullptr || FTemplatesShowing) return;
    series->Title = Text.toStdString();
    FillSeriesRow(Row);
    SeriesChanged();
}

void TfrmPlotEditorEx::SeriesClicked(int Row, int Column)
{
    TKCustomLineSeries* series = SeriesOfRow(Row);
    // Only the Color column opens a picker; the new colour is written only when the picker returns
    // true.
    if (!FInitialized || series == nullptr || Column != scColor) return;
    TColor color = series->Color;
    if (!PlotEditorDialogs().PickColor(this, color)) return;
    series->Color = color;
    FillSeriesRow(Row);
    SeriesChanged();
}

void TfrmPlotEditorEx::OpenAdvanced()
{
    if (!FInitialized) return;
    // The plot is marked modified whether or not the advanced dialog ends with OK.
    FCurrentPlotModified = true;
    FPlot->OpenPlotChartEditor(TAdvancedEditorPage::aepAxes);
    // The title and axis grid are refreshed because the advanced editor can change them; the curve
    // grid is refilled only in current view.
    FFilling = true;
    edtPlotTitle->setText(Q(Logic().Chart().Title));
    FFilling = false;
    FillAxisGrid();
    if (!FTemplatesShowing) FillSeriesGrid();
}

}  // namespace kelvix::ui
