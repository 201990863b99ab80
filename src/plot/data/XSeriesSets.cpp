/*
 * Keeps the ordered list of X sets, each pairing a column set with one chosen X column, and
 * derives what the selection panel lists and shows from it: X and Y column choices, the first
 * unused X column, tab and curve captions, and event-series time scaling. TXSeriesSets owns the
 * sets through unique_ptr, and each set holds non-owning column pointers. Every lookup compares
 * column pointers, except FindCurve, which matches curves by column ID. A set's X column is tied
 * to its column set, so the column set must be assigned before the X column.
 */
#include "plot/data/XSeriesSets.h"

#include <algorithm>
#include <cctype>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/document/GridData.h"

namespace kelvix {

TXSeriesSet::TXSeriesSet(TDataColumn* TheXDataColumn, TDataColumns* TheDataColumns)
{
    // SetDataColumns clears the X column whenever the column set changes, so the X column is set
    // afterwards; in the reverse order it would be wiped at once.
    SetDataColumns(TheDataColumns);
    SetXColumn(TheXDataColumn);
}

void TXSeriesSet::SetDataColumns(TDataColumns* Value)
{
    // Assigning the same column set again returns here and keeps the X column.
    if (Value == FDataColumns) return;
    FDataColumns = Value;
    FXColumn = nullptr;
}

TXSeriesSet& TXSeriesSets::New(TDataColumn* TheXDataColumn, TDataColumns* TheDataColumns)
{
    // The set lives behind a unique_ptr, so the returned reference stays valid when later New
    // calls grow the vector; only Delete or SetItem on its index ends it.
    return *FItems.emplace_back(std::make_unique<TXSeriesSet>(TheXDataColumn, TheDataColumns));
}

TXSeriesSet& TXSeriesSets::GetItem(std::int32_t Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "X set index out of range");
    return *FItems[static_cast<std::size_t>(Index)];
}

void TXSeriesSets::SetItem(std::int32_t Index, std::unique_ptr<TXSeriesSet> Value)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "X set index out of range");
    KX_ASSERT(Value != nullptr, "X set is not assigned");
    FItems[static_cast<std::size_t>(Index)] = std::move(Value);
}

void TXSeriesSets::Delete(std::int32_t Index)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "X set index out of range");
    // Later sets move down one index, so their tab positions and " (Xn)" curve titles shift too.
    FItems.erase(FItems.begin() + Index);
}

std::int32_t TXSeriesSets::IndexOf(const TXSeriesSet* Set) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        // Matches by address, so an equal but distinct set gives -1.
        if (FItems[i].get() == Set) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool TXSeriesSets::ContainsDataConnection(const TDataConnection& ADataConnection) const
{
    const TGridData* doc = ADataConnection.GridData();
    if (doc == nullptr) return false;
    // A set belongs to the connection when it points at the very column set of the connection's
    // document.
    const TDataColumns* columns = &doc->DataColumns();
    return std::any_of(FItems.begin(), FItems.end(), [columns](const auto& s) { return s->DataColumns() == columns; });
}

bool TXSeriesSets::ContainsXColumn(const TDataColumn* AnXCol) const
{
    // Sets without an X column hold null, so a null query would match them; it is answered false
    // instead.
    if (AnXCol == nullptr) return false;
    return std::any_of(FItems.begin(), FItems.end(), [AnXCol](const auto& s) { return s->XColumn() == AnXCol; });
}

// ---- curve identity ------------------------------------------------------------

bool IsFitColumn(const TDataColumn& YCol)
{
    return YCol.ModelType() == kFitModelType;
}

bool SameColumnSet(const TDataColumn& XCol, const TDataColumn& YCol)
{
    return XCol.Owner() == YCol.Owner();
}

