/*
 * Builds and edits four binding grids for a custom model: fitted parameters, fixed parameters, the
 * independent variable and the measured data. Each grid keeps the shown texts in Cells, the column
 * each cell was bound to when filled in Held, and the parameter or variable of each row in Items,
 * with row 0 the header holding null entries. EditCell, SetChecked and DropColumn first relist the
 * document's unassigned columns, change the model through the row's object, and on success rebuild
 * every table with Refresh. Typed texts the model cannot store are kept per parameter or variable
 * across refreshes, and Messages turns the resulting state into errors, warnings and hints.
 */
#include "model/center/BindingTables.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "model/framework/CustomModel.h"

namespace kelvix {

namespace {

// Compares byte by byte after toupper, so only single-byte letters fold; texts of different length
// never match.
bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps toupper defined for bytes above 127, which a plain char
        // may hold as negative.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::toupper(ca) != std::toupper(cb)) return false;
    }
    return true;
}

bool IsBlank(const std::string& Text)
{
    return TrimText(Text).empty();
}

// A typed number; NaN and infinities are refused, since no value, start
// value or standard deviation can be computed from them.
bool ReadNumber(const std::string& Text, double& Value)
{
    double v = 0;
    if (!TryLenientStrToFloat(Text, v) || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

std::string ShownNumber(double Value, double Scale)
{
    // Stored values are divided by the display scale for the grid; the Edit methods multiply typed
    // numbers back by the same scale.
    return FloatToStr(Value / Scale);
}

TBindCell TextCell(const std::string& Text, bool Editable, bool AcceptsColumn = false)
{
    TBindCell c;
    c.Text = Text;
    c.Editable = Editable;
    c.AcceptsColumn = AcceptsColumn;
    return c;
}

// Check boxes are always editable; SetChecked, not EditCell, changes them.
TBindCell CheckCell(bool Checked)
{
    TBindCell c;
    c.CheckBox = true;
    c.Checked = Checked;
    c.Editable = true;
    return c;
}

// A name is free when no column has it (index 0), or when it is among FreeColumns, compared
// ignoring case, so an existing unbound column may be reused.
bool IsFreeName(const std::string& Name, const TDataColumns& Columns, const std::vector<std::string>& FreeColumns)
{
    if (Columns.GetColumnIndex(Name) == 0) return true;
    for (const std::string& f : FreeColumns)
        if (SameTextIgnoringCase(f, Name)) return true;
    return false;
}

// A fitted parameter's "Col name" cell binds something only for a vector
// or a scalar that wants an out-column.
bool ColNameCounts(const TModelParam& Param)
{
    return Param.Vctr() || Param.WantOutCol();
}

}  // namespace

// The first choice is "Fit " plus the document in-column's name, else the variable's name; when
// that is taken, "Fit_1 ", "Fit_2 " and so on are put before the variable's name. For an in-column
// Freq with a bound column "Fit Freq", a variable x gets "Fit_1 x" if that is free.
std::string DefaultOutColumnName(const TDataColumns& Columns, TCustomModelVariable& Variable, const std::vector<std::string>& FreeColumns)
{
    const TDataColumn* in = Variable.InCol();
    const bool hasInCol = in != nullptr && Variable.IsDocumentColumn(in);
    const std::string name = "Fit " + (hasInCol ? in->Name() : Variable.name());
    if (IsFreeName(name, Columns, FreeColumns)) return name;
    for (std::int32_t i = 1;; ++i) {
        const std::string candidate = "Fit_" + std::to_string(i) + " " + Variable.name();
        if (IsFreeName(candidate, Columns, FreeColumns)) return candidate;
    }
}

// The typed texts are keyed by the old model's parameters and variables, so they are dropped
// before the tables are rebuilt.
void TBindingTables::SetModel(TCustomModelForm* Model)
{
    FModel = Model;
    FFixedInputTexts.clear();
    FFittedTexts.clear();
    Refresh();
}

bool TBindingTables::IsAvailable(const std::string& ColumnName) const
{
    return AvailableColumn(ColumnName) != nullptr;
}

// An exact match wins over one differing only in case, so with columns "a" and "A" the name "A"
// finds "A".
TDataColumn* TBindingTables::AvailableColumn(const std::string& Name) const
{
    for (const auto& [n, c] : FAvailable)
        if (n == Name) return c;
    for (const auto& [n, c] : FAvailable)
        if (SameTextIgnoringCase(n, Name)) return c;
    return nullptr;
}

void TBindingTables::RefreshAvailableColumns()
{
    FAvailable.clear();
    FAvailableColumns.clear();
    // Without a model or a document both lists stay empty, so no column counts as available.
    if (FModel == nullptr || FModel->DataColumns() == nullptr) return;
    FModel->UnbindStaleColumns();
    FModel->GetUnassignedColumns(FAvailable, true);
    // The plain names are what DefaultOutColumnName treats as free.
    for (const auto& entry : FAvailable) FAvailableColumns.push_back(entry.first);
}

bool TBindingTables::NamesBoundColumn(const std::string& Name) const
{
    // The fit takes an existing column of the name it is given: one that
    // feeds or receives another variable would be overwritten.
    const TDataColumns* columns = FModel != nullptr ? FModel->DataColumns() : nullptr;
    return columns != nullptr && columns->GetColumnIndex(Name) > 0 && !IsAvailable(Name);
}

void TBindingTables::Refresh()
{
    // The available columns come first: the Fill methods test names against them and may replace
    // out-column names on that basis.
    RefreshAvailableColumns();
    FillFitParams();
    FillFixedParams();
    FillIndepVar();
    FillMeasData();
}

void TBindingTables::FillFitParams()
{
    TTableData& t = Data(TBindTable::FitParams);
    // Reset and rebuilt; the header row gets null Held and Items entries so row indices agree
    // across Cells, Held and Items and data start at row 1.
    t = {};
    t.Cells.push_back({TextCell("Parameters to fit", false), TextCell("Vctr", false), TextCell("Min Estimate", false),
                       TextCell("Max Estimate", false), TextCell("Steps", false), TextCell("Log", false), TextCell("Col", false),
                       TextCell("Col name", false)});
    t.Held.emplace_back(fpcCount, nullptr);
    t.Items.push_back(nullptr);
    if (FModel == nullptr) return;
    for (TModelParam* p : FModel->FitParams()) {
        const double scale = p->DisplayScale(TModelSide::msIn);
        std::vector<TBindCell> row(fpcCount);
        std::vector<TDataColumn*> held(fpcCount, nullptr);
        row[fpcCaption] = TextCell(p->GetCaption(TModelSide::msIn), false);
        // A parameter that cannot be a vector gets a blank read-only cell instead of a check box.
        row[fpcVctr] = p->CanBeVctr() ? CheckCell(p->Vctr()) : TextCell("", false);
        row[fpcStart] = TextCell(ShownNumber(p->Start, scale), true);
        row[fpcStop] = TextCell(ShownNumber(p->Stop, scale), true);
        row[fpcSteps] = TextCell(std::to_string(p->Steps), true);
        row[fpcLog] = CheckCell(p->Log);
        // The Col check box is shown only for scalars; a vector's column name counts regardless.
        row[fpcCol] = p->Vctr() ? TextCell("", false) : CheckCell(p->WantOutCol());
        if (ColNameCounts(*p)) {
            if (p->OutAssignment() == mvaColumn) {
                row[fpcColName] = TextCell(p->OutCol()->Name(), true, true);
                held[fpcColName] = p->OutCol();
            } else {
                // Filling may change the parameter: a blank wanted name, or one naming a column
                // bound elsewhere, is replaced by the default name before it is shown.
                if (FModel->DataColumns() != nullptr && (IsBlank(p->WantOutColName()) || NamesBoundColumn(p->WantOutColName())))
                    p->SetWantOutColName(DefaultOutColumnName(*FModel->DataColumns(), *p, FAvailableColumns));
                row[fpcColName] = TextCell(p->WantOutColName(), true, true);
            }
        } else {
            row[fpcColName] = TextCell("", false);
        }
        t.Cells.push_back(std::move(row));
        t.Held.push_back(std::move(held));
        t.Items.push_back(p);
    }
}

void TBindingTables::FillFixedParams()
{
    TTableData& t = Data(TBindTable::FixedParams);
    t = {};
    t.Cells.push_back({TextCell("Fixed parameters", false), TextCell("Vctr", false), TextCell("Input", false)});
    t.Held.emplace_back(xpcCount, nullptr);
    t.Items.push_back(nullptr);
    if (FModel == nullptr) return;
    for (TModelParam* p : FModel->FixedParams()) {
        std::vector<TBindCell> row(xpcCount);
        std::vector<TDataColumn*> held(xpcCount, nullptr);
        row[xpcCaption] = TextCell(p->GetCaption(TModelSide::msIn), false);
        row[xpcVctr] = p->CanBeVctr() ? CheckCell(p->Vctr()) : TextCell("", false);
        // For a scalar, a refused typed text is shown in place of the stored value until a valid
        // number replaces it.
        const auto typed = FFixedInputTexts.find(p);
        std::string text;
        if (p->Vctr()) {
            if (p->InAssignment() == mvaColumn) {
                text = p->InCol()->Name();
                held[xpcInput] = p->InCol();
            } else if (typed != FFixedInputTexts.end()) {
                text = typed->second;
            }
        } else {
            text = typed != FFixedInputTexts.end() ? typed->second : ShownNumber(p->InValue, p->DisplayScale(TModelSide::msIn));
        }
        // Only a parameter that can be a vector accepts a dropped column.
        row[xpcInput] = TextCell(text, true, p->CanBeVctr());
        t.Cells.push_back(std::move(row));
        t.Held.push_back(std::move(held));
        t.Items.push_back(p);
    }
}

void TBindingTables::FillIndepVar()
{
    TTableData& t = Data(TBindTable::IndepVar);
    t = {};
    t.Cells.push_back({TextCell("Independent variable", false), TextCell("Input", false)});
    t.Held.emplace_back(ivcCount, nullptr);
    t.Items.push_back(nullptr);
    // Without an independent variable the table has only its header row.
    if (FModel == nullptr || FModel->IndepVar() == nullptr) return;
    TCustomModelVariable& v = *FModel->IndepVar();
    std::vector<TBindCell> row(ivcCount);
    std::vector<TDataColumn*> held(ivcCount, nullptr);
    row[ivcCaption] = TextCell(v.GetCaption(TModelSide::msIn), false);
    // Only a document column is shown as bound; otherwise the typed value is shown, or nothing
    // when none is assigned.
    if (v.InCol() != nullptr && v.IsDocumentColumn(v.InCol())) {
        row[ivcInput] = TextCell(v.InCol()->Name(), true);
        held[ivcInput] = v.InCol();
    } else {
        // The value is typed and shown as it is stored.
        row[ivcInput] = TextCell(v.InAssignment() == mvaValue ? FloatToStr(v.InValue) : std::string(), true);
    }
    t.Cells.push_back(std::move(row));
    t.Held.push_back(std::move(held));
    t.Items.push_back(&v);
}

void TBindingTables::FillMeasData()
{
    TTableData& t = Data(TBindTable::MeasData);
    t = {};
    t.Cells.push_back({TextCell("Variable", false), TextCell("Meas. value(s)", false), TextCell("Standard dev.", false),
                       TextCell("Fitted value(s)", false)});
    t.Held.emplace_back(mdcCount, nullptr);
    t.Items.push_back(nullptr);
    if (FModel == nullptr) return;
    for (TModelVar* v : FModel->Vars()) {
        const double scale = v->DisplayScale(TModelSide::msIn);
        std::vector<TBindCell> row(mdcCount);
        std::vector<TDataColumn*> held(mdcCount, nullptr);
        row[mdcVariable] = TextCell(v->GetCaption(TModelSide::msIn), false);

        std::string meas;
        if (v->InAssignment() == mvaColumn) {
            meas = v->InCol()->Name();
            held[mdcMeasValue] = v->InCol();
        } else if (v->InAssignment() == mvaValue) {
            meas = ShownNumber(v->InValue, scale);
        }
        row[mdcMeasValue] = TextCell(meas, true, true);

        std::string stdDev;
        if (v->StdDevAssignment() == mvaColumn) {
            stdDev = v->StdDevCol()->Name();
            held[mdcStdDev] = v->StdDevCol();
        } else if (v->StdDevAssignment() == mvaValue) {
            stdDev = ShownNumber(v->StdDev(), scale);
        }
        row[mdcStdDev] = TextCell(stdDev, true, true);

        // The reference creates the entry on first use and keeps the fitted-column name across
        // refreshes; the branches below overwrite it in place.
        std::string& fitted = FFittedTexts[v];
        if (v->OutAssignment() == mvaColumn) {
            fitted = v->OutCol()->Name();
            held[mdcFittedValue] = v->OutCol();
        } else if (IsBlank(fitted) || FModel->DataColumns() == nullptr || FModel->DataColumns()->GetColumnIndex(fitted) == 0 ||
                   NamesBoundColumn(fitted)) {
            // A name that is blank, names no existing column, or names a column bound elsewhere is
            // replaced by the default, or by an empty text without a document; so an unbound
            // fitted name survives only when it names an existing available column.
            fitted = FModel->DataColumns() != nullptr ? DefaultOutColumnName(*FModel->DataColumns(), *v, FAvailableColumns) : std::string();
        }
        row[mdcFittedValue] = TextCell(fitted, true, true);

        t.Cells.push_back(std::move(row));
        t.Held.push_back(std::move(held));
        t.Items.push_back(v);
    }
}

std::int32_t TBindingTables::RowCount(TBindTable Table) const
{
    return static_cast<std::int32_t>(Data(Table).Cells.size());
}

std::int32_t TBindingTables::ColCount(TBindTable Table) const
{
    // Column counts are fixed per table, so even a table with only its header row reports its full
    // width.
    switch (Table) {
        case TBindTable::FitParams:
            return fpcCount;
        case TBindTable::FixedParams:
            return xpcCount;
        case TBindTable::IndepVar:
            return ivcCount;
        case TBindTable::MeasData:
            return mdcCount;
    }
    return 0;
}

bool TBindingTables::ValidCell(TBindTable Table, std::int32_t Col, std::int32_t Row) const
{
    return Row >= 0 && Row < RowCount(Table) && Col >= 0 && Col < ColCount(Table);
}

TBindCell TBindingTables::Cell(TBindTable Table, std::int32_t Col, std::int32_t Row) const
{
    // Out-of-range requests give a default cell rather than failing.
    if (!ValidCell(Table, Col, Row)) return {};
    return Data(Table).Cells[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)];
}

