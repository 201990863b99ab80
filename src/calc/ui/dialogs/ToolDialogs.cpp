// The four row and column dialogs of the data window.

#include <algorithm>
#include <exception>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "calc/tools/CreateSeriesForm.h"
#include "calc/tools/OffsetAndScaleForm.h"
#include "calc/tools/RowOffsetForm.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

// QString::fromStdString reads the bytes as UTF-8, and toStdString writes UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// An error inside a modal dialog is told there, as the program's message
// loop tells any other; the dialog stays open.
template <class F>
void Guarded(F&& f)
{
    // Only exceptions derived from std::exception are caught here; any other kind passes on.
    try {
        f();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
}

// autoDefault is off so that Enter goes only to a button made default explicitly. The layout
// reparents the button when its parent widget is set.
QPushButton* AddButton(QBoxLayout* layout, const char* name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

// ---- Row offset ---------------------------------------------------------------------------

enum { kColNumber = 0, kColName = 1, kColInclude = 2, kColOffset = 3 };

// There is one grid row per form item. The grid's values reach Items only through ReadGrid, which
// SetAll and Confirm call first.
class TFormRowOffset : public QDialog {
public:
    TFormRowOffset(TRowOffsetForm& Form, QWidget* parent) : QDialog(parent), FForm(Form)
    {
        setObjectName(QStringLiteral("frmRowOffset"));
        setWindowTitle(Q(Form.Caption()));
        auto* layout = new QVBoxLayout(this);
        FGrid = new QTableWidget(static_cast<int>(Form.Items().size()), 4, this);
        FGrid->setObjectName(QStringLiteral("agrOffset"));
        FGrid->setHorizontalHeaderLabels({QStringLiteral("Col"), QStringLiteral("Name"), QStringLiteral("Include"), QStringLiteral("Offset")});
        FGrid->verticalHeader()->hide();
        FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        for (int r = 0; r < FGrid->rowCount(); ++r) {
            const TRowOffsetItem& item = Form.Items()[static_cast<std::size_t>(r)];
            auto* number = new QTableWidgetItem(QString::number(item.Col));
            // The column number and the name carry no ItemIsEditable flag, so they are read-only.
            // The Include cell can only be checked, and the offset cell keeps the default,
            // editable flags.
            number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            FGrid->setItem(r, kColNumber, number);
            auto* name = new QTableWidgetItem(Q(item.Name));
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            FGrid->setItem(r, kColName, name);
            auto* include = new QTableWidgetItem();
            include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            include->setCheckState(item.Include ? Qt::Checked : Qt::Unchecked);
            FGrid->setItem(r, kColInclude, include);
            FGrid->setItem(r, kColOffset, new QTableWidgetItem(Q(item.Offset)));
        }
        FGrid->horizontalHeader()->setSectionResizeMode(kColName, QHeaderView::Stretch);
        FGrid->resizeColumnToContents(kColNumber);
        layout->addWidget(FGrid);

        auto* buttons = new QHBoxLayout;
        QPushButton* exclude = AddButton(buttons, "btnExcludeAll", QStringLiteral("Exclude All"));
        QPushButton* include = AddButton(buttons, "btnIncludeAll", QStringLiteral("Include All"));
        buttons->addStretch();
        QPushButton* offset = AddButton(buttons, "btnOffset", QStringLiteral("Offset"));
        QPushButton* cancel = AddButton(buttons, "btnCancel", QStringLiteral("Cancel"));
        QPushButton* help = AddButton(buttons, "btnHelp", QStringLiteral("Help"));
        cancel->setDefault(true);
        layout->addLayout(buttons);

        connect(exclude, &QPushButton::clicked, this, [this] { SetAll(false); });
        connect(include, &QPushButton::clicked, this, [this] { SetAll(true); });
        connect(offset, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(); }); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelp(kRowOffsetHelpContext); });

        // The height follows the grid rows, within the screen; the form
        // rises by half of what it grew.
        const int rowHeight = FGrid->verticalHeader()->defaultSectionSize();
        // The height is 130 pixels, plus the header, plus one default row height for each item.
        // For example, a 25-pixel header and 10 rows of 30 pixels give 130 + 25 + 300 = 455. That
        // is capped at three quarters of the primary screen's available height and is never less
        // than 200.
        int height = 130 + FGrid->horizontalHeader()->sizeHint().height() + rowHeight * FGrid->rowCount();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) height = std::min(height, screen->availableGeometry().height() * 3 / 4);
        resize(std::max(420, sizeHint().width()), std::max(200, height));
    }

