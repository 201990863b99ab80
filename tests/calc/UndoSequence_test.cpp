// Random sequences of data-window operations: undoing the last ten must give
// back each earlier document exactly, and redoing them the later ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CalcTestSupport.h"
#include "core/base/NumberText.h"

namespace kelvix::testing {
namespace {

struct TColumnState {
    // Taken from the column's own properties, so every property except the flag takes part in the
    // defaulted comparison.
    TDataColumnProperties Properties;  // without the changed flag
    // One Bits result per data value, so two states compare by these integers rather than by
    // double equality.
    std::vector<std::uint64_t> Values;
    bool operator==(const TColumnState&) const = default;
};

// A snapshot of everything an undo must restore; the grid selection is not part of it, so setting
// the selection never makes two states differ.
struct TDocumentState {
    std::int32_t ColCount = 0, RowCount = 0, GridRowCount = 0;
    std::uint8_t Visibility = 0;
    std::vector<std::uint8_t> Tags;
    std::vector<TColumnState> Columns;
    bool operator==(const TDocumentState&) const = default;
};

// Builds the snapshot from the grid's data columns; columns are read by 1-based index from 1 to
// ColCount.
TDocumentState StateOf(const TGridData& Grid)
{
    TDocumentState s;
    const TDataColumns& columns = Grid.DataColumns();
    s.ColCount = columns.ColCount();
    s.RowCount = columns.RowCount();
    s.GridRowCount = Grid.GridRowCount();
    s.Visibility = Grid.RowVisibility().Bits();
    const auto tags = columns.RowAttributes();
    s.Tags.assign(tags.begin(), tags.end());
    for (std::int32_t c = 1; c <= s.ColCount; ++c) {
        const TDataColumn& column = *columns.GetColumnByIndex(c);
        TColumnState cs;
        cs.Properties = column.Properties();
        // Cleared so that the changed flag, which an operation and its undo need not restore,
        // cannot make otherwise equal states differ.
        cs.Properties.Changed = false;
        // subspan(1) drops element 0 of the value array, keeping only the data rows.
        for (const double v : column.ValuesAsDouble().subspan(1)) cs.Values.push_back(Bits(v));
        s.Columns.push_back(std::move(cs));
    }
    return s;
}

// The first difference, for a readable failure.
std::string Difference(const TDocumentState& a, const TDocumentState& b)
{
    // Fields are checked in declaration order and only the first mismatch is reported; if nothing
    // differs, the result is empty.
    std::ostringstream out;
    if (a.ColCount != b.ColCount)
        out << "columns " << a.ColCount << " vs " << b.ColCount;
    else if (a.RowCount != b.RowCount)
        out << "rows " << a.RowCount << " vs " << b.RowCount;
    else if (a.GridRowCount != b.GridRowCount)
        out << "grid rows " << a.GridRowCount << " vs " << b.GridRowCount;
    else if (a.Visibility != b.Visibility)
        out << "visibility";
    else if (a.Tags != b.Tags)
        out << "row tags";
    else {
        // Column vectors have equal sizes here, because ColCount, which sets their length in
        // StateOf, already matched.
        for (std::size_t c = 0; c < a.Columns.size(); ++c) {
            if (a.Columns[c].Properties != b.Columns[c].Properties) {
                // Reported 1-based (c + 1) to match the grid's column numbering.
                out << "properties of column " << c + 1 << " (" << a.Columns[c].Properties.Name << " vs " << b.Columns[c].Properties.Name
                    << ")";
                break;
            }
            if (a.Columns[c].Values != b.Columns[c].Values) {
                out << "values of column " << c + 1;
                break;
            }
        }
    }
    return out.str();
}

class TScriptedRowOffsetDialog : public IRowOffsetDialog {
public:
    // Always returns the scripted offsets and never an empty optional, so the operation sees a
    // confirmed dialog.
    std::optional<std::vector<double>> Execute(TGridData&) override { return Offsets; }
    std::vector<double> Offsets;
};

class TScriptedSeriesWindow : public ISeriesWindow {
public:
    std::int32_t ColIndex() const override { return Col; }
    std::int32_t FirstRowIndex() const override { return First; }
    std::int32_t LastRowIndex() const override { return Last; }
    bool SkipMaskedRows() const override { return Skip; }
    TSeriesGenerator SeriesGenerator() const override
    {
        // Copied into a local so the lambda captures the value by copy; a later change to A does
        // not alter a generator already handed out.
        const double a = A;
        // Linear series: with A = 2, row i = 3 gives 2.3.
        return [a](std::int32_t i) { return a + 0.1 * i; };
    }
    std::int32_t Col = 1, First = 1, Last = 1;
    bool Skip = false;
    double A = 0;
};

class UndoSequenceTest : public CalcTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    static constexpr std::int32_t kMaxCols = 8;
    static constexpr std::int32_t kMaxRows = 30;