TDataColumn* TBindingTables::HeldColumn(TBindTable Table, std::int32_t Col, std::int32_t Row) const
{
    if (!ValidCell(Table, Col, Row)) return nullptr;
    TDataColumn* held = Data(Table).Held[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)];
    // A column deleted since the tables were filled may have been freed:
    // only its address may be compared.
    const TDataColumns* columns = FModel != nullptr ? FModel->DataColumns() : nullptr;
    return columns != nullptr && columns->GetColumnIndex(held) > 0 ? held : nullptr;
}

bool TBindingTables::IsAvailableColumn(const TDataColumn* Column) const
{
    if (Column == nullptr) return false;
    for (const auto& entry : FAvailable)
        if (entry.second == Column) return true;
    return false;
}

TModelParam* TBindingTables::FitParamAt(std::int32_t Row) const
{
    // Row 0 is the header and out-of-range rows give null; the cast holds because FillFitParams
    // stores only fit parameters in this table.
    if (Row <= 0 || Row >= RowCount(TBindTable::FitParams)) return nullptr;
    return static_cast<TModelParam*>(Data(TBindTable::FitParams).Items[static_cast<std::size_t>(Row)]);
}

TModelParam* TBindingTables::FixedParamAt(std::int32_t Row) const
{
    if (Row <= 0 || Row >= RowCount(TBindTable::FixedParams)) return nullptr;
    return static_cast<TModelParam*>(Data(TBindTable::FixedParams).Items[static_cast<std::size_t>(Row)]);
}

