#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace kelvix::ui {

// Lists for the value format and digits rows of the column properties.
class TPropertyDelegate : public QStyledItemDelegate {
public:
    explicit TPropertyDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Accepts and closes the open editor, if any.
    void CommitAndClose();

private:
    mutable QPointer<QWidget> FEditor;
};

}  // namespace kelvix::ui
