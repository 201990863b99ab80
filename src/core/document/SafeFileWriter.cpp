/*
 * Writes a file through a uniquely named temporary file beside the target, then puts it in the
 * target's place. The constructor resolves the path, refuses an existing write-protected file and
 * opens the temporary file with mkstemp. Callers write through Stream(), which is the buffered
 * descriptor stream or, when a filter is installed, the stream the filter wraps around it. Commit
 * then drops the filter, syncs and closes the temporary file, renames it over the target and syncs
 * the folder, with the hook running before the Sync and Rename steps. The installed filter and
 * hook live in two function-local statics that the scoped classes swap out and restore.
 */
#include "core/document/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace fs = std::filesystem;

namespace {

TWriteStreamFilter& WriteStreamFilter()
{
    // An empty function means no filter is installed.
    static TWriteStreamFilter filter;
    return filter;
}

TReplaceStepHook& ReplaceStepHook()
{
    static TReplaceStepHook hook;
    return hook;
}

std::string ErrorText(int err) { return std::strerror(err); }

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once. With umask
    // 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

// A write-only file on a descriptor with a buffer of its own, so that the
// data can be synced before the rename.
class TSafeFileWriter::TFdStream : public TStream {
public:
    TFdStream(int fd, std::string name) : FFd(fd), FName(std::move(name)) { FBuffer.reserve(kBufferSize); }
    ~TFdStream() override
    {
        if (FFd >= 0) ::close(FFd);
    }

    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* buffer, std::size_t n) override
    {
        if (FFd < 0) throw EWriteError("Stream write error");
        const auto* p = static_cast<const char*>(buffer);
        // If the new bytes do not fit behind the buffered ones, those go out first so the order is
        // kept. With 900 KiB buffered, a 200 KiB write flushes the 900 KiB and then buffers the
        // 200 KiB.
        if (FBuffer.size() + n > kBufferSize) Flush();
        // The buffer is always empty here when n is at least the buffer size, because the check
        // above flushed it.
        if (n >= kBufferSize) WriteAll(p, n);
        else FBuffer.insert(FBuffer.end(), p, p + n);
        FPosition += static_cast<std::int64_t>(n);
    }
    std::int64_t Position() const override { return FPosition; }
    void Seek(std::int64_t position) override
    {
        // Buffered bytes belong at the old position, so they are written before the descriptor
        // moves.
        Flush();
        if (position < 0 || ::lseek(FFd, static_cast<off_t>(position), SEEK_SET) < 0) throw EWriteError("Stream seek error");
        FPosition = position;
    }
    std::int64_t Size() const override { return FPosition; }

    void Flush()
    {
        if (FBuffer.empty()) return;
        WriteAll(FBuffer.data(), FBuffer.size());
        FBuffer.clear();
    }
    void SyncAndClose(mode_t mode)
    {
        Flush();
        // mkstemp creates the file with mode 0600, so it gets the mode that Commit chose. The
        // fsync puts the data on disk before the rename can expose it.
        if (::fchmod(FFd, mode) != 0 || ::fsync(FFd) != 0) Fail(errno);
        const int fd = FFd;
        // The descriptor is cleared before close, so the destructor never closes it a second time
        // even when close fails and Fail throws.
        FFd = -1;
        if (::close(fd) != 0) Fail(errno);
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    void WriteAll(const char* p, std::size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(FFd, p, n);
            if (w < 0) {
                // A write interrupted by a signal before it transferred anything is retried.
                if (errno == EINTR) continue;
                Fail(errno);
            }
            // A partial write advances the pointer and the loop continues until all n bytes are
            // out.
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    [[noreturn]] void Fail(int err) const { throw EWriteError("Error writing file \"" + FName + "\". " + ErrorText(err)); }

    int FFd;
    std::string FName;
    std::vector<char> FBuffer;
    std::int64_t FPosition = 0;
};

TSafeFileWriter::TSafeFileWriter(const std::string& FileName)
{
    fs::path path(FileName);
    if (!path.has_parent_path()) path = fs::path(ProgramDirectory()) / path;
    FFileName = path.string();
    const fs::path dir = path.parent_path();
    std::error_code ec;
    if (!dir.empty() && !fs::exists(dir, ec)) fs::create_directories(dir, ec);

    struct stat st {};
    // lstat is used, so a symbolic link is never refused because of its own mode bits. Only a file
    // with no write bit for owner, group or other is refused.
    if (::lstat(FFileName.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        throw Exception("Cannot replace the write-protected file \"" + FFileName + "\".");
    }

    // The temporary file sits in the target's folder, so the rename stays on one file system.
    // mkstemp rewrites the six X characters in place, which is why it needs a writable
    // NUL-terminated copy.
    std::string pattern = FFileName + ".~tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw Exception("Cannot create file \"" + pattern + "\". " + ErrorText(errno));
    FTempName = name.data();
    // Errors name the file the user chose, not our temporary one.
    FFile = std::make_unique<TFdStream>(fd, FFileName);
    // The filtered stream refers to FFile, so it must always be destroyed first.
    if (const TWriteStreamFilter& filter = WriteStreamFilter()) FFiltered = filter(*FFile);
}

TSafeFileWriter::~TSafeFileWriter()
{
    if (!FCommitted) Discard();
}

TStream& TSafeFileWriter::Stream()
{
    if (FFiltered) return *FFiltered;
    return *FFile;
}

void TSafeFileWriter::Discard() noexcept
{
    // The wrapper goes before the file it refers to. Destroying FFile closes its descriptor if
    // that is still open.
    FFiltered.reset();
    FFile.reset();
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
}

void TSafeFileWriter::Commit()
{
    KX_ASSERT(!FCommitted, "File already committed");
    // The file keeps the permissions it had; a new one gets the usual ones.
    struct stat st {};
    // The mode is taken before the replacement. stat follows links, so a linked file's mode is
    // used. 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    const mode_t mode = ::stat(FFileName.c_str(), &st) == 0 ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();
    FFiltered.reset();
    BeforeReplaceStep(TReplaceStep::Sync);
    FFile->SyncAndClose(mode);
    BeforeReplaceStep(TReplaceStep::Rename);
    // On failure FCommitted stays false, so the destructor removes the temporary file and the old
    // file is left as it was.
    if (::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
        throw EWriteError("Cannot replace file \"" + FFileName + "\". " + ErrorText(errno));
    }
    FCommitted = true;
    FFile.reset();
    // The rename itself reaches the disk with the folder.
    const std::string dir = fs::path(FFileName).parent_path().string();
    // A failure to open or sync the folder is not raised, because the new file is already in
    // place.
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The previous filter is moved out and restored by the destructor, so guards nest correctly only
// when they are destroyed in reverse order.
TScopedWriteStreamFilter::TScopedWriteStreamFilter(TWriteStreamFilter Filter) : FPrevious(std::move(WriteStreamFilter()))
{
    WriteStreamFilter() = std::move(Filter);
}

TScopedWriteStreamFilter::~TScopedWriteStreamFilter() { WriteStreamFilter() = std::move(FPrevious); }

TScopedReplaceStepHook::TScopedReplaceStepHook(TReplaceStepHook Hook) : FPrevious(std::move(ReplaceStepHook()))
{
    ReplaceStepHook() = std::move(Hook);
}

TScopedReplaceStepHook::~TScopedReplaceStepHook() { ReplaceStepHook() = std::move(FPrevious); }

void BeforeReplaceStep(TReplaceStep Step)
{
    if (const TReplaceStepHook& hook = ReplaceStepHook()) hook(Step);
}

}  // namespace kelvix
