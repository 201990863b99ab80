#pragma once
// The X sets of a plot container (one X column per set, curves of one
// document each) and the rules that tie curves to columns: a curve is the
// pair (X column, Y column) compared by column identity, both columns of
// one column set, at most one curve per pair.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/series/KColFastLineSeries.h"

namespace kelvix {

class TDataColumn;
class TDataColumns;
class TDataConnection;

class TXSeriesSet {
public:
    // The column set is taken first, so the X column survives.
    TXSeriesSet(TDataColumn* TheXDataColumn, TDataColumns* TheDataColumns);

    TDataColumns* DataColumns() const { return FDataColumns; }
    // Another column set clears the X column: it belonged to the old one.
    void SetDataColumns(TDataColumns* Value);
    TDataColumn* XColumn() const { return FXColumn; }
    void SetXColumn(TDataColumn* Value) { FXColumn = Value; }

private:
    TDataColumns* FDataColumns = nullptr;  // not owned
    TDataColumn* FXColumn = nullptr;       // not owned, may be none
};

// The sets in tab order ("X1", "X2", ...). The container keeps the
// invariant that no two sets share an X column.
class TXSeriesSets {
public:
    TXSeriesSet& New(TDataColumn* TheXDataColumn, TDataColumns* TheDataColumns);
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // 0-based; another index fails an assertion.
    TXSeriesSet& GetItem(std::int32_t Index) const;
    void SetItem(std::int32_t Index, std::unique_ptr<TXSeriesSet> Value);
    void Delete(std::int32_t Index);
    void Clear() { FItems.clear(); }
    // -1 when the set is not in the list.
    std::int32_t IndexOf(const TXSeriesSet* Set) const;

    // A set draws from that bundle's document.
    bool ContainsDataConnection(const TDataConnection& ADataConnection) const;
    bool ContainsXColumn(const TDataColumn* AnXCol) const;

private:
    std::vector<std::unique_ptr<TXSeriesSet>> FItems;
};

// ---- curve identity ------------------------------------------------------------

// Model output columns draw fit curves.
inline constexpr std::int32_t kFitModelType = 2;
bool IsFitColumn(const TDataColumn& YCol);
// Both columns belong to one document's column set.
bool SameColumnSet(const TDataColumn& XCol, const TDataColumn& YCol);
// The curve of the pair, by column identity; -1 when the pair is not plotted.
int FindCurve(const TKColFastLineSeriesList& Curves, const TDataColumn& XCol, const TDataColumn& YCol);

// ---- selection panel rules ------------------------------------------------------

inline constexpr const char* kNewXSetQuestion =
    "Do you want to create a new X-axis series set? Otherwise the present selected series will be cleared.";

// "X" + the 1-based position of the set.
std::string XSetTabCaption(std::int32_t Position);
// The columns the X-column choice of set `SetIndex` lists: every column of
// its column set except the X columns of the other sets.
std::vector<TDataColumn*> XColumnChoices(const TXSeriesSets& Sets, std::int32_t SetIndex);
// The columns of the panel's grid: every column of the set's column set
// except its X column, in column order.
std::vector<TDataColumn*> YColumnChoices(const TXSeriesSet& Set);
// The first column of the set that is no set's X column; null when every
// column is one (such a document is not offered for plotting).
TDataColumn* FirstFreeXColumn(const TXSeriesSets& Sets, const TDataColumns& Columns);
// Empty with a single set (the curve then takes its column name), else the
// column name + " (X" + the set's 1-based position + ")".
std::string CurveTitle(std::int32_t SetCount, const std::string& ColumnName, std::int32_t SetPosition);
// Units of the time column per day, for the event series' time scale.
double EventTimeUnitsPerDay(const std::string& Units);
// What an event series needs to put its event times on the X column's
// axis: scale = X Scale * units per day, offset = X Offset / units per day.
void EventSeriesTimeScale(const TDataColumn& XColumn, double& TimeScale, double& TimeOffset);
// Event rows are offered against a time column only.
bool OffersEventSeries(const TDataColumn* XColumn);
// "Liquid handler events" when the document has fewer than two event
// series, else "S" + the 1-based series number + " Liquid handler events".
std::string EventSeriesRowCaption(std::int32_t SeriesCount, std::int32_t SeriesNumber);

}  // namespace kelvix