TModelVar* TBindingTables::MeasVarAt(std::int32_t Row) const
{
    if (Row <= 0 || Row >= RowCount(TBindTable::MeasData)) return nullptr;
    return static_cast<TModelVar*>(Data(TBindTable::MeasData).Items[static_cast<std::size_t>(Row)]);
}

bool TBindingTables::StdDevColumnHidden() const
{
    // The standard-deviation column is hidden only on request and when the model includes exactly
    // one independent variable.
    return FHideStdDev && FModel != nullptr && FModel->InclIndepVarCount() == 1;
}

bool TBindingTables::EditCell(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    // The document may have changed since the last refresh.
    RefreshAvailableColumns();
    // Header rows, read-only cells and check boxes are refused; check boxes change only through
    // SetChecked.
    if (FModel == nullptr || Row <= 0 || !ValidCell(Table, Col, Row) || !Cell(Table, Col, Row).Editable || Cell(Table, Col, Row).CheckBox)
        return false;
    bool changed = false;
    switch (Table) {
        case TBindTable::FitParams:
            changed = EditFitParam(Col, Row, Text);
            break;
        case TBindTable::FixedParams:
            changed = EditFixedParam(Col, Row, Text);
            break;
        case TBindTable::IndepVar:
            // EditIndepVar may throw for unreadable text, which leaves EditCell before the
            // refresh.
            changed = EditIndepVar(Text);
            break;
        case TBindTable::MeasData:
            changed = EditMeasData(Col, Row, Text);
            break;
    }
    if (changed) Refresh();
    return changed;
}

