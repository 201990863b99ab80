#pragma once
// The acquisition file manager window ("Kavel File Manager") over
// TKsdTranscriber: the table of original columns, the new columns, the
// options and the stored settings. Modal and on top.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kelvix {
class TKsdTranscriber;
class TGridData;
class ISectionedStore;
class TDataConnection;
}  // namespace kelvix

namespace kelvix::ui {

class TFormKsdTranscriber : public QDialog {
    Q_OBJECT
public:
    TFormKsdTranscriber(kelvix::TKsdTranscriber& Transcriber, QWidget* parent = nullptr);
    ~TFormKsdTranscriber() override;

    kelvix::TKsdTranscriber& Transcriber() const { return FTranscriber; }

    // The controls (public for tests).
    QTableWidget* asgOldCols = nullptr;
    QTableWidget* asgNewCols = nullptr;
    QCheckBox* chbChangeKsdColumns = nullptr;
    QCheckBox* chbForceFrequencyDependence = nullptr;
    QCheckBox* chbCreateNewColumns = nullptr;
    QCheckBox* chbDoAutoplot = nullptr;
    QCheckBox* chbSeparateFDPlots = nullptr;
    QCheckBox* chbOnePlotPerRes = nullptr;
    QCheckBox* chbPlotActTemp = nullptr;
    QLineEdit* ledtResFreq = nullptr;
    QComboBox* cbSettings = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnRename = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Asks for a setting's new name (by default an input box); none cancels.
    std::function<std::optional<std::string>(const std::string& Current)> AskSettingName;

    // Shows the transcriber's current setting in the controls.
    void ShowSettings();
    // Takes the controls into the transcriber's setting.
    void ReadSettings();

public slots:
    void accept() override;

private:
    void SettingChosen(int Index);
    void RenameClicked();
    void SaveClicked();
    void AddClicked();
    void DeleteClicked();
    void ResFreqEdited();
    void UpdateEnabling();

    kelvix::TKsdTranscriber& FTranscriber;
    bool FShowing = false;
};

// Shows the window modally; true when OK transcribed the document.
bool ExecKsdTranscriberDialog(kelvix::TKsdTranscriber& Transcriber, QWidget* Parent);
// The same over a document and the per-user store.
bool ExecKsdTranscriberDialog(kelvix::TGridData& Data, kelvix::ISectionedStore& Store, QWidget* Parent);
// For DocSetHooks().ShowAcquisitionFileManager: the bundle's document and
// kelvix::UserStore().
void ShowAcquisitionFileManager(kelvix::TDataConnection& DataConnection, QWidget* Parent);

}  // namespace kelvix::ui
