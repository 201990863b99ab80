/*
 * The formula entry window: a one-line formula box, slot buttons F1 upwards, a Formula menu and a
 * pop-up menu that insert columns, operators and functions, and Execute and Help buttons. The
 * window keeps no formula state of its own. Typing pushes the box's text and selection into the
 * TFormulaEntry, and after an insertion or a slot change the entry's text and selection are
 * written back. The target document is the top-most data connection's grid data, read again before
 * executing, pressing a slot or opening a menu, and on activation. The entry counts positions in
 * UTF-8 bytes and the box in QString units, and the two helpers convert between them.
 */
#include "calc/ui/datawin/FormFormulaEntry.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/docset/DataConnections.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

// Hints of the pop-up menu's functions, by tag.
const char* const kFunctionHints[18] = {
    "Absolute value [Abs(-C1) = C1]",
    "Cosine [argument in radians]",
    "Exponential [Exp(C1) = e^C1]",
    "Natural logarithm [Ln(Exp(C1)) = C1]",
    "Logarithm to base 10 [Log10(100) = 2]",
    "Sine [argument in radians]",
    "Square [Sqr(C1) = C1^2]",
    "Square root [Sqrt(C1^2) = C1]",
    "Tangent [argument in radians]",
    "Inverse sine [result in radians]",
    "Inverse cosine [result in radians]",
    "Hyperbolic sine",
    "Hyperbolic cosine",
    "Integer part [Trunc(2.7) = 2]",
    "Random number [Rnd(C1) between 0 and C1]",
    "Larger of two values [Max(C1, C2)]",
    "Smaller of two values [Min(C1, C2)]",
    "Inverse tangent [result in radians]",
};

// UTF-8 byte length of the first CharPos QString units; for "ä+C1", CharPos 2 gives "ä+", which is
// 3 bytes.
std::size_t BytePos(const QString& Text, int CharPos) { return static_cast<std::size_t>(Text.left(CharPos).toUtf8().size()); }

// The inverse of BytePos: the byte position is clamped to the text's size, and the decoded prefix
// is counted in QString units, so for "ä+C1" byte 3 gives 2.
int CharPos(const std::string& Text, std::size_t BytePosition)
{
    const std::size_t n = std::min(BytePosition, Text.size());
    return static_cast<int>(QString::fromUtf8(Text.data(), static_cast<qsizetype>(n)).size());
}

}  // namespace

// Returns the hook by reference, so assigning to the result replaces the hook itself.
std::function<void(TGridData& Document)>& FormulaPlotUpdate() { return FormulaHooks().UpdatePlots; }

// Null clears the hook. Otherwise the lambda keeps the raw pointer, so the connections object must
// outlive the hook. Each update finds the document's connection and updates all of that
// connection's plots.
void ConnectFormulaPlotUpdates(TDataConnections* Connections)
{
    if (Connections == nullptr) {
        FormulaPlotUpdate() = nullptr;
        return;
    }
    FormulaPlotUpdate() = [Connections](TGridData& Document) {
        Connections->UpdateAllPlotsWithDataConnection(Connections->GetConnectionFromGridData(&Document));
    };
}