bool TBindingTables::EditFitParam(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    // EditCell has already refused row 0 and rows beyond the table, so the row has a parameter.
    TModelParam& p = *FitParamAt(Row);
    const double scale = p.DisplayScale(TModelSide::msIn);
    double value = 0;
    switch (Col) {
        case fpcStart:
            if (!ReadNumber(Text, value)) return false;
            // Typed numbers are in display units: with a display scale of 1000, typing 2.5 stores
            // 2500.
            p.Start = value * scale;
            return true;
        case fpcStop:
            if (!ReadNumber(Text, value)) return false;
            p.Stop = value * scale;
            return true;
        case fpcSteps: {
            std::int32_t steps = 0;
            // Text that is not an integer leaves Steps unchanged and reports no change.
            if (!TryStrToInt(Text, steps)) return false;
            p.Steps = steps;
            return true;
        }
        case fpcColName: {
            if (FModel->DataColumns() == nullptr) return false;
            TDataColumn* held = HeldColumn(TBindTable::FitParams, Col, Row);
            // Retyping the bound column's own name changes nothing and skips the refresh.
            if (held != nullptr && held->Name() == Text) return false;
            const std::int32_t index = FModel->DataColumns()->GetColumnIndex(Text);
            if (index > 0) {
                TDataColumn* column = FModel->DataColumns()->GetColumnByIndex(index);
                // A column that feeds or receives another variable would be
                // overwritten by the fit results.
                if (column != p.OutCol() && !IsAvailable(column->Name())) return false;
                p.SetOutCol(column);
                return true;
            }
            // A name with no column unbinds the parameter and becomes the wanted name; a blank
            // text keeps the previous wanted name, which FillFitParams replaces by the default if
            // it is blank.
            p.SetOutCol(nullptr);
            if (!IsBlank(Text)) p.SetWantOutColName(Text);
            return true;
        }
        default:
            return false;
    }
}

