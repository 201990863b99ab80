#pragma once
// The expression parser: a formula text is compiled once into a flat list of
// operations over double cells, and the list is then run as often as needed
// (per data row, per fit evaluation). Variables are cells bound by name
// before compiling; the caller writes a cell and evaluates again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Errors.h"

namespace kelvix {

using ParserFloat = double;

enum class TToken : std::uint8_t {
    variab = 0,
    constant = 1,
    minus = 2,
    sum = 3,
    diff = 4,
    prod = 5,
    divis = 6,
    modulo = 7,
    IntDiv = 8,
    integerpower = 9,
    realpower = 10,
    square = 11,
    third = 12,
    fourth = 13,
    FuncOneVar = 14,
    FuncTwoVar = 15,
};

struct TParserOperation;

// An operation routine: reads *Arg1 (and *Arg2 for two arguments) and writes
// *Dest.
using TMathProcedure = void (*)(TParserOperation& AnOperation);

struct TParserOperation {
    ParserFloat* Arg1 = nullptr;
    ParserFloat* Arg2 = nullptr;  // unused by one-argument routines
    ParserFloat* Dest = nullptr;
    TParserOperation* NextOperation = nullptr;
    TMathProcedure Operation = nullptr;
    TToken Token = TToken::variab;
};

class EMathParserError : public Exception {
public:
    using Exception::Exception;
};

class ESyntaxError : public EMathParserError {
public:
    using EMathParserError::EMathParserError;
};

class EExpressionHasBlanks : public EMathParserError {
public:
    EExpressionHasBlanks() : EMathParserError("Expression has blanks") {}
    using EMathParserError::EMathParserError;
};

class EExpressionTooComplex : public EMathParserError {
public:
    EExpressionTooComplex() : EMathParserError("Expression is too complex") {}
    using EMathParserError::EMathParserError;
};

class ETooManyNestings : public EMathParserError {
public:
    ETooManyNestings() : EMathParserError("Expression contains too many nestings") {}
    using EMathParserError::EMathParserError;
};

class EMissMatchingBracket : public EMathParserError {
public:
    using EMathParserError::EMathParserError;
};

class EBadName : public EMathParserError {
public:
    using EMathParserError::EMathParserError;
};

class EParserInternalError : public EMathParserError {
public:
    EParserInternalError() : EMathParserError("TParser internal error") {}
    using EMathParserError::EMathParserError;
};

class TCustomKParser;
using TParserExceptionEvent = std::function<void(TCustomKParser& Sender, const EMathParserError& E)>;

class TCustomKParser {
public:
    // The floating-point exception flags that mark a faulted evaluation.
    static const int kFaultExcepts;

    TCustomKParser();
    virtual ~TCustomKParser();
    TCustomKParser(const TCustomKParser&) = delete;
    TCustomKParser& operator=(const TCustomKParser&) = delete;

    // Compiles; true on success. An empty text compiles to nothing (false).
    // Failures raise the EMathParserError family, or go to OnParserError
    // (then false) when a handler is set.
    bool ParseExpression(const std::string& AnExpression);
    void FreeExpression();

    // Runs the compiled list; 0 when nothing is compiled. Arithmetic faults
    // are not detected here; see TryGetValue.
    ParserFloat GetValue()
    {
        if (FOperations.empty()) return 0.0;
        for (TParserOperation& op : FOperations) RunOperation(op);
        return *FResult;
    }
    ParserFloat Value() { return GetValue(); }

    // GetValue that also tells whether the evaluation faulted: a division by
    // zero, an invalid operation (logarithm or root of a negative number, ...)
    // or an overflow was signalled, or the result is not finite. Result holds
    // the computed value either way.
    bool TryGetValue(ParserFloat& Result);
    // The same check for a block of evaluations: testing the flags after
    // every row keeps the processor from overlapping rows, which costs about
    // as much as the evaluation. Clear, run GetValue over the block, test
    // the flags once; when raised, rerun the block with TryGetValue to find
    // the row.
    static void ClearFaultFlags();
    static bool FaultFlagsRaised();

