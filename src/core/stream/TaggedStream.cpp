/*
 * Reads and writes the tagged file format: a text header and a 32-bit ID, then blocks and items in
 * little-endian byte order. Most items start with a 16-bit tag word and a 32-bit count. Every
 * reader that takes a count from the stream checks it against the bytes remaining before it
 * allocates, so a damaged count raises EReadError instead of causing a huge allocation. Texts are
 * stored either through the user locale's 8-bit code page or as UTF-16, and checkTag lets callers
 * that already read the tag skip reading it again.
 */
#include "core/stream/TaggedStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/Locale.h"

namespace kelvix {

namespace fs = std::filesystem;

// Doubles are stored as their raw 64-bit pattern, which is only portable between hosts with the
// IEEE 754 layout.
static_assert(std::numeric_limits<double>::is_iec559, "doubles must be IEEE 754");
static_assert(sizeof(double) == 8);

namespace {

// Little-endian encoding independent of the host.
template <class T>
void PutLE(T value, TStream& stream)
{
    std::uint8_t b[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    // Converting to the unsigned type first keeps the shifts well defined for negative values; for
    // example, int16 -2 becomes 0xFFFE and is written as FE FF.
    auto u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        b[i] = static_cast<std::uint8_t>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    stream.Write(b, sizeof(T));
}

template <class T>
T GetLE(TStream& stream)
{
    std::uint8_t b[sizeof(T)];
    stream.ReadBuffer(b, sizeof(T));
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Bytes are folded from the last one to the first, so FE FF gives 0xFFFE again.
    for (std::size_t i = sizeof(T); i-- > 0;) u = static_cast<U>((u << 8) | b[i]);
    return static_cast<T>(u);
}

// A count read from the stream; negative or larger than what remains (in
// units of elementSize bytes) is rejected before anything is allocated.
std::int32_t ReadCount(TStream& stream, std::size_t elementSize)
{
    const std::int32_t n = ReadInteger(stream);
    if (n < 0) throw EReadError("Stream read error: negative item count " + std::to_string(n));
    // The product is formed in 64 bits so that a count near 2^31 times 8 cannot overflow; 1000
    // doubles need 8000 bytes to remain.
    stream.RequireAvailable(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(elementSize));
    return n;
}

std::string ReadRawText(TStream& stream, std::size_t n)
{
    std::string bytes(n, '\0');
    stream.ReadBuffer(bytes.data(), n);
    return bytes;
}

std::u16string ReadUtf16(TStream& stream, std::size_t chars)
{
    std::u16string text(chars, u'\0');
    for (std::size_t i = 0; i < chars; ++i) text[i] = static_cast<char16_t>(GetLE<std::uint16_t>(stream));
    return text;
}

void WriteUtf16(const std::u16string& text, TStream& stream)
{
    std::string bytes;
    // Each code unit becomes two bytes, low byte first, and the whole text goes out in a single
    // Write.
    bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    stream.Write(bytes.data(), bytes.size());
}

std::int32_t CheckedCount(std::size_t n)
{
    // Counts are stored as signed 32-bit integers, so more than 2147483647 items cannot be
    // represented.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw EWriteError("Item too large to be written");
    }
    return static_cast<std::int32_t>(n);
}

template <class Vec>
std::int32_t ReadDoubles(Vec& values, std::size_t startIndex, TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::DoubleArray, stream);
    const std::int32_t n = ReadCount(stream, 8);
    const std::size_t count = static_cast<std::size_t>(n);
    // The vector only grows: reading 3 values at startIndex 5 into a vector of 10 keeps its size
    // at 10 and overwrites indexes 5 to 7.
    if (values.size() < startIndex + count) values.resize(startIndex + count);
    if (count > 0) {
        if constexpr (std::endian::native == std::endian::little) {
            // On a little-endian host the file layout matches memory, so the doubles are read
            // straight into the vector.
            stream.ReadBuffer(values.data() + startIndex, count * 8);
        } else {
            for (std::size_t i = 0; i < count; ++i) values[startIndex + i] = ReadDouble(stream);
        }
    }
    return n;
}

template <class Vec>
std::int32_t ReadBytes(Vec& bytes, std::size_t startIndex, TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::ByteArray, stream);
    const std::int32_t n = ReadCount(stream, 1);
    const std::size_t count = static_cast<std::size_t>(n);
    if (bytes.size() < startIndex + count) bytes.resize(startIndex + count);
    // For a count of 0, ReadBuffer returns before it touches the buffer.
    stream.ReadBuffer(bytes.data() + startIndex, count);
    return n;
}

}  // namespace

