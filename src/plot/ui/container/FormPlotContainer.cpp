/*
 * Hosts a plot window beside a series-selection panel in a horizontal splitter, and keeps that
 * panel in step with the plot container's X sets, data documents and curves. The Fill functions
 * rebuild the widgets from the container in a fixed chain: RefillPanel, then the data combo, then
 * the tabs, then the column grid, then the X combo. During rebuilding they raise FFilling so that
 * the widgets' own signals are ignored. User handlers check their choice against what is still
 * offered and call the container through Run, which shows any error and queues a refill. The plot
 * window is embedded and the panel first filled only on the first show.
 */
#include "plot/ui/container/FormPlotContainer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "import/events/LiqHndlrInfo.h"
#include "plot/data/PlotContainer.h"
#include "plot/data/XSeriesSets.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text)
{
    // Converts the container's std::string texts for the Qt widgets.
    return QString::fromStdString(Text);
}

// A check box centred in its cell.
QWidget* CentredCheckBox(QCheckBox*& Box)
{
    // Returns the wrapper widget for the cell and hands the box out through Box; CheckBoxAt finds
    // it again as the wrapper's child.
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    Box = new QCheckBox(cell);
    layout->addWidget(Box);
    return cell;
}

std::string QuickPlotCaption(int Sensor)
{
    // The last one has always been spelt with a capital.
    return "Quick X" + std::to_string(Sensor) + (Sensor == kQuickPlotSensors ? " Plot" : " plot");
}

}  // namespace

