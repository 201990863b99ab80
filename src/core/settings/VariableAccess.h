#pragma once
// Reading and writing one bound variable by the kind of its binding; shared
// by the settings store and the variables filer.

#include <cstdint>
#include <limits>
#include <string>

#include "core/base/SectionedStore.h"
#include "core/settings/Variant.h"

namespace kelvix {

// Integers of every width as integers (a stored value outside the width
// raises "Range check error"), Single and Double as floats, Boolean, both
// texts as strings (an 8-bit text keeps only what the code page holds).
// Other kinds raise EConvertError "Unimplemented variable type: <code>".
void ReadVariable(void* Variable, TVarType Kind, const TVariant& Default, const ISectionedStore& Store, const std::string& Section,
                  const std::string& Name);
// Other kinds raise EConvertError "Unimplemented variable type".
void WriteVariable(const void* Variable, TVarType Kind, ISectionedStore& Store, const std::string& Section, const std::string& Name);
// Integers in decimal, floats in the user's locale, booleans "True"/"False",
// texts as they are. Other kinds raise EConvertError "Unimplemented variable type".
std::string VariableAsStr(const void* Variable, TVarType Kind);
// A whole number typed as text into an integer variable of width T; a value
// outside the width raises "Range check error".
template <class T>
void SetIntegerFromText(void* Variable, const std::string& Value)
{
    const auto wide = static_cast<std::int64_t>(StrToIntStrict(Value));
    if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        wide > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        ThrowRangeError();
    }
    *static_cast<T*>(Variable) = static_cast<T>(wide);
}

// An 8-bit text variable holds what the code page can hold.
std::string ThroughCodePage(const std::string& Text);

}  // namespace kelvix
