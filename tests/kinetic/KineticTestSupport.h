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
#include "support/TestColumns.h"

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

    TDataColumn* AddColumn(const std::string& Name, const std::vector<double>& Values, const std::string& Units = "",
                           double Scale = 1, double Offset = 0)
    {
        return AppendTestColumn(Doc.DataColumns(), Name, Values, Units, Scale, Offset);
    }
    TDataColumn* Col(const std::string& Name) { return FindTestColumn(Doc.DataColumns(), Name); }

    TFakePrompts Prompts;
    TGridData Doc;
};

}  // namespace kelvix::testing
