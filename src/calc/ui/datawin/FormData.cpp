/*
 * The data window shows a column properties grid above a data grid, both views of the same
 * document through two models. Edits reported by the models' OnEditAccepted callbacks become undo
 * operations in AcceptCellEdit and AcceptPropertyEdit, and menu and key commands reach
 * ExecuteCommand through QActions. Selection and cell-editor state are copied both ways between
 * Qt's selection model and the document's view state, so operations read and change what the user
 * sees. Window size is limited to the content and shrunk by a zero-delay timer, and each move or
 * resize is stored in the document. FCreatingForm and FClosingForm mute the signal handlers while
 * the window is built or torn down.
 */
#include "calc/ui/datawin/FormData.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "calc/tools/AddRowsOrCols.h"
#include "calc/ui/datawin/DataCellDelegate.h"
#include "calc/ui/datawin/PropertyDelegate.h"
#include "calc/tools/CreateSeriesForm.h"
#include "calc/tools/OffsetAndScaleForm.h"
#include "calc/tools/RowOffsetForm.h"
#include "calc/undo/DataWindowOperations.h"
#include "core/base/Clipboard.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DocSetSeams.h"
#include "core/stream/TaggedStream.h"
#include "core/undo/Undo.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// True only when the visibility set is exactly the masked tag alone. Masked plus any other tag
// does not count.
bool OnlyMaskedShown(const TGridData& Data) { return Data.RowVisibility() == TRowTags{TRowTag::rtMasked}; }

// The cell editor's selection as byte positions of the UTF-8 text.
std::int32_t BytePos(const QString& Text, int CharPos)
{
    // Counts the UTF-8 bytes of the first CharPos UTF-16 units. In "é1", position 1 gives 2,
    // because é takes two bytes.
    return static_cast<std::int32_t>(Text.left(CharPos).toUtf8().size());
}

int CharPos(const std::string& Text, std::int32_t BytePosition)
{
    // The byte position is clamped to 0..size, then the UTF-16 length of that prefix is measured.
    // In "é1", byte 2 gives character 1.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(BytePosition, 0)), Text.size());
    return static_cast<int>(QString::fromUtf8(Text.data(), static_cast<qsizetype>(n)).size());
}

std::map<const TGridData*, TFormData*>& Windows()
{
    // Maps each document to its window. The constructor adds the entry and the destructor removes
    // it, so a lookup finds only live windows.
    static std::map<const TGridData*, TFormData*> windows;
    return windows;
}

}  // namespace

TFormData* DataWindowOf(const TGridData& Data)
{
    const auto it = Windows().find(&Data);
    return it == Windows().end() ? nullptr : it->second;
}

void ReadDataWindowSettings(TDataConnection& Connection, TStream& Stream)
{
    // A document with a window reads its saved geometry and selection into it. Otherwise the block
    // is skipped, so the stream still ends up past it.
    TFormData* form = Connection.GridData() != nullptr ? DataWindowOf(*Connection.GridData()) : nullptr;
    if (form != nullptr) {
        form->ReadFormSettingsFromStream(Stream);
        return;
    }
    SkipDataWindowSettings(Stream);
}

TDataWindowHooks& DataWindowHooks()
{
    // Built once, on first use, with the default dialog and printing functions. The remaining
    // hooks stay empty until set elsewhere, and each caller checks for that.
    static TDataWindowHooks hooks = [] {
        TDataWindowHooks h;
        h.ExecCountDialog = [](const TCountDialogSetup& Setup, QWidget* Parent) { return ExecCountDialog(Setup, Parent); };
        h.ExecOffsetAndScaleDialog = [](TOffsetAndScaleForm& Form, QWidget* Parent) {
            // The offset-and-scale dialog opens at the current mouse position.
            return ExecOffsetAndScaleDialog(Form, Parent, QCursor::pos());
        };
        h.ExecRowOffsetDialog = [](TRowOffsetForm& Form, QWidget* Parent) { return ExecRowOffsetDialog(Form, Parent); };
        h.ExecCreateSeriesDialog = [](TCreateSeriesForm& Form, QWidget* Parent) { return ExecCreateSeriesDialog(Form, Parent); };
        h.ShowPrintPreview = [](TFormData& Form) { ShowPrintPreview(Form.Data(), Form.PrintSettings(), &Form); };
        h.PrintGrid = [](TFormData& Form) { return PrintGrid(Form.Data(), Form.PrintSettings(), &Form); };
        return h;
    }();
    return hooks;
}

// ---- TFormData -------------------------------------------------------------------------------

TFormData::TFormData(TGridData& GridData, QWidget* parent) : QWidget(parent), FGridData(GridData)
{
    setObjectName("frmData");
    // The window is registered first, so the settings reader installed below can find it for this
    // document.
    Windows()[&FGridData] = this;
    // An already installed reader is not replaced.
    if (!DocSetHooks().ReadDataWindowSettings) DocSetHooks().ReadDataWindowSettings = ReadDataWindowSettings;
    // The connection may still be unknown here; Undo() looks it up again later.
    if (DataWindowHooks().ConnectionOf) FDataConnection = DataWindowHooks().ConnectionOf(GridData);

    FDataModel = new TDataGridModel(FGridData, this);
    FPropsModel = new TColPropertiesModel(FGridData, this);
    // Both models pass accepted text back to this window, which wraps the change in an undo
    // operation.
    FDataModel->OnEditAccepted = [this](std::int32_t Col, std::int32_t Row, const std::string& Text) { return AcceptCellEdit(Col, Row, Text); };
    FPropsModel->OnEditAccepted = [this](int Row, std::int32_t Col, const std::string& Text) { return AcceptPropertyEdit(Row, Col, Text); };

    FasgColProperties = new QTableView(this);
    FasgColProperties->setObjectName("asgColProperties");
    FasgColProperties->setModel(FPropsModel);
    FPropertyDelegate = new TPropertyDelegate(FasgColProperties);
    FasgColProperties->setItemDelegate(FPropertyDelegate);
    FasgColProperties->horizontalHeader()->hide();
    FasgColProperties->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FasgColProperties->verticalHeader()->setDefaultSectionSize(kDataGridRowHeight);
    FasgColProperties->verticalHeader()->setFixedWidth(FRowNumberWidth);
    FasgColProperties->horizontalHeader()->setMaximumSectionSize(kMaxDataColumnWidth);
    FasgColProperties->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FasgColProperties->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The grid's fixed height shows exactly its six rows plus the frame. That height also feeds
    // the minimum and maximum sizes.
    FasgColProperties->setFixedHeight(TColPropertiesModel::rowCount_ * kDataGridRowHeight + 2 * FasgColProperties->frameWidth());
    FasgColProperties->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FasgColProperties->setWordWrap(false);

    FasgData = new QTableView(this);
    FasgData->setObjectName("asgData");
    FasgData->setModel(FDataModel);
    FCellDelegate = new TDataCellDelegate(*this);
    FasgData->setItemDelegate(FCellDelegate);
    // Fixed row heights: the view never asks every row for its size.
    FasgData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FasgData->verticalHeader()->setDefaultSectionSize(kDataGridRowHeight);
    FasgData->verticalHeader()->setFixedWidth(FRowNumberWidth);
    FasgData->horizontalHeader()->setMaximumSectionSize(kMaxDataColumnWidth);
    FasgData->horizontalHeader()->setFixedHeight(kDataGridRowHeight);
    FasgData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A contiguous selection keeps the view state to a single rectangle.
    FasgData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    FasgData->setWordWrap(false);
    FasgData->setAutoScroll(true);
    FasgData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    FasgData->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    FasgData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FasgColProperties->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Both grids scroll horizontally together and share column widths.
    connect(FasgData->horizontalScrollBar(), &QScrollBar::valueChanged, FasgColProperties->horizontalScrollBar(), &QScrollBar::setValue);
    connect(FasgColProperties->horizontalScrollBar(), &QScrollBar::valueChanged, FasgData->horizontalScrollBar(), &QScrollBar::setValue);
    // Equal viewport widths keep the columns of both grids aligned at any scroll position.
    FasgData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A resized data column resizes the matching property column too, and the width is stored in
    // the document as the column's own.
    connect(FasgData->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int Section, int, int NewSize) {
                FasgColProperties->setColumnWidth(Section, NewSize);
                KeepDraggedWidth(Section, NewSize);
            });

    // Both selection and current-cell changes are copied to the view state, so operations always
    // see the cell the user is on.
    connect(FasgData->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SyncSelectionToView(); });
    connect(FasgData->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SyncSelectionToView(); });
    // Offset and scale cells are not editable in place. A click opens their dialog instead, with
    // focus on the field of the clicked row.
    connect(FasgColProperties, &QTableView::clicked, this, [this](const QModelIndex& Index) {
        if (FCreatingForm || FClosingForm || !Index.isValid()) return;
        if (Index.row() == TColPropertiesModel::rowOffset) EditOffsetAndScale(Index.column() + 1, true);
        if (Index.row() == TColPropertiesModel::rowScale) EditOffsetAndScale(Index.column() + 1, false);
    });

    // Filtering both the grid and its viewport lets eventFilter see key presses, which go to the
    // grid, and mouse presses, which go to the viewport.
    for (QTableView* grid : {FasgData, FasgColProperties}) {
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& Pos) {
            // The grid that asked for the menu becomes the one that cut, copy and paste act on.
            FDataGridActive = grid == FasgData;
            ShowContextMenu(grid->viewport()->mapToGlobal(Pos));
        });
    }

    // Zero interval and single shot: FitToContent runs once after pending events, so several
    // PostFitMessage calls in a row fit the window only once.
    FFitTimer = new QTimer(this);
    FFitTimer->setSingleShot(true);
    FFitTimer->setInterval(0);
    connect(FFitTimer, &QTimer::timeout, this, [this] { FitToContent(); });
    // While a header drag sits beyond the grid's edge, this fires every 100 ms and extends the
    // selection by one section.
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(100);
    connect(FScrollTimer, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    // The header viewports get the presses, moves and releases that HeaderMouseEvent needs to
    // track a header drag.
    FasgData->verticalHeader()->viewport()->installEventFilter(this);
    FasgData->horizontalHeader()->viewport()->installEventFilter(this);

    CreateActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(FMenuBar);
    layout->addWidget(FasgColProperties);
    layout->addWidget(FasgData, 1);
    // The data grid is where the keys belong: first in the tab order and the
    // one that takes the focus when the window is given it.
    QWidget::setTabOrder(FasgData, FasgColProperties);
    setFocusProxy(FasgData);

    // InitForm: caption, layout, contents; the document starts unchanged.
    FGridData.SetView(this);
    FGridData.View().EditorOpen = false;
    // FCreatingForm is still set here, so LayoutChanged skips size limits and fitting. Both are
    // done below, once the flag is cleared.
    LayoutChanged();
    FGridData.SetNotChanged();
    FasgColProperties->clearSelection();
    // From here on, the signal handlers that check this flag take effect.
    FCreatingForm = false;
    UpdateSizeLimits();
    // The starting size is the content's size capped at 650 by 299, but never below the minimum.
    resize(MaximumContentSize().boundedTo(QSize(650, 299)).expandedTo(MinimumContentSize()));
}

