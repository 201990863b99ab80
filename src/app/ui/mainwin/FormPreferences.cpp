/*
 * Builds a modal preferences dialog over a TMainSettings reference and moves values both ways
 * between those settings and its widgets. The constructor lays out the groups and then calls
 * LoadFromSettings, which maps stored codes and flags to box indexes and radio ids and refreshes
 * the example and enabled states. While the dialog is open, changes to data type, digits or width
 * re-render the example through PreferencesExampleText. On OK, StoreToSettings maps the widgets
 * back, UpdateMiscSettings runs and the dialog closes; Cancel writes nothing.
 */
#include "app/ui/mainwin/FormPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/settings/MainSettings.h"
#include "calc/ui/datawin/FormData.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/ValueFormat.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

// The fixed number every example is rendered from, so that only the format and the digit count
// change what the user sees.
constexpr double kExampleValue = 12345678.123456789;
// The data type box's items and the format codes they stand for.
constexpr int kFormatCodes[] = {12, 11, 13};

// Button ids equal the item indexes (0, 1, 2, ...), and LoadFromSettings and StoreToSettings rely
// on this through button(id) and checkedId(). The group and its buttons are parented to the given
// widget, which owns them.
QButtonGroup* RadioGroup(QWidget* parent, QVBoxLayout* layout, const QStringList& items, const QString& name)
{
    auto* group = new QButtonGroup(parent);
    group->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), parent);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return group;
}