private:
    void SetAll(bool Include)
    {
        // The grid is read first so that offsets already typed are kept when the form includes or
        // excludes all items. The checks are then set directly rather than reloaded.
        ReadGrid();
        if (Include) FForm.IncludeAll();
        else FForm.ExcludeAll();
        for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->item(r, kColInclude)->setCheckState(Include ? Qt::Checked : Qt::Unchecked);
    }

    void ReadGrid()
    {
        auto& items = FForm.Items();
        // The loop stops at the shorter of the grid and the item list.
        for (int r = 0; r < FGrid->rowCount() && r < static_cast<int>(items.size()); ++r) {
            items[static_cast<std::size_t>(r)].Include = FGrid->item(r, kColInclude)->checkState() == Qt::Checked;
            items[static_cast<std::size_t>(r)].Offset = S(FGrid->item(r, kColOffset)->text());
        }
    }

    void Confirm()
    {
        ReadGrid();
        // Only a successful ConfirmOffset closes the dialog. Otherwise the dialog stays open on
        // the item the form reports.
        if (FForm.ConfirmOffset()) {
            accept();
            return;
        }
        // SelectedItem is 1-based and 0 means no item. For example, item 3 puts the cursor on row
        // 2's offset cell and selects that row.
        if (FForm.SelectedItem() > 0) {
            FGrid->setCurrentCell(FForm.SelectedItem() - 1, kColOffset);
            FGrid->selectRow(FForm.SelectedItem() - 1);
        }
    }

    TRowOffsetForm& FForm;
    QTableWidget* FGrid = nullptr;
};

// ---- Offset and scale ---------------------------------------------------------------------

class TFormOffsetAndScale : public QDialog {
public:
    TFormOffsetAndScale(TOffsetAndScaleForm& Form, QWidget* parent) : QDialog(parent), FForm(Form)
    {
        setObjectName(QStringLiteral("frmOffsetAndScale"));
        setWindowTitle(Q(Form.Caption()));
        auto* layout = new QVBoxLayout(this);
        // The relation is built once from the starting texts; it does not follow later edits.
        auto* relation = new QLabel(Q("Displayed Value = ( Real Value - " + Form.ledtOffset + " ) / " + Form.ledtScale));
        relation->setObjectName(QStringLiteral("lblRelation"));
        layout->addWidget(relation);
        auto* form = new QFormLayout;
        FScale = AddEdit(form, "ledtScale", QStringLiteral("Scale"), Form.ledtScale);
        FOffset = AddEdit(form, "ledtOffset", QStringLiteral("Offset"), Form.ledtOffset);
        FDelta = AddEdit(form, "ledtDeltaOffset", QStringLiteral("Delta Offset"), Form.ledtDeltaOffset);
        layout->addLayout(form);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QPushButton* set = AddButton(buttons, "btnSet", QStringLiteral("Set"));
        set->setToolTip(QStringLiteral("Set new offset and scale without recaluclate data values"));
        QPushButton* recalc = AddButton(buttons, "btnRecalculate", QStringLiteral("Recalculate"));
        recalc->setToolTip(QStringLiteral("Recalculate data values using the new offset and scale"));
        QPushButton* cancel = AddButton(buttons, "btnCancel", QStringLiteral("Cancel"));
        cancel->setToolTip(QStringLiteral("Cancel and close this window"));
        QPushButton* help = AddButton(buttons, "btnHelp", QStringLiteral("Help"));
        layout->addLayout(buttons);
        set->setDefault(true);

        connect(set, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(false); }); });
        connect(recalc, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(true); }); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelp(HelpContext::ColumnOffset); });

        // The chosen edit has its text selected, so typing replaces it. It is made the focus
        // proxy, so the dialog hands its focus to it.
        QLineEdit* focus = Form.FocusOnOffset() ? FDelta : FScale;
        focus->selectAll();
        setFocusProxy(focus);
        focus->setFocus();
    }