TFormData::~TFormData()
{
    // Set first, so selection, resize and other signals raised during teardown are ignored by the
    // handlers.
    FClosingForm = true;
    // The entry is only erased when it still points at this window; another window registered
    // later for the same document keeps its entry.
    if (DataWindowOf(FGridData) == this) Windows().erase(&FGridData);
    // The frame may be half gone already: the rectangle last seen is kept.
    if (DataWindowHooks().SetFormGridProperties && FFrameRect.isValid()) {
        DataWindowHooks().SetFormGridProperties({FFrameRect.left(), FFrameRect.top(), FFrameRect.width(), FFrameRect.height()});
    }
    FGridData.SetView(nullptr);
    // The grids go first, while their signals can still reach this window.
    delete FasgData;
    delete FasgColProperties;
    // Cleared after the grids are gone, so the document is not left believing an editor is open.
    FGridData.View().EditorOpen = false;
}

void TFormData::SetDataConnection(TDataConnection* Connection) { FDataConnection = Connection; }

TUndo& TFormData::Undo() const
{
    // The bundle may list its document only after the window was made.
    if (FDataConnection == nullptr && !FOwnUndo && DataWindowHooks().ConnectionOf) {
        const_cast<TFormData*>(this)->FDataConnection = DataWindowHooks().ConnectionOf(FGridData);
    }
    if (FDataConnection != nullptr) return FDataConnection->Undo();
    // Once this window has its own stack, the connection lookup above is skipped for good, and
    // operations stay on that stack.
    if (!FOwnUndo) const_cast<TFormData*>(this)->FOwnUndo = std::make_unique<TUndo>();
    return *FOwnUndo;
}

QAction* TFormData::Action(TDataCommand Command) const
{
    const auto it = FActions.find(Command);
    // Every command gets an action in CreateActions, so a null result only comes from a value that
    // was never listed.
    return it == FActions.end() ? nullptr : it->second;
}

QWidget* TFormData::Frame() const
{
    // Inside an MDI area the sub-window frame is what is placed and sized; otherwise it is this
    // widget itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return const_cast<TFormData*>(this);
}

void TFormData::CreateActions()
{
    struct TItem {
        TDataCommand Command;
        const char* Caption;
        QKeySequence Key;
        bool Checkable;
    };
    const TItem items[] = {
        {TDataCommand::ShowColumnProperties, "Show Column Properties", {}, true},
        {TDataCommand::AddColumns, "Add Columns...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), false},
        {TDataCommand::InsertColumns, "Insert Columns", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), false},
        {TDataCommand::DeleteColumns, "Delete Columns", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), false},
        {TDataCommand::AddRows, "Add Rows...", {}, false},
        {TDataCommand::InsertRows, "Insert Rows", QKeySequence(Qt::CTRL | Qt::Key_Equal), false},
        {TDataCommand::DeleteRows, "Delete Rows", QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash)), false},
        {TDataCommand::MaskRows, "Mask Rows", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), false},
        {TDataCommand::MarkRows, "Mark Rows", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), false},
        {TDataCommand::MakeRowsPlain, "Make Rows Plain", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U), false},
        {TDataCommand::ViewMaskedRows, "View Masked Rows", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), true},
        {TDataCommand::ViewMarkedRows, "View Marked Rows", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), true},
        {TDataCommand::ViewPlainRows, "View Plain Rows", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), true},
        {TDataCommand::ViewAllRows, "View All Rows", {}, false},
        {TDataCommand::OffsetColumns, "Offset Columns...", {}, false},
        // Ctrl+Shift+S is the main window's Save As.
        {TDataCommand::CreateSeries, "Create Series...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), false},
        {TDataCommand::FormulaEntry, "Formula Entry...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), false},
        {TDataCommand::KsdTranscriber, "KSD Transcriber...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), false},
        {TDataCommand::Affinity, "Affinity calculation...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), false},
        {TDataCommand::Sauerbrey, "Sauerbrey...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), false},
        {TDataCommand::ModelingCenter, "Modeling Center...", QKeySequence(Qt::CTRL | Qt::Key_M), false},
        {TDataCommand::Cut, "Cut", {}, false},
        {TDataCommand::Copy, "Copy", {}, false},
        {TDataCommand::Paste, "Paste", {}, false},
        {TDataCommand::PrintPreview, "Print Preview...", {}, false},
    };
    // Actions without a shortcut are not added to the widget. Shortcuts work only while the focus
    // is within this window.
    for (const TItem& item : items) {
        auto* action = new QAction(QString::fromLatin1(item.Caption), this);
        action->setCheckable(item.Checkable);
        if (!item.Key.isEmpty()) {
            action->setShortcut(item.Key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        const TDataCommand command = item.Command;
        connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
        FActions[command] = action;
    }
    // Checked at the start because the properties grid starts visible.
    FActions[TDataCommand::ShowColumnProperties]->setChecked(true);
    // The plus key of the main keyboard is "=" on some layouts and a key of
    // its own on others; the keypad's plus works too.
    FActions[TDataCommand::InsertRows]->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                                      QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});

    FMenuBar = new QMenuBar(this);
    FDataMenu = FMenuBar->addMenu("&Data");
    FPopupMenu = new QMenu(this);
    // Both menus share the same action objects, so checks and enabled states stay alike. Only the
    // popup starts with Cut, Copy and Paste.
    const auto fill = [this](QMenu* menu, bool popup) {
        if (popup) {
            menu->addAction(FActions[TDataCommand::Cut]);
            menu->addAction(FActions[TDataCommand::Copy]);
            menu->addAction(FActions[TDataCommand::Paste]);
            menu->addSeparator();
        }
        menu->addAction(FActions[TDataCommand::ShowColumnProperties]);
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::AddColumns, TDataCommand::InsertColumns, TDataCommand::DeleteColumns}) menu->addAction(FActions[c]);
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::AddRows, TDataCommand::InsertRows, TDataCommand::DeleteRows}) menu->addAction(FActions[c]);
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::MaskRows, TDataCommand::MarkRows, TDataCommand::MakeRowsPlain}) menu->addAction(FActions[c]);
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::ViewMaskedRows, TDataCommand::ViewMarkedRows, TDataCommand::ViewPlainRows, TDataCommand::ViewAllRows}) {
            menu->addAction(FActions[c]);
        }
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::OffsetColumns, TDataCommand::CreateSeries, TDataCommand::FormulaEntry}) menu->addAction(FActions[c]);
        menu->addSeparator();
        for (TDataCommand c : {TDataCommand::KsdTranscriber, TDataCommand::Affinity, TDataCommand::Sauerbrey, TDataCommand::ModelingCenter}) {
            menu->addAction(FActions[c]);
        }
        menu->addSeparator();
        menu->addAction(FActions[TDataCommand::PrintPreview]);
    };
    fill(FDataMenu, false);
    fill(FPopupMenu, true);
    // Check marks and enabled states are refreshed just before either menu opens.
    connect(FDataMenu, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });
}

