/*
 * Exercises the column set, which keeps several data columns at one shared row count together with
 * a per-row tag byte. The tests cover default naming, name uniqueness across letter case with an
 * error prompt, moving, extracting and reinserting columns, and row insertion and deletion that
 * shift values and tags together. They also cover tag bit counts, sensor column lookup by modeling
 * ID and Xtal, tab-separated text lines and undo snapshots. The ColumnSetTest fixture builds sets
 * with traceable cell values and reads back whole columns and the tag bytes without element 0.
 * Refused renames are checked through the messages recorded by the fixture's scripted prompts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ColumnTestSupport.h"
#include "core/base/Errors.h"
#include "core/columns/DataColumns.h"

namespace kelvix::testing {
namespace {

const double E = kEmptyValue;

class ColumnSetTest : public ColumnTest {
protected:
    // Columns named as given, `rows` rows; cell (c, r) holds c * 10 + r.
    void Build(const std::vector<std::string>& names, std::int32_t rows)
    {
        // With the cell pattern, column 2 row 3 holds 23, so any value that has been shifted still
        // shows where it came from.
        Cols.SetColCount(static_cast<std::int32_t>(names.size()));
        Cols.SetRowCount(rows);
        for (std::int32_t c = 1; c <= Cols.ColCount(); ++c) {
            Cols.GetColumnByIndex(c)->SetName(names[static_cast<std::size_t>(c) - 1]);
            for (std::int32_t r = 1; r <= rows; ++r) Cols.SetValueAsDouble(c, r, c * 10 + r);
        }
        // Building counts as changes, so the flag is cleared to let each test see only its own
        // changes.
        Cols.SetNotChanged();
    }

    std::vector<double> Column(std::int32_t c) const
    {
        std::vector<double> v;
        for (std::int32_t r = 1; r <= Cols.RowCount(); ++r) v.push_back(Cols.GetValueAsDouble(c, r));
        return v;
    }

    std::vector<std::uint8_t> Tags() const
    {
        // The tag array has an element 0 like the value arrays; dropping it makes index i stand
        // for row i + 1.
        const auto t = Cols.RowAttributes();
        return {t.begin() + 1, t.end()};
    }

    void ExpectColumn(std::int32_t c, const std::vector<double>& expected) const
    {
        const std::vector<double> actual = Column(c);
        ASSERT_EQ(actual.size(), expected.size()) << "column " << c;
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Bits(actual[i]), Bits(expected[i])) << "column " << c << " row " << i + 1;
    }

    std::vector<std::string> Names() const
    {
        // The stale seed shows that GetColumnNames replaces the contents of the vector rather than
        // appending to it.
        std::vector<std::string> names{"stale"};
        Cols.GetColumnNames(names);
        return names;
    }

    // The set is made with a null owner, and the columns it creates report nullptr as their owner
    // as well.
    TDataColumns Cols{nullptr};
};

TEST_F(ColumnSetTest, NewSetIsEmpty)
{
    EXPECT_EQ(Cols.ColCount(), 0);
    EXPECT_EQ(Cols.RowCount(), 0);
    // Even an empty set holds element 0 of its tag array.
    EXPECT_EQ(Cols.RowAttributes().size(), 1U);
    EXPECT_FALSE(Cols.IsChanged());
    // With no columns the header line is empty.
    EXPECT_EQ(Cols.GetFileLineHeader(), "");
}

TEST_F(ColumnSetTest, DefaultNamesSkipNamesInUse)
{
    Cols.SetRowCount(2);
    Cols.SetColCount(2);
    // New columns are named "No name n" from a counter that keeps rising.
    EXPECT_EQ(Names(), (std::vector<std::string>{"No name 1", "No name 2"}));
    EXPECT_EQ(Cols.GetColumnByIndex(2)->RowCount(), 2);
    EXPECT_EQ(Cols.GetColumnByIndex(2)->Owner(), nullptr);
    EXPECT_TRUE(Cols.IsChanged());
    Cols.SetName(1, "no NAME 3");
    Cols.SetName(2, "No name 4");
    // The next default name skips 3 and 4 because names in use are compared regardless of letter
    // case, as "no NAME 3" shows.
    EXPECT_TRUE(Cols.AddColumn());
    EXPECT_EQ(Cols.GetName(3), "No name 5");
    // InsertColumn(1) places the new column first and again takes the next unused number.
    Cols.InsertColumn(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"No name 6", "no NAME 3", "No name 4", "No name 5"}));
    // Shrinking removes columns from the end.
    Cols.SetColCount(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"No name 6"}));
    Cols.SetColCount(0);
    // Emptying the set does not reset the counter, so the next name is No name 7.
    Cols.AddColumn();
    EXPECT_EQ(Cols.GetName(1), "No name 7");
}

TEST_F(ColumnSetTest, RenameRefusesADuplicateInAnyLetterCase)
{
    Build({"Time", "B", "\xC3\x9C" "bung"}, 1);  // "Übung"
    // A rename to a name that exists in another letter case is refused: SetName returns false,
    // keeps the old name, records one error prompt with an OK button and leaves the set unchanged.
    EXPECT_FALSE(Cols.SetName(2, "time"));
    EXPECT_EQ(Cols.GetName(2), "B");
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Text, "A column named \"time\" already exists.");
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::Ok);
    EXPECT_FALSE(Cols.IsChanged());

    // Case folding covers non-ASCII letters too, so this variant of the third name collides.
    EXPECT_FALSE(Cols.SetName(2, "\xC3\xBC" "BUNG"));  // "üBUNG"
    // Renaming a column to a case variant of its own name is allowed.
    EXPECT_TRUE(Cols.SetName(1, "TIME"));
    EXPECT_EQ(Cols.GetName(1), "TIME");
    EXPECT_TRUE(Cols.SetName(2, "Times"));
    // Only the second refusal added a prompt, so two messages are recorded in all.
    EXPECT_EQ(Prompts.Messages.size(), 2U);
    // Lookup by name also ignores letter case, and it returns 0 when no column matches.
    EXPECT_EQ(Cols.GetColumnIndex("times"), 2);
    EXPECT_EQ(Cols.GetColumnIndex("\xC3\xBC" "bung"), 3);
    EXPECT_EQ(Cols.GetColumnIndex("nothing"), 0);
}

TEST_F(ColumnSetTest, ColumnsAreFoundMovedTakenOutAndPutBack)
{
    Build({"A", "B", "C"}, 2);
    TDataColumn* a = Cols.GetColumnByIndex(1);
    // MoveColumn takes the column out of position 1 and puts it at 3, shifting the others left.
    Cols.MoveColumn(1, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Cols.GetColumnIndex(a), 3);
    // A null pointer matches no column and gives 0.
    EXPECT_EQ(Cols.GetColumnIndex(static_cast<const TDataColumn*>(nullptr)), 0);
    EXPECT_TRUE(Cols.IsChanged());

    // With false the lookup matches the current ID; with true it matches the ID the column was
    // created with, as the calls after the ID change show.
    EXPECT_EQ(Cols.GetColumnByID(a->ID(), false), a);
    // Restoring undo data that carries a different ID replaces the current ID, while the creation
    // ID stays.
    a->SetUndoData({{E, E}, [&] {
                        TDataColumnProperties p = a->Properties();
                        p.ID = {1.0, 77};
                        return p;
                    }()},
                   std::vector<std::int32_t>{1, 2});
    EXPECT_EQ(Cols.GetColumnByID(a->ID(), false), a);
    EXPECT_EQ(Cols.GetColumnByID(a->ID(), true), nullptr);
    EXPECT_EQ(Cols.GetColumnByID(a->CreationID(), true), a);
    // This ID has the same index as the new one but a different time, and it matches nothing.
    EXPECT_EQ(Cols.GetColumnByID(TColumnID{2.0, 77}, false), nullptr);

    // ExtractColumn removes the column from the set and hands it to the caller as a unique_ptr.
    std::unique_ptr<TDataColumn> taken = Cols.ExtractColumn(3);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(Cols.ColCount(), 2);
    // Putting it back at position 1 keeps the very same object.
    Cols.InsertExistingColumn(1, std::move(taken));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Cols.GetColumnByIndex(1), a);

    auto stranger = std::make_unique<TDataColumn>("X", nullptr, 5);
    // Refused are a column whose 5 rows differ from the set's 2, a null pointer, and position 5 in
    // a 3-column set.
    EXPECT_THROW(Cols.InsertExistingColumn(1, std::move(stranger)), EAssertionFailed);
    EXPECT_THROW(Cols.InsertExistingColumn(1, nullptr), EAssertionFailed);
    EXPECT_THROW(Cols.InsertExistingColumn(5, std::make_unique<TDataColumn>("Y", nullptr, 2)), EAssertionFailed);

    Cols.DeleteColumn(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ColumnSetTest, ColumnIndicesOutsideTheSetFailAssertions)
{
    Build({"A", "B"}, 1);
    // Column indices are checked by assertion, and its text names the condition. Bad row indices
    // reach the column and raise ERangeError.
    EXPECT_THROW_TEXT(Cols.GetColumnByIndex(0), EAssertionFailed, "Column index out of range (Col >= 1 && Col <= ColCount())");
    EXPECT_THROW(Cols.GetColumnByIndex(3), EAssertionFailed);
    EXPECT_THROW(Cols.GetName(3), EAssertionFailed);
    EXPECT_THROW(Cols.SetValueAsString(0, 1, "1"), EAssertionFailed);
    EXPECT_THROW(Cols.DeleteColumn(3), EAssertionFailed);
    EXPECT_THROW(Cols.InsertColumn(0), EAssertionFailed);
    // Position 4 is out of range for inserting into two columns, and MoveColumn needs both
    // positions inside the set.
    EXPECT_THROW(Cols.InsertColumn(4), EAssertionFailed);
    EXPECT_THROW(Cols.MoveColumn(1, 3), EAssertionFailed);
    EXPECT_THROW(Cols.ExtractColumn(-1), EAssertionFailed);
    EXPECT_THROW(Cols.SetColCount(-1), EAssertionFailed);
    EXPECT_THROW(Cols.RowsMatchHasValue(std::vector<std::int32_t>{1, 3}, false, false), EAssertionFailed);
    EXPECT_THROW(Cols.GetValueAsDouble(1, 2), ERangeError);
    EXPECT_THROW(Cols.GetRowTag(2), ERangeError);
    EXPECT_THROW(Cols.GetFileLine(-1), ERangeError);
    // None of the failed calls changed the set.
    EXPECT_EQ(Cols.ColCount(), 2);
}

TEST_F(ColumnSetTest, RowInsertionMovesValuesAndTags)
{
    Build({"A", "B"}, 3);
    // Marked is stored as byte 2 and masked as byte 1, as the Tags checks show.
    Cols.SetRowTag(1, TRowTag::rtMarked);
    Cols.SetRowTag(3, TRowTag::rtMasked);
    Cols.SetNotChanged();

    Cols.InsertRows(4, 1);  // at RowCount + 1: appends
    ExpectColumn(1, {11, 12, 13, E});
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{2, 0, 1, 0}));
    EXPECT_TRUE(Cols.IsChanged());

    // Two empty rows at the top push values and tags down together.
    Cols.InsertRows(1, 2);
    ExpectColumn(1, {E, E, 11, 12, 13, E});
    ExpectColumn(2, {E, E, 21, 22, 23, E});
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0, 0, 2, 0, 1, 0}));

    // Rows 2..4 go, so the old row 5, with value 23 and the masked tag, moves up to row 2.
    Cols.DeleteRows(2, 3);
    ExpectColumn(2, {E, 23, E});
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0, 1, 0}));
    // New rows get tag 0.
    Cols.AddRows(1);
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    // Shrinking drops the last row's tag with its values, and each column follows the set's row
    // count.
    Cols.SetRowCount(2);
    ExpectColumn(2, {E, 23});
    EXPECT_EQ(Cols.GetColumnByIndex(1)->RowCount(), 2);
    // Growing again adds a row with tag 0.
    Cols.SetRowCount(3);
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0, 1, 0}));

    EXPECT_THROW(Cols.InsertRows(0, 1), EAssertionFailed);
    EXPECT_THROW(Cols.InsertRows(5, 1), EAssertionFailed);
    EXPECT_THROW(Cols.InsertRows(1, -2), EAssertionFailed);
    // With three rows, deleting rows 2..4 overruns. None of the failures changes the row count of
    // the set or of its columns.
    EXPECT_THROW(Cols.DeleteRows(2, 3), EAssertionFailed);
    EXPECT_THROW(Cols.DeleteRows(0, 1), EAssertionFailed);
    EXPECT_THROW(Cols.SetRowCount(-1), EAssertionFailed);
    EXPECT_EQ(Cols.RowCount(), 3);
    EXPECT_EQ(Cols.GetColumnByIndex(2)->RowCount(), 3);
}

TEST_F(ColumnSetTest, RowTagsAreStoredAsBytesAndTestedByBits)
{
    Build({"A", "B"}, 5);
    Cols.SetRowTag(1, TRowTag::rtMarked);
    Cols.SetRowTag(2, TRowTag::rtMasked);
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{2, 1, 0, 0, 0}));
    EXPECT_EQ(Cols.GetRowTag(1), TRowTag::rtMarked);
    EXPECT_EQ(Cols.GetRowTag(2), TRowTag::rtMasked);
    EXPECT_TRUE(Cols.IsChanged());

    Cols.SetNotChanged();
    // Setting the tag a row already has is not a change.
    Cols.SetRowTag(1, TRowTag::rtMarked);
    EXPECT_FALSE(Cols.IsChanged());

    // A byte with both bits, as a clipboard may bring it.
    const std::vector<std::uint8_t> both = {3};
    // Reading a row takes one tag byte, returns 1 and stores the byte as it is.
    EXPECT_EQ(Cols.ReadRowFromBuffer(both, 0, 3), 1);
    EXPECT_TRUE(Cols.IsChanged());
    // GetRowTag reports rtNone for a byte with both bits, while GetMarked and GetMasked test one
    // bit each, so row 3 counts as both.
    EXPECT_EQ(Cols.GetRowTag(3), TRowTag::rtNone);
    EXPECT_TRUE(Cols.GetMarked(3));
    EXPECT_TRUE(Cols.GetMasked(3));

    Cols.SetNoValue(1, 1);
    Cols.SetNoValue(2, 1);
    Cols.SetNoValue(1, 4);
    Cols.SetNoValue(2, 4);
    // Rows 1 and 4 are now empty in both columns, and row 0 never has a value.
    EXPECT_FALSE(Cols.RowHasValue(1));
    EXPECT_TRUE(Cols.RowHasValue(2));
    EXPECT_FALSE(Cols.RowHasValue(0));
    EXPECT_EQ(Cols.GetNumOfMarkedRows(), 2);             // rows 1, 3
    EXPECT_EQ(Cols.GetNumOfMaskedRows(), 2);             // rows 2, 3
    EXPECT_EQ(Cols.GetNumOfUnmaskedRows(), 3);           // rows 1, 4, 5
    EXPECT_EQ(Cols.GetNumOfMarkedRowsWithValue(), 1);    // row 3
    EXPECT_EQ(Cols.GetNumOfUnmaskedRowsWithValue(), 1);  // row 5

    std::vector<std::uint8_t> buffer(2, 0xFF);
    // In a row buffer a row takes one byte, its tag, while one cell's data takes 8 bytes.
    EXPECT_EQ(Cols.SizeOfRow(1), 1);
    EXPECT_EQ(Cols.SizeOfData(1, 1), 8);
    // Row 2's tag, 1 for masked, is written at offset 1, and byte 0 is left alone.
    EXPECT_EQ(Cols.WriteRowToBuffer(buffer, 1, 2), 1);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xFF, 1}));
    // Offset 2 lies past the end of the 2-byte buffer, and row 6 lies beyond the five rows.
    EXPECT_THROW(Cols.WriteRowToBuffer(buffer, 2, 1), ERangeError);
    EXPECT_THROW(Cols.ReadRowFromBuffer(buffer, 0, 6), ERangeError);
}

TEST_F(ColumnSetTest, RowsMatchHasValueComparesTheListedColumns)
{
    Build({"A", "B", "C"}, 4);
    Cols.SetNoValue(2, 2);  // row 2: A has a value, B not
    Cols.SetNoValue(1, 3);  // row 3: masked anyway
    Cols.SetRowTag(3, TRowTag::rtMasked);
    Cols.SetNoValue(3, 4);  // row 4: only C differs
    Cols.SetRowTag(1, TRowTag::rtMarked);
    const std::vector<std::int32_t> ab = {1, 2};
    const std::vector<std::int32_t> abc = {1, 2, 3};

    // Rows 2 and 3 each have a value in only one of A and B, so the listed columns disagree.
    EXPECT_FALSE(Cols.RowsMatchHasValue(ab, false, false));
    // The third argument limits the check to marked rows, and row 1 has values in both A and B.
    EXPECT_TRUE(Cols.RowsMatchHasValue(ab, false, true));  // only row 1 is marked
    // A single listed column has nothing to disagree with.
    EXPECT_TRUE(Cols.RowsMatchHasValue(std::vector<std::int32_t>{1}, false, false));
    // The checks so far leave the tags alone.
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{2, 0, 1, 0}));

    // With the second argument true, the disagreeing rows are masked instead, here rows 2 and 4
    // where C is empty, and the result is true.
    EXPECT_TRUE(Cols.RowsMatchHasValue(abc, true, false));
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{2, 1, 1, 1}));
    // Masked rows are now skipped, so the same check without masking passes.
    EXPECT_TRUE(Cols.RowsMatchHasValue(abc, false, false));
}

TEST_F(ColumnSetTest, SensorColumnsAreFoundByTheirModellingTags)
{
    const struct {
        const char* ID;
        std::int32_t Xtal;
    } cols[] = {
        {"Time", 255}, {"F3", 1}, {"D3", 1}, {"F5", 2}, {"F", 1}, {"F123", 1}, {"Fx", 1}, {"D03", 1}, {"F11", 1}, {"d5", 1}, {"Time", 2},
    };
    // Column i gets the modeling ID and Xtal of entry i.
    Cols.SetColCount(static_cast<std::int32_t>(std::size(cols)));
    for (std::int32_t i = 1; i <= Cols.ColCount(); ++i) {
        Cols.GetColumnByIndex(i)->SetModelingID(cols[i - 1].ID);
        Cols.GetColumnByIndex(i)->SetXtal(cols[i - 1].Xtal);
    }
    std::int32_t time = 0;
    std::vector<std::int32_t> f{99};
    std::vector<std::int32_t> d{99};
    // The output lists are replaced, not appended to. F3, F11, D3 and D03 are taken, while F,
    // F123, Fx and the lowercase d5 are not. The time column with Xtal 255 serves crystal 1.
    EXPECT_TRUE(Cols.GetXtalColumns(1, time, f, d));
    EXPECT_EQ(time, 1);
    EXPECT_EQ(f, (std::vector<std::int32_t>{2, 9}));
    EXPECT_EQ(d, (std::vector<std::int32_t>{3, 8}));

    EXPECT_TRUE(Cols.GetXtalColumns(2, time, f, d));
    EXPECT_EQ(time, 11);  // the last time column wins
    EXPECT_EQ(f, (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(d.empty());

    EXPECT_FALSE(Cols.GetXtalColumns(3, time, f, d));  // a common time alone is not enough
    // Time still reports column 1, whose Xtal 255 is accepted for crystal 3.
    EXPECT_EQ(time, 1);
    Cols.GetColumnByIndex(1)->SetXtal(0);
    Cols.GetColumnByIndex(11)->SetXtal(0);
    // With no time column for crystal 1 the result is false and time is -1, yet the F columns are
    // still listed.
    EXPECT_FALSE(Cols.GetXtalColumns(1, time, f, d));
    EXPECT_EQ(time, -1);
    EXPECT_EQ(f.size(), 2U);
}

TEST_F(ColumnSetTest, TextLinesCarryTheTagPrefix)
{
    Build({"Time", "F3/3 (Hz)"}, 4);
    Cols.SetValueAsDouble(2, 2, 0.5);
    Cols.SetNoValue(1, 3);
    Cols.SetRowTag(2, TRowTag::rtMasked);
    Cols.SetRowTag(3, TRowTag::rtMarked);
    // Row 4 gets both tag bits through a raw tag byte.
    Cols.ReadRowFromBuffer(std::vector<std::uint8_t>{3}, 0, 4);
    // The header joins the column names with tabs.
    EXPECT_EQ(Cols.GetFileLineHeader(), "Time\tF3/3 (Hz)");
    EXPECT_EQ(Cols.GetFileLine(1), "11\t21");
    // A masked row is prefixed with '#' before its first field.
    EXPECT_EQ(Cols.GetFileLine(2), "#12\t0.5");
    // A marked row gets the two-byte escaped prefix instead, and the empty first cell adds no
    // text.
    EXPECT_EQ(Cols.GetFileLine(3), "\xC2\xA4\t23");
    // With both bits set, only the '#' prefix is written.
    EXPECT_EQ(Cols.GetFileLine(4), "#14\t24");
    TScopedUserLocale comma(',');
    // Values follow the locale's decimal separator.
    EXPECT_EQ(Cols.GetFileLine(2), "#12\t0,5");
}

TEST_F(ColumnSetTest, ChangedStateCoversColumnsAndStructure)
{
    Build({"A", "B"}, 2);
    EXPECT_FALSE(Cols.IsChanged());
    // A cell write through the set marks the set changed.
    Cols.SetValueAsString(2, 1, "3");
    EXPECT_TRUE(Cols.IsChanged());
    Cols.SetNotChanged();
    // SetNotChanged on the set clears the flags of its columns too.
    EXPECT_FALSE(Cols.GetColumnByIndex(2)->IsChanged());

    Cols.SetFormatString(1, Cols.GetFormatString(1));  // nothing differs, still a change of the set
    EXPECT_FALSE(Cols.GetColumnByIndex(1)->IsChanged());
    EXPECT_TRUE(Cols.IsChanged());
    Cols.SetNotChanged();

    Cols.SetNumOfDigits(1, 7);
    EXPECT_EQ(Cols.GetNumOfDigits(1), 7);
    Cols.SetWidth(1, 200);
    EXPECT_EQ(Cols.GetWidth(1), 200);
    // Values written straight to the column are clamped when read through the set: width 300 reads
    // as 255 and digits -2 as 0.
    Cols.GetColumnByIndex(1)->SetWidth(300);
    Cols.GetColumnByIndex(1)->SetDigits(-2);
    EXPECT_EQ(Cols.GetWidth(1), 255);
    EXPECT_EQ(Cols.GetNumOfDigits(1), 0);
    Cols.SetValueFormat(2, TValueFormat::vfExponent);
    EXPECT_EQ(Cols.GetValueFormat(2), TValueFormat::vfExponent);
    EXPECT_EQ(Cols.GetValueAsString(2, 1), "3");
    EXPECT_TRUE(Cols.GetHasValue(2, 1));
    // Row 3 lies beyond the two rows, and GetHasValue answers false there instead of raising.
    EXPECT_FALSE(Cols.GetHasValue(2, 3));
}

TEST_F(ColumnSetTest, UndoSnapshotRestoresCountsCellsTagsAndChangedState)
{
    Build({"A", "B", "C"}, 4);
    Cols.SetRowTag(2, TRowTag::rtMarked);
    Cols.SetNotChanged();
    // The snapshot keeps column data in the order of the list, so FColumns[0] holds column 3.
    const std::vector<std::int32_t> cols = {3, 1};
    const std::vector<std::int32_t> rows = {2, 3};
    const TColumnID idC = Cols.GetColumnByIndex(3)->ID();
    // The snapshot records both counts, the changed flag, the listed rows of each listed column
    // and the tags of those rows.
    std::unique_ptr<TDataColumnsUndoData> undo = Cols.GetUndoData(cols, rows);
    EXPECT_EQ(undo->FColCount, 3);
    EXPECT_EQ(undo->FRowCount, 4);
    EXPECT_FALSE(undo->FChanged);
    ASSERT_EQ(undo->FColumns.size(), 2U);
    EXPECT_EQ(undo->FColumns[0]->FValues, (std::vector<double>{32, 33}));
    // Tags follow the row list: row 2 is marked (2) and row 3 has no tag.
    EXPECT_EQ(undo->FRowAttributes, (std::vector<std::uint8_t>{2, 0}));

    Cols.DeleteColumn(3);
    Cols.DeleteRows(3, 2);
    Cols.SetValueAsDouble(1, 2, -1);
    Cols.SetRowTag(2, TRowTag::rtMasked);

    // The restore brings back both counts and the deleted column with its name and ID, then writes
    // the recorded cells and tags into the listed rows.
    Cols.RestoreUndoData(*undo, cols, rows);
    EXPECT_EQ(Cols.ColCount(), 3);
    EXPECT_EQ(Cols.RowCount(), 4);
    EXPECT_EQ(Cols.GetName(3), "C");
    EXPECT_EQ(Cols.GetColumnByIndex(3)->ID(), idC);
    ExpectColumn(1, {11, 12, 13, E});  // row 4 was not in the snapshot
    // Rows 1 and 4 of column C come back empty because only rows 2 and 3 were recorded.
    ExpectColumn(3, {E, 32, 33, E});
    EXPECT_EQ(Tags(), (std::vector<std::uint8_t>{0, 2, 0, 0}));
    // The changed flag is taken from the snapshot.
    EXPECT_FALSE(Cols.IsChanged());

    Cols.SetValueAsDouble(2, 1, 5);
    std::unique_ptr<TDataColumnsUndoData> changed = Cols.GetUndoData(cols, rows);
    // A snapshot taken after a change records the flag as set, and restoring it sets the flag
    // again.
    EXPECT_TRUE(changed->FChanged);
    Cols.SetNotChanged();
    Cols.RestoreUndoData(*changed, cols, rows);
    EXPECT_TRUE(Cols.IsChanged());

    // The column list must match the snapshot's length, and taking a snapshot of a row beyond
    // RowCount raises ERangeError.
    EXPECT_THROW(Cols.RestoreUndoData(*changed, std::vector<std::int32_t>{1}, rows), EAssertionFailed);
    EXPECT_THROW(Cols.GetUndoData(cols, std::vector<std::int32_t>{5}), ERangeError);
}

}  // namespace
}  // namespace kelvix::testing