TFormFormulaEntry::TFormFormulaEntry(TDataConnections& connections, IStoredFormulas& stored, QWidget* parent)
    : QWidget(parent), FConnections(connections), FEntry(std::make_unique<TFormulaEntry>(stored))
{
    setObjectName("FormFormulaEntry");
    setWindowTitle("Formula Entry");
    // Lets the entry hand the keyboard focus back to the box.
    FEntry->OnFocusFormula = [this] { FmmoFormula->setFocus(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    FMenuBar = new QMenuBar(this);
    layout->setMenuBar(FMenuBar);

    auto* slotRow = new QHBoxLayout;
    slotRow->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // The buttons get ids 1 to kFormulaSlotButtons in an exclusive group, so only one shows as
    // checked. A click calls PressSlot with the 1-based slot.
    for (int i = 0; i < kFormulaSlotButtons; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("ToolButtonFormula%1").arg(i + 1));
        button->setText(QString("F%1").arg(i + 1));
        button->setCheckable(true);
        button->setToolTip(QString("Formula %1").arg(i + 1));
        group->addButton(button, i + 1);
        slotRow->addWidget(button);
        FToolButtonFormula[static_cast<std::size_t>(i)] = button;
        connect(button, &QToolButton::clicked, this, [this, i] { PressSlot(i + 1); });
    }
    slotRow->addStretch(1);
    layout->addLayout(slotRow);

    FmmoFormula = new QPlainTextEdit(this);
    FmmoFormula->setObjectName("mmoFormula");
    // Tab moves the focus instead of typing a tab into the formula.
    FmmoFormula->setTabChangesFocus(true);
    FmmoFormula->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches Return, Enter and Execute before the box can insert a line break.
    FmmoFormula->installEventFilter(this);
    QFont font = FmmoFormula->font();
    font.setPointSize(font.pointSize() + 2);
    FmmoFormula->setFont(font);
    layout->addWidget(FmmoFormula, 1);
    // The guard matters because ShowEntryText moves the cursor in two steps. Syncing back after
    // the first step would overwrite the entry's selection with a collapsed one.
    connect(FmmoFormula, &QPlainTextEdit::textChanged, this, [this] { TextEdited(); });
    connect(FmmoFormula, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!FUpdatingText) SyncSelectionToEntry();
    });
    // The target is refreshed first, so the column captions match the current top-most document.
    connect(FmmoFormula, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateTarget();
        RefreshColumnMenu(*FPopupColumnsMenu);
        FPopupMenu->popup(FmmoFormula->viewport()->mapToGlobal(Pos));
    });

    auto* buttons = new QHBoxLayout;
    FchbAutomaticallyUpdatePlots = new QCheckBox("Automatically update plots", this);
    FchbAutomaticallyUpdatePlots->setObjectName("chbAutomaticallyUpdatePlots");
    FButtonExecute = new QPushButton("Execute", this);
    FButtonExecute->setObjectName("ButtonExecute");
    FbtnHelp = new QPushButton("Help", this);
    FbtnHelp->setObjectName("btnHelp");
    buttons->addWidget(FchbAutomaticallyUpdatePlots);
    buttons->addStretch(1);
    buttons->addWidget(FButtonExecute);
    buttons->addWidget(FbtnHelp);
    layout->addLayout(buttons);
    connect(FButtonExecute, &QPushButton::clicked, this, [this] { Execute(); });
    connect(FbtnHelp, &QPushButton::clicked, this, [] { ShowHelp(HelpContext::FormulaWindow); });

    // The menus must exist before UpdateStates runs, since it enables their Execute and Columns
    // entries.
    BuildMenus();

    // Creation: the stored flag, slot 1 current and loaded, the hints.
    FchbAutomaticallyUpdatePlots->setChecked(FEntry->AutomaticallyUpdatePlots());
    // Connected after the initial setChecked, so loading the stored flag does not write it back.
    connect(FchbAutomaticallyUpdatePlots, &QCheckBox::toggled, this, [this](bool Checked) { FEntry->SetAutomaticallyUpdatePlots(Checked); });
    FToolButtonFormula[0]->setChecked(true);
    ShowEntryText();
    UpdateHints();
    UpdateTarget();
    resize(520, 220);
}

TFormFormulaEntry::~TFormFormulaEntry() = default;

// Null for any slot outside 1 to kFormulaSlotButtons.
QToolButton* TFormFormulaEntry::SlotButton(int Slot) const
{
    if (Slot < 1 || Slot > kFormulaSlotButtons) return nullptr;
    return FToolButtonFormula[static_cast<std::size_t>(Slot - 1)];
}

// Each menu's last action is its Execute entry, kept so that UpdateStates can enable it. The menu
// bar's Formula menu refreshes the target and the column captions just before it opens.
void TFormFormulaEntry::BuildMenus()
{
    FFormulaMenu = FMenuBar->addMenu("&Formula");
    FPopupMenu = new QMenu(this);
    FillMenu(*FFormulaMenu, FColumnsMenu, false);
    FillMenu(*FPopupMenu, FPopupColumnsMenu, true);
    FacExecute = FFormulaMenu->actions().constLast();
    FacPopupExecute = FPopupMenu->actions().constLast();
    connect(FFormulaMenu, &QMenu::aboutToShow, this, [this] {
        UpdateTarget();
        RefreshColumnMenu(*FColumnsMenu);
    });
}

