/*
 * Exercises the custom model form through a small test model: registry lookup by block ID, the
 * parameter table as it is shown and edited through each parameter's scale, validation messages,
 * the search that binds model variables to document columns, the dropping of bindings to deleted
 * columns, the ChiSqr column, and persistence to streams and the user store. The fixture creates
 * the model in its constructor. Most tests then call Initialize with the fixture's grid before
 * doing anything else, because before that, change notifications and info strings do nothing.
 * TTestModel rebuilds its included lists on every ApplySettings and counts the calls, so tests can
 * see how often reading settings applied them.
 */
#include "model/framework/CustomModel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "model/ModelTestSupport.h"
#include "support/Expect.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// A small model: time as independent variable, two parameters and one
// measured variable, plus one option of its own.
class TTestModel : public TCustomModelForm {
public:
    // Declares one vector independent variable, two included parameters (only Thick may be a
    // vector) and one included vector variable, each registering its fields in the model's
    // settings, then adds Option under the "Model" section with default 0. Tests rely on Dens
    // coming before Thick: it is row 1 of the table and the first fixed parameter.
    void CreateDefaultParameters() override
    {
        TCustomModelVariable& t = NewIndepVar("Time");
        t.SetCanBeVctr(true);
        t.SetVctr(true);
        t.AddToSettings(Settings());
        TModelParam& dens = NewParam("Dens");
        dens.Units = "kg/m3";
        // Bounds are stored unscaled; the table divides them by the scale for display, so with
        // Scale 1000 these show as 0.5 and 2.
        dens.GlobalMin = 500;
        dens.GlobalMax = 2000;
        dens.SetIncluded(true);
        dens.AddToSettings(Settings());
        TModelParam& thick = NewParam("Thick");
        thick.SetCanBeVctr(true);
        thick.SetVctr(true);
        thick.SetIncluded(true);
        thick.AddToSettings(Settings());
        TModelVar& f = NewVar("f3");
        f.SetCanBeVctr(true);
        f.SetVctr(true);
        f.SetIncluded(true);
        f.AddToSettings(Settings());
        // Reading the settings back fills Option, as the stream, hand-built block and user-store
        // tests check.
        Settings().Add(Option, "Option", TVariant(std::int32_t{0}), "Model");
    }
    // After Create and one settings read, the tests expect Applied to be 2.
    void ApplySettings() override
    {
        ++Applied;
        RebuildIncludedLists();
    }
    // Refills FParams and FVars from the full lists, keeping only the included entries in their
    // order; once initialized it also reruns the column search, so exclusions unbind their columns
    // straight away.
    void RebuildIncludedLists() override
    {
        FParams.Clear();
        FVars.Clear();
        for (TModelParam* p : AllParams())
            if (p->Included()) FParams.Add(p);
        for (TModelVar* v : AllVars())
            if (v->Included()) FVars.Add(v);
        if (FInitialized) FindInAndOutCols();
    }
    std::string RegName() const override { return "frmKineticModels"; }
    std::string UniqueName() const override { return "Kinetic models"; }
    // Must match the registered entry for this ID, whose RegName is also "frmKineticModels"; the
    // stream test reads this ID back with ReadBlockID.
    std::uint16_t StreamBlockID() const override { return 1010; }
    // No fitting runs in these tests, so chi-square and the theoretical values are stubs.
    double GetChiSqr(std::int32_t) override { return 0; }
    void CalculateTheoreticalVarValues(std::int32_t) override {}

    // Linear search by ID over all parameters, included or not; an unknown ID throws, so a
    // mistyped ID fails the test instead of returning a wrong parameter.
    TModelParam& Param(const std::string& AID)
    {
        for (TModelParam* p : AllParams())
            if (p->ID == AID) return *p;
        throw Exception("no " + AID);
    }
    // The model has exactly one variable, f3, so index 0 is it.
    TModelVar& Var() { return *AllVars()[0]; }

    std::int32_t Option = 0;
    int Applied = 0;
};

