#pragma once
// The modelling centre's binding tables as texts and check boxes: which
// column or value feeds and receives each fitted parameter, fixed parameter,
// the independent variable and each measured variable. A window presents
// the cells; every edit, check and dropped column comes back here and binds
// or unbinds columns of the model.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/variables/ModelVariables.h"

namespace kelvix {

class TCustomModelForm;
class TDataColumn;
class TDataColumns;

enum class TBindTable { FitParams, FixedParams, IndepVar, MeasData };

// Columns of each table (column 0 is the caption column).
enum TFitParamCol : std::int32_t { fpcCaption = 0, fpcVctr, fpcStart, fpcStop, fpcSteps, fpcLog, fpcCol, fpcColName, fpcCount };
enum TFixedParamCol : std::int32_t { xpcCaption = 0, xpcVctr, xpcInput, xpcCount };
enum TIndepVarCol : std::int32_t { ivcCaption = 0, ivcInput, ivcCount };
enum TMeasDataCol : std::int32_t { mdcVariable = 0, mdcMeasValue, mdcStdDev, mdcFittedValue, mdcCount };

struct TBindCell {
    std::string Text;
    bool CheckBox = false;  // a check box cell (Vctr, Log, Col)
    bool Checked = false;
    bool Editable = false;  // header, caption and absent check boxes are not
    // A column name may be dropped here from the available columns.
    bool AcceptsColumn = false;
};

// The messages the tables add to the info panel.
struct TBindingMessages {
    std::vector<std::string> Errors;
    std::vector<std::string> Warnings;
    std::vector<std::string> Hints;
};

// "Fit " + the in-column's name (or the variable's name without one); when
// that is a column that is not free, "Fit_" + i + " " + the variable's name
// for the first i = 1, 2, ... that is not a column or is a free one.
std::string DefaultOutColumnName(const TDataColumns& Columns, TCustomModelVariable& Variable, const std::vector<std::string>& FreeColumns);

class TBindingTables {
public:
    // The model may be null (no model yet): every table has its header only.
    void SetModel(TCustomModelForm* Model);
    TCustomModelForm* Model() const { return FModel; }

    // Refills the available (unassigned) columns and every table.
    void Refresh();
    // Names of the unassigned columns, in column order.
    const std::vector<std::string>& AvailableColumns() const { return FAvailableColumns; }
    bool IsAvailable(const std::string& ColumnName) const;

    // Row 0 is the header row; rows 1.. the items.
    std::int32_t RowCount(TBindTable Table) const;
    std::int32_t ColCount(TBindTable Table) const;
    TBindCell Cell(TBindTable Table, std::int32_t Col, std::int32_t Row) const;
    // The item behind a row (null for the header).
    TModelParam* FitParamAt(std::int32_t Row) const;
    TModelParam* FixedParamAt(std::int32_t Row) const;
    TModelVar* MeasVarAt(std::int32_t Row) const;

    // "Only use StdDev when fitting more than one variable" with a single
    // measured variable hides the "Standard dev." column.
    void SetHideStdDev(bool Value) { FHideStdDev = Value; }
    bool StdDevColumnHidden() const;

    // A finished edit. True when the model changed (the caller hides the
    // fit curves, marks the settings modified and refreshes); false leaves
    // everything as it was. A fixed parameter's input that is no number, or
    // names no available column, stays in its cell for the info panel and
    // also gives true. A text in the independent-variable cell that is
    // neither a column nor a number raises
    // "\"" + text + "\" is not a valid number or column." and changes nothing.
    // Typed numbers are read leniently; NaN and infinities are refused.
    bool EditCell(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& Text);
    bool SetChecked(TBindTable Table, std::int32_t Col, std::int32_t Row, bool Checked);
    // A column dragged from the available columns onto a cell.
    bool DropColumn(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& ColumnName);

    // "Parameters: ..." and "Measured data: ..." messages of the info panel.
    TBindingMessages Messages() const;

private:
    // A table as the grid holds it: per cell its text and the column it
    // stands for (the bound column whose name it shows).
    struct TTableData {
        std::vector<std::vector<TBindCell>> Cells;
        std::vector<std::vector<TDataColumn*>> Held;
        std::vector<TCustomModelVariable*> Items;  // per row; null for the header
    };
    TTableData& Data(TBindTable Table) { return FTables[static_cast<std::size_t>(Table)]; }
    const TTableData& Data(TBindTable Table) const { return FTables[static_cast<std::size_t>(Table)]; }
    bool ValidCell(TBindTable Table, std::int32_t Col, std::int32_t Row) const;
    TDataColumn* HeldColumn(TBindTable Table, std::int32_t Col, std::int32_t Row) const;
    TDataColumn* AvailableColumn(const std::string& Name) const;
    bool NamesBoundColumn(const std::string& Name) const;
    // By address: the column may have left the document.
    bool IsAvailableColumn(const TDataColumn* Column) const;
    void RefreshAvailableColumns();
    void FillFitParams();
    void FillFixedParams();
    void FillIndepVar();
    void FillMeasData();
    // Rebinds the out-column of a fitted parameter after its Vctr or Col
    // box changed.
    void RebindFitParamOutCol(TModelParam& Param);
    bool EditFitParam(std::int32_t Col, std::int32_t Row, const std::string& Text);
    bool EditFixedParam(std::int32_t Col, std::int32_t Row, const std::string& Text);
    bool EditIndepVar(const std::string& Text);
    bool EditMeasData(std::int32_t Col, std::int32_t Row, const std::string& Text);

    TCustomModelForm* FModel = nullptr;
    std::vector<std::string> FAvailableColumns;
    std::vector<std::pair<std::string, TDataColumn*>> FAvailable;
    bool FHideStdDev = false;
    std::array<TTableData, 4> FTables;
    // What the grid keeps of texts that bind nothing: a fixed parameter's
    // refused input, a measured variable's wished out-column name.
    std::map<const TCustomModelVariable*, std::string> FFixedInputTexts;
    std::map<const TCustomModelVariable*, std::string> FFittedTexts;
};

}  // namespace kelvix
