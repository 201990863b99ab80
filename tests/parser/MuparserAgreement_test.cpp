// Agreement with an independent parser on the formulas both grammars accept
// with the same grouping: flat operator chains (which check precedence and
// associativity directly) and random formula trees printed with just the
// brackets this grammar needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <muParser.h>
#include <random>
#include <string>
#include <vector>

#include "calc/parser/KParser.h"

namespace kelvix {
namespace {

// The same formula in two spellings: upper-case names for TKParser and lower-case ones for the
// other parser.
struct TFormula {
    std::string Ours;
    std::string Mu;
};

// Random formula trees. Kinds decide where the printer needs brackets.
class TFormulaGenerator {
public:
    // A term's kind records how its printed text is built at the top, which decides where a parent
    // must add brackets. A bracketed term or a call counts as kAtom.
    enum TKind { kAtom, kNegConst, kNeg, kPow, kProd, kQuot, kSum, kDiff };
    struct TTerm {
        std::string Ours, Mu;
        TKind Kind;
    };

    TTerm Generate(int depth)
    {
        // At depth 0 or below the pick is among 10, which yields leaves (0-5), negative constants
        // (6-7) or one-argument calls (8-9). Calls recurse at depth - 1, so the tree usually ends
        // soon. Above depth 0, picks 12-19 give binary operators.
        const unsigned pick = depth <= 0 ? Pick(10) : Pick(20);
        if (pick < 6) return Leaf(pick);
        if (pick < 8) return NegConst();
        if (pick < 10) return Call1(depth - 1);
        if (pick < 11) return Call2(depth - 1);
        if (pick < 12) return Negation(depth - 1);
        // '+', '*' and '-' appear twice each, so each has a 2-in-8 chance, against 1 in 8 for '/'
        // and '^'.
        static constexpr std::array<char, 8> kOps{'+', '-', '*', '/', '^', '+', '*', '-'};
        return Binary(kOps[Pick(8)], depth - 1);
    }

private:
    // Reduces the generator's next output modulo n, so a fixed seed repeats every choice.
    unsigned Pick(unsigned n) { return static_cast<unsigned>(FRandom() % n); }

    // The result is kAtom, so a bracketed term is never bracketed again.
    static TTerm Bracket(const TTerm& t) { return {"(" + t.Ours + ")", "(" + t.Mu + ")", kAtom}; }

    TTerm Leaf(unsigned pick)
    {
        static constexpr std::array<const char*, 3> kVars{"A", "B", "C"};
        static constexpr std::array<const char*, 6> kNumbers{"2", "3", "0.5", "1.5", "2.5E-1", ".75"};
        // Picks 0-2 give the variables A, B and C, printed in lower case for the other parser; any
        // other pick gives a random number written the same way for both.
        if (pick < 3) return {kVars[pick], std::string(1, static_cast<char>('a' + pick)), kAtom};
        const char* n = kNumbers[Pick(6)];
        return {n, n, kAtom};
    }

    TTerm NegConst()
    {
        static constexpr std::array<const char*, 3> kNumbers{"-2", "-0.5", "-1.25"};
        const char* n = kNumbers[Pick(3)];
        return {n, n, kNegConst};
    }

    TTerm Call1(int depth)
    {
        static constexpr std::array<std::array<const char*, 2>, 13> kNames{{
            {"SIN", "sin"},
            {"COS", "cos"},
            {"TAN", "tan"},
            {"EXP", "exp"},
            {"LN", "ln"},
            {"SQRT", "sqrt"},
            {"ABS", "abs"},
            {"ARCTAN", "atan"},
            {"LOG10", "log10"},
            {"LOG2", "log2"},
            {"SINH", "sinh"},
            {"COSH", "cosh"},
            {"SIGN", "sign"},
        }};
        const auto& n = kNames[Pick(13)];
        const TTerm a = Generate(depth);
        return {std::string(n[0]) + "(" + a.Ours + ")", std::string(n[1]) + "(" + a.Mu + ")", kAtom};
    }

    TTerm Call2(int depth)
    {
        const bool max = Pick(2) == 0;
        const TTerm a = Generate(depth);
        const TTerm b = Generate(depth);
        return {std::string(max ? "MAX(" : "MIN(") + a.Ours + "," + b.Ours + ")",
                std::string(max ? "max(" : "min(") + a.Mu + "," + b.Mu + ")", kAtom};
    }

    TTerm Negation(int depth)
    {
        TTerm a = Generate(depth);
        // A plain variable or a power is negated without brackets, matching -A^2 being read as
        // -(A^2). Anything else is bracketed first.
        const bool plainVariable = a.Kind == kAtom && std::isalpha(static_cast<unsigned char>(a.Ours[0]));
        if (!(plainVariable || a.Kind == kPow)) a = Bracket(a);
        return {"-" + a.Ours, "-" + a.Mu, kNeg};
    }