int FindCurve(const TKColFastLineSeriesList& Curves, const TDataColumn& XCol, const TDataColumn& YCol)
{
    for (int i = 0; i < Curves.Count(); ++i) {
        const TKColFastLineSeries& curve = Curves.Items(i);
        if (curve.XCol() == nullptr || curve.YCol() == nullptr) continue;
        // The first curve whose two columns match by ID wins; later duplicates are never reported.
        if (curve.XCol()->IsIdentical(XCol.ID()) && curve.YCol()->IsIdentical(YCol.ID())) return i;
    }
    return -1;
}

// ---- selection panel rules ------------------------------------------------------

std::string XSetTabCaption(std::int32_t Position)
{
    return "X" + std::to_string(Position);
}

std::vector<TDataColumn*> XColumnChoices(const TXSeriesSets& Sets, std::int32_t SetIndex)
{
    const TXSeriesSet& set = Sets.GetItem(SetIndex);
    std::vector<TDataColumn*> result;
    if (set.DataColumns() == nullptr) return result;
    const TDataColumns& columns = *set.DataColumns();
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
        TDataColumn* column = columns.GetColumnByIndex(c);
        bool otherX = false;
        // The set's own X column stays in the list. Example: sets 0 and 1 over columns A, B, C
        // with X columns A and B give set 0 the choices A and C.
        for (std::int32_t s = 0; s < Sets.Count() && !otherX; ++s) otherX = s != SetIndex && Sets.GetItem(s).XColumn() == column;
        if (!otherX) result.push_back(column);
    }
    return result;
}

std::vector<TDataColumn*> YColumnChoices(const TXSeriesSet& Set)
{
    std::vector<TDataColumn*> result;
    if (Set.DataColumns() == nullptr) return result;
    const TDataColumns& columns = *Set.DataColumns();
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
        TDataColumn* column = columns.GetColumnByIndex(c);
        if (column != Set.XColumn()) result.push_back(column);
    }
    return result;
}

TDataColumn* FirstFreeXColumn(const TXSeriesSets& Sets, const TDataColumns& Columns)
{
    for (std::int32_t c = 1; c <= Columns.ColCount(); ++c) {
        TDataColumn* column = Columns.GetColumnByIndex(c);
        if (!Sets.ContainsXColumn(column)) return column;
    }
    return nullptr;
}

std::string CurveTitle(std::int32_t SetCount, const std::string& ColumnName, std::int32_t SetPosition)
{
    // Example: two sets, "pH" and position 2 give "pH (X2)"; with one set or none the title is
    // empty.
    if (SetCount <= 1) return {};
    return ColumnName + " (X" + std::to_string(SetPosition) + ")";
}

double EventTimeUnitsPerDay(const std::string& Units)
{
    std::string u = Units;
    // The unit is compared case-insensitively by prefix, so "s", "sec" and "Seconds" all give
    // 86400 and "minutes" gives 1440; an empty unit falls through to 1.
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    if (u.starts_with("S")) return 86400.0;
    if (u.starts_with("MIN")) return 1440.0;
    if (u.starts_with("H")) return 24.0;
    return 1.0;  // "DAY" and anything else
}

void EventSeriesTimeScale(const TDataColumn& XColumn, double& TimeScale, double& TimeOffset)
{
    const double factor = EventTimeUnitsPerDay(XColumn.Units());
    TimeScale = XColumn.Scale() * factor;
    // Example: hours with Scale 1 and Offset 48 give TimeScale 24 and TimeOffset 2.
    TimeOffset = XColumn.Offset() / factor;
}

bool OffersEventSeries(const TDataColumn* XColumn)
{
    return XColumn != nullptr && XColumn->ModelingID() == "Time";
}

std::string EventSeriesRowCaption(std::int32_t SeriesCount, std::int32_t SeriesNumber)
{
    if (SeriesCount < 2) return "Liquid handler events";
    // Example: three series and number 2 give "S2 Liquid handler events"; a SeriesCount of 0 or 1
    // gives the plain caption.
    return "S" + std::to_string(SeriesNumber) + " Liquid handler events";
}

}  // namespace kelvix
