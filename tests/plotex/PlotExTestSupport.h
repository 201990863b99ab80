/*
 * Gives each plot test a headless TChart, a TPlotEx built over it, a clock and locale scoped to
 * the test, and the documents its series read. The constructor resets column defaults and
 * PlotExDefaults and sizes the chart before creating the plot; the destructor destroys the plot
 * before resetting the defaults again. NewDoc builds a TGridData, copies each TWantedCol into its
 * column and fills the cells, then keeps the document in Docs so that column pointers held by
 * series stay valid. Add makes a column series from two columns of such a document, and Draw
 * clears Canvas before recording one chart drawing.
 */
#pragma once
// Headless plot windows: a chart of 1000 x 500 pixels whose plotting
// rectangle is the whole chart, a clock the test moves, and documents of
// named columns.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../plot/PlotTestSupport.h"
#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/window/PlotEx.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix::testing {

class TMovableClock : public IClock {
public:
    TDateTime Now() const override { return Value; }
    // Now returns Value unchanged, so a test moves time by assigning it.
    TDateTime Value = 45000.25;
};

struct TWantedCol {
    TWantedCol(const char* AName, const char* AUnits = "", const char* AModelingID = "", std::int32_t AXtal = 0,
               std::int32_t AModelType = 0)
        : Name(AName), Units(AUnits), ModelingID(AModelingID), Xtal(AXtal), ModelType(AModelType)
    {
    }
    std::string Name, Units, ModelingID;
    std::int32_t Xtal = 0;
    std::int32_t ModelType = 0;
};

class PlotExTest : public ::testing::Test {
protected:
    PlotExTest() : FClock(std::make_shared<TMovableClock>()), FScopedClock(FClock), FLocale('.', ',')
    {
        SetColumnDefaults({});
        PlotExDefaults() = {};
        Chart.SetSize(1000, 500);
        Chart.SetChartRect({0, 0, 1000, 500});
        Plot = std::make_unique<TPlotEx>(Chart);
    }
    ~PlotExTest() override
    {
        Plot.reset();
        PlotExDefaults() = {};
    }

    // A document of the given columns; row r of column c holds Value(c, r).
    TGridData& NewDoc(const std::vector<TWantedCol>& Columns, std::int32_t Rows,
                      const std::function<double(std::int32_t Col, std::int32_t Row)>& Value = {})
    {
        auto doc = std::make_unique<TGridData>();
        doc->SetColCount(static_cast<std::int32_t>(Columns.size()));
        doc->SetDataRowCount(Rows);
        for (std::int32_t c = 1; c <= doc->ColCount(); ++c) {
            TDataColumn& column = *doc->DataColumns().GetColumnByIndex(c);
            // Columns are numbered from 1 and the vector from 0.
            const TWantedCol& w = Columns[static_cast<std::size_t>(c) - 1];
            column.SetName(w.Name);
            column.SetUnits(w.Units);
            column.SetModelingID(w.ModelingID);
            column.SetXtal(w.Xtal);
            column.SetModelType(w.ModelType);
            // Without a value function a cell holds c·100 + r: column 2, row 3 holds 203.
            for (std::int32_t r = 1; r <= Rows; ++r) column.SetValueAsDouble(r, Value ? Value(c, r) : c * 100.0 + r);
        }
        doc->Update();
        Docs.push_back(std::move(doc));
        return *Docs.back();
    }
    static TDataColumn& Col(TGridData& Doc, std::int32_t Index) { return *Doc.DataColumns().GetColumnByIndex(Index); }

    TKColFastLineSeries& Add(TGridData& Doc, std::int32_t X, std::int32_t Y, TPlotVertAxis Axis = TPlotVertAxis::aLeftAxis)
    {
        return Plot->AddColSeries(&Col(Doc, X), &Col(Doc, Y), nullptr, {}, Axis);
    }

    void Draw()
    {
        Canvas.Calls.clear();
        Chart.Draw(Canvas);
    }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (int i = 0; i < Plot->GetCount(); ++i) titles.push_back(Plot->FColSeriesList.Items(i).Title);
        return titles;
    }

    std::shared_ptr<TMovableClock> FClock;
    // Constructed from FClock, which is declared earlier and so already exists when members are
    // initialised in declaration order.
    TScopedClock FScopedClock;
    TScopedUserLocale FLocale;
    std::vector<std::unique_ptr<TGridData>> Docs;  // outlive the plot
    TChart Chart;
    // Declared after Chart and Docs, so it is destroyed before both, and the destructor resets it
    // even earlier.
    std::unique_ptr<TPlotEx> Plot;
    TRecordingCanvas Canvas;
};

}  // namespace kelvix::testing
