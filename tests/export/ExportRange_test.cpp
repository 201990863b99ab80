// Which document rows and columns an export takes.

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"

namespace kelvix::testing {
namespace {

using Rows = std::vector<std::int32_t>;

class ExportRangeTest : public ExportTest {
protected:
    void SetUp() override
    {
        MakeDocument({"A", "B", "C"}, {
                                          {1, 2, 3},  // 1
                                          {E, E, E},  // 2: no value at all
                                          {E, E, 9},  // 3: a value in C only
                                          {4, 5, 6},  // 4: masked
                                          {7, E, E},  // 5: marked
                                          {8, 8, 8},  // 6
                                      });
        SetTag(4, TRowTag::rtMasked);
        SetTag(5, TRowTag::rtMarked);
    }
};

TEST_F(ExportRangeTest, WholeDocumentTakesRowsWithAValueAndMaskedOnlyWhenAsked)
{
    const TExportRange plain = GetExportRange(Doc, {});
    EXPECT_EQ(plain.RowIndexes, (Rows{1, 3, 5, 6}));
    EXPECT_EQ(plain.StartCol, 1);
    EXPECT_EQ(plain.StopCol, 3);

    EXPECT_EQ(GetExportRange(Doc, {.InclMasked = true}).RowIndexes, (Rows{1, 3, 4, 5, 6}));

    // Rows the data window hides are never exported, masked ones included.
    Doc.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMarked});
    EXPECT_EQ(GetExportRange(Doc, {.InclMasked = true}).RowIndexes, (Rows{1, 3, 5, 6}));
    Doc.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMasked});
    EXPECT_EQ(GetExportRange(Doc, {.InclMasked = true}).RowIndexes, (Rows{1, 3, 4, 6}));
}

TEST_F(ExportRangeTest, SelectionIsTakenAsTheDocumentRowsItShows)
{
    // Marked rows hidden: grid rows 1..5 show document rows 1, 2, 3, 4, 6.
    Doc.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMasked});
    ASSERT_EQ(Doc.GridRowToDataRow(5), 6);
    Doc.SetGridSelection({2, 3, 3, 5});

    const TExportRange selected = GetExportRange(Doc, {.OnlySelection = true});
    EXPECT_EQ(selected.RowIndexes, (Rows{3, 6}));
    EXPECT_EQ(selected.StartCol, 2);
    EXPECT_EQ(selected.StopCol, 3);
    EXPECT_EQ(GetExportRange(Doc, {.OnlySelection = true, .InclMasked = true}).RowIndexes, (Rows{3, 4, 6}));

    // The columns follow the selection only while the box is enabled.
    const TExportRange disabled = GetExportRange(Doc, {.OnlySelection = true, .OnlySelectionEnabled = false});
    EXPECT_EQ(disabled.StartCol, 1);
    EXPECT_EQ(disabled.StopCol, 3);
    EXPECT_EQ(disabled.RowIndexes, (Rows{3, 6}));

    // A selection reaching past the grid ends with the grid.
    Doc.View().Selection = {1, 4, 9, 40};
    const TExportRange wide = GetExportRange(Doc, {.OnlySelection = true, .InclMasked = true});
    EXPECT_EQ(wide.RowIndexes, (Rows{4, 6}));
    EXPECT_EQ(wide.StopCol, 3);
}

TEST_F(ExportRangeTest, RowWithValuesOnlyOutsideTheExportedColumnsIsKept)
{
    Doc.SetGridSelection({1, 1, 2, 6});
    const TExportRange r = GetExportRange(Doc, {.OnlySelection = true});
    EXPECT_EQ(r.RowIndexes, (Rows{1, 3, 5, 6}));  // row 3 has a value in C only
    EXPECT_EQ(r.ColCount(), 2);
}

}  // namespace
}  // namespace kelvix::testing
