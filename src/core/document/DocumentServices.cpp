/*
 * Keeps one preferences record, one hook table and an opening counter as function-local statics,
 * each created on first use. BeginNewOpening raises the number that OpeningNumber returns.
 */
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

namespace {
std::uint64_t& Openings()
{
    static std::uint64_t openings = 0;
    return openings;
}
}  // namespace

std::uint64_t OpeningNumber() { return Openings(); }

void BeginNewOpening() { ++Openings(); }

}  // namespace kelvix
