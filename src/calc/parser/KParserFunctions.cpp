// The built-in functions of TKParser. They follow their defining formulas
// literally (ARCSIN, ARCCOS, SINH, COSH, ...), including where that differs
// from the library function, so that results and faults stay the same.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "calc/parser/KParser.h"

namespace kelvix {

namespace {

constexpr ParserFloat kPi = std::numbers::pi;

// Uniform in [0, 1): the top 53 bits of a 64-bit draw.
ParserFloat RandomUnit()
{
    // Each thread gets its own generator, seeded once from std::random_device on that thread's
    // first draw, so threads never share generator state.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The largest draw gives (2^53 - 1) * 2^-53, just below 1, so 1 itself is never returned.
    return static_cast<ParserFloat>(generator() >> 11U) * 0x1.0p-53;
}

void FnSin(TParserOperation& o)
{
    *o.Dest = std::sin(*o.Arg1);
}

void FnCos(TParserOperation& o)
{
    *o.Dest = std::cos(*o.Arg1);
}

void FnTan(TParserOperation& o)
{
    *o.Dest = std::tan(*o.Arg1);
}

// At 0, tan gives 0 and the result is +infinity with a division-by-zero signal.
void FnCotan(TParserOperation& o)
{
    *o.Dest = 1.0 / std::tan(*o.Arg1);
}

void FnSinh(TParserOperation& o)
{
    *o.Dest = (std::exp(*o.Arg1) - std::exp(-*o.Arg1)) / 2.0;
}

void FnCosh(TParserOperation& o)
{
    *o.Dest = (std::exp(*o.Arg1) + std::exp(-*o.Arg1)) / 2.0;
}

void FnArcTan(TParserOperation& o)
{
    *o.Dest = std::atan(*o.Arg1);
}

void FnArcSin(TParserOperation& o)
{
    // The x == 1 case avoids dividing by sqrt(0); at x = -1 the division does happen and gives
    // -infinity, and atan of that is -pi/2; for |x| > 1 the sqrt is NaN.
    const ParserFloat x = *o.Arg1;
    *o.Dest = x == 1.0 ? kPi / 2.0 : std::atan(x / std::sqrt(1.0 - x * x));
}

void FnArcCos(TParserOperation& o)
{
    // The x == 0 case avoids dividing by zero; for negative x the quotient is negative, so atan
    // gives a value in (-pi/2, 0), e.g. x = -0.5 gives about -1.047.
    const ParserFloat x = *o.Arg1;
    *o.Dest = x == 0.0 ? kPi / 2.0 : std::atan(std::sqrt(1.0 - x * x) / x);
}

void FnExp(TParserOperation& o)
{
    *o.Dest = std::exp(*o.Arg1);
}

void FnLn(TParserOperation& o)
{
    *o.Dest = std::log(*o.Arg1);
}

void FnLog10(TParserOperation& o)
{
    *o.Dest = std::log10(*o.Arg1);
}

void FnLog2(TParserOperation& o)
{
    *o.Dest = std::log2(*o.Arg1);
}

void FnSqr(TParserOperation& o)
{
    *o.Dest = *o.Arg1 * *o.Arg1;
}

void FnSqrt(TParserOperation& o)
{
    *o.Dest = std::sqrt(*o.Arg1);
}

void FnAbs(TParserOperation& o)
{
    *o.Dest = std::fabs(*o.Arg1);
}

void FnTrunc(TParserOperation& o)
{
    *o.Dest = std::trunc(*o.Arg1);
}

void FnCeil(TParserOperation& o)
{
    // Rounds up by stepping away from the truncated value only when a positive fraction remains:
    // 2.5 gives 3, -2.5 gives -2 and 4 gives 4.
    const ParserFloat x = *o.Arg1;
    const ParserFloat i = std::trunc(x);
    *o.Dest = x - i > 0.0 ? i + 1.0 : i;
}

void FnFloor(TParserOperation& o)
{
    // Steps down only for a negative fraction: -2.5 truncates to -2 and gives -3, while 2.5 gives
    // 2; a NaN makes the test false and gives NaN.
    const ParserFloat x = *o.Arg1;
    const ParserFloat i = std::trunc(x);
    *o.Dest = x - i >= 0.0 ? i : i - 1.0;
}

void FnHeav(TParserOperation& o)
{
    *o.Dest = *o.Arg1 >= 0.0 ? 1.0 : 0.0;
}

void FnSign(TParserOperation& o)
{
    // NaN fails both comparisons and gives 0, as does -0.0.
    const ParserFloat x = *o.Arg1;
    *o.Dest = x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
}

// Despite the name, the result is 1 for any nonzero input, NaN included, and 0 only for zero.
void FnZero(TParserOperation& o)
{
    *o.Dest = *o.Arg1 != 0.0 ? 1.0 : 0.0;
}

void FnPh(TParserOperation& o)
{
    // y minus its nearest integer lies in [-0.5, 0.5], so the result lies in [-pi, pi].
    const ParserFloat y = *o.Arg1 / 0.6366197723675813431;
    *o.Dest = (y - std::nearbyint(y)) * 2.0 * kPi;  // default rounding: ties to even
}

// Scales a uniform [0, 1) draw by the argument, so a negative argument gives values in (Arg1, 0].
void FnRnd(TParserOperation& o)
{
    *o.Dest = RandomUnit() * *o.Arg1;
}

void FnRandom(TParserOperation& o)
{
    *o.Dest = RandomUnit();
}

// With x < 0, pi is added to the principal arctangent, so results span (-pi/2, 3pi/2); x = 0 gives
// pi/2 only for y > 0 and -pi/2 otherwise, including y = 0.
void FnArg(TParserOperation& o)
{
    const ParserFloat x = *o.Arg1;
    const ParserFloat y = *o.Arg2;
    if (x < 0.0)
        *o.Dest = std::atan(y / x) + kPi;
    else if (x > 0.0)
        *o.Dest = std::atan(y / x);
    else
        *o.Dest = y > 0.0 ? kPi / 2.0 : -kPi / 2.0;
}

// If either argument is NaN, the comparison fails and *Arg2 is returned.
void FnMax(TParserOperation& o)
{
    *o.Dest = *o.Arg1 >= *o.Arg2 ? *o.Arg1 : *o.Arg2;
}

// If either argument is NaN, the comparison fails and *Arg1 is returned.
void FnMin(TParserOperation& o)
{
    *o.Dest = *o.Arg1 >= *o.Arg2 ? *o.Arg2 : *o.Arg1;
}

// *Arg1 is the base: Arg1 = 2 and Arg2 = 8 give ln 8 / ln 2 = 3; a base of 1 divides by zero.
void FnLogN(TParserOperation& o)
{
    *o.Dest = std::log(*o.Arg2) / std::log(*o.Arg1);
}

}  // namespace

TKParser::TKParser()
{
    // Twenty-five one-argument and six two-argument functions are registered from these tables;
    // POWER and INTPOWER reuse the parser's own power routines.
    static constexpr struct {
        const char* Name;
        TMathProcedure Func;
    } kOne[] = {
        {"SIN", &FnSin},   {"COS", &FnCos},       {"TAN", &FnTan},       {"COTAN", &FnCotan},   {"SINH", &FnSinh},
        {"COSH", &FnCosh}, {"ARCTAN", &FnArcTan}, {"ARCSIN", &FnArcSin}, {"ARCCOS", &FnArcCos}, {"EXP", &FnExp},
        {"LN", &FnLn},     {"LOG10", &FnLog10},   {"LOG2", &FnLog2},     {"SQR", &FnSqr},       {"SQRT", &FnSqrt},
        {"ABS", &FnAbs},   {"TRUNC", &FnTrunc},   {"CEIL", &FnCeil},     {"FLOOR", &FnFloor},   {"HEAV", &FnHeav},
        {"SIGN", &FnSign}, {"ZERO", &FnZero},     {"PH", &FnPh},         {"RND", &FnRnd},       {"RANDOM", &FnRandom},
    };
    static constexpr struct {
        const char* Name;
        TMathProcedure Func;
    } kTwo[] = {
        {"ARG", &FnArg},
        {"MAX", &FnMax},
        {"MIN", &FnMin},
        {"POWER", &TCustomKParser::RealPower},
        {"INTPOWER", &TCustomKParser::IntegerPower},
        {"LOGN", &FnLogN},
    };
    for (const auto& f : kOne) AddFunctionOneParam(f.Name, f.Func);
    for (const auto& f : kTwo) AddFunctionTwoParam(f.Name, f.Func);
}

std::string TKParser::RemoveBlanks(std::string_view Text)
{
    std::string s;
    s.reserve(Text.size());
    // Only the space character is removed; tabs and other whitespace stay, so "a b" becomes "ab".
    for (char c : Text) {
        if (c != ' ') s += c;
    }
    return s;
}

}  // namespace kelvix
