#pragma once
// A small column set with a point as decimal separator for the model suites.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/base/PromptService.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "support/Fakes.h"

namespace kelvix::testing {

class ModelTest : public ::testing::Test {
private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;

protected:
    ModelTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',') { SetColumnDefaults({}); }
    ~ModelTest() override { SetColumnDefaults({}); }

    // Appends named columns of Rows rows; returns the first new one.
    TDataColumn* AddColumns(const std::vector<std::string>& Names, std::int32_t Rows = 3)
    {
        Cols.SetRowCount(Rows);
        TDataColumn* first = nullptr;
        for (const std::string& n : Names) {
            Cols.AddColumn();
            TDataColumn* c = Cols.GetColumnByIndex(Cols.ColCount());
            c->SetName(n);
            if (first == nullptr) first = c;
        }
        return first;
    }
    TDataColumn* Col(const std::string& Name) { return Cols.GetColumnByIndex(Cols.GetColumnIndex(Name)); }

    TFakePrompts Prompts;
    TDataColumns Cols{nullptr};
};

}  // namespace kelvix::testing
