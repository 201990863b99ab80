/*
 * Compiles a text formula into a flat list of operations over floating-point cells and supplies
 * the routines those operations run. ParseExpression normalises the text and hands it to
 * TParserCompiler, which first proves the whole text valid through memoised form checks, then
 * expands it top-down into operations placed by nesting level and slot. The list is emitted
 * deepest level first, so every operand is computed before the operation reading it, and each
 * operation links to the next. Variables and functions are looked up by upper-case name, and
 * removing one discards the compiled list.
 */
#include "calc/parser/KParser.h"

#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace kelvix {

// The floating-point exceptions counted as a fault of an evaluation; underflow and inexact results
// are not among them.
const int TCustomKParser::kFaultExcepts = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

namespace {

// Deepest operation level below the collecting record at level 0; Expand throws ETooManyNestings
// past it.
constexpr int kMaxLevel = 20;
// Operations allowed on one level; Expand throws EExpressionTooComplex when a level would need
// more.
constexpr int kMaxSlots = 50;
// Validity checks recurse once per sub-term; a text nested deeper than this
// could never compile within kMaxLevel anyway, except for piles of redundant
// brackets, and must not exhaust the stack.
constexpr int kMaxRecursion = 1000;

// ASCII-only upper-casing; other bytes pass through unchanged.
std::string UpperCase(std::string_view Text)
{
    std::string s(Text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A letter or underscore, then letters, digits or underscores; the empty name fails.
bool IsIdentifier(std::string_view Name)
{
    if (Name.empty() || !(IsLetter(Name[0]) || Name[0] == '_')) return false;
    for (char c : Name) {
        if (!(IsLetter(c) || IsDigit(c) || c == '_')) return false;
    }
    return true;
}

// A number in the fixed notation (sign, digits, point, exponent), or PI.
bool ReadConstant(std::string_view s, ParserFloat& Value)
{
    // Only these exact upper-case spellings; a leading '+' before PI is not read.
    if (s == "PI") {
        Value = std::numbers::pi;
        return true;
    }
    if (s == "-PI") {
        Value = -std::numbers::pi;
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    // The sign is consumed here and applied at the end, because from_chars is started after it.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t intDigits = 0;
    std::size_t leadingZeros = 0;  // integer zeros before the first significant digit
    while (i < s.size() && IsDigit(s[i])) {
        // A zero counts as leading only while no other digit has been seen: for 0050, leadingZeros
        // ends at 2 with intDigits 4.
        if (s[i] == '0' && leadingZeros == intDigits) ++leadingZeros;
        ++intDigits;
        ++i;
    }
    std::size_t fracDigits = 0;
    std::size_t fracZeros = 0;  // fraction zeros before the first significant digit
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            if (s[i] == '0' && fracZeros == fracDigits) ++fracZeros;
            ++fracDigits;
            ++i;
        }
    }
    // A mantissa needs a digit on at least one side of the point, so 5., .5 and 5 are read but a
    // lone point or sign is not.
    if (intDigits == 0 && fracDigits == 0) return false;
    long exponent = 0;
    // Only upper-case E is recognised, which matches the upper-cased texts the compiler passes in.
    if (i < s.size() && s[i] == 'E') {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        if (i == s.size() || !IsDigit(s[i])) return false;
        while (i < s.size() && IsDigit(s[i])) {
            // Digits stop adding once the value reaches 100000, so a long exponent string cannot
            // overflow the long while still counting as huge.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }
    // Any trailing character makes the part no constant, so 2X or 1E5.0 fall through to other
    // forms.
    if (i != s.size()) return false;

    // from_chars takes no '+' and reads the same notation otherwise.
    const char* first = s.data() + mantissaStart;
    const char* last = s.data() + s.size();
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars must consume exactly the text validated above; anything less rejects the
    // constant.
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Decimal magnitude decides between overflow (no constant) and a
        // value too small to hold (zero).
        const long significantInt = static_cast<long>(intDigits - leadingZeros);
        // Examples: 1E400 has significantInt 1 and magnitude 401, so it is no constant;
        // 0.0001E-400 has no significant integer digit, three fraction zeros and magnitude -403,
        // so it reads as zero.
        const long magnitude = significantInt > 0 ? significantInt + exponent : exponent - static_cast<long>(fracZeros);
        if (magnitude > 0) return false;
        v = 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    Value = negative ? -v : v;
    return true;
}

// Which forms a part of the text can take; a part may have several.
enum : std::uint16_t {
    fConst = 1 << 0,
    fVar = 1 << 1,
    fBracket = 1 << 2,
    fNeg = 1 << 3,
    fSum = 1 << 4,
    fDiff = 1 << 5,
    fProd = 1 << 6,
    fQuot = 1 << 7,
    fPow = 1 << 8,
    fCall1 = 1 << 9,
    fCall2 = 1 << 10,
};
// fCall covers calls of either arity, fAny sets all eleven form bits, and fSimple lists the forms
// that bind tightest: constants, variables, brackets and calls.
constexpr std::uint16_t fCall = fCall1 | fCall2;
constexpr std::uint16_t fAny = 0x07FF;
constexpr std::uint16_t fSimple = fConst | fVar | fBracket | fCall;

// One binary operator and the forms allowed on each side of it; Form is the bit a successful split
// proves.
struct TOperatorRule {
    char Op;
    std::uint16_t Left;   // forms the left operand may take
    std::uint16_t Right;  // forms the right operand may take
    std::uint16_t Form;
};

// A sum's right side may itself be a sum, so A+B+C splits at the first '+' into A and B+C; a
// difference's right side may not be a sum or difference, so A-B-C is only accepted as (A-B) and
// C, and A-B+C as (A-B)+C.
constexpr TOperatorRule kSumRule{'+', fSimple | fNeg | fDiff | fProd | fQuot | fPow, fSimple | fSum | fDiff | fProd | fQuot | fPow, fSum};
constexpr TOperatorRule kDiffRule{'-', fSimple | fNeg | fDiff | fProd | fQuot | fPow, fSimple | fProd | fQuot | fPow, fDiff};
// Negation appears only in left-operand masks, so with B a variable A*-B is rejected while -A*B
// and A*(-B) pass.
constexpr TOperatorRule kProdRule{'*', fSimple | fNeg | fQuot | fPow, fSimple | fProd | fQuot | fPow, fProd};
// A quotient's right side admits no product or quotient, so A/B/C and A/B*C both group from the
// left.
constexpr TOperatorRule kQuotRule{'/', fSimple | fNeg | fQuot | fPow, fSimple | fPow, fQuot};
// Both sides of '^' must be simple, so A^B^C has no valid split and needs brackets, and A^-1
// passes only because -1 reads as a constant.
constexpr TOperatorRule kPowRule{'^', fSimple, fSimple, fPow};
// Ordered weakest first; Classify relies on the first four matching the sum, difference, product
// and quotient tokens in that order.
constexpr std::array<const TOperatorRule*, 5> kRules{&kSumRule, &kDiffRule, &kProdRule, &kQuotRule, &kPowRule};

// Half-open character range into the compiler's text; an empty or reversed span has Length() <= 0.
struct TSpan {
    int B = 0;  // first character
    int E = 0;  // one past the last
    int Length() const { return E - B; }
};

// Tokens whose operation reads only Arg1; Compile leaves their Arg2 null and Expand expands only
// one operand for them.
bool IsOneArgument(TToken t)
{
    return t == TToken::minus || t == TToken::square || t == TToken::third || t == TToken::fourth || t == TToken::FuncOneVar;
}

// Maps an operator token to its routine; constants, variables and calls fall to DoNothing here,
// and calls get their registered routine in Expand instead.
TMathProcedure RoutineOf(TToken t)
{
    switch (t) {
        case TToken::minus:
            return &TCustomKParser::Negate;
        case TToken::sum:
            return &TCustomKParser::Add;
        case TToken::diff:
            return &TCustomKParser::Subtract;
        case TToken::prod:
            return &TCustomKParser::Multiply;
        case TToken::divis:
            return &TCustomKParser::Divide;
        case TToken::modulo:
            return &TCustomKParser::Remainder;
        case TToken::IntDiv:
            return &TCustomKParser::IntegerQuotient;
        case TToken::integerpower:
            return &TCustomKParser::IntegerPower;
        case TToken::realpower:
            return &TCustomKParser::RealPower;
        case TToken::square:
            return &TCustomKParser::Square;
        case TToken::third:
            return &TCustomKParser::Third;
        case TToken::fourth:
            return &TCustomKParser::Fourth;
        default:
            return &TCustomKParser::DoNothing;
    }
}

}  // namespace

// Compiles one prepared text: classifies its terms (validity is memoised per
// part and form, so backtracking over candidate splits stays polynomial) and fills the
// level/slot work table from which the operation list is linked.
class TParserCompiler {
public:
    TParserCompiler(const TCustomKParser& Parser, std::string Text)
        : FParser(Parser), FText(std::move(Text)), FN(static_cast<int>(FText.size()))
    {
        // FOpens[i] and FCloses[i] count brackets in the first i characters, so a span's counts
        // come from two subtractions; for (A)+B, FOpens is 0,1,1,1,1,1.
        FOpens.assign(FText.size() + 1, 0);
        FCloses.assign(FText.size() + 1, 0);
        for (std::size_t i = 0; i < FText.size(); ++i) {
            FOpens[i + 1] = FOpens[i] + (FText[i] == '(' ? 1 : 0);
            FCloses[i + 1] = FCloses[i] + (FText[i] == ')' ? 1 : 0);
        }
    }

    // Fills Operations in evaluation order and Cells with the constants and intermediate results
    // they use; throws on a text it cannot compile.
    void Compile(std::vector<TParserOperation>& Operations, std::unique_ptr<ParserFloat[]>& Cells);

private:
    // A compile-time node: one sub-term waiting to be expanded.
    struct TermRecord {
        // Views into FText: StartString is the term itself, and the other two record its operands
        // once it is split.
        std::string_view StartString;
        std::string_view LeftString;
        std::string_view RightString;
        TToken Token = TToken::variab;
        struct {
            // Which operation, by level and slot in FWork, this term feeds, and whether as its
            // first or second argument.
            int Level = 0;
            int Slot = 0;
            int Arg = 1;
        } Position;
        // Links to child and parent records; every record is a local of an Expand frame, so the
        // links are only valid while the expansion runs.
        TermRecord* Next1 = nullptr;
        TermRecord* Next2 = nullptr;
        TermRecord* Previous = nullptr;
    };

    // A cell an operation reads or writes: a variable's cell, or one of the
    // cells the compiled list will own.
    struct TCellRef {
        // address() in Compile prefers External, then Owned; with neither set the operand stays
        // null. Owned is an index because FCellValues may reallocate while cells are added.
        ParserFloat* External = nullptr;
        int Owned = -1;
    };

    struct TBuildOperation {
        TToken Token = TToken::variab;
        TMathProcedure Routine = nullptr;
        TCellRef Arg1, Arg2, Dest;
    };

    // What the main rule made of a term.
    struct TClassified {
        // Token says which fields are filled: Constant, Cell, Routine for calls, and one or two
        // operand spans.
        TToken Token = TToken::variab;
        ParserFloat Constant = 0.0;
        ParserFloat* Cell = nullptr;
        TMathProcedure Routine = nullptr;
        TSpan Operand1, Operand2;
    };

    std::string_view Text(TSpan s) const
    {
        return std::string_view(FText).substr(static_cast<std::size_t>(s.B), static_cast<std::size_t>(s.Length()));
    }
    // Equal numbers of opening and closing brackets inside the span, read from the prefix counts
    // in constant time.
    bool Balanced(TSpan s) const { return FOpens[s.E] - FOpens[s.B] == FCloses[s.E] - FCloses[s.B]; }

    // Whether the part can take one of the forms in Mask; forms are
    // checked one at a time, cheap ones first, and remembered per part.
    bool Has(TSpan s, std::uint16_t Mask);
    bool CheckForm(TSpan s, std::uint16_t Form);
    // (A)+(B) is not bracketed: its inner text A)+(B fails every form.
    bool IsBracketed(TSpan s) { return s.Length() >= 2 && FText[s.B] == '(' && FText[s.E - 1] == ')' && Has({s.B + 1, s.E - 1}, fAny); }
    // Peels redundant outer pairs, so ((A+B)) becomes A+B, while (A)*(B) is left as it is.
    TSpan Strip(TSpan s)
    {
        while (IsBracketed(s)) s = {s.B + 1, s.E - 1};
        return s;
    }
    // Null when the exact upper-case text is not a registered name.
    ParserFloat* FindVariable(TSpan s) const
    {
        const auto it = FParser.FVariables.find(Text(s));
        return it == FParser.FVariables.end() ? nullptr : it->second.Cell;
    }
    bool FindSplit(const TOperatorRule& Rule, TSpan s, TSpan* Left, TSpan* Right, bool RecordTried);
    bool IsNegation(TSpan s, TSpan* Operand);
    bool IsCallOne(TSpan s, TMathProcedure* Routine, TSpan* Operand);
    bool IsCallTwo(TSpan s, TMathProcedure* Routine, TSpan* Left, TSpan* Right, bool RecordTried);
    TClassified Classify(TSpan s);
    [[noreturn]] void ThrowSyntaxError(TSpan s);

    // Returns an index, not an address, because later push_backs may move the vector.
    int NewCell(ParserFloat InitialValue)
    {
        FCellValues.push_back(InitialValue);
        return static_cast<int>(FCellValues.size()) - 1;
    }
    void Expand(TermRecord& Node);

    const TCustomKParser& FParser;
    const std::string FText;
    const int FN;
    std::vector<int> FOpens, FCloses;  // prefix counts of brackets
    // Per span: Known marks forms already checked, Holds those found valid.
    struct TMemo {
        std::uint16_t Known = 0;
        std::uint16_t Holds = 0;
    };
    std::unordered_map<std::uint64_t, TMemo> FMemo;
    // Current CheckForm nesting, bounded by kMaxRecursion.
    int FDepth = 0;

    // Set only by searches run with RecordTried: whether a balanced split was reached and which
    // one came last, for the syntax error message.
    bool FSplitTried = false;
    TSpan FTriedLeft, FTriedRight;

    std::vector<TBuildOperation> FBuild;
    std::vector<ParserFloat> FCellValues;
    // Index 0 of each inner array is unused, since slots count from 1; row 0 holds only the
    // collecting record in slot 1.
    std::array<std::array<int, kMaxSlots + 1>, kMaxLevel + 1> FWork{};  // operation index per level and slot
    // The next operation on a level takes the slot after FCount[level].
    std::array<int, kMaxLevel + 1> FCount{};                            // slots used per level
};

bool TParserCompiler::Has(TSpan s, std::uint16_t Mask)
{
    // Empty spans never hold any form.
    if (s.Length() <= 0) return false;
    // A unique key per span, since E never exceeds FN: with FN 10, span 2..5 maps to 2*11+5 = 27.
    const std::uint64_t key = static_cast<std::uint64_t>(s.B) * static_cast<std::uint64_t>(FN + 1) + static_cast<std::uint64_t>(s.E);
    // Cheap checks first, then the splits from the weakest operator, which
    // long valid texts meet at their first candidates.
    static constexpr std::array<std::uint16_t, 11> kCheapFirst{fConst, fVar,  fCall1, fCall2, fBracket, fNeg,
                                                               fSum,   fDiff, fProd,  fQuot,  fPow};
    for (std::uint16_t form : kCheapFirst) {
        if ((Mask & form) == 0) continue;
        // Copied so no reference is held across CheckForm.
        TMemo memo = FMemo[key];
        if ((memo.Known & form) == 0) {
            const bool holds = CheckForm(s, form);
            TMemo& stored = FMemo[key];  // looked up again: the check may rehash the map
            stored.Known |= form;
            if (holds) stored.Holds |= form;
            memo = stored;
        }
        // Returns on the first form in Mask that holds; later forms stay unchecked and unknown for
        // this span.
        if ((memo.Holds & form) != 0) return true;
    }
    return false;
}

bool TParserCompiler::CheckForm(TSpan s, std::uint16_t Form)
{
    // Every nested form check passes through here, so the counter bounds recursion depth; past the
    // limit the whole compile fails with ETooManyNestings.
    if (++FDepth > kMaxRecursion) throw ETooManyNestings();
    bool holds = false;
    ParserFloat value = 0.0;
    TSpan a, b;
    TMathProcedure routine = nullptr;
    // The spans and routine found are thrown away; only whether the form holds is recorded, and
    // Classify repeats the search to get them.
    switch (Form) {
        case fConst:
            holds = ReadConstant(Text(s), value);
            break;
        case fVar:
            holds = FindVariable(s) != nullptr;
            break;
        case fBracket:
            holds = IsBracketed(s);
            break;
        case fNeg:
            holds = IsNegation(s, &a);
            break;
        case fSum:
            holds = FindSplit(kSumRule, s, &a, &b, false);
            break;
        case fDiff:
            holds = FindSplit(kDiffRule, s, &a, &b, false);
            break;
        case fProd:
            holds = FindSplit(kProdRule, s, &a, &b, false);
            break;
        case fQuot:
            holds = FindSplit(kQuotRule, s, &a, &b, false);
            break;
        case fPow:
            holds = FindSplit(kPowRule, s, &a, &b, false);
            break;
        case fCall1:
            holds = IsCallOne(s, &routine, &a);
            break;
        case fCall2:
            holds = IsCallTwo(s, &routine, &a, &b, false);
            break;
        default:
            break;
    }
    --FDepth;
    return holds;
}

bool TParserCompiler::FindSplit(const TOperatorRule& Rule, TSpan s, TSpan* Left, TSpan* Right, bool RecordTried)
{
    // "+" may not open the text; "-" there is a sign, so its search starts
    // one further; no operator may close the text.
    for (int p = s.B + (Rule.Op == '-' ? 1 : 0); p < s.E; ++p) {
        if (FText[p] != Rule.Op) continue;
        // Returns rather than skipping: a '+' at the start ends the search for this rule.
        if (p == s.B && Rule.Op == '+') return false;
        if (p == s.E - 1) return false;
        const TSpan left{s.B, p};
        const TSpan right{p + 1, s.E};
        // Operators inside brackets are passed over: in (A+B)*C the '+' would leave the unbalanced
        // left side (A.
        if (!Balanced(left) || !Balanced(right)) continue;
        if (RecordTried) {
            FSplitTried = true;
            FTriedLeft = left;
            FTriedRight = right;
        }
        // The leftmost balanced operator whose two sides take allowed forms wins.
        if (Has(left, Rule.Left) && Has(right, Rule.Right)) {
            *Left = left;
            *Right = right;
            return true;
        }
    }
    return false;
}

bool TParserCompiler::IsNegation(TSpan s, TSpan* Operand)
{
    // The rest must be a bracket, variable, power or call, so -2 stays a constant, -X is a
    // negation and -X^2 negates X^2.
    if (s.Length() < 2 || FText[s.B] != '-') return false;
    const TSpan rest{s.B + 1, s.E};
    if (!Has(rest, fBracket | fVar | fPow | fCall)) return false;
    *Operand = rest;
    return true;
}

bool TParserCompiler::IsCallOne(TSpan s, TMathProcedure* Routine, TSpan* Operand)
{
    // The name is everything before the first '('; SIN(X)+1 fails here because (X)+1 is not one
    // bracketed part.
    const std::size_t open = Text(s).find('(');
    if (open == std::string_view::npos || open == 0) return false;
    // Keys are upper case, matching the upper-cased text.
    const auto it = FParser.FunctionOne.find(Text(s).substr(0, open));
    if (it == FParser.FunctionOne.end()) return false;
    const TSpan rest{s.B + static_cast<int>(open), s.E};
    if (!IsBracketed(rest)) return false;
    *Routine = it->second;
    *Operand = {rest.B + 1, rest.E - 1};
    return true;
}

bool TParserCompiler::IsCallTwo(TSpan s, TMathProcedure* Routine, TSpan* Left, TSpan* Right, bool RecordTried)
{
    const std::size_t open = Text(s).find('(');
    if (open == std::string_view::npos || open == 0) return false;
    const auto it = FParser.FunctionTwo.find(Text(s).substr(0, open));
    // The part must end with the call's closing bracket; arguments split at the first comma whose
    // sides both hold a form, so F(G(A,B),C) moves past the inner comma because G(A fails.
    if (it == FParser.FunctionTwo.end() || FText[s.E - 1] != ')') return false;
    const TSpan inside{s.B + static_cast<int>(open) + 1, s.E - 1};
    for (int p = inside.B; p < inside.E; ++p) {
        if (FText[p] != ',') continue;
        // A comma first or last in the argument list fails the whole call, not just that
        // candidate.
        if (p == inside.B || p == inside.E - 1) return false;
        const TSpan left{inside.B, p};
        const TSpan right{p + 1, inside.E};
        if (RecordTried) {
            FSplitTried = true;
            FTriedLeft = left;
            FTriedRight = right;
        }
        if (Has(left, fAny) && Has(right, fAny)) {
            *Routine = it->second;
            *Left = left;
            *Right = right;
            return true;
        }
    }
    return false;
}

// The main rule, in its order: constant, variable, negation, sum,
// difference, product, quotient, power, calls.
TParserCompiler::TClassified TParserCompiler::Classify(TSpan s)
{
    TClassified c;
    // Expand passes parts that already passed Has, so reaching either throw means this rule and
    // the checks disagree, not that the input is bad.
    if (s.Length() <= 0) throw EParserInternalError();
    if (ReadConstant(Text(s), c.Constant)) {
        c.Token = TToken::constant;
        return c;
    }
    if ((c.Cell = FindVariable(s)) != nullptr) {
        c.Token = TToken::variab;
        return c;
    }
    // Negation is tried before every operator, so -A^2 becomes -(A^2); -A+B is no negation, since
    // A+B is no permitted operand, and falls to the sum.
    if (IsNegation(s, &c.Operand1)) {
        c.Token = TToken::minus;
        return c;
    }
    static constexpr std::array<TToken, 4> kBinaryTokens{TToken::sum, TToken::diff, TToken::prod, TToken::divis};
    // The first rule that splits wins, giving sums and differences the lowest precedence: A+B*C
    // becomes A and B*C.
    for (std::size_t i = 0; i < kBinaryTokens.size(); ++i) {
        if (FindSplit(*kRules[i], s, &c.Operand1, &c.Operand2, false)) {
            c.Token = kBinaryTokens[i];
            return c;
        }
    }
    if (FindSplit(kPowRule, s, &c.Operand1, &c.Operand2, false)) {
        c.Token = TToken::realpower;
        ParserFloat exponent = 0.0;
        // Stripped so A^(2) is specialised like A^2.
        c.Operand2 = Strip(c.Operand2);
        if (ReadConstant(Text(c.Operand2), exponent)) {
            // An integral constant exponent picks a dedicated routine: 2, 3 and 4 multiply out,
            // others such as -1 or 5 use IntegerPower, while 2.5 or a non-constant exponent stays
            // RealPower.
            const ParserFloat k = std::trunc(exponent);
            if (k != exponent)
                c.Token = TToken::realpower;
            else if (k == 2.0)
                c.Token = TToken::square;
            else if (k == 3.0)
                c.Token = TToken::third;
            else if (k == 4.0)
                c.Token = TToken::fourth;
            else
                c.Token = TToken::integerpower;
        }
        return c;
    }
    // Calls match only when their bracket closes the part, so SIN(X)^2 was already taken as a
    // power above.
    if (IsCallOne(s, &c.Routine, &c.Operand1)) {
        c.Token = TToken::FuncOneVar;
        return c;
    }
    if (IsCallTwo(s, &c.Routine, &c.Operand1, &c.Operand2, false)) {
        c.Token = TToken::FuncTwoVar;
        return c;
    }
    throw EParserInternalError();
}

void TParserCompiler::ThrowSyntaxError(TSpan s)
{
    // Replays the searches of the term to name the last split it tried.
    FSplitTried = false;
    TSpan a, b;
    // Every search runs with recording on and later ones overwrite earlier records; for A+*B the
    // product split comes last, so the message shows A+ and B.
    for (const TOperatorRule* rule : kRules) FindSplit(*rule, s, &a, &b, true);
    TMathProcedure routine = nullptr;
    if (s.Length() > 0) IsCallTwo(s, &routine, &a, &b, true);
    std::string message = "Error parsing expression:\r";
    if (FSplitTried) {
        message += Text(FTriedLeft);
        message += '\r';
        message += Text(FTriedRight);
    } else {
        message += Text(s);
    }
    throw ESyntaxError(message);
}

void TParserCompiler::Expand(TermRecord& Node)
{
    // Recovers the span from the view's position, since every StartString views FText itself.
    const TSpan span{static_cast<int>(Node.StartString.data() - FText.data()),
                     static_cast<int>(Node.StartString.data() - FText.data() + Node.StartString.size())};
    const TClassified c = Classify(span);
    Node.Token = c.Token;
    // The operation this term feeds, found through the level and slot its parent claimed.
    TBuildOperation& parent = FBuild[static_cast<std::size_t>(FWork[Node.Position.Level][Node.Position.Slot])];
    TCellRef& target = Node.Position.Arg == 1 ? parent.Arg1 : parent.Arg2;

    // Constants and variables become operands of the parent directly and add no operation.
    if (c.Token == TToken::constant) {
        target.Owned = NewCell(c.Constant);
        return;
    }
    if (c.Token == TToken::variab) {
        target.External = c.Cell;
        return;
    }

    const int level = Node.Position.Level + 1;
    if (level > kMaxLevel) throw ETooManyNestings();
    // A new operation takes the next free slot on the level below its parent: with FCount[2] at 3,
    // the next operation at level 2 gets slot 4.
    const int slot = FCount[level] + 1;
    if (slot > kMaxSlots) throw EExpressionTooComplex();
    TBuildOperation op;
    op.Token = c.Token;
    op.Routine = c.Token == TToken::FuncOneVar || c.Token == TToken::FuncTwoVar ? c.Routine : RoutineOf(c.Token);
    op.Dest.Owned = NewCell(0.0);
    target = op.Dest;  // `parent` may move when FBuild grows
    FBuild.push_back(op);
    FWork[level][slot] = static_cast<int>(FBuild.size()) - 1;

    const bool oneArgument = IsOneArgument(c.Token);
    // A one-argument operation claims its slot before its operand is expanded; a two-argument one
    // claims it after the first operand and before the second.
    if (oneArgument) FCount[level] = slot;

    TermRecord first;
    // Stripping here keeps redundant brackets in operands from adding operations.
    first.StartString = Text(Strip(c.Operand1));
    first.Position = {level, slot, 1};
    first.Previous = &Node;
    Node.Next1 = &first;
    Node.LeftString = first.StartString;
    Expand(first);

    if (oneArgument) return;
    FCount[level] = slot;
    TermRecord second;
    second.StartString = Text(Strip(c.Operand2));
    second.Position = {level, slot, 2};
    second.Previous = &Node;
    Node.Next2 = &second;
    Node.RightString = second.StartString;
    Expand(second);
}

void TParserCompiler::Compile(std::vector<TParserOperation>& Operations, std::unique_ptr<ParserFloat[]>& Cells)
{
    // Redundant outer brackets go first, and the whole text is validated before anything is built.
    const TSpan root = Strip({0, FN});
    if (!Has(root, fAny)) ThrowSyntaxError(root);

    // Level 0 holds the record that collects the whole result.
    FBuild.push_back(TBuildOperation{});
    FWork[0][1] = 0;
    FCount[0] = 1;
    TermRecord top;
    top.StartString = Text(root);
    top.Position = {0, 1, 1};
    Expand(top);

    // Cells are copied into a fixed array only now, when their count is final, so the addresses
    // taken below stay valid.
    Cells = std::make_unique<ParserFloat[]>(FCellValues.size());
    for (std::size_t i = 0; i < FCellValues.size(); ++i) Cells[i] = FCellValues[i];
    const auto address = [&](const TCellRef& r) -> ParserFloat* {
        if (r.External != nullptr) return r.External;
        return r.Owned >= 0 ? &Cells[static_cast<std::size_t>(r.Owned)] : nullptr;
    };
    const auto append = [&](const TBuildOperation& b) {
        TParserOperation op;
        op.Arg1 = address(b.Arg1);
        op.Arg2 = IsOneArgument(b.Token) ? nullptr : address(b.Arg2);
        op.Dest = address(b.Dest);
        op.Operation = b.Routine;
        op.Token = b.Token;
        Operations.push_back(op);
    };

    // Operands always sit one level below their operation, so emitting deepest first computes each
    // operand before its reader; level 1 holds only the root operation, emitted last, whose Dest
    // is the result.
    int deepest = 0;
    for (int level = 1; level <= kMaxLevel; ++level) {
        if (FCount[level] > 0) deepest = level;
    }
    if (deepest == 0) {
        // A single constant or variable: the collecting record alone.
        TBuildOperation single = FBuild[0];
        single.Token = top.Token;
        single.Routine = &TCustomKParser::DoNothing;
        single.Dest = single.Arg1;
        append(single);
    } else {
        Operations.reserve(FBuild.size() - 1);
        for (int level = deepest; level >= 1; --level) {
            for (int slot = 1; slot <= FCount[level]; ++slot) {
                append(FBuild[static_cast<std::size_t>(FWork[level][slot])]);
            }
        }
    }
    // Linked only after the last push_back, since growth of the vector would move earlier entries.
    for (std::size_t i = 0; i + 1 < Operations.size(); ++i) Operations[i].NextOperation = &Operations[i + 1];
}

// ---------------------------------------------------------------------------

TCustomKParser::TCustomKParser() = default;
TCustomKParser::~TCustomKParser() = default;

bool TCustomKParser::ParseExpression(const std::string& AnExpression)
{
    // The previous list is dropped first, so a failed parse leaves no compiled expression; the
    // text is kept even then.
    FreeExpression();
    FExpression = AnExpression;
    // An empty text is not an error: false is returned with FParserError cleared.
    if (AnExpression.empty()) {
        FParserError = false;
        return false;
    }
    try {
        std::string text = UpperCase(AnExpression);
        // Only spaces are trimmed; a blank left inside, as in A + B, throws EExpressionHasBlanks,
        // and a text of spaces alone becomes empty and fails as a syntax error.
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) {
            text.clear();
        } else {
            text = text.substr(first, text.find_last_not_of(' ') - first + 1);
        }
        if (text.find(' ') != std::string::npos) throw EExpressionHasBlanks();
        std::ptrdiff_t depth = 0;
        // Only the net count is checked here; a surplus of '(' reports the missing ')' and a
        // surplus of ')' the missing '('.
        for (char c : text) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth > 0) throw EMissMatchingBracket("Missing brackets in expression (\")\")");
        if (depth < 0) throw EMissMatchingBracket("Missing brackets in expression (\"(\")");

        std::vector<TParserOperation> operations;
        std::unique_ptr<ParserFloat[]> cells;
        // Moving the vector keeps its buffer, so the NextOperation links set during compilation
        // stay valid.
        TParserCompiler(*this, std::move(text)).Compile(operations, cells);
        FOperations = std::move(operations);
        FCells = std::move(cells);
        // Evaluation starts at the first operation; the last, the root, writes the result cell.
        FStartOperationList = &FOperations.front();
        FResult = FOperations.back().Dest;
    } catch (const EMathParserError& e) {
        FreeExpression();
        FParserError = true;
        if (!FOnParserError) throw;
        FOnParserError(*this, e);
        return false;
    }
    FParserError = false;
    return true;
}

void TCustomKParser::FreeExpression()
{
    FStartOperationList = nullptr;
    FResult = nullptr;
    FOperations.clear();
    FCells.reset();
}

// Unlike FreeExpression, forgets the text as well.
void TCustomKParser::Discard()
{
    FreeExpression();
    FExpression.clear();
}

bool TCustomKParser::TryGetValue(ParserFloat& Result)
{
    // The flags are left clear after every call, so one test after the run
    // is enough. A flag found set may predate the call (raised by other
    // code): then clear and run once more to be sure.
    Result = GetValue();
    if (std::fetestexcept(kFaultExcepts) == 0) return std::isfinite(Result);
    std::feclearexcept(kFaultExcepts);
    Result = GetValue();
    const bool faulted = std::fetestexcept(kFaultExcepts) != 0;
    if (faulted) std::feclearexcept(kFaultExcepts);
    // Success needs both no fault flag and a finite result, so an infinity or NaN produced without
    // a flag still fails.
    return !faulted && std::isfinite(Result);
}

void TCustomKParser::ClearFaultFlags()
{
    std::feclearexcept(kFaultExcepts);
}

bool TCustomKParser::FaultFlagsRaised()
{
    return std::fetestexcept(kFaultExcepts) != 0;
}

ParserFloat* TCustomKParser::SetVariable(const std::string& VarName, ParserFloat Value)
{
    const std::string name = UpperCase(VarName);
    // An existing name only has its value replaced and keeps the same cell, so compiled operations
    // holding that address see the new value.
    if (const auto it = FVariables.find(name); it != FVariables.end()) {
        *it->second.Cell = Value;
        return it->second.Cell;
    }
    // The symbol entries can never pass IsIdentifier anyway; the test that matters is DIV or MOD
    // anywhere in the name, so MODE or DIVIDE are refused.
    static constexpr std::array<std::string_view, 7> kForbidden{"+", "-", "*", "/", "^", "DIV", "MOD"};
    bool valid = IsIdentifier(name);
    for (std::string_view f : kForbidden) {
        if (name.find(f) != std::string::npos) valid = false;
    }
    if (!valid) throw EBadName(name);
    TVariableCell entry;
    // The value lives in its own heap cell, so its address stays fixed while FVariables grows.
    entry.Owned = std::make_unique<ParserFloat>(Value);
    entry.Cell = entry.Owned.get();
    return FVariables.emplace(name, std::move(entry)).first->second.Cell;
}

ParserFloat TCustomKParser::GetVariable(const std::string& VarName) const
{
    const auto it = FVariables.find(UpperCase(VarName));
    // An unknown name reads as 0.0 rather than failing.
    return it == FVariables.end() ? 0.0 : *it->second.Cell;
}

void TCustomKParser::AddVarPointer(const std::string& VarName, ParserFloat* Variable)
{
    std::string name = UpperCase(VarName);
    // The caller keeps ownership of Variable, which must outlive its registration; a name already
    // present keeps its old cell, the new pointer is ignored, and no name check is made.
    if (FVariables.contains(name)) return;
    TVariableCell entry;
    entry.Cell = Variable;
    FVariables.emplace(std::move(name), std::move(entry));
}

bool TCustomKParser::VariableExists(const std::string& AVarName) const
{
    return FVariables.contains(UpperCase(AVarName));
}

void TCustomKParser::ClearVariable(const std::string& AVarName)
{
    // The list may read the cell: it goes first.
    Discard();
    FVariables.erase(UpperCase(AVarName));
}

void TCustomKParser::ClearVariables()
{
    Discard();
    FVariables.clear();
}

void TCustomKParser::AddFunctionOneParam(const std::string& AFunctionName, TMathProcedure Func)
{
    if (!IsIdentifier(AFunctionName)) throw EBadName(AFunctionName);
    // The name must be fresh within its table in any case: registering it twice throws EBadName.
    if (!FunctionOne.emplace(UpperCase(AFunctionName), Func).second) throw EBadName(AFunctionName);
}

void TCustomKParser::AddFunctionTwoParam(const std::string& AFunctionName, TMathProcedure Func)
{
    if (!IsIdentifier(AFunctionName)) throw EBadName(AFunctionName);
    if (!FunctionTwo.emplace(UpperCase(AFunctionName), Func).second) throw EBadName(AFunctionName);
}

void TCustomKParser::ClearFunctions()
{
    FunctionOne.clear();
    FunctionTwo.clear();
    Discard();
}

void TCustomKParser::ClearFunction(const std::string& AFunctionName)
{
    const std::string name = UpperCase(AFunctionName);
    // Discards the compiled list only when something was removed.
    if (FunctionOne.erase(name) != 0 || FunctionTwo.erase(name) != 0) Discard();
}

// ---------------------------------------------------------------------------
// Operation routines.

ParserFloat TCustomKParser::IntPowerValue(ParserFloat Base, ParserFloat Exponent)
{
    const ParserFloat t = std::trunc(Exponent);
    // The negated test also catches NaN, which fails both comparisons.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
        std::feraiseexcept(FE_INVALID);  // range error
        return std::numeric_limits<ParserFloat>::quiet_NaN();
    }
    // Held in 64 bits so negating -2147483648 cannot overflow.
    const auto n = static_cast<std::int64_t>(t);
    auto m = static_cast<std::uint64_t>(n < 0 ? -n : n);
    // Extended precision keeps a negative power whose positive counterpart
    // exceeds the double range from faulting as an overflow.
    long double result = 1.0L;
    long double x = Base;
    // Square-and-multiply: for exponent 5, binary 101, result takes x, x is squared twice, and the
    // top bit makes result x times x^4.
    while (m != 0) {
        if ((m & 1U) != 0) result *= x;
        m >>= 1U;
        if (m != 0) x *= x;
    }
    if (n < 0) result = 1.0L / result;
    return static_cast<ParserFloat>(result);
}

