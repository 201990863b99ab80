/*
 * Test support for the fit-thread tests: a fixture that builds a data grid from true
 * exponential-decay rows, binds the decay test model to it and sets parameters up for fitting. The
 * Signal and Slope of each row are computed from its true Amplitude, Tau and Offset, and Truth
 * keeps those values for comparison after a fit. The fixture fixes the clock and the number format
 * while it lives and clears the column defaults before and after each test. MakeDocument must run
 * before Col, Value or any fit, because it creates the columns and the model.
 */
#pragma once
// A generated exponential-decay document and the test model bound to it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/testmodel/ExpDecayModel.h"
#include "model/thread/ParamFitThread.h"
#include "support/Fakes.h"

namespace kelvix::testing {

// The test model with a probe in every chi-square evaluation.
class TProbeModel : public TExpDecayModel {
public:
    // Counts the call and runs the hook before the base model computes the value, so a test can
    // observe or interrupt every evaluation.
    double GetChiSqr(std::int32_t Row) override
    {
        ++Evaluations;
        if (OnChiSqr) OnChiSqr(Row);
        return TExpDecayModel::GetChiSqr(Row);
    }
    // Empty by default, in which case only the count changes.
    std::function<void(std::int32_t Row)> OnChiSqr;
    long long Evaluations = 0;
};

// True values of one generated row.
struct TDecayRow {
    double x, Amplitude, Tau, Offset;
};

class FitThreadTest : public ::testing::Test {
private:
    // Members, so they last exactly as long as the fixture: a clock fixed at 45000.25 and the user
    // locale built from '.' and ','.
    TScopedClock FClock;
    TScopedUserLocale FLocale;

protected:
    // Column defaults are reset on both sides so that one test's defaults never reach the next.
    FitThreadTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',') { SetColumnDefaults({}); }
    ~FitThreadTest() override { SetColumnDefaults({}); }

    // Writes the rows into x, Signal and Slope, adds the named output
    // columns (left empty), creates and binds the model.
    void MakeDocument(const std::vector<TDecayRow>& Rows, const std::vector<std::string>& OutColumns, bool IncludeSlope)
    {
        Truth = Rows;
        TDataColumns& cols = Grid.DataColumns();
        // The row count is set before the columns are added.
        cols.SetRowCount(static_cast<std::int32_t>(Rows.size()));
        std::vector<std::string> names{"x", "Signal", "Slope"};
        names.insert(names.end(), OutColumns.begin(), OutColumns.end());
        for (const std::string& n : names) {
            cols.AddColumn();
            // Each column is appended at index ColCount(), so x, Signal and Slope are columns 1 to
            // 3 and the output columns follow in the given order.
            cols.GetColumnByIndex(cols.ColCount())->SetName(n);
        }
        for (std::int32_t r = 1; r <= static_cast<std::int32_t>(Rows.size()); ++r) {
            const TDecayRow& t = Rows[static_cast<std::size_t>(r - 1)];
            Col("x")->SetValueAsUnscaledDouble(r, t.x);
            Col("Signal")->SetValueAsUnscaledDouble(r, TExpDecayModel::SignalAt(t.Amplitude, t.Tau, t.Offset, t.x));
            Col("Slope")->SetValueAsUnscaledDouble(r, TExpDecayModel::SlopeAt(t.Amplitude, t.Tau, t.x));
        }
        // Create and SetIncludeSlope come before Initialize binds the model to the filled grid.
        Model.Create();
        Model.SetIncludeSlope(IncludeSlope);
        Model.Initialize(&Grid);
    }

    TDataColumn* Col(const std::string& Name)
    {
        TDataColumns& cols = Grid.DataColumns();
        const std::int32_t index = cols.GetColumnIndex(Name);
        // An unknown name fails the test here, but the lookup by index still runs.
        EXPECT_GT(index, 0) << Name;
        return cols.GetColumnByIndex(index);
    }
    double Value(const std::string& Name, std::int32_t Row) { return Col(Name)->GetValueAsUnscaledDouble(Row); }

    // Fits the parameter; Steps > 1 scans Start..Stop.
    static void FitParam(TModelParam& P, bool Vector, std::int32_t Steps, double Start, double Stop, bool Log)
    {
        // Vector sets the parameter's vector flag through SetVctr.
        P.Fit = true;
        P.SetVctr(Vector);
        P.Steps = Steps;
        P.Start = Start;
        P.Stop = Stop;
        P.Log = Log;
    }
    static void FixParam(TModelParam& P, double Value, bool Vector = false)
    {
        P.Fit = false;
        P.SetVctr(Vector);
        P.InValue = Value;
    }

    // Every row in order, a grid search on the first.
    TParamFitRows AllRows() const
    {
        TParamFitRows rows;
        // Row numbers are 1-based like the grid and follow the order of Truth.
        for (std::size_t i = 0; i < Truth.size(); ++i) rows.push_back({static_cast<std::int32_t>(i + 1), i == 0});
        return rows;
    }

    // The true values behind the generated rows, to compare with fit results.
    std::vector<TDecayRow> Truth;
    TGridData Grid;
    TProbeModel Model;
};

}  // namespace kelvix::testing