void TFormData::UpdateActionStates()
{
    const TRowTags shown = FGridData.RowVisibility();
    // Each check mark mirrors whether the document's visibility set contains that tag.
    FActions[TDataCommand::ViewMaskedRows]->setChecked(shown.Contains(TRowTag::rtMasked));
    FActions[TDataCommand::ViewMarkedRows]->setChecked(shown.Contains(TRowTag::rtMarked));
    FActions[TDataCommand::ViewPlainRows]->setChecked(shown.Contains(TRowTag::rtNone));
    FActions[TDataCommand::ShowColumnProperties]->setChecked(ColumnPropertiesShown());
    // Windows of later layers plug in at start; until one does, its command
    // is shown but cannot be chosen.
    const TDataWindowHooks& hooks = DataWindowHooks();
    FActions[TDataCommand::FormulaEntry]->setEnabled(static_cast<bool>(hooks.OpenFormulaEntry));
    FActions[TDataCommand::KsdTranscriber]->setEnabled(static_cast<bool>(hooks.ShowTranscriber));
    FActions[TDataCommand::Affinity]->setEnabled(static_cast<bool>(hooks.ShowAffinity));
    FActions[TDataCommand::Sauerbrey]->setEnabled(static_cast<bool>(hooks.ShowSauerbrey));
    FActions[TDataCommand::ModelingCenter]->setEnabled(static_cast<bool>(hooks.ShowModelingCenter));
    FActions[TDataCommand::PrintPreview]->setEnabled(static_cast<bool>(hooks.ShowPrintPreview));
}

void TFormData::ShowContextMenu(const QPoint& Pos)
{
    UpdateActionStates();
    FPopupMenu->popup(Pos);
}

// ---- view ----------------------------------------------------------------------------------------

void TFormData::UpdateName() { setWindowTitle(Q("Data - " + FGridData.GetName())); }

void TFormData::UpdateForm()
{
    FGridData.Update();
    // Size limits follow the row and column counts the update may have changed; the fit then runs
    // after pending events.
    UpdateSizeLimits();
    PostFitMessage();
}

void TFormData::SetDataToGrid()
{
    // The wait cursor stays up for the whole update and is restored right after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateForm();
    QApplication::restoreOverrideCursor();
}

bool TFormData::HasFocus() const { return isAncestorOf(QApplication::focusWidget()); }

bool TFormData::ColumnPropertiesShown() const { return !FasgColProperties->isHidden(); }

// Used when values or tags change but counts stay the same. It repaints cells, the row header (for
// its lime colour) and the properties, then copies the selection back from the view state.
void TFormData::DataChanged()
{
    if (FClosingForm) return;
    FDataModel->Refresh();
    FasgData->verticalHeader()->viewport()->update();
    FasgColProperties->viewport()->update();
    SyncSelectionFromView();
}

void TFormData::LayoutChanged()
{
    if (FClosingForm) return;
    // Set during the model resets, so the selection signals they cause do not overwrite the view
    // state with an empty selection.
    FSyncingSelection = true;
    // Set so the width changes caused by the reset and by ApplyColumnWidths are not stored as
    // widths the user dragged.
    FApplyingWidths = true;
    FDataModel->Reset();
    FPropsModel->Reset();
    FSyncingSelection = false;
    // Widths are applied after the reset, since resetting the model drops the sizes of the old
    // columns.
    ApplyColumnWidths();
    FApplyingWidths = false;
    UpdateRowNumberWidth();
    UpdateName();
    // With the counts renewed, the document's selection can be shown again, clamped to the new
    // size.
    SyncSelectionFromView();
    if (!FCreatingForm) {
        UpdateSizeLimits();
        PostFitMessage();
    }
}

void TFormData::CloseCellEditor()
{
    if (FCellDelegate->Editor() != nullptr) FCellDelegate->CommitAndClose();
}

QLineEdit* TFormData::CellEditor() const { return FCellDelegate->Editor(); }

void TFormData::CommitEditors()
{
    // The cell editor is closed through the document; the property editor is committed and closed
    // directly.
    FGridData.CloseCellEditor();
    FPropertyDelegate->CommitAndClose();
}

void TFormData::ApplyColumnWidths()
{
    // A stored width of 0 or less means the column has none of its own. It then gets the hook's
    // default, or 80 pixels without one.
    const int defaultWidth = DataWindowHooks().DefaultColumnWidth ? DataWindowHooks().DefaultColumnWidth() : 80;
    for (std::int32_t c = 1; c <= FGridData.ColCount(); ++c) {
        const int stored = FGridData.GetColWidth(c);
        const int width = stored > 0 ? stored : defaultWidth;
        FasgData->setColumnWidth(c - 1, width);
        FasgColProperties->setColumnWidth(c - 1, width);
    }
}

void TFormData::KeepDraggedWidth(int Section, int NewSize)
{
    // A width the user dragged is the column's own: the next layout change
    // applies it again instead of the one stored before.
    if (FApplyingWidths || FCreatingForm || FClosingForm || Section < 0 || Section >= FGridData.ColCount()) return;
    // Section is a 0-based header index; the document's columns start at 1.
    FGridData.DataColumns().GetColumnByIndex(Section + 1)->SetWidth(NewSize);
}

void TFormData::UpdateRowNumberWidth()
{
    // Row names only grow downwards: the last one is the widest.
    const std::int32_t rows = FGridData.GridRowCount();
    const QString widest = rows > 0 ? Q(FGridData.GetDataGridRowName(rows)) : QString();
    QHeaderView* header = FasgData->verticalHeader();
    // The header margin on both sides plus 4 pixels pads the row name.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    // Never narrower than kDataGridFixedColWidth, so short row names still leave a usable header.
    const int width = std::max(kDataGridFixedColWidth, header->fontMetrics().horizontalAdvance(widest) + margin);
    // An unchanged width returns early, avoiding a relayout of both headers.
    if (width == FRowNumberWidth) return;
    FRowNumberWidth = width;
    // Both grids keep their columns aligned.
    header->setFixedWidth(width);
    FasgColProperties->verticalHeader()->setFixedWidth(width);
}