TfrmPlotContainer::TfrmPlotContainer(TPlotContainer& Container, TDataConnections& Connections, QWidget* Parent)
    : QWidget(Parent), FContainer(Container), FConnections(Connections)
{
    setObjectName(QStringLiteral("frmPlotContainer"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("splPanel"));
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter);
    // The panel is added first, so it is splitter index 0 with stretch 0 and keeps its width; the
    // plot holder at index 1 takes any extra space.
    BuildPanel();
    FSplitter->addWidget(FPanel);

    // Stays empty until showEvent embeds the plot window into it.
    FPlotHolder = new QWidget(FSplitter);
    FPlotHolder->setObjectName(QStringLiteral("pnlPlot"));
    auto* holder = new QVBoxLayout(FPlotHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    FSplitter->addWidget(FPlotHolder);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({260, 900});
    resize(1000, 600);
}

TfrmPlotContainer::~TfrmPlotContainer()
{
    // Clears the callback set in EmbedPlotWindow, whose lambda captures this form.
    FContainer.PlotEx().FOnShowSeriesSelectionPanel = nullptr;
}

void TfrmPlotContainer::EmbedPlotWindow()
{
    // Only a plot with X sets has a panel to show or hide.
    if (FContainer.XSeriesSets() != nullptr)
        FContainer.PlotEx().FOnShowSeriesSelectionPanel = [this](bool Show) { SetSeriesSelectionPanelVisibility(Show); };
    else
        FContainer.PlotEx().FOnShowSeriesSelectionPanel = nullptr;
    // Called once, from the first showEvent; a second call would add a second plot form to the
    // holder.
    FPlotEx = new TfrmPlotEx(FContainer.PlotEx(), FPlotHolder);
    FPlotHolder->layout()->addWidget(FPlotEx);
    FPlotEx->acShowSeriesSelectionPanel->setChecked(FContainer.SeriesSelectionPanelVisible());
    // The action is disabled for a plot without X sets, matching the callback being cleared above.
    FPlotEx->acShowSeriesSelectionPanel->setEnabled(FContainer.XSeriesSets() != nullptr);
    FPlotEx->UpdateFromLogic();
}

void TfrmPlotContainer::BuildPanel()
{
    FPanel = new QWidget;
    FPanel->setObjectName(QStringLiteral("pnlSeriesSelection"));
    FPanel->setMinimumWidth(200);
    auto* column = new QVBoxLayout(FPanel);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);

    FPanelToolBar = new QToolBar(FPanel);
    FPanelToolBar->setObjectName(QStringLiteral("tbSeriesSelection"));
    FPanelToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FacAddXSet = FPanelToolBar->addAction(QStringLiteral("Add X-set"));
    FacAddXSet->setObjectName(QStringLiteral("acAddXSet"));
    FacAddXSet->setText(QString::fromLatin1(kAddXSetCaption));
    FacAddXSet->setIconText(QStringLiteral("Add X-set"));
    FacAddXSet->setToolTip(QString::fromLatin1(kAddXSetHint));
    FacAddXSet->setStatusTip(QString::fromLatin1(kAddXSetHint));
    // Both toolbar actions go through Run, so a failing container call shows an error instead of
    // escaping the slot.
    connect(FacAddXSet, &QAction::triggered, this, [this] { Run([this] { AddXSet(); }); });
    FacDeleteXSet = FPanelToolBar->addAction(QStringLiteral("Delete X-set"));
    FacDeleteXSet->setObjectName(QStringLiteral("acDeleteXSet"));
    FacDeleteXSet->setText(QString::fromLatin1(kDeleteXSetCaption));
    FacDeleteXSet->setIconText(QStringLiteral("Delete X-set"));
    FacDeleteXSet->setToolTip(QString::fromLatin1(kDeleteXSetHint));
    FacDeleteXSet->setStatusTip(QString::fromLatin1(kDeleteXSetHint));
    connect(FacDeleteXSet, &QAction::triggered, this, [this] { Run([this] { DeleteXSet(); }); });
    column->addWidget(FPanelToolBar);

    // The quick plots: one button per sensor the document has.
    auto* quick = new QWidget(FPanel);
    quick->setObjectName(QStringLiteral("pnlQuickPlots"));
    auto* quickLayout = new QGridLayout(quick);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->setSpacing(2);
    // Buttons sit two per row: n=1 at row 0 column 0, n=2 at row 0 column 1, n=3 at row 1 column
    // 0.
    for (int n = 1; n <= kQuickPlotSensors; ++n) {
        auto* action = new QAction(Q(QuickPlotCaption(n)), this);
        action->setObjectName(QStringLiteral("acQuickX%1Plot").arg(n));
        action->setIconText(QStringLiteral("Plot sensor %1").arg(n));
        const QString hint = QStringLiteral("Plot all f and D values for sensor %1").arg(n);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, [this, n] { Run([this, n] { QuickPlot(n); }); });
        addAction(action);
        auto* button = new QToolButton(quick);
        button->setObjectName(QStringLiteral("btnQuickX%1Plot").arg(n));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        quickLayout->addWidget(button, (n - 1) / 2, (n - 1) % 2);
        FacQuickPlot[static_cast<std::size_t>(n - 1)] = action;
        FbtnQuickPlot[static_cast<std::size_t>(n - 1)] = button;
    }
    column->addWidget(quick);

    FtcXSets = new QTabBar(FPanel);
    FtcXSets->setObjectName(QStringLiteral("tcXSets"));
    FtcXSets->setExpanding(false);
    FtcXSets->setDrawBase(false);
    FtcXSets->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: rgb(248, 248, 248); padding: 3px 10px; border: 1px solid #c8c8c8; }"
                       "QTabBar::tab:selected { font-weight: bold; border-bottom-color: rgb(248, 248, 248); }"));
    connect(FtcXSets, &QTabBar::currentChanged, this, &TfrmPlotContainer::OnTabChanged);
    column->addWidget(FtcXSets);

    auto* dataLabel = new QLabel(QStringLiteral("Data window:"), FPanel);
    column->addWidget(dataLabel);
    FcbData = new QComboBox(FPanel);
    FcbData->setObjectName(QStringLiteral("cbData"));
    FcbData->setToolTip(QString::fromLatin1(kDataComboHint));
    FcbData->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dataLabel->setBuddy(FcbData);
    // activated is emitted only for the user's choices, so the setCurrentIndex calls made while
    // filling do not reach OnDataChosen.
    connect(FcbData, &QComboBox::activated, this, &TfrmPlotContainer::OnDataChosen);
    column->addWidget(FcbData);

    auto* xLabel = new QLabel(QStringLiteral("X-axis"), FPanel);
    column->addWidget(xLabel);
    FcbXColumn = new QComboBox(FPanel);
    FcbXColumn->setObjectName(QStringLiteral("cbXColumn"));
    FcbXColumn->setToolTip(QString::fromLatin1(kXColumnComboHint));
    FcbXColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    xLabel->setBuddy(FcbXColumn);
    connect(FcbXColumn, &QComboBox::activated, this, &TfrmPlotContainer::OnXColumnChosen);
    column->addWidget(FcbXColumn);

    // Column 0 holds the Y1 box, column 1 the Y2 box, column 2 the read-only name; rows are made
    // by FillColumnGrid.
    FasgColumns = new QTableWidget(0, 3, FPanel);
    FasgColumns->setObjectName(QStringLiteral("asgColumns"));
    FasgColumns->setHorizontalHeaderLabels({QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("Column name")});
    FasgColumns->verticalHeader()->hide();
    FasgColumns->verticalHeader()->setDefaultSectionSize(22);
    FasgColumns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    FasgColumns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    FasgColumns->horizontalHeader()->setStretchLastSection(true);
    FasgColumns->setColumnWidth(0, 30);
    FasgColumns->setColumnWidth(1, 30);
    FasgColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FasgColumns->setSelectionMode(QAbstractItemView::NoSelection);
    FasgColumns->setFocusPolicy(Qt::NoFocus);
    column->addWidget(FasgColumns, 1);
}

