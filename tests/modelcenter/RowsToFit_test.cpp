// Which rows a fit takes, in which order, and which of them search the
// start-value grid.

#include <cmath>

#include "core/base/Errors.h"
#include "modelcenter/CenterTestSupport.h"

namespace kelvix::testing {
namespace {

// Four film rows at 60, 120, 180 and 240 s, with the viscoelastic model, index 0, created once per
// test.
class RowsToFit : public CenterTest {
protected:
    RowsToFit()
    {
        BuildFilm(Grid, 4);
        Center.CreateNewModel(0);
    }

    std::vector<std::int32_t> Rows()
    {
        std::vector<std::int32_t> rows;
        // Rebuilt on every call from the current options and tags, so a test can change a setting
        // and ask again.
        for (const TParamFitRow& r : Center.BuildRowsToFit()) rows.push_back(r.DataRow);
        return rows;
    }
    std::vector<bool> GridSearches()
    {
        std::vector<bool> grid;
        for (const TParamFitRow& r : Center.BuildRowsToFit()) grid.push_back(r.DoGridSearch);
        return grid;
    }

    TGridData Grid;
    // Declared after Grid, so the grid exists when the centre is built over it and outlives the
    // centre.
    TModelingCenter Center{Grid, nullptr};
};

TEST_F(RowsToFit, GridOptionsOverFourRows)
{
    Center.Options().DescendingIncrFit = false;
    // Row 3 is the only row besides the first that gioFirstAndMarked searches.
    Grid.DataColumns().SetRowTag(3, TRowTag::rtMarked);
    struct TCase {
        std::int32_t Option;
        std::vector<bool> Grid;
    };
    for (const TCase& c : {TCase{gioAllRows, {true, true, true, true}}, TCase{gioFirstRowOnly, {true, false, false, false}},
                           TCase{gioFirstAndMarked, {true, false, true, false}}}) {
        Center.Options().GridIncrOption = c.Option;
        EXPECT_EQ(GridSearches(), c.Grid) << "option " << c.Option;
    }
    // Descending: the first row to fit (the last data row) always searches.
    Center.Options().DescendingIncrFit = true;
    Center.Options().GridIncrOption = gioFirstAndMarked;
    // Descending with row 3 marked: the order is 4, 3, 2, 1, and row 4, the first to fit, and row
    // 3, the marked one, search.
    EXPECT_EQ(Rows(), (std::vector<std::int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(GridSearches(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(RowsToFit, DescendingFitsTheLastRowFirst)
{
    EXPECT_TRUE(Center.Options().DescendingIncrFit);  // the default
    EXPECT_EQ(Rows(), (std::vector<std::int32_t>{4, 3, 2, 1}));
    Center.Options().DescendingIncrFit = false;
    EXPECT_EQ(Rows(), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(RowsToFit, SkipRules)
{
    Center.Options().DescendingIncrFit = false;
    TDataColumns& cols = Grid.DataColumns();
    {
        SCOPED_TRACE("masked");
        // Each of the first four blocks undoes its change, so they do not affect one another.
        cols.SetRowTag(2, TRowTag::rtMasked);
        EXPECT_EQ(Rows(), (std::vector<std::int32_t>{1, 3, 4}));
        cols.SetRowTag(2, TRowTag::rtNone);
    }
    {
        SCOPED_TRACE("only marked rows");
        cols.SetRowTag(3, TRowTag::rtMarked);
        Center.SetFitOnlyMarkedRows(true);
        EXPECT_EQ(Rows(), (std::vector<std::int32_t>{3}));
        Center.SetFitOnlyMarkedRows(false);
        cols.SetRowTag(3, TRowTag::rtNone);
    }
    {
        SCOPED_TRACE("x-limits (60 s per row)");
        // 100 to 200 s keeps rows 2 and 3 at 120 and 180 s. Turning the limit off brings all four
        // back although the bounds remain.
        Center.SetXLimits(true, 100, 200);
        EXPECT_EQ(Rows(), (std::vector<std::int32_t>{2, 3}));
        Center.SetXLimits(false, 100, 200);
        EXPECT_EQ(Rows().size(), 4u);
    }
    {
        SCOPED_TRACE("missing x");
        Col(Grid, "Time")->SetNoValue(1);
        EXPECT_EQ(Rows(), (std::vector<std::int32_t>{2, 3, 4}));
        Col(Grid, "Time")->SetValueAsUnscaledDouble(1, 60);
    }
    {
        SCOPED_TRACE("missing measured value");
        // A gap in any single measured column drops the row. This gap stays in place for the last
        // block.
        Col(Grid, "D7")->SetNoValue(4);
        EXPECT_EQ(Rows(), (std::vector<std::int32_t>{1, 2, 3}));
    }
    {
        SCOPED_TRACE("no rows at all");
        for (std::int32_t r = 1; r <= 4; ++r) cols.SetRowTag(r, TRowTag::rtMasked);
        // With every row masked, building the rows and Fit both fail with the same message.
        EXPECT_THROW_TEXT(Center.BuildRowsToFit(), Exception, "No data to fit or plot!");
        EXPECT_THROW_TEXT(Center.Fit(), Exception, "No data to fit or plot!");
    }
}

// With no parameter fitted, a row needs a value in the vector parameter's input column, while a
// missing measured value does not drop it. Row 2, with no thickness, goes, and row 3, with no F3,
// stays.
TEST_F(RowsToFit, WithoutFittedParametersTheParametersInColumnsDecide)
{
    Center.Options().DescendingIncrFit = false;
    // Nothing fitted: a plot of the model from a parameter column, whatever
    // the measured values.
    auto& model = dynamic_cast<TViscoModelForm&>(*Center.Model());
    TDataColumns& cols = Grid.DataColumns();
    cols.AddColumn();
    TDataColumn* thick = cols.GetColumnByIndex(cols.ColCount());
    thick->SetName("Thickness");
    for (std::int32_t r = 1; r <= 4; ++r) thick->SetValueAsUnscaledDouble(r, 1e-8 * r);
    thick->SetNoValue(2);
    // Every parameter is unfitted, then thickness becomes a vector read from the Thickness column,
    // 1e-8 times the row number.
    for (std::int32_t i = 0; i < model.AllParams().Count(); ++i) model.AllParams()[i]->Fit = false;
    model.Param(vpL1Thick).SetVctr(true);
    model.Param(vpL1Thick).SetInCol(thick);
    Col(Grid, "F3")->SetNoValue(3);
    ASSERT_EQ(model.FitParams().Count(), 0);
    EXPECT_EQ(Rows(), (std::vector<std::int32_t>{1, 3, 4}));
    // With nothing fitted the action caption says Plot; passing true gives the marked-rows form.
    EXPECT_EQ(Center.FitActionCaption(false), "Plot All");
    EXPECT_EQ(Center.FitActionCaption(true), "Plot Marked");
}

}  // namespace
}  // namespace kelvix::testing