// Each test gets its own grid and a created but uninitialized model. Model is declared after Grid,
// so it is destroyed first, while its grid still exists.
class CustomModel : public ModelTest {
protected:
    CustomModel() { Model.Create(); }
    // Gives the grid three rows and appends the named columns in order; the newest column sits at
    // index ColCount(). Returns column 1, which is the first named column only when the grid
    // started empty.
    TDataColumn* AddDocColumns(const std::vector<std::string>& Names)
    {
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(3);
        for (const std::string& n : Names) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(n);
        }
        return cols.GetColumnByIndex(1);
    }
    // Looks a column up by name in this fixture's Grid, not in the base class's Cols.
    TDataColumn* DocCol(const std::string& Name)
    {
        TDataColumns& cols = Grid.DataColumns();
        return cols.GetColumnByIndex(cols.GetColumnIndex(Name));
    }
    // Row 0 of the parameter table is the header row; parameter rows start at 1.
    const std::string& Cell(std::int32_t Col, std::int32_t Row) { return Model.ParameterTable().Cell(Col, Row); }

    TGridData Grid;
    TTestModel Model;
};

// 1002 has no registered model, so the lookup returns nullptr instead of a neighbouring entry.
TEST(RegisteredModels, IdentitiesByBlockID)
{
    const TRegisteredModel* m = FindRegisteredModel(1001);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->UniqueName, "Extended viscoelastic models for f and D");
    EXPECT_STREQ(m->RegName, "ViscoModelExForm");
    EXPECT_STREQ(FindRegisteredModel(1000)->UniqueName, "Viscoelastic models for f and D");
    EXPECT_STREQ(FindRegisteredModel(1010)->RegName, "frmKineticModels");
    EXPECT_STREQ(FindRegisteredModel(1020)->UniqueName, "User model");
    EXPECT_EQ(FindRegisteredModel(1002), nullptr);
}

// Three rows means the header plus one row per included parameter. With Scale 1000, Dens' bounds
// 500 and 2000 show as "0.5" and "2". The test expects column 0 and row 0 to be fixed, while the
// name cell stays editable.
TEST_F(CustomModel, TableShowsIncludedParametersInTheirScale)
{
    Model.Param("Dens").Scale = 1000;
    Model.Initialize(&Grid);
    const TParameterTable& t = Model.ParameterTable();
    ASSERT_EQ(t.RowCount(), 3);
    for (std::int32_t c = 0; c < kParamTableColCount; ++c) EXPECT_EQ(Cell(c, 0), kParamTableHeaders[static_cast<std::size_t>(c)]);
    const char* row1[] = {"Dens", "Dens", "kg/m3", "1000", "0.5", "2", "General", "5"};
    for (std::int32_t c = 0; c < kParamTableColCount; ++c) EXPECT_EQ(Cell(c, 1), row1[c]) << c;
    EXPECT_TRUE(TParameterTable::IsFixedCell(0, 2));
    EXPECT_TRUE(TParameterTable::IsFixedCell(3, 0));
    EXPECT_FALSE(TParameterTable::IsFixedCell(1, 1));
}

TEST_F(CustomModel, HintsPerColumn)
{
    Model.Initialize(&Grid);
    const TParameterTable& t = Model.ParameterTable();
    const char* hints[] = {
        "Internernal reference name.",
        "User definable name of the parameter. Used when displaying the parameter on other tabs in Modeling Center.",
        "Parameter units. Units are used by Kelvix when trying to estimate suitable in and out columns for variables.",
        "Scale used when displaying the parameter value.",
        "The minimum allowable value for the parameter. Note, this value is displayed using the parameter's scale.",
        "The maximum allowable value for the parameter. Note, this value is displayed using the parameter's scale.",
        "Number format used when displaying the parameter value.",
        "Number of digits used when displaying the parameter value.",
    };
    for (std::int32_t c = 0; c < kParamTableColCount; ++c) EXPECT_EQ(t.Hint(c, 1, false), hints[c]);
    // With the third argument true, the hint for the units cell starts with the cell text "kg/m3"
    // and a newline.
    EXPECT_EQ(t.Hint(2, 1, true), std::string("kg/m3\n") + hints[2]);
}

