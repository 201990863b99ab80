#pragma once
// The formula window: a formula box, nine stored-formula slots, menus that
// insert column references, operators and functions, and Execute, which
// runs the formula on the topmost data document as an undoable operation.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "calc/formula/FormulaEntry.h"
#include "calc/formula/StoredFormulas.h"

class QAction;
class QCheckBox;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kelvix {
class TDataConnections;
class TGridData;
}  // namespace kelvix

namespace kelvix::ui {

inline constexpr int kFormulaWindowKind = 5;

// Redraws every plot of a document after a formula ran with "Automatically
// update plots" ticked; the plot layer sets it at program start.
std::function<void(kelvix::TGridData& Document)>& FormulaPlotUpdate();

// Lets a formula run with "Automatically update plots" ticked redraw the
// plots of its document in Connections (plots of the older kind and plot
// containers showing it); null takes the hook away again. Called when the
// program starts and ends.
void ConnectFormulaPlotUpdates(kelvix::TDataConnections* Connections);

class TFormFormulaEntry : public QWidget {
    Q_OBJECT
public:
    TFormFormulaEntry(kelvix::TDataConnections& connections, kelvix::IStoredFormulas& stored, QWidget* parent = nullptr);
    ~TFormFormulaEntry() override;

    kelvix::TFormulaEntry& Entry() { return *FEntry; }

    // Finds the topmost data document again and renews the caption and the
    // command states.
    void UpdateTarget();

    QPlainTextEdit* FormulaBox() const { return FmmoFormula; }
    QPushButton* ExecuteButton() const { return FButtonExecute; }
    QCheckBox* AutoUpdateBox() const { return FchbAutomaticallyUpdatePlots; }
    QToolButton* SlotButton(int Slot) const;  // 1..9
    QMenu* FormulaMenu() const { return FFormulaMenu; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QMenu* ColumnsMenu() const { return FColumnsMenu; }
    QAction* ExecuteAction() const { return FacExecute; }

    // The menu commands.
    void InsertColumn(int Col);
    void InsertOperator(int Index);
    void InsertFunction(int Tag);
    // As the button; false when disabled or nothing was recorded.
    bool Execute();
    void PressSlot(int Slot);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void FillMenu(QMenu& Menu, QMenu*& Columns, bool Popup);
    void RefreshColumnMenu(QMenu& Menu);
    void TextEdited();
    void SyncSelectionToEntry();
    void ShowEntryText();
    void UpdateStates();
    void UpdateHints();

    kelvix::TDataConnections& FConnections;
    std::unique_ptr<kelvix::TFormulaEntry> FEntry;
    QPlainTextEdit* FmmoFormula = nullptr;
    QPushButton* FButtonExecute = nullptr;
    QPushButton* FbtnHelp = nullptr;
    QCheckBox* FchbAutomaticallyUpdatePlots = nullptr;
    std::array<QToolButton*, 9> FToolButtonFormula{};
    QMenuBar* FMenuBar = nullptr;
    QMenu* FFormulaMenu = nullptr;
    QMenu* FPopupMenu = nullptr;
    QMenu* FColumnsMenu = nullptr;
    QMenu* FPopupColumnsMenu = nullptr;
    QAction* FacExecute = nullptr;
    QAction* FacPopupExecute = nullptr;
    bool FUpdatingText = false;
    bool FWatchingSubWindow = false;
};

}  // namespace kelvix::ui