// ---- filling ---------------------------------------------------------------------

TDataConnection* TfrmPlotContainer::ConnectionOfSet() const
{
    const TXSeriesSet* set = FContainer.CurrentXSet();
    // Without a set or a document's columns there is no connection to match.
    if (set == nullptr || set->DataColumns() == nullptr) return nullptr;
    // Connections are numbered from 1 to DataCount. The match compares the document's column list
    // by address with the set's.
    for (std::int32_t i = 1; i <= FConnections.DataCount(); ++i) {
        TDataConnection* connection = FConnections.GetConnection(i);
        if (connection->GridData() != nullptr && &connection->GridData()->DataColumns() == set->DataColumns()) return connection;
    }
    return nullptr;
}

TGridData* TfrmPlotContainer::DocumentOfSet() const
{
    TDataConnection* connection = ConnectionOfSet();
    return connection != nullptr ? connection->GridData() : nullptr;
}

void TfrmPlotContainer::RefillPanel()
{
    // A plot without X sets has no panel content, so the widgets keep what they show.
    if (FContainer.XSeriesSets() == nullptr) return;
    // Vanished X columns are replaced first, so the later fills see only columns still in their
    // documents.
    ReplaceVanishedXColumns();
    FillDataCombo();
    FillXSetTabs();
}

void TfrmPlotContainer::RefillPanelLater()
{
    // Not from inside a handler of a box or list the refill replaces.
    QMetaObject::invokeMethod(this, [this] { RefillPanel(); }, Qt::QueuedConnection);
}

void TfrmPlotContainer::ReplaceVanishedXColumns()
{
    // A set's X column deleted from its document meanwhile: the set takes
    // the first free column, the curves of the old one are dropped.
    TXSeriesSets* sets = FContainer.XSeriesSets();
    bool replaced = false;
    for (std::int32_t i = 0; sets != nullptr && i < sets->Count(); ++i) {
        TXSeriesSet& set = sets->GetItem(i);
        // Only a set whose X column its column list reports at index 0 is replaced; sets without
        // columns or without an X column are skipped.
        if (set.DataColumns() == nullptr || set.XColumn() == nullptr || set.DataColumns()->GetColumnIndex(set.XColumn()) != 0) continue;
        set.SetXColumn(nullptr);
        set.SetXColumn(FirstFreeXColumn(*sets, *set.DataColumns()));
        replaced = true;
    }
    // One plot update after all sets, and none if nothing was replaced.
    if (replaced) FContainer.UpdatePlot();
}

bool TfrmPlotContainer::Offered(const TDataColumn* Column, bool AsX) const
{
    const TXSeriesSets* sets = FContainer.XSeriesSets();
    const TXSeriesSet* set = FContainer.CurrentXSet();
    if (sets == nullptr || set == nullptr || Column == nullptr) return false;
    // X choices are looked up across all sets for the current set's index; Y choices come from the
    // current set alone.
    const std::vector<TDataColumn*> columns = AsX ? XColumnChoices(*sets, FContainer.CurrentXSetIndex()) : YColumnChoices(*set);
    return std::find(columns.begin(), columns.end(), Column) != columns.end();
}

