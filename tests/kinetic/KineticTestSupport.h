#pragma once
// A data document with a point as decimal separator, and helpers to fill
// it, for the kinetic, user-model and analysis suites.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/base/Types.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "support/Fakes.h"

namespace kelvix::testing {

// Stands for an empty cell in the value lists below.
inline const double kNoValue = kEmptyValue;

class DocumentTest : public ::testing::Test {
private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;

protected:
    DocumentTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',') { SetColumnDefaults({}); }
    ~DocumentTest() override { SetColumnDefaults({}); }

    // Appends a column with the given stored values (the row count follows
    // the first column added).
    TDataColumn* AddColumn(const std::string& Name, const std::vector<double>& Values, const std::string& Units = "",
                           double Scale = 1, double Offset = 0)
    {
        TDataColumns& cols = Doc.DataColumns();
        if (cols.ColCount() == 0) cols.SetRowCount(static_cast<std::int32_t>(Values.size()));
        cols.AddColumn();
        TDataColumn* c = cols.GetColumnByIndex(cols.ColCount());
        c->SetName(Name);
        c->SetUnits(Units);
        c->SetScale(Scale);
        c->SetOffset(Offset);
        for (std::int32_t row = 1; row <= cols.RowCount(); ++row) {
            const std::size_t i = static_cast<std::size_t>(row - 1);
            if (i < Values.size() && !std::isnan(Values[i]))
                c->SetValueAsDouble(row, Values[i]);
            else
                c->SetNoValue(row);
        }
        return c;
    }
    TDataColumn* Col(const std::string& Name)
    {
        TDataColumns& cols = Doc.DataColumns();
        const std::int32_t index = cols.GetColumnIndex(Name);
        return index > 0 ? cols.GetColumnByIndex(index) : nullptr;
    }

    TFakePrompts Prompts;
    TGridData Doc;
};

}  // namespace kelvix::testing
