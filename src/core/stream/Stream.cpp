/*
 * The base stream builds exact reads and bounds checks on the virtual Read, Seek and Size. The
 * memory stream grows a byte vector on writes. The file stream wraps a buffered C file that is
 * locked with flock on open; its size comes from fstat when reading and follows the writes when
 * creating.
 */
#include "core/stream/Stream.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/Errors.h"

namespace kelvix {

namespace {

const char* const kReadPastEnd = "Stream read error: unexpected end of data";

std::string SystemErrorText(int code) { return std::strerror(code); }

}  // namespace

void TStream::ReadBuffer(void* buffer, std::size_t n)
{
    if (n == 0) return;
    // A short read, such as 10 bytes left when 16 are asked for, becomes EReadError instead of a
    // partial buffer.
    if (Read(buffer, n) != n) throw EReadError(kReadPastEnd);
}

void TStream::RequireAvailable(std::int64_t n) const
{
    // Negative counts are rejected too, so Skip never moves backwards.
    if (n < 0 || n > Remaining()) throw EReadError(kReadPastEnd);
}

void TStream::Skip(std::int64_t n)
{
    RequireAvailable(n);
    Seek(Position() + n);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t n)
{
    // A position past the end, which Seek allows, reads nothing instead of underflowing.
    const std::size_t avail = FPosition < FData.size() ? FData.size() - FPosition : 0;
    const std::size_t count = std::min(n, avail);
    if (count > 0) std::memcpy(buffer, FData.data() + FPosition, count);
    FPosition += count;
    return count;
}

void TMemoryStream::Write(const void* buffer, std::size_t n)
{
    if (n == 0) return;
    // Writing after a seek past the end grows the vector, and resize fills the gap with zero
    // bytes.
    if (FPosition + n > FData.size()) FData.resize(FPosition + n);
    std::memcpy(FData.data() + FPosition, buffer, n);
    FPosition += n;
}

void TMemoryStream::Seek(std::int64_t position)
{
    if (position < 0) throw EReadError("Stream seek error");
    FPosition = static_cast<std::size_t>(position);
}

TFileStream::TFileStream(const std::string& fileName, TMode mode) : FFileName(fileName), FMode(mode)
{
    FFile = std::fopen(fileName.c_str(), mode == TMode::OpenRead ? "rb" : "wb");
    if (FFile == nullptr) {
        const int err = errno;
        throw Exception((mode == TMode::OpenRead ? "Cannot open file \"" : "Cannot create file \"") + fileName + "\". " +
                        SystemErrorText(err));
    }
    // Readers share the file with each other but not with a writer.
    if (flock(fileno(FFile), (mode == TMode::OpenRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        // The file is closed here because the destructor does not run when the constructor throws.
        std::fclose(FFile);
        FFile = nullptr;
        throw Exception("Cannot open file \"" + fileName + "\". The file is in use by another process.");
    }
    if (mode == TMode::OpenRead) {
        struct stat st {};
        // Size stays 0 when fstat fails.
        if (fstat(fileno(FFile), &st) == 0) FSize = static_cast<std::int64_t>(st.st_size);
    }
    std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TFileStream::~TFileStream()
{
    if (FFile != nullptr) std::fclose(FFile);
}

void TFileStream::Close()
{
    if (FFile == nullptr) return;
    std::FILE* f = FFile;
    // FFile is cleared before flushing, so a throw below leaves nothing for the destructor to
    // close a second time.
    FFile = nullptr;
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    // Flush and close failures matter only when writing; a reader's close errors are ignored.
    if (FMode == TMode::Create && (!flushed || !closed)) {
        throw EWriteError("Error writing file \"" + FFileName + "\". " + SystemErrorText(errno));
    }
}

std::size_t TFileStream::Read(void* buffer, std::size_t n)
{
    // A closed stream, or one created for writing, reads nothing, which ReadBuffer turns into
    // EReadError.
    if (FFile == nullptr || FMode != TMode::OpenRead) return 0;
    const std::size_t got = std::fread(buffer, 1, n, FFile);
    FPosition += static_cast<std::int64_t>(got);
    return got;
}

void TFileStream::Write(const void* buffer, std::size_t n)
{
    if (FFile == nullptr || FMode != TMode::Create) throw EWriteError("Stream write error");
    if (n == 0) return;
    if (std::fwrite(buffer, 1, n, FFile) != n) {
        throw EWriteError("Error writing file \"" + FFileName + "\". " + SystemErrorText(errno));
    }
    FPosition += static_cast<std::int64_t>(n);
    // Size follows the furthest byte written, so writing after a seek back does not shrink it.
    FSize = std::max(FSize, FPosition);
}

void TFileStream::Seek(std::int64_t position)
{
    if (FFile == nullptr || position < 0 || fseeko(FFile, static_cast<off_t>(position), SEEK_SET) != 0) {
        throw EReadError("Stream seek error");
    }
    FPosition = position;
}

std::int64_t TFileStream::Size() const { return FSize; }

}  // namespace kelvix
