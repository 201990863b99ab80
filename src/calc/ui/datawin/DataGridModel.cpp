/*
 * Maps a document onto a Qt table model. Model row r and column c are grid row r + 1 and document
 * column c + 1, and the document's row and column 0 hold the header texts. Display text is the
 * formatted value, edit text the full value, and colours come from each row's tag. Edits go to
 * OnEditAccepted. Reset re-reads counts after structural changes, while Refresh only asks the view
 * to repaint values.
 */
#include "calc/ui/datawin/DataGridModel.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace


TDataGridModel::TDataGridModel(TGridData& Data, QObject* parent) : QAbstractTableModel(parent), FData(Data) {}

int TDataGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FData.GridRowCount(); }

int TDataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FData.ColCount(); }

QVariant TDataGridModel::data(const QModelIndex& index, int role) const
{
    // Indexes beyond the current counts give an empty value instead of reaching the document.
    if (!index.isValid() || index.row() >= FData.GridRowCount() || index.column() >= FData.ColCount()) return {};
    const std::int32_t col = index.column() + 1;
    const std::int32_t row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        // The display text may be rounded by the column's format. The edit text below is the full
        // value, so opening an editor does not lose digits.
        return Q(FData.GetDataGridAsFormatedString(col, row));
    case Qt::EditRole:
        return Q(FData.GetDataGridAsFullString(col, row));
    case Qt::BackgroundRole:
        // Marked rows are lime, masked rows red, and all other rows use the palette's base colour.
        switch (FData.GetGridRowTag(row)) {
        case TRowTag::rtMarked: return QBrush(kLime);
        case TRowTag::rtMasked: return QBrush(Qt::red);
        // Plain cells in the palette's own cell colours: the highlight-text
        // colour is light on a dark palette, as the text is.
        default: return QBrush(QApplication::palette().color(QPalette::Base));
        }
    case Qt::ForegroundRole:
        // Plain rows use the palette text colour. Tagged rows use the window text colour on their
        // lime or red background.
        if (FData.GetGridRowTag(row) == TRowTag::rtNone) return QBrush(QApplication::palette().color(QPalette::Text));
        return QBrush(QApplication::palette().color(QPalette::WindowText));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= FData.ColCount()) return {};
        // Column captions are the document's row 0 as formatted text.
        if (role == Qt::DisplayRole) return Q(FData.GetDataGridAsFormatedString(section + 1, 0));
        return {};
    }
    if (section < 0 || section >= FData.GridRowCount()) return {};
    // Row captions come from the document, so they can differ from the model row number when some
    // rows are hidden.
    if (role == Qt::DisplayRole) return Q(FData.GetDataGridRowName(section + 1));
    // The row numbers turn lime only when the visibility set is exactly the marked tag.
    if (role == Qt::BackgroundRole && FData.RowVisibility() == TRowTags{TRowTag::rtMarked}) return QBrush(kLime);
    return {};
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell is editable. Whether the text is kept is decided by OnEditAccepted.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TDataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !OnEditAccepted) return false;
    // Column comes before row here, the reverse of the properties model's callback.
    return OnEditAccepted(index.column() + 1, index.row() + 1, value.toString().toStdString());
}

void TDataGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TDataGridModel::Refresh()
{
    // With no rows or no columns no signal is sent, since no valid range exists.
    const int rows = rowCount();
    const int cols = columnCount();
    // One signal for the whole range: the view repaints what it shows.
    if (rows > 0 && cols > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
}

}  // namespace kelvix::ui
