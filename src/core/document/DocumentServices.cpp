#include "core/document/DocumentServices.h"

namespace kelvix {

TDocumentPreferences& DocumentPreferences()
{
    static TDocumentPreferences preferences;
    return preferences;
}

TDocumentHooks& DocumentHooks()
{
    static TDocumentHooks hooks;
    return hooks;
}

}  // namespace kelvix
