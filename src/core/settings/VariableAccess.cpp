/*
 * Converts a bound variable, given as an untyped address plus a kind code, to and from a sectioned
 * store and to display text. Each function switches on the kind and casts the address to the C++
 * type that kind stands for, so the caller must pass an address whose real type matches the kind.
 * Reads take their fallback from a variant converted to the kind's family, narrow integers through
 * a range check, and pass 8-bit texts through the user's code page. Kinds without a case throw
 * EConvertError.
 */
#include "core/settings/VariableAccess.h"

#include <cstdint>
#include <limits>

#include "core/base/Locale.h"
#include "core/base/NumberText.h"

namespace kelvix {

namespace {

// The store hands back a 32-bit value, so narrowing is checked first. For example, 300 into a
// uint8_t raises the range error instead of wrapping to 44. For T = int32_t the check can never
// fire.
template <class T>
void StoreInteger(void* Variable, std::int32_t Value)
{
    if (Value < std::numeric_limits<T>::min() || Value > std::numeric_limits<T>::max()) ThrowRangeError();
    *static_cast<T*>(Variable) = static_cast<T>(Value);
}

// Reinterprets the address as T without any conversion, so a kind that does not match the
// variable's real type reads the wrong bytes.
template <class T>
T Get(const void* Variable)
{
    return *static_cast<const T*>(Variable);
}

}  // namespace

// The result is whatever survives converting the text to the user's 8-bit code page and back
// again.
std::string ThroughCodePage(const std::string& Text)
{
    const IUserLocale& locale = UserLocale();
    return locale.AnsiToString(locale.StringToAnsi(Text));
}

// The default goes through the variant accessor for the kind's family, so a default of another
// kind is converted and can itself raise EConvertError or the range error.
void ReadVariable(void* Variable, TVarType Kind, const TVariant& Default, const ISectionedStore& Store, const std::string& Section,
                  const std::string& Name)
{
    switch (Kind) {
        case varSmallint:
            StoreInteger<std::int16_t>(Variable, Store.ReadInteger(Section, Name, Default.AsInteger()));
            return;
        case varInteger:
            StoreInteger<std::int32_t>(Variable, Store.ReadInteger(Section, Name, Default.AsInteger()));
            return;
        case varByte:
            StoreInteger<std::uint8_t>(Variable, Store.ReadInteger(Section, Name, Default.AsInteger()));
            return;
        case varWord:
            StoreInteger<std::uint16_t>(Variable, Store.ReadInteger(Section, Name, Default.AsInteger()));
            return;
        // The value is read as a double and narrowed to float with no range check.
        case varSingle:
            *static_cast<float*>(Variable) = static_cast<float>(Store.ReadFloat(Section, Name, Default.AsDouble()));
            return;
        case varDouble:
            *static_cast<double*>(Variable) = Store.ReadFloat(Section, Name, Default.AsDouble());
            return;
        case varBoolean:
            *static_cast<bool*>(Variable) = Store.ReadBool(Section, Name, Default.AsBoolean());
            return;
        // Both text kinds are held in std::string; only the 8-bit kind is filtered through the
        // code page.
        case varString:
            *static_cast<std::string*>(Variable) = ThroughCodePage(Store.ReadString(Section, Name, Default.AsString()));
            return;
        case varUString:
            *static_cast<std::string*>(Variable) = Store.ReadString(Section, Name, Default.AsString());
            return;
        default:
            throw EConvertError("Unimplemented variable type: " + std::to_string(Kind));
    }
}

// Every integer width is widened to the store's integer type and Single is widened to double, so
// writing loses nothing that reading back needs.
void WriteVariable(const void* Variable, TVarType Kind, ISectionedStore& Store, const std::string& Section, const std::string& Name)
{
    switch (Kind) {
        case varSmallint:
            Store.WriteInteger(Section, Name, Get<std::int16_t>(Variable));
            return;
        case varInteger:
            Store.WriteInteger(Section, Name, Get<std::int32_t>(Variable));
            return;
        case varByte:
            Store.WriteInteger(Section, Name, Get<std::uint8_t>(Variable));
            return;
        case varWord:
            Store.WriteInteger(Section, Name, Get<std::uint16_t>(Variable));
            return;
        case varSingle:
            Store.WriteFloat(Section, Name, static_cast<double>(Get<float>(Variable)));
            return;
        case varDouble:
            Store.WriteFloat(Section, Name, Get<double>(Variable));
            return;
        case varBoolean:
            Store.WriteBool(Section, Name, Get<bool>(Variable));
            return;
        case varString:
        case varUString:
            Store.WriteString(Section, Name, Get<std::string>(Variable));
            return;
        default:
            throw EConvertError("Unimplemented variable type");
    }
}

// std::to_string promotes a uint8_t to int, so a byte holding 200 gives "200" rather than a
// character.
std::string VariableAsStr(const void* Variable, TVarType Kind)
{
    switch (Kind) {
        case varSmallint:
            return std::to_string(Get<std::int16_t>(Variable));
        case varInteger:
            return std::to_string(Get<std::int32_t>(Variable));
        case varByte:
            return std::to_string(Get<std::uint8_t>(Variable));
        case varWord:
            return std::to_string(Get<std::uint16_t>(Variable));
        case varSingle:
            return FloatToStr(static_cast<double>(Get<float>(Variable)));
        case varDouble:
            return FloatToStr(Get<double>(Variable));
        case varBoolean:
            return Get<bool>(Variable) ? "True" : "False";
        case varString:
        case varUString:
            return Get<std::string>(Variable);
        default:
            throw EConvertError("Unimplemented variable type");
    }
}

}  // namespace kelvix