bool TBindingTables::EditFixedParam(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    if (Col != xpcInput) return false;
    TModelParam& p = *FixedParamAt(Row);
    if (!p.Vctr()) {
        double value = 0;
        if (!ReadNumber(Text, value)) {
            // The grid keeps the refused text and the info panel names it.
            FFixedInputTexts[&p] = Text;
            return true;
        }
        // A valid number clears any refused text so the stored value is shown again.
        FFixedInputTexts.erase(&p);
        p.InValue = value * p.DisplayScale(TModelSide::msIn);
        return true;
    }
    TDataColumn* held = HeldColumn(TBindTable::FixedParams, Col, Row);
    if (held != nullptr && held->Name() == Text) return false;
    // Vector input binds only an available column; any other text is kept as typed and the
    // parameter is left without a column.
    TDataColumn* column = AvailableColumn(Text);
    if (column != nullptr) {
        FFixedInputTexts.erase(&p);
        p.SetInCol(column);
    } else {
        FFixedInputTexts[&p] = Text;
        p.SetInCol(nullptr);
    }
    return true;
}

bool TBindingTables::EditIndepVar(const std::string& Text)
{
    TCustomModelVariable& v = *FModel->IndepVar();
    // Row 1 is the table's only data row.
    TDataColumn* held = HeldColumn(TBindTable::IndepVar, ivcInput, 1);
    if (held != nullptr && held->Name() == Text) return false;
    // A column name is tried before a number, so a column named like a number is bound rather than
    // read.
    if (TDataColumn* column = AvailableColumn(Text)) {
        v.SetVctr(true);
        v.SetInCol(column);
        return true;
    }
    if (IsBlank(Text)) {
        // Clearing an input that is already unassigned is no change.
        if (v.InAssignment() == mvaNone) return false;
        v.SetInCol(nullptr);
        v.SetVctr(true);
        return true;
    }
    double value = 0;
    // An unreadable text throws before anything changes; a read value is stored without display
    // scaling, as FillIndepVar shows it.
    if (!ReadNumber(Text, value)) throw Exception("\"" + Text + "\" is not a valid number or column.");
    // A single value: the variable is a scalar until a column is bound again.
    v.SetInValueAndAssignment(value);
    v.SetVctr(false);
    return true;
}