// ---- Files ------------------------------------------------------------------

std::string ProgramDirectory()
{
    std::error_code ec;
    // The executable's path comes from the Linux /proc link; when that fails, the working
    // directory is used instead.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path().string();
    return exe.parent_path().string();
}

void WriteFileHeader(TStream& stream)
{
    // The header is written without its terminating zero, which matches the length CheckFileHeader
    // compares.
    stream.Write(kKelvixFileHeader, sizeof(kKelvixFileHeader) - 1);
    WriteInteger(kKelvixFileID, stream);
}

std::unique_ptr<TFileStream> CreateTaggedFile(const std::string& fileName)
{
    fs::path path(fileName);
    // A bare file name is placed in the program's directory rather than in the working directory.
    if (!path.has_parent_path()) path = fs::path(ProgramDirectory()) / path;
    const fs::path dir = path.parent_path();
    std::error_code ec;
    // When the directory is missing it is created and there is no old file to remove; otherwise an
    // existing file or symbolic link at the path is removed first.
    if (!dir.empty() && !fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
    } else {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            // A file without write permission counts as write-protected and
            // is not replaced, whoever runs the program.
            int err = 0;
            // lstat looks at a link itself, so a link is unlinked rather than the file it points
            // to, and its permission bits do not block the removal.
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !S_ISLNK(st.st_mode)) err = EACCES;
            else if (::unlink(path.c_str()) != 0) err = errno;
            if (err != 0) {
                throw Exception("Could not delete existing file (" + path.string() + ") in order to create a new one. " +
                                std::strerror(err) + ". Please delete it manually and try again.");
            }
        }
    }
    // The constructor fails if another process holds a lock on the file; otherwise the header is
    // written at once.
    auto stream = std::make_unique<TFileStream>(path.string(), TFileStream::TMode::Create);
    WriteFileHeader(*stream);
    return stream;
}

void CheckFileHeader(TStream& stream, const std::string& fileName, const char* headerText, std::int32_t fileID)
{
    const std::size_t len = std::strlen(headerText);
    std::string head(len, '\0');
    // Read is used rather than ReadBuffer, so a file shorter than the header gets the format
    // message instead of a stream error.
    if (stream.Read(head.data(), len) != len || head != headerText) {
        throw Exception("\"" + fileName + "\" does not have the proper format!");
    }
    std::uint8_t idBytes[4];
    if (stream.Read(idBytes, 4) != 4) throw Exception("\"" + fileName + "\" does not have the proper FileID");
    // The ID is assembled from the bytes by hand, low byte first, for the same reason, instead of
    // through ReadInteger.
    const std::int32_t id = static_cast<std::int32_t>(static_cast<std::uint32_t>(idBytes[0]) | (static_cast<std::uint32_t>(idBytes[1]) << 8) |
                                                      (static_cast<std::uint32_t>(idBytes[2]) << 16) | (static_cast<std::uint32_t>(idBytes[3]) << 24));
    if (id != fileID) throw Exception("\"" + fileName + "\" does not have the proper FileID");
}

namespace {

std::unique_ptr<TFileStream> OpenChecked(const std::string& fileName, const char* header, std::int32_t id)
{
    auto stream = std::make_unique<TFileStream>(fileName, TFileStream::TMode::OpenRead);
    CheckFileHeader(*stream, fileName, header, id);  // on error the stream closes on unwinding
    return stream;
}

}  // namespace

std::unique_ptr<TFileStream> OpenTaggedFile(const std::string& fileName)
{
    return OpenChecked(fileName, kKelvixFileHeader, kKelvixFileID);
}

std::unique_ptr<TFileStream> OpenAcquisitionTaggedFile(const std::string& fileName)
{
    return OpenChecked(fileName, kAcquisitionFileHeader, kAcquisitionFileID);
}

// ---- Blocks -----------------------------------------------------------------

void WriteBlockHeader(std::uint16_t blockID, std::uint16_t version, TStream& stream)
{
    WriteWord(blockID, stream);
    WriteWord(version, stream);
}

std::uint16_t ReadBlockID(std::uint16_t expectedID, TStream& stream)
{
    const std::uint16_t id = ReadWord(stream);
    // The message gives both tags as decimal numbers.
    if (id != expectedID) {
        throw EFileParserException("Expected \"" + std::to_string(expectedID) + "\" but read \"" + std::to_string(id) +
                                   "\" when parsing stream");
    }
    return id;
}

