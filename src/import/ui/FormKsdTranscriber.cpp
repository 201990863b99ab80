/*
 * Edits the settings of a TKsdTranscriber: a chooser of named settings, switches, a table of
 * changes for each column listed by KsdOriginalColumns() and a table of columns to create.
 * ShowSettings copies the transcriber's current setting into the controls, and ReadSettings copies
 * them back. Each action that switches setting, adds or deletes a column, or saves reads the
 * controls first, so typed edits are not lost, then calls the transcriber and shows the result. OK
 * also takes a frequency still being typed and runs the transcriber's Ok, keeping the window open
 * on an error.
 */
#include "import/ui/FormKsdTranscriber.h"

#include <exception>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/base/PromptService.h"
#include "core/docset/DataConnection.h"
#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "core/ui/platform/Help.h"
#include "import/classic/KsdTranscriber.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Column indices of the old-column table; kOldColCount sizes it. The order must match the header
// labels set in the constructor.
enum { kOldDelete, kOldNewName, kOldOffset, kOldScale, kOldWidth, kOldFormat, kOldDigits, kOldColCount };
// Column indices of the new-column table; kNewColCount sizes it. The order must match its header
// labels.
enum { kNewIndex, kNewName, kNewWidth, kNewFormat, kNewDigits, kNewColCount };

// Built once and shared by every format combo of both tables.
const QStringList& FormatNames()
{
    static const QStringList names{QStringLiteral("Fixed"), QStringLiteral("Exponent"), QStringLiteral("General")};
    return names;
}

// A checkbox cell with no text editing. ReadSettings reads it through checkState and needs the
// item to exist, which ShowSettings guarantees for every row.
QTableWidgetItem* CheckItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Offers the three names. A stored text such as "Scientific" becomes a fourth entry and is
// selected, so saving writes it back unchanged.
QComboBox* FormatCombo(const std::string& format)
{
    auto* combo = new QComboBox;
    combo->addItems(FormatNames());
    // A stored text outside the list is kept as it stands.
    if (combo->findText(Q(format)) < 0) combo->addItem(Q(format));
    combo->setCurrentText(Q(format));
    return combo;
}

// A cell that was never set counts as an empty string.
std::string CellText(const QTableWidget* table, int row, int col)
{
    const QTableWidgetItem* item = table->item(row, col);
    return item ? S(item->text()) : std::string();
}

// A cell without a combo counts as an empty string.
std::string ComboText(const QTableWidget* table, int row, int col)
{
    const auto* combo = qobject_cast<const QComboBox*>(table->cellWidget(row, col));
    return combo ? S(combo->currentText()) : std::string();
}

}  // namespace

