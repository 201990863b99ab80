/*
 * Checks the model variable classes on their own, bound to the fixture's Cols: defaults, the name
 * fallback, the vector rules, in-, out- and standard deviation column bindings with their tags and
 * previous-column memory, how deleted columns stop counting, captions built from scale and units,
 * formatting, and the settings keys. Every variable is built directly on Cols under the fixture's
 * '.' decimal separator. One test installs its own ',' locale to see captions change.
 */
#include "model/variables/ModelVariables.h"

#include <cmath>

#include "core/settings/Settings.h"
#include "core/stream/Stream.h"
#include "model/ModelTestSupport.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

using ModelVariables = ModelTest;

// A new variable starts unincluded and scalar, with value assignments, no standard deviation (-1)
// and the left axis.
TEST_F(ModelVariables, NewVariablesHaveTheirDefaults)
{
    TModelVar v(&Cols);
    EXPECT_EQ(v.Scale, 1.0);
    EXPECT_EQ(v.ValueFormat, TValueFormat::vfGeneral);
    EXPECT_EQ(v.Digits, 5);
    EXPECT_FALSE(v.Included());
    EXPECT_FALSE(v.Vctr());
    EXPECT_EQ(v.InAssignment(), mvaValue);
    EXPECT_EQ(v.OutAssignment(), mvaValue);
    EXPECT_EQ(v.StdDevAssignment(), mvaNone);
    EXPECT_EQ(v.StdDev(), -1.0);
    EXPECT_EQ(v.YAxis(), aLeftAxis);

    TModelParam p(&Cols);
    EXPECT_EQ(p.Steps, 10);
    EXPECT_TRUE(p.Log);
    EXPECT_FALSE(p.Fit);
    EXPECT_FALSE(p.UseRange());
    // UseRange needs Fit; a Steps value of 1 turns it off again even with Fit set.
    p.Fit = true;
    EXPECT_TRUE(p.UseRange());
    p.Steps = 1;
    EXPECT_FALSE(p.UseRange());
}

// A blank or space-only name takes the ID at that moment and keeps it, so later ID changes do not
// show in name().
TEST_F(ModelVariables, BlankNameFallsBackToIDForGood)
{
    for (const char* blank : {"", " "}) {
        TModelParam p(&Cols);
        p.ID = "Fluid dens";
        p.Setname(blank);
        EXPECT_EQ(p.name(), "Fluid dens");
        p.ID = "Other";
        EXPECT_EQ(p.name(), "Fluid dens");
    }
    TModelParam named(&Cols);
    named.ID = "x";
    named.Setname("Density");
    EXPECT_EQ(named.name(), "Density");
}

TEST_F(ModelVariables, VectorNeedsCanBeVctrAndADocumentColumn)
{
    TDataColumn* c = AddColumns({"f3"});
    TCustomModelVariable v(&Cols);
    v.ID = "f3";
    // The request is remembered while vectors are not allowed and takes effect once CanBeVctr is
    // set.
    v.SetVctr(true);
    EXPECT_FALSE(v.Vctr());  // not allowed yet
    v.SetCanBeVctr(true);
    EXPECT_TRUE(v.Vctr());
    // A vector with no in-column has no assignment. Binding one tags the column with the
    // variable's ID and type 1.
    EXPECT_EQ(v.InAssignment(), mvaNone);
    v.SetInCol(c);
    EXPECT_EQ(v.InAssignment(), mvaColumn);
    EXPECT_EQ(c->ModelingID(), "f3");
    EXPECT_EQ(c->ModelType(), 1);

    // Deleting the column makes the assignment none at once, and reading a measured value then
    // throws.
    Cols.DeleteColumn(1);
    EXPECT_EQ(v.InAssignment(), mvaNone);
    EXPECT_THROW_TEXT(v.GetMeasValue(1), Exception, "variable assignment has to be mvaValue or mvaColumn");
}

TEST_F(ModelVariables, GetMeasValueReadsValueOrUnscaledColumn)
{
    TDataColumn* c = AddColumns({"f3"});
    c->SetValueAsUnscaledDouble(2, 42.5);
    TCustomModelVariable v(&Cols);
    v.InValue = 7;
    // A variable without a column reads InValue. Once bound, the unscaled column value at the
    // given row is returned.
    EXPECT_EQ(v.GetMeasValue(2), 7);
    v.SetCanBeVctr(true);
    v.SetVctr(true);
    v.SetInCol(c);
    EXPECT_EQ(v.GetMeasValue(2), 42.5);

    TModelVar m(&Cols);
    EXPECT_THROW_TEXT(m.GetMeasValue(1), Exception, "variable assignment has to be mvaValue or mvaColumn");
    // A bound column is read even when the variable is scalar.
    m.SetInCol(c);
    EXPECT_EQ(m.GetMeasValue(2), 42.5);  // even while scalar
}

