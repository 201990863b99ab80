#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

namespace kelvix::ui {

class TFormData;

// The data grid's cell editor, mirrored into the document's view state so
// that the operations see what is being typed; and the tag colours of
// selected cells.
class TDataCellDelegate : public QStyledItemDelegate {
public:
    explicit TDataCellDelegate(TFormData& Form);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Tab in the last cell appends a row as it does without an editor.
    bool eventFilter(QObject* object, QEvent* event) override;

    // Accepts and closes the open editor.
    void CommitAndClose();

    QLineEdit* Editor() const { return FEditor; }

private:
    TFormData& FForm;
    mutable QPointer<QLineEdit> FEditor;
};

}  // namespace kelvix::ui
