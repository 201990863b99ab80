/*
 * Tests the user-formula kinetic model. The first line of the equation text is parsed, the
 * parameters P0..P9 that it names become the included ones, and ModelValue evaluates it per data
 * row from each parameter's InValue and the X value of that row. The fixture creates the model,
 * and each test adds an X and a "Y data" column before Initialize binds the model to the document;
 * formula problems appear in Errors only after that binding. Setting an equation parses it again,
 * refreshes the parameter table and fires both settings-changed callbacks. The equation also
 * survives a round trip through the model's stream block.
 */
#include "model/kinetic/UserModel.h"

#include <cmath>

#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "kinetic/KineticTestSupport.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

// Fixture over a document, whose constructor runs Create so each test starts from a created model.
class UserModel : public DocumentTest {
protected:
    UserModel() { Model.Create(); }

    // Four rows, with X = 0, 1, 2, 4 and Y = 3, 2, 1, 0; row r pairs the r-th entries.
    void AddXY()
    {
        AddColumn("X", {0, 1, 2, 4});
        AddColumn("Y data", {3, 2, 1, 0});
    }
    // IDs of the included parameters, in the order Params() returns them.
    std::vector<std::string> IncludedIDs() const
    {
        std::vector<std::string> ids;
        for (const TModelParam* p : Model.Params()) ids.push_back(p->ID);
        return ids;
    }
    // Counts exact matches, so a test can tell a message listed twice from one listed once.
    std::int32_t CountErrors(const std::string& Text) const
    {
        std::int32_t n = 0;
        for (const std::string& e : Model.Errors()) n += e == Text ? 1 : 0;
        return n;
    }

    TfrmUserModel Model;
};

TEST_F(UserModel, DefaultFormulaIncludesP0AndP1Only)
{
    EXPECT_EQ(Model.RegName(), "frmUserModel");
    EXPECT_EQ(Model.UniqueName(), "User model");
    EXPECT_EQ(Model.StreamBlockID(), 1020);
    EXPECT_EQ(Model.Equation(), "P1 * Exp( -Sqr(X / P0))");
    EXPECT_TRUE(Model.ValidFormulaExpression());
    // Only P0 and P1 appear in the default formula, so only they are included out of the ten.
    EXPECT_EQ(IncludedIDs(), (std::vector<std::string>{"P0", "P1"}));

    ASSERT_EQ(Model.AllParams().Count(), 10);
    for (std::int32_t i = 0; i < 10; ++i) {
        TModelParam& p = Model.Param(i);
        EXPECT_EQ(p.ID, "P" + std::to_string(i));
        EXPECT_EQ(p.name(), p.ID);
        EXPECT_TRUE(p.CanBeVctr());
        EXPECT_EQ(p.GlobalMin, -1e30);
        EXPECT_EQ(p.GlobalMax, 1e30);
        EXPECT_EQ(p.Start, 1);
        EXPECT_EQ(p.Stop, 100);
        EXPECT_EQ(p.InValue, 0);
    }
    EXPECT_EQ(Model.IndepVar()->ID, "X");
    EXPECT_TRUE(Model.IndepVar()->Vctr());
    EXPECT_EQ(Model.Y().ID, "Y");
    EXPECT_EQ(Model.Y().StdDev(), 1.0);
    EXPECT_EQ(Model.Y().StdDevAssignment(), mvaValue);

    AddXY();
    Model.Initialize(&Doc);
    EXPECT_TRUE(Model.Errors().empty());
    // One header row plus one row per included parameter.
    ASSERT_EQ(Model.ParameterTable().RowCount(), 3);
    EXPECT_EQ(Model.ParameterTable().Cell(ptcID, 1), "P0");
    EXPECT_EQ(Model.ParameterTable().Cell(ptcID, 2), "P1");
}

TEST_F(UserModel, EvaluatesTheFormulaWithTheParametersAsTheyAre)
{
    AddXY();
    Model.Initialize(&Doc);
    ASSERT_EQ(Model.IndepVar()->InCol(), Col("X"));
    ASSERT_EQ(Model.Y().InCol(), Col("Y data"));
    Model.Param(0).InValue = 2;
    Model.Param(1).InValue = 3;
    const double x[] = {0, 1, 2, 4};
    // With P0 = 2 and P1 = 3, row 3 (X = 2) gives q = 1 and a value of 3 * exp(-1).
    for (std::int32_t row = 1; row <= 4; ++row) {
        const double q = x[row - 1] / 2;
        EXPECT_DOUBLE_EQ(Model.ModelValue(row), 3 * std::exp(-q * q)) << row;
    }
    // The parser reads the parameters where the fit writes them.
    Model.Param(0).InValue = 4;
    // Row 3 now has q = 2 / 4 = 0.5, so the exponent is -0.25.
    EXPECT_DOUBLE_EQ(Model.ModelValue(3), 3 * std::exp(-0.25));
    const double model = 3 * std::exp(-1.0 / 16);
    // Row 2 has X = 1 and Y = 2. With the Y standard deviation of 1, the chi-square term is the
    // plain squared residual, and CalcValue holds the model value of that row.
    EXPECT_DOUBLE_EQ(Model.GetChiSqr(2), (2 - model) * (2 - model));
    EXPECT_DOUBLE_EQ(Model.Y().CalcValue(), model);
}

