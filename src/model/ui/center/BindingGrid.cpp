/*
 * Fills Qt list and table widgets from the binding tables and turns the user's checks, edits and
 * column drops into calls of the grid's handlers. Fill rebuilds every item with FFilling set, so
 * the itemChanged signals it causes are ignored. Each item stores under custom roles the check
 * state last reported and whether it takes a dropped column. CellChanged and dropEvent work out
 * the table column and table row (grid row plus one, as table row 0 is the header) and queue the
 * handler call on the event loop, so it runs only after Qt's own handling has returned.
 */
#include "model/ui/center/BindingGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

namespace kelvix::ui {

namespace {

// The check state last passed on, so CellChanged can tell a real toggle from any other change of
// the item.
constexpr int kCheckedRole = Qt::UserRole;
// Marks cells that accept a column name dropped from the list.
constexpr int kAcceptsColumnRole = Qt::UserRole + 1;

}  // namespace

TAvailableColumnsList::TAvailableColumnsList(QWidget* Parent) : QListWidget(Parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TAvailableColumnsList::Fill(const std::vector<std::string>& Names)
{
    clear();
    for (const std::string& name : Names) addItem(QString::fromStdString(name));
}

QStringList TAvailableColumnsList::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* TAvailableColumnsList::mimeData(const QList<QListWidgetItem*>& Items) const
{
    auto* mime = new QMimeData;
    // Only the first item's name is carried; an empty selection gives data without text, which the
    // grid's drag events reject.
    if (!Items.isEmpty()) mime->setText(Items.front()->text());
    return mime;
}

TBindingGrid::TBindingGrid(TBindTable Table, QWidget* Parent) : QTableWidget(Parent), FTable(Table)
{
    setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, so it must accept drops too.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    connect(this, &QTableWidget::itemChanged, this, &TBindingGrid::CellChanged);
}

void TBindingGrid::Fill(const TBindingTables& Tables)
{
    FFilling = true;
    // Table row 0 becomes the header, so the grid shows one row fewer; a table with no rows gives
    // 0, not -1.
    const int rows = std::max(0, Tables.RowCount(FTable) - 1);
    const int cols = Tables.ColCount(FTable);
    setColumnCount(cols);
    setRowCount(rows);
    QStringList headers;
    for (int c = 0; c < cols; ++c) headers << QString::fromStdString(Tables.Cell(FTable, c, 0).Text);
    setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const TBindCell cell = Tables.Cell(FTable, c, r + 1);
            auto* item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (cell.CheckBox) {
                item->setCheckState(cell.Checked ? Qt::Checked : Qt::Unchecked);
                item->setData(kCheckedRole, cell.Checked);
                if (cell.Editable) flags |= Qt::ItemIsUserCheckable;
            } else {
                item->setText(QString::fromStdString(cell.Text));
                if (cell.Editable) flags |= Qt::ItemIsEditable;
            }
            // Stored for every cell, checkbox or text, for AcceptsDropAt.
            item->setData(kAcceptsColumnRole, cell.AcceptsColumn);
            item->setFlags(flags);
            setItem(r, c, item);
        }
    }
    // Captions and column names are read whole.
    resizeColumnsToContents();
    FFilling = false;
}

void TBindingGrid::SetHiddenColumn(int Col)
{
    // Shows every other column; a Col outside the range shows them all.
    for (int c = 0; c < columnCount(); ++c) setColumnHidden(c, c == Col);
}

void TBindingGrid::CellChanged(QTableWidgetItem* Item)
{
    if (FFilling || Item == nullptr) return;
    const int col = Item->column();
    // Back from grid row to table row, e.g. grid row 0 is table row 1.
    const int row = Item->row() + 1;
    if (Item->flags().testFlag(Qt::ItemIsUserCheckable)) {
        const bool checked = Item->checkState() == Qt::Checked;
        // The setData below raises itemChanged again; this comparison ends that nested call at
        // once.
        if (checked == Item->data(kCheckedRole).toBool()) return;
        Item->setData(kCheckedRole, checked);
        if (!FHandlers.Check) return;
        // The grid is inside its own handling of the click: the centre may
        // rebuild it only afterwards.
        QMetaObject::invokeMethod(
            this, [this, col, row, checked] { FHandlers.Check(FTable, col, row, checked); }, Qt::QueuedConnection);
        return;
    }
    if (!FHandlers.Edit) return;
    const std::string text = Item->text().toStdString();
    QMetaObject::invokeMethod(
        this, [this, col, row, text] { FHandlers.Edit(FTable, col, row, text); }, Qt::QueuedConnection);
}

bool TBindingGrid::AcceptsDropAt(const QPoint& Pos, int& Col, int& Row) const
{
    const QTableWidgetItem* target = itemAt(Pos);
    // Empty space and cells without the role take no drop.
    if (target == nullptr || !target->data(kAcceptsColumnRole).toBool()) return false;
    Col = target->column();
    Row = target->row() + 1;
    return true;
}

void TBindingGrid::dragEnterEvent(QDragEnterEvent* Event)
{
    // Any text may enter; dragMoveEvent then narrows the drop to accepting cells.
    if (Event->mimeData()->hasText()) {
        Event->acceptProposedAction();
    } else {
        Event->ignore();
    }
}

void TBindingGrid::dragMoveEvent(QDragMoveEvent* Event)
{
    int col = 0;
    int row = 0;
    if (Event->mimeData()->hasText() && AcceptsDropAt(Event->position().toPoint(), col, row)) {
        Event->acceptProposedAction();
    } else {
        Event->ignore();
    }
}

void TBindingGrid::dropEvent(QDropEvent* Event)
{
    int col = 0;
    int row = 0;
    // With no Drop handler the drop is refused, so the drag ends without effect.
    if (!Event->mimeData()->hasText() || !AcceptsDropAt(Event->position().toPoint(), col, row) || !FHandlers.Drop) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    // Copied into the lambda so that the queued call does not read the event.
    const std::string name = Event->mimeData()->text().toStdString();
    QMetaObject::invokeMethod(
        this, [this, col, row, name] { FHandlers.Drop(FTable, col, row, name); }, Qt::QueuedConnection);
}

}  // namespace kelvix::ui
