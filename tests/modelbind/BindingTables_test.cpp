/*
 * Checks how TBindingTables turns a user model bound to a document into four grids: fitted
 * parameters, fixed parameters, the independent variable and measured data. It also checks how
 * typed text, checkbox toggles and dropped columns bind model variables to document columns or
 * plain values, which columns stay available, and which errors and hints are reported. Row 0 of
 * each grid is its header and row 1 the first model item. Edits go through EditCell, SetChecked
 * and DropColumn. A test that changes the model or the document directly calls Refresh before it
 * reads the cells again.
 */
#include "model/center/BindingTables.h"

#include <algorithm>

#include "kinetic/KineticTestSupport.h"
#include "model/kinetic/UserModel.h"
#include "model/visco/ViscoModel.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

// The user model on X and "Y data": P1 is fitted, P0 fixed. Alpha, Beta and
// Sigma match no variable and stay available.
class BindingTables : public DocumentTest {
protected:
    // The columns exist before Initialize, and SetModel runs last, so the tables are built from
    // the model's bound state that the tests read back.
    BindingTables()
    {
        AddColumn("X", {0, 1, 2, 3});
        AddColumn("Y data", {3, 2, 1, 0});
        AddColumn("Alpha", {5, 6, 7, 8});
        AddColumn("Beta", {1, 1, 1, 1});
        AddColumn("Sigma", {0.1, 0.1, 0.1, 0.1});
        Model.Create();
        // Fit is set before Initialize, which puts P1 in the fitted-parameter grid and leaves P0
        // in the fixed-parameter grid.
        Model.Param(1).Fit = true;
        Model.Initialize(&Doc);
        Tables.SetModel(&Model);
    }

    // Row defaults to 1, the single item row of most grids here; pass 0 to read a header cell.
    std::string Text(TBindTable Table, std::int32_t Col, std::int32_t Row = 1) const { return Tables.Cell(Table, Col, Row).Text; }
    bool HasMessage(const std::vector<std::string>& List, const std::string& Text) const
    {
        return std::find(List.begin(), List.end(), Text) != List.end();
    }
    TModelParam& P0() { return Model.Param(0); }
    TModelParam& P1() { return Model.Param(1); }
    TModelVar& Y() { return Model.Y(); }

    TfrmUserModel Model;
    kelvix::TBindingTables Tables;
};