void TfrmPlotContainer::FillDataCombo()
{
    // The previous flag is restored rather than cleared, so a fill nested in another one does not
    // end the outer fill's guard early.
    const bool filling = FFilling;
    FFilling = true;
    // The entry to select is taken in order: the current set's connection, then the combo's
    // current choice, then the top-most connection.
    TDataConnection* remembered = ConnectionOfSet();
    if (remembered == nullptr && FcbData->currentIndex() >= 0 && FcbData->currentIndex() < static_cast<int>(FDataChoices.size()))
        remembered = FDataChoices[static_cast<std::size_t>(FcbData->currentIndex())];
    if (remembered == nullptr) remembered = FConnections.GetTopMostDataConnection();
    FcbData->clear();
    FDataChoices = FContainer.XSeriesSets() != nullptr ? FContainer.DataChoices() : std::vector<TDataConnection*>{};
    int selected = -1;
    for (std::size_t i = 0; i < FDataChoices.size(); ++i) {
        FcbData->addItem(Q(FDataChoices[i]->GetName()));
        if (FDataChoices[i] == remembered) selected = static_cast<int>(i);
    }
    // An index of -1 leaves the combo showing nothing when the remembered connection is not among
    // the choices.
    FcbData->setCurrentIndex(selected);
    // Lets OnDataChosen ignore a pick of the entry that is already in use.
    FcbDataBeforeChange = selected >= 0 ? FDataChoices[static_cast<std::size_t>(selected)] : nullptr;
    FFilling = filling;
    UpdatePanelActions();
}

void TfrmPlotContainer::SelectDataOfCurrentSet()
{
    FillDataCombo();
}

void TfrmPlotContainer::FillXColumnCombo()
{
    const bool filling = FFilling;
    FFilling = true;
    FcbXColumn->clear();
    FXChoices.clear();
    const TXSeriesSets* sets = FContainer.XSeriesSets();
    const TXSeriesSet* set = FContainer.CurrentXSet();
    int selected = -1;
    if (sets != nullptr && set != nullptr) {
        FXChoices = XColumnChoices(*sets, FContainer.CurrentXSetIndex());
        for (std::size_t i = 0; i < FXChoices.size(); ++i) {
            FcbXColumn->addItem(Q(FXChoices[i]->Name()));
            if (FXChoices[i] == set->XColumn()) selected = static_cast<int>(i);
        }
    }
    FcbXColumn->setCurrentIndex(selected);
    FFilling = filling;
}

void TfrmPlotContainer::FillXSetTabs()
{
    const bool filling = FFilling;
    FFilling = true;
    while (FtcXSets->count() > 0) FtcXSets->removeTab(FtcXSets->count() - 1);
    const TXSeriesSets* sets = FContainer.XSeriesSets();
    for (std::int32_t i = 0; sets != nullptr && i < sets->Count(); ++i) FtcXSets->addTab(Q(XSetTabCaption(i + 1)));
    // A negative current index leaves the tab bar's own choice.
    if (FContainer.CurrentXSetIndex() >= 0) FtcXSets->setCurrentIndex(FContainer.CurrentXSetIndex());
    FFilling = filling;
    // The grid depends on the current set, so it is rebuilt after the tabs.
    FillColumnGrid();
}