void TFormData::SyncSelectionToView()
{
    if (FSyncingSelection || FClosingForm) return;
    TGridViewState& view = FGridData.View();
    const QModelIndex current = FasgData->selectionModel()->currentIndex();
    if (current.isValid()) {
        // The current cell is stored 1-based.
        view.Col = current.column() + 1;
        view.Row = current.row() + 1;
    }
    const QItemSelection selection = FasgData->selectionModel()->selection();
    if (selection.isEmpty()) {
        // With nothing selected, the view state selects just the current cell.
        view.Selection = {view.Col, view.Row, view.Col, view.Row};
        return;
    }
    // The view state holds one rectangle: the bounding box of all ranges. Ranges at rows 2..3,
    // column 0 and at row 5, columns 2..3 (0-based) give Left 1, Top 3, Right 4, Bottom 6.
    TGridRect rect{INT32_MAX, INT32_MAX, 0, 0};
    for (const QItemSelectionRange& range : selection) {
        rect.Left = std::min(rect.Left, range.left() + 1);
        rect.Top = std::min(rect.Top, range.top() + 1);
        rect.Right = std::max(rect.Right, range.right() + 1);
        rect.Bottom = std::max(rect.Bottom, range.bottom() + 1);
    }
    view.Selection = rect;
}

void TFormData::SyncSelectionFromView()
{
    if (FSyncingSelection || FClosingForm) return;
    const std::int32_t rows = FGridData.GridRowCount();
    const std::int32_t cols = FGridData.ColCount();
    // An empty grid has no index to select, so the Qt selection is left alone.
    if (rows <= 0 || cols <= 0) return;
    const TGridViewState& view = FGridData.View();
    const TGridRect s = FGridData.GridSelection();
    // The document's selection may include header row or column 0, or reach past the end. It is
    // clamped into the grid and made 0-based. With 4 columns and 10 rows, {0, 0, 3, 5} becomes
    // model columns 0..2 and rows 0..4.
    const int left = std::clamp(s.Left, 1, cols) - 1;
    const int right = std::clamp(s.Right, 1, cols) - 1;
    const int top = std::clamp(s.Top, 1, rows) - 1;
    const int bottom = std::clamp(s.Bottom, 1, rows) - 1;
    // Set, so the selection signals raised below do not run SyncSelectionToView and copy the state
    // straight back.
    FSyncingSelection = true;
    QItemSelectionModel* model = FasgData->selectionModel();
    const QModelIndex current = FDataModel->index(std::clamp(view.Row, 1, rows) - 1, std::clamp(view.Col, 1, cols) - 1);
    // NoUpdate moves the current cell without touching the selection. Changes are only made when
    // something differs, which saves needless signals and repaints.
    if (model->currentIndex() != current) model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    const QItemSelection wanted(FDataModel->index(top, left), FDataModel->index(bottom, right));
    if (model->selection() != wanted) model->select(wanted, QItemSelectionModel::ClearAndSelect);
    FSyncingSelection = false;
}

void TFormData::SyncEditorToView()
{
    QLineEdit* editor = FCellDelegate->Editor();
    if (editor == nullptr) return;
    TGridViewState& view = FGridData.View();
    const QString text = editor->text();
    // Text and selection are stored as UTF-8 bytes, the form the document's operations work with.
    view.EditorText = text.toStdString();
    if (editor->hasSelectedText()) {
        view.EditorSelStart = BytePos(text, editor->selectionStart());
        // The length is the byte distance between the start and the end of the selection. For
        // "é12" with characters 1..2 selected, the start is byte 2, the end byte 4, so the length
        // is 2.
        view.EditorSelLength = BytePos(text, editor->selectionStart() + static_cast<int>(editor->selectedText().size())) - view.EditorSelStart;
    } else {
        view.EditorSelStart = BytePos(text, editor->cursorPosition());
        // Without a selection, the start holds the cursor position and the length is 0.
        view.EditorSelLength = 0;
    }
}

void TFormData::SyncEditorFromView()
{
    QLineEdit* editor = FCellDelegate->Editor();
    if (editor == nullptr) return;
    const TGridViewState& view = FGridData.View();
    const std::string before = view.EditorText;
    const std::int32_t selStart = view.EditorSelStart;
    const std::int32_t selLength = view.EditorSelLength;
    // The text is only replaced when an operation changed it, so an untouched editor keeps its
    // undo history. The modified flag marks it as changed.
    if (editor->text().toStdString() != before) {
        editor->setText(Q(before));
        editor->setModified(true);
    }
    // Byte positions are turned back into character positions of the new text. An empty range
    // places the cursor instead of selecting.
    const int start = CharPos(before, selStart);
    const int end = CharPos(before, selStart + selLength);
    if (end > start) {
        editor->setSelection(start, end - start);
    } else {
        editor->setCursorPosition(start);
    }
}

// ---- size ------------------------------------------------------------------------------------------

kelvix::TWindowRect TFormData::StartRect(kelvix::TWindowRect Stored, int ScreenHeight, int MinHeight)
{
    // Left and top below 0 are moved to 0.
    Stored.Left = std::max(Stored.Left, 0);
    Stored.Top = std::max(Stored.Top, 0);
    // A stored height at or below the minimum, or at or above the screen's height, becomes half
    // the screen, but not less than the minimum. With screen 1000, min 120 and stored 100, the
    // result is 500.
    if (Stored.Height <= MinHeight || Stored.Height >= ScreenHeight) Stored.Height = std::max(ScreenHeight / 2, MinHeight);
    return Stored;
}

QSize TFormData::MinimumContentSize() const
{
    const int scroll = FasgData->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * FasgData->frameWidth();
    // The minimum shows the menu bar, the header row and one data row, plus scrollbar and frame;
    // the properties grid is added when shown.
    int height = FMenuBar->sizeHint().height() + 2 * kDataGridRowHeight + scroll + frame;
    if (ColumnPropertiesShown()) height += FasgColProperties->height();
    return {FRowNumberWidth + scroll + frame, height};
}

QSize TFormData::MaximumContentSize() const
{
    const int scroll = FasgData->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * FasgData->frameWidth();
    // 64-bit sums keep thousands of rows or columns from overflowing int before the result is
    // capped at Qt's widget size limit.
    std::int64_t width = FRowNumberWidth + scroll + frame;
    for (int c = 0; c < FDataModel->columnCount(); ++c) width += FasgData->columnWidth(c);
    std::int64_t height = FMenuBar->sizeHint().height() + kDataGridRowHeight + scroll + frame +
                          static_cast<std::int64_t>(FGridData.GridRowCount()) * kDataGridRowHeight;
    if (ColumnPropertiesShown()) height += FasgColProperties->height();
    const std::int64_t limit = QWIDGETSIZE_MAX;
    return {static_cast<int>(std::min(width, limit)), static_cast<int>(std::min(height, limit))};
}

void TFormData::UpdateSizeLimits()
{
    const QSize minimum = MinimumContentSize();
    setMinimumSize(minimum);
    // The maximum is raised to the minimum when content is smaller, so Qt never gets a maximum
    // below the minimum.
    setMaximumSize(MaximumContentSize().expandedTo(minimum));
}

void TFormData::PostFitMessage()
{
    // Not started while the window is being built or destroyed; the constructor sizes the window
    // itself.
    if (!FCreatingForm && !FClosingForm) FFitTimer->start();
}

void TFormData::FitToContent()
{
    // Shrinks to the content where it is smaller than the window.
    const QSize content = MaximumContentSize();
    const QSize now = size();
    // Each side shrinks independently. A 800 by 600 window showing 500 by 900 of content fits to
    // 500 by 600.
    const QSize fitted(std::min(now.width(), content.width()), std::min(now.height(), content.height()));
    if (fitted == now) return;
    QWidget* frame = Frame();
    if (frame != this) {
        // An MDI frame is shrunk by the same difference, so its title bar and borders are kept.
        frame->resize(frame->size() - (now - fitted));
    } else {
        resize(fitted);
    }
}