TEST_F(BindingTables, LayoutOfTheFourTables)
{
    // X and "Y data" are bound to the model, so only the three unbound columns are offered.
    EXPECT_EQ(Tables.AvailableColumns(), (std::vector<std::string>{"Alpha", "Beta", "Sigma"}));

    // A count of 2 is the header row plus the one fitted parameter.
    ASSERT_EQ(Tables.RowCount(TBindTable::FitParams), 2);
    const std::vector<std::string> fitHeader{"Parameters to fit", "Vctr", "Min Estimate", "Max Estimate", "Steps", "Log", "Col",
                                             "Col name"};
    for (std::int32_t c = 0; c < fpcCount; ++c) EXPECT_EQ(Text(TBindTable::FitParams, c, 0), fitHeader[c]);
    EXPECT_EQ(Tables.FitParamAt(1), &P1());
    EXPECT_EQ(Text(TBindTable::FitParams, fpcCaption), "P1 [N/A]");
    EXPECT_TRUE(Tables.Cell(TBindTable::FitParams, fpcVctr, 1).CheckBox) << "P1 can be a vector";
    EXPECT_TRUE(Tables.Cell(TBindTable::FitParams, fpcCol, 1).CheckBox) << "only for scalars";
    // Col is unchecked by default, so the column-name cell cannot be typed into.
    EXPECT_FALSE(Tables.Cell(TBindTable::FitParams, fpcColName, 1).Editable) << "a scalar without Col";
    // Start, Stop and Steps show the parameter's default estimate range, and Log starts checked.
    EXPECT_EQ(Text(TBindTable::FitParams, fpcStart), "1");
    EXPECT_EQ(Text(TBindTable::FitParams, fpcStop), "100");
    EXPECT_EQ(Text(TBindTable::FitParams, fpcSteps), "10");
    EXPECT_TRUE(Tables.Cell(TBindTable::FitParams, fpcLog, 1).Checked);

    ASSERT_EQ(Tables.RowCount(TBindTable::FixedParams), 2);
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcCaption, 0), "Fixed parameters");
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput, 0), "Input");
    EXPECT_EQ(Tables.FixedParamAt(1), &P0());
    // P0 is a scalar, so its input cell shows its value and not a column name.
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), "0");

    EXPECT_EQ(Text(TBindTable::IndepVar, ivcInput), "X");

    const std::vector<std::string> measHeader{"Variable", "Meas. value(s)", "Standard dev.", "Fitted value(s)"};
    for (std::int32_t c = 0; c < mdcCount; ++c) EXPECT_EQ(Text(TBindTable::MeasData, c, 0), measHeader[c]);
    EXPECT_EQ(Tables.MeasVarAt(1), &Y());
    EXPECT_EQ(Text(TBindTable::MeasData, mdcMeasValue), "Y data");
    // The standard deviation is a value, and the fitted cell shows the proposed out-column name:
    // "Fit " followed by the in-column's name.
    EXPECT_EQ(Text(TBindTable::MeasData, mdcStdDev), "1");
    EXPECT_EQ(Text(TBindTable::MeasData, mdcFittedValue), "Fit Y data");

    // With no model the grids keep only their header row, which still has its captions.
    kelvix::TBindingTables empty;
    empty.SetModel(nullptr);
    EXPECT_EQ(empty.RowCount(TBindTable::MeasData), 1);
    EXPECT_EQ(empty.Cell(TBindTable::MeasData, mdcVariable, 0).Text, "Variable");

    // A model not bound to a document yet.
    TfrmUserModel unbound;
    unbound.Create();
    unbound.Param(1).Fit = true;
    unbound.Param(1).SetVctr(true);
    empty.SetModel(&unbound);
    EXPECT_EQ(empty.RowCount(TBindTable::FitParams), 2);
    EXPECT_EQ(empty.Cell(TBindTable::FitParams, fpcColName, 1).Text, "");
    EXPECT_EQ(empty.Cell(TBindTable::MeasData, mdcFittedValue, 1).Text, "");
    EXPECT_FALSE(empty.EditCell(TBindTable::FitParams, fpcColName, 1, "Alpha"));
    EXPECT_TRUE(empty.SetChecked(TBindTable::FitParams, fpcVctr, 1, false));
    EXPECT_TRUE(empty.SetChecked(TBindTable::FixedParams, xpcVctr, 1, true));
    EXPECT_TRUE(empty.EditCell(TBindTable::IndepVar, ivcInput, 1, "3"));
    EXPECT_TRUE(empty.EditCell(TBindTable::MeasData, mdcFittedValue, 1, "Alpha"));
    EXPECT_FALSE(empty.DropColumn(TBindTable::MeasData, mdcMeasValue, 1, "Alpha"));
    EXPECT_FALSE(empty.Messages().Errors.empty());
}

// One typed edit: the target column, the text typed, what EditCell is expected to return, and the
// text the cell shows afterwards.
struct TNumberCase {
    std::int32_t Col;
    std::string Typed;
    bool Changed;
    std::string Shown;
};