    // Inclusive on both ends: Pick(1, 4) is 1 plus FRandom() % 4, so 1 to 4.
    std::int32_t Pick(std::int32_t First, std::int32_t Last)
    {
        return First + static_cast<std::int32_t>(FRandom() % static_cast<std::uint32_t>(Last - First + 1));
    }
    // True for roughly Percent out of 100 draws.
    bool Chance(std::uint32_t Percent) { return FRandom() % 100 < Percent; }

    double RandomValue()
    {
        // Five kinds of value with equal weight: the empty marker, quarters between -100 and 100,
        // three-decimal numbers, tiny multiples of 1e-7, and large raw generator output scaled by
        // 1.37e3.
        switch (Pick(0, 4)) {
            case 0:
                return kEmptyValue;
            case 1:
                return Pick(-400, 400) / 4.0;
            case 2:
                return Pick(-99999, 99999) / 1000.0;
            case 3:
                return Pick(1, 999) * 1e-7;
            default:
                return static_cast<double>(FRandom()) * 1.37e3;
        }
    }

    // The top-left corner always lies in the grid, and the extent is clipped to it: with ColCount
    // 4, left 3 and Pick(0, 2) = 2, right is min(4, 5) = 4.
    TGridRect RandomGridRect(std::int32_t MaxCols, std::int32_t MaxRows)
    {
        const std::int32_t left = Pick(1, Grid.ColCount());
        const std::int32_t top = Pick(1, Grid.GridRowCount());
        return {left, top, std::min(Grid.ColCount(), left + Pick(0, MaxCols - 1)),
                std::min(Grid.GridRowCount(), top + Pick(0, MaxRows - 1))};
    }

