// The Preferences dialog over the application settings.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/ui/mainwin/FormPreferences.h"
#include "calc/ui/datawin/FormData.h"
#include "core/base/Locale.h"
#include "mainwin_ui/MainWindowFixture.h"

namespace kelvix::ui::testing {
namespace {

using PreferencesTest = MainWindowTest;

// Each case writes a stored format code and digit count, then builds a new dialog, so the dialog
// reads the settings when it is constructed. Codes 11, 12 and 13 show Fixed, Exponent and General.
// Any other code, such as 30 or 0, shows Exponent. Digit counts outside the 1 to 16 the list
// offers, such as 17 or 0, show 5.
TEST_F(PreferencesTest, ShowsStoredValuesWithTheirFallbacks)
{
    // Format and Digits are the values stored in the settings; ShownType and ShownDigits are what
    // the two combo boxes must display for them.
    struct TCase {
        int Format;
        const char* ShownType;
        int Digits;
        int ShownDigits;
    };
    // A worked case: {30, "Exponent", 17, 5} stores an unknown format and too many digits, and
    // expects Exponent with 5 digits.
    const TCase cases[] = {
        {11, "Fixed", 3, 3}, {12, "Exponent", 16, 16}, {13, "General", 1, 1}, {30, "Exponent", 17, 5}, {0, "Exponent", 0, 5}};
    for (const TCase& c : cases) {
        Settings->m_nDefaultColumnValueFormat = c.Format;
        Settings->m_nDefaultColumnDigits = c.Digits;
        TFormPreferences dialog(*Settings);
        EXPECT_EQ(dialog.windowTitle(), "Preferences");
        // The streamed value names the failing case in the message, because all cases run in one
        // loop.
        EXPECT_EQ(dialog.cbbDataType->currentText().toStdString(), c.ShownType) << c.Format;
        EXPECT_EQ(dialog.cbbDigits->currentText().toInt(), c.ShownDigits) << c.Digits;
    }
}

// The fixture's untouched settings give the first-run state. General with 9 digits and a width of
// 110 are the values later tests treat as the previous ones to keep.
TEST_F(PreferencesTest, FirstRunShowsTheDefaults)
{
    TFormPreferences dialog(*Settings);
    EXPECT_EQ(dialog.cbbDataType->currentText(), "General");
    EXPECT_EQ(dialog.cbbDigits->currentText(), "9");
    EXPECT_EQ(dialog.edColWidth->text(), "110");
    EXPECT_EQ(dialog.cbKavelTimeFormat->currentText(), "Seconds");
    EXPECT_EQ(dialog.rgSplitFiles->checkedId(), 0);        // ask before splitting
    EXPECT_EQ(dialog.rgDefaultAxisTitle->checkedId(), 0);  // column name
    // Each box is paired with its expected state, and its object name is streamed so that a
    // failure names the box.
    const std::pair<QCheckBox*, bool> checks[] = {
        {dialog.chbDoNotScaleKavelFiles, false},     {dialog.chbDiscardNordaPrimeData, true},
        {dialog.chbDefaultUseTimeScaleOnXAxis, true}, {dialog.chbUseLastUsedModelSettings, true},
        {dialog.chbAutoFnDStdDev, true},              {dialog.chbAutomaticWebUpdates, false},
        {dialog.chbAutoSendBugReport, false},         {dialog.chbIncludeScreenshot, true},
    };
    for (const auto& [box, checked] : checks) EXPECT_EQ(box->isChecked(), checked) << box->objectName().toStdString();
}

// The three radio buttons encode two booleans. Asking and splitting gives 0, splitting without
// asking gives 1, and neither gives 2. The pair of asking without splitting is not among the
// cases.
TEST_F(PreferencesTest, SplitChoiceMapsToTheTwoFlags)
{
    struct TCase {
        bool Ask, Split;
        int Index;
    };
    // For example, {false, true, 1} means "Split file without asking".
    const TCase cases[] = {{true, true, 0}, {false, true, 1}, {false, false, 2}};
    for (const TCase& c : cases) {
        Settings->FAskBeforeSplitKavel401File = c.Ask;
        Settings->FSplitKavel401Files = c.Split;
        TFormPreferences dialog(*Settings);
        EXPECT_EQ(dialog.rgSplitFiles->checkedId(), c.Index);
        // And back from each choice.
        Settings->FAskBeforeSplitKavel401File = !c.Ask;
        Settings->FSplitKavel401Files = !c.Split;
        dialog.StoreToSettings();
        EXPECT_EQ(Settings->FAskBeforeSplitKavel401File, c.Ask) << c.Index;
        EXPECT_EQ(Settings->FSplitKavel401Files, c.Split) << c.Index;
    }
}

// The stored flag is true, yet the box shows unchecked and cannot be changed. Accepting the dialog
// must leave the stored flag as it was.
TEST_F(PreferencesTest, UpdateBoxIsOffWhileTheProgramNeverChecks)
{
    Settings->FAutomaticWebUpdate = true;
    TFormPreferences dialog(*Settings);
    EXPECT_FALSE(dialog.chbAutomaticWebUpdates->isChecked());
    EXPECT_FALSE(dialog.chbAutomaticWebUpdates->isEnabled());
    // The Ok button is reached through the button box named "buttons" and clicked, so the test
    // takes the same accept path as a user.
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(Settings->FAutomaticWebUpdate);  // kept for builds that check
}

// The first dialog is changed and then rejected inside its own block, so it is destroyed before
// the settings are checked. Nothing it held may reach the settings.
TEST_F(PreferencesTest, OkWritesEveryValueCancelDiscards)
{
    {
        TFormPreferences dialog(*Settings);
        // The list runs Exponent, Fixed, General, so index 1 stores code 11. The digits list
        // starts at 1, so index 3 stores 4.
        dialog.cbbDataType->setCurrentIndex(1);  // Fixed
        dialog.cbbDigits->setCurrentIndex(3);    // 4
        dialog.edColWidth->setText("77");
        dialog.chbAutoSendBugReport->setChecked(true);
        dialog.reject();
    }
    // 13 is the code for General, the first-run format, so the rejected choice of Fixed did not
    // arrive.
    EXPECT_EQ(Settings->m_nDefaultColumnValueFormat, 13);
    EXPECT_EQ(Settings->m_nDefaultColumnWidth, 110);

    TFormPreferences dialog(*Settings);
    dialog.cbbDataType->setCurrentIndex(1);
    dialog.cbbDigits->setCurrentIndex(3);
    dialog.edColWidth->setText("77");
    // Index 2 is Hours in the list "Seconds|Minutes|Hours", and the index itself is what gets
    // stored.
    dialog.cbKavelTimeFormat->setCurrentIndex(2);
    dialog.chbDiscardNordaPrimeData->setChecked(false);
    // Button id 1 is "Use column units", which stores false in FDefaultUseColNameAsAxisTitle.
    dialog.rgDefaultAxisTitle->button(1)->setChecked(true);
    dialog.chbAutoSendBugReport->setChecked(true);
    dialog.chbIncludeScreenshot->setChecked(false);
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Settings->m_nDefaultColumnValueFormat, 11);
    EXPECT_EQ(Settings->m_nDefaultColumnDigits, 4);
    EXPECT_EQ(Settings->m_nDefaultColumnWidth, 77);
    EXPECT_EQ(Settings->FDefaultKavel401TimeFormat, 2);
    EXPECT_FALSE(Settings->FDiscardNordaPrimeData);
    EXPECT_FALSE(Settings->FDefaultUseColNameAsAxisTitle);
    EXPECT_TRUE(Settings->FAutomaticallyEmailBugReport);
    EXPECT_FALSE(Settings->FOkToIncludeScreenShotInBugReport);
    // Written at once.
    EXPECT_EQ(Store->ReadInteger(kMainSettingsKey, "DefaultColumnFormat", 0), 11);
    EXPECT_EQ(Store->ReadInteger(kMainSettingsKey, "DefaltColumnWidth", 0), 77);
    // A checked box goes to the store as the integer 1.
    EXPECT_EQ(Store->ReadInteger(kMainSettingsKey, "AutomaticallyEmailBugReport", 0), 1);
}

// The width must parse as a positive whole number. Letters, zero, negatives, empty text and
// decimals all leave the previous 110 in place.
TEST_F(PreferencesTest, BadWidthKeepsThePreviousOne)
{
    for (const char* typed : {"abc", "0", "-5", "", "12.5"}) {
        TFormPreferences dialog(*Settings);
        dialog.edColWidth->setText(typed);
        dialog.StoreToSettings();
        EXPECT_EQ(Settings->m_nDefaultColumnWidth, 110) << typed;
    }
}

// Widths above kMaxDataColumnWidth are refused just as bad text is. Since 256 is refused, the
// limit lies below 256.
TEST_F(PreferencesTest, WidthAboveWhatTheGridAcceptsKeepsThePreviousOne)
{
    for (const char* typed : {"256", "100000", "2147483647"}) {
        TFormPreferences dialog(*Settings);
        dialog.edColWidth->setText(typed);
        // The example field takes the typed width only when that width would be accepted, so here
        // it keeps 110.
        EXPECT_EQ(dialog.edExValue->width(), 110) << typed;
        dialog.StoreToSettings();
        EXPECT_EQ(Settings->m_nDefaultColumnWidth, 110) << typed;
    }
    TFormPreferences dialog(*Settings);
    // The limit itself is accepted, so the upper bound is inclusive.
    dialog.edColWidth->setText(QString::number(kMaxDataColumnWidth));
    dialog.StoreToSettings();
    EXPECT_EQ(Settings->m_nDefaultColumnWidth, kMaxDataColumnWidth);
}

// PreferencesExampleText takes a format code and a digit count. For example, (11, 3) gives the
// fixed value with three decimals, "12345678.123".
TEST_F(PreferencesTest, ExampleFollowsFormatDigitsAndWidth)
{
    // The decimal separator is set to '.' for this scope, so the expected strings do not depend on
    // the machine's locale.
    TScopedUserLocale locale('.');
    EXPECT_EQ(PreferencesExampleText(11, 3), "12345678.123");
    EXPECT_EQ(PreferencesExampleText(11, 9), "12345678.123456789");
    TFormPreferences dialog(*Settings);
    dialog.cbbDataType->setCurrentIndex(1);
    // Index 1 is two digits, so Fixed shows "12345678.12".
    dialog.cbbDigits->setCurrentIndex(1);
    EXPECT_EQ(dialog.edExValue->text(), "12345678.12");
    dialog.cbbDataType->setCurrentIndex(0);
    // Exponent is checked against the same helper rather than a literal, so only the dialog's use
    // of it is tested here.
    EXPECT_EQ(dialog.edExValue->text().toStdString(), PreferencesExampleText(12, 2));
    dialog.edColWidth->setText("150");
    EXPECT_EQ(dialog.edExValue->width(), 150);
}

// The time unit can be chosen only while scaling is on; checking "Do not scale" disables it.
TEST_F(PreferencesTest, TimeUnitIsDisabledWhileDataStayUnscaled)
{
    TFormPreferences dialog(*Settings);
    dialog.chbDoNotScaleKavelFiles->setChecked(false);
    EXPECT_TRUE(dialog.cbKavelTimeFormat->isEnabled());
    dialog.chbDoNotScaleKavelFiles->setChecked(true);
    EXPECT_FALSE(dialog.cbKavelTimeFormat->isEnabled());
}

TEST_F(PreferencesTest, CaptionsOfGroupsAndControls)
{
    TFormPreferences dialog(*Settings);
    QStringList groups;
    // Group titles are collected from every QGroupBox child and only checked for membership, so
    // their order and any extra groups are not tested.
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) groups << box->title();
    for (const char* title :
         {"Default column properties", "Kavel (401 and Pro) files", "Plots", "Modeling", "Automatic updates", "Bug reports"})
        EXPECT_TRUE(groups.contains(QString::fromLatin1(title))) << title;

