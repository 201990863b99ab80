#pragma once
// The import dialog of measurements exported by other instruments: how the
// file is read (delimiter, decimal separator, header line, sheet), a preview
// of its first rows and the role of each column. It is what the windowed
// program installs as ForeignImportHooks().ChooseOptions. The last mapping
// is remembered per header in the per-user store.

#include <string>
#include <vector>

#include <QDialog>

#include "import/foreign/ForeignTable.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kelvix {
class ISectionedStore;
}

namespace kelvix::ui {

class TFormForeignImport : public QDialog {
    Q_OBJECT
public:
    TFormForeignImport(const std::string& FileName, const TForeignImportOptions& Options, ISectionedStore& Store,
                       QWidget* parent = nullptr);

    // What OK chose: the read options and one map per column.
    const TForeignImportOptions& Options() const { return FOptions; }
    // The role chooser above a column of the preview (0-based), or null.
    QComboBox* RoleCombo(int Column) const;
    // The table the preview was last read as (empty after an error).
    const TForeignTable& Table() const { return FTable; }

    // The controls (public for tests).
    QComboBox* cbDelimiter = nullptr;
    QComboBox* cbDecimal = nullptr;
    QSpinBox* seHeaderLine = nullptr;
    QComboBox* cbSheet = nullptr;
    QLabel* lblSheet = nullptr;
    QTableWidget* asgPreview = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void accept() override;

private:
    TForeignReadOptions ReadOptionsShown() const;
    void ShowReadOptions(const TForeignReadOptions& Read);
    // Reads the preview with the controls' options; the first time also
    // takes a remembered mapping and its read options.
    void ReadPreview();
    void ShowTable(const std::vector<TForeignColumnMap>& Mapping);
    void ShowError(const std::string& Text);
    std::vector<TForeignColumnMap> MappingShown() const;
    void Remember() const;

    std::string FFileName;
    ISectionedStore& FStore;
    TForeignImportOptions FOptions;
    TForeignTable FTable;
    bool FFirstRead = true;
    bool FShowing = false;
};

// Key of a header in the store: a hash of the lowercase captions.
std::string ForeignHeaderKey(const std::vector<std::string>& Captions);

// Shows the dialog modally; false when cancelled.
bool ExecForeignImportDialog(const std::string& FileName, TForeignImportOptions& Options, ISectionedStore& Store,
                             QWidget* Parent);
// Installs the dialog (over UserStore()) as ForeignImportHooks().ChooseOptions;
// null takes it back.
void InstallForeignImportDialog(QWidget* Parent);
void RemoveForeignImportDialog();

}  // namespace kelvix::ui
