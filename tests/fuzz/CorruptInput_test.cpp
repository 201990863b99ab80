// Random truncations and byte flips of valid streams: every read ends either
// with data or with one of our exceptions carrying a message; never a crash,
// a hang, a foreign exception or an absurd allocation. Meant to run under the
// sanitizer preset.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/base/Errors.h"
#include "core/columns/DataColumns.h"
#include "core/notes/Notes.h"
#include "core/notes/RtfReader.h"
#include "core/stream/TaggedStream.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "import/events/LiqHndlrInfo.h"

namespace kelvix {
namespace {

// Mutations per stream; with fixed seeds each run makes the same 10000 inputs, so a failing round
// can be replayed by its number.
constexpr int kRounds = 10000;

struct TOutcome {
    int Succeeded = 0;
    int Failed = 0;
};

// Kind 0 only flips bytes, 1 only truncates, 2 does both. valid must not be empty, since both
// distributions use size() - 1 as their upper bound. A flip can pick the same position twice or
// write the byte already there, so some outputs equal the input.
std::vector<std::uint8_t> Mutate(const std::vector<std::uint8_t>& valid, std::mt19937& rng)
{
    std::vector<std::uint8_t> bytes = valid;
    std::uniform_int_distribution<int> kind(0, 2);
    const int k = kind(rng);
    if (k != 1) {  // flip one to four bytes
        std::uniform_int_distribution<std::size_t> pos(0, bytes.size() - 1);
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<int> value(0, 255);
        for (int i = count(rng); i > 0; --i) bytes[pos(rng)] = static_cast<std::uint8_t>(value(rng));
    }
    if (k != 0) {  // truncate
        // The new length is at most size() - 1, so a truncated stream is always shorter than the
        // valid one and may be empty.
        std::uniform_int_distribution<std::size_t> len(0, bytes.size() - 1);
        bytes.resize(len(rng));
    }
    return bytes;
}

// Each round reads a fresh memory stream through the callback, counting a return as success and
// one of the program's Exception types as failure; any other std::exception fails the test and
// ends the loop.
TOutcome Hammer(const std::vector<std::uint8_t>& valid, std::uint32_t seed, const std::function<void(TStream&)>& read)
{
    std::mt19937 rng(seed);
    TOutcome outcome;
    for (int round = 0; round < kRounds; ++round) {
        TMemoryStream stream(Mutate(valid, rng));
        try {
            read(stream);
            ++outcome.Succeeded;
        } catch (const Exception& e) {
            ++outcome.Failed;
            // Every Exception must carry text: an empty what() fails the test, but the loop goes
            // on.
            if (std::string(e.what()).empty()) ADD_FAILURE() << "round " << round << ": exception without a message";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": foreign exception " << e.what();
            break;
        }
    }
    return outcome;
}

// Builds a valid stream that covers names, units, scale, offset, modeling fields, empty cells in
// every seventh row and both row tags, so mutations can land in each part.
std::vector<std::uint8_t> ValidColumnSet()
{
    TDataColumns cols(nullptr);
    cols.SetColCount(3);
    cols.SetRowCount(20);
    const char* names[] = {"Time_1", "F_1:3", "D_1:3"};
    for (std::int32_t c = 1; c <= 3; ++c) {
        cols.SetName(c, names[c - 1]);
        TDataColumn* col = cols.GetColumnByIndex(c);
        col->SetUnits(c == 1 ? "s" : "Hz");
        col->SetScale(c);
        col->SetOffset(4.95e6);
        col->SetModelingID(c == 1 ? "Time" : "F3");
        col->SetModelType(1);
        for (std::int32_t r = 1; r <= 20; ++r) {
            if (r % 7 != 0) cols.SetValueAsDouble(c, r, r * 0.5 - c);
        }
    }
    cols.SetRowTag(3, TRowTag::rtMarked);
    cols.SetRowTag(5, TRowTag::rtMasked);
    TMemoryStream s;
    cols.WriteToStream(s);
    return s.Bytes();
}

TEST(CorruptInput, ColumnSetStream)
{
    const std::vector<std::uint8_t> valid = ValidColumnSet();
    {
        // The unmutated stream must read back fully and leave no bytes, so failures below come
        // from the mutations.
        TMemoryStream s(valid);
        TDataColumns cols(nullptr);
        cols.ReadFromStream(s, true, true);
        ASSERT_EQ(cols.ColCount(), 3);
        ASSERT_EQ(s.Remaining(), 0);
    }
    const TOutcome o = Hammer(valid, 1, [](TStream& s) {
        TDataColumns cols(nullptr);
        cols.ReadFromStream(s, true, true);
    });
    EXPECT_GT(o.Failed, kRounds / 2);  // most mutations must be noticed
}

TEST(CorruptInput, NotesBlock)
{
    TNotes notes;
    notes.SetStrings({"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}",
                      "\\viewkind4\\uc1\\pard\\f0\\fs20 Film on gold, 22 \\'b0C, \\u916?f\\par", "}"});
    notes.SetTag(3);
    TMemoryStream s;
    notes.WriteToStream(s);
    // The RTF lines are parsed after each successful read, so mutated text also goes through
    // ReadRtfLines.
    const TOutcome o = Hammer(s.Bytes(), 2, [](TStream& in) {
        TNotes read;
        read.ReadFromStream(in);
        // What a notes window would do with the text next.
        ReadRtfLines(read.Strings());
    });
    // Both outcomes must occur.
    EXPECT_GT(o.Failed, 0);
    EXPECT_GT(o.Succeeded, 0);
}

TEST(CorruptInput, LiquidHandlerBlock)
{
    TLiqHndlrInfo info;
    info.CreateLiqHndlrEventSeriesList(true);
    info.FLiqHndlrSeriesIsNorda = true;
    for (int sensor = 1; sensor <= 2; ++sensor) {
        auto series = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
        for (int i = 0; i < 3; ++i) {
            TNordaLiqPgrmEvent e;
            e.EventType = i % 2 == 0 ? TNordaLiqPgrmEventType::npetStartSampleFlow : TNordaLiqPgrmEventType::npetStopSampleFlow;
            e.EventTime = 46000.0 + i * 0.01;
            e.Caption = "Sample " + std::to_string(i);
            e.Xtal = sensor;
            e.Speed = 0.1;
            e.Row = u'B';
            series->AddEvent(e);
        }
        info.FLiqHndlrEventSeriesList->Add(std::move(series));
    }
    TMemoryStream s;
    info.WriteLiqHndlrInfoToStream(s);
    for (const bool acquisitionMode : {false, true}) {
        // Only the rules inside Hammer are checked here; the two modes use different seeds and so
        // different mutations.
        Hammer(s.Bytes(), acquisitionMode ? 4 : 3, [acquisitionMode](TStream& in) {
            TLiqHndlrInfo read;
            read.ReadLiqHndlrInfoFromStream(in, acquisitionMode, 46000.0);
        });
    }
}

}  // namespace
}  // namespace kelvix
