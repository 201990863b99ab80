#pragma once
// The grids of the modelling centre's binding tables and the list of
// unassigned columns they take drops from. A grid shows the cells the
// centre's tables describe and hands every finished edit, check and
// dropped column back to the centre, after the grid's own edit is over
// (queued), so that the centre may rebuild the grid.

#include <QListWidget>
#include <QTableWidget>
#include <functional>

#include "model/center/BindingTables.h"

namespace kelvix::ui {

// The unassigned columns; dragging an item carries its name as text.
class TAvailableColumnsList : public QListWidget {
    Q_OBJECT
public:
    explicit TAvailableColumnsList(QWidget* Parent);
    void Fill(const std::vector<std::string>& Names);
    // What a drag of the item carries.
    QMimeData* DragData(const QList<QListWidgetItem*>& Items) const { return mimeData(Items); }

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;
    QStringList mimeTypes() const override;
};

class TBindingGrid : public QTableWidget {
    Q_OBJECT
public:
    // Edits reach the centre through these (table, column, row, text or
    // check); they return whether the model changed.
    struct THandlers {
        std::function<void(TBindTable, int Col, int Row, const std::string& Text)> Edit;
        std::function<void(TBindTable, int Col, int Row, bool Checked)> Check;
        std::function<void(TBindTable, int Col, int Row, const std::string& Column)> Drop;
    };
    TBindingGrid(TBindTable Table, QWidget* Parent);

    TBindTable Table() const { return FTable; }
    void SetHandlers(THandlers Handlers) { FHandlers = std::move(Handlers); }
    // Shows the tables' cells (row 0 becomes the header).
    void Fill(const TBindingTables& Tables);
    // A column the tables hide (the standard deviation of a single variable).
    void SetHiddenColumn(int Col);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void CellChanged(QTableWidgetItem* Item);
    bool AcceptsDropAt(const QPoint& Pos, int& Col, int& Row) const;

    TBindTable FTable;
    THandlers FHandlers;
    bool FFilling = false;
};

}  // namespace kelvix::ui
