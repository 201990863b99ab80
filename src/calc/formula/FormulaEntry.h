#pragma once
// The formula window's behaviour without its widgets: the formula box with
// its selection, the stored-formula slots, the insert menus, the target
// document and the Execute command. The Qt window mirrors this state.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/formula/CalcFormula.h"
#include "calc/formula/StoredFormulas.h"
#include "core/undo/Undo.h"

namespace kelvix {

inline constexpr std::int32_t kFormulaWindowTag = 5;
inline constexpr std::int32_t kFormulaWindowHelpContext = 206000;
// Slots 1..9 have buttons; slot 10 is stored but not offered.
inline constexpr std::int32_t kFormulaSlotButtons = 9;

struct TFormulaFunctionItem {
    std::int32_t Tag;
    const char* Caption;
    const char* Text;  // inserted into the formula box
};

// The Functions menu, by tag.
extern const std::array<TFormulaFunctionItem, 18> kFormulaFunctions;
// The Operators menu captions; choosing one inserts its caption trimmed.
extern const std::array<const char*, 5> kFormulaOperators;

struct TColumnMenuItem {
    std::string Caption;  // "&3. F_1:3"
    bool Visible = false;
};

class TFormulaEntry : public IFormulaWindow {
public:
    // Creation: the flag from the settings, slot 1 current and loaded.
    explicit TFormulaEntry(IStoredFormulas& Settings);

    // The topmost data window's document and its undo stack, or none.
    void SetTarget(TGridData* GridData, TUndo* Undo);
    TGridData* Target() const { return FTarget; }
    std::string Caption() const;

    // The formula box.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Text);
    std::size_t SelStart() const { return FSelStart; }
    std::size_t SelLength() const { return FSelLength; }
    void SetSelection(std::size_t Start, std::size_t Length);
    // Replaces the selection, with a blank on each side where the
    // neighbouring character is not one; the caret ends behind it.
    void InsertText(const std::string& Text);
    // Enter (13) or the Execute key (43) click Execute when it is enabled;
    // true when the key was taken.
    bool KeyPressed(std::int32_t Key);

    bool ExecuteEnabled() const;
    bool ColumnsMenuEnabled() const { return FTarget != nullptr; }
    // Runs the formula on the target through its undo stack; false when
    // disabled or the operation was discarded.
    bool Execute();

    // Slots 1..9.
    std::int32_t CurrentSlot() const { return FCurrentSlot; }
    void PressSlot(std::int32_t Slot);
    std::array<std::string, kFormulaSlotButtons> ButtonHints() const;

    // Ticking the box stores the flag in the settings.
    void SetAutomaticallyUpdatePlots(bool Value);

    // Menus.
    std::array<TColumnMenuItem, 10> ColumnMenuItems() const;
    void InsertColumn(std::int32_t Col);
    void InsertOperator(std::size_t Index);
    void InsertFunction(std::int32_t Tag);

    // Called when the formula text should take the focus.
    std::function<void()> OnFocusFormula;

    // IFormulaWindow.
    std::string FormulaText() const override { return FText; }
    void FormulaSucceeded() override;
    void FormulaFailed() override;
    bool AutomaticallyUpdatePlots() const override { return FAutoUpdatePlots; }

private:
    void SaveCurrentSlot();

    IStoredFormulas& FSettings;
    TGridData* FTarget = nullptr;
    TUndo* FUndo = nullptr;
    std::string FText;
    std::size_t FSelStart = 0, FSelLength = 0;
    std::int32_t FCurrentSlot = 1;
    bool FAutoUpdatePlots = true;
};

}  // namespace kelvix
