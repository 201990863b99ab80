#pragma once
// Stream helpers shared by the event readers.

#include <cstdint>

#include "core/stream/Stream.h"

namespace kelvix::events_detail {

// An int32 count of items that take at least minItemBytes each; a negative
// count, or one the rest of the stream cannot hold, raises EReadError
// before anything is built from it.
std::int32_t ReadCheckedCount(TStream& Stream, std::int64_t MinItemBytes);

// An int32 byte count n and n bytes that are not needed.
void SkipCountedBytes(TStream& Stream);

}  // namespace kelvix::events_detail
