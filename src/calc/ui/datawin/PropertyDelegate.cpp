/*
 * Gives the format and digits rows of the column properties a drop-down list in place of the
 * default editor, and hands every other row to QStyledItemDelegate. createEditor builds the list,
 * setEditorData selects the entry matching the model's edit text, and setModelData writes the
 * chosen text back as the edit value. The open editor is remembered in FEditor so that
 * CommitAndClose can commit and close it from outside the view, and destroyEditor forgets it
 * again.
 */
#include "calc/ui/datawin/PropertyDelegate.h"

#include <QComboBox>

#include "calc/ui/datawin/ColPropertiesModel.h"

namespace kelvix::ui {

TPropertyDelegate::TPropertyDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* TPropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() == TColPropertiesModel::rowFormat || index.row() == TColPropertiesModel::rowDigits) {
        auto* combo = new QComboBox(parent);
        if (index.row() == TColPropertiesModel::rowFormat) {
            combo->addItems({"Exponent", "Fixed", "General"});
        } else {
            for (int d = 0; d <= 9; ++d) combo->addItem(QString::number(d));
        }
        FEditor = combo;
        return combo;
    }
    FEditor = QStyledItemDelegate::createEditor(parent, option, index);
    return FEditor;
}

void TPropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findText gives -1 when the model's text is not one of the entries, which leaves the list
        // with no current item.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TPropertyDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the remembered editor is forgotten; FEditor is a QPointer, so it also becomes null if
    // the widget is deleted some other way.
    if (editor == FEditor) FEditor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TPropertyDelegate::CommitAndClose()
{
    QWidget* editor = FEditor;
    if (editor == nullptr) return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace kelvix::ui
