// A damaged classic file opens with what could be read and says so once,
// also when it is split into one document per sensor.

#include "docset/DocSetTestSupport.h"
#include "core/stream/Stream.h"

namespace kelvix::testing {
namespace {

class DamagedFilesTest : public DocSetTest {};

// The split reads the file once per sensor, and each read reported the
// damage again.
TEST_F(DamagedFilesTest, DamagedFileSplitPerSensorReportsTheDamageOnce)
{
    DocumentPreferences().AskBeforeSplitKavel401File = false;
    TMemoryStream full;
    synth::WriteKsdBinary(Recording(2, 50), full, synth::TKsdWriteOptions{});
    std::vector<std::uint8_t> bytes = full.Bytes();
    // The temperature block (2014, version 1) claims thousands of channels.
    const std::uint8_t header[4] = {0xDE, 0x07, 0x01, 0x00};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, bytes.end());
    const auto count = static_cast<std::size_t>(at - bytes.begin()) + 4;
    bytes[count] = 0x88;
    bytes[count + 1] = 0x13;  // 5000
    const std::string file = Path("damaged.ksd");
    {
        TFileStream out(file, TFileStream::TMode::Create);
        out.Write(bytes.data(), bytes.size());
        out.Close();
    }

    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Set->DataCount(), 2);
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Text, "Could not open file \"" + file +
                                            "\". Stream read error: unexpected end of data\n"
                                            "The file is damaged: only sensors 1 and 2 with 50 rows could be read; the temperatures, "
                                            "the notes, the instrument information and the liquid-handler events could not.");
    // Each sensor's document keeps its columns.
    std::set<std::string> times;
    for (std::int32_t i = 1; i <= 2; ++i) times.insert(Bundle(i).GridData()->DataColumns().GetColumnByIndex(1)->Name());
    EXPECT_EQ(times, (std::set<std::string>{"Time_1", "Time_2"}));

    // Errors of another open are shown again.
    Set->CloseAll(&Prompts, false, false);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Prompts.Messages.size(), 2U);
}

// A file cut off before any sensor was whole opened as an empty document
// (three blank columns) after the message.
TEST_F(DamagedFilesTest, DamagedFileWithNothingReadableOpensNoDocument)
{
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "not split");
        DocumentPreferences().SplitKavel401Files = split;
        DocumentPreferences().AskBeforeSplitKavel401File = false;
        TMemoryStream full;
        synth::WriteKsdBinary(Recording(2, 500), full, synth::TKsdWriteOptions{});
        const std::string file = Path("cut.ksd");
        {
            TFileStream out(file, TFileStream::TMode::Create);
            out.Write(full.Bytes().data(), full.Bytes().size() / 5);
            out.Close();
        }
        EXPECT_THROW_TEXT(Set->LoadFile(file, "", false), Exception,
                          "Could not open file \"" + file +
                              "\". Stream read error: unexpected end of data\nThe file is damaged; none of its data could be read.");
        EXPECT_EQ(Set->DataCount(), 0);
        EXPECT_TRUE(Host.Windows.empty());
        EXPECT_TRUE(Prompts.Messages.empty());
    }
}

}  // namespace
}  // namespace kelvix::testing
