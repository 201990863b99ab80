#pragma once
// The tagged stream: file headers, blocks (word id, word version) and typed
// items. Every binary file of the program, and the acquisition program's
// binary files, are made of these. All numbers are little-endian, unpadded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/base/ValueArray.h"
#include "core/stream/Stream.h"

namespace kelvix {

namespace ItemTag {
inline constexpr std::uint16_t AnsiText = 10;
inline constexpr std::uint16_t DoubleArray = 11;
inline constexpr std::uint16_t RawBlock = 12;
inline constexpr std::uint16_t ByteArray = 13;
inline constexpr std::uint16_t SettingsStore = 20;
inline constexpr std::uint16_t WideText = 110;
inline constexpr std::uint16_t StringList = 112;
inline constexpr std::uint16_t Flags = 231;
}  // namespace ItemTag

inline constexpr char kKelvixFileHeader[] = "Created by Kelvix\r\n";
inline constexpr std::int32_t kKelvixFileID = 302000101;
inline constexpr char kAcquisitionFileHeader[] = "Created by Kavel\r\n";
inline constexpr std::int32_t kAcquisitionFileID = 40000;

// ---- Files ----------------------------------------------------------------

// Creates the file and writes the program's header. A name without a
// directory is placed in the program's folder; missing folders are made;
// an existing file is deleted first (a write-protected one is refused).
std::unique_ptr<TFileStream> CreateTaggedFile(const std::string& fileName);
// Opens a file of this program / of the acquisition program and checks its
// header; the stream is positioned after it.
std::unique_ptr<TFileStream> OpenTaggedFile(const std::string& fileName);
std::unique_ptr<TFileStream> OpenAcquisitionTaggedFile(const std::string& fileName);

// Checks the header of an open stream (used by the two openers and by
// readers of in-memory copies). Raises the "proper format"/"proper FileID"
// errors naming `fileName`.
void CheckFileHeader(TStream& stream, const std::string& fileName, const char* headerText, std::int32_t fileID);
void WriteFileHeader(TStream& stream);

// The folder of the running program.
std::string ProgramDirectory();

// ---- Blocks ---------------------------------------------------------------

void WriteBlockHeader(std::uint16_t blockID, std::uint16_t version, TStream& stream);
std::uint16_t ReadBlockID(std::uint16_t expectedID, TStream& stream);
std::uint16_t ReadBlockVersion(std::uint16_t maxVersion, TStream& stream);
std::uint16_t ReadBlockHeader(std::uint16_t expectedID, std::uint16_t maxVersion, TStream& stream);

// ---- Plain items ------------------------------------------------------------

void WriteWord(std::uint16_t value, TStream& stream);
std::uint16_t ReadWord(TStream& stream);
void WriteSmallInt(std::int16_t value, TStream& stream);
std::int16_t ReadSmallInt(TStream& stream);
void WriteInteger(std::int32_t value, TStream& stream);
std::int32_t ReadInteger(TStream& stream);
void WriteInt64(std::int64_t value, TStream& stream);
std::int64_t ReadInt64(TStream& stream);
void WriteByte(std::uint8_t value, TStream& stream);
std::uint8_t ReadByte(TStream& stream);
void WriteBoolean(bool value, TStream& stream);
bool ReadBoolean(TStream& stream);
void WriteDouble(double value, TStream& stream);
double ReadDouble(TStream& stream);
void WriteColumnID(const TColumnID& id, TStream& stream);
TColumnID ReadColumnID(TStream& stream);

// ---- Tagged items ------------------------------------------------------------
// Readers take CheckTag: when true the item tag is read and checked first;
// when false the caller has consumed it.

// Tag 10: 8-bit text in the user's code page (program strings are UTF-8).
void WriteAnsiText(const std::string& text, TStream& stream);
std::string ReadAnsiText(TStream& stream, bool checkTag = true);
// Tag 110: character count and UTF-16LE.
void WriteWideText(const std::string& text, TStream& stream);
std::string ReadWideText(TStream& stream, bool checkTag = true);
// Tag 10 with a byte count and UTF-16LE.
void WriteWideTextAsBytes(const std::string& text, TStream& stream);
std::string ReadWideTextAsBytes(TStream& stream, bool checkTag = true);
// With checkTag: tag 10 reads an 8-bit text, 110 a wide text, any other tag
// leaves `text` unchanged. Without: an 8-bit text whose tag was consumed.
void ReadTextAnyForm(std::string& text, TStream& stream, bool checkTag = true);
// One UTF-16 character as a wide text of length 1.
void WriteWideChar(char16_t c, TStream& stream);
char16_t ReadWideChar(TStream& stream, bool checkTag = true);

// Tag 11.
void WriteDoubleArray(const double* values, std::size_t count, TStream& stream);
void WriteDoubleArray(const TDoubleVector& values, TStream& stream);
void WriteDoubleArray(const std::vector<double>& values, TStream& stream);
void WriteDoubleArrayRange(const TDoubleVector& values, std::size_t first, std::size_t last, TStream& stream);
// Grows `values` to startIndex + count when shorter (never shrinks) and
// reads the doubles into it from startIndex. Returns the count.
std::int32_t ReadDoubleArray(TDoubleVector& values, std::size_t startIndex, TStream& stream, bool checkTag = true);
std::int32_t ReadDoubleArray(std::vector<double>& values, std::size_t startIndex, TStream& stream, bool checkTag = true);
void SkipDoubleArray(TStream& stream, bool checkTag = true);

// Tag 13.
void WriteByteArray(const std::uint8_t* bytes, std::size_t count, TStream& stream);
std::int32_t ReadByteArray(TByteVector& bytes, std::size_t startIndex, TStream& stream, bool checkTag = true);
std::int32_t ReadByteArray(std::vector<std::uint8_t>& bytes, std::size_t startIndex, TStream& stream, bool checkTag = true);
// Tag 12.
void WriteRawBlock(const std::vector<std::uint8_t>& bytes, TStream& stream);
void SkipRawBlock(TStream& stream, bool checkTag = true);

// Tag 112: the lines, each followed by CR LF, in the 8-bit code page.
void WriteStrings(const std::vector<std::string>& lines, TStream& stream);
// A count of 0 leaves `lines` as it was.
void ReadStrings(std::vector<std::string>& lines, TStream& stream);

// Reads an int32 byte count n, min(n, size) bytes into `buffer`, and skips
// the rest. Bytes of the buffer beyond n are left as they were.
void ReadCountedBuffer(void* buffer, std::size_t size, TStream& stream);

// Tag 20: the lines of a settings store, each a tag-10 text.
void WriteSettingsToStream(const std::vector<std::string>& lines, TStream& stream);
std::vector<std::string> ReadSettingsFromStream(TStream& stream);
void SkipSettingsStore(TStream& stream);

// Id 231 (no version), then a word of flag bits 1, 2 and 4.
void WriteFlags(std::uint16_t flags, TStream& stream);
std::uint16_t ReadFlags(TStream& stream);

// Text split into lines at CR LF, CR or LF; a final line break adds no line.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace kelvix
