/*
 * Exercises the text file handler in two ways. It reads lines across its read chunks, including
 * mixed line ends and one line longer than a chunk. It also reports failures: each failing open,
 * create, append, read, write or close returns false and adds one message naming the file. After
 * all those failures the same object still creates and appends normally.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "core/document/TextFileHandler.h"

namespace kelvix::testing {
namespace {

class TextFileHandlerTest : public DocumentTest {};

TEST_F(TextFileHandlerTest, LinesAcrossChunksAndLongLines)
{
    // Lines of every length around the 4 MB chunk, one longer than a chunk.
    std::vector<std::string> lines;
    std::string bytes;
    // Builds at least 9 MB, so reading crosses a chunk boundary at least twice. The varying line
    // lengths put line ends at many offsets within a chunk.
    for (int i = 0; bytes.size() < (9u << 20); ++i) {
        std::string line(static_cast<std::size_t>((i * 7919) % 1000), static_cast<char>('a' + i % 26));
        if (i == 500) line.assign(5u << 20, 'x');
        lines.push_back(line);
        bytes += line + (i % 3 == 0 ? "\n" : "\r\n");
    }
    lines.push_back("last");
    // A lone CR also ends the last line, and the CR is expected to be left out of the text read
    // back.
    bytes += "last\r";
    WriteFile(Path("lines.txt"), bytes);

    TTextFileHandler file;
    ASSERT_TRUE(file.OpenForRead(Path("lines.txt")));
    std::string_view line;
    std::size_t n = 0;
    while (file.ReadLine(line)) {
        ASSERT_LT(n, lines.size());
        ASSERT_EQ(line, lines[n]) << n;
        ++n;
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_FALSE(file.Failed());
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(TextFileHandlerTest, ErrorsAreReported)
{
    const std::string missing = Path("no/such/file.txt");
    TTextFileHandler file;
    EXPECT_FALSE(file.OpenForRead(missing));
    EXPECT_FALSE(file.Create(missing));
    EXPECT_FALSE(file.Append(missing));
    ASSERT_TRUE(file.OpenForRead(Dir.string()));  // a folder opens but cannot be read
    std::string_view line;
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_TRUE(file.Failed());
    // The message names the folder, which is still the open file.
    EXPECT_FALSE(file.WriteLine("x"));  // opened for reading
    // On /dev/full the open and a buffered line both succeed, so the failure only shows when Close
    // flushes.
    ASSERT_TRUE(file.Create("/dev/full"));
    EXPECT_TRUE(file.WriteLine("buffered"));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "Couldn't open file " + missing,
                                  "Couldn't create file " + missing,
                                  "Couldn't append to file " + missing,
                                  "Couldn't read from file " + Dir.string(),
                                  "Couldn't write to file " + Dir.string(),
                                  "Couldn't write to file /dev/full",
                              }));

    ASSERT_TRUE(file.Create(Path("out.txt")));
    EXPECT_TRUE(file.WriteLine("one"));
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Append(Path("out.txt")));
    EXPECT_TRUE(file.Write("two"));
    EXPECT_TRUE(file.Close());
    // WriteLine ends its text with CR LF while Write adds nothing, and Append keeps what Create
    // wrote before it.
    EXPECT_EQ(ReadFile(Path("out.txt")), "one\r\ntwo");
}

}  // namespace
}  // namespace kelvix::testing