private:
    QLineEdit* AddEdit(QFormLayout* form, const char* name, const QString& label, const std::string& text)
    {
        auto* edit = new QLineEdit(Q(text));
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(label, edit);
        return edit;
    }

    void Confirm(bool Recalculate)
    {
        // All three edits are copied into the form before Confirm. A non-zero result accepts the
        // dialog; zero leaves it open for correction.
        FForm.ledtScale = S(FScale->text());
        FForm.ledtOffset = S(FOffset->text());
        FForm.ledtDeltaOffset = S(FDelta->text());
        if (FForm.Confirm(Recalculate) != 0) accept();
    }

    TOffsetAndScaleForm& FForm;
    QLineEdit* FScale = nullptr;
    QLineEdit* FOffset = nullptr;
    QLineEdit* FDelta = nullptr;
};

// ---- Series -------------------------------------------------------------------------------

class TFormCreateSeries : public QDialog {
public:
    // Each edit pushes its text into the form as it changes, and Refresh pulls the derived state
    // back. FCreating silences the handlers while the widgets are built, and FRefreshing silences
    // them while Refresh writes to the edits.
    TFormCreateSeries(TCreateSeriesForm& Form, QWidget* parent) : QDialog(parent), FForm(Form)
    {
        setObjectName(QStringLiteral("frmCreateSeries"));
        setWindowTitle(Q(Form.Caption()));
        auto* layout = new QVBoxLayout(this);

        FColumns = new QComboBox;
        FColumns->setObjectName(QStringLiteral("cbColumns"));
        for (const std::string& item : Form.ColumnItems()) FColumns->addItem(Q(item));
        // The form's column index is 1-based and the combo box's is 0-based; the handler below
        // adds the 1 back.
        FColumns->setCurrentIndex(Form.ColIndex() - 1);
        auto* top = new QFormLayout;
        top->addRow(QStringLiteral("Column"), FColumns);
        layout->addLayout(top);

        auto* group = new QGroupBox(QStringLiteral("Equation"));
        group->setObjectName(QStringLiteral("rgrSeriesType"));
        auto* groupLayout = new QVBoxLayout(group);
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(QString::fromLatin1(kSeriesTypeCaptions[i]));
            radio->setObjectName(QStringLiteral("rbSeriesType%1").arg(i));
            radio->setChecked(i == static_cast<int>(Form.SeriesType()));
            groupLayout->addWidget(radio);
            // toggled is emitted both for the button that turns off and for the one that turns on,
            // so only the second counts. setChecked in this loop would otherwise set the form
            // while it is being built.
            connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
                if (!on || FCreating) return;
                FForm.SetSeriesType(static_cast<TSeriesType>(i));
                Refresh();
            });
        }
        layout->addWidget(group);

        auto* edits = new QGridLayout;
        FA = AddEdit(edits, 0, "edtA", QStringLiteral("A"), Form.edtA(), [](TCreateSeriesForm& f, const std::string& t) { f.SetA(t); });
        FB = AddEdit(edits, 1, "edtB", QStringLiteral("B"), Form.edtB(), [](TCreateSeriesForm& f, const std::string& t) { f.SetB(t); });
        FC = AddEdit(edits, 2, "edtC", QStringLiteral("C"), Form.edtC(), [](TCreateSeriesForm& f, const std::string& t) { f.SetC(t); });
        // The label of C sits at row 2, column 0, and is kept so that Refresh can enable it
        // together with the C edit.
        FCLabel = qobject_cast<QLabel*>(edits->itemAtPosition(2, 0)->widget());
        FFirst = AddEdit(edits, 3, "edtFirstRowIndex", QStringLiteral("First row"), Form.edtFirstRowIndex(), [](TCreateSeriesForm& f, const std::string& t) { f.SetFirstRowIndex(t); });
        FLast = AddEdit(edits, 4, "edtLastRowIndex", QStringLiteral("Last row"), Form.edtLastRowIndex(), [](TCreateSeriesForm& f, const std::string& t) { f.SetLastRowIndex(t); });
        FFirstValue = new QLabel;
        FFirstValue->setObjectName(QStringLiteral("lblFirstRowValue"));
        FLastValue = new QLabel;
        FLastValue->setObjectName(QStringLiteral("lblLastRowValue"));
        edits->addWidget(FFirstValue, 3, 2);
        edits->addWidget(FLastValue, 4, 2);
        edits->setColumnMinimumWidth(2, 120);
        layout->addLayout(edits);

        FSkip = new QCheckBox(QStringLiteral("Skip masked rows"));
        FSkip->setObjectName(QStringLiteral("chbSkipMaskedRows"));
        FSkip->setChecked(Form.SkipMaskedRows());
        // The check box sets the form but does not call Refresh.
        connect(FSkip, &QCheckBox::toggled, this, [this](bool on) { FForm.SetSkipMaskedRows(on); });
        layout->addWidget(FSkip);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QPushButton* execute = AddButton(buttons, "btnExecute", QStringLiteral("Execute"));
        QPushButton* close = AddButton(buttons, "btnClose", QStringLiteral("Close"));
        QPushButton* help = AddButton(buttons, "btnHelp", QStringLiteral("Help"));
        execute->setDefault(true);
        layout->addLayout(buttons);
        connect(execute, &QPushButton::clicked, this, [this] { Guarded([this] { Execute(); }); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelp(HelpContext::CreateSeries); });
        connect(FColumns, &QComboBox::currentIndexChanged, this, [this](int index) {
            // currentIndexChanged can be emitted with -1 when the list is empty, and that value is
            // ignored.
            if (index >= 0) FForm.SetColumnIndex(index + 1);
        });

        FCreating = false;
        Refresh();
    }

    bool Executed() const { return FExecuted; }

