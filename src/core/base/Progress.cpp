/*
 * Holds the installed progress service in one static pointer. When none is set, it hands out a
 * silent fallback whose steps never cancel. CheckProgress turns a false Step into
 * EOperationCancelled.
 */
#include "core/base/Progress.h"

namespace kelvix {

namespace {

class TSilentProgress : public IProgress {
public:
    bool Step(std::uint64_t, std::uint64_t) override { return true; }
};

class TSilentProgressService : public IProgressService {
public:
    std::unique_ptr<IProgress> Begin(const std::string&) override { return std::make_unique<TSilentProgress>(); }
};

IProgressService*& Slot()
{
    static IProgressService* current = nullptr;
    return current;
}

}  // namespace

void CheckProgress(IProgress* progress, std::uint64_t done, std::uint64_t total)
{
    if (progress != nullptr && !progress->Step(done, total)) throw EOperationCancelled();
}

IProgressService& ProgressService()
{
    static TSilentProgressService silent;
    return Slot() != nullptr ? *Slot() : silent;
}

// Passing null puts the silent fallback back in use; the pointer is only stored, never deleted.
void SetProgressService(IProgressService* service) { Slot() = service; }

}  // namespace kelvix