// The grid shows numbers as the stored value divided by Scale, so a stored Start of 1 shows as
// 0.001. Typed text is multiplied back, so "12.5" is stored as 12500 and "300" as 300000.
TEST_F(BindingTables, FitParameterNumbersInDisplayScale)
{
    P1().Scale = 1000;
    Tables.Refresh();
    EXPECT_EQ(Text(TBindTable::FitParams, fpcStart), "0.001");
    // The cases run in order and each builds on the last. A refused edit returns false and leaves
    // the previous text. Steps takes whole numbers only, so "7.5" is refused.
    const TNumberCase cases[] = {
        {fpcStart, "2,5", true, "2.5"},                                         // either decimal separator
        {fpcStart, " 1 2.5 ", true, "12.5"},                                    // blanks removed
        {fpcStart, "abc", false, "12.5"},    {fpcStart, "NAN", false, "12.5"},  // no start value from NaN
        {fpcStop, "300", true, "300"},       {fpcStop, "", false, "300"},      {fpcSteps, "7", true, "7"},
        {fpcSteps, "7.5", false, "7"},       {fpcSteps, "x", false, "7"},
    };
    for (const TNumberCase& c : cases) {
        EXPECT_EQ(Tables.EditCell(TBindTable::FitParams, c.Col, 1, c.Typed), c.Changed) << c.Typed;
        EXPECT_EQ(Text(TBindTable::FitParams, c.Col), c.Shown) << c.Typed;
    }
    // The stored values are the shown values times the scale of 1000.
    EXPECT_DOUBLE_EQ(P1().Start, 12500);
    EXPECT_DOUBLE_EQ(P1().Stop, 300000);
    EXPECT_EQ(P1().Steps, 7);
    // Header cells and the caption column refuse edits.
    EXPECT_FALSE(Tables.EditCell(TBindTable::FitParams, fpcStart, 0, "5")) << "the header";
    EXPECT_FALSE(Tables.EditCell(TBindTable::FitParams, fpcCaption, 1, "5"));
    EXPECT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcLog, 1, false));
    EXPECT_FALSE(P1().Log);
}

// Checking Col makes the scalar want an out-column. No column "Fit P1" exists, so the default name
// is only stored as a wish and nothing is bound.
TEST_F(BindingTables, FitParameterColNameBindsNamesOrWishesAColumn)
{
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    EXPECT_TRUE(P1().WantOutCol());
    // No column of the default name: it is wished and stored.
    EXPECT_EQ(Text(TBindTable::FitParams, fpcColName), "Fit P1");
    EXPECT_EQ(P1().WantOutColName(), "Fit P1");
    EXPECT_EQ(P1().OutAssignment(), mvaNone);

    struct TCase {
        std::string Typed;
        bool Changed;
        std::string OutCol;  // empty: unbound
        std::string Shown;
    };
    // Typing the name that is already bound changes nothing and returns false. A name of a column
    // that feeds Y is refused. An unknown name unbinds and becomes the wish. Blank text returns
    // true but keeps the wish. Document names match regardless of letter case.
    const TCase cases[] = {
        {"Alpha", true, "Alpha", "Alpha"},   {"Alpha", false, "Alpha", "Alpha"},  // still the bound column
        {"Y data", false, "Alpha", "Alpha"},                                      // feeds Y: refused
        {"New col", true, "", "New col"},                                         // created at the next fit
        {"  ", true, "", "New col"},                                              // blank keeps the wish
        {"beta", true, "Beta", "Beta"},                                           // a document column of that name
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Tables.EditCell(TBindTable::FitParams, fpcColName, 1, c.Typed), c.Changed) << c.Typed;
        EXPECT_EQ(P1().OutAssignment() == mvaColumn ? P1().OutCol()->Name() : "", c.OutCol) << c.Typed;
        EXPECT_EQ(Text(TBindTable::FitParams, fpcColName), c.Shown) << c.Typed;
    }
    EXPECT_EQ(P1().WantOutColName(), "New col");
    // Binding Beta released Alpha, so Alpha is offered again and Beta is not.
    EXPECT_EQ(Tables.AvailableColumns(), (std::vector<std::string>{"Alpha", "Sigma"}));
}

