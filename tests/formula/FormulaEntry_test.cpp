// The formula window's behaviour: stored formulas, the formula box, menus.

#include "calc/formula/FormulaEntry.h"

#include "formula/FormulaTestSupport.h"

namespace kelvix::testing {
namespace {

class FormulaEntryTest : public DocumentTest {
protected:
    FormulaEntryTest()
    {
        MakeDocument({{1, 2, 0}, {3, 4, 0}});
        Grid.SetName("run7");
        Grid.SetColName(1, "Time");
        Grid.SetColName(2, "F_1:3");
    }
    // Starts with the built-in defaults checked in the first test.
    TMemoryStoredFormulas Settings;
};

TEST_F(FormulaEntryTest, DefaultsOfTheStoredFormulas)
{
    const char* expected[] = {"C3=C1*C2",   "C3=C1+C2",   "C3=Ln(C2/10)", "C3=12*(C2-C1)", "C3=C1^2",
                              "C3=Tan(C1)", "C3=Sin(C2)", "C3=Cos(C1)",   "C3=Ln(C2)",     "C3=Log10(C1)"};
    // Slots run from 1 to 10; numbers outside that give an empty text.
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(Settings.GetFormula(n), expected[n - 1]);
    EXPECT_EQ(Settings.GetFormula(0), "");
    EXPECT_EQ(Settings.GetFormula(11), "");
    EXPECT_TRUE(Settings.FormulaAutoUpdatesPlots());
}

TEST_F(FormulaEntryTest, CreationLoadsSlotOneAndTheHints)
{
    Settings.SetFormulaAutoUpdatesPlots(false);
    TFormulaEntry entry(Settings);
    EXPECT_EQ(entry.CurrentSlot(), 1);
    EXPECT_EQ(entry.Text(), "C3=C1*C2");
    EXPECT_FALSE(entry.AutomaticallyUpdatePlots());
    // Hints are zero-based: index 8 is slot 9.
    EXPECT_EQ(entry.ButtonHints()[8], "C3=Ln(C2)");
    // Without a data window nothing can run.
    EXPECT_EQ(entry.Caption(), "Formula Entry");
    EXPECT_FALSE(entry.ExecuteEnabled());
    EXPECT_FALSE(entry.ColumnsMenuEnabled());
    EXPECT_FALSE(entry.Execute());

    entry.SetTarget(&Grid, &Undo);
    EXPECT_EQ(entry.Caption(), "Formula Entry - run7");
    EXPECT_TRUE(entry.ExecuteEnabled());
    entry.SetText("  ");
    // Blank text disables execution even with a target set.
    EXPECT_FALSE(entry.ExecuteEnabled());

    entry.SetAutomaticallyUpdatePlots(true);
    // The plot flag is written through to the settings at once.
    EXPECT_TRUE(Settings.FormulaAutoUpdatesPlots());
}

// A blank is added before the inserted text unless it starts the text or follows a blank, and
// after it unless it ends the text or precedes a blank; the caret lands after any blank added
// behind, e.g. Sin() into "C3=C2" at 3 gives "C3= Sin() C2" with the caret at 10.
TEST_F(FormulaEntryTest, InsertingPutsBlanksWhereNeeded)
{
    const struct {
        const char* Text;
        std::size_t SelStart, SelLength;
        const char* Inserted;
        const char* Result;
        std::size_t Caret;
    } cases[] = {
        {"", 0, 0, "C1", "C1", 2},
        {"C3=", 3, 0, "C1", "C3= C1", 6},
        {"C3= ", 4, 0, "C1", "C3= C1", 6},
        {"C3=C2", 3, 0, "Sin()", "C3= Sin() C2", 10},
        {"C3= C2", 4, 0, "-", "C3= - C2", 6},
        {"C3=C1*C2", 6, 2, "C4", "C3=C1* C4", 9},
        {"C3=C1*C2", 0, 8, "C5", "C5", 2},
    };
    TFormulaEntry entry(Settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        entry.SetText(c.Text);
        entry.SetSelection(c.SelStart, c.SelLength);
        entry.InsertText(c.Inserted);
        EXPECT_EQ(entry.Text(), c.Result);
        EXPECT_EQ(entry.SelStart(), c.Caret);
        EXPECT_EQ(entry.SelLength(), 0U);
    }
}

TEST_F(FormulaEntryTest, MenusInsertTheirTexts)
{
    TFormulaEntry entry(Settings);
    entry.SetTarget(&Grid, &Undo);
    const auto items = entry.ColumnMenuItems();
    EXPECT_EQ(items[0].Caption, "&1. Time");
    EXPECT_EQ(items[1].Caption, "&2. F_1:3");
    EXPECT_TRUE(items[2].Visible);
    // Items past the document's three columns are hidden; column 3 has no name but still shows.
    EXPECT_FALSE(items[3].Visible);
    EXPECT_FALSE(items[9].Visible);

    entry.SetText("");
    entry.InsertColumn(3);
    entry.InsertOperator(0);  // " + "
    entry.InsertFunction(16);
    entry.InsertOperator(4);  // "^"
    entry.InsertFunction(18);
    EXPECT_EQ(entry.Text(), "C3 + Max(,) ^ ArcTan()");
    entry.SetText("");
    entry.InsertOperator(2);  // " *"
    entry.InsertFunction(99);
    // On an empty text the operator's blank is not kept, and function index 99 inserts nothing.
    EXPECT_EQ(entry.Text(), "*");
}

TEST_F(FormulaEntryTest, SwitchingSlotsKeepsTheTextUpperCased)
{
    TFormulaEntry entry(Settings);
    entry.SetTarget(&Grid, &Undo);
    entry.SetText("  c3 = c1 - c2 ");
    entry.PressSlot(4);
    // Leaving slot 1 stores its text trimmed and upper-cased, with inner blanks kept, and
    // refreshes that slot's hint.
    EXPECT_EQ(Settings.GetFormula(1), "C3 = C1 - C2");
    EXPECT_EQ(entry.CurrentSlot(), 4);
    EXPECT_EQ(entry.Text(), "C3=12*(C2-C1)");
    EXPECT_EQ(entry.ButtonHints()[0], "C3 = C1 - C2");
    // Pressing the current slot, or a slot without a button, changes nothing.
    entry.SetText("x");
    entry.PressSlot(4);
    entry.PressSlot(10);
    EXPECT_EQ(entry.Text(), "x");
    EXPECT_EQ(Settings.GetFormula(10), "C3=Log10(C1)");
}

TEST_F(FormulaEntryTest, ExecuteRunsOnTheTargetAndKeepsTheFormula)
{
    TFormulaEntry entry(Settings);
    entry.SetTarget(&Grid, &Undo);
    entry.PressSlot(2);
    entry.SetText("c3=c1+c2*10");
    // Row 2: 3 + 4 * 10 = 43; on success the text is stored upper-cased in the current slot 2.
    EXPECT_TRUE(entry.KeyPressed(13));
    EXPECT_EQ(Value(3, 2), 43.0);
    EXPECT_EQ(Undo.UndoCaption(), "Undo Compute Formula");
    EXPECT_EQ(Settings.GetFormula(2), "C3=C1+C2*10");

    // A fault does not store the text but asks for the focus.
    int focus = 0;
    entry.OnFocusFormula = [&] { ++focus; };
    entry.SetText("c3=c1/0");
    // This key code also runs the formula, which faults on row 1.
    EXPECT_TRUE(entry.KeyPressed(43));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Formula failed on row 1: a division by zero."});
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(Settings.GetFormula(2), "C3=C1+C2*10");
    // Another key code runs nothing and returns false.
    EXPECT_FALSE(entry.KeyPressed(65));
}

}  // namespace
}  // namespace kelvix::testing