void TFormData::RememberPlacement()
{
    // Until the first show the document's placement (from its file) stands.
    if (FCreatingForm || FClosingForm || !FPlacedOnce) return;
    const QRect r = Frame()->geometry();
    // The rectangle kept here is the one the destructor passes on.
    FFrameRect = r;
    TStoredFormProps props;
    props.FHasStoredFormProps = true;
    props.frmLeft = r.left();
    props.frmTop = r.top();
    props.frmWidth = r.width();
    props.frmHeight = r.height();
    props.frmMaximized = Frame()->isMaximized();
    // The geometry is stored in the document, so it is saved with it and used when the document's
    // window is shown again.
    FGridData.SetStoredFormProps(props);
}

void TFormData::ReadFormSettingsFromStream(TStream& Stream, std::uint16_t ExpectBlockID)
{
    // Version 1 holds height, left, top, width and then the selection rectangle, in that order,
    // and the reads must follow it.
    ReadBlockHeader(ExpectBlockID, 1, Stream);
    const std::int32_t height = ReadInteger(Stream);
    const std::int32_t left = ReadInteger(Stream);
    const std::int32_t top = ReadInteger(Stream);
    const std::int32_t width = ReadInteger(Stream);
    TGridRect selection;
    selection.Left = ReadInteger(Stream);
    selection.Top = ReadInteger(Stream);
    selection.Right = ReadInteger(Stream);
    selection.Bottom = ReadInteger(Stream);
    // Marked as placed, so the first showEvent does not replace this geometry with stored or
    // default placement.
    FPlacedOnce = true;
    Frame()->setGeometry(left, top, width, height);
    // A saved selection is only applied when it is non-empty, starts at 1 and lies within the
    // current grid; otherwise the current selection stays.
    if (selection.Left > 0 && selection.Top > 0 && selection.Right >= selection.Left && selection.Bottom >= selection.Top &&
        selection.Right <= FGridData.ColCount() && selection.Bottom <= FGridData.GridRowCount()) {
        FGridData.SetGridSelection(selection);
    }
}

// ---- events ------------------------------------------------------------------------------------------

void TFormData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    WatchSubWindow();
    // Only the first show places the window; later shows keep wherever the user left it.
    if (FPlacedOnce) return;
    FPlacedOnce = true;
    const TStoredFormProps& stored = FGridData.StoredFormProps();
    // The document's own stored placement wins. Without one, the hook's shared rectangle is used:
    // as a first-open layout when it is still the first-run value, or otherwise corrected by
    // StartRect.
    if (stored.FHasStoredFormProps && stored.frmWidth > 0 && stored.frmHeight > 0) {
        Frame()->setGeometry(stored.frmLeft, stored.frmTop, stored.frmWidth, stored.frmHeight);
    } else if (DataWindowHooks().GetFormGridProperties && Frame() != this) {
        const kelvix::TWindowRect storedRect = DataWindowHooks().GetFormGridProperties();
        const QWidget* area = Frame()->parentWidget();
        if (IsFirstRunRect(storedRect) && area != nullptr) {
            // No data window was sized yet: the first-run rectangle shows only
            // a handful of rows, so the first one gets a useful part of the
            // main window instead.
            const int decoration = Frame()->height() - height();
            const QRect r = FirstOpenRect(area->size(), decoration);
            Frame()->setGeometry(r);
        } else {
            const QScreen* screen = QApplication::primaryScreen();
            // 768 is the assumed height when no primary screen is reported.
            const int screenHeight = screen != nullptr ? screen->availableGeometry().height() : 768;
            const kelvix::TWindowRect r = StartRect(storedRect, screenHeight, MinimumContentSize().height());
            Frame()->setGeometry(r.Left, r.Top, r.Width, r.Height);
        }
    }
    // FPlacedOnce is already set, so the placement just made is recorded in the document.
    RememberPlacement();
    PostFitMessage();
    // Keys go to the data grid from the start, not to the properties above it.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub != nullptr && sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() == sub) FasgData->setFocus();
}

bool TFormData::IsFirstRunRect(const kelvix::TWindowRect& Rect)
{
    // Only an exact match of all four values counts as the first-run rectangle.
    return Rect.Left == kFirstRunRect.Left && Rect.Top == kFirstRunRect.Top && Rect.Width == kFirstRunRect.Width &&
           Rect.Height == kFirstRunRect.Height;
}

QRect TFormData::FirstOpenRect(const QSize& Area, int Decoration) const
{
    // About twenty rows, at least half the area's height, never beyond it.
    const int left = kFirstRunRect.Left;
    const int top = kFirstRunRect.Top;
    // The minimum height already holds one data row, so 19 more make twenty.
    const int rowsHeight = MinimumContentSize().height() + 19 * kDataGridRowHeight + Decoration;
    // Height is at least half the area or twenty rows, at most what fits below top, and never
    // under the minimum. With an area 900 high and rowsHeight 500, the result is min(500, 900
    // minus top).
    const int height = std::max(std::min(std::max(Area.height() / 2, rowsHeight), Area.height() - top), MinimumContentSize().height());
    // Width follows the same rule: at least the first-run width or half the area, at most what
    // fits right of left.
    const int width = std::max(std::min(std::max(kFirstRunRect.Width, Area.width() / 2), Area.width() - left), MinimumContentSize().width());
    return {left, top, width, height};
}

void TFormData::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize is recorded, so the stored placement follows the window.
    RememberPlacement();
}

void TFormData::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    RememberPlacement();
}

void TFormData::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only activation changes matter here, and not while the window is being built or torn down.
    if (event->type() != QEvent::ActivationChange || FCreatingForm || FClosingForm) return;
    if (isActiveWindow()) {
        if (FasgData->isVisible()) FasgData->setFocus();
    } else {
        // Losing activation closes the cell editor through the document, so typed text is not left
        // pending in an inactive window.
        FGridData.CloseCellEditor();
    }
    // The command states are told about the change, since they may depend on which window is
    // active.
    if (DataWindowHooks().CommandStatesChanged) DataWindowHooks().CommandStatesChanged();
}

