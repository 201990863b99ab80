/*
 * Shared fixture for the formula and tool suites. DocumentTest owns a grid, an undo stack and fake
 * prompts, and for its whole lifetime holds a fixed clock and a locale built from '.' and ';', so
 * texts and times do not depend on the machine running the tests. A test fills the grid with
 * MakeDocument, then changes it through SetTag and Select, reads cells with Value and checks what
 * the prompts recorded with MessageTexts. KX_EXPECT_THROW_TEXT compares an exception's message and
 * fails when nothing is thrown.
 */
#pragma once
// A small data document with scripted prompts for the formula and tool
// suites.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"
#include "core/undo/Undo.h"
#include "support/Fakes.h"

namespace kelvix::testing {

inline std::uint64_t Bits(double v)
{
    // bit_cast keeps all 64 bits, so comparing Bits(a) with Bits(b) tells 0.0 from -0.0 and one
    // NaN pattern from another, which operator== cannot.
    return std::bit_cast<std::uint64_t>(v);
}

class DocumentTest : public ::testing::Test {
protected:
    // Each fixture starts by setting the column defaults from an empty value, so every test sees
    // the same defaults whatever ran before it.
    DocumentTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ';') { SetColumnDefaults({}); }

    // Rows of values, one vector per row; NaN leaves a cell empty.
    void MakeDocument(const std::vector<std::vector<double>>& Rows)
    {
        // The first row sets the column count; an empty Rows gives a grid of 0 columns and 0 rows.
        const auto cols = static_cast<std::int32_t>(Rows.empty() ? 0 : Rows.front().size());
        // Fresh rows: no tags left from an earlier document.
        Grid.SetDataRowCount(0);
        Grid.SetColCount(cols);
        Grid.SetDataRowCount(static_cast<std::int32_t>(Rows.size()));
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            for (std::size_t c = 0; c < Rows[r].size(); ++c) {
                // Cells are addressed 1-based as (column, row): Rows[0][2] lands in column 3, row
                // 1.
                Grid.DataColumns().SetValueAsDouble(static_cast<std::int32_t>(c + 1), static_cast<std::int32_t>(r + 1), Rows[r][c]);
            }
        }
        // The mapping from grid rows to document rows is rebuilt only after every cell is written.
        Grid.RebuildRowMapping();
    }

    double Value(std::int32_t Col, std::int32_t Row) const { return Grid.DataColumns().GetValueAsDouble(Col, Row); }
    void SetTag(std::int32_t Row, TRowTag Tag)
    {
        Grid.DataColumns().SetRowTag(Row, Tag);
        // Rebuilt at once because a tag can change which document row each grid row shows, as the
        // hidden-row case in the tools tests relies on.
        Grid.RebuildRowMapping();
    }
    void Select(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom)
    {
        Grid.SetGridSelection({Left, Top, Right, Bottom});
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Prompts.Messages) texts.push_back(m.Text);
        return texts;
    }

    TFakePrompts Prompts;
    TGridData Grid;
    TUndo Undo;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};

inline const double kNoValue = kEmptyValue;

}  // namespace kelvix::testing

// Expects the message of the exception `statement` raises to be `text`.
#define KX_EXPECT_THROW_TEXT(statement, ExceptionType, text)                \
    do {                                                                    \
        try {                                                               \
            statement;                                                      \
            ADD_FAILURE() << "no exception, expected \"" << (text) << "\""; \
        } catch (const ExceptionType& e) {                                  \
            EXPECT_EQ(std::string(e.what()), std::string(text));            \
        }                                                                   \
    } while (false)
