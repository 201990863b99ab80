/*
 * Tests how AssignColumnModelTypeInfo tags columns from their names and how ClassifyColumnNames
 * picks a naming scheme. The fixture fills a TDataColumns from TTag rows (name, sensor Xtal,
 * modeling ID, model type). Check blanks every tag, runs the tagger for a file format and compares
 * each column with the row it was built from, so one table gives both the names to tag and the
 * expected tags. Three name families appear: "F_s:n" per sensor, classic "F1 (Hz)", and
 * acquisition-text "F:i (Hz)", which is read only for the text acquisition format.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ColumnTestSupport.h"
#include "core/columns/ColumnModelTags.h"
#include "core/columns/DataColumns.h"

namespace kelvix::testing {
namespace {

using Scheme = TColumnNamingScheme;

// Binary data file, text acquisition file and binary acquisition file; of these, only the text
// acquisition format tags the "F:i" names.
const TKFileFormat kDataFile{TKFileType::kftKelvixData, 2};
const TKFileFormat kAcqText{TKFileType::kftKavelData, 1};
const TKFileFormat kAcqBinary{TKFileType::kftKavelData, 2};

struct TTag {
    const char* Name;
    std::int32_t Xtal;
    const char* ID;
    std::int32_t Type;
};

class ModelTagsTest : public ColumnTest {
protected:
    // Columns are 1-based, so column i takes columns[i - 1]; SetColCount runs first so every index
    // already exists.
    void Build(const std::vector<TTag>& columns)
    {
        Cols.SetColCount(static_cast<std::int32_t>(columns.size()));
        for (std::int32_t i = 1; i <= Cols.ColCount(); ++i) {
            const TTag& t = columns[static_cast<std::size_t>(i) - 1];
            TDataColumn& c = *Cols.GetColumnByIndex(i);
            c.SetName(t.Name);
            c.SetXtal(t.Xtal);
            c.SetModelingID(t.ID);
            c.SetModelType(t.Type);
        }
    }

    // Compares sensor, ID and type only; the name is used just to label failures.
    void Expect(const std::vector<TTag>& expected)
    {
        ASSERT_EQ(Cols.ColCount(), static_cast<std::int32_t>(expected.size()));
        for (std::int32_t i = 1; i <= Cols.ColCount(); ++i) {
            const TTag& t = expected[static_cast<std::size_t>(i) - 1];
            const TDataColumn& c = *Cols.GetColumnByIndex(i);
            EXPECT_EQ(c.Xtal(), t.Xtal) << t.Name;
            EXPECT_EQ(c.ModelingID(), t.ID) << t.Name;
            EXPECT_EQ(c.ModelType(), t.Type) << t.Name;
        }
    }

    // Tags the columns given untagged and compares with the expectation.
    void Check(const TKFileFormat& format, const std::vector<TTag>& expected)
    {
        // Keeps the names and clears the tags to 0, "" and 0, so the tagger starts from nothing.
        std::vector<TTag> input = expected;
        for (TTag& t : input) t = {t.Name, 0, "", 0};
        Build(input);
        AssignColumnModelTypeInfo(Cols, format);
        Expect(expected);
    }

    TDataColumns Cols{nullptr};
};

TEST_F(ModelTagsTest, MultiSensorWithCommonTime)
{
    // A shared "Time" column is tagged with sensor 255, while each F_s:n and D_s:n column takes
    // sensor s and an ID made of its letter and overtone.
    Check(kDataFile, {
                         {"Time", 255, "Time", 1},
                         {"F_1:3", 1, "F3", 1},
                         {"D_1:3", 1, "D3", 1},
                         {"F_2:3", 2, "F3", 1},
                     });
    // Scanning starts at column 1, yet "Time" alone does not decide the scheme; F_1:3 in column 2
    // does.
    std::int32_t deciding = 0;
    EXPECT_EQ(ClassifyColumnNames(Cols, kDataFile, 1, deciding), Scheme::cnsMultiSensorCommonTime);
    EXPECT_EQ(deciding, 2);
}

TEST_F(ModelTagsTest, MultiSensorTakesTheOvertoneAsWritten)
{
    // The overtone text is copied unchanged ("03" gives "F03"); a "fit" prefix in any case gives
    // sensor 0 and type 2, and the ID keeps what follows, trailing space included.
    Check(kDataFile, {
                         {"Time_1", 1, "Time", 1},
                         {"F_1:1", 1, "F1", 1},
                         {"D_2:11", 2, "D11", 1},
                         {"F_3:03", 3, "F03", 1},
                         {"fit D5", 0, "D5", 2},
                         {"FIT F3 x", 0, "F3 ", 2},
                         {"F_5:3", 0, "", 0},       // sensor beyond 4
                         {"F_1:3 (Hz)", 0, "", 0},  // no plain overtone number
                         {"F_1:0", 0, "", 0},
                         {"Time_5", 0, "", 0},
                         {"Temp", 0, "", 0},
                     });
    std::int32_t deciding = 0;
    EXPECT_EQ(ClassifyColumnNames(Cols, kDataFile, 1, deciding), Scheme::cnsMultiSensor);
    EXPECT_EQ(deciding, 1);
}

TEST_F(ModelTagsTest, TaggingKeepsWhatIsAlreadySet)
{
    // Per column: F_1:3 keeps all three tags, D_1:3 keeps type 3 but takes sensor 1 and ID D3,
    // Time_2 keeps type 1 and its empty ID but takes sensor 2, Time_3 keeps ID "Clock", and plain
    // Time keeps sensor 3.
    Build({
        {"Time", 3, "", 0},
        {"F_1:3", 2, "X", 2},
        {"D_1:3", 7, "", 3},
        {"Time_2", 9, "", 1},
        {"Time_3", 0, "Clock", 0},
    });
    AssignColumnModelTypeInfo(Cols, kDataFile);
    Expect({
        {"Time", 3, "Time", 1},
        {"F_1:3", 2, "X", 2},
        {"D_1:3", 1, "D3", 3},
        {"Time_2", 2, "", 1},
        {"Time_3", 3, "Clock", 1},
    });
}

TEST_F(ModelTagsTest, ClassicNames)
{
    // Classic names tag only overtones 1, 3, 5 and 7 and always give sensor 1.
    Check(kDataFile, {
                         {"Time (min)", 1, "Time", 1},
                         {"F1 (Hz)", 1, "F1", 1},
                         {"D1 (1E-6)", 1, "D1", 1},
                         {"F3/3 (Hz)", 1, "F3", 1},
                         {"D3 (1E-6)", 1, "D3", 1},
                         {"F5/5 (Hz)", 1, "F5", 1},
                         {"D5 (1E-6)", 1, "D5", 1},
                         {"F7/7 (Hz)", 1, "F7", 1},
                         {"D7 (1E-6)", 1, "D7", 1},
                         {"F9/9 (Hz)", 0, "", 0},  // fits the pattern, not the list
                         {"Temperature (C)", 0, "", 0},
                     });
}

TEST_F(ModelTagsTest, AcquisitionTextScheme)
{
    // Index i in "F:i" maps to overtone 2i + 1: 0 gives F1, 1 gives F3, 2 gives D5; "F:x" still
    // gets sensor 1 and type 1 but no ID.
    Check(kAcqText, {
                        {"AcqTime:1 (s)", 1, "Time", 1},
                        {"F:1 (Hz)", 1, "F3", 1},
                        {"D:1 (1E-6)", 1, "D3", 1},
                        {"F:0 (Hz)", 1, "F1", 1},
                        {"D:2 (1E-6)", 1, "D5", 1},
                        {"F:x", 1, "", 1},
                        {"Actual Temperature (Celsius)", 0, "", 0},
                    });
    // The binary acquisition file is not tagged here.
    Check(kAcqBinary, {{"F:1 (Hz)", 0, "", 0}, {"D:1 (1E-6)", 0, "", 0}, {"F_1:3", 0, "", 0}, {"D_1:3", 0, "", 0}});
    // Outside acquisition files the text names mean nothing.
    Check(kDataFile, {{"AcqTime:1 (s)", 0, "", 0}, {"F:1 (Hz)", 0, "", 0}, {"D:1 (1E-6)", 0, "", 0}});
}

TEST_F(ModelTagsTest, TwoColumnsMustAgreeOnTheScheme)
{
    // Each set below has to stay completely untagged, the empty set included.
    const std::vector<std::vector<TTag>> untagged = {
        {{"Time", 0, "", 0}, {"F_1:3", 0, "", 0}, {"Other", 0, "", 0}},  // one matching column
        {{"F_1:3", 0, "", 0}, {"F1 (Hz)", 0, "", 0}},                    // two schemes
        {{"F1 (Hz)", 0, "", 0}, {"F_1:3", 0, "", 0}, {"D_1:3", 0, "", 0}},
        {{"X", 0, "", 0}, {"Y", 0, "", 0}},
        {},
    };
    for (const auto& columns : untagged) {
        Check(kDataFile, columns);
    }
    // Starts at 7 to show that the call overwrites it.
    std::int32_t deciding = 7;
    Build({{"F1 (Hz)", 0, "", 0}, {"A", 0, "", 0}, {"F_1:3", 0, "", 0}});
    // Starting at column 2 skips the classic "F1 (Hz)"; "A" fits nothing, so F_1:3 in column 3
    // decides.
    EXPECT_EQ(ClassifyColumnNames(Cols, kDataFile, 2, deciding), Scheme::cnsMultiSensor);
    EXPECT_EQ(deciding, 3);
    // A start past the last column gives no scheme and resets the deciding column to 0.
    EXPECT_EQ(ClassifyColumnNames(Cols, kDataFile, 4, deciding), Scheme::cnsNone);
    EXPECT_EQ(deciding, 0);
}

}  // namespace
}  // namespace kelvix::testing
