#include "core/docset/DocSetSeams.h"

#include "core/base/Errors.h"

namespace kelvix {

TDocSetHooks& DocSetHooks()
{
    static TDocSetHooks hooks;
    return hooks;
}

void ThrowNotAvailable(const std::string& Feature)
{
    throw Exception(Feature + " is not available yet");
}

}  // namespace kelvix
