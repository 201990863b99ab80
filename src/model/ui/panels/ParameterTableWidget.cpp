/*
 * Shows a model's parameter table in a QTableWidget and sends each cell edit back to the model.
 * The model's table keeps its headers in row 0, so widget row r shows table row r + 1, and every
 * call into the model adds that 1. Refresh rebuilds the cells from the model's texts and fits the
 * height. The delegate supplies drop-down editors for Format and Digits and queues each changed
 * text to ApplyEdit, which edits the model and refreshes. Tooltips and red borders are asked of
 * the model per cell.
 */
#include "model/ui/panels/ParameterTableWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "core/base/PromptService.h"
#include "model/framework/CustomModel.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Format and Digits edit through drop-down lists; every editor's result
// goes to the model only after the editor has closed, since accepting an
// edit refills the table.
class TParameterDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the table, so the table deletes it; FTable refers back to that
    // same widget.
    explicit TParameterDelegate(TParameterTableWidget& Table) : QStyledItemDelegate(&Table), FTable(Table) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        if (Index.column() == ptcFormat || Index.column() == ptcDigits) {
            auto* combo = new QComboBox(Parent);
            if (Index.column() == ptcFormat) {
                for (const char* choice : kParamTableFormatChoices) combo->addItem(QString::fromLatin1(choice));
            } else {
                for (const char* choice : kParamTableDigitChoices) combo->addItem(QString::fromLatin1(choice));
                combo->setMaxVisibleItems(10);
            }
            // A choice is an edit of its own: it ends the editing at once.
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
                // createEditor is const, but emitting commitData and closeEditor needs a non-const
                // delegate.
                auto* self = const_cast<TParameterDelegate*>(this);
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            return combo;
        }
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }

    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
            // findText gives -1 for a cell text that is not one of the choices, which leaves the
            // combo with no current item.
            combo->setCurrentIndex(combo->findText(Index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, Index);
    }

    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(Editor))
            text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(Editor))
            text = edit->text();
        else
            return;
        // An unchanged text makes no model call, so opening and closing an editor without a change
        // never refills the table.
        if (text == Index.data(Qt::EditRole).toString()) return;
        const int col = Index.column();
        // Row and column go into the queued call as plain numbers rather than as the index, since
        // the refill after an edit may change the rows.
        const int row = Index.row() + 1;
        QMetaObject::invokeMethod(
            &FTable, [table = &FTable, col, row, text] { table->ApplyEdit(col, row, text); }, Qt::QueuedConnection);
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        // The border is drawn over the normal painting and pulled in by one pixel on the right and
        // bottom, so it stays inside the cell's rectangle.
        if (FTable.HasRedBorder(Index.column(), Index.row() + 1)) {
            Painter->save();
            Painter->setPen(QPen(Qt::red, 1));
            Painter->setBrush(Qt::NoBrush);
            Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
            Painter->restore();
        }
    }

private:
    TParameterTableWidget& FTable;
};

}  // namespace

