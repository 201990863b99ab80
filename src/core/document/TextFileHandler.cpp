/*
 * Reads and writes text files line by line through stdio, reporting every failure to the user.
 * Open resets all state before any read or write. Reading fills a buffer in which FBegin to FEnd
 * is the unread part; ReadLine looks for the next LF and calls Fill to compact the buffer and read
 * more. Returned views point into that buffer. Writes go straight to fwrite. Report sets FFailed,
 * after which ReadLine answers false until the file is opened again.
 */
#include "core/document/TextFileHandler.h"

#include <sys/stat.h>

#include <cstring>

#include "core/base/PromptService.h"

namespace kelvix {

namespace {

constexpr std::size_t kChunkSize = 4 << 20;

}  // namespace

TTextFileHandler::~TTextFileHandler()
{
    // The destructor closes without checking or reporting the result.
    if (FFile != nullptr) std::fclose(FFile);
}

bool TTextFileHandler::Report(const char* text)
{
    // Report always returns false, so callers can return its result directly.
    FFailed = true;
    Prompts().ShowError(std::string(text) + FFileName);
    return false;
}

bool TTextFileHandler::Open(const std::string& FileName, const char* mode, const char* failText)
{
    // A write error while closing the previous file is reported, but the flags reset below clear
    // FFailed again.
    if (FFile != nullptr) Close();
    FFileName = FileName;
    FFailed = false;
    FEof = false;
    FBegin = FEnd = 0;
    FBytesBefore = 0;
    FFileSize = 0;
    FFile = std::fopen(FileName.c_str(), mode);
    if (FFile == nullptr) return Report(failText);
    FWriting = mode[0] != 'r';
    struct stat info {};
    // The size is taken only for reads and only when fstat succeeds with a positive size;
    // otherwise it stays 0.
    if (!FWriting && ::fstat(::fileno(FFile), &info) == 0 && info.st_size > 0) FFileSize = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool TTextFileHandler::OpenForRead(const std::string& FileName) { return Open(FileName, "rb", "Couldn't open file "); }

bool TTextFileHandler::Create(const std::string& FileName) { return Open(FileName, "wb", "Couldn't create file "); }

bool TTextFileHandler::Append(const std::string& FileName) { return Open(FileName, "ab", "Couldn't append to file "); }

bool TTextFileHandler::Fill()
{
    // Keep the unread part of the line at the front and read behind it.
    if (FBegin > 0) {
        // The ranges can overlap, hence memmove. With FBegin at 3 MiB and FEnd at 4 MiB, 1 MiB
        // moves to the front and FBytesBefore grows by 3 MiB, so BytesRead is unchanged.
        std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
        FBytesBefore += FBegin;
        FEnd -= FBegin;
        FBegin = 0;
    }
    if (FBuffer.size() < kChunkSize) FBuffer.resize(kChunkSize);
    // The buffer grows from 4 MiB to 8 MiB, then to 16 MiB, and so on.
    if (FEnd == FBuffer.size()) FBuffer.resize(FBuffer.size() * 2);  // a line longer than the buffer
    const std::size_t got = std::fread(FBuffer.data() + FEnd, 1, FBuffer.size() - FEnd, FFile);
    FEnd += got;
    // A short read counts as more data; only a read of 0 bytes means an error or the end of the
    // file.
    if (got == 0) {
        if (std::ferror(FFile) != 0) return Report("Couldn't read from file ");
        FEof = true;
    }
    return true;
}

bool TTextFileHandler::ReadLine(std::string_view& Line)
{
    if (FFile == nullptr || FWriting || FFailed) return false;
    std::size_t searchFrom = FBegin;
    for (;;) {
        const char* start = FBuffer.data() + searchFrom;
        const void* nl = FEnd > searchFrom ? std::memchr(start, '\n', FEnd - searchFrom) : nullptr;
        if (nl != nullptr) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - FBuffer.data());
            std::size_t lineEnd = end;
            // A CR is dropped only if it lies inside the line, so the empty line of a bare "\n"
            // never reaches back before FBegin.
            if (lineEnd > FBegin && FBuffer[lineEnd - 1] == '\r') --lineEnd;
            Line = std::string_view(FBuffer.data() + FBegin, lineEnd - FBegin);
            FBegin = end + 1;
            return true;
        }
        if (FEof) {
            if (FEnd == FBegin) return false;
            // A last line without a line break.
            std::size_t lineEnd = FEnd;
            // FEnd is greater than FBegin here, so the index is valid.
            if (FBuffer[lineEnd - 1] == '\r') --lineEnd;
            Line = std::string_view(FBuffer.data() + FBegin, lineEnd - FBegin);
            FBegin = FEnd;
            return true;
        }
        // The part already searched is not searched again. With FBegin 10 and FEnd 100, Fill moves
        // the 90 bytes to the front and the search resumes at 90.
        const std::size_t scanned = FEnd - FBegin;
        // Fill may move or grow the buffer, which invalidates earlier views.
        if (!Fill()) return false;
        searchFrom = FBegin + scanned;
    }
}

bool TTextFileHandler::Write(std::string_view Text)
{
    if (FFile == nullptr || !FWriting) return Report("Couldn't write to file ");
    if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), FFile) != Text.size()) return Report("Couldn't write to file ");
    return true;
}

// Binary mode leaves the CR LF untranslated on every platform.
bool TTextFileHandler::WriteLine(std::string_view Line) { return Write(Line) && Write("\r\n"); }

bool TTextFileHandler::Close()
{
    if (FFile == nullptr) return true;
    std::FILE* f = FFile;
    // FFile is cleared first, so the destructor never closes it again, even after a failed close.
    FFile = nullptr;
    const bool flushed = !FWriting || std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FBegin = FEnd = 0;
    // Flush and close failures on a file opened for reading are not reported.
    if (FWriting && (!flushed || !closed)) return Report("Couldn't write to file ");
    return true;
}

}  // namespace kelvix
