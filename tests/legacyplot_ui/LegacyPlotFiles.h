/*
 * WriteLegacyPlotFile turns a TLegacyPlotRecipe into a plot file. It builds a throw-away
 * connection set on a fake window host and fills a document from LegacyValue. It then blanks the
 * recipe's empty cells and tags its marked and masked rows. Next it adds one plot of the recipe's
 * kind, with column 1 as X plus the listed Y, Y2 and fit columns, and writes it with
 * TPlotFileParser. During the write the legacy form hook points at a TNoChartLegacyForm; the three
 * global hook sets are saved first and put back at the end.
 */
#pragma once
// Older plot files written by the program's own writer for the window and
// command-line tests: a document of numbered columns and the plot settings
// of one plot, with no chart part (the window then shows the template's look).

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/data/PlotData.h"
#include "plot/files/LegacyPlotFile.h"
#include "plot/files/PlotFile.h"
#include "support/Fakes.h"

namespace kelvix::testing {

// Callers pass kind, size and column lists by position. Masked is not a constructor argument and
// is set on the built value.
struct TLegacyPlotRecipe {
    using TList = std::vector<std::int32_t>;
    TLegacyPlotRecipe(std::uint8_t AKind, int AColumns, int ARows, TList AY = {}, TList AY2 = {}, TList AYFit = {}, TList AY2Fit = {},
                      TList AMarked = {}, std::vector<std::pair<std::int32_t, std::int32_t>> AEmpty = {})
        : Kind(AKind),
          Columns(AColumns),
          Rows(ARows),
          Y(std::move(AY)),
          Y2(std::move(AY2)),
          YFit(std::move(AYFit)),
          Y2Fit(std::move(AY2Fit)),
          Marked(std::move(AMarked)),
          Empty(std::move(AEmpty))
    {
    }
    std::uint8_t Kind = kLinePlot;
    int Columns = 3;  // column 1 "Time", then "C2", "C3", ...
    int Rows = 50;
    std::vector<std::int32_t> Y;
    std::vector<std::int32_t> Y2;
    std::vector<std::int32_t> YFit;
    std::vector<std::int32_t> Y2Fit;
    std::vector<std::int32_t> Marked;                          // data rows
    std::vector<std::pair<std::int32_t, std::int32_t>> Empty;  // (column, row) without a value
    TList Masked;                                              // data rows
};

// Row r of column 1 is r; row r of column c > 1 is c * sin(r / 8) + c.
inline double LegacyValue(std::int32_t Column, std::int32_t Row)
{
    // For example, column 3 at row 8 is 3 * sin(1) + 3, about 5.52. Column 1 gives the row number
    // itself and serves as the X axis.
    return Column == 1 ? Row : Column * std::sin(Row / 8.0) + Column;
}

// Form that accepts every call. Its SaveChartToStream reports success without writing anything,
// which leaves the written file without a chart part, while SaveChartToFile reports failure.
class TNoChartLegacyForm : public ILegacyPlotForm {
public:
    bool Initialize(TPlotData&, TDataConnection&) override { return true; }
    void Update() override {}
    void UpdateName() override {}
    bool SaveChartToFile(const std::string&) override { return false; }
    bool SaveChartToStream(TStream&) override { return true; }
};

inline void WriteLegacyPlotFile(const TLegacyPlotRecipe& Recipe, const std::string& FileName)
{
    // The hooks of whoever runs the test come back afterwards.
    const TLegacyPlotHooks savedLegacy = LegacyPlotHooks();
    const TDocSetHooks savedDocSet = DocSetHooks();
    const TPlotFileHooks savedFiles = PlotFileHooks();
    // Declared outside the inner block so the reference held by the FormOf lambda stays valid
    // until the connections are closed and destroyed.
    TNoChartLegacyForm form;
    {
        // The host and connections end at the closing brace, before the hooks are restored.
        TFakeWindowHost host;
        RegisterLegacyPlots();
        LegacyPlotHooks().FormOf = [&form](IWindowHost&, TWindowId) { return &form; };
        PlotFileHooks().AddRecentPlotFile = nullptr;
        TDataConnections connections(host);
        TDataConnection& connection = connections.New();
        TGridData& doc = *connection.GridData();
        TDataColumns& cols = doc.DataColumns();
        cols.SetColCount(Recipe.Columns);
        cols.SetRowCount(Recipe.Rows);
        for (std::int32_t c = 1; c <= Recipe.Columns; ++c) {
            cols.GetColumnByIndex(c)->SetName(c == 1 ? std::string("Time") : "C" + std::to_string(c));
            for (std::int32_t r = 1; r <= Recipe.Rows; ++r) cols.SetValueAsDouble(c, r, LegacyValue(c, r));
        }
        // Runs after the fill, so these cells are overwritten with kEmptyValue.
        for (const auto& [c, r] : Recipe.Empty) cols.SetValueAsDouble(c, r, kEmptyValue);
        for (const std::int32_t r : Recipe.Marked) cols.SetRowTag(r, TRowTag::rtMarked);
        for (const std::int32_t r : Recipe.Masked) cols.SetRowTag(r, TRowTag::rtMasked);
        doc.SetName("Legacy data");
        doc.Update();
        connection.NewPlot(Recipe.Kind);
        // The only plot of the fresh connection, numbered from 1.
        auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
        TPlotSettings& settings = plot->PlotSettings();
        // X is always column 1, the "Time" column.
        settings.SetXColumn(1);
        for (const std::int32_t c : Recipe.Y) settings.AddYColumn(c);
        for (const std::int32_t c : Recipe.Y2) settings.AddY2Column(c);
        for (const std::int32_t c : Recipe.YFit) settings.AddYFitColumn(c);
        for (const std::int32_t c : Recipe.Y2Fit) settings.AddY2FitColumn(c);
        TPlotFileParser().WriteFile(*plot, FileName);
        connections.CloseAll(nullptr, false, false);
    }
    LegacyPlotHooks() = savedLegacy;
    DocSetHooks() = savedDocSet;
    PlotFileHooks() = savedFiles;
}

}  // namespace kelvix::testing
