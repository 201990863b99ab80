/*
 * Tests TKParser, which compiles an expression text into a linked list of operation records and
 * evaluates that list on each GetValue. Named variables are cells held by the parser and set with
 * SetVar or SetVariable, while AddVarPointer binds a caller's cell. A changed cell therefore shows
 * in the next GetValue without a new compile. A rejected text throws an EMathParserError subclass
 * unless a handler is set, and it leaves no list behind. Floating-point faults are reported by
 * TryGetValue or through the static fault flags. Every test starts from A=10, B=3, C=2, D=12,
 * X=0.5.
 */
#include "calc/parser/KParser.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <numbers>
#include <string>
#include <typeindex>
#include <vector>

namespace kelvix {
namespace {

constexpr double kPi = std::numbers::pi;

class KParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Small exact values keep most expected results exact, for example A-B-C = 10-3-2 = 5 and
        // A+B*C = 10+6 = 16.
        P.SetVar("A", 10);
        P.SetVar("B", 3);
        P.SetVar("C", 2);
        P.SetVar("D", 12);
        P.SetVar("X", 0.5);
    }
    double Eval(const std::string& text)
    {
        // A rejected text records a non-fatal failure naming it, and the value is still returned
        // so the loop can go on.
        EXPECT_TRUE(P.ParseExpression(text)) << text;
        return P.GetValue();
    }
    std::vector<TToken> Tokens() const
    {
        // Collects the tokens by following NextOperation from the head of the compiled list, which
        // is the order in which they are evaluated.
        std::vector<TToken> t;
        for (const TParserOperation* op = P.LinkedOperationList(); op != nullptr; op = op->NextOperation) {
            t.push_back(op->Token);
        }
        return t;
    }
    // "(...+...)" trees of the given depth: 2^depth leaves, the first
    // `calls` of them SIN(A) (one operation each on the level below the
    // deepest sums), the rest A.
    static std::string Tree(int depth, int& calls)
    {
        // Leaves are written left to right, and each one uses up a call while the count is above
        // zero. Tree(1) with calls = 1 gives "(SIN(A)+A)".
        if (depth == 0) return calls-- > 0 ? "SIN(A)" : "A";
        const std::string left = Tree(depth - 1, calls);
        return "(" + left + "+" + Tree(depth - 1, calls) + ")";
    }
    static std::string Sum(int terms)
    {
        // Sum(n) has n terms and n-1 plus signs; Sum(3) is "1+1+1". Sum(21) is accepted and
        // Sum(22) is refused for nesting.
        std::string s = "1";
        for (int i = 1; i < terms; ++i) s += "+1";
        return s;
    }

    TKParser P;
};

