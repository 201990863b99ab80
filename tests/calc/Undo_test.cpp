/*
 * Drives a TUndo stack with fake operations that write their execute, undo, redo and destruction
 * into a shared TLog. Each test can then check the stack's captions and counts, and also which
 * operations it ran and freed. A fake text box has a one-step undo, and a fake focus source hands
 * it to the stack, so tests can check how the focused box's own edit is put ahead of recorded
 * operations. The stack is built on the fixture's focus source, so setting Focus.Focused between
 * calls changes what the stack offers next.
 */
#include "core/undo/Undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/Errors.h"

namespace kelvix {
namespace {

// Records what the stack does with it in a shared log.
struct TLog {
    // Entries appear in the order the fakes wrote them; tests search them with Logged or read the
    // last one.
    std::vector<std::string> Events;
    // Raised by each TFakeOperation constructor and lowered by its destructor, so it counts the
    // fakes still owned somewhere; after eleven adds to the stack it is 10.
    int Alive = 0;
};

// An operation whose Execute result is fixed at construction, so a test can make the stack keep a
// new operation, drop it, or receive an exception from it.
class TFakeOperation : public TOperation {
public:
    // Keep makes Execute return true, Discard makes it return false, and Raise makes it throw
    // Exception.
    enum class TOutcome { Keep, Discard, Raise };

    // The log is held by reference and must outlive the fake; in the fixture Log is declared
    // before Stack, so it is destroyed after the stack and the fakes it still owns.
    TFakeOperation(TLog& Log, std::string Name, TOutcome Outcome = TOutcome::Keep) : FLog(Log), FName(std::move(Name)), FOutcome(Outcome)
    {
        ++FLog.Alive;
    }
    ~TFakeOperation() override
    {
        --FLog.Alive;
        // The name in the "free" entry lets a test prove which operation the stack destroyed, such
        // as "free op1" once the eleventh operation arrives.
        FLog.Events.push_back("free " + FName);
    }
    std::string GetOperationName() const override { return FName; }
    bool Execute() override
    {
        FLog.Events.push_back("execute " + FName);
        // The event is logged before the throw, so a failing add still leaves "execute broken" in
        // the log.
        if (FOutcome == TOutcome::Raise) throw Exception("execute failed");
        return FOutcome == TOutcome::Keep;
    }
    // Undo and Redo here always report success, so the tests cover only the stack's bookkeeping.
    bool Undo() override
    {
        FLog.Events.push_back("undo " + FName);
        return true;
    }
    bool Redo() override
    {
        FLog.Events.push_back("redo " + FName);
        return true;
    }

private:
    TLog& FLog;
    std::string FName;
    TOutcome FOutcome;
};

// A single-line edit control with its one-step undo, as desktop edit
// controls have it: undo swaps the text with the text before the last
// change; setting the text from code forgets it.
class TFakeTextBox : public ITextBox {
public:
    void Type(const std::string& Text)
    {
        // The old text is remembered for a one-step undo, as a user's typing would leave it.
        FUndoText = FText;
        FText = Text;
        FCanUndo = true;
    }
    std::string Text() const override { return FText; }
    // A change made from code drops the undo step: SetText("10") leaves CanUndo false until Type
    // is called.
    void SetText(const std::string& Text) override
    {
        FText = Text;
        FCanUndo = false;
    }
    bool CanUndo() const override { return FCanUndo; }
    // Swapping instead of restoring means a second Undo brings the typed text back, and CanUndo is
    // left as it was.
    void Undo() override { std::swap(FText, FUndoText); }
    void ClearUndo() override { FCanUndo = false; }
    void SetModified(bool Value) override { Modified = Value; }

    // Public so a test can check that the stack marked the box changed after undoing its edit.
    bool Modified = false;

private:
    std::string FText, FUndoText;
    bool FCanUndo = false;
};

class TFakeFocus : public IFocusSource {
public:
    // Returns whatever the test last stored; null means no box has focus, and the stack then
    // offers only its own operations.
    ITextBox* FocusedTextBox() const override { return Focused; }
    ITextBox* Focused = nullptr;
};

class UndoStackTest : public ::testing::Test {
protected:
    // Hands a new fake that shares the fixture's log to the stack. It returns AddOperation's
    // result, which is false for a Discard outcome, and it lets a Raise exception reach the
    // caller.
    bool Add(const std::string& Name, TFakeOperation::TOutcome Outcome = TFakeOperation::TOutcome::Keep)
    {
        return Stack.AddOperation(std::make_unique<TFakeOperation>(Log, Name, Outcome));
    }
    bool Logged(const std::string& Event) const { return std::find(Log.Events.begin(), Log.Events.end(), Event) != Log.Events.end(); }