void TfrmPlotContainer::FillColumnGrid()
{
    // Before the plot is initialised the grid and X combo keep their old contents.
    if (!FContainer.FPlotInitialized) return;
    const bool filling = FFilling;
    FFilling = true;
    FasgColumns->setRowCount(0);
    FRows.clear();
    const TXSeriesSet* set = FContainer.CurrentXSet();
    if (set != nullptr && set->XColumn() != nullptr) {
        // Rows list the Y columns first, then each event series that has at least one event; event
        // rows have a null Column.
        for (TDataColumn* column : YColumnChoices(*set)) FRows.push_back({column, nullptr});
        TGridData* document = DocumentOfSet();
        if (document != nullptr && OffersEventSeries(set->XColumn()) && document->LiqHndlr().FLiqHndlrEventSeriesList) {
            const TCustomLiqHndlrEventSeriesList& list = *document->LiqHndlr().FLiqHndlrEventSeriesList;
            for (int i = 0; i < list.Count(); ++i) {
                if (list.Items(i).Count() > 0) FRows.push_back({nullptr, &list.Items(i)});
            }
        }
    }
    FasgColumns->setRowCount(static_cast<int>(FRows.size()));
    const TCustomLiqHndlrEventSeriesList* events = nullptr;
    // Looked up again for the numbering and captions of event rows, even when no event rows were
    // added.
    if (TGridData* document = DocumentOfSet()) events = document->LiqHndlr().FLiqHndlrEventSeriesList.get();
    for (int row = 0; row < static_cast<int>(FRows.size()); ++row) {
        const TGridRow& entry = FRows[static_cast<std::size_t>(row)];
        QCheckBox* y1 = nullptr;
        // Every row gets a Y1 box; only column rows get a Y2 box, so an event row has a single
        // switch.
        FasgColumns->setCellWidget(row, 0, CentredCheckBox(y1));
        y1->setObjectName(QStringLiteral("chbY1_%1").arg(row));
        QString caption;
        if (entry.Column != nullptr) {
            QCheckBox* y2 = nullptr;
            FasgColumns->setCellWidget(row, 1, CentredCheckBox(y2));
            y2->setObjectName(QStringLiteral("chbY2_%1").arg(row));
            const std::optional<TVertAxis> axis = FContainer.CurveAxis(*entry.Column);
            // The curve's axis decides which box starts checked; a column with no curve leaves
            // both unchecked. The toggled handlers are connected after this, so the initial state
            // sends nothing.
            if (axis) (*axis == TVertAxis::aRightAxis ? y2 : y1)->setChecked(true);
            connect(y2, &QCheckBox::toggled, this, [this, row](bool checked) { OnBoxToggled(row, 1, checked); });
            caption = Q(entry.Column->Name());
        } else {
            int number = 0;
            for (int i = 0; events != nullptr && i < events->Count(); ++i) {
                // The row's 1-based place in the list: the series at index 2 gives 3, and a series
                // not found gives 0.
                if (&events->Items(i) == entry.EventSeries) number = i + 1;
            }
            y1->setChecked(EventSeriesShown());
            caption = Q(EventSeriesRowCaption(events != nullptr ? events->Count() : 0, number));
        }
        // The row index is captured; OnBoxToggled checks it against FRows again before use.
        connect(y1, &QCheckBox::toggled, this, [this, row](bool checked) { OnBoxToggled(row, 0, checked); });
        auto* name = new QTableWidgetItem(caption);
        name->setFlags(Qt::ItemIsEnabled);
        FasgColumns->setItem(row, 2, name);
    }
    FFilling = filling;
    // The X combo is refilled on every grid fill, since both depend on the current set.
    FillXColumnCombo();
    UpdatePanelActions();
}

QCheckBox* TfrmPlotContainer::CheckBoxAt(int Row, int Column) const
{
    QWidget* cell = FasgColumns->cellWidget(Row, Column);
    return cell != nullptr ? cell->findChild<QCheckBox*>() : nullptr;
}

int TfrmPlotContainer::RowOfColumn(const TDataColumn& Column) const
{
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].Column == &Column) return static_cast<int>(i);
    }
    // -1 when the column has no row in the grid.
    return -1;
}

void TfrmPlotContainer::UpdatePanelActions()
{
    const TXSeriesSets* sets = FContainer.XSeriesSets();
    FacAddXSet->setEnabled(sets != nullptr);
    // Deleting is offered only while more than one tab exists, so the last set cannot be removed
    // from here.
    FacDeleteXSet->setEnabled(sets != nullptr && FtcXSets->count() > 1);
    for (int n = 1; n <= kQuickPlotSensors; ++n) {
        // Only the sensors of the chosen document.
        const bool offered = sets != nullptr && FContainer.CanAutoplotXtal(n);
        // The action and its button are hidden together.
        QuickPlotAction(n)->setVisible(offered);
        FbtnQuickPlot[static_cast<std::size_t>(n - 1)]->setVisible(offered);
    }
}

// ---- the user's choices ------------------------------------------------------------------

void TfrmPlotContainer::Run(const std::function<void()>& Command)
{
    // Only std::exception is caught; anything else leaves the handler.
    try {
        Command();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
        // The panel is refilled afterwards, because the failed command may have changed part of
        // the container.
        RefillPanelLater();
    }
}

void TfrmPlotContainer::PlotChanged()
{
    FContainer.Chart().Invalidate();
}