// The Columns submenu gets ten placeholder actions, and RefreshColumnMenu later sets their
// captions and visibility. In the pop-up only the caption " *" changes to " * "; the inserted
// operator still comes from index i. Function hints appear only in the pop-up and are looked up at
// Tag - 1, so tags must run from 1 to 18.
void TFormFormulaEntry::FillMenu(QMenu& Menu, QMenu*& Columns, bool Popup)
{
    Columns = Menu.addMenu("&Columns");
    for (int n = 1; n <= 10; ++n) {
        QAction* action = Columns->addAction(QString("&%1.").arg(n));
        connect(action, &QAction::triggered, this, [this, n] { InsertColumn(n); });
    }
    QMenu* operators = Menu.addMenu("&Operators");
    for (int i = 0; i < static_cast<int>(kFormulaOperators.size()); ++i) {
        QString caption = QString::fromLatin1(kFormulaOperators[static_cast<std::size_t>(i)]);
        if (Popup && caption == " *") caption = " * ";
        QAction* action = operators->addAction(caption);
        connect(action, &QAction::triggered, this, [this, i] { InsertOperator(i); });
    }
    QMenu* functions = Menu.addMenu("&Functions");
    functions->setToolTipsVisible(Popup);
    for (const TFormulaFunctionItem& item : kFormulaFunctions) {
        QAction* action = functions->addAction(QString::fromLatin1(item.Caption));
        if (Popup) action->setToolTip(QString::fromLatin1(kFunctionHints[item.Tag - 1]));
        const int tag = item.Tag;
        connect(action, &QAction::triggered, this, [this, tag] { InsertFunction(tag); });
    }
    Menu.addSeparator();
    QAction* execute = Menu.addAction("&Execute");
    connect(execute, &QAction::triggered, this, [this] { Execute(); });
}

// Actions and items are paired by position, and extras on either side are left untouched. A hidden
// item keeps its old caption.
void TFormFormulaEntry::RefreshColumnMenu(QMenu& Menu)
{
    const auto items = FEntry->ColumnMenuItems();
    const QList<QAction*> actions = Menu.actions();
    for (int i = 0; i < actions.size() && i < static_cast<int>(items.size()); ++i) {
        const TColumnMenuItem& item = items[static_cast<std::size_t>(i)];
        actions[i]->setVisible(item.Visible);
        if (item.Visible) actions[i]->setText(QString::fromStdString(item.Caption));
    }
    Menu.setEnabled(FEntry->ColumnsMenuEnabled());
}

// Without a connection both the target and the undo stack are null. The caption and the enabled
// states follow whatever the entry now reports.
void TFormFormulaEntry::UpdateTarget()
{
    TDataConnection* connection = FConnections.GetTopMostDataConnection();
    TGridData* target = connection != nullptr ? connection->GridData() : nullptr;
    FEntry->SetTarget(target, target != nullptr ? &connection->Undo() : nullptr);
    setWindowTitle(QString::fromStdString(FEntry->Caption()));
    UpdateStates();
}

void TFormFormulaEntry::UpdateStates()
{
    const bool execute = FEntry->ExecuteEnabled();
    FButtonExecute->setEnabled(execute);
    if (FacExecute != nullptr) FacExecute->setEnabled(execute);
    if (FacPopupExecute != nullptr) FacPopupExecute->setEnabled(execute);
    if (FColumnsMenu != nullptr) FColumnsMenu->setEnabled(FEntry->ColumnsMenuEnabled());
    if (FPopupColumnsMenu != nullptr) FPopupColumnsMenu->setEnabled(FEntry->ColumnsMenuEnabled());
}

// The entry must give no more hints than there are slot buttons. An empty hint falls back to
// "Formula n".
void TFormFormulaEntry::UpdateHints()
{
    const auto hints = FEntry->ButtonHints();
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const QString hint = QString::fromStdString(hints[i]);
        FToolButtonFormula[i]->setToolTip(hint.isEmpty() ? QString("Formula %1").arg(i + 1) : hint);
    }
}

// setPlainText fires textChanged again, so FUpdatingText stops the nested call. The whole text,
// not a delta, goes to the entry.
void TFormFormulaEntry::TextEdited()
{
    if (FUpdatingText) return;
    QString text = FmmoFormula->toPlainText();
    if (text.contains('\n') || text.contains(QChar::ParagraphSeparator)) {
        // One logical line: a pasted line break becomes a blank.
        text.replace('\n', ' ').replace(QChar::ParagraphSeparator, ' ');
        // A pasted "C1\n+C2" becomes "C1 +C2" with the same length, so the cursor stays where it
        // was. The clamp only matters if the new text were shorter.
        const int cursor = FmmoFormula->textCursor().position();
        FUpdatingText = true;
        FmmoFormula->setPlainText(text);
        QTextCursor c = FmmoFormula->textCursor();
        c.setPosition(std::min(cursor, static_cast<int>(text.size())));
        FmmoFormula->setTextCursor(c);
        FUpdatingText = false;
    }
    FEntry->SetText(text.toStdString());
    SyncSelectionToEntry();
    UpdateStates();
}