    // The texts must match exactly, including the trailing space after "StdDev".
    const std::pair<QCheckBox*, const char*> checks[] = {
        {dialog.chbDoNotScaleKavelFiles, "Do not scale or offset data"},
        {dialog.chbDiscardNordaPrimeData, "Discard Pro prime data"},
        {dialog.chbDefaultUseTimeScaleOnXAxis, "Show seconds as h:m:s as default"},
        {dialog.chbUseLastUsedModelSettings, "New models opens with last used settings"},
        {dialog.chbAutoFnDStdDev, "Automatically estimate f&&D StdDev "},  // shown as "f&D"
        {dialog.chbAutomaticWebUpdates, "Automatically check for updates"},
        {dialog.chbAutoSendBugReport, "Automatically send bug report"},
        {dialog.chbIncludeScreenshot, "Include screen shot in bug report"},
    };
    for (const auto& [box, text] : checks) EXPECT_EQ(box->text().toStdString(), text);

    // Joins the entries with '|' in list order, so order and count are both checked.
    auto items = [](const QComboBox* combo) {
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
        return shown.join(QLatin1Char('|')).toStdString();
    };
    // Walks button ids upward from 0 until button(i) returns null, so the ids must be contiguous
    // from 0 or the list ends early.
    auto radios = [](const QButtonGroup* group) {
        QStringList shown;
        for (int i = 0; group->button(i) != nullptr; ++i) shown << group->button(i)->text();
        return shown.join(QLatin1Char('|')).toStdString();
    };
    // This order is what makes index 0 Exponent (12), index 1 Fixed (11) and index 2 General (13).
    EXPECT_EQ(items(dialog.cbbDataType), "Exponent|Fixed|General");
    EXPECT_EQ(items(dialog.cbbDigits), "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16");
    EXPECT_EQ(items(dialog.cbKavelTimeFormat), "Seconds|Minutes|Hours");
    EXPECT_EQ(radios(dialog.rgSplitFiles), "Ask before splitting file|Split file without asking|Keep file without asking");
    EXPECT_EQ(radios(dialog.rgDefaultAxisTitle), "Use column name|Use column units");
}

}  // namespace
}  // namespace kelvix::ui::testing