bool TBindingTables::EditMeasData(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    TModelVar& v = *MeasVarAt(Row);
    TDataColumn* held = HeldColumn(TBindTable::MeasData, Col, Row);
    if (held != nullptr && held->Name() == Text) return false;
    TDataColumn* column = AvailableColumn(Text);
    double value = 0;
    // A column name takes precedence: the text is read as a number only when no available column
    // has that name.
    const bool isNumber = column == nullptr && ReadNumber(Text, value);
    switch (Col) {
        case mdcMeasValue:
            if (column != nullptr) {
                v.SetVctr(true);
                v.SetInCol(column);
            } else if (isNumber) {
                // A single measured value: the variable is a scalar until a
                // column is bound again.
                v.SetInCol(nullptr);
                v.SetVctr(false);
                v.SetInValueAndAssignment(value * v.DisplayScale(TModelSide::msIn));
            } else {
                // Any other text only unbinds the input column and keeps the variable a vector.
                v.SetInCol(nullptr);
                v.SetVctr(true);
            }
            return true;
        case mdcStdDev:
            // The same precedence holds here; a typed deviation is scaled like the value, and
            // other text unbinds the deviation column.
            if (column != nullptr)
                v.SetStdDevCol(column);
            else if (isNumber)
                v.SetStdDev(value * v.DisplayScale(TModelSide::msIn));
            else
                v.SetStdDevCol(nullptr);
            return true;
        case mdcFittedValue:
            // An unknown name unbinds the out-column, since column is then null; the text is
            // remembered so FillMeasData can keep or replace it.
            v.SetOutCol(column);
            FFittedTexts[&v] = Text;
            return true;
        default:
            return false;
    }
}