// A red border is expected for a blank name, a non-numeric scale and an unparsable maximum. "1
// 000" and "1,5" are accepted as scales, "NAN" and "-NAN" as minimums, and an unknown format text
// or an empty unit is not marked. The header row is never marked.
TEST_F(CustomModel, RedBorderConditions)
{
    Model.Initialize(&Grid);
    struct TCase {
        std::int32_t Col;
        const char* Text;
        bool Red;
    } cases[] = {
        {1, "  ", true},   {1, "x", false},   {2, "", false},     {3, "abc", true}, {3, "1 000", false},
        {3, "1,5", false}, {4, "NAN", false}, {4, "-NAN", false}, {5, "1e", true},  {6, "Bogus", false},
    };
    for (const TCase& c : cases) {
        // Each case edits its own copy of the table, so the text of an earlier case never carries
        // over.
        TParameterTable t = Model.ParameterTable();
        t.SetCell(c.Col, 1, c.Text);
        EXPECT_EQ(t.HasRedBorder(c.Col, 1), c.Red) << c.Col << " '" << c.Text << "'";
        t.SetCell(c.Col, 0, c.Text);
        EXPECT_FALSE(t.HasRedBorder(c.Col, 0));
    }
}

// Setting the scale to 1000 redisplays the bounds divided by it (2000 to "2", 500 to "0.5") and
// leaves the stored bounds unchanged. It fires the parameter-changed handler once.
TEST_F(CustomModel, ScaleEditConvertsDisplayedBoundsOnly)
{
    Model.Initialize(&Grid);
    int fired = 0;
    Model.OnParameterSettingsChanged = [&fired](TCustomModelForm&) { ++fired; };
    EXPECT_EQ(Cell(ptcGlobalMax, 1), "2000");
    EXPECT_TRUE(Model.EditParameterCell(ptcScale, 1, "1000"));
    EXPECT_EQ(Cell(ptcScale, 1), "1000");
    EXPECT_EQ(Cell(ptcGlobalMin, 1), "0.5");
    EXPECT_EQ(Cell(ptcGlobalMax, 1), "2");
    EXPECT_EQ(Model.Param("Dens").GlobalMax, 2000);
    EXPECT_EQ(Model.Param("Dens").GlobalMin, 500);
    EXPECT_EQ(fired, 1);

    // A zero, non-numeric or empty scale is refused: the call returns false, the cell and Scale
    // keep 1000, and no handler fires.
    for (const char* bad : {"0", "abc", ""}) {
        EXPECT_FALSE(Model.EditParameterCell(ptcScale, 1, bad));
        EXPECT_EQ(Cell(ptcScale, 1), "1000");
        EXPECT_EQ(Model.Param("Dens").Scale, 1000);
    }
    EXPECT_EQ(fired, 1);
    // The ID column cannot be edited.
    EXPECT_FALSE(Model.EditParameterCell(ptcID, 1, "x"));
}

TEST_F(CustomModel, OtherEditsAreReadBackThroughTheScale)
{
    Model.Initialize(&Grid);
    Model.EditParameterCell(ptcScale, 1, "1000");
    // The displayed maximum 3 is multiplied by the scale 1000 and stored as 3000.
    EXPECT_TRUE(Model.EditParameterCell(ptcGlobalMax, 1, "3"));
    EXPECT_EQ(Model.Param("Dens").GlobalMax, 3000);
    Model.EditParameterCell(ptcName, 1, "Density");
    Model.EditParameterCell(ptcUnit, 1, "g/l");
    Model.EditParameterCell(ptcFormat, 1, "Fixed");
    Model.EditParameterCell(ptcDigits, 1, "2");
    const TModelParam& p = Model.Param("Dens");
    EXPECT_EQ(p.Units, "g/l");
    EXPECT_EQ(p.ValueFormat, TValueFormat::vfFixed);
    EXPECT_EQ(p.Digits, 2);
    EXPECT_EQ(Model.Param("Dens").name(), "Density");
    // After the format becomes Fixed with 2 digits, 3000 divided by 1000 shows as "3.00".
    EXPECT_EQ(Cell(ptcGlobalMax, 1), "3.00");
    EXPECT_TRUE(Model.Errors().empty());

    // An unknown format name throws instead of being collected as a validation error.
    EXPECT_THROW_TEXT(Model.EditParameterCell(ptcFormat, 1, "Percent"), Exception, "Undefined value format");
}