    TLog Log;
    TFakeFocus Focus;
    // Declared last, so it is destroyed first, and the fakes it frees then still write into a live
    // log.
    TUndo Stack{&Focus};
};

TEST_F(UndoStackTest, EmptyStackHasNothingToUndoOrRedo)
{
    EXPECT_EQ(Stack.UndoCaption(), "Can't Undo");
    EXPECT_EQ(Stack.RedoCaption(), "Can't Redo");
    EXPECT_EQ(Stack.UndoCount(), 0);
    EXPECT_EQ(Stack.GetLastUndoOperation(), nullptr);
    EXPECT_FALSE(Stack.UndoLastOperation());
    EXPECT_FALSE(Stack.RedoLastOperation());
}

TEST_F(UndoStackTest, KeepsTheLastTenOperations)
{
    // Eleven adds against a limit of ten, so the oldest one, op1, is dropped.
    for (int i = 1; i <= 11; ++i) ASSERT_TRUE(Add("op" + std::to_string(i)));
    EXPECT_TRUE(Logged("free op1"));  // freed when the 11th came
    EXPECT_EQ(Log.Alive, 10);
    EXPECT_EQ(Stack.UndoCount(), 10);
    EXPECT_EQ(Stack.UndoCaption(), "Undo op11");

    // Undo runs newest first, from op11 down to op2. Those ten undos empty the undo list and leave
    // all ten operations on the redo list, with op2 on top.
    for (int i = 11; i >= 2; --i) {
        EXPECT_TRUE(Stack.UndoLastOperation());
        EXPECT_EQ(Log.Events.back(), "undo op" + std::to_string(i));
    }
    EXPECT_EQ(Stack.UndoCaption(), "Can't Undo");
    EXPECT_FALSE(Stack.UndoLastOperation());
    EXPECT_EQ(Stack.RedoCount(), 10);
    EXPECT_EQ(Stack.RedoCaption(), "Redo op2");
}

TEST_F(UndoStackTest, UndoAndRedoMoveOperationsBetweenTheLists)
{
    Add("A");
    Add("B");
    // Undo moves B from the undo list to the redo list, so the captions then name A and B.
    EXPECT_TRUE(Stack.UndoLastOperation());
    EXPECT_EQ(Stack.UndoCaption(), "Undo A");
    EXPECT_EQ(Stack.RedoCaption(), "Redo B");
    EXPECT_TRUE(Stack.RedoLastOperation());
    EXPECT_EQ(Log.Events.back(), "redo B");
    EXPECT_EQ(Stack.UndoCaption(), "Undo B");
    EXPECT_EQ(Stack.RedoCaption(), "Can't Redo");
}

TEST_F(UndoStackTest, ANewOperationAfterUndoClearsRedo)
{
    Add("A");
    Stack.UndoLastOperation();
    ASSERT_EQ(Stack.RedoCaption(), "Redo A");
    // Adding B after an undo clears the redo list, and A is freed with it.
    Add("B");
    EXPECT_EQ(Stack.RedoCaption(), "Can't Redo");
    EXPECT_EQ(Stack.RedoCount(), 0);
    EXPECT_TRUE(Logged("free A"));
    EXPECT_EQ(Stack.UndoCaption(), "Undo B");
}

TEST_F(UndoStackTest, DiscardedOrFailedOperationsAreFreedAndNotRecorded)
{
    Add("kept");
    // A discarded add returns false and a raising add throws. Both fakes are freed, so only "kept"
    // stays alive and on top.
    EXPECT_FALSE(Add("nothing", TFakeOperation::TOutcome::Discard));
    EXPECT_THROW(Add("broken", TFakeOperation::TOutcome::Raise), Exception);
    EXPECT_TRUE(Logged("free nothing"));
    EXPECT_TRUE(Logged("free broken"));
    EXPECT_EQ(Log.Alive, 1);
    EXPECT_EQ(Stack.UndoCaption(), "Undo kept");
}

TEST_F(UndoStackTest, DeleteAndClear)
{
    Add("A");
    Add("B");
    EXPECT_EQ(Stack.GetLastUndoOperation()->GetOperationName(), "B");
    // B is removed without being undone, and the caption falls back to A.
    Stack.DeleteLastOperation();
    EXPECT_EQ(Stack.UndoCaption(), "Undo A");
    Stack.UndoLastOperation();
    Add("C");
    Stack.UndoLastOperation();
    // By now the undo list is empty and the redo list holds only C, because adding C freed A;
    // clearing must free C so that no fake is left alive.
    Stack.ClearUndoBuffer();
    EXPECT_EQ(Log.Alive, 0);
    EXPECT_EQ(Stack.UndoCount(), 0);
    EXPECT_EQ(Stack.RedoCount(), 0);
}

TEST_F(UndoStackTest, TypingInTheFocusedBoxIsUndoneBeforeOperations)
{
    Add("A");
    TFakeTextBox box;
    box.SetText("10");
    // SetText then Type gives a box that can undo "12" back to "10".
    box.Type("12");
    Focus.Focused = &box;

    // A focused box that can undo counts as one more undo step on top of A, giving the caption
    // "Undo Edit" and a count of 2.
    EXPECT_EQ(Stack.UndoCaption(), "Undo Edit");
    EXPECT_EQ(Stack.UndoCount(), 2);
    // The first undo restores the box's text and marks it modified, and operation A is left
    // untouched.
    EXPECT_TRUE(Stack.UndoLastOperation());
    EXPECT_EQ(box.Text(), "10");
    EXPECT_TRUE(box.Modified);
    EXPECT_FALSE(Logged("undo A"));

    EXPECT_EQ(Stack.UndoCaption(), "Undo A");
    EXPECT_EQ(Stack.RedoCaption(), "Redo Edit");
    EXPECT_EQ(Stack.RedoCount(), 1);
    EXPECT_TRUE(Stack.RedoLastOperation());
    EXPECT_EQ(box.Text(), "12");

    // The box cannot undo by itself now; the stack keeps the text.
    EXPECT_EQ(Stack.UndoCaption(), "Undo Edit");
    // From here, undo and redo of the edit switch the text between "10" and "12" as often as
    // asked.
    Stack.UndoLastOperation();
    EXPECT_EQ(box.Text(), "10");
    Stack.RedoLastOperation();
    EXPECT_EQ(box.Text(), "12");

    Stack.UndoLastOperation();
    EXPECT_EQ(box.Text(), "10");
    // Once the edit is undone, the next undo reaches operation A.
    EXPECT_TRUE(Stack.UndoLastOperation());
    EXPECT_TRUE(Logged("undo A"));
}

TEST_F(UndoStackTest, LeavingTheBoxForgetsItsEdits)
{
    TFakeTextBox box;
    box.Type("x");
    Focus.Focused = &box;
    ASSERT_EQ(Stack.UndoCaption(), "Undo Edit");
    Stack.UndoLastOperation();
    ASSERT_EQ(Stack.RedoCaption(), "Redo Edit");

    TFakeTextBox other;
    // Moving focus to another box drops the pending redo of the first box's edit. With no focus at
    // all, nothing is left to undo, since this stack holds no operations.
    Focus.Focused = &other;
    EXPECT_EQ(Stack.RedoCaption(), "Can't Redo");
    Focus.Focused = nullptr;
    EXPECT_EQ(Stack.UndoCaption(), "Can't Undo");
}

TEST_F(UndoStackTest, ANewOperationEndsEditRedo)
{
    TFakeTextBox box;
    box.Type("x");
    Focus.Focused = &box;
    Stack.UndoLastOperation();
    ASSERT_EQ(Stack.RedoCaption(), "Redo Edit");
    // A new operation clears a pending edit redo, just as it clears the redo list of operations.
    Add("A");
    EXPECT_EQ(Stack.RedoCaption(), "Can't Redo");
    EXPECT_EQ(Stack.UndoCaption(), "Undo A");
}

TEST_F(UndoStackTest, EditUndoAndRedoWhenNotAvailableFailAssertions)
{
    try {
        // With no focused box, both calls must raise EAssertionFailed, with messages that start
        // with "Cannot undo (" and "Cannot redo (".
        Stack.CustomEditUndo();
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        // rfind with start position 0 returns 0 only when the message begins with the given text,
        // so this checks a prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot undo (", 0), 0U) << e.what();
    }
    try {
        Stack.CustomEditRedo();
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot redo (", 0), 0U) << e.what();
    }
}

}  // namespace
}  // namespace kelvix