bool TFormData::eventFilter(QObject* watched, QEvent* event)
{
    if (FCreatingForm || FClosingForm) return QWidget::eventFilter(watched, event);
    // The MDI frame is watched from WatchSubWindow. Its moves and resizes are recorded, and the
    // event still goes on to the frame.
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        RememberPlacement();
        return false;
    }
    if (HeaderMouseEvent(watched, event)) return true;
    const bool dataGrid = watched == FasgData || watched == FasgData->viewport();
    const bool propsGrid = watched == FasgColProperties || watched == FasgColProperties->viewport();
    // Focus or a click decides which grid cut, copy and paste act on.
    if ((dataGrid || propsGrid) && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        FDataGridActive = dataGrid;
    }
    // Handled only while no editor is open; with an editor open, the delegate's filter sees the
    // Tab.
    if (watched == FasgData && event->type() == QEvent::KeyPress && CellEditor() == nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = FasgData->currentIndex();
        if (key->key() == Qt::Key_Tab && IsLastCell(current)) {
            AppendRowFromTab();
            return true;
        }
        // Delete clears the selected cells as an undoable operation; Shift+Delete is left to other
        // handling.
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & Qt::ShiftModifier)) {
            FDataGridActive = true;
            clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFormData::HeaderMouseEvent(QObject* Watched, QEvent* Event)
{
    QHeaderView* rows = FasgData->verticalHeader();
    QHeaderView* cols = FasgData->horizontalHeader();
    const bool rowHeader = Watched == rows->viewport();
    const bool colHeader = Watched == cols->viewport();
    // FnSelectType is 1 for the row header, 2 for the column header and 3 for a press in the
    // cells. Any release outside the headers resets it to 0.
    if (Watched == FasgData->viewport() && Event->type() == QEvent::MouseButtonPress) FnSelectType = 3;
    if (!rowHeader && !colHeader) {
        if (Event->type() == QEvent::MouseButtonRelease) FnSelectType = 0;
        return false;
    }
    QHeaderView* header = rowHeader ? rows : cols;
    // The header selects as the grid does; this adds the scrolling while a
    // selection is dragged past the grid's edge.
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() != Qt::LeftButton) return false;
        const int section = header->logicalIndexAt(mouse->position().toPoint());
        const int type = rowHeader ? 1 : 2;
        // Shift extends from the earlier anchor only when the previous press was on the same
        // header and set an anchor; otherwise this section becomes the anchor.
        const bool extend = (mouse->modifiers() & Qt::ShiftModifier) && FnSelectType == type && FInitiallySelectedSection >= 0;
        FMouseDown = true;
        FnSelectType = type;
        FDataGridActive = true;
        if (!extend) FInitiallySelectedSection = section;
        FLastSelectedSection = section;
        // Every branch returns false, so the header still makes its own selection and this only
        // tracks the drag.
        return false;
    }
    case QEvent::MouseMove: {
        if (!FMouseDown) return false;
        const QPoint pos = static_cast<QMouseEvent*>(Event)->position().toPoint();
        TScrollDirection direction = TScrollDirection::sdNone;
        // The pointer's side beyond the header viewport gives the direction. The timer is started
        // once and stopped when the pointer comes back inside.
        if (rowHeader && pos.y() < 0) direction = TScrollDirection::sdUp;
        if (rowHeader && pos.y() >= header->viewport()->height()) direction = TScrollDirection::sdDown;
        if (colHeader && pos.x() < 0) direction = TScrollDirection::sdLeft;
        if (colHeader && pos.x() >= header->viewport()->width()) direction = TScrollDirection::sdRight;
        FScrollDirection = direction;
        if (direction == TScrollDirection::sdNone) {
            FScrollTimer->stop();
        } else if (!FScrollTimer->isActive()) {
            FScrollTimer->start();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        FMouseDown = false;
        // Releasing ends the drag and any automatic scrolling.
        StopAutoScroll();
        return false;
    default:
        return false;
    }
}

void TFormData::StopAutoScroll()
{
    FScrollTimer->stop();
    FScrollDirection = TScrollDirection::sdNone;
}

void TFormData::SelectHeaderRange(int FromSection, int ToSection)
{
    // A negative section, from a press outside any header section, selects nothing.
    if (FromSection < 0 || ToSection < 0) return;
    const std::int32_t first = std::min(FromSection, ToSection) + 1;
    const std::int32_t last = std::max(FromSection, ToSection) + 1;
    // Sections are 0-based and the document's rows and columns 1-based. A row drag from section 4
    // to 1 selects rows 2..5 across all columns; a column drag selects whole columns.
    if (FnSelectType == 1) FGridData.SetGridSelection({1, first, FGridData.ColCount(), last});
    if (FnSelectType == 2) FGridData.SetGridSelection({first, 1, last, FGridData.GridRowCount()});
}

void TFormData::AutoScrollStep()
{
    const int rows = FDataModel->rowCount();
    const int cols = FDataModel->columnCount();
    // Nothing happens while the pointer is inside, on an empty grid, or without an anchor section.
    if (FScrollDirection == TScrollDirection::sdNone || rows <= 0 || cols <= 0 || FInitiallySelectedSection < 0) return;
    const QRect viewport = FasgData->viewport()->rect();
    const int topRow = std::max(FasgData->rowAt(0), 0);
    const int leftCol = std::max(FasgData->columnAt(0), 0);
    // The last row or column shown in full, and one step beyond it.
    int lastRow = FasgData->rowAt(viewport.height() - 1);
    if (lastRow < 0) lastRow = rows - 1;
    // A row cut off at the bottom edge is not counted as shown.
    if (FasgData->rowViewportPosition(lastRow) + FasgData->rowHeight(lastRow) > viewport.height()) --lastRow;
    int lastCol = FasgData->columnAt(viewport.width() - 1);
    if (lastCol < 0) lastCol = cols - 1;
    if (FasgData->columnViewportPosition(lastCol) + FasgData->columnWidth(lastCol) > viewport.width()) --lastCol;
    int target = -1;
    switch (FScrollDirection) {
    case TScrollDirection::sdDown:
        // The next row beyond both the last one shown and the last one selected, capped at the
        // final row. With 100 rows, last shown 19 and last selected 19, the target is 20.
        target = std::min(std::max(lastRow, FLastSelectedSection) + 1, rows - 1);
        FasgData->scrollTo(FDataModel->index(target, leftCol));
        break;
    case TScrollDirection::sdUp:
        // Upwards, the row before both the first one shown and the last one selected, but not
        // above row 0.
        target = std::max(std::min(topRow, FLastSelectedSection) - 1, 0);
        FasgData->scrollTo(FDataModel->index(target, leftCol));
        break;
    case TScrollDirection::sdRight:
        target = std::min(std::max(lastCol, FLastSelectedSection) + 1, cols - 1);
        FasgData->scrollTo(FDataModel->index(topRow, target));
        break;
    case TScrollDirection::sdLeft:
        target = std::max(std::min(leftCol, FLastSelectedSection) - 1, 0);
        FasgData->scrollTo(FDataModel->index(topRow, target));
        break;
    case TScrollDirection::sdNone:
        break;
    }
    // The section reached becomes the end of the next step, so every tick moves one further.
    FLastSelectedSection = target;
    // The current cell moves to the selection's corner without scrolling
    // the view back there.
    const bool autoScroll = FasgData->hasAutoScroll();
    FasgData->setAutoScroll(false);
    SelectHeaderRange(FInitiallySelectedSection, target);
    FasgData->setAutoScroll(autoScroll);
}

void TFormData::WatchSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The frame is watched only once, however often the window is shown.
    if (sub == nullptr || FWatchingSubWindow) return;
    FWatchingSubWindow = true;
    sub->installEventFilter(this);
    // A child of the main window is activated through its frame.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates Old, Qt::WindowStates New) {
        const bool active = New.testFlag(Qt::WindowActive);
        // Only a change of the active flag counts; other state changes such as maximizing are
        // ignored.
        if (Old.testFlag(Qt::WindowActive) == active || FCreatingForm || FClosingForm) return;
        if (active) {
            if (FasgData->isVisible()) FasgData->setFocus();
        } else {
            FGridData.CloseCellEditor();
        }
        if (DataWindowHooks().CommandStatesChanged) DataWindowHooks().CommandStatesChanged();
    });
}

// ---- editing ----------------------------------------------------------------------------------------------

