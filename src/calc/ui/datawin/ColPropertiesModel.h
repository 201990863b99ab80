#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <string>

#include "core/document/GridData.h"

namespace kelvix::ui {

// The column properties above the data grid: one model column per document
// column, six rows (name, offset, scale, unit, value format, digits).
class TColPropertiesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRow { rowName = 0, rowOffset, rowScale, rowUnit, rowFormat, rowDigits, rowCount_ };

    explicit TColPropertiesModel(kelvix::TGridData& Data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void Reset();
    // The cell text of row Row for document column Col (1-based).
    std::string CellText(int Row, std::int32_t Col) const;

    // Called by setData for the text rows and the list rows.
    std::function<bool(int Row, std::int32_t Col, const std::string& Text)> OnEditAccepted;

private:
    kelvix::TGridData& FData;
};

}  // namespace kelvix::ui