// Bad text never overwrites the stored value. Errors are collected in edit order, one for each
// rejected cell.
TEST_F(CustomModel, ValidationMessages)
{
    Model.Initialize(&Grid);
    Model.EditParameterCell(ptcName, 1, " ");
    Model.EditParameterCell(ptcGlobalMax, 1, "big");
    Model.EditParameterCell(ptcGlobalMin, 1, "small");
    EXPECT_EQ(Model.Param("Dens").name(), "Dens");  // an emptied name keeps the old one
    EXPECT_EQ(Model.Param("Dens").GlobalMax, 2000);
    std::vector<std::string> expected{
        "The name of parameter \"Dens\" cannot be an empty string",
        "big is not a valid global maximum for \"Dens\"",
        "small is not a valid global minimum for \"Dens\"",
    };
    EXPECT_EQ(Model.Errors(), expected);
    EXPECT_TRUE(Model.ParameterTable().HasRedBorder(ptcName, 1));

    // A scale that shows as no number ("INF").
    Model.Param("Thick").Scale = std::numeric_limits<double>::infinity();
    // Refilling the table from the parameters discards the earlier bad texts, so only the scale
    // error remains.
    Model.FillParameterTable();
    Model.UpdateInfoStrings();
    ASSERT_EQ(Model.Errors().size(), 1u);
    EXPECT_EQ(Model.Errors()[0], "INF is not a valid scale for \"Thick\"");

    // With both parameters excluded and the lists rebuilt, the only error reports that no
    // parameter is included.
    Model.Param("Dens").SetIncluded(false);
    Model.Param("Thick").SetIncluded(false);
    Model.RebuildIncludedLists();
    Model.FillParameterTable();
    Model.UpdateInfoStrings();
    EXPECT_EQ(Model.Errors(), std::vector<std::string>{"No parameters included in the model"});
}

// Before Initialize, change notifications reach no handler and info strings record no errors;
// afterwards a variable change fires exactly one handler.
TEST_F(CustomModel, NothingHappensBeforeInitialization)
{
    int fired = 0;
    Model.OnParameterSettingsChanged = [&fired](TCustomModelForm&) { ++fired; };
    Model.OnVariableSettingsChanged = [&fired](TCustomModelForm&) { ++fired; };
    Model.ParameterSettingsChanged();
    Model.VariableSettingsChanged();
    Model.UpdateInfoStrings();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(Model.Errors().empty());
    Model.Initialize(&Grid);
    Model.VariableSettingsChanged();
    EXPECT_EQ(fired, 1);
}

// Both column orders are tried, each with a fresh grid and model so no binding carries over. The
// "fit" column must become the out-column and "f3 (Hz)" the in-column either way.
TEST_F(CustomModel, FitColumnBecomesOutColumnWhicheverComesFirst)
{
    for (bool fitFirst : {false, true}) {
        TGridData grid;
        TTestModel model;
        model.Create();
        TDataColumns& cols = grid.DataColumns();
        cols.SetRowCount(2);
        for (const char* n : fitFirst ? std::vector<const char*>{"f3 fit", "f3 (Hz)"} : std::vector<const char*>{"f3 (Hz)", "f3 fit"}) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(n);
        }
        model.Initialize(&grid);
        EXPECT_EQ(model.Var().InCol(), cols.GetColumnByIndex(cols.GetColumnIndex("f3 (Hz)"))) << fitFirst;
        EXPECT_EQ(model.Var().OutCol(), cols.GetColumnByIndex(cols.GetColumnIndex("f3 fit"))) << fitFirst;
    }
}

