/*
 * Supplies the data grid's line-edit cell editor and its cell painting. While an editor exists,
 * its column, row and open flag are written to the document's view state. Every text, selection or
 * cursor change calls the form's SyncEditorToView, so operations such as cut or paste see what is
 * being typed, and destroyEditor clears the open flag again. Painting keeps a selected row's tag
 * visible by using tag colours instead of the highlight. Tab in the last cell commits the editor
 * and appends a row.
 */
#include "calc/ui/datawin/DataCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

#include "calc/ui/datawin/DataGridModel.h"
#include "calc/ui/datawin/FormData.h"

namespace kelvix::ui {

TDataCellDelegate::TDataCellDelegate(TFormData& Form) : QStyledItemDelegate(&Form), FForm(Form) {}

QWidget* TDataCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    Q_UNUSED(option);
    TGridViewState& view = FForm.FGridData.View();
    // These are set when the editor is created, before setEditorData loads the text, so the view
    // state names the edited cell from the start. Model indexes are 0-based and the view state is
    // 1-based.
    view.EditorOpen = true;
    view.Col = index.column() + 1;
    view.Row = index.row() + 1;
    // Only the most recent editor is tracked; destroyEditor compares against it. The member is
    // mutable because these overrides are const.
    FEditor = editor;
    // The connections use the form as context, so they end when either the form or the editor is
    // destroyed.
    QObject::connect(editor, &QLineEdit::textChanged, &FForm, [this] { FForm.SyncEditorToView(); });
    QObject::connect(editor, &QLineEdit::selectionChanged, &FForm, [this] { FForm.SyncEditorToView(); });
    QObject::connect(editor, &QLineEdit::cursorPositionChanged, &FForm, [this] { FForm.SyncEditorToView(); });
    return editor;
}

void TDataCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    // Selecting all the text lets typing replace the value. The form's copy of text and selection
    // is refreshed afterwards, so it matches the loaded text.
    edit->selectAll();
    FForm.SyncEditorToView();
}

void TDataCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the tracked editor clears the open flag, so destroying an older editor cannot mark a
    // newer one as closed.
    if (editor == FEditor) {
        FForm.FGridData.View().EditorOpen = false;
        FEditor = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TDataCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The colour group follows the widget state: disabled first, then active window, otherwise
    // inactive.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    QColor textColor;
    if (selected) {
        QColor highlight = option.palette.color(group, QPalette::Highlight);
        const TRowTag tag = FForm.FGridData.GetGridRowTag(index.row() + 1);
        // Selected marked rows turn olive and selected masked rows purple, so the tag still shows
        // under the selection. Plain rows keep the palette highlight.
        if (tag == TRowTag::rtMarked) highlight = kOlive;
        if (tag == TRowTag::rtMasked) highlight = kPurple;
        painter->fillRect(option.rect, highlight);
        textColor = option.palette.color(group, QPalette::HighlightedText);
    } else {
        // Unselected cells take their background and text colours from the model, which derives
        // them from the row tag.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>()) painter->fillRect(option.rect, background.value<QBrush>());
        const QVariant foreground = index.data(Qt::ForegroundRole);
        textColor = foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color() : option.palette.color(group, QPalette::Text);
    }

    QString text = index.data(Qt::DisplayRole).toString();
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Text is inset by the focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(option.font);
    // The sum of the character widths is enough to see that a number fits.
    int width = 0;
    for (const QChar c : text) width += metrics.horizontalAdvance(c);
    // Eliding only happens when the summed width exceeds the inset rectangle. For example, a
    // 60-pixel value in a 50-pixel rectangle is cut and ends with an ellipsis.
    if (width > textRect.width()) text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter->setFont(option.font);
    painter->setPen(textColor);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // The model gives right alignment for every cell. The left-aligned fallback only applies when
    // no alignment is returned.
    const int flags = alignment.isValid() ? alignment.toInt() : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    painter->drawText(textRect, flags | Qt::TextSingleLine, text);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // The focus frame copies the cell's option and adds keyboard-focus and item state, so the
        // style draws it around this cell.
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

bool TDataCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && object == FEditor) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Tab together with Ctrl or Alt is left to the default handling. Returning true consumes
        // the key, so the view does not also move to another cell.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            FForm.IsLastCell(FForm.DataGrid()->currentIndex())) {
            CommitAndClose();
            FForm.AppendRowFromTab();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TDataCellDelegate::CommitAndClose()
{
    // commitData is sent before closeEditor, so the model's setData receives the text while the
    // editor still exists.
    QLineEdit* editor = FEditor;
    // With no open editor there is nothing to commit.
    if (editor == nullptr) return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace kelvix::ui
