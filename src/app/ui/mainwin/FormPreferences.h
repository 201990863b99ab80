#pragma once
// The "Preferences" dialog over the application settings: OK stores every
// value and writes them at once, Cancel discards.

#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kelvix {
class TMainSettings;
}

namespace kelvix::ui {

// The example value in the chosen format (11 fixed, 12 exponent, 13
// general) and digits.
std::string PreferencesExampleText(int FormatCode, int Digits);

class TFormPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TFormPreferences(TMainSettings& Settings, QWidget* parent = nullptr);

    // Shows the settings' values.
    void LoadFromSettings();
    // Stores the shown values in the settings (without writing them).
    void StoreToSettings();

    // The format code the data type box stands for.
    int SelectedFormatCode() const;

    QComboBox* cbbDataType = nullptr;
    QComboBox* cbbDigits = nullptr;
    QLineEdit* edColWidth = nullptr;
    QLineEdit* edExValue = nullptr;
    QComboBox* cbKavelTimeFormat = nullptr;
    QCheckBox* chbDoNotScaleKavelFiles = nullptr;
    QCheckBox* chbDiscardNordaPrimeData = nullptr;
    QButtonGroup* rgSplitFiles = nullptr;
    QCheckBox* chbDefaultUseTimeScaleOnXAxis = nullptr;
    QButtonGroup* rgDefaultAxisTitle = nullptr;
    QCheckBox* chbUseLastUsedModelSettings = nullptr;
    QCheckBox* chbAutoFnDStdDev = nullptr;
    QCheckBox* chbAutomaticWebUpdates = nullptr;
    QCheckBox* chbAutoSendBugReport = nullptr;
    QCheckBox* chbIncludeScreenshot = nullptr;

private:
    void UpdateExample();
    void UpdateStates();
    // The width the example shows at: the typed width, else the last good one.
    int ColumnWidth() const;

    TMainSettings& FSettings;
    int FColumnWidth = 110;
};

// Modal; true when OK stored the values.
bool ExecPreferences(TMainSettings& Settings, QWidget* Parent);

}  // namespace kelvix::ui