std::uint16_t ReadBlockVersion(std::uint16_t maxVersion, TStream& stream)
{
    const std::uint16_t version = ReadWord(stream);
    // Older versions are accepted and returned so the caller can branch on them; only newer ones
    // are rejected.
    if (version > maxVersion) throw EFileParserException("Unimplemented version");
    return version;
}

std::uint16_t ReadBlockHeader(std::uint16_t expectedID, std::uint16_t maxVersion, TStream& stream)
{
    ReadBlockID(expectedID, stream);
    return ReadBlockVersion(maxVersion, stream);
}

// ---- Plain items --------------------------------------------------------------

void WriteWord(std::uint16_t value, TStream& stream) { PutLE(value, stream); }
std::uint16_t ReadWord(TStream& stream) { return GetLE<std::uint16_t>(stream); }
void WriteSmallInt(std::int16_t value, TStream& stream) { PutLE(value, stream); }
std::int16_t ReadSmallInt(TStream& stream) { return GetLE<std::int16_t>(stream); }
void WriteInteger(std::int32_t value, TStream& stream) { PutLE(value, stream); }
std::int32_t ReadInteger(TStream& stream) { return GetLE<std::int32_t>(stream); }
void WriteInt64(std::int64_t value, TStream& stream) { PutLE(value, stream); }
std::int64_t ReadInt64(TStream& stream) { return GetLE<std::int64_t>(stream); }
void WriteByte(std::uint8_t value, TStream& stream) { stream.Write(&value, 1); }
std::uint8_t ReadByte(TStream& stream)
{
    std::uint8_t b = 0;
    stream.ReadBuffer(&b, 1);
    return b;
}
void WriteBoolean(bool value, TStream& stream) { WriteByte(value ? 1 : 0, stream); }
bool ReadBoolean(TStream& stream) { return ReadByte(stream) != 0; }
// The double's bits are written as a 64-bit integer, so the value round-trips bit for bit.
void WriteDouble(double value, TStream& stream) { PutLE(std::bit_cast<std::uint64_t>(value), stream); }
double ReadDouble(TStream& stream) { return std::bit_cast<double>(GetLE<std::uint64_t>(stream)); }

void WriteColumnID(const TColumnID& id, TStream& stream)
{
    // A column ID takes 12 bytes: the time as a double, then the index as a 32-bit integer.
    WriteDouble(id.Time, stream);
    WriteInteger(id.Index, stream);
}

TColumnID ReadColumnID(TStream& stream)
{
    TColumnID id;
    id.Time = ReadDouble(stream);
    id.Index = ReadInteger(stream);
    return id;
}

// ---- Tagged items ---------------------------------------------------------------

void WriteAnsiText(const std::string& text, TStream& stream)
{
    // The text is converted to the code page before it is counted, so the count is in bytes of the
    // converted text.
    const std::string bytes = UserLocale().StringToAnsi(text);
    WriteWord(ItemTag::AnsiText, stream);
    WriteInteger(CheckedCount(bytes.size()), stream);
    stream.Write(bytes.data(), bytes.size());
}

std::string ReadAnsiText(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::AnsiText, stream);
    const std::int32_t n = ReadCount(stream, 1);
    // The count has already been checked against the remaining bytes, so ReadRawText allocates at
    // most what the file still holds.
    return UserLocale().AnsiToString(ReadRawText(stream, static_cast<std::size_t>(n)));
}

void WriteWideText(const std::string& text, TStream& stream)
{
    const std::u16string wide = Utf8ToUtf16(text);
    WriteWord(ItemTag::WideText, stream);
    // The count is in UTF-16 code units, so a character outside the basic plane counts as 2.
    WriteInteger(CheckedCount(wide.size()), stream);
    WriteUtf16(wide, stream);
}

std::string ReadWideText(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::WideText, stream);
    // Each code unit takes 2 bytes, and that is what the count is checked against.
    const std::int32_t n = ReadCount(stream, 2);
    return Utf16ToUtf8(ReadUtf16(stream, static_cast<std::size_t>(n)));
}

void WriteWideTextAsBytes(const std::string& text, TStream& stream)
{
    const std::u16string wide = Utf8ToUtf16(text);
    WriteWord(ItemTag::AnsiText, stream);
    // This form uses the 8-bit text tag but stores UTF-16 bytes, with the count in bytes: "ab" is
    // written with count 4.
    WriteInteger(CheckedCount(wide.size() * 2), stream);
    WriteUtf16(wide, stream);
}