bool TFormData::RunOperation(std::unique_ptr<TOperation> Operation)
{
    bool kept = false;
    try {
        // The undo stack's result is returned. An exception is shown to the user and gives false.
        kept = Undo().AddOperation(std::move(Operation));
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
    // Action states, size limits and fit run whether the operation succeeded or not, since a
    // partial change may still have altered the grid.
    UpdateActionStates();
    UpdateSizeLimits();
    PostFitMessage();
    return kept;
}

bool TFormData::AcceptCellEdit(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    if (FCreatingForm || FClosingForm) return false;
    // Cells outside the grid are refused.
    if (Col < 1 || Row < 1 || Col > FGridData.ColCount() || Row > FGridData.GridRowCount()) return false;
    // Surrounding blanks are trimmed. An empty text is accepted and empties the cell.
    const std::string text = TrimText(Text);
    double value = 0.0;
    if (!text.empty() && !TryLenientStrToFloat(text, value)) {
        // Storing it would empty the cell and lose the value that was there.
        Prompts().Beep();
        const std::string reason = "\"" + text + "\" is not a valid number; the cell keeps its value.";
        // The status line is used when the main window provides one; otherwise a warning box is
        // shown.
        if (DataWindowHooks().ShowStatusMessage) {
            DataWindowHooks().ShowStatusMessage(reason);
        } else {
            Prompts().ShowWarning(reason);
        }
        return false;
    }
    try {
        // An undo step is recorded only when the text differs. Identical text is still written
        // below, without a new step.
        if (text != FGridData.GetDataGridAsFullString(Col, Row)) {
            // The cell-edit operation captures the cell as it is now.
            TGridViewState& view = FGridData.View();
            const TGridRect selection = view.Selection;
            // The view state is narrowed to this cell, with the editor marked closed, while the
            // operation captures it.
            view.Selection = {Col, Row, Col, Row};
            view.Col = Col;
            view.Row = Row;
            const bool editorOpen = view.EditorOpen;
            view.EditorOpen = false;
            Undo().AddOperation(std::make_unique<TEditDataCell>(FGridData, Row, Col));
            // The user's editor flag and selection are put back afterwards.
            view.EditorOpen = editorOpen;
            view.Selection = selection;
        }
        // The new text is written only after the operation has recorded the old value.
        FGridData.SetDataGridAsFullString(Col, Row, text);
        return true;
    } catch (const std::exception&) {
        Prompts().Beep();
        return false;
    }
}

bool TFormData::AcceptPropertyEdit(int Row, std::int32_t Col, const std::string& Text)
{
    if (FCreatingForm || FClosingForm || Col < 1 || Col > FGridData.ColCount()) return false;
    std::int32_t property = -1;
    switch (Row) {
    // The property code handed to TColsFormat is 0 for name, 1 for unit, 2 for digits and 3 for
    // format. Offset and scale rows are refused, since they change only through their dialog.
    case TColPropertiesModel::rowName: property = 0; break;
    case TColPropertiesModel::rowUnit: property = 1; break;
    case TColPropertiesModel::rowDigits: property = 2; break;
    case TColPropertiesModel::rowFormat: property = 3; break;
    default: return false;
    }
    // Text equal to what is shown records no operation.
    if (Text == FPropsModel->CellText(Row, Col)) return false;
    try {
        Undo().AddOperation(std::make_unique<TColsFormat>(FGridData, property, Text, Col));
    } catch (const std::exception&) {
        Prompts().Beep();
        return false;
    }
    // The model is reset after the operation, so all property cells show the new state.
    FPropsModel->Reset();
    UpdateActionStates();
    return true;
}

void TFormData::EditOffsetAndScale(std::int32_t Col, bool FocusOnOffset)
{
    if (Col < 1 || Col > FGridData.ColCount() || !DataWindowHooks().ExecOffsetAndScaleDialog) return;
    TOffsetAndScaleForm form;
    form.Initialize(FocusOnOffset, FGridData, 0.0, Col);
    // Nothing is recorded when the hook reports the dialog declined or the form's modal result is
    // 0.
    if (!DataWindowHooks().ExecOffsetAndScaleDialog(form, this) || form.ModalResult() == 0) return;
    RunOperation(form.CreateOperation());
}

// ---- commands -----------------------------------------------------------------------------------------------

void TFormData::ExecuteCommand(TDataCommand Command)
{
    TDataWindowHooks& hooks = DataWindowHooks();
    switch (Command) {
    case TDataCommand::ShowColumnProperties: ShowColumnProperties(!ColumnPropertiesShown()); break;
    case TDataCommand::AddColumns: AddColumns(); break;
    case TDataCommand::InsertColumns: InsertColumns(); break;
    case TDataCommand::DeleteColumns: DeleteColumns(); break;
    case TDataCommand::AddRows: AddRows(); break;
    case TDataCommand::InsertRows: InsertRows(); break;
    case TDataCommand::DeleteRows: DeleteRows(); break;
    case TDataCommand::MaskRows: ChangeRowTag(TRowTag::rtMasked); break;
    case TDataCommand::MarkRows: ChangeRowTag(TRowTag::rtMarked); break;
    case TDataCommand::MakeRowsPlain: ChangeRowTag(TRowTag::rtNone); break;
    case TDataCommand::ViewMaskedRows: ToggleRowVisibility(TRowTag::rtMasked); break;
    case TDataCommand::ViewMarkedRows: ToggleRowVisibility(TRowTag::rtMarked); break;
    case TDataCommand::ViewPlainRows: ToggleRowVisibility(TRowTag::rtNone); break;
    case TDataCommand::ViewAllRows: ViewAllRows(); break;
    case TDataCommand::OffsetColumns: OffsetColumns(); break;
    case TDataCommand::CreateSeries: CreateSeries(); break;
    case TDataCommand::FormulaEntry:
        if (hooks.OpenFormulaEntry) hooks.OpenFormulaEntry(FGridData);
        break;
    case TDataCommand::KsdTranscriber:
        if (hooks.ShowTranscriber) hooks.ShowTranscriber(FGridData);
        break;
    case TDataCommand::Affinity:
        if (hooks.ShowAffinity) hooks.ShowAffinity(FGridData);
        break;
    case TDataCommand::Sauerbrey:
        if (hooks.ShowSauerbrey) hooks.ShowSauerbrey(FGridData);
        break;
    case TDataCommand::ModelingCenter:
        if (hooks.ShowModelingCenter) hooks.ShowModelingCenter(FGridData);
        break;
    case TDataCommand::Cut: cut(); break;
    case TDataCommand::Copy: copy(); break;
    case TDataCommand::Paste: paste(); break;
    case TDataCommand::PrintPreview: PrintPreview(); break;
    }
    // Runs after every command, including those that open other windows.
    UpdateActionStates();
}

void TFormData::ShowColumnProperties(bool Show)
{
    FasgColProperties->setVisible(Show);
    FActions[TDataCommand::ShowColumnProperties]->setChecked(Show);
    // The minimum and maximum heights depend on whether the properties grid is shown.
    UpdateSizeLimits();
    PostFitMessage();
}

void TFormData::AddColumns()
{
    if (!DataWindowHooks().ExecCountDialog) return;
    const std::optional<std::string> text = DataWindowHooks().ExecCountDialog(CountDialogSetup(TAddKind::akColumns, FGridData), this);
    // No text means the count dialog was cancelled.
    if (!text) return;
    try {
        // The text is parsed and the addition recorded on the undo stack by AddRowsOrCols. A
        // failure is shown as an error.
        AddRowsOrCols(FGridData, Undo(), TAddKind::akColumns, *text);
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
    UpdateSizeLimits();
    PostFitMessage();
}

void TFormData::InsertColumns()
{
    const TGridRect s = FGridData.GridSelection();
    if (s.Left < 1) return;
    // As many columns as are selected are inserted at the first selected one: columns 2..4 insert
    // three at 2.
    RunOperation(std::make_unique<TAddCols>(FGridData, s.Right - s.Left + 1, s.Left));
}

void TFormData::DeleteColumns()
{
    const TGridRect s = FGridData.GridSelection();
    // A selection from the first to the last column, including header column 0, would leave no
    // column and is refused.
    if (s.Left <= 1 && s.Right >= FGridData.ColCount()) {
        Prompts().Beep();
        Prompts().ShowError("Cannot delete all columns. At least one column must remain.");
        return;
    }
    RunOperation(std::make_unique<TDeleteCols>(FGridData));
}

void TFormData::AddRows()
{
    // Refused while only masked rows are shown.
    if (OnlyMaskedShown(FGridData)) {
        Prompts().ShowError("Can only add rows when all rows are shown.");
        return;
    }
    if (!DataWindowHooks().ExecCountDialog) return;
    const std::optional<std::string> text = DataWindowHooks().ExecCountDialog(CountDialogSetup(TAddKind::akRows, FGridData), this);
    if (!text) return;
    try {
        AddRowsOrCols(FGridData, Undo(), TAddKind::akRows, *text);
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
    UpdateSizeLimits();
    PostFitMessage();
}

void TFormData::InsertRows()
{
    if (OnlyMaskedShown(FGridData)) {
        Prompts().ShowMessage(TMessageKind::Information, "Can not insert rows when only masked rows are shown.", TMessageButtons::Ok);
        return;
    }
    const TGridRect s = FGridData.GridSelection();
    // Insertion needs a top row inside the grid; the selected height gives the count.
    if (s.Top < 1 || s.Top > FGridData.GridRowCount()) return;
    RunOperation(std::make_unique<TAddRows>(FGridData, s.Bottom - s.Top + 1, s.Top));
}

void TFormData::DeleteRows()
{
    const TGridRect s = FGridData.GridSelection();
    if (s.Top < 1 || s.Bottom < s.Top || s.Bottom > FGridData.GridRowCount()) return;
    const std::int32_t count = s.Bottom - s.Top + 1;
    // The count is compared with all data rows, not only the shown ones. With 10 data rows,
    // deleting 10 selected rows is refused.
    if (count >= FGridData.DataRowCount()) {
        Prompts().ShowError("Cannot delete all rows. At least one row must remain.");
        return;
    }
    RunOperation(std::make_unique<TDeleteRows>(FGridData, count, s.Top));
}

void TFormData::ChangeRowTag(TRowTag Tag)
{
    const TGridRect s = FGridData.GridSelection();
    // The selection's bottom and top row are passed in that order.
    RunOperation(std::make_unique<TChangeRowTag>(FGridData, Tag, s.Bottom, s.Top));
}

void TFormData::ToggleRowVisibility(TRowTag Tag)
{
    TRowTags tags = FGridData.RowVisibility();
    if (tags.Contains(Tag)) {
        tags.Exclude(Tag);
        // Removing the last visible tag is refused. UpdateActionStates puts back the check mark
        // the click had taken away.
        if (tags.Empty()) {
            Prompts().ShowError("At least one type of tag has to be visible");
            UpdateActionStates();
            return;
        }
        // A combination that would show no row at all is also refused.
        if (FGridData.RowVisibilityCount(tags) == 0) {
            Prompts().ShowError("There are no rows to show with the selected combination of visible tags");
            UpdateActionStates();
            return;
        }
    } else {
        // Adding a tag cannot hide rows, so it needs no check.
        tags.Include(Tag);
    }
    RunOperation(std::make_unique<TViewRowsWithTag>(FGridData, tags));
}

void TFormData::ViewAllRows() { RunOperation(std::make_unique<TViewRowsWithTag>(FGridData, TRowTags::All())); }

void TFormData::OffsetColumns()
{
    TRowOffsetDialog dialog([this](TRowOffsetForm& Form) {
        // Without a dialog hook the callback returns false, so the dialog yields no offsets.
        return DataWindowHooks().ExecRowOffsetDialog && DataWindowHooks().ExecRowOffsetDialog(Form, this);
    });
    // The operation receives the dialog, and its result is recorded through the usual undo path.
    RunOperation(std::make_unique<TRowOffset>(FGridData, dialog));
}

void TFormData::CreateSeries()
{
    if (!DataWindowHooks().ExecCreateSeriesDialog || FGridData.ColCount() < 1) return;
    TCreateSeriesForm form(FGridData, Undo());
    // The series starts at the selection's first column, clamped into 1..ColCount, so a header
    // selection at column 0 still names column 1.
    form.SetColumnIndex(std::clamp(FGridData.GridSelection().Left, 1, FGridData.ColCount()));
    DataWindowHooks().ExecCreateSeriesDialog(form, this);
    UpdateActionStates();
}

bool TFormData::IsLastCell(const QModelIndex& Index) const
{
    // The bottom-right cell of the model, as it is at the time of the call.
    return Index.isValid() && Index.column() == FDataModel->columnCount() - 1 && Index.row() == FDataModel->rowCount() - 1;
}

void TFormData::AppendRowFromTab()
{
    // Not an operation: undo does not take the row away again.
    FGridData.AddRows(1);
    // The current cell moves to the first column of the new last row, and the view scrolls there.
    const QModelIndex next = FDataModel->index(FDataModel->rowCount() - 1, 0);
    FasgData->setCurrentIndex(next);
    FasgData->scrollTo(next);
}

// ---- edit commands --------------------------------------------------------------------------------------------

void TFormData::cut()
{
    if (FDataGridActive) {
        // The editor's text and selection go to the view state before the operation, and any
        // change the operation makes comes back to the editor afterwards.
        SyncEditorToView();
        RunOperation(std::make_unique<TCut>(FGridData));
        SyncEditorFromView();
        return;
    }
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // In the properties grid, only selected text of an open line editor is cut: copied to the
    // clipboard, then deleted.
    if (editor != nullptr && FasgColProperties->isAncestorOf(editor) && editor->hasSelectedText()) {
        Clipboard().SetContents({}, editor->selectedText().toStdString());
        editor->del();
    }
}

void TFormData::copy()
{
    if (FDataGridActive) {
        // With a cell editor open, only its selected text is copied; nothing is copied without a
        // selection.
        if (QLineEdit* editor = CellEditor()) {
            if (editor->hasSelectedText()) Clipboard().SetContents({}, editor->selectedText().toStdString());
            return;
        }
        // A selection that starts in the header row or column is copied
        // from the first data row or column.
        TGridViewState& view = FGridData.View();
        // The selection is widened only for this copy and is restored afterwards, even when
        // copying fails.
        const TGridRect kept = view.Selection;
        TGridRect s = FGridData.GridSelection();
        s.Left = std::max(s.Left, 1);
        s.Top = std::max(s.Top, 1);
        view.Selection = s;
        try {
            FGridData.CopySelectedGridValuesToClipboard();
        } catch (const std::exception& e) {
            Prompts().ShowError(e.what());
        }
        view.Selection = kept;
        return;
    }
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor != nullptr && FasgColProperties->isAncestorOf(editor)) {
        if (editor->hasSelectedText()) Clipboard().SetContents({}, editor->selectedText().toStdString());
        return;
    }
    // The selected property cells as text lines.
    const QModelIndexList cells = FasgColProperties->selectionModel()->selectedIndexes();
    if (cells.isEmpty()) return;
    // The bounding rectangle of the selected cells is copied, so unselected cells inside it come
    // along. Cells at rows 0 and 2, columns 0 and 1 give three tab-separated lines of two values.
    int top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    std::string text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            text += FPropsModel->CellText(r, c + 1);
        }
        // Each line ends in a carriage return and line feed.
        text += "\r\n";
    }
    Clipboard().SetContents({}, text);
}