// "Time [s]" is matched to the independent variable "Time". The column tagged with Thick's ID and
// type 2 becomes Thick's out-column. "Dens" becomes the in-column of the scalar Dens, and "f3
// StdDev" becomes f3's standard deviation column and is retagged with type 3.
TEST_F(CustomModel, ColumnSearchUsesTagsNamesAndStdDev)
{
    AddDocColumns({"Time [s]", "Dens", "result", "f3", "f3 StdDev", "other"});
    DocCol("result")->SetModelingID("Thick");
    DocCol("result")->SetModelType(2);
    Model.Initialize(&Grid);
    EXPECT_EQ(Model.IndepVar()->InCol(), DocCol("Time [s]"));
    EXPECT_EQ(Model.Param("Thick").OutCol(), DocCol("result"));
    EXPECT_EQ(Model.Param("Thick").OutAssignment(), mvaColumn);
    EXPECT_EQ(Model.Param("Dens").InCol(), DocCol("Dens"));
    EXPECT_EQ(Model.Var().InCol(), DocCol("f3"));
    EXPECT_EQ(Model.Var().StdDevCol(), DocCol("f3 StdDev"));
    EXPECT_EQ(Model.Var().StdDevAssignment(), mvaColumn);
    EXPECT_EQ(DocCol("f3 StdDev")->ModelType(), 3);

    // Each entry pairs a column name with its column, listed in grid order.
    TCustomModelForm::TColumnList free;
    Model.GetUnassignedColumns(free, true);
    ASSERT_EQ(free.size(), 2u);  // "Dens" is the scalar's in-column, so still free
    EXPECT_EQ(free[0].first, "Dens");
    EXPECT_EQ(free[1].first, "other");

    // Excluded: its columns are unbound by the next search.
    Model.Var().SetIncluded(false);
    // The search itself drops the bindings of the excluded variable.
    Model.FindInAndOutCols();
    EXPECT_EQ(Model.Var().InCol(), nullptr);
    EXPECT_EQ(Model.Var().StdDevCol(), nullptr);
}

TEST_F(CustomModel, SearchRestoresPreviousColumnAndDropsDeletedOnes)
{
    AddDocColumns({"f3", "a", "b"});
    Model.Initialize(&Grid);
    TModelVar& f = Model.Var();
    ASSERT_EQ(f.InCol(), DocCol("f3"));
    // SetInCol keeps the replaced column as the previous in-column; after "a" is deleted, the
    // search falls back to it.
    f.SetInCol(DocCol("a"));  // "f3" becomes the previous in-column
    Grid.DataColumns().DeleteColumn(Grid.DataColumns().GetColumnIndex("a"));
    Model.FindInAndOutCols();
    EXPECT_EQ(f.InCol(), DocCol("f3"));
}

// The document frees a deleted column and does not tell the model: every
// binding to it must be dropped before it could be read, and the standard
// deviation no longer counts as assigned.
TEST_F(CustomModel, ColumnsDeletedFromTheDocumentAreUnboundByValidation)
{
    AddDocColumns({"Time [s]", "Dens", "result", "f3", "f3 StdDev", "f3 fit"});
    // Storing chi-square per row is requested before Initialize, so CreateChiSqrCol can add the
    // "ChiSqr" column.
    Model.SetStoreVectorChiSqr(true);
    Model.Initialize(&Grid);
    Model.CreateChiSqrCol();
    TModelVar& f = Model.Var();
    ASSERT_EQ(f.StdDevCol(), DocCol("f3 StdDev"));
    ASSERT_EQ(f.OutCol(), DocCol("f3 fit"));
    ASSERT_EQ(Model.IndepVar()->InCol(), DocCol("Time [s]"));
    ASSERT_NE(Model.VectorChiSqrColumn(), nullptr);
    Model.Param("Thick").SetOutCol(DocCol("result"));
    // Binding Thick to a new out-column makes "result" its previous out-column.
    Model.Param("Thick").SetOutCol(DocCol("Dens"));  // "result" becomes the previous out-column

    TDataColumns& cols = Grid.DataColumns();
    // The columns are deleted through the document alone; the model is not told.
    for (const char* name : {"Time [s]", "result", "f3 StdDev", "f3 fit", "ChiSqr"}) cols.DeleteColumn(cols.GetColumnIndex(name));
    // Before any search the assignments already tell.
    EXPECT_EQ(f.StdDevAssignment(), mvaNone);
    // The read throws because the assignment is already none, so the freed column is never
    // touched.
    EXPECT_THROW_TEXT(f.GetFitStdDev(1), Exception, "Variable assignment has to be mvaValue or mvaColumn");

    // Validation drops every binding to a deleted column, including the previous out-column and
    // the ChiSqr column, and keeps f3's in-column and Thick's out-column, which still exist.
    Model.UpdateInfoStrings();
    EXPECT_EQ(f.StdDevCol(), nullptr);
    EXPECT_EQ(f.StdDevAssignment(), mvaNone);
    EXPECT_EQ(f.OutCol(), nullptr);
    EXPECT_EQ(f.InCol(), DocCol("f3"));  // still in the document
    EXPECT_EQ(Model.IndepVar()->InCol(), nullptr);
    EXPECT_EQ(Model.Param("Thick").PreviousOutCol(), nullptr);
    EXPECT_EQ(Model.Param("Thick").OutCol(), DocCol("Dens"));
    EXPECT_EQ(Model.VectorChiSqrColumn(), nullptr);
}

