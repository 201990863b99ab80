#pragma once
// A stream that passes everything to another one and, every 64 KB of data
// moved, tells a progress how far it got; the progress may cancel, which
// ends the read or write with EOperationCancelled. Readers of any format
// get progress and cancel without knowing of it.

#include <cstdint>

#include "core/base/Progress.h"
#include "core/stream/Stream.h"

namespace kelvix {

class TProgressStream : public TStream {
public:
    // Total is what done counts up to (0: the stream's size when created).
    // A null progress makes the stream a plain pass-through.
    TProgressStream(TStream& Target, IProgress* Progress, std::uint64_t Total = 0);

    std::size_t Read(void* buffer, std::size_t n) override;
    void Write(const void* buffer, std::size_t n) override;
    std::int64_t Position() const override { return FTarget.Position(); }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return FTarget.Size(); }

    void SetTotal(std::uint64_t Total) { FTotal = Total; }
    // Reports the current position now.
    void Report();
    // Reports the work as done (what is left of the stream was not needed).
    void Finish() { CheckProgress(FProgress, FTotal, FTotal); }

private:
    void Moved();

    TStream& FTarget;
    IProgress* FProgress;
    std::uint64_t FTotal;
    std::int64_t FLastReported = 0;
};

}  // namespace kelvix