bool TBindingTables::SetChecked(TBindTable Table, std::int32_t Col, std::int32_t Row, bool Checked)
{
    // The document may have changed since the last refresh.
    RefreshAvailableColumns();
    if (FModel == nullptr || Row <= 0 || !ValidCell(Table, Col, Row)) return false;
    const TBindCell cell = Cell(Table, Col, Row);
    // Only a check box whose state actually changes is handled, so a repeated state does nothing.
    if (!cell.CheckBox || cell.Checked == Checked) return false;
    if (Table == TBindTable::FitParams) {
        TModelParam& p = *FitParamAt(Row);
        switch (Col) {
            case fpcVctr:
                p.SetVctr(Checked);
                // Toggling Vctr or Col changes whether the Col name cell binds anything, so the
                // out-column is rebound.
                RebindFitParamOutCol(p);
                break;
            case fpcCol:
                p.SetWantOutCol(Checked);
                RebindFitParamOutCol(p);
                break;
            case fpcLog:
                p.Log = Checked;
                break;
            default:
                return false;
        }
    } else if (Table == TBindTable::FixedParams && Col == xpcVctr) {
        TModelParam& p = *FixedParamAt(Row);
        // A check box change discards any refused text typed for the input.
        FFixedInputTexts.erase(&p);
        // Forgets a previous column that left the document first.
        RefreshAvailableColumns();
        TDataColumn* previous = p.PreviousInCol();
        p.SetVctr(Checked);
        // Turning vector mode on rebinds the previous in-column when it is still available;
        // otherwise the model is left to find columns.
        if (Checked) {
            if (IsAvailableColumn(previous)) {
                p.SetInCol(previous);
            } else {
                p.SetInCol(nullptr);
                FModel->FindInAndOutCols();
            }
        } else {
            p.SetInCol(nullptr);
        }
    } else {
        return false;
    }
    Refresh();
    return true;
}

void TBindingTables::RebindFitParamOutCol(TModelParam& Param)
{
    // A scalar without Col checked binds no out-column.
    if (!ColNameCounts(Param)) {
        Param.SetOutCol(nullptr);
        return;
    }
    // A parameter already assigned to a column keeps it.
    if (Param.OutAssignment() == mvaColumn) return;
    // The out-column, when still set, no longer counts as bound: it is the
    // one to bind again.
    RefreshAvailableColumns();
    // The current out-column counts only while it is still in the document; otherwise the one
    // bound before is tried.
    TDataColumn* previous = Param.OutCol() != nullptr && Param.IsDocumentColumn(Param.OutCol()) ? Param.OutCol() : Param.PreviousOutCol();
    if (IsAvailableColumn(previous)) {
        // When the candidate is the current out-column it is unset first, so SetOutCol binds it
        // again from an empty state.
        if (Param.OutCol() == previous) Param.SetOutCol(nullptr);
        Param.SetOutCol(previous);
        return;
    }
    // Next comes an available column of the wanted name; blank wanted names are skipped.
    if (TDataColumn* named = IsBlank(Param.WantOutColName()) ? nullptr : AvailableColumn(Param.WantOutColName())) {
        Param.SetOutCol(named);
        return;
    }
    // Last, only a parameter with a document in-column tries its default name, and binds it only
    // when an available column already has that name; otherwise the out-column is left as it is.
    if (Param.InCol() != nullptr && Param.IsDocumentColumn(Param.InCol())) {
        if (TDataColumn* byDefault = AvailableColumn(DefaultOutColumnName(*FModel->DataColumns(), Param, FAvailableColumns)))
            Param.SetOutCol(byDefault);
    }
}

bool TBindingTables::DropColumn(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& ColumnName)
{
    // The document may have changed since the last refresh.
    RefreshAvailableColumns();
    // Only available columns may be dropped, and only on cells that accept one; the independent
    // variable's input cell never does, so its case is refused.
    if (FModel == nullptr || Row <= 0 || !ValidCell(Table, Col, Row) || !Cell(Table, Col, Row).AcceptsColumn) return false;
    TDataColumn* column = AvailableColumn(ColumnName);
    if (column == nullptr) return false;
    switch (Table) {
        case TBindTable::FitParams:
            if (Col != fpcColName) return false;
            FitParamAt(Row)->SetOutCol(column);
            break;
        case TBindTable::FixedParams: {
            if (Col != xpcInput) return false;
            TModelParam& p = *FixedParamAt(Row);
            // Dropping a column on a fixed parameter makes it a vector and discards refused text.
            FFixedInputTexts.erase(&p);
            p.SetVctr(true);
            p.SetInCol(column);
            break;
        }
        case TBindTable::MeasData: {
            TModelVar& v = *MeasVarAt(Row);
            if (Col == mdcMeasValue) {
                v.SetVctr(true);
                v.SetInCol(column);
            } else if (Col == mdcStdDev) {
                v.SetStdDevCol(column);
            } else if (Col == mdcFittedValue) {
                v.SetOutCol(column);
            } else {
                return false;
            }
            break;
        }
        case TBindTable::IndepVar:
            return false;
    }
    Refresh();
    return true;
}