    TTerm Binary(char op, int depth)
    {
        TTerm l = Generate(depth);
        TTerm r = Generate(depth);
        const auto any = [](TKind k, std::initializer_list<TKind> set) { return std::find(set.begin(), set.end(), k) != set.end(); };
        TKind kind = kAtom;
        switch (op) {
            case '+':
            case '-':
                // The bracket rules aim to make the printed text group the same way in both
                // grammars. A negation on the right of an operator is always bracketed, since
                // TKParser refuses a sign after an operator (as in A*-B), while a negative
                // constant such as A*-2 is accepted. Powers bracket any non-atom on the left
                // because chained powers are refused, and allow a negative constant on the right,
                // as in A^-2.
                if (l.Kind == kSum) l = Bracket(l);
                if (any(r.Kind, {kSum, kDiff, kNeg})) r = Bracket(r);
                kind = op == '+' ? kSum : kDiff;
                break;
            case '*':
            case '/':
                if (any(l.Kind, {kSum, kDiff, kProd})) l = Bracket(l);
                if (any(r.Kind, {kSum, kDiff, kProd, kQuot, kNeg})) r = Bracket(r);
                kind = op == '*' ? kProd : kQuot;
                break;
            default:
                if (l.Kind != kAtom) l = Bracket(l);
                if (r.Kind != kAtom && r.Kind != kNegConst) r = Bracket(r);
                kind = kPow;
                break;
        }
        return {l.Ours + op + r.Ours, l.Mu + op + r.Mu, kind};
    }

    // A fixed seed makes the 250 random formulas the same on every run.
    std::mt19937 FRandom{20240611};
};

std::vector<TFormula> Formulas()
{
    std::vector<TFormula> list;
    // Flat chains of two and three operators over A, B, C.
    const std::string ops = "+-*/^";
    for (char o1 : ops) {
        for (char o2 : ops) {
            list.push_back({std::string("A") + o1 + "B" + o2 + "C", std::string("a") + o1 + "b" + o2 + "c"});
            list.push_back({std::string("-A") + o1 + "B" + o2 + "-2", std::string("-a") + o1 + "b" + o2 + "-2"});
            for (char o3 : ops) {
                list.push_back({std::string("A") + o1 + "B" + o2 + "C" + o3 + "A", std::string("a") + o1 + "b" + o2 + "c" + o3 + "a"});
            }
        }
    }
    // Hand-picked.
    const std::array<TFormula, 10> picked{{
        {"A*-2", "a*-2"},
        {"-A^2", "-a^2"},
        {"-A^2*B", "-a^2*b"},
        {"A^-2", "a^-2"},
        {"(A^B)^C", "(a^b)^c"},
        {"MAX(MIN(A,B),C)", "max(min(a,b),c)"},
        {"SIN(A)*COS(B)-TAN(C)/2", "sin(a)*cos(b)-tan(c)/2"},
        {"((A+B))*(C-A)/(B)", "((a+b))*(c-a)/(b)"},
        {"EXP(-A)*1.5E1+.5", "exp(-a)*1.5E1+.5"},
        {"A/B/C*A-B-C", "a/b/c*a-b-c"},
    }};
    list.insert(list.end(), picked.begin(), picked.end());
    TFormulaGenerator generator;
    for (int i = 0; i < 250; ++i) {
        // Depths cycle through 1, 2, 3 and 4.
        const auto t = generator.Generate(1 + i % 4);
        list.push_back({t.Ours, t.Mu});
    }
    return list;
}

TEST(KParserMuparserAgreement, FormulasBothGrammarsAccept)
{
    static constexpr std::array<std::array<double, 3>, 4> kValues{{
        {1.5, 2.25, 0.75},
        {-1.25, 3.5, 2.0},
        {0.3, -0.7, 1.1},
        {4.0, 0.125, -3.0},
    }};
    double a = 0, b = 0, c = 0;
    TKParser ours;
    // Both parsers read the same three cells, so assigning a, b and c sets the input for both
    // evaluations at once.
    ours.AddVarPointer("A", &a);
    ours.AddVarPointer("B", &b);
    ours.AddVarPointer("C", &c);
    mu::Parser mu;
    mu.DefineVar("a", &a);
    mu.DefineVar("b", &b);
    mu.DefineVar("c", &c);

    int compared = 0;
    for (const TFormula& f : Formulas()) {
        bool oursAccepts = false;
        try {
            // A formula TKParser refuses is either thrown out or returns false, and is only
            // skipped after the other parser has also been tried.
            oursAccepts = ours.ParseExpression(f.Ours);
        } catch (const EMathParserError&) {
            // Chained powers and a sign after an operator are not ours.
        }
        try {
            mu.SetExpr(f.Mu);
            mu.Eval();
        } catch (const mu::Parser::exception_type&) {
            continue;
        }
        if (!oursAccepts) continue;
        bool anyValue = false;
        for (const auto& v : kValues) {
            a = v[0];
            b = v[1];
            c = v[2];
            const double x = ours.GetValue();
            const double y = mu.Eval();
            // Pairs in which either result is not finite are skipped. A formula counts as compared
            // only if at least one finite pair was checked.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            anyValue = true;
            // The tolerance is relative to the larger magnitude, so two exact zeros pass with 0 <=
            // 0.
            EXPECT_LE(std::fabs(x - y), 1e-12 * std::max(std::fabs(x), std::fabs(y)))
                << f.Ours << " with A=" << a << " B=" << b << " C=" << c << ": " << x << " vs " << y;
        }
        if (anyValue) ++compared;
    }
    // If too many formulas are skipped, the test fails instead of passing on few comparisons.
    EXPECT_GE(compared, 200);
}

}  // namespace
}  // namespace kelvix