TEST_F(BindingTables, VctrAndColTogglesRestoreThePreviousOutColumn)
{
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    ASSERT_TRUE(Tables.EditCell(TBindTable::FitParams, fpcColName, 1, "Alpha"));

    // Unchecking Col turns the output back into a value, drops the column binding and releases
    // Alpha.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, false));
    EXPECT_EQ(P1().OutAssignment(), mvaValue);
    EXPECT_EQ(P1().OutCol(), nullptr);
    EXPECT_FALSE(Tables.Cell(TBindTable::FitParams, fpcColName, 1).Editable);
    EXPECT_TRUE(Tables.IsAvailable("Alpha"));

    // As a vector it wants its column again.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcVctr, 1, true));
    // Alpha was the previous out-column and is still free, so it is bound again.
    EXPECT_EQ(P1().OutCol(), Col("Alpha"));
    EXPECT_EQ(Text(TBindTable::FitParams, fpcColName), "Alpha");
    EXPECT_FALSE(Tables.Cell(TBindTable::FitParams, fpcCol, 1).CheckBox) << "vectors have no Col box";

    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcVctr, 1, false));
    EXPECT_EQ(P1().OutCol(), nullptr);

    // The previous column went to Y's standard deviation: the wished name
    // comes next.
    ASSERT_TRUE(Tables.DropColumn(TBindTable::MeasData, mdcStdDev, 1, "Alpha"));
    P1().SetWantOutColName("Beta");
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    EXPECT_EQ(P1().OutCol(), Col("Beta"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, false));

    // Neither is available: unbound, and the wish goes to a name the fit
    // can create.
    ASSERT_TRUE(Tables.DropColumn(TBindTable::MeasData, mdcStdDev, 1, "Beta"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    EXPECT_EQ(P1().OutAssignment(), mvaNone);
    EXPECT_EQ(Text(TBindTable::FitParams, fpcColName), "Fit P1");
}

// P0 shows its value divided by its scale, and typed numbers are multiplied back.
TEST_F(BindingTables, FixedParameterInputAsValueOrColumn)
{
    P0().Scale = 1000;
    Tables.Refresh();
    // "2,5" is read as 2.5, and 2.5 × 1000 gives 2500.
    EXPECT_TRUE(Tables.EditCell(TBindTable::FixedParams, xpcInput, 1, "2,5"));
    EXPECT_DOUBLE_EQ(P0().InValue, 2500);
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), "2.5");
    EXPECT_TRUE(Tables.Messages().Errors.empty());

    // A refused value stays in the cell and is named in the info panel.
    EXPECT_TRUE(Tables.EditCell(TBindTable::FixedParams, xpcInput, 1, "abc"));
    EXPECT_DOUBLE_EQ(P0().InValue, 2500);
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), "abc");
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Parameters: \"abc\" is not a valid input value for fixed parameter P0"));

    // A vector: no previous column, the column search finds none either.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, true));
    EXPECT_TRUE(P0().Vctr());
    EXPECT_EQ(P0().InAssignment(), mvaNone);
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Parameters: \"\" is not a valid input column for fixed parameter P0"));

    struct TCase {
        std::string Typed;
        std::string InCol;
        std::string Shown;
    };
    // Each of these edits returns true. A name that matches no column, or a column already bound
    // elsewhere, leaves P0 unbound but keeps the typed text in the cell.
    const TCase cases[] = {
        {"Beta", "Beta", "Beta"},
        {"Gamma", "", "Gamma"},    // no such column: unbound, the text stays
        {"Y data", "", "Y data"},  // not available
        {"Alpha", "Alpha", "Alpha"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(Tables.EditCell(TBindTable::FixedParams, xpcInput, 1, c.Typed)) << c.Typed;
        EXPECT_EQ(P0().InAssignment() == mvaColumn ? P0().InCol()->Name() : "", c.InCol) << c.Typed;
        EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), c.Shown) << c.Typed;
    }
    // Retyping the name of the bound column is no change.
    EXPECT_FALSE(Tables.EditCell(TBindTable::FixedParams, xpcInput, 1, "Alpha")) << "the bound column";
    ASSERT_TRUE(Tables.EditCell(TBindTable::FixedParams, xpcInput, 1, "Gamma"));
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Parameters: \"Gamma\" is not a valid input column for fixed parameter P0"));

    // Unchecking unbinds; checking binds the previous column again.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, false));
    EXPECT_EQ(P0().InCol(), nullptr);
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), "2.5");
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, true));
    EXPECT_EQ(P0().InCol(), Col("Alpha"));
}

TEST_F(BindingTables, FixedParameterVctrRunsTheColumnSearchWhenThePreviousColumnIsTaken)
{
    // Refresh lets the tables see the new column before the toggle.
    AddColumn("P0 values", {1, 2, 3, 4});
    Tables.Refresh();
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, true));
    EXPECT_EQ(P0().InCol(), Col("P0 values")) << "found by its name";
}