ParserFloat TCustomKParser::RealPowerValue(ParserFloat Base, ParserFloat Exponent)
{
    // Integral exponents go to the exact routine, so (-8)^3 gives -512 instead of an invalid
    // logarithm.
    if (Exponent == std::trunc(Exponent) && std::fabs(Exponent) <= 2147483647.0) return IntPowerValue(Base, Exponent);
    // A zero base gives 0 for every non-integral exponent, negative ones included.
    if (Base == 0.0) return 0.0;
    return std::exp(Exponent * std::log(Base));  // a negative base signals an invalid operation
}

// Run by the lone operation of a constant or variable text, whose Dest already is its Arg1.
void TCustomKParser::DoNothing(TParserOperation&) {}
void TCustomKParser::Negate(TParserOperation& o)
{
    *o.Dest = -*o.Arg1;
}

void TCustomKParser::Add(TParserOperation& o)
{
    *o.Dest = *o.Arg1 + *o.Arg2;
}

void TCustomKParser::Subtract(TParserOperation& o)
{
    *o.Dest = *o.Arg1 - *o.Arg2;
}

void TCustomKParser::Multiply(TParserOperation& o)
{
    *o.Dest = *o.Arg1 * *o.Arg2;
}

void TCustomKParser::Divide(TParserOperation& o)
{
    *o.Dest = *o.Arg1 / *o.Arg2;
}