std::string ReadWideTextAsBytes(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::AnsiText, stream);
    const std::int32_t n = ReadCount(stream, 1);
    // The byte count is halved to code units: 5 bytes give 2 characters with one byte left over.
    std::u16string text = ReadUtf16(stream, static_cast<std::size_t>(n) / 2);
    if (n % 2 != 0) stream.Skip(1);  // an odd count leaves half a character
    return Utf16ToUtf8(text);
}

void ReadTextAnyForm(std::string& text, TStream& stream, bool checkTag)
{
    // Without a tag the two forms cannot be told apart, so the 8-bit form is assumed.
    if (!checkTag) {
        text = ReadAnsiText(stream, false);
        return;
    }
    const std::uint16_t tag = ReadWord(stream);
    // A UTF-16 text is narrowed to the code page and widened again, so it comes out as it would
    // have had it been stored in the 8-bit form.
    if (tag == ItemTag::AnsiText) text = ReadAnsiText(stream, false);
    else if (tag == ItemTag::WideText) text = UserLocale().AnsiToString(UserLocale().StringToAnsi(ReadWideText(stream, false)));
}

void WriteWideChar(char16_t c, TStream& stream)
{
    WriteWord(ItemTag::WideText, stream);
    WriteInteger(1, stream);
    // A single character is written as a one-unit wide text, so ReadWideText can read it back as
    // well.
    WriteWord(static_cast<std::uint16_t>(c), stream);
}

char16_t ReadWideChar(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::WideText, stream);
    const std::int32_t n = ReadCount(stream, 2);
    if (n == 0) throw EReadError("Expected a character but read an empty text when parsing stream");
    // The whole text is consumed so the stream ends up after the item, but only its first code
    // unit is returned.
    const std::u16string text = ReadUtf16(stream, static_cast<std::size_t>(n));
    return text[0];
}

void WriteDoubleArray(const double* values, std::size_t count, TStream& stream)
{
    WriteWord(ItemTag::DoubleArray, stream);
    WriteInteger(CheckedCount(count), stream);
    if (count == 0) return;
    if constexpr (std::endian::native == std::endian::little) {
        // On a little-endian host the array is written straight from memory in one call.
        stream.Write(values, count * 8);
    } else {
        for (std::size_t i = 0; i < count; ++i) WriteDouble(values[i], stream);
    }
}

void WriteDoubleArray(const TDoubleVector& values, TStream& stream) { WriteDoubleArray(values.data(), values.size(), stream); }
void WriteDoubleArray(const std::vector<double>& values, TStream& stream) { WriteDoubleArray(values.data(), values.size(), stream); }

void WriteDoubleArrayRange(const TDoubleVector& values, std::size_t first, std::size_t last, TStream& stream)
{
    // An empty vector, a reversed range or a start past the end writes an empty array instead of
    // failing.
    if (values.empty() || first > last || first >= values.size()) {
        WriteDoubleArray(nullptr, 0, stream);
        return;
    }
    // last is inclusive and clamped to the final index: first 2 and last 100 on 10 values write
    // indexes 2 to 9, a count of 8.
    last = std::min(last, values.size() - 1);
    WriteDoubleArray(values.data() + first, last - first + 1, stream);
}

std::int32_t ReadDoubleArray(TDoubleVector& values, std::size_t startIndex, TStream& stream, bool checkTag)
{
    return ReadDoubles(values, startIndex, stream, checkTag);
}

std::int32_t ReadDoubleArray(std::vector<double>& values, std::size_t startIndex, TStream& stream, bool checkTag)
{
    return ReadDoubles(values, startIndex, stream, checkTag);
}

void SkipDoubleArray(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::DoubleArray, stream);
    const std::int32_t n = ReadCount(stream, 8);
    // The count was already checked at 8 bytes per item, so this Skip succeeds.
    stream.Skip(static_cast<std::int64_t>(n) * 8);
}

void WriteByteArray(const std::uint8_t* bytes, std::size_t count, TStream& stream)
{
    WriteWord(ItemTag::ByteArray, stream);
    WriteInteger(CheckedCount(count), stream);
    stream.Write(bytes, count);
}

std::int32_t ReadByteArray(TByteVector& bytes, std::size_t startIndex, TStream& stream, bool checkTag)
{
    return ReadBytes(bytes, startIndex, stream, checkTag);
}