QCheckBox* Check(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

// Format code 11 goes through FloatToStrFixed with the user locale's decimal separator, and 13
// uses the general column format. Any other code, including 12 and unknown values, falls to the
// exponent format.
std::string PreferencesExampleText(int FormatCode, int Digits)
{
    const char separator = UserLocale().DecimalSeparator();
    switch (FormatCode) {
        case 11:
            return FloatToStrFixed(kExampleValue, 18, Digits, separator);
        case 13:
            return FormatColumnValue(TValueFormat::vfGeneral, Digits, kExampleValue);
        default:
            return FormatColumnValue(TValueFormat::vfExponent, Digits, kExampleValue);
    }
}

TFormPreferences::TFormPreferences(TMainSettings& Settings, QWidget* parent) : QDialog(parent), FSettings(Settings)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* columns = new QVBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;

    // Default column properties.
    auto* gbColumns = new QGroupBox(QStringLiteral("Default column properties"), this);
    auto* colForm = new QFormLayout(gbColumns);
    cbbDataType = new QComboBox(gbColumns);
    cbbDataType->setObjectName(QStringLiteral("cbbDataType"));
    cbbDataType->addItems({QStringLiteral("Exponent"), QStringLiteral("Fixed"), QStringLiteral("General")});
    cbbDigits = new QComboBox(gbColumns);
    cbbDigits->setObjectName(QStringLiteral("cbbDigits"));
    // Item index is digit count minus one: index 0 is 1 digit and index 15 is 16 digits.
    // LoadFromSettings, UpdateExample and StoreToSettings all rely on this offset.
    for (int d = 1; d <= 16; ++d) cbbDigits->addItem(QString::number(d));
    edColWidth = new QLineEdit(gbColumns);
    edColWidth->setObjectName(QStringLiteral("edColWidth"));
    edExValue = new QLineEdit(gbColumns);
    edExValue->setObjectName(QStringLiteral("edExValue"));
    edExValue->setReadOnly(true);
    colForm->addRow(QStringLiteral("Data type"), cbbDataType);
    colForm->addRow(QStringLiteral("Digits"), cbbDigits);
    colForm->addRow(QStringLiteral("Column width"), edColWidth);
    colForm->addRow(QStringLiteral("Example"), edExValue);
    left->addWidget(gbColumns);

    // Acquisition files.
    auto* gbKavel = new QGroupBox(QStringLiteral("Kavel (401 and Pro) files"), this);
    auto* kavel = new QVBoxLayout(gbKavel);
    auto* timeRow = new QHBoxLayout;
    cbKavelTimeFormat = new QComboBox(gbKavel);
    cbKavelTimeFormat->setObjectName(QStringLiteral("cbKavelTimeFormat"));
    cbKavelTimeFormat->addItems({QStringLiteral("Seconds"), QStringLiteral("Minutes"), QStringLiteral("Hours")});
    timeRow->addWidget(new QLabel(QStringLiteral("Time unit"), gbKavel));
    timeRow->addWidget(cbKavelTimeFormat, 1);
    kavel->addLayout(timeRow);
    chbDoNotScaleKavelFiles = Check("chbDoNotScaleKavelFiles", QStringLiteral("Do not scale or offset data"), gbKavel);
    chbDiscardNordaPrimeData = Check("chbDiscardNordaPrimeData", QStringLiteral("Discard Pro prime data"), gbKavel);
    kavel->addWidget(chbDoNotScaleKavelFiles);
    kavel->addWidget(chbDiscardNordaPrimeData);
    auto* gbSplit = new QGroupBox(QStringLiteral("Files with several sensors"), gbKavel);
    auto* split = new QVBoxLayout(gbSplit);
    rgSplitFiles = RadioGroup(gbSplit, split,
                              {QStringLiteral("Ask before splitting file"), QStringLiteral("Split file without asking"),
                               QStringLiteral("Keep file without asking")},
                              QStringLiteral("rgSplitFiles"));
    kavel->addWidget(gbSplit);
    left->addWidget(gbKavel);
    left->addStretch(1);

    // Plots.
    auto* gbPlots = new QGroupBox(QStringLiteral("Plots"), this);
    auto* plots = new QVBoxLayout(gbPlots);
    chbDefaultUseTimeScaleOnXAxis = Check("chbDefaultUseTimeScaleOnXAxis", QStringLiteral("Show seconds as h:m:s as default"), gbPlots);
    plots->addWidget(chbDefaultUseTimeScaleOnXAxis);
    auto* gbAxis = new QGroupBox(QStringLiteral("Axis titles"), gbPlots);
    auto* axis = new QVBoxLayout(gbAxis);
    rgDefaultAxisTitle = RadioGroup(gbAxis, axis, {QStringLiteral("Use column name"), QStringLiteral("Use column units")},
                                    QStringLiteral("rgDefaultAxisTitle"));
    plots->addWidget(gbAxis);
    right->addWidget(gbPlots);

    // Modelling.
    auto* gbModeling = new QGroupBox(QStringLiteral("Modeling"), this);
    auto* modeling = new QVBoxLayout(gbModeling);
    chbUseLastUsedModelSettings =
        Check("chbUseLastUsedModelSettings", QStringLiteral("New models opens with last used settings"), gbModeling);
    // The doubled ampersand shows a literal "&" in Qt; a single one would mark a mnemonic and
    // vanish from the label.
    chbAutoFnDStdDev = Check("chbAutoFnDStdDev", QStringLiteral("Automatically estimate f&&D StdDev "), gbModeling);
    modeling->addWidget(chbUseLastUsedModelSettings);
    modeling->addWidget(chbAutoFnDStdDev);
    right->addWidget(gbModeling);

    auto* gbUpdates = new QGroupBox(QStringLiteral("Automatic updates"), this);
    auto* updates = new QVBoxLayout(gbUpdates);
    chbAutomaticWebUpdates = Check("chbAutomaticWebUpdates", QStringLiteral("Automatically check for updates"), gbUpdates);
    // This build never checks, so the box must not claim it does; the stored
    // preference is kept for builds that do.
    chbAutomaticWebUpdates->setEnabled(false);
    chbAutomaticWebUpdates->setToolTip(QStringLiteral("This version of Kelvix does not check for updates."));
    updates->addWidget(chbAutomaticWebUpdates);
    right->addWidget(gbUpdates);

    auto* gbBugs = new QGroupBox(QStringLiteral("Bug reports"), this);
    auto* bugs = new QVBoxLayout(gbBugs);
    chbAutoSendBugReport = Check("chbAutoSendBugReport", QStringLiteral("Automatically send bug report"), gbBugs);
    chbIncludeScreenshot = Check("chbIncludeScreenshot", QStringLiteral("Include screen shot in bug report"), gbBugs);
    bugs->addWidget(chbAutoSendBugReport);
    bugs->addWidget(chbIncludeScreenshot);
    right->addWidget(gbBugs);
    right->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    columns->addLayout(body);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttonBox->setObjectName(QStringLiteral("buttons"));
    // StoreToSettings runs before UpdateMiscSettings so that the latter works on the values just
    // taken from the widgets. Only this path changes FSettings.
    connect(buttonBox, &QDialogButtonBox::accepted, this, [this] {
        StoreToSettings();
        FSettings.UpdateMiscSettings();
        accept();
    });
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(HelpContext::Preferences); });
    columns->addWidget(buttonBox);
    setLayout(columns);

    // The widgets are filled before the change signals below are connected, so setting each box's
    // index does not fire UpdateExample repeatedly; LoadFromSettings calls it once at its end.
    LoadFromSettings();
    connect(cbbDataType, &QComboBox::currentIndexChanged, this, &TFormPreferences::UpdateExample);
    connect(cbbDigits, &QComboBox::currentIndexChanged, this, &TFormPreferences::UpdateExample);
    connect(edColWidth, &QLineEdit::textChanged, this, &TFormPreferences::UpdateExample);
    connect(chbDoNotScaleKavelFiles, &QCheckBox::toggled, this, &TFormPreferences::UpdateStates);
}