TEST_F(ModelVariables, ExcludingAVectorUnbindsItsColumnsAScalarKeepsItsValue)
{
    AddColumns({"in", "out"});
    TCustomModelVariable v(&Cols);
    v.SetCanBeVctr(true);
    v.SetVctr(true);
    v.SetIncluded(true);
    v.SetInCol(Col("in"));
    v.SetOutCol(Col("out"));
    EXPECT_EQ(v.OutAssignment(), mvaColumn);
    // Excluding a vector unbinds its in- and out-columns but remembers them as previous columns.
    v.SetIncluded(false);
    EXPECT_EQ(v.InCol(), nullptr);
    EXPECT_EQ(v.OutCol(), nullptr);
    EXPECT_EQ(v.PreviousInCol(), Col("in"));
    EXPECT_EQ(v.PreviousOutCol(), Col("out"));

    TCustomModelVariable s(&Cols);
    s.SetIncluded(true);
    s.InValue = 3.5;
    // Excluding a scalar leaves InValue untouched.
    s.SetIncluded(false);
    EXPECT_EQ(s.InValue, 3.5);

    // Clearing all associations also forgets the previous columns.
    v.ClearAllColumnAssociations();
    EXPECT_EQ(v.PreviousInCol(), nullptr);
    EXPECT_EQ(v.PreviousOutCol(), nullptr);
}

TEST_F(ModelVariables, PreviousInColumnOnlyWhileItStillExists)
{
    AddColumns({"a", "b", "c"});
    TDataColumn* a = Col("a");
    TCustomModelVariable v(&Cols);
    v.SetInCol(a);
    v.SetInCol(Col("b"));
    EXPECT_EQ(v.PreviousInCol(), a);
    // "b" leaves the document; rebinding keeps "a" as the previous column.
    Cols.DeleteColumn(Cols.GetColumnIndex("b"));
    v.SetInCol(Col("c"));
    EXPECT_EQ(v.PreviousInCol(), a);
}

// A column outside Cols is not tagged, and the out assignment stays value.
TEST_F(ModelVariables, OutColumnIsTaggedOnlyInsideTheDocumentAndScalarCanWantOne)
{
    AddColumns({"out"});
    TDataColumn foreign("foreign", nullptr, 3);
    TCustomModelVariable v(&Cols);
    v.ID = "h";
    v.SetOutCol(&foreign);
    EXPECT_EQ(foreign.ModelType(), 0);
    EXPECT_EQ(v.OutAssignment(), mvaValue);
    // A scalar that wants an out-column reports no assignment until one is bound; binding tags the
    // column with type 2 and the ID.
    v.SetWantOutCol(true);
    EXPECT_EQ(v.OutAssignment(), mvaNone);
    v.SetOutCol(Col("out"));
    EXPECT_EQ(v.OutAssignment(), mvaColumn);
    EXPECT_EQ(Col("out")->ModelType(), 2);
    EXPECT_EQ(Col("out")->ModelingID(), "h");
}

// A negative standard deviation on the in-column means none. Zero or more is adopted as a value.
TEST_F(ModelVariables, InColumnStdDevIsAdoptedWhenNotNegative)
{
    AddColumns({"neg", "zero"});
    Col("neg")->SetStdDev(-1);
    Col("zero")->SetStdDev(0);
    TModelVar v(&Cols);
    v.SetCanBeVctr(true);
    v.SetVctr(true);
    v.SetInCol(Col("neg"));
    EXPECT_EQ(v.StdDevAssignment(), mvaNone);
    EXPECT_EQ(v.StdDev(), -1.0);
    v.SetInCol(Col("zero"));
    EXPECT_EQ(v.StdDevAssignment(), mvaValue);
    EXPECT_EQ(v.StdDev(), 0.0);

    // SetStdDev writes the value back into the bound in-column as well.
    v.SetStdDev(2.5);  // copied into the in-column
    EXPECT_EQ(Col("zero")->StdDev(), 2.5);
}