void TfrmPlotContainer::OnBoxToggled(int Row, int Column, bool Checked)
{
    // Ignored while filling, and for a row index outside the current FRows.
    if (FFilling || Row < 0 || Row >= static_cast<int>(FRows.size())) return;
    // Copied, so the command does not depend on FRows staying unchanged while it runs.
    const TGridRow entry = FRows[static_cast<std::size_t>(Row)];
    // The grid may show a column that has gone since it was filled.
    if (entry.Column != nullptr && !Offered(entry.Column, false)) {
        RefillPanelLater();
        return;
    }
    Run([&] {
        if (entry.EventSeries != nullptr) {
            OnEventRowToggled(*entry.EventSeries, Checked);
            return;
        }
        if (Checked) {
            // The row's other box goes: a curve is on one axis only.
            if (QCheckBox* other = CheckBoxAt(Row, 1 - Column)) {
                const bool filling = FFilling;
                // Unchecking under FFilling keeps that box's handler from sending a second change
                // for the same column.
                FFilling = true;
                other->setChecked(false);
                FFilling = filling;
            }
        }
        // Column 0 means the left axis and column 1 the right; unchecking passes the box's own
        // axis with Checked false.
        FContainer.SetColumnChecked(*entry.Column, Column == 0 ? TVertAxis::aLeftAxis : TVertAxis::aRightAxis, Checked);
        PlotChanged();
    });
}

void TfrmPlotContainer::OnEventRowToggled(TCustomLiqHndlrEventSeries& Series, bool Checked)
{
    const TXSeriesSet* set = FContainer.CurrentXSet();
    // Event rows exist only for a set with an X column.
    if (set == nullptr || set->XColumn() == nullptr) return;
    if (Checked) {
        // The events' times on the X column's axis, then the plot's own copy.
        double scale = 1.0;
        double offset = 0.0;
        EventSeriesTimeScale(*set->XColumn(), scale, offset);
        // The scale and offset are set on the document's series before the copy is taken, so the
        // plot's copy carries them.
        Series.SetTimeScale(scale);
        Series.SetTimeOffset(offset);
        FContainer.PlotEx().SetCopyOfLiqHndlrEventSeries(Series);
        // Made visible on the plot's copy only, if the plot holds one after copying.
        if (TCustomLiqHndlrEventSeries* copy = FContainer.PlotEx().LiqHndlrEventSeries()) copy->SetVisible(true);
    } else {
        FContainer.PlotEx().RemoveLiqHndlrEventSeries();
    }
    // Marks the plot as changed in both directions, showing and removing.
    FContainer.PlotEx().FModified = true;
    PlotChanged();
}

bool TfrmPlotContainer::EventSeriesShown() const
{
    return FContainer.PlotEx().GetLiqHndlrEventSeriesIsVisible();
}

void TfrmPlotContainer::OnDataChosen(int Index)
{
    if (FFilling || Index < 0 || Index >= static_cast<int>(FDataChoices.size())) return;
    TDataConnection* chosen = FDataChoices[static_cast<std::size_t>(Index)];
    // Choosing the connection already in use does nothing.
    if (chosen == FcbDataBeforeChange) return;
    const std::vector<TDataConnection*> open = FContainer.DataChoices();
    // A document closed since the combo was filled is not used; the panel is rebuilt instead.
    if (std::find(open.begin(), open.end(), chosen) == open.end()) {
        RefillPanel();
        return;
    }
    // Captures chosen by reference, which is fine because Run calls the command at once.
    Run([&] {
        FContainer.ChangeDataConnection(*chosen, Prompts());
        FillDataCombo();
        FillXSetTabs();
        PlotChanged();
    });
}

void TfrmPlotContainer::OnXColumnChosen(int Index)
{
    if (FFilling || Index < 0 || Index >= static_cast<int>(FXChoices.size())) return;
    TDataColumn* column = FXChoices[static_cast<std::size_t>(Index)];
    const TXSeriesSet* set = FContainer.CurrentXSet();
    // Re-choosing the current X column does nothing.
    if (set == nullptr || set->XColumn() == column) return;
    if (!Offered(column, true)) {
        RefillPanel();
        return;
    }
    Run([&] {
        FContainer.ChangeCurrentXColumn(*column);
        FillDataCombo();
        FillColumnGrid();
        PlotChanged();
    });
}

void TfrmPlotContainer::OnTabChanged(int Index)
{
    if (FFilling) return;
    // Handled once the tab bar has finished its own change.
    QMetaObject::invokeMethod(
        this, [this, Index] { AfterUserChangedXTabs(Index); }, Qt::QueuedConnection);
}

void TfrmPlotContainer::AfterUserChangedXTabs(int Index)
{
    // Tab changes before the container is initiated are dropped.
    if (!FContainer.FInitiated) return;
    Run([&] {
        FContainer.AfterUserChangedXTabs(Index);
        SelectDataOfCurrentSet();
        FillColumnGrid();
    });
}