TEST_F(CustomModel, LeavingTheDocumentUnbindsEveryColumn)
{
    AddDocColumns({"Time [s]", "f3", "f3 StdDev", "f3 fit"});
    Model.Initialize(&Grid);
    ASSERT_EQ(Model.Var().StdDevAssignment(), mvaColumn);
    // Detaching the grid clears every binding, and the standard deviation stops counting as
    // assigned.
    Model.SetGridData(nullptr);
    EXPECT_EQ(Model.IndepVar()->InCol(), nullptr);
    EXPECT_EQ(Model.Var().InCol(), nullptr);
    EXPECT_EQ(Model.Var().OutCol(), nullptr);
    EXPECT_EQ(Model.Var().StdDevCol(), nullptr);
    EXPECT_EQ(Model.Var().StdDevAssignment(), mvaNone);
}

// Only "Time" exists, so no parameter has an out-column. The per-row chi-square request is kept
// but reported false, and no column is made.
TEST_F(CustomModel, ChiSqrColumnOnlyBesidePerRowResults)
{
    AddDocColumns({"Time"});
    Model.Initialize(&Grid);
    Model.SetStoreVectorChiSqr(true);
    EXPECT_FALSE(Model.StoreVectorChiSqr());
    EXPECT_FALSE(Model.HasChiSqrCol());

    Grid.DataColumns().AddColumn();
    Grid.DataColumns().GetColumnByIndex(2)->SetName("Thick out");
    Model.Param("Thick").SetOutCol(Grid.DataColumns().GetColumnByIndex(2));
    // Once Thick has an out-column the kept request holds without being set again.
    EXPECT_TRUE(Model.StoreVectorChiSqr());
    // The new column lands at index 3, named and tagged "ChiSqr" with type 2.
    Model.CreateChiSqrCol();
    TDataColumn* chi = Grid.DataColumns().GetColumnByIndex(3);
    EXPECT_EQ(chi->Name(), "ChiSqr");
    EXPECT_EQ(chi->ModelingID(), "ChiSqr");
    EXPECT_EQ(chi->ModelType(), 2);
    Model.SetChiSqrToColumn(2, 4.5);
    EXPECT_EQ(chi->GetValueAsUnscaledDouble(2), 4.5);

    // Turning the option off forgets the column. Turning it on again finds the same column by its
    // tag instead of creating a second one.
    Model.SetStoreVectorChiSqr(false);
    EXPECT_EQ(Model.VectorChiSqrColumn(), nullptr);
    Model.SetStoreVectorChiSqr(true);
    EXPECT_TRUE(Model.HasChiSqrCol());  // found again by its tag
    EXPECT_EQ(Model.VectorChiSqrColumn(), chi);

    Model.Param("Thick").InValue = 12;
    // Thick's InValue 12 is written into its out-column at row 1.
    Model.SetCalcParamValuesToColumns(1);
    EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(2)->GetValueAsUnscaledDouble(1), 12);
}