    // Runs one randomly chosen operation the way the data window would, and
    // returns whether the stack recorded it.
    bool RunRandomOperation()
    {
        // Read once; a case that breaks has changed nothing, so the value stays valid while the
        // loop tries again.
        const bool hasRows = Grid.GridRowCount() > 0;
        // A case whose preconditions fail breaks out of the switch only, and the loop draws
        // another operation.
        for (;;) {
            switch (Pick(0, 13)) {
                case 0: {  // typing into a cell
                    if (!hasRows) break;
                    const TGridRect cell = RandomGridRect(1, 1);
                    Grid.SetGridSelection(cell);
                    // The operation is created before the text is written, so it is built while
                    // the cell still holds its old content.
                    if (!Undo.AddOperation(std::make_unique<TEditDataCell>(Grid, cell.Top, cell.Left))) return false;
                    // About one edit in ten writes an empty string.
                    Grid.SetDataGridAsFullString(cell.Left, cell.Top, Chance(10) ? std::string() : FloatToStr(RandomValue()));
                    return true;
                }
                case 1: {  // paste
                    if (!hasRows) break;
                    const TGridRect at = RandomGridRect(1, 1);
                    // Keeps the block within kMaxCols columns: at Left 7, Pick giving 3 is cut to
                    // 2.
                    const std::int32_t cols = std::min(Pick(1, 3), kMaxCols + 1 - at.Left);
                    const std::int32_t rows = Pick(1, 3);
                    if (cols < 1 || at.Top + rows - 1 > kMaxRows) break;
                    // Seventy percent of pastes use the grid format with one tag from 0 to 2 per
                    // row; the rest use tab-separated text with CRLF line ends.
                    if (Chance(70)) {
                        std::vector<double> values;
                        for (std::int32_t i = 0; i < cols * rows; ++i) values.push_back(RandomValue());
                        std::vector<std::uint8_t> tags;
                        for (std::int32_t i = 0; i < rows; ++i) tags.push_back(static_cast<std::uint8_t>(Pick(0, 2)));
                        Clip.SetContents({{kGridClipboardFormat, GridBlock(cols, rows, values, tags)}}, "");
                    } else {
                        std::string text;
                        for (std::int32_t r = 0; r < rows; ++r) {
                            for (std::int32_t c = 0; c < cols; ++c) text += (c > 0 ? "\t" : "") + FloatToStr(RandomValue());
                            text += "\r\n";
                        }
                        Clip.SetText(text);
                    }
                    Grid.SetGridSelection(at);
                    return Undo.AddOperation(std::make_unique<TPaste>(Grid));
                }
                case 2:
                case 3: {  // cut, clear
                    if (!hasRows) break;
                    Grid.SetGridSelection(RandomGridRect(3, 4));
                    // Cases 2 and 3 behave alike; the coin flip picks cut or clear.
                    if (Chance(50)) return Undo.AddOperation(std::make_unique<TCut>(Grid));
                    return Undo.AddOperation(std::make_unique<TClear>(Grid));
                }
                case 4: {  // a column property
                    const std::int32_t type = Pick(0, 3);
                    const std::int32_t col = Pick(1, Grid.ColCount());
                    static const char* const kFormats[] = {"Fixed", "Exponent", "General"};
                    std::string value;
                    switch (type) {
                        case 0:
                            // About one name in five copies an existing column name, so duplicate
                            // names are exercised; otherwise FNames gives a new one.
                            value = Chance(20) ? Grid.GetColName(Pick(1, Grid.ColCount())) : "Col " + std::to_string(++FNames);
                            break;
                        case 1:
                            value = "unit" + std::to_string(Pick(0, 5));
                            break;
                        case 2:
                            value = std::to_string(Pick(0, 9));
                            break;
                        default:
                            value = kFormats[Pick(0, 2)];
                            break;
                    }
                    return Undo.AddOperation(std::make_unique<TColsFormat>(Grid, type, value, col));
                }
                case 5: {  // offset and scale
                    static const double kScales[] = {1, 2, 0.5, 3, 1e-3, 1e6};
                    // The flag is true 60% of the time; the offset is a multiple of 1/7 between
                    // about -7.1 and 7.1.
                    return Undo.AddOperation(std::make_unique<TOffsetAndScale>(Grid, Chance(60), kScales[Pick(0, 5)], Pick(-50, 50) / 7.0,
                                                                               Pick(1, Grid.ColCount())));
                }
                case 6: {  // row offset
                    TScriptedRowOffsetDialog dialog;
                    // Each column gets either zero or a multiple of 1/9 between -10 and 10.
                    for (std::int32_t c = 1; c <= Grid.ColCount(); ++c) dialog.Offsets.push_back(Chance(50) ? 0.0 : Pick(-90, 90) / 9.0);
                    return Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog));
                }
                case 7: {  // add or insert rows
                    const std::int32_t count = Pick(1, 3);
                    if (Grid.DataRowCount() + count > kMaxRows) break;
                    // An index of GridRowCount + 1 lets rows be appended after the last one.
                    const std::int32_t index = Pick(1, Grid.GridRowCount() + 1);
                    Grid.SetGridSelection(
                        {1, std::max(1, std::min(index, Grid.GridRowCount())), 1, std::max(1, std::min(index, Grid.GridRowCount()))});
                    return Undo.AddOperation(std::make_unique<TAddRows>(Grid, count, index));
                }
                case 8: {  // delete rows
                    if (!hasRows) break;
                    const TGridRect rows = RandomGridRect(1, 4);
                    const std::int32_t count = rows.Bottom - rows.Top + 1;
                    // At least one data row must remain.
                    if (Grid.DataRowCount() - count < 1) break;
                    Grid.SetGridSelection({1, rows.Top, Grid.ColCount(), rows.Bottom});
                    return Undo.AddOperation(std::make_unique<TDeleteRows>(Grid, count, rows.Top));
                }
                case 9: {  // add or insert columns
                    const std::int32_t count = Pick(1, 2);
                    if (Grid.ColCount() + count > kMaxCols) break;
                    // Position ColCount + 1 appends the new columns at the end.
                    return Undo.AddOperation(std::make_unique<TAddCols>(Grid, count, Pick(1, Grid.ColCount() + 1)));
                }
                case 10: {  // delete columns
                    if (Grid.ColCount() < 2) break;
                    const std::int32_t left = Pick(1, Grid.ColCount());
                    const std::int32_t right = std::min(Grid.ColCount(), left + Pick(0, 1));
                    // Deleting one or two columns must leave at least one.
                    if (right - left + 1 >= Grid.ColCount()) break;
                    Grid.SetGridSelection({left, 1, right, std::max(1, Grid.GridRowCount())});
                    return Undo.AddOperation(std::make_unique<TDeleteCols>(Grid));
                }
                case 11: {  // row tags
                    if (!hasRows) break;
                    const TGridRect rows = RandomGridRect(1, 5);
                    Grid.SetGridSelection({1, rows.Top, Grid.ColCount(), rows.Bottom});
                    const auto tag = static_cast<TRowTag>(Pick(0, 2));
                    return Undo.AddOperation(std::make_unique<TChangeRowTag>(Grid, tag, rows.Bottom, rows.Top));
                }
                case 12: {  // visibility, refused by the window when it would show nothing
                    TRowTags tags;
                    for (const TRowTag t : {TRowTag::rtNone, TRowTag::rtMarked, TRowTag::rtMasked}) {
                        // Each of the three tags joins the set with 60% chance; a set that is
                        // empty or shows no rows is skipped.
                        if (Chance(60)) tags.Include(t);
                    }
                    if (tags.Empty() || Grid.RowVisibilityCount(tags) == 0) break;
                    return Undo.AddOperation(std::make_unique<TViewRowsWithTag>(Grid, tags));
                }
                default: {  // series
                    TScriptedSeriesWindow window;
                    window.Col = Pick(1, Grid.ColCount());
                    window.First = Pick(1, Grid.DataRowCount());
                    // Covers one to seven rows, clipped at the last data row.
                    window.Last = std::min(Grid.DataRowCount(), window.First + Pick(0, 6));
                    window.Skip = Chance(50);
                    window.A = Pick(-10, 10);
                    return Undo.AddOperation(std::make_unique<TCalculateSeries>(Grid, window));
                }
            }
        }
    }

    // Seeded by the test parameter, so each seed replays the same sequence of operations.
    std::mt19937 FRandom{GetParam()};
    // Counter for fresh column names, so each generated name differs from the earlier generated
    // ones.
    std::int32_t FNames = 0;
};