void TfrmPlotContainer::AddXSet()
{
    // When the container adds no set, the panel is left as it is.
    if (!FContainer.AddXSet()) return;
    FillDataCombo();
    FillXSetTabs();
}

void TfrmPlotContainer::DeleteXSet()
{
    if (!FContainer.DeleteXSet()) return;
    FillDataCombo();
    FillXSetTabs();
    PlotChanged();
}

void TfrmPlotContainer::QuickPlot(int Sensor)
{
    if (!FContainer.AutoplotXtal(Sensor)) return;
    FillDataCombo();
    FillXSetTabs();
    PlotChanged();
}

// ---- the window -----------------------------------------------------------------------------

void TfrmPlotContainer::SetSeriesSelectionPanelVisibility(bool Value)
{
    FContainer.SetSeriesSelectionPanelVisibility(Value);
    // Even when asked to show, the panel stays hidden for a plot without X sets.
    FPanel->setVisible(Value && FContainer.XSeriesSets() != nullptr);
    // The plot's action is updated only when it differs, which avoids redundant updates when the
    // change came from that action.
    if (FPlotEx != nullptr && FPlotEx->acShowSeriesSelectionPanel->isChecked() != Value) {
        FPlotEx->acShowSeriesSelectionPanel->setChecked(Value);
        FPlotEx->UpdateFromLogic();
    }
}

void TfrmPlotContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // As a child of the main window, the area says which child is active.
    if (FFrame == nullptr) {
        // Walks up to the nearest QMdiSubWindow ancestor. Without one, FFrame stays null and
        // changeEvent tracks activation instead.
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
                FFrame = frame;
                break;
            }
        }
        if (FFrame != nullptr && FFrame->mdiArea() != nullptr)
            connect(FFrame->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) { SetActive(active == FFrame); });
    }
    if (FShownOnce) return;
    // The container was set up (a new plot or a file) after the window was made.
    FShownOnce = true;
    if (FFrame != nullptr) {
        // A plot file or template brings the window's place; from then on
        // the plot keeps the window's place for its files.
        const TPlotWindowRect stored = FContainer.PlotEx().WindowRect();
        // A stored place is used only if it is at least 100 by 100; for example, a 0×0 rectangle
        // keeps the frame's own geometry.
        if (stored.Width >= 100 && stored.Height >= 100) FFrame->setGeometry(stored.Left, stored.Top, stored.Width, stored.Height);
        // From here on, each move or resize of the frame reaches eventFilter, which records the
        // place.
        FFrame->installEventFilter(this);
        RememberPlace();
    }
    // The plot is embedded before visibility is set, because SetSeriesSelectionPanelVisibility
    // syncs the plot form's action only when FPlotEx exists.
    EmbedPlotWindow();
    SetSeriesSelectionPanelVisibility(FContainer.SeriesSelectionPanelVisible());
    RefillPanel();
}

bool TfrmPlotContainer::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FFrame && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize)) RememberPlace();
    // The event is never consumed here; it always continues to the frame.
    return QWidget::eventFilter(Watched, Event);
}

void TfrmPlotContainer::RememberPlace()
{
    // Minimised and maximised geometries are not stored, so the last normal place is kept.
    if (FFrame == nullptr || FFrame->isMinimized() || FFrame->isMaximized()) return;
    const QRect r = FFrame->geometry();
    FContainer.PlotEx().SetWindowRect({r.left(), r.top(), r.width(), r.height()});
}

void TfrmPlotContainer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only a form outside an MDI area follows its own window's activation.
    if (event->type() == QEvent::ActivationChange && FFrame == nullptr) SetActive(isActiveWindow());
}

void TfrmPlotContainer::SetActive(bool Active)
{
    // Acts only on a change. Becoming active after the first show refills the panel.
    if (Active == FContainer.FHasFocus) return;
    FContainer.FHasFocus = Active;
    // Documents may have been opened or closed meanwhile.
    if (Active && FShownOnce) RefillPanel();
}

void TfrmPlotContainer::Print()
{
    // Does nothing before the plot window has been embedded on first show.
    if (FPlotEx != nullptr) FPlotEx->Print();
}

void TfrmPlotContainer::PrintPreview()
{
    if (FPlotEx != nullptr) FPlotEx->PrintPreview();
}

}  // namespace kelvix::ui
