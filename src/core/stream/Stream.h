#pragma once
// Byte streams the tagged format is read from and written to.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvix {

class TStream {
public:
    TStream() = default;
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to n bytes; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t n) = 0;
    // Writes all n bytes or raises EWriteError.
    virtual void Write(const void* buffer, std::size_t n) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;

    std::int64_t Remaining() const { return Size() - Position(); }
    // Reads exactly n bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::size_t n);
    // Skips n bytes or raises EReadError when fewer remain.
    void Skip(std::int64_t n);
    // Raises EReadError unless n more bytes can be read; used before a count
    // read from the stream decides an allocation.
    void RequireAvailable(std::int64_t n) const;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t n) override;
    void Write(const void* buffer, std::size_t n) override;
    std::int64_t Position() const override { return static_cast<std::int64_t>(FPosition); }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return FData; }
    std::vector<std::uint8_t> TakeBytes() { FPosition = 0; return std::move(FData); }
    void Clear() { FData.clear(); FPosition = 0; }

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};

// A file opened for reading (shared with other readers) or created for
// exclusive writing.
class TFileStream : public TStream {
public:
    enum class TMode { OpenRead, Create };
    TFileStream(const std::string& fileName, TMode mode);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t n) override;
    void Write(const void* buffer, std::size_t n) override;
    std::int64_t Position() const override { return FPosition; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override;

    // Flushes and closes; raises EWriteError when the data did not reach the file.
    void Close();
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    std::FILE* FFile = nullptr;
    TMode FMode;
    std::int64_t FPosition = 0;
    std::int64_t FSize = 0;
};

}  // namespace kelvix