TFormKsdTranscriber::TFormKsdTranscriber(TKsdTranscriber& Transcriber, QWidget* parent) : QDialog(parent), FTranscriber(Transcriber)
{
    setObjectName(QStringLiteral("frmKsdTranscriber"));
    setWindowTitle(Q(Transcriber.Caption()));
    // Keeps the window above others while it is open.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("Settings:")));
    cbSettings = new QComboBox;
    cbSettings->setObjectName(QStringLiteral("cbSettings"));
    settingsRow->addWidget(cbSettings, 1);
    btnRename = new QPushButton(QStringLiteral("Rename"));
    btnRename->setObjectName(QStringLiteral("btnRename"));
    btnSave = new QPushButton(QStringLiteral("Save"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    settingsRow->addWidget(btnRename);
    settingsRow->addWidget(btnSave);
    layout->addLayout(settingsRow);

    chbChangeKsdColumns = new QCheckBox(QStringLiteral("Change the following Kavel data columns (if included in KSD file):"));
    chbChangeKsdColumns->setObjectName(QStringLiteral("chbChangeKsdColumns"));
    layout->addWidget(chbChangeKsdColumns);
    auto* frequencyRow = new QHBoxLayout;
    chbForceFrequencyDependence = new QCheckBox(QStringLiteral("Identify column in KSD file using frequency instead of column name"));
    chbForceFrequencyDependence->setObjectName(QStringLiteral("chbForceFrequencyDependence"));
    frequencyRow->addWidget(chbForceFrequencyDependence);
    frequencyRow->addStretch();
    auto* resFreqLabel = new QLabel(QStringLiteral("Res. freq. (MHz)"));
    ledtResFreq = new QLineEdit;
    ledtResFreq->setObjectName(QStringLiteral("ledtResFreq"));
    ledtResFreq->setMaximumWidth(80);
    resFreqLabel->setBuddy(ledtResFreq);
    frequencyRow->addWidget(resFreqLabel);
    frequencyRow->addWidget(ledtResFreq);
    layout->addLayout(frequencyRow);

    // One row per column in KsdOriginalColumns(), named by Name, with AltName as the row tooltip.
    asgOldCols = new QTableWidget(static_cast<int>(KsdOriginalColumns().size()), kOldColCount);
    asgOldCols->setObjectName(QStringLiteral("asgOldCols"));
    asgOldCols->setHorizontalHeaderLabels({QStringLiteral("Delete"), QStringLiteral("New name"), QStringLiteral("Offset"), QStringLiteral("Scale"),
                                           QStringLiteral("Width"), QStringLiteral("Format"), QStringLiteral("Digits")});
    QStringList rowNames;
    for (const TKsdOriginalColumn& column : KsdOriginalColumns()) rowNames << Q(column.Name);
    asgOldCols->setVerticalHeaderLabels(rowNames);
    for (int r = 0; r < asgOldCols->rowCount(); ++r) {
        asgOldCols->verticalHeaderItem(r)->setToolTip(Q(KsdOriginalColumns()[static_cast<std::size_t>(r)].AltName));
    }
    asgOldCols->horizontalHeader()->setSectionResizeMode(kOldNewName, QHeaderView::Stretch);
    // Row height follows the font plus a margin, so the checkbox and combo cells fit.
    asgOldCols->verticalHeader()->setDefaultSectionSize(asgOldCols->fontMetrics().height() + 8);
    layout->addWidget(asgOldCols, 3);

    chbCreateNewColumns = new QCheckBox(QStringLiteral("Create the following columns:"));
    chbCreateNewColumns->setObjectName(QStringLiteral("chbCreateNewColumns"));
    layout->addWidget(chbCreateNewColumns);
    auto* newRow = new QHBoxLayout;
    asgNewCols = new QTableWidget(0, kNewColCount);
    asgNewCols->setObjectName(QStringLiteral("asgNewCols"));
    asgNewCols->setHorizontalHeaderLabels(
        {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Width"), QStringLiteral("Format"), QStringLiteral("Digits")});
    asgNewCols->verticalHeader()->hide();
    asgNewCols->horizontalHeader()->setSectionResizeMode(kNewName, QHeaderView::Stretch);
    // Whole rows are selected, so the current row is what Delete removes.
    asgNewCols->setSelectionBehavior(QAbstractItemView::SelectRows);
    newRow->addWidget(asgNewCols, 1);
    auto* newButtons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("&Add"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    newButtons->addWidget(btnAdd);
    newButtons->addWidget(btnDelete);
    newButtons->addStretch();
    newRow->addLayout(newButtons);
    layout->addLayout(newRow, 1);

    // Autoplot options: kept with the settings, not offered.
    chbDoAutoplot = new QCheckBox(QStringLiteral("Autoplot"), this);
    chbSeparateFDPlots = new QCheckBox(QStringLiteral("Separate F and D plots"), this);
    chbOnePlotPerRes = new QCheckBox(QStringLiteral("One plot per resonance"), this);
    chbPlotActTemp = new QCheckBox(QStringLiteral("Plot actual temperature"), this);
    for (QCheckBox* box : {chbDoAutoplot, chbSeparateFDPlots, chbOnePlotPerRes, chbPlotActTemp}) box->hide();
    chbDoAutoplot->setObjectName(QStringLiteral("chbDoAutoplot"));
    chbSeparateFDPlots->setObjectName(QStringLiteral("chbSeparateFDPlots"));
    chbOnePlotPerRes->setObjectName(QStringLiteral("chbOnePlotPerRes"));
    chbPlotActTemp->setObjectName(QStringLiteral("chbPlotActTemp"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Filled once. An entry's position equals the transcriber's setting index, which ShowSettings
    // and RenameClicked rely on.
    for (const std::string& name : FTranscriber.SettingNames()) cbSettings->addItem(Q(name));

    // activated fires only on a user's choice, so the setCurrentIndex in ShowSettings does not
    // call SettingChosen again.
    connect(cbSettings, &QComboBox::activated, this, &TFormKsdTranscriber::SettingChosen);
    connect(btnRename, &QPushButton::clicked, this, &TFormKsdTranscriber::RenameClicked);
    connect(btnSave, &QPushButton::clicked, this, &TFormKsdTranscriber::SaveClicked);
    connect(btnAdd, &QPushButton::clicked, this, &TFormKsdTranscriber::AddClicked);
    connect(btnDelete, &QPushButton::clicked, this, &TFormKsdTranscriber::DeleteClicked);
    connect(ledtResFreq, &QLineEdit::editingFinished, this, &TFormKsdTranscriber::ResFreqEdited);
    connect(chbChangeKsdColumns, &QCheckBox::toggled, this, &TFormKsdTranscriber::UpdateEnabling);
    connect(btnOK, &QPushButton::clicked, this, &TFormKsdTranscriber::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Returns std::nullopt when the user cancels, and RenameClicked then does nothing.
    AskSettingName = [this](const std::string& current) -> std::optional<std::string> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Rename"), QStringLiteral("Name:"), QLineEdit::Normal, Q(current), &ok);
        if (!ok) return std::nullopt;
        return S(name);
    };

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpContext::FileManager); });

    // Runs last, when every control it fills exists.
    ShowSettings();
    resize(760, 640);
}

// A window closed while the box has the focus finishes its edit as it goes:
// not on a half-destroyed window.
TFormKsdTranscriber::~TFormKsdTranscriber() { disconnect(ledtResFreq, nullptr, this, nullptr); }

void TFormKsdTranscriber::ShowSettings()
{
    // ResFreqEdited ignores edits while this is set.
    FShowing = true;
    const TKsdTranscriberSettings& settings = FTranscriber.Settings();
    cbSettings->setCurrentIndex(FTranscriber.SettingIndex());
    // Setting 0 cannot be renamed, and RenameClicked checks the same.
    btnRename->setEnabled(FTranscriber.SettingIndex() != 0);
    chbChangeKsdColumns->setChecked(settings.ChangeKsdColumns);
    chbForceFrequencyDependence->setChecked(settings.ForceFrequencyDependence);
    chbCreateNewColumns->setChecked(settings.CreateNewColumns);
    chbDoAutoplot->setChecked(settings.Autoplot);
    chbSeparateFDPlots->setChecked(settings.SeperateFDPlots);
    chbOnePlotPerRes->setChecked(settings.OnePlotPerRes);
    chbPlotActTemp->setChecked(settings.PlotActTemp);
    ledtResFreq->setText(Q(FTranscriber.ResFreqText()));
    for (int r = 0; r < asgOldCols->rowCount(); ++r) {
        const auto index = static_cast<std::size_t>(r);
        // Rows the stored setting lacks are shown with default values.
        const TKsdOldColumnRow row = index < settings.OldColumns.size() ? settings.OldColumns[index] : TKsdOldColumnRow{};
        asgOldCols->setItem(r, kOldDelete, CheckItem(row.Delete));
        asgOldCols->setItem(r, kOldNewName, new QTableWidgetItem(Q(row.NewName)));
        asgOldCols->setItem(r, kOldOffset, CheckItem(row.Offset));
        asgOldCols->setItem(r, kOldScale, new QTableWidgetItem(Q(row.Scale)));
        asgOldCols->setItem(r, kOldWidth, new QTableWidgetItem(Q(row.Width)));
        // Each show creates new combos; setCellWidget deletes the widget it replaces.
        asgOldCols->setCellWidget(r, kOldFormat, FormatCombo(row.Format));
        asgOldCols->setItem(r, kOldDigits, new QTableWidgetItem(Q(row.Digits)));
    }
    // The index column is renumbered from 1 on every show and cannot be edited; ReadSettings never
    // reads it.
    asgNewCols->setRowCount(static_cast<int>(settings.NewColumns.size()));
    for (int r = 0; r < asgNewCols->rowCount(); ++r) {
        const TKsdNewColumnRow& row = settings.NewColumns[static_cast<std::size_t>(r)];
        auto* index = new QTableWidgetItem(QString::number(r + 1));
        index->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        asgNewCols->setItem(r, kNewIndex, index);
        asgNewCols->setItem(r, kNewName, new QTableWidgetItem(Q(row.Name)));
        asgNewCols->setItem(r, kNewWidth, new QTableWidgetItem(Q(row.Width)));
        asgNewCols->setCellWidget(r, kNewFormat, FormatCombo(row.Format));
        asgNewCols->setItem(r, kNewDigits, new QTableWidgetItem(Q(row.Digits)));
    }
    UpdateEnabling();
    FShowing = false;
}

// Writes straight into the transcriber's current setting. OldColumns is resized to the table's
// rows, so stored rows beyond it are dropped and missing ones are added.
void TFormKsdTranscriber::ReadSettings()
{
    TKsdTranscriberSettings& settings = FTranscriber.Settings();
    settings.ChangeKsdColumns = chbChangeKsdColumns->isChecked();
    settings.ForceFrequencyDependence = chbForceFrequencyDependence->isChecked();
    settings.CreateNewColumns = chbCreateNewColumns->isChecked();
    settings.Autoplot = chbDoAutoplot->isChecked();
    settings.SeperateFDPlots = chbSeparateFDPlots->isChecked();
    settings.OnePlotPerRes = chbOnePlotPerRes->isChecked();
    settings.PlotActTemp = chbPlotActTemp->isChecked();
    settings.OldColumns.resize(static_cast<std::size_t>(asgOldCols->rowCount()));
    for (int r = 0; r < asgOldCols->rowCount(); ++r) {
        TKsdOldColumnRow& row = settings.OldColumns[static_cast<std::size_t>(r)];
        row.Delete = asgOldCols->item(r, kOldDelete)->checkState() == Qt::Checked;
        row.NewName = CellText(asgOldCols, r, kOldNewName);
        row.Offset = asgOldCols->item(r, kOldOffset)->checkState() == Qt::Checked;
        row.Scale = CellText(asgOldCols, r, kOldScale);
        row.Width = CellText(asgOldCols, r, kOldWidth);
        row.Format = ComboText(asgOldCols, r, kOldFormat);
        row.Digits = CellText(asgOldCols, r, kOldDigits);
    }
    settings.NewColumns.resize(static_cast<std::size_t>(asgNewCols->rowCount()));
    for (int r = 0; r < asgNewCols->rowCount(); ++r) {
        TKsdNewColumnRow& row = settings.NewColumns[static_cast<std::size_t>(r)];
        row.Name = CellText(asgNewCols, r, kNewName);
        row.Width = CellText(asgNewCols, r, kNewWidth);
        row.Format = ComboText(asgNewCols, r, kNewFormat);
        row.Digits = CellText(asgNewCols, r, kNewDigits);
    }
}

// Frequency identification can be switched only while the KSD columns are changed. It is called on
// each toggle and from ShowSettings.
void TFormKsdTranscriber::UpdateEnabling() { chbForceFrequencyDependence->setEnabled(chbChangeKsdColumns->isChecked()); }

void TFormKsdTranscriber::SettingChosen(int Index)
{
    // Choosing the setting already shown does nothing, so its edits are not reloaded over.
    if (Index < 0 || Index == FTranscriber.SettingIndex()) return;
    // The edits go into the setting being left before the other one is selected.
    ReadSettings();
    FTranscriber.SelectSetting(Index);
    ShowSettings();
}

void TFormKsdTranscriber::RenameClicked()
{
    const std::int32_t index = FTranscriber.SettingIndex();
    // Setting 0 keeps its name, and nothing happens without a name asker.
    if (index == 0 || !AskSettingName) return;
    const std::optional<std::string> name = AskSettingName(FTranscriber.SettingNames()[static_cast<std::size_t>(index)]);
    // The combo text changes only when the transcriber accepts the new name.
    if (name && FTranscriber.RenameSetting(index, *name)) cbSettings->setItemText(index, Q(*name));
}

void TFormKsdTranscriber::SaveClicked()
{
    // Saves what the controls show, not only what was last read.
    ReadSettings();
    FTranscriber.SaveSetting();
}

void TFormKsdTranscriber::AddClicked()
{
    // Read first, because ShowSettings rebuilds both tables from the settings.
    ReadSettings();
    FTranscriber.AddNewColumn();
    ShowSettings();
    // Puts the cursor on the new row's name so it can be typed at once.
    asgNewCols->setCurrentCell(asgNewCols->rowCount() - 1, kNewName);
}

void TFormKsdTranscriber::DeleteClicked()
{
    const int row = asgNewCols->currentRow();
    // -1 means no current row; nothing is deleted.
    if (row < 0 || row >= asgNewCols->rowCount()) return;
    ReadSettings();
    FTranscriber.DeleteNewColumn(static_cast<std::size_t>(row));
    ShowSettings();
}

void TFormKsdTranscriber::ResFreqEdited()
{
    // Return also finishes the edit, but then OK follows and checks the text
    // itself: telling it here as well would let OK run on the old value.
    if (FShowing || ledtResFreq->hasFocus()) return;
    // A rejected text is replaced by the transcriber's current value.
    if (!FTranscriber.SetResFreqText(S(ledtResFreq->text()))) ledtResFreq->setText(Q(FTranscriber.ResFreqText()));
}

void TFormKsdTranscriber::accept()
{
    // The settings are taken before the frequency check, so they are already stored even when that
    // check refuses.
    ReadSettings();
    // A frequency typed but not yet left counts.
    if (S(ledtResFreq->text()) != FTranscriber.ResFreqText() && !FTranscriber.SetResFreqText(S(ledtResFreq->text()))) {
        ledtResFreq->setText(Q(FTranscriber.ResFreqText()));
        return;
    }
    // The wait cursor is restored on both paths, and on the error path before the message is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FTranscriber.Ok();
    } catch (const std::exception& e) {
        // Told inside the window, as the message loop would; the window stays open.
        QApplication::restoreOverrideCursor();
        Prompts().ShowError(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    QDialog::accept();
}

bool ExecKsdTranscriberDialog(TKsdTranscriber& Transcriber, QWidget* Parent)
{
    TFormKsdTranscriber form(Transcriber, Parent);
    // True only when OK was pressed and the transcriber's Ok did not throw.
    return form.exec() == QDialog::Accepted;
}

bool ExecKsdTranscriberDialog(TGridData& Data, ISectionedStore& Store, QWidget* Parent)
{
    // The table is a hundred values: the store file is written once, when the window closes.
    TUserStoreUpdate update(Store);
    // Declared after the update object, so it is destroyed first, and the store is written only
    // after the transcriber is gone.
    TKsdTranscriber transcriber(Data, Store);
    return ExecKsdTranscriberDialog(transcriber, Parent);
}

void ShowAcquisitionFileManager(TDataConnection& DataConnection, QWidget* Parent)
{
    // Does nothing when the connection has no grid data.
    if (TGridData* data = DataConnection.GridData()) ExecKsdTranscriberDialog(*data, UserStore(), Parent);
}

}  // namespace kelvix::ui
