#pragma once
// The complex shear moduli of both layers at the overtones of a 5 MHz
// sensor, for one row of the modelling centre's fit analysis.

#include <QDialog>

#include "model/analysis/ShearModulusTable.h"

class QCheckBox;
class QTableWidget;

namespace kelvix::ui {

class TfrmComplexShearModulusTable : public QDialog {
    Q_OBJECT
public:
    TfrmComplexShearModulusTable(const TShearModulusValues& Values, QWidget* Parent);

    const TShearModulusTable& Table() const { return FTable; }
    // "Copy": the moduli as text on the clipboard; the selection stays.
    void Copy();

private:
    TShearModulusTable FTable;
    QTableWidget* asgModulus = nullptr;
    QCheckBox* chbIncludeHeaders = nullptr;
};

// Shows the window modally.
void ShowComplexShearModulusTable(const TShearModulusValues& Values, QWidget* Parent);

}  // namespace kelvix::ui
