/*
 * Presents a document's column properties as a six-row table with one model column per document
 * column. Every cell is read from the document each time it is asked for. Model column c is
 * document column c + 1. Edits are not written here: setData passes the text to OnEditAccepted,
 * which the owning window sets. After a change the window calls Reset so the view reads every cell
 * again.
 */
#include "calc/ui/datawin/ColPropertiesModel.h"

#include "calc/tools/OffsetAndScaleForm.h"
#include "core/base/NumberText.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace


TColPropertiesModel::TColPropertiesModel(TGridData& Data, QObject* parent) : QAbstractTableModel(parent), FData(Data) {}

int TColPropertiesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int TColPropertiesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FData.ColCount(); }

std::string TColPropertiesModel::CellText(int Row, std::int32_t Col) const
{
    switch (Row) {
    case rowName: return FData.GetColName(Col);
    // The offset is shown through ScaleRelativeText together with the column's scale, not as a
    // plain number.
    case rowOffset: return ScaleRelativeText(FData.GetColOffset(Col), FData.GetColScale(Col));
    case rowScale: return FloatToStr(FData.GetColScale(Col));
    case rowUnit: return FData.GetColUnit(Col);
    case rowFormat: return FData.GetColValueFormatAsString(Col);
    case rowDigits: return std::to_string(FData.GetColDigits(Col));
    default: return {};
    }
}

QVariant TColPropertiesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= FData.ColCount()) return {};
    // Display and edit text are the same, so an editor opens on exactly what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Q(CellText(index.row(), index.column() + 1));
    return {};
}

QVariant TColPropertiesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Horizontal sections are numbered from 1, matching document columns, although the properties
    // grid hides that header.
    if (orientation == Qt::Horizontal) return section + 1;
    static const char* const names[rowCount_] = {"Name", "Offset", "Scale", "Unit", "Format", "Digits"};
    // The names array has one entry per TRow value before rowCount_, so any section outside 0..5
    // gets no text.
    if (section < 0 || section >= rowCount_) return {};
    return QString::fromLatin1(names[section]);
}

Qt::ItemFlags TColPropertiesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Offset and scale are changed through their dialog.
    if (index.row() != rowOffset && index.row() != rowScale) f |= Qt::ItemIsEditable;
    return f;
}

bool TColPropertiesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !OnEditAccepted) return false;
    // Without a callback every edit is refused and the view keeps the old text. The row comes
    // first and the 1-based column second.
    return OnEditAccepted(index.row(), index.column() + 1, value.toString().toStdString());
}

void TColPropertiesModel::Reset()
{
    // An empty reset pair is enough, because nothing is cached: the view asks for counts and cells
    // again.
    beginResetModel();
    endResetModel();
}

}  // namespace kelvix::ui