private:
    using TSetter = std::function<void(TCreateSeriesForm&, const std::string&)>;

    // The label goes in column 0 and the edit in column 1. The setter is applied on every text
    // change, followed by Refresh.
    QLineEdit* AddEdit(QGridLayout* grid, int row, const char* name, const QString& label, const std::string& text, TSetter setter)
    {
        auto* edit = new QLineEdit(Q(text));
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(edit, row, 1);
        connect(edit, &QLineEdit::textChanged, this, [this, setter](const QString& value) {
            if (FCreating || FRefreshing) return;
            setter(FForm, S(value));
            Refresh();
        });
        return edit;
    }

    void Refresh()
    {
        // FRefreshing stops the setText calls below from re-entering the edits' handlers.
        FRefreshing = true;
        FC->setEnabled(FForm.CEnabled());
        FCLabel->setEnabled(FForm.CEnabled());
        // Each row edit is rewritten only when the form's text differs, so an edit whose text
        // already matches is left untouched.
        if (S(FFirst->text()) != FForm.edtFirstRowIndex()) FFirst->setText(Q(FForm.edtFirstRowIndex()));
        if (S(FLast->text()) != FForm.edtLastRowIndex()) FLast->setText(Q(FForm.edtLastRowIndex()));
        FFirstValue->setText(Q(FForm.lblFirstRowValue()));
        FLastValue->setText(Q(FForm.lblLastRowValue()));
        FRefreshing = false;
    }

    void Execute()
    {
        // FExecuted stays true once any Execute has succeeded, and the dialog stays open for
        // further runs.
        if (FForm.Execute()) FExecuted = true;
        Refresh();
    }

    TCreateSeriesForm& FForm;
    QComboBox* FColumns = nullptr;
    QLineEdit *FA = nullptr, *FB = nullptr, *FC = nullptr, *FFirst = nullptr, *FLast = nullptr;
    QLabel* FCLabel = nullptr;
    QLabel *FFirstValue = nullptr, *FLastValue = nullptr;
    QCheckBox* FSkip = nullptr;
    bool FCreating = true;
    bool FRefreshing = false;
    bool FExecuted = false;
};

