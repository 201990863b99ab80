#pragma once
// Undoable operations and the per-document undo stack. Undo and redo act
// first on the focused text box, so that typing is undone before the
// document operations that came before it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvix {

class TOperation {
public:
    virtual ~TOperation() = default;
    TOperation() = default;
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

    // The text shown after "Undo " and "Redo ".
    virtual std::string GetOperationName() const = 0;
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // True: something changed and the operation is kept for undo; false:
    // nothing to do, the operation is discarded.
    virtual bool Execute() = 0;
};

// A single-line text box as the undo stack sees it.
class ITextBox {
public:
    virtual ~ITextBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& Text) = 0;
    // The box's own one-step undo of typing.
    virtual bool CanUndo() const = 0;
    virtual void Undo() = 0;
    virtual void ClearUndo() = 0;
    virtual void SetModified(bool Modified) = 0;
};

// Tells which text box has the keyboard focus.
class IFocusSource {
public:
    virtual ~IFocusSource() = default;
    // None when the focused control is not a text box.
    virtual ITextBox* FocusedTextBox() const = 0;
};

class TUndo {
public:
    static constexpr std::size_t kMaxUndoCount = 10;

    explicit TUndo(IFocusSource* FocusSource = nullptr) : FFocusSource(FocusSource) {}
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    void SetFocusSource(IFocusSource* FocusSource);

    // Executes the operation and keeps it when it changed something.
    // Returns whether it was kept; an exception frees it and passes on.
    bool AddOperation(std::unique_ptr<TOperation> Operation);
    // Results: the operation's own result; false when there was nothing.
    bool UndoLastOperation();
    bool RedoLastOperation();

    std::string UndoCaption();
    std::string RedoCaption();
    std::int32_t UndoCount();
    std::int32_t RedoCount();

    TOperation* GetLastUndoOperation() const;
    void DeleteLastOperation();
    void ClearUndoBuffer();
    void ResetEditUndo();

    // Undo and redo of the focused text box's typing; an assertion fails
    // when it is not available.
    void CustomEditUndo();
    void CustomEditRedo();

    // Called once after an operation executed (also when it failed part
    // way), was undone or was redone: the document's columns may have
    // changed. Typing undone in a text box does not call it.
    std::function<void()> OnDataChanged;

private:
    void UpdateCustomEditState();
    void DataChanged() const;

    std::vector<std::unique_ptr<TOperation>> FUndoList;  // oldest first
    std::vector<std::unique_ptr<TOperation>> FRedoList;  // oldest first
    IFocusSource* FFocusSource = nullptr;
    // Only compared with the focused box, never used once it lost the
    // focus: it may be gone by then.
    ITextBox* FCustomEdit = nullptr;
    bool FCustomEditCanUndo = false;
    bool FCustomEditCanRedo = false;
    std::string FCustomEditRedoString;
    std::string FCustomEditUndoString;
};

}  // namespace kelvix
