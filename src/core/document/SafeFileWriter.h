#pragma once
// Writing a file so that a failure never costs the file that was there: the
// data goes to a temporary file in the same folder, which replaces the old
// file only once it is completely on disk.

#include <functional>
#include <memory>
#include <string>

#include "core/stream/Stream.h"

namespace kelvix {

class TSafeFileWriter {
public:
    // A name without a folder is placed in the program's folder and missing
    // folders are made (as for tagged files). An existing file without write
    // permission is refused, whoever runs the program. Raises Exception when
    // the temporary file cannot be created.
    explicit TSafeFileWriter(const std::string& FileName);
    // Without Commit the temporary file is removed and the old file stays.
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    TStream& Stream();
    // Flushes, syncs and closes the temporary file and renames it over the
    // target; raises on any failure (the old file then stays).
    void Commit();

    const std::string& FileName() const { return FFileName; }
    const std::string& TempFileName() const { return FTempName; }

private:
    class TFdStream;
    void Discard() noexcept;

    std::string FFileName;
    std::string FTempName;
    std::unique_ptr<TFdStream> FFile;
    std::unique_ptr<TStream> FFiltered;
    bool FCommitted = false;
};

// Test seam: every TSafeFileWriter created while a filter is installed
// writes through the stream the filter wraps around its file.
using TWriteStreamFilter = std::function<std::unique_ptr<TStream>(TStream& Target)>;

class TScopedWriteStreamFilter {
public:
    explicit TScopedWriteStreamFilter(TWriteStreamFilter Filter);
    ~TScopedWriteStreamFilter();
    TScopedWriteStreamFilter(const TScopedWriteStreamFilter&) = delete;
    TScopedWriteStreamFilter& operator=(const TScopedWriteStreamFilter&) = delete;

private:
    TWriteStreamFilter FPrevious;
};

// Test seam: the steps that put a written file in place of the old one. A
// hook installed here runs before each step of every such replacement;
// when it raises, that step fails as it would on the disk.
enum class TReplaceStep { Write, Sync, Rename };
using TReplaceStepHook = std::function<void(TReplaceStep Step)>;

class TScopedReplaceStepHook {
public:
    explicit TScopedReplaceStepHook(TReplaceStepHook Hook);
    ~TScopedReplaceStepHook();
    TScopedReplaceStepHook(const TScopedReplaceStepHook&) = delete;
    TScopedReplaceStepHook& operator=(const TScopedReplaceStepHook&) = delete;

private:
    TReplaceStepHook FPrevious;
};

// Runs the installed hook, if any.
void BeforeReplaceStep(TReplaceStep Step);

}  // namespace kelvix