void TFormData::paste()
{
    if (FDataGridActive) {
        // The same editor round trip as cut, so pasting can change the text being typed.
        SyncEditorToView();
        RunOperation(std::make_unique<TPaste>(FGridData));
        SyncEditorFromView();
        return;
    }
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor != nullptr && FasgColProperties->isAncestorOf(editor) && Clipboard().HasText()) {
        const QString text = Q(Clipboard().GetText());
        // Only the first line of the clipboard goes into a property editor, since a line edit
        // holds a single line.
        const qsizetype lineEnd = text.indexOf(QRegularExpression("[\r\n]"));
        editor->insert(lineEnd < 0 ? text : text.left(lineEnd));
    }
}

void TFormData::clear()
{
    if (FDataGridActive) {
        SyncEditorToView();
        // Clearing the data grid is an undoable operation, with the editor state copied around it.
        RunOperation(std::make_unique<TClear>(FGridData));
        SyncEditorFromView();
        return;
    }
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // In the properties grid only an open line editor is affected: its selection, or the character
    // after the cursor, is deleted.
    if (editor != nullptr && FasgColProperties->isAncestorOf(editor)) editor->del();
}

void TFormData::selectAll() { FGridData.SelectAllGridData(); }

// ---- printing -------------------------------------------------------------------------------------------------

void TFormData::Print()
{
    // The cell editor is closed first, so the printout does not run while an edit is open.
    FGridData.CloseCellEditor();
    if (DataWindowHooks().PrintGrid) DataWindowHooks().PrintGrid(*this);
}

void TFormData::PrintPreview()
{
    FGridData.CloseCellEditor();
    if (DataWindowHooks().ShowPrintPreview) DataWindowHooks().ShowPrintPreview(*this);
}

}  // namespace kelvix::ui
