#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <functional>
#include <string>

#include "core/document/GridData.h"

namespace kelvix::ui {

// Row tag colours: marked rows lime, masked red; selected, olive and purple.
inline const QColor kLime(0, 255, 0);
inline const QColor kOlive(128, 128, 0);
inline const QColor kPurple(128, 0, 128);

// The cells of a document as the grid shows them: columns 1..ColCount as
// model columns 0.., grid rows 1..GridRowCount as model rows 0... Nothing
// is copied; every cell is read from the column store when it is drawn.
class TDataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataGridModel(kelvix::TGridData& Data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Structure changed (rows, columns, visibility): counts are read anew.
    void Reset();
    // Values or tags changed: the shown cells are drawn again.
    void Refresh();

    // Called by setData: the accepted text of grid cell (Col, Row), 1-based.
    std::function<bool(std::int32_t Col, std::int32_t Row, const std::string& Text)> OnEditAccepted;

private:
    kelvix::TGridData& FData;
};

}  // namespace kelvix::ui
