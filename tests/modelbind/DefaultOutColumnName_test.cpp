/*
 * Checks DefaultOutColumnName, which proposes an out-column name for a variable. It tries "Fit "
 * plus the in-column's name, otherwise "Fit " plus the variable's name, and then "Fit_1", "Fit_2"
 * and so on with the variable's name. It skips names already in the document, compared without
 * letter case, unless the name is listed as free.
 */
#include <gtest/gtest.h>

#include "kinetic/KineticTestSupport.h"
#include "model/center/BindingTables.h"

namespace kelvix::testing {
namespace {

class DefaultOutColumnNameTest : public DocumentTest {
protected:
    DefaultOutColumnNameTest() : Var(&Doc.DataColumns())
    {
        Var.ID = "F3";
        Var.Setname("Freq");
        Var.SetCanBeVctr(true);
        Var.SetVctr(true);
        Var.SetIncluded(true);
    }
    // Free lists column names that may be reused even though a column of that name exists.
    std::string Name(const std::vector<std::string>& Free = {}) { return DefaultOutColumnName(Doc.DataColumns(), Var, Free); }

    TModelVar Var;
};

TEST_F(DefaultOutColumnNameTest, FitAndTheInColumnsNameWhenFree)
{
    Var.SetInCol(AddColumn("F3", {1, 2}));
    EXPECT_EQ(Name(), "Fit F3");
}

TEST_F(DefaultOutColumnNameTest, FitAndTheVariablesNameWithoutInColumn)
{
    AddColumn("F3", {1, 2});
    EXPECT_EQ(Name(), "Fit Freq");
}

TEST_F(DefaultOutColumnNameTest, TakenNameGoesOnWithNumberedNamesOfTheVariable)
{
    Var.SetInCol(AddColumn("F3", {1, 2}));
    AddColumn("Fit F3", {1, 2});
    // "Fit F3" is taken, so numbering goes on with the variable's name.
    EXPECT_EQ(Name(), "Fit_1 Freq");
    AddColumn("fit_1 freq", {1, 2});  // names are compared without letter case
    AddColumn("Fit_2 Freq", {1, 2});
    EXPECT_EQ(Name(), "Fit_3 Freq");
}

TEST_F(DefaultOutColumnNameTest, FreeColumnOfTheNameIsReused)
{
    Var.SetInCol(AddColumn("F3", {1, 2}));
    AddColumn("Fit F3", {1, 2});
    AddColumn("Fit_1 Freq", {1, 2});
    EXPECT_EQ(Name({"Fit F3"}), "Fit F3");
    EXPECT_EQ(Name({"Fit_1 Freq"}), "Fit_1 Freq") << "the numbered name is free";
    // F3 being free does not help: "Fit F3" and "Fit_1 Freq" are taken, so "Fit_2 Freq" follows.
    EXPECT_EQ(Name({"F3"}), "Fit_2 Freq");
}

}  // namespace
}  // namespace kelvix::testing
