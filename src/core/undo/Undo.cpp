/*
 * Keeps two stacks of owned operations, oldest first, and places the focused text box's typing in
 * front of them. Every query and every undo or redo starts with UpdateCustomEditState, which
 * decides whether the box has a step of its own; only when it has none is the document stack used.
 * Undo moves the newest operation to the redo list after undoing it, and redo moves it back before
 * redoing it. Each path that ran an operation calls DataChanged, even when the operation throws.
 */
#include "core/undo/Undo.h"

#include <utility>

#include "core/base/Errors.h"

namespace kelvix {

void TUndo::SetFocusSource(IFocusSource* FocusSource)
{
    FFocusSource = FocusSource;
    // The remembered box and its flags came from the old focus source, so they are dropped.
    ResetEditUndo();
}

bool TUndo::AddOperation(std::unique_ptr<TOperation> Operation)
{
    if (!Operation) return false;
    // An exception frees the operation on its way out.
    bool changed = false;
    try {
        changed = Operation->Execute();
    } catch (...) {
        // What it did before failing must still be shown.
        DataChanged();
        throw;
    }
    if (!changed) return false;
    // Keeps at most kMaxUndoCount operations: with ten kept, adding an eleventh drops the oldest.
    if (FUndoList.size() >= kMaxUndoCount) FUndoList.erase(FUndoList.begin());
    // A new operation makes the redo history unreachable.
    FRedoList.clear();
    FUndoList.push_back(std::move(Operation));
    // Forgets text-box undo or redo recorded before this operation; UpdateCustomEditState marks
    // undo again only if the focused box still can.
    FCustomEditCanUndo = false;
    FCustomEditCanRedo = false;
    DataChanged();
    return true;
}

bool TUndo::UndoLastOperation()
{
    // The focused box's typing goes first; the document stack is used only when the box has
    // nothing to undo.
    UpdateCustomEditState();
    if (FCustomEditCanUndo) {
        CustomEditUndo();
        return true;
    }
    if (FUndoList.empty()) return false;
    bool result = false;
    try {
        result = FUndoList.back()->Undo();
    } catch (...) {
        DataChanged();
        throw;
    }
    // The operation is moved only after Undo returned, so one that throws stays on the undo list.
    FRedoList.push_back(std::move(FUndoList.back()));
    FUndoList.pop_back();
    DataChanged();
    return result;
}

bool TUndo::RedoLastOperation()
{
    UpdateCustomEditState();
    if (FCustomEditCanRedo) {
        CustomEditRedo();
        return true;
    }
    if (FRedoList.empty()) return false;
    // The operation is moved before Redo runs, so one that throws is left on the undo list.
    FUndoList.push_back(std::move(FRedoList.back()));
    FRedoList.pop_back();
    bool result = false;
    try {
        result = FUndoList.back()->Redo();
    } catch (...) {
        DataChanged();
        throw;
    }
    DataChanged();
    return result;
}

std::string TUndo::UndoCaption()
{
    UpdateCustomEditState();
    if (FCustomEditCanUndo) return "Undo Edit";
    if (FUndoList.empty()) return "Can't Undo";
    return "Undo " + FUndoList.back()->GetOperationName();
}

std::string TUndo::RedoCaption()
{
    UpdateCustomEditState();
    if (FCustomEditCanRedo) return "Redo Edit";
    if (FRedoList.empty()) return "Can't Redo";
    return "Redo " + FRedoList.back()->GetOperationName();
}

std::int32_t TUndo::UndoCount()
{
    UpdateCustomEditState();
    // The box's pending step counts as one extra entry.
    return static_cast<std::int32_t>(FUndoList.size()) + (FCustomEditCanUndo ? 1 : 0);
}

std::int32_t TUndo::RedoCount()
{
    UpdateCustomEditState();
    return static_cast<std::int32_t>(FRedoList.size()) + (FCustomEditCanRedo ? 1 : 0);
}

TOperation* TUndo::GetLastUndoOperation() const
{
    // A non-owning pointer; it points to freed memory once the operation leaves the list.
    return FUndoList.empty() ? nullptr : FUndoList.back().get();
}

void TUndo::DeleteLastOperation()
{
    // Destroys the newest operation without undoing it and without calling OnDataChanged.
    if (!FUndoList.empty()) FUndoList.pop_back();
}

void TUndo::ClearUndoBuffer()
{
    FUndoList.clear();
    FRedoList.clear();
    ResetEditUndo();
}

void TUndo::ResetEditUndo()
{
    FCustomEditCanUndo = false;
    FCustomEditCanRedo = false;
    FCustomEdit = nullptr;
}

void TUndo::DataChanged() const
{
    if (OnDataChanged) OnDataChanged();
}

void TUndo::UpdateCustomEditState()
{
    // Without a focus source, no box is ever involved.
    ITextBox* focused = FFocusSource != nullptr ? FFocusSource->FocusedTextBox() : nullptr;
    // The old box is only compared, never dereferenced, because it may be gone; moving the focus
    // to another box drops its pending steps.
    if (FCustomEdit != nullptr && FCustomEdit != focused) {
        FCustomEditCanUndo = false;
        FCustomEditCanRedo = false;
    }
    if (focused != nullptr) {
        FCustomEdit = focused;
        // Undo becomes available when the box can undo; otherwise the flag keeps its earlier
        // value.
        if (focused->CanUndo()) FCustomEditCanUndo = true;
    } else {
        FCustomEdit = nullptr;
    }
}

void TUndo::CustomEditUndo()
{
    KX_ASSERT(FCustomEditCanUndo && FCustomEdit != nullptr, "Cannot undo");
    // The current text becomes the redo target before undoing.
    FCustomEditRedoString = FCustomEdit->Text();
    if (FCustomEdit->CanUndo()) {
        FCustomEdit->Undo();
        // The box's own step is used once; a later undo here restores the text that CustomEditRedo
        // saved.
        FCustomEdit->ClearUndo();
    } else {
        FCustomEdit->SetText(FCustomEditUndoString);
    }
    FCustomEdit->SetModified(true);
    FCustomEditCanRedo = true;
    FCustomEditCanUndo = false;
}

void TUndo::CustomEditRedo()
{
    KX_ASSERT(FCustomEditCanRedo && FCustomEdit != nullptr, "Cannot redo");
    // Saves the text so that a following CustomEditUndo, finding the box unable to undo, can put
    // it back.
    FCustomEditUndoString = FCustomEdit->Text();
    FCustomEdit->SetText(FCustomEditRedoString);
    FCustomEdit->SetModified(true);
    FCustomEditCanUndo = true;
    FCustomEditCanRedo = false;
}

}  // namespace kelvix