TParameterTableWidget::TParameterTableWidget(TCustomModelForm& Model, std::function<bool(int Col)> ReadOnlyColumn, QWidget* Parent)
    : QTableWidget(Parent), FModel(Model), FReadOnlyColumn(std::move(ReadOnlyColumn))
{
    setObjectName(QStringLiteral("asgParameters"));
    setColumnCount(kParamTableColCount);
    QStringList headers;
    for (const char* h : kParamTableHeaders) headers << QString::fromLatin1(h);
    setHorizontalHeaderLabels(headers);
    // Row 0 makes CellHint return the column's generic hint, so the header tooltips need no cell
    // text.
    for (int c = 0; c < kParamTableColCount; ++c) horizontalHeaderItem(c)->setToolTip(CellHint(c, 0));
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected editable cell open its editor directly.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setItemDelegate(new TParameterDelegate(*this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMaximumHeight(kParamTableMaxHeight);
    Refresh();
}

bool TParameterTableWidget::IsReadOnlyColumn(int Col) const
{
    // The ID column stays read-only whatever the callback says; with an empty callback every other
    // column is editable.
    return Col == ptcID || (FReadOnlyColumn && FReadOnlyColumn(Col));
}

bool TParameterTableWidget::HasRedBorder(int Col, int TableRow) const
{
    const TParameterTable& table = FModel.ParameterTable();
    // Rows outside the model's data, header row 0 included, never get a border.
    return TableRow > 0 && TableRow < table.RowCount() && table.HasRedBorder(Col, TableRow);
}

QString TParameterTableWidget::CellHint(int Col, int TableRow) const
{
    const TParameterTable& table = FModel.ParameterTable();
    if (Col < 0 || Col >= kParamTableColCount) return {};
    // For the header row or a row past the data the column's generic hint is returned, as the
    // header tooltips use with row 0.
    if (TableRow <= 0 || TableRow >= table.RowCount()) return Q(kParamTableHints[static_cast<std::size_t>(Col)]);
    const QString text = Q(table.Cell(Col, TableRow));
    // Cell margins: the text is cut off when it needs more than the column.
    const bool wider = fontMetrics().horizontalAdvance(text) + 8 > columnWidth(Col);
    return Q(table.Hint(Col, TableRow, wider));
}

void TParameterTableWidget::Refresh()
{
    const TParameterTable& table = FModel.ParameterTable();
    // The model's RowCount counts the header row, so 4 table rows give 3 widget rows, and an empty
    // table gives none.
    const int rows = table.RowCount() > 0 ? table.RowCount() - 1 : 0;
    setRowCount(rows);
    const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor fixed = QApplication::palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        const int tableRow = r + 1;
        for (int c = 0; c < kParamTableColCount; ++c) {
            QTableWidgetItem* cell = item(r, c);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                setItem(r, c, cell);
            }
            cell->setText(Q(table.Cell(c, tableRow)));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!IsReadOnlyColumn(c)) flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            // Fixed cells take the button colour; the others alternate white on even table rows
            // and the tooltip-base colour on odd ones.
            if (TParameterTable::IsFixedCell(c, tableRow))
                cell->setBackground(fixed);
            else
                cell->setBackground(tableRow % 2 == 0 ? QColor(Qt::white) : info);
        }
    }
    resizeColumnsToContents();
    FitHeight();
    viewport()->update();
}

void TParameterTableWidget::FitHeight()
{
    // The height covers the header, the frame on both sides, every row and a visible horizontal
    // scroll bar, capped at kParamTableMaxHeight: a 24-pixel header, a 1-pixel frame and five
    // 20-pixel rows give 126.
    int height = horizontalHeader()->height() + 2 * frameWidth();
    for (int r = 0; r < rowCount(); ++r) height += rowHeight(r);
    if (horizontalScrollBar()->isVisible()) height += horizontalScrollBar()->height();
    setFixedHeight(std::min(height, kParamTableMaxHeight));
}

void TParameterTableWidget::ApplyEdit(int Col, int TableRow, const QString& Text)
{
    // The model refuses an edit by throwing; its message is shown, and the table still refreshes
    // below.
    try {
        FModel.EditParameterCell(Col, TableRow, Text.toStdString());
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
    // A refused edit shows the model's text again.
    Refresh();
    // OnEdited runs after the refresh on every path, including a refused edit.
    if (OnEdited) OnEdited();
}

bool TParameterTableWidget::viewportEvent(QEvent* Event)
{
    // Tooltips are built per cell on request rather than stored on items, so they follow the
    // current text and column width. The event is always consumed, and outside any cell the
    // tooltip is hidden.
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid())
            QToolTip::showText(help->globalPos(), CellHint(index.column(), index.row() + 1), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTableWidget::viewportEvent(Event);
}

}  // namespace kelvix::ui
