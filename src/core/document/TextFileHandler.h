#pragma once
// Line-by-line text files in the user's 8-bit code page. Failures are
// reported to the user here and answered with false.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kelvix {

class TTextFileHandler {
public:
    TTextFileHandler() = default;
    ~TTextFileHandler();
    TTextFileHandler(const TTextFileHandler&) = delete;
    TTextFileHandler& operator=(const TTextFileHandler&) = delete;

    // "Couldn't open file " + name.
    bool OpenForRead(const std::string& FileName);
    // "Couldn't create file " + name.
    bool Create(const std::string& FileName);
    // "Couldn't append to file " + name.
    bool Append(const std::string& FileName);

    // The next line without its line break (LF or CR LF), as stored; the
    // view lasts until the next call. False at the end of the file, and on
    // a read error after "Couldn't read from file " + name.
    bool ReadLine(std::string_view& Line);
    bool Failed() const { return FFailed; }
    // Bytes of the file taken by the lines read so far, and the file's size
    // when it was opened for reading: how far a reader got.
    std::uint64_t BytesRead() const { return FBytesBefore + FBegin; }
    std::uint64_t FileSize() const { return FFileSize; }

    // The line and CR LF; "Couldn't write to file " + name.
    bool WriteLine(std::string_view Line);
    bool Write(std::string_view Text);
    // Flushes and closes; a failed flush is a failed write.
    bool Close();

    bool IsOpen() const { return FFile != nullptr; }
    const std::string& FileName() const { return FFileName; }

private:
    bool Open(const std::string& FileName, const char* mode, const char* failText);
    bool Report(const char* text);
    bool Fill();

    std::FILE* FFile = nullptr;
    std::string FFileName;
    bool FWriting = false;
    bool FFailed = false;
    bool FEof = false;
    std::vector<char> FBuffer;
    std::size_t FBegin = 0;  // first unread byte
    std::size_t FEnd = 0;    // end of the bytes read
    std::uint64_t FBytesBefore = 0;  // bytes of the file before the buffer
    std::uint64_t FFileSize = 0;
};

}  // namespace kelvix
