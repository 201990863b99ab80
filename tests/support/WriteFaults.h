#pragma once
// Write failures injected into every file the program saves through its
// safe writer: the save's writes are counted, and one of them can be made
// to fail after writing part of its bytes, as a full disk would.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Errors.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/Stream.h"

namespace kelvix::testing {

inline constexpr const char* kInjectedWriteError = "Error writing file: no space left on device";

class TWriteFaults {
public:
    // The numbered write (from 0) fails; -1 only counts.
    explicit TWriteFaults(std::int64_t FailAtWrite = -1) : TWriteFaults(FailAtWrite, -1) {}
    // The write that reaches the numbered byte (from 0) writes the bytes
    // before it and fails.
    static TWriteFaults AtByte(std::int64_t FailAtByte) { return TWriteFaults(-1, FailAtByte); }

    TWriteFaults(const TWriteFaults&) = delete;
    TWriteFaults& operator=(const TWriteFaults&) = delete;

    std::int64_t Writes() const { return FWrites; }
    std::int64_t Bytes() const { return FBytes; }

private:
    TWriteFaults(std::int64_t FailAtWrite, std::int64_t FailAtByte)
        : FFailAtWrite(FailAtWrite),
          FFailAtByte(FailAtByte),
          FFilter([this](TStream& Target) { return std::make_unique<TFaultStream>(Target, *this); })
    {
    }

    class TFaultStream : public TStream {
    public:
        TFaultStream(TStream& Target, TWriteFaults& Owner) : FTarget(Target), FOwner(Owner) {}
        std::size_t Read(void*, std::size_t) override { return 0; }
        void Write(const void* Buffer, std::size_t N) override
        {
            const std::int64_t start = FOwner.FBytes;
            const std::int64_t end = start + static_cast<std::int64_t>(N);
            std::size_t keep = N;
            bool fail = FOwner.FWrites++ == FOwner.FFailAtWrite;
            if (fail) keep = N / 2;
            if (FOwner.FFailAtByte >= start && FOwner.FFailAtByte < end) {
                fail = true;
                keep = static_cast<std::size_t>(FOwner.FFailAtByte - start);
            }
            if (keep > 0) FTarget.Write(Buffer, keep);
            FOwner.FBytes += static_cast<std::int64_t>(keep);
            if (fail) throw EWriteError(kInjectedWriteError);
        }
        std::int64_t Position() const override { return FTarget.Position(); }
        void Seek(std::int64_t Position) override { FTarget.Seek(Position); }
        std::int64_t Size() const override { return FTarget.Size(); }

    private:
        TStream& FTarget;
        TWriteFaults& FOwner;
    };

    std::int64_t FFailAtWrite;
    std::int64_t FFailAtByte;
    std::int64_t FWrites = 0;
    std::int64_t FBytes = 0;
    TScopedWriteStreamFilter FFilter;
};

// Runs Attempt once with each write of a save failing in turn (the save
// made Writes writes of Bytes bytes in all), then with the failure at a
// spread of byte positions, the last byte among them, then with the sync
// and the rename of the finished file failing. Stops at the first attempt
// that failed a check.
template <class TAttempt>
void ForEachWriteFault(std::int64_t Writes, std::int64_t Bytes, TAttempt Attempt)
{
    for (std::int64_t n = 0; n < Writes; ++n) {
        SCOPED_TRACE("failing write " + std::to_string(n));
        const TWriteFaults fault(n);
        Attempt();
        if (::testing::Test::HasFailure()) return;
    }
    std::vector<std::int64_t> bytes;
    for (std::int64_t b = 0; b < Bytes; b += Bytes / 61 + 1) bytes.push_back(b);
    if (Bytes > 0 && bytes.back() != Bytes - 1) bytes.push_back(Bytes - 1);
    for (const std::int64_t b : bytes) {
        SCOPED_TRACE("failing byte " + std::to_string(b));
        const TWriteFaults fault = TWriteFaults::AtByte(b);
        Attempt();
        if (::testing::Test::HasFailure()) return;
    }
    for (const TReplaceStep step : {TReplaceStep::Sync, TReplaceStep::Rename}) {
        SCOPED_TRACE(step == TReplaceStep::Sync ? "failing sync" : "failing rename");
        const TScopedReplaceStepHook fault([step](TReplaceStep now) {
            if (now == step) throw EWriteError(kInjectedWriteError);
        });
        Attempt();
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace kelvix::testing
