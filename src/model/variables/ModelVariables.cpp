/*
 * Keeps the state of one model quantity: a fixed value or, for a vector variable, an in column
 * read row by row, an out column for results, and for measured variables a standard deviation
 * given as a value or a column. Setting a column stamps it with the variable's ID and side and
 * remembers the column it replaced, so column matching can restore it. Columns can leave the
 * document and be freed, so each column use first checks membership. Captions and scales come from
 * a bound column where there is one, otherwise from the variable.
 */
#include "model/variables/ModelVariables.h"

#include <cmath>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/columns/ValueFormat.h"
#include "core/settings/Settings.h"

namespace kelvix {

namespace {

// Message of the exception thrown when a value is asked of a variable whose assignment is mvaNone.
const char* const kAssignmentError = "variable assignment has to be mvaValue or mvaColumn";

// Scale text of a caption: one significant digit, exponent form for
// magnitudes beyond 1000 or below 0.01.
std::string ScaleText(double AScale)
{
    const char sep = UserLocale().DecimalSeparator();
    const double magnitude = std::fabs(AScale);
    if (magnitude > 1000 || magnitude < 0.01) {
        std::string text = FloatToStrExponent(AScale, 1, 1, sep);
        const std::string longForm = std::string("1") + sep + "0E";
        // A mantissa of exactly 1 loses its zero decimal, so 1.0E-3 becomes 1E-3, while 2.0E-3 is
        // kept.
        if (text.rfind(longForm, 0) == 0) text = "1E" + text.substr(longForm.size());
        return text;
    }
    return FloatToStrGeneral(AScale, 1, sep);
}

}  // namespace

TCustomModelVariable::TCustomModelVariable(TDataColumns* ADataColumns) : FDataColumns(ADataColumns) {}

const std::string& TCustomModelVariable::name()
{
    // Blank means not sorting after a single space, so an empty name or " " falls back to the ID.
    if (FName > " ") return FName;
    FName = ID;
    return ID;
}

void TCustomModelVariable::SetVctr(bool Value)
{
    if (Value == FVctr) return;
    FVctr = Value;
    // Re-applying the current inclusion unbinds the columns of an excluded variable that has just
    // become a vector, since InAssignment can now report mvaColumn.
    SetIncluded(FIncluded);
}

void TCustomModelVariable::SetCanBeVctr(bool Value)
{
    if (Value != FCanBeVctr) FCanBeVctr = Value;
}

void TCustomModelVariable::SetIncluded(bool Value)
{
    FIncluded = Value;
    // Excluding a vector variable bound to an in column drops both columns; the setters keep them
    // as previous columns, so matching can restore them later.
    if (!FIncluded && InAssignment() == mvaColumn) {
        SetInCol(nullptr);
        SetOutCol(nullptr);
    }
}

bool TCustomModelVariable::IsDocumentColumn(const TDataColumn* Column) const
{
    // Only a positive index counts as membership; a null column or an unset column set never
    // counts as a document column.
    return Column != nullptr && FDataColumns != nullptr && FDataColumns->GetColumnIndex(Column) > 0;
}

void TCustomModelVariable::UnbindStaleColumns()
{
    // Plain assignment rather than the setters: a stale column must not be kept as a previous
    // column or stamped through its pointer.
    if (FInCol != nullptr && !IsDocumentColumn(FInCol)) FInCol = nullptr;
    if (FOutCol != nullptr && !IsDocumentColumn(FOutCol)) FOutCol = nullptr;
    if (FPreviousInCol != nullptr && !IsDocumentColumn(FPreviousInCol)) FPreviousInCol = nullptr;
    if (FPreviousOutCol != nullptr && !IsDocumentColumn(FPreviousOutCol)) FPreviousOutCol = nullptr;
}

TModelVariableAssignment TCustomModelVariable::InAssignment() const
{
    // A variable that is not a vector uses InValue; a vector one needs an in column still in the
    // document and reports mvaNone otherwise.
    if (!Vctr()) return mvaValue;
    return IsDocumentColumn(FInCol) ? mvaColumn : mvaNone;
}

TModelVariableAssignment TCustomModelVariable::OutAssignment() const
{
    // WantOutCol makes even a scalar variable look for an out column.
    if (!Vctr() && !FWantOutCol) return mvaValue;
    return IsDocumentColumn(FOutCol) ? mvaColumn : mvaNone;
}

void TCustomModelVariable::SetInCol(TDataColumn* Value)
{
    if (Value == FInCol) return;
    // Only a replaced column still in the document is remembered, so the previous column does not
    // point at a removed one.
    if (IsDocumentColumn(FInCol)) FPreviousInCol = FInCol;
    FInCol = Value;
    if (FInCol != nullptr) {
        FInCol->SetModelingID(ID);
        FInCol->SetModelType(kModelTypeIn);
    }
}

void TCustomModelVariable::SetOutCol(TDataColumn* Value)
{
    if (Value == FOutCol) return;
    if (IsDocumentColumn(FOutCol)) FPreviousOutCol = FOutCol;
    FOutCol = Value;
    if (IsDocumentColumn(FOutCol)) {
        FOutCol->SetModelingID(ID);
        FOutCol->SetModelType(kModelTypeOut);
    }
}

void TCustomModelVariable::SetInValueAndAssignment(double Value)
{
    // Dropping the in column leaves InValue as the source only for a scalar variable; a vector
    // variable then reports mvaNone.
    SetInCol(nullptr);
    InValue = Value;
}

void TCustomModelVariable::ClearAllColumnAssociations()
{
    SetInCol(nullptr);
    SetOutCol(nullptr);
    // Unlike SetInCol and SetOutCol alone, this also forgets the previous columns, so later
    // matching cannot restore them.
    FPreviousInCol = nullptr;
    FPreviousOutCol = nullptr;
}

double TCustomModelVariable::GetMeasValue(std::int32_t Row) const
{
    switch (InAssignment()) {
        case mvaValue:
            return InValue;
        case mvaColumn:
            return FInCol->GetValueAsUnscaledDouble(Row);
        default:
            throw Exception(kAssignmentError);
    }
}

std::string TCustomModelVariable::DoubleToFormatedStr(double Value) const
{
    return FormatColumnValue(ValueFormat, Digits, Value);
}

std::string TCustomModelVariable::PlotAxisName() const
{
    // An explicit axis name wins, then the in column's axis caption, then the name with the
    // variable's own units.
    if (!FPlotAxisName.empty()) return FPlotAxisName;
    if (IsDocumentColumn(FInCol)) return FInCol->GetAxisCaption();
    return FName + " [" + Units + "]";
}

void TCustomModelVariable::GetScaleAndUnits(TModelSide Side, double& AScale, std::string& AUnits) const
{
    const bool in = Side == TModelSide::msIn;
    TDataColumn* column = in ? FInCol : FOutCol;
    const TModelVariableAssignment assignment = in ? InAssignment() : OutAssignment();
    // A column's scale and units apply only while the assignment is mvaColumn, which also means
    // the column is in the document here.
    if (assignment == mvaColumn) {
        AScale = column->Scale();
        AUnits = column->Units();
    } else {
        AScale = Scale;
        AUnits = Units;
    }
}

double TCustomModelVariable::DisplayScale(TModelSide Side) const
{
    double scale = 1.0;
    std::string units;
    GetScaleAndUnits(Side, scale, units);
    return scale == 0 ? 1.0 : scale;
}

std::string TCustomModelVariable::GetCaption(TModelSide Side) const
{
    double scale = 1.0;
    std::string units;
    GetScaleAndUnits(Side, scale, units);
    std::string inner;
    if (scale != 1.0) inner = ScaleText(scale);
    // A lone space and "--N/A--" count as no units. With scale 1, units Pa and the name L1 shear
    // the caption is "L1 shear [Pa]"; with scale 1 and no units it is "L1 shear [N/A]".
    if (!units.empty() && units != " " && units != "--N/A--") {
        if (!inner.empty()) inner += " ";
        inner += units;
    }
    if (inner.empty()) inner = "N/A";
    return FName + " [" + inner + "]";
}

void TCustomModelVariable::AddToSettings(TSettings& Settings)
{
    const std::string section = "Model variables\\" + ID;
    Settings.Add(FName, "Name", TVariant(FName), section);
    Settings.Add(Units, "Units", TVariant(Units), section);
    Settings.Add(Digits, "Digits", TVariant(Digits), section);
    // The format is a one-byte enumeration; its byte is bound.
    auto& formatByte = *reinterpret_cast<std::uint8_t*>(&ValueFormat);
    Settings.Add(formatByte, "ValueFormat", TVariant(formatByte), section);
    Settings.Add(Scale, "Scale", TVariant(Scale), section);
    Settings.Add(FPlotAxisName, "PlotAxisName", TVariant(FPlotAxisName), section);
    Settings.Add(InValue, "InValue", TVariant(InValue), section);
    Settings.Add(FIncluded, "Included", TVariant(FIncluded), section);
    Settings.Add(FCanBeVctr, "CanBeVctr", TVariant(FCanBeVctr), section);
    // FVctr is bound, but its registered value is Vctr(), the effective flag, which also needs
    // CanBeVctr.
    Settings.Add(FVctr, "Vctr", TVariant(Vctr()), section);
    Settings.Add(FWantOutCol, "WantOutCol", TVariant(FWantOutCol), section);
    Settings.Add(FWantOutColName, "WantOutColName", TVariant(FWantOutColName), section);
}

void TModelParam::AddToSettings(TSettings& Settings)
{
    TCustomModelVariable::AddToSettings(Settings);
    const std::string section = "Model variables\\" + ID;
    Settings.Add(GlobalMax, "GlobalMax", TVariant(GlobalMax), section);
    Settings.Add(GlobalMin, "GlobalMin", TVariant(GlobalMin), section);
    Settings.Add(Steps, "Steps", TVariant(Steps), section);
    Settings.Add(Start, "Start", TVariant(Start), section);
    Settings.Add(Stop, "Stop", TVariant(Stop), section);
    Settings.Add(Log, "Log", TVariant(Log), section);
    Settings.Add(Fit, "Fit", TVariant(Fit), section);
}

void TModelVar::SetInCol(TDataColumn* Value)
{
    TCustomModelVariable::SetInCol(Value);
    // A bound column that carries a standard deviation of 0 or more replaces the variable's own
    // one through SetStdDev, which also drops any std dev column.
    if (InAssignment() == mvaColumn && FInCol->StdDev() >= 0) SetStdDev(FInCol->StdDev());
}

void TModelVar::ClearAllColumnAssociations()
{
    TCustomModelVariable::ClearAllColumnAssociations();
    SetStdDevCol(nullptr);
}

double TModelVar::GetMeasValue(std::int32_t Row) const
{
    // A column that left the document must not be read.
    if (!IsDocumentColumn(FInCol)) throw Exception(kAssignmentError);
    return FInCol->GetValueAsUnscaledDouble(Row);
}

bool TModelVar::StdDevColInDocument() const
{
    if (FStdDevCol == nullptr || FDataColumns == nullptr) return false;
    // The cached index is trusted only if it is in range and still holds the same column.
    // Otherwise a full search refreshes it, and a non-positive result means the column has left
    // the document.
    const std::int32_t cached = FStdDevColIndex;
    if (cached > 0 && cached <= FDataColumns->ColCount() && FDataColumns->GetColumnByIndex(cached) == FStdDevCol) return true;
    FStdDevColIndex = FDataColumns->GetColumnIndex(FStdDevCol);
    return FStdDevColIndex > 0;
}

TModelVariableAssignment TModelVar::StdDevAssignment() const
{
    if (FStdDevAssignment == mvaColumn && !StdDevColInDocument()) return mvaNone;
    return FStdDevAssignment;
}

void TModelVar::UnbindStaleColumns()
{
    TCustomModelVariable::UnbindStaleColumns();
    if (FStdDevAssignment == mvaColumn && !StdDevColInDocument()) SetStdDevCol(nullptr);
}

void TModelVar::SetStdDevCol(TDataColumn* Value)
{
    FStdDevCol = Value;
    FStdDevColIndex = 0;
    if (FStdDevCol != nullptr) {
        FStdDevAssignment = mvaColumn;
        FStdDevCol->SetModelingID(ID);
        FStdDevCol->SetModelType(kModelTypeStdDev);
    } else {
        FStdDevAssignment = mvaNone;
    }
}

void TModelVar::SetStdDev(double Value)
{
    // Order matters: SetStdDevCol(nullptr) sets the assignment to mvaNone, so mvaValue is set
    // after it. The value is also written to a bound in column.
    SetStdDevCol(nullptr);
    FStdDev = Value;
    if (InAssignment() == mvaColumn) FInCol->SetStdDev(Value);
    FStdDevAssignment = mvaValue;
}

double TModelVar::GetFitStdDev(std::int32_t Row) const
{
    switch (StdDevAssignment()) {
        case mvaValue:
            return FStdDev;
        case mvaColumn:
            return FStdDevCol->GetValueAsUnscaledDouble(Row);
        default:
            throw Exception("Variable assignment has to be mvaValue or mvaColumn");
    }
}

void TModelVar::SetFitStdDev(std::int32_t Row, double Value)
{
    switch (StdDevAssignment()) {
        case mvaValue:
            FStdDev = Value;
            break;
        case mvaColumn:
            // With a column assignment the value goes into that row of the std dev column, and
            // FStdDev stays unchanged.
            FStdDevCol->SetValueAsUnscaledDouble(Row, Value);
            break;
        default:
            throw Exception(kAssignmentError);
    }
}

}  // namespace kelvix
