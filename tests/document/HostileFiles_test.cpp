// Hostile ".ktd" files: counts and sizes that the file could not hold, and
// files cut short. Each must end in our message, without allocating what the
// count announces (the sanitizer build fails on such an allocation) and
// without touching another open document.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "support/StreamBytes.h"

// Under AddressSanitizer a single allocation above 1 GB fails the suite
// instead of succeeding quietly, so that a count followed blindly shows.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=0:max_allocation_size_mb=1024"; }
#endif

namespace kelvix::testing {
namespace {

const double E = kEmptyValue;
const std::string kPastEnd = "Stream read error: unexpected end of data";

// The start of a binary data file: header, data block 60 of version 5.
TBytes FileStart()
{
    TBytes b;
    b.Raw("Created by Kelvix\r\n").I32(kKelvixFileID).Block(60, 5);
    return b;
}

// A valid column set of one column "Time" with two rows, and the flags.
TBytes& ColumnSet(TBytes& b)
{
    b.Block(50, 1).I32(1).I32(2);
    b.Block(30, 1).Block(31, 3).U16(3);
    b.U8(1).Ansi("Time").U8(0).F64(40001.0).I32(5).U8(12).F64(40000.5).I32(77);
    b.Block(32, 2).Doubles({E, 1.5, 2.5});
    b.Block(40, 2).U16(13).I32(3).U8(0).U8(2).U8(1);
    return b.U16(231).U16(7);
}

struct THostileCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::string Message;
};

class HostileFilesTest : public DocumentTest {
protected:
    // Loads the bytes as a ".ktd" and returns the message raised.
    std::string LoadMessage(const std::vector<std::uint8_t>& bytes, const std::string& name = "hostile.ktd")
    {
        const std::string file = Path(name);
        WriteFile(file, bytes);
        TGridData doc;
        try {
            doc.LoadDataFile(file, "", false);
        } catch (const Exception& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(HostileFilesTest, CountsBeyondTheFileGiveOurMessageWithoutAllocating)
{
    TBytes hugeRows = FileStart();
    hugeRows.Block(50, 1).I32(1).I32(std::numeric_limits<std::int32_t>::max() - 1);  // the most a set may hold

    TBytes hugeNotes = FileStart();
    ColumnSet(hugeNotes).Block(2100, 4).I32(0).U16(112).I64(std::int64_t{4} << 30);

    TBytes negativeColumns = FileStart();
    negativeColumns.Block(50, 1).I32(-1).I32(2);

    TBytes negativeSettings = FileStart();
    ColumnSet(negativeSettings).Block(2100, 4).I32(0).U16(112).I64(0).Block(71, 0).I32(-5);

    TBytes newestVersion;
    newestVersion.Raw("Created by Kelvix\r\n").I32(kKelvixFileID).Block(60, 65535);

    TBytes notesNewest = FileStart();
    ColumnSet(notesNewest).Block(2100, 65535);

    TBytes settingsPastEnd = FileStart();
    ColumnSet(settingsPastEnd).Block(2100, 4).I32(0).U16(112).I64(0).Block(71, 0).I32(64).Raw({1, 2, 3});

    TBytes valuesPastEnd = FileStart();
    valuesPastEnd.Block(50, 1).I32(1).I32(2).Block(30, 1).Block(31, 3).U16(3);
    valuesPastEnd.U8(1).Ansi("Time").U8(0).F64(40001.0).I32(5).U8(12).F64(40000.5).I32(77);
    valuesPastEnd.Block(32, 2).U16(11).I32(1000000).F64(1.5);

    const std::vector<THostileCase> cases = {
        {"2^31-2 rows in a few bytes", hugeRows.Data(),
         "Stream read error: 1 columns of 2147483646 rows do not fit in the remaining 0 bytes"},
        {"notes of 4 GB", hugeNotes.Data(), kPastEnd},
        {"negative column count", negativeColumns.Data(), "Stream read error: negative column count -1"},
        {"negative model settings size", negativeSettings.Data(), "Stream read error: negative model settings size -5"},
        {"data block version 65535", newestVersion.Data(), "Unimplemented version"},
        {"notes block version 65535", notesNewest.Data(), "Unimplemented version"},
        {"model settings length past the end", settingsPastEnd.Data(), kPastEnd},
        {"value count past the end", valuesPastEnd.Data(), kPastEnd},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadMessage(c.Bytes), c.Message);
    }
    EXPECT_LT(hugeRows.Data().size(), 40U);
}

// Every prefix of a file the program wrote, so every block boundary among
// them, fails with a message of ours; the document opened before keeps its
// values.
TEST_F(HostileFilesTest, TruncatedFileFailsCleanlyAtEveryLengthAndLeavesOtherDocuments)
{
    TGridData written;
    Fill(written, 2, 3);
    written.Notes().SetStrings({"Film on gold", "second line"});
    written.SetFileName(Path("whole.ktd"));
    ASSERT_TRUE(written.SaveData(nullptr, 2));
    const std::string whole = ReadFile(Path("whole.ktd"));

    TGridData other;
    other.LoadDataFile(Path("whole.ktd"), "", false);
    ASSERT_EQ(other.DataColumns().GetValueAsDouble(2, 3), 203);

    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string message = LoadMessage(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                                                "cut.ktd");
        EXPECT_NE(message, "(no error)");
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find("std::"), std::string::npos) << message;
    }
    EXPECT_EQ(other.DataColumns().ColCount(), 2);
    EXPECT_EQ(other.DataColumns().RowCount(), 3);
    EXPECT_EQ(other.DataColumns().GetValueAsDouble(2, 3), 203);
    EXPECT_EQ(other.Notes().Strings(), (std::vector<std::string>{"Film on gold", "second line"}));
}

}  // namespace
}  // namespace kelvix::testing