void TFormPreferences::LoadFromSettings()
{
    const int code = FSettings.m_nDefaultColumnValueFormat;
    // Code 11 selects Fixed (index 1) and 13 selects General (index 2). Any other code, such as 12
    // or a corrupt value, shows Exponent (index 0).
    cbbDataType->setCurrentIndex(code == 11 ? 1 : code == 13 ? 2 : 0);
    const int digits = FSettings.m_nDefaultColumnDigits;
    // An out-of-range stored count is shown as 5 digits: for example, 0 or 20 gives (5) - 1 =
    // index 4.
    cbbDigits->setCurrentIndex((digits >= 1 && digits <= 16 ? digits : 5) - 1);
    FColumnWidth = FSettings.m_nDefaultColumnWidth;
    edColWidth->setText(QString::number(FColumnWidth));
    cbKavelTimeFormat->setCurrentIndex(
        FSettings.FDefaultKavel401TimeFormat >= 0 && FSettings.FDefaultKavel401TimeFormat <= 2 ? FSettings.FDefaultKavel401TimeFormat : 0);
    chbDoNotScaleKavelFiles->setChecked(FSettings.FDoNotAutoScaleKavel401Files);
    chbDiscardNordaPrimeData->setChecked(FSettings.FDiscardNordaPrimeData);
    // The ask flag takes precedence. Ask is id 0 whatever FSplitKavel401Files holds; otherwise
    // split true is id 1 and false is id 2.
    const int split = FSettings.FAskBeforeSplitKavel401File ? 0 : FSettings.FSplitKavel401Files ? 1 : 2;
    rgSplitFiles->button(split)->setChecked(true);
    chbDefaultUseTimeScaleOnXAxis->setChecked(FSettings.FDefaultUseTimeFormatOnXAxis);
    rgDefaultAxisTitle->button(FSettings.FDefaultUseColNameAsAxisTitle ? 0 : 1)->setChecked(true);
    chbUseLastUsedModelSettings->setChecked(FSettings.FLastUsedModelSettingsAsDefault);
    chbAutoFnDStdDev->setChecked(FSettings.FAutoCalculateFnDStdDev);
    // Always shown unchecked, and StoreToSettings writes nothing for this box, so the stored
    // preference is left as it was.
    chbAutomaticWebUpdates->setChecked(false);
    chbAutoSendBugReport->setChecked(FSettings.FAutomaticallyEmailBugReport);
    chbIncludeScreenshot->setChecked(FSettings.FOkToIncludeScreenShotInBugReport);
    UpdateExample();
    UpdateStates();
}

int TFormPreferences::SelectedFormatCode() const
{
    const int index = cbbDataType->currentIndex();
    // Maps box index to code through kFormatCodes: index 0 gives 12, 1 gives 11, 2 gives 13. An
    // index of -1 (no selection) also gives 12.
    return index >= 0 && index < 3 ? kFormatCodes[index] : 12;
}

int TFormPreferences::ColumnWidth() const
{
    std::int32_t typed = 0;
    // No wider than a data column can be made.
    if (TryStrToInt(TrimText(edColWidth->text().toStdString()), typed) && typed >= 1 && typed <= kMaxDataColumnWidth) return typed;
    return FColumnWidth;
}

void TFormPreferences::UpdateExample()
{
    edExValue->setText(QString::fromStdString(PreferencesExampleText(SelectedFormatCode(), cbbDigits->currentIndex() + 1)));
    // The example box takes the column width as its pixel width, so the user sees how the value
    // fits a column that wide.
    edExValue->setFixedWidth(ColumnWidth());
}

void TFormPreferences::UpdateStates()
{
    // The time-unit box is disabled while "Do not scale or offset data" is checked.
    cbKavelTimeFormat->setEnabled(!chbDoNotScaleKavelFiles->isChecked());
}

void TFormPreferences::StoreToSettings()
{
    FSettings.m_nDefaultColumnValueFormat = SelectedFormatCode();
    FSettings.m_nDefaultColumnDigits = cbbDigits->currentIndex() + 1;
    // Updating FColumnWidth makes the stored width the fallback for any later invalid text.
    FColumnWidth = ColumnWidth();
    FSettings.m_nDefaultColumnWidth = FColumnWidth;
    FSettings.FDefaultKavel401TimeFormat = cbKavelTimeFormat->currentIndex();
    FSettings.FDoNotAutoScaleKavel401Files = chbDoNotScaleKavelFiles->isChecked();
    FSettings.FDiscardNordaPrimeData = chbDiscardNordaPrimeData->isChecked();
    const int split = rgSplitFiles->checkedId();
    // Id 0 (ask) stores ask=true and split=true, id 1 stores ask=false and split=true, and id 2
    // stores both false.
    FSettings.FAskBeforeSplitKavel401File = split == 0;
    FSettings.FSplitKavel401Files = split != 2;
    FSettings.FDefaultUseTimeFormatOnXAxis = chbDefaultUseTimeScaleOnXAxis->isChecked();
    // Any id other than 1, including -1, stores "use column name".
    FSettings.FDefaultUseColNameAsAxisTitle = rgDefaultAxisTitle->checkedId() != 1;
    FSettings.FLastUsedModelSettingsAsDefault = chbUseLastUsedModelSettings->isChecked();
    FSettings.FAutoCalculateFnDStdDev = chbAutoFnDStdDev->isChecked();
    FSettings.FAutomaticallyEmailBugReport = chbAutoSendBugReport->isChecked();
    FSettings.FOkToIncludeScreenShotInBugReport = chbIncludeScreenshot->isChecked();
}

bool ExecPreferences(TMainSettings& Settings, QWidget* Parent)
{
    // Stack-allocated modal dialog; the settings change only if OK ran the store lambda before
    // exec returned.
    TFormPreferences dialog(Settings, Parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kelvix::ui