TEST_F(UserModel, FormulaDecidesTheIncludedParameters)
{
    AddXY();
    Model.Initialize(&Doc);
    int parameterChanges = 0;
    int variableChanges = 0;
    Model.OnParameterSettingsChanged = [&](TCustomModelForm&) { ++parameterChanges; };
    Model.OnVariableSettingsChanged = [&](TCustomModelForm&) { ++variableChanges; };
    // Lower-case p3 and x are accepted. The included parameters come back in index order, P2
    // before P3, whatever order the formula names them in.
    Model.SetEquation("p3 * x + P2");
    EXPECT_EQ(IncludedIDs(), (std::vector<std::string>{"P2", "P3"}));
    EXPECT_EQ(Model.ParameterTable().Cell(ptcID, 1), "P2");
    EXPECT_EQ(parameterChanges, 1);
    EXPECT_EQ(variableChanges, 1);
    Model.Param(2).InValue = 1;
    Model.Param(3).InValue = 0.5;
    // Row 4 has X = 4, so 0.5 * 4 + 1 = 3.
    EXPECT_DOUBLE_EQ(Model.ModelValue(4), 3);

    // Only the first line of the equation box is the formula.
    Model.SetEquation("P9 - X\r\nP5");
    // Text after the first line break is dropped, so P5 is neither part of the formula nor
    // included.
    EXPECT_EQ(Model.Equation(), "P9 - X");
    EXPECT_EQ(IncludedIDs(), (std::vector<std::string>{"P9"}));
    EXPECT_TRUE(Model.Errors().empty());
}

TEST_F(UserModel, FormulaThatDoesNotParseIsAnError)
{
    AddXY();
    Model.Initialize(&Doc);
    const struct {
        const char* Formula;
        const char* ParserMessage;  // null: any non-empty text
    } cases[] = {
        {"P1 * Exp( -Sqr(X / P0)", "Missing brackets in expression (\")\")"},
        {"P1 * Q", nullptr},
        {"P1 * ", nullptr},
    };
    for (const auto& c : cases) {
        Model.SetEquation(c.Formula);
        EXPECT_FALSE(Model.ValidFormulaExpression()) << c.Formula;
        // Each bad formula leaves exactly one "Invalid formula" entry, even after an earlier bad
        // one.
        EXPECT_EQ(CountErrors("Invalid formula"), 1) << c.Formula;
        if (c.ParserMessage != nullptr)
            EXPECT_EQ(Model.ParserErrorMsg(), c.ParserMessage);
        else
            EXPECT_FALSE(Model.ParserErrorMsg().empty()) << c.Formula;
        // Evaluating a formula that failed to parse throws with the same text as the error entry.
        EXPECT_THROW_TEXT(Model.ModelValue(1), Exception, "Invalid formula");
    }
    // An empty formula includes nothing and computes nothing.
    Model.SetEquation("");
    // An empty formula reports both the invalid formula and the lack of included parameters.
    EXPECT_EQ(CountErrors("Invalid formula"), 1);
    EXPECT_EQ(CountErrors("No parameters included in the model"), 1);

    // A valid formula clears both the error list and the parser message.
    Model.SetEquation("P0 + X");
    EXPECT_TRUE(Model.ValidFormulaExpression());
    EXPECT_TRUE(Model.Errors().empty());
    EXPECT_TRUE(Model.ParserErrorMsg().empty());
}

TEST_F(UserModel, NoErrorListBeforeADocumentIsBound)
{
    Model.SetEquation("P1 * (X");
    EXPECT_FALSE(Model.ValidFormulaExpression());
    // Errors stays empty until Initialize binds a document, and only then reports the invalid
    // formula.
    EXPECT_TRUE(Model.Errors().empty());
    AddXY();
    Model.Initialize(&Doc);
    EXPECT_EQ(CountErrors("Invalid formula"), 1);
}

TEST_F(UserModel, FormulaSurvivesTheModelBlock)
{
    // The formula names P4 and P7, so the read copy must work out those two as included.
    Model.SetEquation("P4 * Sqrt(X) + P7");
    TMemoryStream stream;
    Model.SaveToStream(stream);
    stream.Seek(0);
    TfrmUserModel copy;
    copy.Create();
    // SaveToStream writes block ID 1020 ahead of the model data. ReadBlockID consumes it so that
    // ReadFromStream starts at the data.
    ASSERT_EQ(ReadBlockID(1020, stream), 1020);
    copy.ReadFromStream(stream);
    EXPECT_EQ(copy.Equation(), "P4 * Sqrt(X) + P7");
    EXPECT_TRUE(copy.ValidFormulaExpression());
    std::vector<std::string> ids;
    for (const TModelParam* p : copy.Params()) ids.push_back(p->ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"P4", "P7"}));
}

}  // namespace
}  // namespace kelvix::testing