// Both operands are truncated first: 7.9 and 3.2 give fmod(7, 3) = 1.
void TCustomKParser::Remainder(TParserOperation& o)
{
    *o.Dest = std::fmod(std::trunc(*o.Arg1), std::trunc(*o.Arg2));
}

// Both operands are truncated first: 7.9 and 2.5 become 7/2, truncated to 3.
void TCustomKParser::IntegerQuotient(TParserOperation& o)
{
    *o.Dest = std::trunc(std::trunc(*o.Arg1) / std::trunc(*o.Arg2));
}

void TCustomKParser::IntegerPower(TParserOperation& o)
{
    *o.Dest = IntPowerValue(*o.Arg1, *o.Arg2);
}

void TCustomKParser::RealPower(TParserOperation& o)
{
    *o.Dest = RealPowerValue(*o.Arg1, *o.Arg2);
}

void TCustomKParser::Square(TParserOperation& o)
{
    *o.Dest = *o.Arg1 * *o.Arg1;
}

void TCustomKParser::Third(TParserOperation& o)
{
    *o.Dest = *o.Arg1 * *o.Arg1 * *o.Arg1;
}

void TCustomKParser::Fourth(TParserOperation& o)
{
    // Squaring twice takes two multiplications instead of three.
    const ParserFloat s = *o.Arg1 * *o.Arg1;
    *o.Dest = s * s;
}

}  // namespace kelvix
