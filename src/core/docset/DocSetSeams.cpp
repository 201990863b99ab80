/*
 * Provides the hook table shared by the whole program and the "not available yet" error. It also
 * passes over a data window settings block by reading its header and then eight integers.
 */
#include "core/docset/DocSetSeams.h"

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"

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

void SkipDataWindowSettings(TStream& Stream)
{
    ReadBlockHeader(kDataWindowSettingsBlockID, 1, Stream);
    for (int i = 0; i < 8; ++i) ReadInteger(Stream);
}

}  // namespace kelvix