// ---- Count --------------------------------------------------------------------------------

class TFormAddRowsOrCols : public QDialog {
public:
    TFormAddRowsOrCols(const TCountDialogSetup& Setup, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmAddRowsOrCols"));
        setWindowTitle(Q(Setup.Caption));
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(Q(Setup.Label));
        label->setObjectName(QStringLiteral("lblCount"));
        FCount = new QLineEdit(Q(Setup.DefaultText));
        FCount->setObjectName(QStringLiteral("edtCount"));
        FCount->selectAll();
        label->setBuddy(FCount);
        row->addWidget(label);
        row->addWidget(FCount);
        layout->addLayout(row);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QPushButton* ok = AddButton(buttons, "btnOK", QStringLiteral("&OK"));
        QPushButton* cancel = AddButton(buttons, "btnCancel", QStringLiteral("&Cancel"));
        ok->setDefault(true);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    // The returned text is trimmed and may be empty.
    std::string Text() const { return TrimText(S(FCount->text())); }

private:
    QLineEdit* FCount = nullptr;
};

}  // namespace

bool ExecRowOffsetDialog(TRowOffsetForm& Form, QWidget* Parent)
{
    TFormRowOffset dialog(Form, Parent);
    // Accept is called only after ConfirmOffset succeeds, so true means the offsets were
    // confirmed.
    return dialog.exec() == QDialog::Accepted;
}

bool ExecOffsetAndScaleDialog(TOffsetAndScaleForm& Form, QWidget* Parent, std::optional<QPoint> MousePos)
{
    TFormOffsetAndScale dialog(Form, Parent);
    if (MousePos) {
        // adjustSize sets the real size before the frame is clamped to the screen.
        dialog.adjustSize();
        // The dialog's top-left corner is placed 20 pixels left of and 40 pixels above the mouse.
        QRect frame(MousePos->x() - 20, MousePos->y() - 40, dialog.width(), dialog.height());
        if (const QScreen* screen = QGuiApplication::screenAt(*MousePos)) {
            const QRect area = screen->availableGeometry();
            // The frame is kept inside the screen's available area. For example, with an area from
            // x = 0 to 1919, a width of 400 and a mouse at x = 1800, the left edge 1780 becomes
            // 1519. std::max pins a frame larger than the screen to its left or top edge. Without
            // a screen at that point, no clamping happens.
            frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
        }
        dialog.move(frame.topLeft());
    }
    // Both an accepted dialog and a non-zero ModalResult are needed.
    return dialog.exec() == QDialog::Accepted && Form.ModalResult() != 0;
}

bool ExecCreateSeriesDialog(TCreateSeriesForm& Form, QWidget* Parent)
{
    TFormCreateSeries dialog(Form, Parent);
    dialog.exec();
    // The dialog always closes by rejecting, so the result is whether any Execute succeeded.
    return dialog.Executed();
}

std::optional<std::string> ExecCountDialog(const TCountDialogSetup& Setup, QWidget* Parent)
{
    TFormAddRowsOrCols dialog(Setup, Parent);
    // Cancel gives no value, while an accepted dialog gives its trimmed text, which may be empty.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Text();
}

bool ExecAddRowsOrColsDialog(TGridData& GridData, TUndo& Undo, TAddKind Kind, QWidget* Parent)
{
    const std::optional<std::string> text = ExecCountDialog(CountDialogSetup(Kind, GridData), Parent);
    if (!text) return false;
    // The trimmed text is passed on, and AddRowsOrCols decides the result.
    return AddRowsOrCols(GridData, Undo, Kind, *text);
}

}  // namespace kelvix::ui
