/*
 * Returns the clipboard installed through SetClipboard, or a process-lifetime in-memory one while
 * none is; the pointer is not owned.
 */
#include "core/base/Clipboard.h"

namespace kelvix {

namespace {

IClipboard*& Slot()
{
    static IClipboard* current = nullptr;
    return current;
}

}  // namespace

IClipboard& Clipboard()
{
    static TMemoryClipboard local;
    return Slot() != nullptr ? *Slot() : local;
}

void SetClipboard(IClipboard* clipboard) { Slot() = clipboard; }

}  // namespace kelvix
