/*
 * Checks the tagged binary stream format byte for byte: file headers and their error texts, block
 * ids and versions, the layout and round trip of each item kind, and how corrupt input fails.
 * Fixtures are built by hand with TBytes in little-endian order and read through TMemoryStream, or
 * through real files in a fresh temporary folder. Written streams are compared with the expected
 * bytes first, then rewound with Seek(0) before being read back, since reading starts at the
 * current position. Error messages are compared as exact strings through ErrorOf.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/stream/TaggedStream.h"
#include "support/StreamBytes.h"

namespace kelvix {
namespace {

using testing::TBytes;
namespace fs = std::filesystem;

// Runs the callable and returns the message of any std::exception it throws, or "<no error>" when
// it returns normally. Because the result is always a string, EXPECT_EQ can show both texts on a
// mismatch. Exceptions not derived from std::exception pass through.
template <class F>
std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

class TempDir {
public:
    // The process id plus a per-process counter keeps folders apart between test processes and
    // between TempDir objects in one process.
    TempDir() : FPath(fs::temp_directory_path() / ("kelvix-test-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()))) {
        fs::create_directories(FPath);
    }
    ~TempDir()
    {
        std::error_code ec;
        // Adding owner permissions to the folder first lets remove_all delete entries in it. The
        // error_code overloads keep the destructor from throwing.
        fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FPath, ec);
    }
    fs::path operator/(const std::string& name) const { return FPath / name; }

private:
    static int& Counter()
    {
        static int c = 0;
        return c;
    }
    fs::path FPath;
};

// Creates or truncates the file and writes the bytes exactly, with no text-mode newline
// translation.
void WriteFileBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(TaggedFile, HeaderChecksNameTheFileAndTheFault)
{
    TempDir dir;
    const fs::path good = dir / "good.ktd";
    TBytes header;
    header.Raw("Created by Kelvix\r\n").I32(302000101).U16(50);
    WriteFileBytes(good, header.Data());
    auto stream = OpenTaggedFile(good.string());
    // 23 is the 19 bytes of "Created by Kelvix\r\n" plus the 4-byte I32 id, so the stream is left
    // just after the header.
    EXPECT_EQ(stream->Position(), 23);
    EXPECT_EQ(ReadWord(*stream), 50);

    std::vector<std::uint8_t> badText = header.Data();
    // Changes a byte inside the header text to trigger the format error.
    badText[3] = 'X';
    WriteFileBytes(dir / "text.ktd", badText);
    EXPECT_EQ(ErrorOf([&] { OpenTaggedFile((dir / "text.ktd").string()); }),
              "\"" + (dir / "text.ktd").string() + "\" does not have the proper format!");

    std::vector<std::uint8_t> badId = header.Data();
    // Byte 19 is the first byte of the I32 id, so the text still matches and only the id check
    // fails.
    badId[19] ^= 1;
    WriteFileBytes(dir / "id.ktd", badId);
    EXPECT_EQ(ErrorOf([&] { OpenTaggedFile((dir / "id.ktd").string()); }),
              "\"" + (dir / "id.ktd").string() + "\" does not have the proper FileID");

    // A file shorter than the header is a format error, not a read past the end.
    WriteFileBytes(dir / "short.ktd", {'C', 'r'});
    EXPECT_EQ(ErrorOf([&] { OpenTaggedFile((dir / "short.ktd").string()); }),
              "\"" + (dir / "short.ktd").string() + "\" does not have the proper format!");
}

TEST(TaggedFile, AcquisitionHeaderIsItsOwn)
{
    TempDir dir;
    TBytes acq;
    acq.Raw("Created by Kavel\r\n").I32(40000);
    WriteFileBytes(dir / "a.ksd", acq.Data());
    // 22 is the 18 bytes of this header text plus the 4-byte id.
    EXPECT_EQ(OpenAcquisitionTaggedFile((dir / "a.ksd").string())->Position(), 22);
    // An acquisition header is not accepted by OpenTaggedFile.
    EXPECT_THROW(OpenTaggedFile((dir / "a.ksd").string()), Exception);
}

TEST(TaggedFile, CreateMakesFoldersWritesHeaderAndRefusesWriteProtectedFile)
{
    TempDir dir;
    const fs::path nested = dir / "a/b/c/new.ktd";
    {
        // The folders a/b/c do not exist yet and are created by CreateTaggedFile.
        auto out = CreateTaggedFile(nested.string());
        WriteWord(7, *out);
        out->Close();
    }
    auto in = OpenTaggedFile(nested.string());
    EXPECT_EQ(ReadWord(*in), 7);
    // Releases the reading stream before the rest of the test runs.
    in.reset();

    const fs::path locked = dir / "locked.ktd";
    WriteFileBytes(locked, {1, 2, 3});
    // Makes the file read-only for everyone, so CreateTaggedFile cannot replace it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string err = ErrorOf([&] { CreateTaggedFile(locked.string()); });
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix; the part between
    // prefix and suffix is not compared.
    EXPECT_EQ(err.rfind("Could not delete existing file (" + locked.string() + ") in order to create a new one. ", 0), 0U) << err;
    EXPECT_NE(err.find(". Please delete it manually and try again."), std::string::npos);
    // The refused create must leave the old 3 bytes in place.
    EXPECT_EQ(fs::file_size(locked), 3U);
}

TEST(Blocks, WrongIdAndTooNewVersion)
{
    auto s = TBytes().U16(40).U16(0).Stream();
    EXPECT_EQ(ErrorOf([&] { ReadBlockID(50, s); }), "Expected \"50\" but read \"40\" when parsing stream");

    // Ids are reported as unsigned 16-bit numbers.
    auto big = TBytes().U16(0xFFFF).Stream();
    EXPECT_EQ(ErrorOf([&] { ReadBlockID(50, big); }), "Expected \"50\" but read \"65535\" when parsing stream");

    // Versions from 0 up to the given maximum are returned as read; only a larger version throws.
    for (std::uint16_t v : {0, 1, 2}) {
        auto vs = TBytes().U16(v).Stream();
        EXPECT_EQ(ReadBlockVersion(2, vs), v);
    }
    auto v3 = TBytes().U16(3).Stream();
    try {
        ReadBlockVersion(2, v3);
        FAIL();
    } catch (const EFileParserException& e) {
        EXPECT_STREQ(e.what(), "Unimplemented version");
    }
}

TEST(Items, LayoutIsLittleEndianAndUnpadded)
{
    TMemoryStream s;
    // The expected bytes below show no padding: header 4 bytes, integer 4, boolean 1, double 8,
    // column id 8 + 4, 29 in all.
    WriteBlockHeader(0x1234, 2, s);
    WriteInteger(-2, s);
    WriteBoolean(true, s);
    WriteDouble(1.0, s);
    WriteColumnID({38800.5, 7}, s);
    const std::vector<std::uint8_t> expected = TBytes()
                                                   .Raw({0x34, 0x12, 0x02, 0x00})
                                                   .Raw({0xFE, 0xFF, 0xFF, 0xFF})
                                                   .U8(1)
                                                   .Raw({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})
                                                   .F64(38800.5)
                                                   .I32(7)
                                                   .Data();
    EXPECT_EQ(s.Bytes(), expected);
    s.Seek(0);
    EXPECT_EQ(ReadBlockHeader(0x1234, 2, s), 2);
    EXPECT_EQ(ReadInteger(s), -2);
    EXPECT_TRUE(ReadBoolean(s));
    EXPECT_EQ(ReadDouble(s), 1.0);
    EXPECT_EQ(ReadColumnID(s), (TColumnID{38800.5, 7}));
    // Any non-zero byte is true.
    auto b = TBytes().U8(0x80).Stream();
    EXPECT_TRUE(ReadBoolean(b));
}

TEST(Items, TextsInEveryForm)
{
    TMemoryStream s;
    WriteAnsiText("", s);
    WriteAnsiText("Température µm", s);
    WriteWideText("abc", s);
    WriteWideTextAsBytes("Δf 𝜈", s);
    // The empty text is still written in full: tag 10 and a count of 0, 6 bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(s.Bytes().begin(), s.Bytes().begin() + 6), TBytes().U16(10).I32(0).Data());
    s.Seek(0);
    EXPECT_EQ(ReadAnsiText(s), "");
    const auto posBefore = s.Position();
    EXPECT_EQ(ReadAnsiText(s), "Température µm");
    // "Température µm" has 14 characters but more bytes in UTF-8, so the 14 read bytes show the
    // text is stored in a single-byte code page.
    EXPECT_EQ(s.Position() - posBefore, 6 + 14);  // one byte per character in the code page
    const auto wideStart = s.Position();
    EXPECT_EQ(ReadWideText(s), "abc");
    EXPECT_EQ(s.Position() - wideStart, 6 + 6);  // count 3 is followed by exactly 6 bytes
    EXPECT_EQ(ReadWideTextAsBytes(s), "Δf 𝜈");
    EXPECT_EQ(s.Remaining(), 0);
}

TEST(Items, TextAnyFormFollowsTheTag)
{
    auto s = TBytes().Ansi("eight").Wide("wide").U16(11).Stream();
    std::string text = "kept";
    ReadTextAnyForm(text, s);
    EXPECT_EQ(text, "eight");
    ReadTextAnyForm(text, s);
    EXPECT_EQ(text, "wide");
    // Tag 11 selects no text form, so only the tag is consumed and the text keeps its old value.
    ReadTextAnyForm(text, s);  // another tag reads nothing more
    EXPECT_EQ(text, "wide");
    EXPECT_EQ(s.Remaining(), 0);

    auto noTag = TBytes().I32(2).Raw("ok").Stream();
    // With false no tag is read; the count and bytes follow directly.
    ReadTextAnyForm(text, noTag, false);
    EXPECT_EQ(text, "ok");
}

TEST(Items, WideCharNeedsOneCharacter)
{
    TMemoryStream s;
    WriteWideChar(u'B', s);
    s.Seek(0);
    EXPECT_EQ(ReadWideChar(s), u'B');
    auto empty = TBytes().Wide("").Stream();
    EXPECT_THROW(ReadWideChar(empty), Exception);
}

TEST(Items, DoubleArrayGrowsButNeverShrinks)
{
    TMemoryStream s;
    WriteDoubleArray(std::vector<double>{1, 2, 3, 4, 5}, s);
    s.Seek(0);
    TDoubleVector values(10, -1.0);
    // The 5 values overwrite positions 0 to 4; the vector keeps its 10 elements and position 5
    // keeps -1.
    EXPECT_EQ(ReadDoubleArray(values, 0, s), 5);
    ASSERT_EQ(values.size(), 10U);
    EXPECT_EQ(values[4], 5.0);
    EXPECT_EQ(values[5], -1.0);

    s.Seek(0);
    std::vector<double> small{9.0};
    // Offset 1 keeps the 9 in place and grows the vector to 1 + 5 = 6 elements.
    ReadDoubleArray(small, 1, s);
    EXPECT_EQ(small, (std::vector<double>{9, 1, 2, 3, 4, 5}));

    // NaN and its payload survive.
    TMemoryStream n;
    WriteDoubleArray(std::vector<double>{kEmptyValue}, n);
    n.Seek(0);
    std::vector<double> back;
    ReadDoubleArray(back, 0, n);
    // The bit patterns are compared because NaN never equals itself.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back[0]), kEmptyValueBits);

    TMemoryStream r;
    TDoubleVector range{0, 1, 2, 3};
    // Writes elements 1 and 2 of range, as the expected {1, 2} shows; the null pointer call writes
    // an empty array header.
    WriteDoubleArrayRange(range, 1, 2, r);
    WriteDoubleArray(nullptr, 0, r);
    r.Seek(0);
    EXPECT_EQ(r.Bytes(), TBytes().Doubles({1, 2}).Doubles({}).Data());
}

TEST(Items, ByteArraysRawBlocksAndSkips)
{
    TMemoryStream s;
    const std::uint8_t bytes[] = {5, 6, 7};
    WriteByteArray(bytes, 3, s);
    WriteRawBlock({1, 2}, s);
    WriteDoubleArray(std::vector<double>{1.5}, s);
    WriteInteger(99, s);
    s.Seek(0);
    TByteVector back;
    EXPECT_EQ(ReadByteArray(back, 0, s), 3);
    EXPECT_EQ(back[2], 7);
    // The skips must leave the stream exactly at the integer 99.
    SkipRawBlock(s);
    SkipDoubleArray(s);
    EXPECT_EQ(ReadInteger(s), 99);
}

TEST(Items, StringListsUseCrLfAndCountZeroKeepsTheList)
{
    TMemoryStream s;
    WriteStrings({"first", "", "dritte Zeile ä"}, s);
    // 25 is "first\r\n" (7) + "\r\n" (2) + "dritte Zeile " (13) + ä as one byte 0xE4 + "\r\n" (2).
    EXPECT_EQ(s.Bytes(), TBytes().U16(112).I64(25).Raw("first\r\n\r\ndritte Zeile \xE4\r\n").Data());
    s.Seek(0);
    std::vector<std::string> lines;
    ReadStrings(lines, s);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "dritte Zeile ä"}));

    auto zero = TBytes().U16(112).I64(0).Stream();
    std::vector<std::string> kept{"kept"};
    // A count of 0 returns without touching the list.
    ReadStrings(kept, zero);
    EXPECT_EQ(kept, std::vector<std::string>{"kept"});

    auto mixed = TBytes().U16(112).I64(5).Raw("a\rb\nc").Stream();
    // A lone CR or LF each end a line, the last line needs no terminator, and the earlier lines in
    // lines are replaced.
    ReadStrings(lines, mixed);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Items, CountedBufferTakesWhatFitsAndSkipsTheRest)
{
    auto s = TBytes().I32(5).Raw("abcde").I32(1).Raw("z").U8(42).Stream();
    char buf[3] = {'.', '.', '.'};
    // Of the 5 counted bytes, 3 fit in the buffer and "de" is skipped.
    ReadCountedBuffer(buf, 3, s);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // A count of 1 overwrites only the first byte, so "bc" stays from the last read; the later
    // ReadByte shows the skip landed on 42.
    ReadCountedBuffer(buf, 3, s);
    EXPECT_EQ(std::string(buf, 3), "zbc");
    EXPECT_EQ(ReadByte(s), 42);
}

TEST(Items, SettingsStoreFramingAndSkip)
{
    TMemoryStream s;
    WriteSettingsToStream({"[Section]", "Name=1", ""}, s);
    WriteInteger(5, s);
    s.Seek(0);
    EXPECT_EQ(ReadSettingsFromStream(s), (std::vector<std::string>{"[Section]", "Name=1", ""}));
    s.Seek(0);
    SkipSettingsStore(s);
    EXPECT_EQ(ReadInteger(s), 5);

    auto older = TBytes().U16(19).I32(1).Ansi("x").U8(1).Stream();
    // Tag 19 followed by a count of 1 and one tag-10 text is skipped, leaving the stream at the
    // trailing byte.
    SkipSettingsStore(older);
    EXPECT_EQ(ReadByte(older), 1);
    auto newer = TBytes().U16(21).I32(0).Stream();
    // Tag 21 is refused with a parser error.
    EXPECT_THROW(SkipSettingsStore(newer), EFileParserException);
}

TEST(Items, Flags)
{
    TMemoryStream s;
    WriteFlags(5, s);
    // Tag 231 followed by the value as a U16.
    EXPECT_EQ(s.Bytes(), TBytes().U16(231).U16(5).Data());
    s.Seek(0);
    EXPECT_EQ(ReadFlags(s), 5);
}

// Every case must raise EReadError with "Stream read error" in its message, whether the data ends
// early or a count is negative or far larger than the remaining bytes.
TEST(CorruptInput, ReadingPastTheEndOrHugeCountsFailCleanly)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<void(TStream&)> read;
    };
    const std::vector<Case> cases = {
        {"truncated int", {1, 2}, [](TStream& s) { ReadInteger(s); }},
        {"text count beyond end", TBytes().U16(10).I32(1000).Raw("abc").Data(), [](TStream& s) { ReadAnsiText(s); }},
        {"negative text count", TBytes().U16(10).I32(-1).Data(), [](TStream& s) { ReadAnsiText(s); }},
        {"huge double array", TBytes().U16(11).I32(0x7FFFFFFF).Data(),
         [](TStream& s) {
             std::vector<double> v;
             ReadDoubleArray(v, 0, s);
         }},
        {"huge wide text", TBytes().U16(110).I32(0x40000000).Data(), [](TStream& s) { ReadWideText(s); }},
        {"huge string list", TBytes().U16(112).I64(1LL << 40).Data(),
         [](TStream& s) {
             std::vector<std::string> l;
             ReadStrings(l, s);
         }},
        {"huge settings store", TBytes().U16(20).I32(0x7FFFFFFF).Data(), [](TStream& s) { ReadSettingsFromStream(s); }},
        {"skip beyond end", TBytes().U16(12).I32(100).Data(), [](TStream& s) { SkipRawBlock(s); }},
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        try {
            c.read(s);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("Stream read error"), std::string::npos) << c.name;
        }
    }
}

TEST(FileStream, RoundTripThroughAFile)
{
    TempDir dir;
    const fs::path p = dir / "data.bin";
    {
        TFileStream out(p.string(), TFileStream::TMode::Create);
        WriteDoubleArray(std::vector<double>(1000, 2.5), out);
        out.Close();
    }
    TFileStream in(p.string(), TFileStream::TMode::OpenRead);
    // 2 bytes of tag, 4 of count and 1000 doubles of 8 bytes each.
    EXPECT_EQ(in.Size(), 2 + 4 + 8000);
    std::vector<double> v;
    EXPECT_EQ(ReadDoubleArray(v, 0, in), 1000);
    EXPECT_EQ(v.back(), 2.5);
    EXPECT_EQ(in.Remaining(), 0);
    // Reading one byte at the end of the file raises EReadError.
    EXPECT_THROW(ReadByte(in), EReadError);
    EXPECT_THROW(TFileStream((dir / "missing").string(), TFileStream::TMode::OpenRead), Exception);
}

}  // namespace
}  // namespace kelvix