// Columns deleted from the document while the tables still show them are
// freed: the tables must not read them.
TEST_F(BindingTables, DeletedPreviousAndShownColumnsAreNotRebound)
{
    // Dropping Alpha on the input cell makes P0 a vector bound to Alpha. Unchecking Vctr keeps
    // Alpha as the previous input column.
    ASSERT_TRUE(Tables.DropColumn(TBindTable::FixedParams, xpcInput, 1, "Alpha"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, false));
    ASSERT_EQ(P0().PreviousInCol(), Col("Alpha"));
    // Once that column is deleted from the document, checking Vctr again must not bind the stale
    // previous column.
    Doc.DataColumns().DeleteColumn(Doc.DataColumns().GetColumnIndex("Alpha"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FixedParams, xpcVctr, 1, true));
    EXPECT_EQ(P0().InAssignment(), mvaNone);

    // The same sequence for P1's out-column: Beta is bound, released and then deleted, so checking
    // Col binds nothing.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    ASSERT_TRUE(Tables.EditCell(TBindTable::FitParams, fpcColName, 1, "Beta"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, false));
    Doc.DataColumns().DeleteColumn(Doc.DataColumns().GetColumnIndex("Beta"));
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    EXPECT_EQ(P1().OutAssignment(), mvaNone);

    // The shown column of the measured value is gone: its name binds nothing.
    Tables.Refresh();
    AddColumn("Y2", {1, 2, 3, 4});
    Tables.Refresh();
    ASSERT_TRUE(Tables.DropColumn(TBindTable::MeasData, mdcMeasValue, 1, "Y2"));
    Doc.DataColumns().DeleteColumn(Doc.DataColumns().GetColumnIndex("Y2"));
    // The cell still names Y2 after its column was deleted. Retyping the name is treated as a
    // change, but binds Y to nothing.
    EXPECT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcMeasValue, 1, "Y2"));
    EXPECT_EQ(Y().InAssignment(), mvaNone);
}

TEST_F(BindingTables, IndependentVariableCell)
{
    TCustomModelVariable& x = *Model.IndepVar();
    // Binding Alpha releases X, which is offered again.
    EXPECT_TRUE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "Alpha"));
    EXPECT_EQ(x.InCol(), Col("Alpha"));
    EXPECT_TRUE(Tables.IsAvailable("X"));
    EXPECT_FALSE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "Alpha"));

    // A number is the value as typed, whatever the scale.
    x.Scale = 1000;
    EXPECT_TRUE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "12,5"));
    EXPECT_EQ(x.InAssignment(), mvaValue);
    EXPECT_DOUBLE_EQ(x.InValue, 12.5);
    EXPECT_EQ(Text(TBindTable::IndepVar, ivcInput), "12.5");
    // A value counts as a definition, so the error about a missing independent variable is not
    // raised.
    EXPECT_FALSE(HasMessage(Tables.Messages().Errors, "Measured data: Independent variable needs to be defined"));

    // Unlike the other grids, an unknown or unavailable name here throws instead of being kept,
    // and the stored value stays 12.5.
    EXPECT_THROW_TEXT(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "Gamma"), Exception, "\"Gamma\" is not a valid number or column.");
    EXPECT_THROW_TEXT(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "Y data"), Exception,
                      "\"Y data\" is not a valid number or column.");
    EXPECT_DOUBLE_EQ(x.InValue, 12.5);

    // Blank text unbinds the variable and clears the cell, and the error appears. A second blank
    // edit changes nothing and returns false.
    EXPECT_TRUE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, " "));
    EXPECT_EQ(x.InAssignment(), mvaNone);
    EXPECT_EQ(Text(TBindTable::IndepVar, ivcInput), "");
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Measured data: Independent variable needs to be defined"));
    EXPECT_FALSE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, ""));

    EXPECT_TRUE(Tables.EditCell(TBindTable::IndepVar, ivcInput, 1, "X"));
    EXPECT_EQ(x.InCol(), Col("X"));
}