std::int32_t ReadByteArray(std::vector<std::uint8_t>& bytes, std::size_t startIndex, TStream& stream, bool checkTag)
{
    return ReadBytes(bytes, startIndex, stream, checkTag);
}

void WriteRawBlock(const std::vector<std::uint8_t>& bytes, TStream& stream)
{
    WriteWord(ItemTag::RawBlock, stream);
    WriteInteger(CheckedCount(bytes.size()), stream);
    stream.Write(bytes.data(), bytes.size());
}

void SkipRawBlock(TStream& stream, bool checkTag)
{
    if (checkTag) ReadBlockID(ItemTag::RawBlock, stream);
    const std::int32_t n = ReadCount(stream, 1);
    stream.Skip(n);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Each CR, LF or CR LF pair ends a line: "a", CR LF, "b", LF, LF, "c" gives "a", "b",
            // "" and "c".
            lines.emplace_back(text, start, i - start);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break becomes a final line, and a trailing break adds no empty line, so
    // output from WriteStrings splits back into the same lines as long as no line holds a break
    // itself.
    if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
    return lines;
}

void WriteStrings(const std::vector<std::string>& lines, TStream& stream)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    const std::string bytes = UserLocale().StringToAnsi(text);
    WriteWord(ItemTag::StringList, stream);
    // Unlike the other items, the length here is a 64-bit byte count of the converted text, in
    // which every line is followed by CR LF.
    WriteInt64(static_cast<std::int64_t>(bytes.size()), stream);
    stream.Write(bytes.data(), bytes.size());
}

void ReadStrings(std::vector<std::string>& lines, TStream& stream)
{
    ReadBlockID(ItemTag::StringList, stream);
    const std::int64_t n = ReadInt64(stream);
    if (n < 0) throw EReadError("Stream read error: negative item count " + std::to_string(n));
    stream.RequireAvailable(n);
    if (n == 0) return;
    lines = SplitLines(UserLocale().AnsiToString(ReadRawText(stream, static_cast<std::size_t>(n))));
}

void ReadCountedBuffer(void* buffer, std::size_t size, TStream& stream)
{
    const std::int32_t n = ReadCount(stream, 1);
    const std::size_t count = static_cast<std::size_t>(n);
    // Only as many bytes as fit are copied and the rest are skipped, so the stream ends after the
    // item either way: a count of 10 into a 4-byte buffer copies 4 and skips 6.
    const std::size_t take = std::min(count, size);
    stream.ReadBuffer(buffer, take);
    if (count > take) stream.Skip(static_cast<std::int64_t>(count - take));
}

void WriteSettingsToStream(const std::vector<std::string>& lines, TStream& stream)
{
    WriteWord(ItemTag::SettingsStore, stream);
    WriteInteger(CheckedCount(lines.size()), stream);
    for (const std::string& line : lines) WriteAnsiText(line, stream);
}

std::vector<std::string> ReadSettingsFromStream(TStream& stream)
{
    ReadBlockID(ItemTag::SettingsStore, stream);
    // Each line takes at least its tag and count.
    const std::int32_t n = ReadCount(stream, 6);
    std::vector<std::string> lines;
    // n is bounded by the remaining bytes divided by 6, so the reserve never exceeds what the file
    // could hold.
    lines.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) lines.push_back(ReadAnsiText(stream, true));
    return lines;
}

void SkipSettingsStore(TStream& stream)
{
    const std::uint16_t tag = ReadWord(stream);
    if (tag > ItemTag::SettingsStore) {
        throw EFileParserException("Expected \"" + std::to_string(ItemTag::SettingsStore) + "\" but read \"" + std::to_string(tag) +
                                   "\" when parsing stream");
    }
    // Each line is skipped by its tag word and byte count without converting its text.
    const std::int32_t n = ReadCount(stream, 6);
    for (std::int32_t i = 0; i < n; ++i) {
        ReadWord(stream);
        const std::int32_t len = ReadCount(stream, 1);
        stream.Skip(len);
    }
}

void WriteFlags(std::uint16_t flags, TStream& stream)
{
    WriteWord(ItemTag::Flags, stream);
    // Only the lowest three bits are stored, and ReadFlags masks the same bits again on reading.
    WriteWord(static_cast<std::uint16_t>(flags & 7U), stream);
}

std::uint16_t ReadFlags(TStream& stream)
{
    ReadBlockID(ItemTag::Flags, stream);
    return static_cast<std::uint16_t>(ReadWord(stream) & 7U);
}

}  // namespace kelvix