TEST_F(ModelVariables, FitStdDevFollowsTheAssignment)
{
    AddColumns({"sd"});
    TModelVar v(&Cols);
    v.ID = "D3";
    // With no standard deviation assigned, both reading and writing throw.
    EXPECT_THROW_TEXT(v.GetFitStdDev(1), Exception, "Variable assignment has to be mvaValue or mvaColumn");
    EXPECT_THROW_TEXT(v.SetFitStdDev(1, 1.0), Exception, "variable assignment has to be mvaValue or mvaColumn");
    v.SetStdDev(0.25);
    EXPECT_EQ(v.GetFitStdDev(1), 0.25);
    // With a value assignment, the row is ignored and the scalar is replaced.
    v.SetFitStdDev(1, 0.5);
    EXPECT_EQ(v.StdDev(), 0.5);

    // Binding a standard deviation column tags it with type 3 and the ID; fit values then go to
    // and come from that column by row.
    v.SetStdDevCol(Col("sd"));
    EXPECT_EQ(v.StdDevAssignment(), mvaColumn);
    EXPECT_EQ(Col("sd")->ModelType(), 3);
    EXPECT_EQ(Col("sd")->ModelingID(), "D3");
    v.SetFitStdDev(2, 1.5);
    EXPECT_EQ(Col("sd")->GetValueAsUnscaledDouble(2), 1.5);
    EXPECT_EQ(v.GetFitStdDev(2), 1.5);
    v.SetStdDev(3);  // a scalar unbinds the column
    EXPECT_EQ(v.StdDevCol(), nullptr);
    EXPECT_EQ(v.StdDevAssignment(), mvaValue);
    v.SetStdDevCol(Col("sd"));
    v.ClearAllColumnAssociations();
    EXPECT_EQ(v.StdDevAssignment(), mvaNone);
}

TEST_F(ModelVariables, StdDevColumnDeletedFromTheDocumentIsNeverRead)
{
    AddColumns({"in", "sd", "out", "old"});
    TModelVar v(&Cols);
    v.ID = "F3";
    v.SetCanBeVctr(true);
    v.SetVctr(true);
    v.SetInCol(Col("old"));
    v.SetInCol(Col("in"));
    v.SetOutCol(Col("out"));
    v.SetStdDevCol(Col("sd"));
    Col("sd")->SetValueAsUnscaledDouble(1, 2.0);
    ASSERT_EQ(v.GetFitStdDev(1), 2.0);

    // Deleting the column frees it, so the assignment turns none before any validation runs.
    Cols.DeleteColumn(Cols.GetColumnIndex("sd"));  // frees it
    EXPECT_EQ(v.StdDevAssignment(), mvaNone);
    EXPECT_THROW_TEXT(v.GetFitStdDev(1), Exception, "Variable assignment has to be mvaValue or mvaColumn");
    EXPECT_THROW_TEXT(v.SetFitStdDev(1, 1.0), Exception, "variable assignment has to be mvaValue or mvaColumn");

    // Forgetting what left the document keeps what is still in it.
    Cols.DeleteColumn(Cols.GetColumnIndex("old"));
    Cols.DeleteColumn(Cols.GetColumnIndex("out"));
    // Only bindings whose columns left the document are dropped: the standard deviation, the
    // out-column and the previous in-column. The current in-column stays bound.
    v.UnbindStaleColumns();
    EXPECT_EQ(v.StdDevCol(), nullptr);
    EXPECT_EQ(v.OutCol(), nullptr);
    EXPECT_EQ(v.PreviousInCol(), nullptr);
    EXPECT_EQ(v.InCol(), Col("in"));
    EXPECT_EQ(v.InAssignment(), mvaColumn);
}

// A caption is the name followed by the scale and units in brackets. Blank units and "--N/A--"
// show as N/A, and a scale of 1 is omitted. For example, scale 1e6 with Hz gives "D3 [1E+6 Hz]",
// while 0.5 with m is written plainly as "D3 [0.5 m]".
TEST_F(ModelVariables, CaptionScaleAndUnitsText)
{
    struct TCase {
        double Scale;
        const char* Units;
        const char* Caption;
    } cases[] = {
        {1, "", "D3 [N/A]"},
        {1, " ", "D3 [N/A]"},
        {1, "--N/A--", "D3 [N/A]"},
        {1, "Hz", "D3 [Hz]"},
        {1e-9, "", "D3 [1E-9]"},
        {1e6, "Hz", "D3 [1E+6 Hz]"},
        {0.01, "m", "D3 [0.01 m]"},
        {0.5, "m", "D3 [0.5 m]"},
        {100, "m", "D3 [1E2 m]"},
        {1000, "m", "D3 [1E3 m]"},
        {2e-5, "m", "D3 [2E-5 m]"},
    };
    for (const TCase& c : cases) {
        TCustomModelVariable v(&Cols);
        v.Setname("D3");
        v.Scale = c.Scale;
        v.Units = c.Units;
        EXPECT_EQ(v.GetCaption(TModelSide::msIn), c.Caption) << c.Scale << " " << c.Units;
    }
    // Under a ',' decimal separator, 0.5 shows as "0,5".
    TScopedUserLocale comma(',');
    TCustomModelVariable v(&Cols);
    v.Setname("h");
    v.Scale = 1e-9;
    v.Units = "m";
    EXPECT_EQ(v.GetCaption(TModelSide::msOut), "h [1E-9 m]");
    v.Scale = 0.5;
    EXPECT_EQ(v.GetCaption(TModelSide::msOut), "h [0,5 m]");
}

