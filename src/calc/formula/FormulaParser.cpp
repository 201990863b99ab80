/*
 * Compiles a column formula with TKParser and evaluates it over document rows. ParseFormula must
 * come first: it checks the result column, collects the column references, binds each distinct
 * parser variable to its column and compiles the expression. Only then does it set FDataColumns,
 * which the other methods assert. GetRowResult, TryGetRowResult and ComputeRows load the variable
 * cells from a row and evaluate. ComputeRows reads the value arrays directly and tests the
 * floating point flags once per block. FaultReason replays one row step by step to name what went
 * wrong.
 */
#include "calc/formula/FormulaParser.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"

namespace kelvix {

namespace {

std::string UpperCase(std::string Text)
{
    for (char& c : Text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return Text;
}

// ASCII digits only, independent of locale.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number text read as strictly as the result column demands.
std::int32_t StrictInteger(const std::string& Text)
{
    // An empty number, as in a result part of just "C", fails here too.
    std::int32_t value = 0;
    if (Text.empty() || !TryStrToInt(Text, value)) throw Exception("'" + Text + "' is not a valid integer value");
    return value;
}

// Rows per fault check in ComputeRows: large enough that the check costs
// nothing, small enough that the buffered results stay in the first-level
// cache.
constexpr std::int32_t kBlockRows = 256;

// A registered function told apart by what it makes of known arguments:
// the parser keeps no name with a compiled step.
double Probe(const TParserOperation& op, double a, double b)
{
    // The step is copied, pointed at local cells and cut from its chain, so running it touches
    // neither the compiled list nor the next step.
    double x = a;
    double y = b;
    double r = 0;
    TParserOperation probe = op;
    probe.Arg1 = &x;
    probe.Arg2 = &y;
    probe.Dest = &r;
    probe.NextOperation = nullptr;
    TCustomKParser::RunOperation(probe);
    return r;
}

bool Near(double a, double b)
{
    // The tolerance is relative to b, so with b = 0 only an exact 0 matches.
    return std::fabs(a - b) <= 1e-12 * std::fabs(b);
}

std::string LogarithmOf(double x)
{
    // Only called for x <= 0, so a nonzero x is negative.
    return x == 0 ? "a logarithm of zero" : "a logarithm of a negative number";
}

// Why one step faulted, given its operands and the flags it raised.
std::string StepFault(const TParserOperation& op, double a, double b, int flags)
{
    // The token decides which operands to blame. A case with nothing specific to say falls through
    // to the flag tests at the end, so a step that raised no flag and only left a non-finite value
    // is reported as an overflow.
    const bool divByZero = (flags & FE_DIVBYZERO) != 0;
    const bool invalid = (flags & FE_INVALID) != 0;
    switch (op.Token) {
        case TToken::divis:
        case TToken::modulo:
        case TToken::IntDiv:
            if (b == 0) return "a division by zero";
            break;
        case TToken::realpower:
            // Example: (-8)^0.5 raises the invalid flag and gets the root message. 0^-1 is caught
            // from its operands alone.
            if (a < 0 && invalid) return "a root of a negative number (a negative number to a fractional power)";
            if (a == 0 && b < 0) return "a division by zero (zero to a negative power)";
            break;
        case TToken::integerpower:
            if (a == 0 && divByZero) return "a division by zero (zero to a negative power)";
            break;
        case TToken::FuncOneVar:
            if (a <= 0) {
                // Probing with 9 separates a logarithm (ln, log10 or log2 of 9) from a square root
                // (3). The root of 0 is valid, hence the extra a < 0 test.
                const double p = Probe(op, 9, 0);
                if (Near(p, std::log(9.0)) || Near(p, std::log10(9.0)) || Near(p, std::log2(9.0))) return LogarithmOf(a);
                if (Near(p, 3) && a < 0) return "a root of a negative number";
            }
            if (invalid) return "a function of a value outside its domain";
            break;
        case TToken::FuncTwoVar:
            // log base 3 of 9 is 2, so a step that returns 2 for (3, 9) takes its base first.
            if (Near(Probe(op, 3, 9), 2)) {  // LOGN(base, value)
                if (b <= 0) return LogarithmOf(b);
                if (a <= 0) return LogarithmOf(a) + " (the base)";
                if (a == 1) return "a division by zero (a logarithm to base 1)";
            }
            if (invalid) return "a function of a value outside its domain";
            break;
        default:
            break;
    }
    if (divByZero) return "a division by zero";
    if (invalid) return "an invalid floating point operation";
    return "an overflow (a result too large for a number)";
}

}  // namespace

TFormulaParser::TFormulaParser() : FParser(std::make_unique<TKParser>()) {}

TFormulaParser::~TFormulaParser() = default;

void TFormulaParser::ParseFormula(TDataColumns& DataColumns, const std::string& Formula, std::int32_t& ResultColumn)
{
    // Everything from an earlier formula is cleared first. FDataColumns stays null until the whole
    // parse succeeds, so after a failed parse the row methods' asserts fire instead of using
    // half-prepared state.
    FDataColumns = nullptr;
    FInColumns.clear();
    FBindings.clear();
    FParser->FreeExpression();

    // "c3 = c1 * 2" is searched as "C3=C1*2".
    const std::string text = UpperCase(TKParser::RemoveBlanks(Formula));
    const std::size_t equal = text.find('=');
    if (equal == std::string::npos) throw ESyntaxError("Equal sign is missing.");
    const std::string resultPart = text.substr(0, equal);
    const std::string expression = text.substr(equal + 1);

    // The number is read from the second character on, so "C3" gives "3".
    if (resultPart.find('C') == std::string::npos) throw ESyntaxError("C" + resultPart + " is not a valid result column.");
    const std::string numberText = resultPart.substr(1);
    const std::int32_t result = StrictInteger(numberText);
    // Column numbers start at 1; a 0 or a negative number names no column
    // and would only fail later, on the first row.
    if (result < 1) throw ESyntaxError("C" + numberText + " is not a valid result column.");
    if (result > DataColumns.ColCount()) {
        throw ESyntaxError("C" + numberText + " is not a valid result column. Columns are added with Data, Add Columns.");
    }

    // Every "C" directly followed by digits is a column reference; the "C"
    // of a function name is followed by a letter.
    for (std::size_t p = expression.find('C'); p != std::string::npos; p = expression.find('C', p)) {
        // p now points behind the C. When no digit follows, as in COS, the search resumes behind
        // that C. Example: "C1*COS(C12)" yields C1 and C12.
        ++p;
        std::size_t q = p;
        while (q < expression.size() && IsDigit(expression[q])) ++q;
        if (q == p) continue;
        const std::string digits = expression.substr(p, q - p);
        std::int32_t col = 0;
        if (!TryStrToInt(digits, col) || col < 1 || col > DataColumns.ColCount()) {
            throw ESyntaxError("C" + digits + " is not a valid column.");
        }
        // A repeated reference, as in C1+C1, adds one entry per occurrence.
        FInColumns.push_back({DataColumns.GetColumnByIndex(col), "C" + digits, nullptr});
        p = q;
    }

    FParser->ClearVariables();
    for (TInColumn& in : FInColumns) {
        // References with the same name share one cell, so the any_of test keeps one binding per
        // cell: C1+C1 gives two entries but one binding.
        in.ValuePointer = FParser->SetVariable(in.Name, 0.0);
        const bool known = std::any_of(FBindings.begin(), FBindings.end(), [&](const TBinding& b) { return b.Cell == in.ValuePointer; });
        if (!known) FBindings.push_back({in.DataColumn, in.ValuePointer});
    }
    // An empty expression would compile to nothing and evaluate to 0 on
    // every row: refuse it as the parser refuses an empty term.
    if (expression.empty()) throw ESyntaxError("Error parsing expression:\r");
    FParser->ParseExpression(expression);

    // Set only after every check and the compilation have passed.
    FDataColumns = &DataColumns;
    ResultColumn = result;
}

bool TFormulaParser::RowHaveValues(std::int32_t Row) const
{
    KX_ASSERT(FDataColumns != nullptr, "No formula prepared");
    // A masked row is refused before any column is looked at.
    if (FDataColumns->GetMasked(Row)) return false;
    return std::all_of(FInColumns.begin(), FInColumns.end(), [Row](const TInColumn& in) { return in.DataColumn->GetHasValue(Row); });
}

bool TFormulaParser::TryGetRowResult(std::int32_t Row, double& Result)
{
    KX_ASSERT(FDataColumns != nullptr, "No formula prepared");
    for (const TInColumn& in : FInColumns) *in.ValuePointer = in.DataColumn->GetValueAsDouble(Row);
    return FParser->TryGetValue(Result);
}

double TFormulaParser::GetRowResult(std::int32_t Row)
{
    KX_ASSERT(FDataColumns != nullptr, "No formula prepared");
    for (const TInColumn& in : FInColumns) *in.ValuePointer = in.DataColumn->GetValueAsDouble(Row);
    // The flags are cleared before and after the evaluation so that no flag leaks between rows.
    // Division by zero is tested first, so a row raising several flags reports that one. A NaN or
    // infinite value with no flag still fails.
    std::feclearexcept(TCustomKParser::kFaultExcepts);
    const double value = FParser->GetValue();
    const int flags = std::fetestexcept(TCustomKParser::kFaultExcepts);
    std::feclearexcept(TCustomKParser::kFaultExcepts);
    if ((flags & FE_DIVBYZERO) != 0) throw EFormulaArithmeticError("Floating point division by zero");
    if ((flags & FE_INVALID) != 0 || std::isnan(value)) throw EFormulaArithmeticError("Invalid floating point operation");
    if ((flags & FE_OVERFLOW) != 0 || std::isinf(value)) throw EFormulaArithmeticError("Floating point overflow");
    return value;
}

std::string TFormulaParser::FaultReason(std::int32_t Row)
{
    KX_ASSERT(FDataColumns != nullptr, "No formula prepared");
    for (const TInColumn& in : FInColumns) {
        *in.ValuePointer = in.DataColumn->GetValueAsDouble(Row);
        // A non-finite input is blamed on its column before any step runs.
        if (!std::isfinite(*in.ValuePointer)) return "an infinite value in " + in.Name;
    }
    // The compiled list step by step: the first step that raises a flag or
    // leaves a number that is not finite is the one to name.
    std::string reason;
    for (const TParserOperation* p = FParser->LinkedOperationList(); p != nullptr; p = p->NextOperation) {
        // a and b are read before the step runs, so they are the operands it saw even if it writes
        // over one. The copy writes through Dest into the parser's cells, so later steps see
        // earlier results as in a normal evaluation.
        TParserOperation op = *p;
        const double a = op.Arg1 != nullptr ? *op.Arg1 : 0.0;
        const double b = op.Arg2 != nullptr && op.Token != TToken::FuncOneVar ? *op.Arg2 : 0.0;
        std::feclearexcept(TCustomKParser::kFaultExcepts);
        TCustomKParser::RunOperation(op);
        const int flags = std::fetestexcept(TCustomKParser::kFaultExcepts);
        // A step without Dest counts as finite; only a raised flag can mark it.
        const bool finite = op.Dest == nullptr || std::isfinite(*op.Dest);
        if (flags != 0 || !finite) {
            reason = StepFault(op, a, b, flags);
            break;
        }
    }
    // Leaves the flags clear for the next evaluation.
    std::feclearexcept(TCustomKParser::kFaultExcepts);
    return reason;
}

TFormulaRowsResult TFormulaParser::ComputeRows(std::int32_t ResultColumn, std::int32_t FirstRow, std::int32_t LastRow)
{
    KX_ASSERT(FDataColumns != nullptr, "No formula prepared");
    TFormulaRowsResult result;
    // StopRow starts behind the range, so a clean run reports LastRow+1. Example: FirstRow 5,
    // LastRow 4 returns at once with StopRow 5 and no rows computed.
    result.StopRow = LastRow + 1;
    if (LastRow < FirstRow) return result;
    KX_ASSERT(FirstRow >= 1 && LastRow <= FDataColumns->RowCount(), "Formula rows outside the document");

    TDataColumn& resultColumn = *FDataColumns->GetColumnByIndex(ResultColumn);
    double* const target = resultColumn.ValuesAsDouble().data();
    const std::uint8_t* const tags = FDataColumns->RowAttributes().data();
    // The cells are written straight from the value arrays: no range
    // checks, no calls per value.
    std::vector<const double*> sources;
    std::vector<double*> cells;
    for (const TBinding& b : FBindings) {
        sources.push_back(b.Column->ValuesAsDouble().data());
        cells.push_back(b.Cell);
    }
    const std::size_t bindings = sources.size();
    TKParser& parser = *FParser;

    // Results are buffered per block and written only when the whole block ran without a fault, so
    // a faulting block writes nothing in the first pass.
    std::array<double, kBlockRows> values{};
    std::array<std::int32_t, kBlockRows> rows{};
    std::int32_t start = FirstRow;
    while (true) {
        // With FirstRow 1 and LastRow 600 the blocks are 1..256, 257..512 and 513..600. start+255
        // is only computed when it cannot pass LastRow, so it cannot overflow.
        const std::int32_t end = LastRow - start < kBlockRows ? LastRow : start + (kBlockRows - 1);
        std::size_t n = 0;
        bool finite = true;
        TCustomKParser::ClearFaultFlags();
        for (std::int32_t r = start; r <= end; ++r) {
            const auto row = static_cast<std::size_t>(r);
            // The same test as RowHaveValues, done on the raw arrays. A skipped row keeps its old
            // result cell.
            if ((tags[row] & kRowTagMasked) != 0) continue;
            bool have = true;
            for (std::size_t k = 0; k < bindings; ++k) {
                const double v = sources[k][row];
                if (IsEmptyValue(v)) {
                    have = false;
                    break;
                }
                *cells[k] = v;
            }
            if (!have) continue;
            const double v = parser.GetValue();
            finite &= std::isfinite(v);
            rows[n] = r;
            values[n] = v;
            ++n;
        }
        // A non-finite result with no flag raised still sends the block to the one-row-at-a-time
        // pass.
        if (finite && !TCustomKParser::FaultFlagsRaised()) {
            for (std::size_t i = 0; i < n; ++i) target[rows[i]] = values[i];
            result.ComputedRows += static_cast<std::int32_t>(n);
        } else {
            // Find the faulting row: the block once more, one row at a time.
            TCustomKParser::ClearFaultFlags();
            // Only the rows kept in the first pass are retried. Rows before the faulting one are
            // written and counted; the faulting row and every later row of the range keep their
            // cells.
            for (std::size_t i = 0; i < n; ++i) {
                const auto row = static_cast<std::size_t>(rows[i]);
                for (std::size_t k = 0; k < bindings; ++k) *cells[k] = sources[k][row];
                double v = 0;
                if (!parser.TryGetValue(v)) {
                    result.StopRow = rows[i];
                    result.Faulted = true;
                    break;
                }
                target[row] = v;
                ++result.ComputedRows;
            }
            TCustomKParser::ClearFaultFlags();
            // If the slow pass finds no faulting row, the run continues with the next block.
            if (result.Faulted) break;
        }
        if (end == LastRow) break;
        start = end + 1;
    }
    // The column is marked changed only when at least one cell was written.
    if (result.ComputedRows > 0) resultColumn.MarkChanged();
    return result;
}

}  // namespace kelvix
