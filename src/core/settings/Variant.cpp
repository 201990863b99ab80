/*
 * Implements the variant's conversions to integer, double, boolean and text, the kind names, and
 * strict text-to-number helpers used by the settings code. A variant carries a kind code together
 * with an integer slot, a float slot and a text slot. Each accessor tests the kind in a fixed
 * order (empty, boolean, integer kinds, float kinds, text) and reads the matching slot. When
 * nothing fits, it raises EConvertError through CannotConvert, and out-of-range results go through
 * ThrowRangeError.
 */
#include "core/settings/Variant.h"

#include <cmath>
#include <limits>

#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"

namespace kelvix {

// Any code without a case yields an empty string.
std::string VarTypeName(TVarType Code)
{
    switch (Code) {
        case varSmallint:
            return "SmallInt";
        case varInteger:
            return "Integer";
        case varSingle:
            return "Single";
        case varDouble:
            return "Double";
        case varCurrency:
            return "Currency";
        case varDate:
            return "Date";
        case varOleStr:
            return "OleStr";
        case varDispatch:
            return "Dispatch";
        case varError:
            return "Error";
        case varBoolean:
            return "Boolean";
        case varUnknown:
            return "Unknown";
        case varShortInt:
            return "ShortInt";
        case varByte:
            return "Byte";
        case varWord:
            return "Word";
        case varLongWord:
            return "LongWord";
        case varInt64:
            return "Int64";
        case varUInt64:
            return "UInt64";
        case varString:
            return "Stringn";
        case varAny:
            return "Any";
        case varUString:
            return "UString";
        case varArray:
            return "Array";
        case varByRef:
            return "ByRef";
        default:
            return {};
    }
}

// The variant is built from text and then retagged as the 8-bit text kind, so AsString returns it
// unchanged while CannotConvert reports it as "String".
TVariant TVariant::AnsiString(std::string Value)
{
    TVariant v(std::move(Value));
    v.FType = varString;
    return v;
}

// Both numeric slots are filled so the accessors work whichever family the code falls in. The
// integer slot is set only when the value is finite and below 9.2e18 in magnitude, which keeps the
// cast inside int64; NaN or 1e19 leaves it 0.
TVariant TVariant::OfType(TVarType Code, double Value)
{
    TVariant v;
    v.FType = Code;
    v.FFloat = Value;
    v.FInt = std::isfinite(Value) && std::fabs(Value) < 9.2e18 ? static_cast<std::int64_t>(Value) : 0;
    return v;
}

bool TVariant::IsIntegerKind() const
{
    return FType == varSmallint || FType == varInteger || (FType >= varShortInt && FType <= varUInt64);
}

bool TVariant::IsFloatKind() const
{
    return FType == varSingle || FType == varDouble || FType == varCurrency || FType == varDate;
}

// Always throws, which is why every accessor can end with a call to it. The source is named
// "String", "UnicodeString" or "Variant".
void TVariant::CannotConvert(const char* Target) const
{
    const char* from = FType == varString ? "String" : FType == varUString ? "UnicodeString" : "Variant";
    throw EConvertError(std::string("Could not convert variant of type (") + from + ") into type (" + Target + ")");
}

// Boolean true converts to -1. For floats, 2.5 gives 2 and 3.5 gives 4. A NaN fails the negated
// range test and raises the range error.
std::int32_t TVariant::AsInteger() const
{
    if (FType == varEmpty) return 0;
    if (FType == varBoolean) return FInt != 0 ? -1 : 0;
    if (IsIntegerKind()) {
        if (FInt < std::numeric_limits<std::int32_t>::min() || FInt > std::numeric_limits<std::int32_t>::max()) ThrowRangeError();
        return static_cast<std::int32_t>(FInt);
    }
    if (IsFloatKind()) {
        // Half-way values round to even, as the variant conversion does.
        const double r = std::nearbyint(FFloat);
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) ThrowRangeError();
        return static_cast<std::int32_t>(r);
    }
    if (IsTextKind()) {
        std::int32_t v = 0;
        // Text that does not parse as an integer falls through to CannotConvert.
        if (TryStrToInt(FText, v)) return v;
    }
    CannotConvert("Integer");
}

// Text is parsed with the user's decimal separator, so "1,5" reads as 1.5 only where the separator
// is a comma.
double TVariant::AsDouble() const
{
    if (FType == varEmpty) return 0.0;
    if (FType == varBoolean) return FInt != 0 ? -1.0 : 0.0;
    if (IsIntegerKind()) return static_cast<double>(FInt);
    if (IsFloatKind()) return FFloat;
    if (IsTextKind()) {
        double v = 0.0;
        if (TryStrToFloat(FText, v, UserLocale().DecimalSeparator())) return v;
    }
    CannotConvert("Double");
}

// Text accepts "True" or "False" in any case, then any number. "0" gives false and "2" gives true;
// anything else cannot convert.
bool TVariant::AsBoolean() const
{
    if (FType == varEmpty) return false;
    if (FType == varBoolean || IsIntegerKind()) return FInt != 0;
    if (IsFloatKind()) return FFloat != 0.0;
    if (IsTextKind()) {
        if (SameText(FText, "True")) return true;
        if (SameText(FText, "False")) return false;
        double v = 0.0;
        if (TryStrToFloat(FText, v, UserLocale().DecimalSeparator())) return v != 0.0;
    }
    CannotConvert("Boolean");
}

// A null variant gives an empty string rather than an error, like an empty one does.
std::string TVariant::AsString() const
{
    if (FType == varEmpty || FType == varNull) return {};
    if (FType == varBoolean) return FInt != 0 ? "True" : "False";
    if (IsIntegerKind()) return std::to_string(FInt);
    if (IsFloatKind()) return FloatToStr(FFloat);
    if (IsTextKind()) return FText;
    CannotConvert("String");
}

std::int32_t StrToIntStrict(const std::string& Text)
{
    std::int32_t v = 0;
    if (!TryStrToInt(Text, v)) throw EConvertError("'" + Text + "' is not a valid integer value");
    return v;
}

double StrToFloatLocale(const std::string& Text)
{
    double v = 0.0;
    if (!TryStrToFloat(Text, v, UserLocale().DecimalSeparator())) throw EConvertError("'" + Text + "' is not a valid floating point value");
    return v;
}

// Unlike AsBoolean, the text is trimmed first, so " true " is accepted. The error message quotes
// the untrimmed text.
bool StrToBoolStrict(const std::string& Text)
{
    const std::string t = TrimText(Text);
    if (SameText(t, "True")) return true;
    if (SameText(t, "False")) return false;
    double v = 0.0;
    if (TryStrToFloat(t, v, UserLocale().DecimalSeparator())) return v != 0.0;
    throw EConvertError("'" + Text + "' is not a valid boolean value");
}

void ThrowRangeError()
{
    throw ERangeError("Range check error");
}

}  // namespace kelvix