    // Variables. Names are upper-cased; look-ups ignore case.
    ParserFloat* SetVariable(const std::string& VarName, ParserFloat Value);
    void SetVar(const std::string& VarName, ParserFloat Value) { SetVariable(VarName, Value); }
    ParserFloat GetVariable(const std::string& VarName) const;
    ParserFloat Variable(const std::string& VarName) const { return GetVariable(VarName); }
    // Binds a cell of the caller; the cell must outlive the compiled list.
    void AddVarPointer(const std::string& VarName, ParserFloat* Variable);
    bool VariableExists(const std::string& AVarName) const;
    void ClearVariable(const std::string& AVarName);
    void ClearVariables();

    // Functions. Names must be identifiers; stored upper-cased.
    void AddFunctionOneParam(const std::string& AFunctionName, TMathProcedure Func);
    void AddFunctionTwoParam(const std::string& AFunctionName, TMathProcedure Func);
    void ClearFunctions();
    void ClearFunction(const std::string& AFunctionName);

    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& AnExpression) { ParseExpression(AnExpression); }
    bool ParserError() const { return FParserError; }
    const TParserOperation* LinkedOperationList() const { return FStartOperationList; }
    const TParserExceptionEvent& OnParserError() const { return FOnParserError; }
    void SetOnParserError(TParserExceptionEvent Handler) { FOnParserError = std::move(Handler); }

    // The routines of the compiled operation kinds, also usable as
    // registered functions.
    static void DoNothing(TParserOperation& AnOperation);
    static void Negate(TParserOperation& AnOperation);
    static void Add(TParserOperation& AnOperation);
    static void Subtract(TParserOperation& AnOperation);
    static void Multiply(TParserOperation& AnOperation);
    static void Divide(TParserOperation& AnOperation);
    static void Remainder(TParserOperation& AnOperation);
    static void IntegerQuotient(TParserOperation& AnOperation);
    static void IntegerPower(TParserOperation& AnOperation);
    static void RealPower(TParserOperation& AnOperation);
    static void Square(TParserOperation& AnOperation);
    static void Third(TParserOperation& AnOperation);
    static void Fourth(TParserOperation& AnOperation);

    static ParserFloat IntPowerValue(ParserFloat Base, ParserFloat Exponent);
    static ParserFloat RealPowerValue(ParserFloat Base, ParserFloat Exponent);

    // One step of a compiled list; the formula window re-runs a failed row
    // step by step to name what failed.
    static void RunOperation(TParserOperation& op)
    {
        switch (op.Token) {
            case TToken::variab:
            case TToken::constant:
                break;
            case TToken::minus:
                *op.Dest = -*op.Arg1;
                break;
            case TToken::sum:
                *op.Dest = *op.Arg1 + *op.Arg2;
                break;
            case TToken::diff:
                *op.Dest = *op.Arg1 - *op.Arg2;
                break;
            case TToken::prod:
                *op.Dest = *op.Arg1 * *op.Arg2;
                break;
            case TToken::divis:
                *op.Dest = *op.Arg1 / *op.Arg2;
                break;
            case TToken::square: {
                const ParserFloat a = *op.Arg1;
                *op.Dest = a * a;
                break;
            }
            default:
                op.Operation(op);
                break;
        }
    }

private:
    struct TVariableCell {
        ParserFloat* Cell = nullptr;
        std::unique_ptr<ParserFloat> Owned;  // set when the parser owns the cell
    };
    using TVariableList = std::map<std::string, TVariableCell, std::less<>>;
    using TFunctionList = std::map<std::string, TMathProcedure, std::less<>>;

    friend class TParserCompiler;


    void Discard();  // the compiled list and the expression text

    std::string FExpression;
    const bool FFixedNumberFormat = true;  // numbers in formulas ignore the user's locale
    bool FParserError = false;
    TVariableList FVariables;
    TParserOperation* FStartOperationList = nullptr;
    TParserExceptionEvent FOnParserError;
    TFunctionList FunctionOne;
    TFunctionList FunctionTwo;

    // The compiled list: operations in run order (linked through
    // NextOperation as well), and the constant and result cells they own.
    std::vector<TParserOperation> FOperations;
    std::unique_ptr<ParserFloat[]> FCells;
    ParserFloat* FResult = nullptr;
};

class TKParser : public TCustomKParser {
public:
    TKParser();
    // The text with every space removed.
    static std::string RemoveBlanks(std::string_view Text);
};

}  // namespace kelvix
