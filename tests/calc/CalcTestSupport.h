#pragma once
// Shared set-up of the calc suites: a small data document with known
// values, scripted prompts, an in-memory clipboard and the document's undo
// stack.

#include "support/Expect.h"
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calc/undo/DataWindowOperations.h"
#include "core/undo/Undo.h"
#include "core/base/Clipboard.h"
#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"
#include "support/Fakes.h"

namespace kelvix::testing {

inline std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// The value every fresh test document holds at a cell.
inline double CellValue(std::int32_t Col, std::int32_t Row)
{
    return Col * 100.0 + Row + 0.25;
}

// The internal clipboard block: counts, values column by column, tags.
inline std::vector<std::uint8_t> GridBlock(std::int32_t Cols, std::int32_t Rows, const std::vector<double>& Values,
                                           const std::vector<std::uint8_t>& Tags)
{
    std::vector<std::uint8_t> data(8 + Values.size() * 8 + Tags.size());
    std::memcpy(data.data(), &Cols, 4);
    std::memcpy(data.data() + 4, &Rows, 4);
    std::memcpy(data.data() + 8, Values.data(), Values.size() * 8);
    std::memcpy(data.data() + 8 + Values.size() * 8, Tags.data(), Tags.size());
    return data;
}

class CalcTest : public ::testing::Test {
protected:
    CalcTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ';')
    {
        SetColumnDefaults({});
        SetClipboard(&Clip);
    }
    ~CalcTest() override { SetClipboard(nullptr); }

    // Cols x Rows cells holding CellValue, every row shown, nothing selected.
    void MakeDocument(std::int32_t Cols, std::int32_t Rows)
    {
        Grid.SetColCount(Cols);
        Grid.SetDataRowCount(Rows);
        for (std::int32_t c = 1; c <= Cols; ++c) {
            for (std::int32_t r = 1; r <= Rows; ++r) Grid.DataColumns().SetValueAsDouble(c, r, CellValue(c, r));
        }
        Grid.RebuildRowMapping();
    }

    void Select(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom)
    {
        Grid.SetGridSelection({Left, Top, Right, Bottom});
    }

    double Value(std::int32_t Col, std::int32_t DataRow) const { return Grid.DataColumns().GetValueAsDouble(Col, DataRow); }
    void SetTag(std::int32_t DataRow, TRowTag Tag)
    {
        Grid.DataColumns().SetRowTag(DataRow, Tag);
        Grid.RebuildRowMapping();
    }
    TRowTag Tag(std::int32_t DataRow) const { return Grid.DataColumns().GetRowTag(DataRow); }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Prompts.Messages) texts.push_back(m.Text);
        return texts;
    }

    TFakePrompts Prompts;
    TMemoryClipboard Clip;
    TGridData Grid;
    TUndo Undo;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};


}  // namespace kelvix::testing