TEST_F(BindingTables, MeasuredDataCells)
{
    // The standard deviation of 1 is shown divided by the in-column's scale of 1000, so it reads
    // 0.001.
    Col("Y data")->SetScale(1000);
    Tables.Refresh();
    EXPECT_EQ(Text(TBindTable::MeasData, mdcStdDev), "0.001") << "in the in-column's scale";

    struct TCase {
        std::int32_t Col;
        std::string Typed;
        std::string Shown;
    };
    // The cases run in order. An invalid standard deviation leaves its cell empty. In the fitted
    // cell, a number, an unknown name or empty text unbinds it and refills the default name. The
    // measured cell takes a number as a value, and text that is neither a number nor a column
    // empties it and raises the message checked below.
    const TCase cases[] = {
        {mdcStdDev, "Sigma", "Sigma"},
        {mdcStdDev, "2,5", "2.5"},
        {mdcStdDev, "junk", ""},
        {mdcFittedValue, "Alpha", "Alpha"},
        {mdcFittedValue, "5", "Fit Y data"},          // a number unbinds; refilled
        {mdcFittedValue, "Elsewhere", "Fit Y data"},  // names no column; refilled
        {mdcFittedValue, "Beta", "Beta"},
        {mdcFittedValue, "", "Fit Y data"},
        {mdcMeasValue, "Alpha", "Alpha"},
        {mdcMeasValue, "4", "4"},
        {mdcMeasValue, "gibberish", ""},
        {mdcMeasValue, "Y data", "Y data"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(Tables.EditCell(TBindTable::MeasData, c.Col, 1, c.Typed)) << c.Typed;
        EXPECT_EQ(Text(TBindTable::MeasData, c.Col), c.Shown) << c.Typed;
        if (c.Typed == "2,5") {
            // "2,5" is read as 2.5 and stored in the in-column's scale: 2.5 × 1000 gives 2500.
            EXPECT_DOUBLE_EQ(Y().StdDev(), 2500);
        }
        if (c.Typed == "4") {
            EXPECT_EQ(Y().InAssignment(), mvaValue);
            EXPECT_DOUBLE_EQ(Y().InValue, 4);
        }
        if (c.Typed == "gibberish") {
            EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Measured data: Variable \"Y\" needs to be assigned"));
        }
    }
    EXPECT_EQ(Y().InCol(), Col("Y data"));
    // The standard deviation typed while it was bound went into the column
    // and comes back with it.
    EXPECT_EQ(Y().StdDevAssignment(), mvaValue);
    EXPECT_DOUBLE_EQ(Y().StdDev(), 2500);
    EXPECT_FALSE(Tables.EditCell(TBindTable::MeasData, mdcMeasValue, 1, "Y data")) << "the bound column";
    // The variable caption column cannot be edited.
    EXPECT_FALSE(Tables.EditCell(TBindTable::MeasData, mdcVariable, 1, "Alpha"));
}

TEST_F(BindingTables, MeasuredDataMessages)
{
    // Right after setup there is no error, and only the hint that the default out-column will be
    // created.
    const TBindingMessages first = Tables.Messages();
    EXPECT_TRUE(first.Errors.empty());
    EXPECT_EQ(first.Hints,
              (std::vector<std::string>{"Measured data: An out column named \"Fit Y data\" will be created for variable \"Y\""}));

    // Zero and non-numeric text both count as an undefined standard deviation.
    ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcStdDev, 1, "0"));
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Measured data: Standard deviation is not properly defined for variable \"Y\""));
    ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcStdDev, 1, "x"));
    EXPECT_TRUE(HasMessage(Tables.Messages().Errors, "Measured data: Standard deviation is not properly defined for variable \"Y\""));

    // A free column of the default name is used at the fit: no hint.
    AddColumn("Fit Y data", {0, 0, 0, 0});
    // Y's out-column is unbound directly, so after Refresh the hint depends only on whether a
    // column of the default name exists.
    Model.Y().SetOutCol(nullptr);
    Tables.Refresh();
    // The column search of the user model is not run here; it stays free.
    EXPECT_TRUE(Tables.Messages().Hints.empty());
}