// A bound column's scale and units replace the variable's own: the in side reports 1e-6 and "um",
// and the out side shows the out-column's "Hz".
TEST_F(ModelVariables, ScaleAndUnitsComeFromTheBoundColumn)
{
    AddColumns({"in", "out"});
    Col("in")->SetScale(1e-6);
    Col("in")->SetUnits("um");
    Col("out")->SetUnits("Hz");
    TCustomModelVariable v(&Cols);
    v.Setname("x");
    v.Scale = 2;
    v.Units = "m";
    v.SetCanBeVctr(true);
    v.SetVctr(true);
    v.SetInCol(Col("in"));
    v.SetOutCol(Col("out"));
    double scale = 0;
    std::string units;
    v.GetScaleAndUnits(TModelSide::msIn, scale, units);
    EXPECT_EQ(scale, 1e-6);
    EXPECT_EQ(units, "um");
    EXPECT_EQ(v.GetCaption(TModelSide::msOut), "x [Hz]");
    // The plot axis name follows the in-column's axis caption until set explicitly; an unbound
    // variable uses its own caption, for example "y [s]".
    EXPECT_EQ(v.PlotAxisName(), Col("in")->GetAxisCaption());
    v.SetPlotAxisName("Own");
    EXPECT_EQ(v.PlotAxisName(), "Own");

    TCustomModelVariable s(&Cols);
    s.Setname("y");
    s.Units = "s";
    EXPECT_EQ(s.PlotAxisName(), "y [s]");
}

// Fixed with 2 digits turns 1.234 into "1.23" and NaN into an empty string. ScaleAsStr uses the
// same format, so 1000 becomes "1000.00".
TEST_F(ModelVariables, FormatsWithItsOwnFormat)
{
    TModelParam p(&Cols);
    p.ValueFormat = TValueFormat::vfFixed;
    p.Digits = 2;
    EXPECT_EQ(p.DoubleToFormatedStr(1.234), "1.23");
    EXPECT_EQ(p.DoubleToFormatedStr(std::nan("")), "");
    p.Scale = 1000;
    EXPECT_EQ(p.ScaleAsStr(), "1000.00");
}

// AddToSettings registers 19 keys in this fixed order, all under "Model variables\" plus the ID.
TEST_F(ModelVariables, SettingsKeysInOrderAndRoundTrip)
{
    TModelParam p(&Cols);
    p.ID = "Fluid dens";
    TSettings settings;
    p.AddToSettings(settings);
    const char* keys[] = {"Name",      "Units",          "Digits",    "ValueFormat", "Scale", "PlotAxisName",
                          "InValue",   "Included",       "CanBeVctr", "Vctr",        "WantOutCol",
                          "WantOutColName", "GlobalMax", "GlobalMin", "Steps",       "Start", "Stop",
                          "Log",       "Fit"};
    ASSERT_EQ(settings.GetCount(), 19);
    for (std::int32_t i = 0; i < 19; ++i) {
        EXPECT_EQ(settings.GetValueName(i), keys[i]);
        EXPECT_EQ(settings.GetValueSection(i), "Model variables\\Fluid dens");
    }

    // The stream is written after these changes and carries the new values, so the settings read
    // the parameter's fields at write time.
    p.Setname("Density");
    p.ValueFormat = TValueFormat::vfExponent;
    p.GlobalMax = 2000;
    p.Fit = true;
    p.Steps = 4;
    TMemoryStream stream;
    settings.WriteSettingsToStream(stream);

    // A variable registered under the same ID reads the stream back into its own fields.
    TModelParam q(&Cols);
    q.ID = "Fluid dens";
    TSettings other;
    q.AddToSettings(other);
    stream.Seek(0);
    other.ReadSettingsFromStream(stream);
    EXPECT_EQ(q.name(), "Density");
    EXPECT_EQ(q.ValueFormat, TValueFormat::vfExponent);
    EXPECT_EQ(q.GlobalMax, 2000);
    EXPECT_TRUE(q.Fit);
    EXPECT_EQ(q.Steps, 4);
}

}  // namespace
}  // namespace kelvix::testing
