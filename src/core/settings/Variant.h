#pragma once
// The typed default value of a settings binding. Its type code decides how
// the bound variable is read, written and shown; the codes are those of the
// variant values the settings files were designed around.

#include <cstdint>
#include <string>

#include "core/base/Errors.h"

namespace kelvix {

// A value could not be converted, or a binding has a kind the stores
// cannot handle.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

using TVarType = std::uint16_t;

inline constexpr TVarType varEmpty = 0;
inline constexpr TVarType varNull = 1;
inline constexpr TVarType varSmallint = 2;
inline constexpr TVarType varInteger = 3;
inline constexpr TVarType varSingle = 4;
inline constexpr TVarType varDouble = 5;
inline constexpr TVarType varCurrency = 6;
inline constexpr TVarType varDate = 7;
inline constexpr TVarType varOleStr = 8;
inline constexpr TVarType varDispatch = 9;
inline constexpr TVarType varError = 10;
inline constexpr TVarType varBoolean = 11;
inline constexpr TVarType varVariant = 12;
inline constexpr TVarType varUnknown = 13;
inline constexpr TVarType varShortInt = 16;
inline constexpr TVarType varByte = 17;
inline constexpr TVarType varWord = 18;
inline constexpr TVarType varLongWord = 19;
inline constexpr TVarType varInt64 = 20;
inline constexpr TVarType varUInt64 = 21;
inline constexpr TVarType varString = 256;  // 8-bit text in the system code page
inline constexpr TVarType varAny = 257;
inline constexpr TVarType varUString = 258;  // the program's own strings
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// The name of a type code as the settings editor shows it; empty for codes
// without a name.
std::string VarTypeName(TVarType Code);

class TVariant {
public:
    TVariant() = default;  // varEmpty
    TVariant(std::int16_t Value) : FType(varSmallint), FInt(Value) {}
    TVariant(std::int32_t Value) : FType(varInteger), FInt(Value) {}
    TVariant(float Value) : FType(varSingle), FFloat(Value) {}
    TVariant(double Value) : FType(varDouble), FFloat(Value) {}
    TVariant(bool Value) : FType(varBoolean), FInt(Value ? 1 : 0) {}
    TVariant(std::uint8_t Value) : FType(varByte), FInt(Value) {}
    TVariant(std::uint16_t Value) : FType(varWord), FInt(Value) {}
    TVariant(const char* Value) : FType(varUString), FText(Value) {}
    TVariant(std::string Value) : FType(varUString), FText(std::move(Value)) {}

    // An 8-bit text (code 256).
    static TVariant AnsiString(std::string Value);
    // A value of any other code (currency, date, 64-bit integers, ...),
    // kept as a number; the stores reject these kinds.
    static TVariant OfType(TVarType Code, double Value);

    TVarType VarType() const { return FType; }
    bool IsIntegerKind() const;
    bool IsFloatKind() const;
    bool IsTextKind() const { return FType == varString || FType == varUString || FType == varOleStr; }

    // Conversions as a variant makes them; a text that does not convert
    // raises EConvertError. A true boolean is -1 as an integer.
    std::int32_t AsInteger() const;
    double AsDouble() const;
    bool AsBoolean() const;
    // Integers in decimal, floats in the user's locale, booleans
    // "True"/"False", texts as they are.
    std::string AsString() const;

private:
    [[noreturn]] void CannotConvert(const char* Target) const;

    TVarType FType = varEmpty;
    std::int64_t FInt = 0;
    double FFloat = 0.0;
    std::string FText;
};

// Strict conversions of texts given to a binding by the user or an editor.
// "'<text>' is not a valid integer value" / "... floating point value" /
// "... boolean value".
std::int32_t StrToIntStrict(const std::string& Text);
double StrToFloatLocale(const std::string& Text);
// "True"/"False" without regard to case, or a number (true when non-zero).
bool StrToBoolStrict(const std::string& Text);

// "Range check error": a value that does not fit its variable.
[[noreturn]] void ThrowRangeError();

}  // namespace kelvix