// The fit writes into the existing column the cell names: a column that
// feeds the model would lose its measured values.
TEST_F(BindingTables, FittedCellNamingABoundColumnIsRefilledSoTheFitCannotOverwriteIt)
{
    // X and "Y data" feed the model, so naming either in the fitted cell binds nothing and the
    // cell refills the default name.
    for (const std::string name : {"X", "Y data"}) {
        ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcFittedValue, 1, name));
        EXPECT_EQ(Y().OutAssignment(), mvaNone);
        EXPECT_EQ(Text(TBindTable::MeasData, mdcFittedValue), "Fit Y data") << name;
    }
    // Taken after it was typed: refilled at the next refresh.
    ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcFittedValue, 1, "Alpha"));
    ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcFittedValue, 1, "5"));
    Y().SetOutCol(nullptr);
    AddColumn("Later", {1, 2, 3, 4});
    Tables.Refresh();
    ASSERT_TRUE(Tables.EditCell(TBindTable::MeasData, mdcFittedValue, 1, "Later"));
    // Alpha now goes to P0's input. The fitted cell keeps naming Later and no warning appears.
    ASSERT_TRUE(Tables.DropColumn(TBindTable::FixedParams, xpcInput, 1, "Alpha"));
    EXPECT_EQ(Text(TBindTable::MeasData, mdcFittedValue), "Later");
    EXPECT_TRUE(Tables.Messages().Warnings.empty());
}

TEST_F(BindingTables, WishedColNameOfABoundColumnFallsBackToTheDefault)
{
    // The wish names a column that feeds Y, so checking Col replaces it with the default name and
    // binds nothing.
    P1().SetWantOutColName("Y data");
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    EXPECT_EQ(P1().OutAssignment(), mvaNone);
    EXPECT_EQ(Text(TBindTable::FitParams, fpcColName), "Fit P1");
    EXPECT_EQ(P1().WantOutColName(), "Fit P1");
}

// Stored values are compared with the global bounds and reported in display scale. P1: Start 1000
// / 1000 gives 1, which is below 2000 / 1000 = 2. Stop 100000 / 1000 gives 100, which is above 50.
// P0's value of 3 is above its maximum of 1.
TEST_F(BindingTables, GlobalBoundsOfEstimatesAndFixedValues)
{
    P1().Scale = 1000;
    P1().GlobalMin = 2000;
    P1().GlobalMax = 50000;
    P1().Start = 1000;
    P1().Stop = 100000;
    P0().GlobalMin = -1;
    P0().GlobalMax = 1;
    P0().InValue = 3;
    Tables.Refresh();
    const std::vector<std::string> errors = Tables.Messages().Errors;
    EXPECT_TRUE(HasMessage(errors, "Parameters: 1 is smaller than Global minimum for parameter \"P1\""));
    EXPECT_TRUE(HasMessage(errors, "Parameters: 100 is larger than Global maximum for parameter \"P1\""));
    EXPECT_TRUE(HasMessage(errors, "Parameters: 3 is larger than Global maximum for parameter \"P0\""));
    // Exactly these three errors, so no other bound check fires.
    EXPECT_EQ(errors.size(), 3u);
}

