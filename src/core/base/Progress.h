#pragma once
// Long work (opening, saving, exporting, printing) reports how far it got and
// learns whether the user asked to stop. The logic takes an IProgress* that
// may be null; the windowed program shows a progress window with Cancel once
// the work has run for half a second.

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/Errors.h"

namespace kelvix {

// The user stopped long work. Commands end quietly on it: no message, the
// work's partial result is dropped and nothing else changes.
class EOperationCancelled : public Exception {
public:
    EOperationCancelled() : Exception("Operation cancelled") {}
};

class IProgress {
public:
    virtual ~IProgress() = default;
    // done out of total (total 0 when unknown). False when the user cancelled.
    // Cheap to call often: implementations throttle their own redrawing.
    virtual bool Step(std::uint64_t done, std::uint64_t total) = 0;
};

// Steps and throws EOperationCancelled when the user cancelled; a null
// progress does nothing.
void CheckProgress(IProgress* progress, std::uint64_t done, std::uint64_t total);

class IProgressService {
public:
    virtual ~IProgressService() = default;
    // A progress for one piece of work, shown with the caption; it closes
    // when the returned object is destroyed.
    virtual std::unique_ptr<IProgress> Begin(const std::string& caption) = 0;
};

// The progress service of the running program. Without one installed, work
// runs to its end with nothing shown.
IProgressService& ProgressService();
void SetProgressService(IProgressService* service);

}  // namespace kelvix