TBindingMessages TBindingTables::Messages() const
{
    TBindingMessages m;
    if (FModel == nullptr) return m;
    // Bounds are checked on stored values, while messages quote the cell text in display units.
    auto checkBounds = [&m](TModelParam& p, double Value, const std::string& Text) {
        if (Value > p.GlobalMax)
            m.Errors.push_back("Parameters: " + Text + " is larger than Global maximum for parameter \"" + p.name() + "\"");
        if (Value < p.GlobalMin)
            m.Errors.push_back("Parameters: " + Text + " is smaller than Global minimum for parameter \"" + p.name() + "\"");
    };
    for (std::int32_t row = 1; row < RowCount(TBindTable::FitParams); ++row) {
        TModelParam& p = *FitParamAt(row);
        checkBounds(p, p.Start, Cell(TBindTable::FitParams, fpcStart, row).Text);
        checkBounds(p, p.Stop, Cell(TBindTable::FitParams, fpcStop, row).Text);
    }
    for (std::int32_t row = 1; row < RowCount(TBindTable::FixedParams); ++row) {
        TModelParam& p = *FixedParamAt(row);
        const std::string text = Cell(TBindTable::FixedParams, xpcInput, row).Text;
        // A vector must have a column; a scalar's cell text is read again, so a refused typed text
        // fails here even though InValue still holds the last valid number.
        if (p.Vctr()) {
            if (p.InAssignment() != mvaColumn)
                m.Errors.push_back("Parameters: \"" + text + "\" is not a valid input column for fixed parameter " + p.name());
        } else if (double value = 0; !ReadNumber(text, value)) {
            m.Errors.push_back("Parameters: \"" + text + "\" is not a valid input value for fixed parameter " + p.name());
        } else {
            checkBounds(p, p.InValue, text);
        }
    }

    const TCustomModelVariable* indep = FModel->IndepVar();
    if (indep != nullptr && indep->InAssignment() == mvaNone) m.Errors.push_back("Measured data: Independent variable needs to be defined");
    for (std::int32_t row = 1; row < RowCount(TBindTable::MeasData); ++row) {
        TModelVar& v = *MeasVarAt(row);
        if (v.InAssignment() == mvaNone) m.Errors.push_back("Measured data: Variable \"" + v.name() + "\" needs to be assigned");
        // A typed standard deviation must be above zero; a column counts whatever it holds.
        const bool stdDevOK = v.StdDevAssignment() == mvaColumn || (v.StdDevAssignment() == mvaValue && v.StdDev() > 0);
        if (!stdDevOK) m.Errors.push_back("Measured data: Standard deviation is not properly defined for variable \"" + v.name() + "\"");
        if (v.OutAssignment() != mvaColumn) {
            const std::string name = Cell(TBindTable::MeasData, mdcFittedValue, row).Text;
            const std::int32_t index = FModel->DataColumns() != nullptr ? FModel->DataColumns()->GetColumnIndex(name) : 0;
            // An unbound fitted name that is blank or names a column bound elsewhere gives a
            // warning; one naming no existing column, or any name without a document, gives a
            // hint.
            if (IsBlank(name) || NamesBoundColumn(name))
                m.Warnings.push_back("Measured data: Variable \"" + v.name() + "\" does not have an out column");
            else if (index == 0)
                m.Hints.push_back("Measured data: An out column named \"" + name + "\" will be created for variable \"" + v.name() + "\"");
        }
    }
    return m;
}

}  // namespace kelvix