TEST_F(BindingTables, DroppedColumns)
{
    struct TCase {
        TBindTable Table;
        std::int32_t Col;
        std::string Column;
        bool Accepted;
    };
    // Col is checked first, because the column-name cell only takes a column while Col is checked.
    ASSERT_TRUE(Tables.SetChecked(TBindTable::FitParams, fpcCol, 1, true));
    // The drops run in order. Start takes no columns. By the time it is dropped on the fitted
    // cell, Sigma has just become the standard-deviation column. X belongs to the independent
    // variable. Alpha has already gone to P1's out-column.
    const TCase cases[] = {
        {TBindTable::FitParams, fpcColName, "Alpha", true},     {TBindTable::FitParams, fpcStart, "Beta", false},
        {TBindTable::FixedParams, xpcInput, "Beta", true},      {TBindTable::MeasData, mdcStdDev, "Sigma", true},
        {TBindTable::MeasData, mdcFittedValue, "Sigma", false},  // taken meanwhile
        {TBindTable::MeasData, mdcFittedValue, "X", false},      // the independent variable's
        {TBindTable::IndepVar, ivcInput, "Alpha", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(Tables.DropColumn(c.Table, c.Col, 1, c.Column), c.Accepted) << c.Column << " col " << c.Col;
    EXPECT_EQ(P1().OutCol(), Col("Alpha"));
    EXPECT_TRUE(P0().Vctr()) << "an input column makes the parameter a vector";
    EXPECT_EQ(P0().InCol(), Col("Beta"));
    EXPECT_EQ(Y().StdDevCol(), Col("Sigma"));
    EXPECT_EQ(Text(TBindTable::FixedParams, xpcInput), "Beta");
    // Alpha, Beta and Sigma are all bound now, so nothing is offered.
    EXPECT_TRUE(Tables.AvailableColumns().empty());

    // Measured value and fitted values.
    AddColumn("Y2", {1, 2, 3, 4});
    AddColumn("Fit2", {1, 2, 3, 4});
    Tables.Refresh();
    EXPECT_TRUE(Tables.DropColumn(TBindTable::MeasData, mdcMeasValue, 1, "Y2"));
    EXPECT_TRUE(Tables.DropColumn(TBindTable::MeasData, mdcFittedValue, 1, "Fit2"));
    EXPECT_EQ(Y().InCol(), Col("Y2"));
    EXPECT_EQ(Y().OutCol(), Col("Fit2"));
    // Dropping Y2 on the measured cell releases "Y data".
    EXPECT_TRUE(Tables.IsAvailable("Y data"));
}

TEST_F(BindingTables, StdDevColumnHiddenOnlyForASingleVariable)
{
    // The standard-deviation column is shown by default and hidden after SetHideStdDev. With no
    // model it is shown again, whatever the setting.
    EXPECT_FALSE(Tables.StdDevColumnHidden());
    Tables.SetHideStdDev(true);
    EXPECT_TRUE(Tables.StdDevColumnHidden());
    Tables.SetModel(nullptr);
    EXPECT_FALSE(Tables.StdDevColumnHidden());
}

}  // namespace
}  // namespace kelvix::testing

namespace kelvix::testing {
namespace {

// The viscoelastic model at its defaults: its parameters stay within their
// global bounds, and its fitted vectors show their out-columns.
class ViscoBindingTables : public DocumentTest {
protected:
    // "L1 visc fit" holds only kNoValue cells. It exists so the fitted vector has a column of its
    // name to show.
    ViscoBindingTables()
    {
        AddColumn("Time", {0, 1, 2});
        AddColumn("F3", {-10, -11, -12});
        AddColumn("D3", {1, 1.1, 1.2});
        AddColumn("L1 visc fit", {kNoValue, kNoValue, kNoValue});
        Model.Create();
        Model.Initialize(&Doc);
        Tables.SetModel(&Model);
    }
    TViscoModelForm Model;
    kelvix::TBindingTables Tables;
};

TEST_F(ViscoBindingTables, DefaultsGiveNoParameterMessages)
{
    const TBindingMessages m = Tables.Messages();
    // rfind with position 0 only tests whether the text starts with "Parameters: ", so no
    // parameter error may be present.
    for (const std::string& e : m.Errors) EXPECT_EQ(e.rfind("Parameters: ", 0), std::string::npos) << e;
    // Each grid has one row per parameter plus its header row.
    ASSERT_EQ(Tables.RowCount(TBindTable::FitParams), Model.FitParams().Count() + 1);
    ASSERT_EQ(Tables.RowCount(TBindTable::FixedParams), Model.FixedParams().Count() + 1);
    bool shown = false;
    // The row of the L1 viscosity parameter is found by pointer, because its position in the grid
    // is not fixed by this test.
    for (std::int32_t row = 1; row < Tables.RowCount(TBindTable::FitParams); ++row)
        if (Tables.FitParamAt(row) == &Model.Param(vpL1Visc)) {
            EXPECT_EQ(Tables.Cell(TBindTable::FitParams, fpcColName, row).Text, "L1 visc fit");
            shown = true;
        }
    EXPECT_TRUE(shown);
    ASSERT_GE(Tables.RowCount(TBindTable::MeasData), 2);
    EXPECT_EQ(Tables.MeasVarAt(1)->InCol(), Col("F3"));
    EXPECT_EQ(Tables.Cell(TBindTable::MeasData, mdcFittedValue, 1).Text, "Fit F3");
    EXPECT_EQ(Tables.Cell(TBindTable::IndepVar, ivcInput, 1).Text, "Time");
}

}  // namespace
}  // namespace kelvix::testing
