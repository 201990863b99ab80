#pragma once
// The parameter table of a model (asgParameters): presents the model's
// table texts, and hands each finished edit to the model once the editor
// has closed.

#include <QTableWidget>
#include <functional>

namespace kelvix {
class TCustomModelForm;
}

namespace kelvix::ui {

class TParameterTableWidget : public QTableWidget {
    Q_OBJECT
public:
    // ReadOnlyColumn names the columns the model sets itself (the ID column
    // is never editable).
    TParameterTableWidget(TCustomModelForm& Model, std::function<bool(int Col)> ReadOnlyColumn, QWidget* Parent = nullptr);

    // The model's table into the cells; the height follows the row count.
    void Refresh();
    // After each accepted edit (the model is refreshed already).
    std::function<void()> OnEdited;

    // The hint of a cell of the model's table (row 0 the headers), with the
    // cell's text first when it is wider than its column.
    QString CellHint(int Col, int TableRow) const;
    bool IsReadOnlyColumn(int Col) const;
    bool HasRedBorder(int Col, int TableRow) const;

    // Hands a finished edit to the model; queued by the editor.
    void ApplyEdit(int Col, int TableRow, const QString& Text);

protected:
    bool viewportEvent(QEvent* Event) override;

private:
    void FitHeight();

    TCustomModelForm& FModel;
    std::function<bool(int Col)> FReadOnlyColumn;
};

}  // namespace kelvix::ui