TEST_F(CustomModel, CalcValuesGoToOutColumns)
{
    AddDocColumns({"f3", "f3 fit"});
    Model.Initialize(&Grid);
    Model.Var().SetCalcValue(-7.25);
    // f3's calculated value is written into its out-column "f3 fit" at row 3.
    Model.SetCalcVarValuesToColumns(3);
    EXPECT_EQ(DocCol("f3 fit")->GetValueAsUnscaledDouble(3), -7.25);
}

// No Initialize is needed. The fit and fixed views split the included parameters by their Fit
// flag, and an OK status leaves the info string empty.
TEST_F(CustomModel, FitAndFixedViews)
{
    Model.Param("Thick").Fit = true;
    EXPECT_EQ(Model.FitParams().Count(), 1);
    EXPECT_EQ(Model.FitParams()[0]->ID, "Thick");
    EXPECT_EQ(Model.FixedParams()[0]->ID, "Dens");
    EXPECT_EQ(Model.InclParamsToFitCount(), 1);
    EXPECT_EQ(Model.InclIndepVarCount(), 1);
    std::string info = "x";
    EXPECT_EQ(Model.ParameterStatus(Model.Param("Dens"), info), mvsOK);
    EXPECT_EQ(info, "");
}

TEST_F(CustomModel, StreamRoundTrip)
{
    Model.Param("Dens").GlobalMax = 1234;
    Model.Param("Thick").Fit = true;
    Model.Option = 7;
    TMemoryStream stream;
    // The saved block starts with the block ID. The caller consumes it with ReadBlockID, and
    // ReadFromStream then reads the rest exactly, leaving nothing over.
    Model.SaveToStream(stream);

    TTestModel copy;
    copy.Create();
    stream.Seek(0);
    EXPECT_EQ(ReadBlockID(1010, stream), 1010);
    copy.ReadFromStream(stream);
    EXPECT_EQ(copy.Param("Dens").GlobalMax, 1234);
    EXPECT_TRUE(copy.Param("Thick").Fit);
    EXPECT_EQ(copy.Option, 7);
    EXPECT_EQ(copy.Applied, 2);
    EXPECT_EQ(stream.Remaining(), 0);
}

// A version 1 block is a 16-bit version followed directly by the bytes the settings writer
// produces.
TEST_F(CustomModel, HandBuiltBlocks)
{
    // Version 1: the header, then a settings block as its own writer makes it.
    TTestModel source;
    source.Create();
    source.Option = 3;
    TMemoryStream settings;
    source.Settings().WriteSettingsToStream(settings);
    const auto& raw = settings.Bytes();
    TBytes v1;
    v1.U16(1);  // version; the id was read by the caller
    v1.Raw(std::string(raw.begin(), raw.end()));
    TMemoryStream s1 = v1.Stream();
    Model.ReadFromStream(s1);
    EXPECT_EQ(Model.Option, 3);

    TBytes v2;
    v2.U16(2);
    TMemoryStream s2 = v2.Stream();
    // Any other version throws "Unimplemented version".
    EXPECT_THROW_TEXT(Model.ReadFromStream(s2), EFileParserException, "Unimplemented version");
}

// The file is removed before use so no earlier run's values leak in.
TEST_F(CustomModel, SettingsLiveUnderTheRegName)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kelvix-model-test.conf";
    std::filesystem::remove(file);
    {
        TFileUserStore store(file.string());
        TScopedUserStore scoped(store);
        Model.Param("Dens").Units = "g/cm3";
        Model.Option = 5;
        // Close writes the settings under the RegName key, with Option in its "Model" section.
        Model.Close();
        EXPECT_TRUE(store.ValueExists("Software\\Kardal\\Kelvix\\frmKineticModels\\Model", "Option"));

        TTestModel next;
        next.Create();
        // A fresh model reading from the root plus its RegName gets back the units and Option
        // written by Close.
        next.ReadAllSettingsFromReg(std::string(kModelRegRoot) + next.RegName());
        EXPECT_EQ(next.Param("Dens").Units, "g/cm3");
        EXPECT_EQ(next.Option, 5);
        EXPECT_EQ(next.Applied, 2);
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace kelvix::testing