TEST_F(KParserTest, EvaluatesGroupingSignsPowersAndFunctions)
{
    // Some cases pin down rules: -A^2 = -100 applies the sign after the power, 0^0 is 1, 1E-400
    // underflows to 0, ARG(0,0) is expected as -pi/2, and POWER(0,-0.5) gives 0. The PH rows
    // expect halves to round to the even neighbour.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        // grouping: sums and products to the right, differences and quotients to the left
        {"A-B-C", 5},
        {"D/B/C", 2},
        {"A-B+C", 9},
        {"A+B*C", 16},
        {"A*B+C", 32},
        {"A/B*C", 10.0 / 3.0 * 2.0},
        {"((A))", 10},
        {"(A+B)*(C)", 26},
        {"  a+b  ", 13},
        {"MAX(MIN(A,B),C)", 3},
        // signs
        {"-A^2", -100},
        {"-A*B", -30},
        {"A*-2", -20},
        {"A*(-B)", -30},
        {"-(A+B)", -13},
        {"-SIN(0)", 0},
        {"+2*A", 20},
        {"A-(-B)", 13},
        // constants
        {"PI", kPi},
        {"-PI", -kPi},
        {"1.5E1+.5", 15.5},
        {"1e1*5.", 50},
        {"2E-1*A", 2},
        {"1E-400", 0},
        // powers
        {"2^3", 8},
        {"2^0.5", std::sqrt(2.0)},
        {"2^-1", 0.5},
        {"(A^B)^C", 1e6},
        {"A^0", 1},
        {"0^0", 1},
        {"(-2)^3", -8},
        {"A^(C)", 100},
        {"C^A", 1024},
        {"4^X", 2},
        // built-in functions
        {"SIN(X)^2+COS(X)^2", 1},
        {"TAN(1)*COTAN(1)", 1},
        {"SINH(1)", (std::exp(1.0) - std::exp(-1.0)) / 2},
        {"COSH(1)", (std::exp(1.0) + std::exp(-1.0)) / 2},
        {"ARCTAN(1)", kPi / 4},
        {"ARCSIN(1)", kPi / 2},
        {"ARCSIN(0.5)", kPi / 6},
        {"ARCCOS(0)", kPi / 2},
        {"ARCCOS(0.5)", kPi / 3},
        {"ARCCOS(-0.5)", -1.0471975511966},
        {"EXP(1)", std::numbers::e},
        {"LN(1)", 0},
        {"LOG10(1000)", 3},
        {"LOG2(8)", 3},
        {"SQR(-3)", 9},
        {"SQRT(16)", 4},
        {"ABS(-2.5)", 2.5},
        {"TRUNC(-2.7)", -2},
        {"CEIL(2.1)", 3},
        {"CEIL(-2.1)", -2},
        {"CEIL(2)", 2},
        {"FLOOR(-2.1)", -3},
        {"FLOOR(2.9)", 2},
        {"FLOOR(-2)", -2},
        {"HEAV(0)", 1},
        {"HEAV(-1)", 0},
        {"SIGN(-3)", -1},
        {"SIGN(0)", 0},
        {"SIGN(0.1)", 1},
        {"ZERO(0)", 0},
        {"ZERO(-2)", 1},
        {"PH(0.15915494309189535)", kPi / 2},
        {"PH(0.31830988618379069)", kPi},   // 0.5 rounds to 0
        {"PH(1.5915494309189535)", kPi},    // 2.5 rounds to 2
        {"PH(0.95492965855137202)", -kPi},  // 1.5 rounds to 2
        {"RND(0)", 0},
        {"ARG(0,0)", -kPi / 2},
        {"ARG(0,1)", kPi / 2},
        {"ARG(1,1)", kPi / 4},
        {"ARG(-1,1)", 3 * kPi / 4},
        {"MAX(2,3)", 3},
        {"MIN(2,3)", 2},
        {"MIN(3,3)", 3},
        {"POWER(2,10)", 1024},
        {"POWER(4,0.5)", 2},
        {"POWER(0,-0.5)", 0},
        {"INTPOWER(2,3.7)", 8},
        {"INTPOWER(2,-2)", 0.25},
        {"LOGN(2,8)", 3},
    };
    for (const auto& c : cases) {
        // The tolerance is relative to the expected value but never below 1e-12 absolute, so zero
        // results are still compared. Each evaluation must also leave ParserError clear.
        EXPECT_NEAR(Eval(c.text), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.text;
        EXPECT_FALSE(P.ParserError());
    }
    // RANDOM can only be checked for its range [0, 1).
    const double r = Eval("RANDOM(0)");
    EXPECT_TRUE(r >= 0 && r < 1) << r;
}