void TFormFormulaEntry::SyncSelectionToEntry()
{
    const QString text = FmmoFormula->toPlainText();
    const QTextCursor cursor = FmmoFormula->textCursor();
    // The selection goes to the entry as a byte start and a byte length.
    const std::size_t start = BytePos(text, cursor.selectionStart());
    const std::size_t end = BytePos(text, cursor.selectionEnd());
    FEntry->SetSelection(start, end - start);
}

void TFormFormulaEntry::ShowEntryText()
{
    FUpdatingText = true;
    const std::string& text = FEntry->Text();
    // The box is rewritten only when its text differs, so an unchanged text is not replaced.
    if (FmmoFormula->toPlainText().toStdString() != text) FmmoFormula->setPlainText(QString::fromStdString(text));
    QTextCursor cursor = FmmoFormula->textCursor();
    // The anchor is set first and the end is set with KeepAnchor, which selects from SelStart over
    // SelLength bytes.
    cursor.setPosition(CharPos(text, FEntry->SelStart()));
    cursor.setPosition(CharPos(text, FEntry->SelStart() + FEntry->SelLength()), QTextCursor::KeepAnchor);
    FmmoFormula->setTextCursor(cursor);
    FUpdatingText = false;
    UpdateStates();
}

void TFormFormulaEntry::InsertColumn(int Col)
{
    // The box's selection is pushed first, so the insertion lands at or replaces what the user has
    // selected. The focus goes back to the box because the menu took it.
    SyncSelectionToEntry();
    FEntry->InsertColumn(Col);
    ShowEntryText();
    FmmoFormula->setFocus();
}

void TFormFormulaEntry::InsertOperator(int Index)
{
    SyncSelectionToEntry();
    FEntry->InsertOperator(static_cast<std::size_t>(Index));
    ShowEntryText();
    FmmoFormula->setFocus();
}

void TFormFormulaEntry::InsertFunction(int Tag)
{
    SyncSelectionToEntry();
    FEntry->InsertFunction(Tag);
    ShowEntryText();
    FmmoFormula->setFocus();
}

bool TFormFormulaEntry::Execute()
{
    // When execution is disabled this returns false without touching the entry. The hints are
    // reread afterwards, since they come from the entry's slots.
    UpdateTarget();
    if (!FEntry->ExecuteEnabled()) return false;
    FEntry->SetText(FmmoFormula->toPlainText().toStdString());
    SyncSelectionToEntry();
    const bool kept = FEntry->Execute();
    UpdateHints();
    return kept;
}

void TFormFormulaEntry::PressSlot(int Slot)
{
    // The slot change resets the target's edit-undo: the target must be current.
    UpdateTarget();
    // The box's text reaches the entry before the switch, so the current slot's edits are handed
    // over. The checked button then follows the entry's CurrentSlot, which may differ from the
    // slot that was pressed.
    FEntry->SetText(FmmoFormula->toPlainText().toStdString());
    FEntry->PressSlot(Slot);
    if (QToolButton* button = SlotButton(FEntry->CurrentSlot())) button->setChecked(true);
    ShowEntryText();
    UpdateHints();
}

void TFormFormulaEntry::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateTarget();
    // A child of the main window is activated through its frame.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The connection is made only once per window. It retargets only when the frame's active state
    // actually flips.
    if (sub != nullptr && !FWatchingSubWindow) {
        FWatchingSubWindow = true;
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates Old, Qt::WindowStates New) {
            if (Old.testFlag(Qt::WindowActive) != New.testFlag(Qt::WindowActive)) UpdateTarget();
        });
    }
}

void TFormFormulaEntry::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) UpdateTarget();
}

bool TFormFormulaEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FmmoFormula && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        std::int32_t code = 0;
        // Return and Enter map to code 13 and the Execute key to 43. The text and the selection
        // are synced before KeyPressed.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) code = 13;
        if (key->key() == Qt::Key_Execute) code = 43;
        if (code != 0) {
            UpdateTarget();
            FEntry->SetText(FmmoFormula->toPlainText().toStdString());
            SyncSelectionToEntry();
            FEntry->KeyPressed(code);
            UpdateHints();
            return true;  // never a new line
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelvix::ui
