/*
 * Forwards every call to a target stream and, when a progress is given, cuts reads and writes into
 * pieces of at most 1 MB. After each piece or seek it reports the position once that is 64 KB or
 * more past the last report. Report and Finish call CheckProgress, so a cancel from the progress
 * surfaces between pieces.
 */
#include "core/stream/ProgressStream.h"

#include <algorithm>

namespace kelvix {

namespace {

constexpr std::int64_t kReportEvery = 64 * 1024;
// Big reads and writes go in pieces so that a cancel is heard within one.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

// A zero Total falls back to the target's size, clamped to 0 when negative, and the first report
// is measured from the position at construction.
TProgressStream::TProgressStream(TStream& Target, IProgress* Progress, std::uint64_t Total)
    : FTarget(Target), FProgress(Progress), FTotal(Total != 0 ? Total : static_cast<std::uint64_t>(std::max<std::int64_t>(Target.Size(), 0))),
      FLastReported(Target.Position())
{
}

void TProgressStream::Report()
{
    FLastReported = FTarget.Position();
    const auto done = static_cast<std::uint64_t>(std::max<std::int64_t>(FLastReported, 0));
    CheckProgress(FProgress, std::min(done, FTotal), FTotal);
}

void TProgressStream::Moved()
{
    if (FProgress == nullptr) return;
    const std::int64_t position = FTarget.Position();
    // Only forward movement counts: after a seek back the difference is negative, so nothing is
    // reported until the position is again 64 KB past the last report.
    if (position - FLastReported >= kReportEvery) Report();
}

std::size_t TProgressStream::Read(void* buffer, std::size_t n)
{
    if (FProgress == nullptr) return FTarget.Read(buffer, n);
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        const std::size_t want = std::min(n - total, kPiece);
        const std::size_t got = FTarget.Read(out + total, want);
        total += got;
        Moved();
        // A short read means the target ran out, so further pieces would read nothing.
        if (got < want) break;
    }
    return total;
}

void TProgressStream::Write(const void* buffer, std::size_t n)
{
    if (FProgress == nullptr) {
        FTarget.Write(buffer, n);
        return;
    }
    const auto* in = static_cast<const char*>(buffer);
    std::size_t written = 0;
    while (written < n) {
        const std::size_t k = std::min(n - written, kPiece);
        FTarget.Write(in + written, k);
        written += k;
        Moved();
    }
}

void TProgressStream::Seek(std::int64_t position)
{
    FTarget.Seek(position);
    Moved();
}

}  // namespace kelvix