TEST_F(KParserTest, CompilesPowerKindsAndDeepestLevelFirst)
{
    // A power with a constant exponent compiles to a dedicated token: 2 to square, 3 to third, 4.0
    // to fourth, and other integers such as 5 or -1 to integerpower. Non-integer or variable
    // exponents give realpower. Constant operands are not folded away ("2^3" still yields one
    // record), and deeper levels come first: in A+B*(C-D) the difference precedes the product,
    // which precedes the sum.
    const struct {
        const char* text;
        std::vector<TToken> tokens;
    } cases[] = {
        {"2^3", {TToken::third}},
        {"2^-1", {TToken::integerpower}},
        {"2^0.5", {TToken::realpower}},
        {"A^2", {TToken::square}},
        {"A^4.0", {TToken::fourth}},
        {"A^(3)", {TToken::third}},
        {"A^5", {TToken::integerpower}},
        {"A^B", {TToken::realpower}},
        {"-A^2", {TToken::square, TToken::minus}},
        {"A", {TToken::variab}},
        {"(2.5)", {TToken::constant}},
        {"A*B+SIN(A)", {TToken::prod, TToken::FuncOneVar, TToken::sum}},
        {"A+B*(C-D)", {TToken::diff, TToken::prod, TToken::sum}},
        {"MAX(MIN(A,B),C)", {TToken::FuncTwoVar, TToken::FuncTwoVar}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(P.ParseExpression(c.text)) << c.text;
        EXPECT_EQ(Tokens(), c.tokens) << c.text;
    }

    // A single term: the collecting record reads the variable's cell itself.
    double cell = 1.5;
    P.AddVarPointer("Y", &cell);
    ASSERT_TRUE(P.ParseExpression("Y"));
    // The only record's destination is the caller's cell itself, so changing the cell from 1.5 to
    // 4 after compiling changes the value read.
    EXPECT_EQ(P.LinkedOperationList()->Dest, &cell);
    cell = 4;
    EXPECT_EQ(P.GetValue(), 4);
}

TEST_F(KParserTest, RejectsWithExactMessages)
{
    // Tree(6) has 64 leaves. With 50 calls the value is 50*sin(10) + 14*10; with 51 the text is
    // refused as too complex.
    int calls = 50;
    const std::string wide50 = Tree(6, calls);  // 50 operations on level 7
    calls = 51;
    const std::string wide51 = Tree(6, calls);
    ASSERT_TRUE(P.ParseExpression(Sum(21)));
    EXPECT_EQ(P.GetValue(), 21);
    // Four hundred pairs of redundant brackets are accepted, unlike the pile of 1500 below.
    EXPECT_EQ(Eval(std::string(400, '(') + "A" + std::string(400, ')')), 10);
    ASSERT_TRUE(P.ParseExpression(wide50));
    EXPECT_NEAR(P.GetValue(), 50 * std::sin(10.0) + 14 * 10, 1e-9);

    // Each case gives the exception type and its exact message. Syntax messages carry the
    // upper-cased text in pieces separated by carriage returns.
    const struct {
        std::string text;
        std::type_index type;
        std::string message;
    } cases[] = {
        {"A B", typeid(EExpressionHasBlanks), "Expression has blanks"},
        {"SIN(X", typeid(EMissMatchingBracket), "Missing brackets in expression (\")\")"},
        {"SIN(X))", typeid(EMissMatchingBracket), "Missing brackets in expression (\"(\")"},
        {"A^B^C", typeid(ESyntaxError), "Error parsing expression:\rA^B\rC"},
        {"A*-B", typeid(ESyntaxError), "Error parsing expression:\rA\r-B"},
        {"a+-b", typeid(ESyntaxError), "Error parsing expression:\rA+\rB"},
        {"MAX(A*-B,C)", typeid(ESyntaxError), "Error parsing expression:\rA*-B\rC"},
        {"A+", typeid(ESyntaxError), "Error parsing expression:\rA+"},
        {"Q", typeid(ESyntaxError), "Error parsing expression:\rQ"},
        {"foo(a)", typeid(ESyntaxError), "Error parsing expression:\rFOO(A)"},
        {"()", typeid(ESyntaxError), "Error parsing expression:\r()"},
        {"1E400", typeid(ESyntaxError), "Error parsing expression:\r1E400"},
        {"   ", typeid(ESyntaxError), "Error parsing expression:\r"},
        {Sum(22), typeid(ETooManyNestings), "Expression contains too many nestings"},
        {wide51, typeid(EExpressionTooComplex), "Expression is too complex"},
        // Redundant brackets cost no level, but so deep a pile is refused
        // before it can exhaust the stack.
        {std::string(1500, '(') + "A" + std::string(1500, ')'), typeid(ETooManyNestings), "Expression contains too many nestings"},
    };
    for (const auto& c : cases) {
        // A good list is compiled first, so each case also shows that a rejected text discards it.
        // Afterwards ParserError is set, the list is empty, the value is 0, and Expression keeps
        // the rejected text exactly as given.
        ASSERT_TRUE(P.ParseExpression("A"));
        try {
            P.ParseExpression(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const EMathParserError& e) {
            EXPECT_EQ(std::type_index(typeid(e)), c.type) << c.text;
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
        EXPECT_TRUE(P.ParserError()) << c.text;
        EXPECT_EQ(P.LinkedOperationList(), nullptr) << c.text;
        EXPECT_EQ(P.GetValue(), 0) << c.text;
        EXPECT_EQ(P.Expression(), c.text);
    }
    // Raised only for an inconsistent operation tree, which the syntax
    // checks above rule out.
    EXPECT_STREQ(EParserInternalError().what(), "TParser internal error");

    // With a handler the failure is reported to it instead.
    std::string reported;
    // With a handler set, ParseExpression returns false instead of throwing and passes the parser
    // and the error to the handler. The next accepted text clears ParserError.
    P.SetOnParserError([&](TCustomKParser& Sender, const EMathParserError& E) {
        EXPECT_EQ(&Sender, &P);
        reported = E.what();
    });
    EXPECT_FALSE(P.ParseExpression("A B"));
    EXPECT_EQ(reported, "Expression has blanks");
    EXPECT_TRUE(P.ParserError());
    EXPECT_TRUE(P.ParseExpression("A"));
    EXPECT_FALSE(P.ParserError());

    // An empty text compiles to nothing.
    EXPECT_FALSE(P.ParseExpression(""));
    EXPECT_EQ(P.LinkedOperationList(), nullptr);
    EXPECT_EQ(P.Value(), 0);
}

TEST_F(KParserTest, BindsVariablesByNameAndChecksNames)
{
    // Names ignore case; the returned cell is the variable.
    ParserFloat* x = P.SetVariable("x", 2);
    EXPECT_EQ(P.SetVariable("X", 3), x);
    EXPECT_TRUE(P.VariableExists("x"));
    EXPECT_EQ(Eval("x*X"), 9);
    *x = 5;
    EXPECT_EQ(P.GetValue(), 25);
    EXPECT_EQ(P.GetVariable("nosuch"), 0);

    // PI stays the constant.
    P.SetVar("pi", 3);
    EXPECT_EQ(P.Variable("PI"), 3);
    EXPECT_EQ(Eval("PI"), kPi);

    // Caller cells: not name-checked, never replaced, written by SetVariable.
    double mode = 7, other = 1;
    // A second pointer under a name differing only in case does not replace the first, so MODE*2
    // uses 7. SetVariable then writes 8 into the caller's cell.
    P.AddVarPointer("Mode", &mode);
    P.AddVarPointer("MODE", &other);
    EXPECT_EQ(Eval("MODE*2"), 14);
    EXPECT_EQ(P.SetVariable("mode", 8), &mode);
    EXPECT_EQ(mode, 8);
    EXPECT_EQ(P.GetValue(), 16);

    // Each rejected name comes back upper-cased in what(), even the empty one.
    for (const char* bad : {"MODE2", "divider", "1A", "A.B", "", "A_MOD"}) {
        std::string upper = bad;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        try {
            P.SetVariable(bad, 1);
            ADD_FAILURE() << bad;
        } catch (const EBadName& e) {
            EXPECT_EQ(e.what(), upper);
        }
    }
    EXPECT_NO_THROW(P.SetVariable("_a1", 1));

    // Blanks are removed before compiling, joining names.
    P.SetVar("AB", 5);
    // Removing blanks joins "A B" into the variable AB, so "A B + 1" evaluates as 5+1 = 6.
    EXPECT_EQ(TKParser::RemoveBlanks(" A B + 1 "), "AB+1");
    EXPECT_EQ(Eval(TKParser::RemoveBlanks("A B + 1")), 6);

    // Clearing a variable discards the compiled list and its text.
    P.SetExpression("AB*2");
    EXPECT_EQ(P.GetValue(), 10);
    P.ClearVariable("ab");
    EXPECT_FALSE(P.VariableExists("AB"));
    EXPECT_EQ(P.LinkedOperationList(), nullptr);
    EXPECT_EQ(P.Expression(), "");
    EXPECT_EQ(P.GetValue(), 0);
    EXPECT_THROW(P.ParseExpression("AB*2"), ESyntaxError);

    EXPECT_EQ(Eval("A"), 10);
    P.ClearVariables();
    EXPECT_FALSE(P.VariableExists("A"));
    EXPECT_EQ(mode, 8);  // the caller's cell is left alone
    EXPECT_EQ(P.LinkedOperationList(), nullptr);
}

TEST_F(KParserTest, RegistersAndClearsFunctions)
{
    // A user function receives its operation record: it reads *Arg1 (and *Arg2) and writes *Dest.
    // TWICE(A)+HYP(3,4) = 20+5 = 25, with names matched regardless of case.
    P.AddFunctionOneParam("twice", [](TParserOperation& o) { *o.Dest = 2 * *o.Arg1; });
    P.AddFunctionTwoParam("Hyp", [](TParserOperation& o) { *o.Dest = std::hypot(*o.Arg1, *o.Arg2); });
    EXPECT_EQ(Eval("TWICE(A)+hyp(3,4)"), 25);

    // Unlike a rejected variable name, a rejected function name comes back in what() exactly as
    // given. The names of built-in functions cannot be registered again.
    for (const char* bad : {"2F", "my-f", ""}) {
        try {
            P.AddFunctionOneParam(bad, &TCustomKParser::Negate);
            ADD_FAILURE() << bad;
        } catch (const EBadName& e) {
            EXPECT_EQ(e.what(), std::string(bad));
        }
    }
    EXPECT_THROW(P.AddFunctionOneParam("sin", &TCustomKParser::Negate), EBadName);
    EXPECT_THROW(P.AddFunctionTwoParam("MAX", &TCustomKParser::Add), EBadName);

    // An unknown name leaves the list; a known one discards it.
    P.ClearFunction("nosuch");
    EXPECT_EQ(P.GetValue(), 25);
    P.ClearFunction("Hyp");
    EXPECT_EQ(P.LinkedOperationList(), nullptr);
    EXPECT_THROW(P.ParseExpression("HYP(3,4)"), ESyntaxError);

    EXPECT_EQ(Eval("SIN(0)+MAX(1,2)"), 2);
    // ClearFunctions removes the built-ins too, so SIN no longer parses.
    P.ClearFunctions();
    EXPECT_EQ(P.LinkedOperationList(), nullptr);
    EXPECT_EQ(P.Expression(), "");
    EXPECT_THROW(P.ParseExpression("SIN(0)"), ESyntaxError);
}

TEST_F(KParserTest, ReportsArithmeticFaults)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"1/0", false},      {"0/0", false},         {"LN(-1)", false},          {"LN(0)", false},
        {"SQRT(-1)", false}, {"ARCSIN(2)", false},   {"EXP(1000)", false},       {"A^1000", false},
        {"(-8)^X", false},   {"POWER(0,-1)", false}, {"INTPOWER(2,3E9)", false}, {"A+1", true},
        {"2^-2000", true},  // only an underflow
        {"(-8)^3", true},    {"COTAN(1)", true},
    };
    for (const auto& c : cases) {
        // For each case TryGetValue returns false on a fault, and the value is then not finite.
        // The flags are clear again after every call, whatever the outcome. An underflow alone, as
        // in 2^-2000, still counts as a good result.
        ASSERT_TRUE(P.ParseExpression(c.text)) << c.text;
        double v = 0;
        EXPECT_EQ(P.TryGetValue(v), c.ok) << c.text << " = " << v;
        EXPECT_EQ(std::isfinite(v), c.ok) << c.text;
        EXPECT_FALSE(TCustomKParser::FaultFlagsRaised()) << c.text;
    }

    // A flag raised before the call is not this evaluation's fault.
    ASSERT_TRUE(P.ParseExpression("A/B"));
    // TryGetValue succeeds here although a division-by-zero flag was already raised before the
    // call.
    std::feraiseexcept(FE_DIVBYZERO);
    double v = 0;
    EXPECT_TRUE(P.TryGetValue(v));
    EXPECT_EQ(v, 10.0 / 3.0);

    // Checking a block of evaluations at once.
    TCustomKParser::ClearFaultFlags();
    P.SetVar("B", 0);
    EXPECT_TRUE(std::isinf(P.GetValue()));  // no exception here
    P.SetVar("B", 3);
    EXPECT_EQ(P.GetValue(), 10.0 / 3.0);
    EXPECT_TRUE(TCustomKParser::FaultFlagsRaised());
    TCustomKParser::ClearFaultFlags();
}

}  // namespace
}  // namespace kelvix