TEST_P(UndoSequenceTest, UndoingAndRedoingTheLastTenIsExact)
{
    MakeDocument(4, 12);
    // Tags rows 1, 4, 7 and 10: 4 and 10 are even and become marked, 1 and 7 become masked.
    for (std::int32_t r = 1; r <= 12; r += 3) SetTag(r, r % 2 == 0 ? TRowTag::rtMarked : TRowTag::rtMasked);
    Grid.SetGridSelection({1, 1, 1, 1});

    // before[i] and after[i] bracket the i-th recorded operation; unrecorded operations add
    // nothing.
    std::vector<TDocumentState> before;  // of every recorded operation
    std::vector<TDocumentState> after;
    for (int i = 0; i < 200; ++i) {
        TDocumentState state = StateOf(Grid);
        if (RunRandomOperation()) {
            before.push_back(std::move(state));
            after.push_back(StateOf(Grid));
        } else {
            const TDocumentState now = StateOf(Grid);
            // An operation the stack refused must leave the document exactly as it was.
            ASSERT_EQ(now, state) << "operation " << i << " recorded nothing but changed " << Difference(state, now);
        }
    }
    ASSERT_GE(before.size(), 10U);
    // After as many as 200 recorded operations, the stack is expected to hold exactly ten.
    ASSERT_EQ(Undo.UndoCount(), 10);

    const std::size_t n = before.size();
    // The k-th undo must restore the state from before the (k+1)-th newest operation: k = 0 gives
    // before[n - 1].
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string name = Undo.GetLastUndoOperation()->GetOperationName();
        ASSERT_TRUE(Undo.UndoLastOperation()) << name;
        const TDocumentState now = StateOf(Grid);
        ASSERT_EQ(now, before[n - 1 - k]) << "undo of " << name << ": " << Difference(before[n - 1 - k], now);
    }
    // After ten undos, nothing should be left to undo.
    EXPECT_EQ(Undo.UndoCaption(), "Can't Undo");
    // Redo runs oldest first: k = 10 checks after[n - 10], and k = 1 checks the newest, after[n -
    // 1].
    for (std::size_t k = 10; k > 0; --k) {
        ASSERT_TRUE(Undo.RedoLastOperation());
        // Read after the redo, when the redone operation is again the last undoable one.
        const std::string name = Undo.GetLastUndoOperation()->GetOperationName();
        const TDocumentState now = StateOf(Grid);
        ASSERT_EQ(now, after[n - k]) << "redo of " << name << ": " << Difference(after[n - k], now);
    }
    EXPECT_EQ(Undo.RedoCaption(), "Can't Redo");
}

// Range excludes its end, so seeds 1 to 16 each run the test once.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoSequenceTest, ::testing::Range(1U, 17U));

}  // namespace
}  // namespace kelvix::testing
