/*
 * Carries the shared behaviour of a model form. It holds a parameter table edited as text, keeps
 * settings in the registry and in document streams, binds variables to data columns, collects
 * errors, warnings and hints, and writes calculated values into columns. Edits flow from the table
 * through TableToParameters into the TModelParam objects. They then pass through
 * UpdateInfoStrings, which unbinds stale columns and validates, and return to the table when
 * nothing is in error. On a new document, FindInAndOutCols gathers the columns no variable holds
 * and lets the independent variable, the parameters and then the variables claim them by tag or by
 * name.
 */
#include "model/framework/CustomModel.h"

#include <algorithm>
#include <cctype>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/columns/ValueFormat.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string UpperCase(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Text;
}

bool ValidNumber(const std::string& Text, double& Value) { return TryLenientStrToFloat(Text, Value); }
bool ValidNumber(const std::string& Text)
{
    double value = 0;
    return ValidNumber(Text, value);
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// Erasing shifts later entries down, so a loop that removes entry i must look at i again instead
// of advancing.
void RemoveColumn(TCustomModelForm::TColumnList& Columns, std::size_t Index)
{
    Columns.erase(Columns.begin() + static_cast<std::ptrdiff_t>(Index));
}

}  // namespace

// One hint per table column, in column order; Hint looks them up by column index.
const std::array<const char*, kParamTableColCount> kParamTableHints{
    "Internernal reference name.",
    "User definable name of the parameter. Used when displaying the parameter on other tabs in Modeling Center.",
    "Parameter units. Units are used by Kelvix when trying to estimate suitable in and out columns for variables.",
    "Scale used when displaying the parameter value.",
    "The minimum allowable value for the parameter. Note, this value is displayed using the parameter's scale.",
    "The maximum allowable value for the parameter. Note, this value is displayed using the parameter's scale.",
    "Number format used when displaying the parameter value.",
    "Number of digits used when displaying the parameter value.",
};

const TRegisteredModel* FindRegisteredModel(std::uint16_t StreamBlockID)
{
    // The first model with the block ID is returned, or nullptr when none has it.
    for (const TRegisteredModel& model : kRegisteredModels)
        if (model.StreamBlockID == StreamBlockID) return &model;
    return nullptr;
}

std::string StartValuesError(const TModelParam& Param)
{
    // Only a ranged, log-spaced start needs checking. Start 0.1 with Stop 10 passes, while Start
    // -1 with Stop 10, or any zero, fails.
    if (!Param.UseRange() || !Param.Log) return {};
    // A ratio Stop/Start that is 0, negative or infinite has no real root.
    const bool sameSign = (Param.Start > 0 && Param.Stop > 0) || (Param.Start < 0 && Param.Stop < 0);
    if (sameSign) return {};
    return "Min and Max estimate of " + Quoted(Param.ID) + " must both be above 0 or both below 0 for log spacing";
}

std::string FitGridSizeError(const std::vector<const TModelParam*>& Params, bool Vector)
{
    // Stops multiplying once past the limit: no product can overflow.
    std::int64_t size = 1;
    for (const TModelParam* p : Params) {
        // A parameter without a range adds no factor: Steps of 20, 30 and 10 give 6000 start
        // values.
        if (p->UseRange()) size *= p->Steps;
        if (size > kMaxFitGridSize)
            return std::string("The Steps of the fitted ") + (Vector ? "vector" : "scalar") + " parameters give more than " +
                   std::to_string(kMaxFitGridSize) + " start values to try";
    }
    return {};
}

// ---------------------------------------------------------------------------
// Parameter table

const std::string& TParameterTable::Cell(std::int32_t Col, std::int32_t Row) const
{
    KX_ASSERT(Col >= 0 && Col < kParamTableColCount && Row >= 0 && Row < RowCount(), "Parameter table cell out of range");
    return FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)];
}

void TParameterTable::SetCell(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    KX_ASSERT(Col >= 0 && Col < kParamTableColCount && Row >= 0 && Row < RowCount(), "Parameter table cell out of range");
    FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)] = Text;
}

void TParameterTable::SetRowCount(std::int32_t Count)
{
    // At least one row is kept. assign clears every cell, and row 0 then receives the headers.
    FRows.assign(static_cast<std::size_t>(std::max(Count, 1)), {});
    for (std::int32_t col = 0; col < kParamTableColCount; ++col) SetCell(col, 0, kParamTableHeaders[static_cast<std::size_t>(col)]);
}

bool TParameterTable::HasRedBorder(std::int32_t Col, std::int32_t Row) const
{
    // Row 0 is the header row and never shows an error.
    if (Row < 1 || Row >= RowCount()) return false;
    if (Col == ptcName) return TrimText(Cell(Col, Row)).empty();
    // The numeric columns from ptcScale to ptcGlobalMax are flagged when their text is not a
    // number.
    if (Col >= ptcScale && Col <= ptcGlobalMax) return !ValidNumber(Cell(Col, Row));
    return false;
}

std::string TParameterTable::Hint(std::int32_t Col, std::int32_t Row, bool TextWiderThanColumn) const
{
    // at() throws std::out_of_range for a column outside the table. When the text does not fit its
    // column, the cell text comes first so it can be read whole.
    const std::string hint = kParamTableHints.at(static_cast<std::size_t>(Col));
    return TextWiderThanColumn ? Cell(Col, Row) + "\n" + hint : hint;
}

// ---------------------------------------------------------------------------
// Creation and settings

TCustomModelForm::TCustomModelForm() : FSettings(std::make_unique<TSettings>("Settings")) { FTable.SetRowCount(1); }

TCustomModelForm::~TCustomModelForm() = default;

void TCustomModelForm::Create()
{
    // Defaults come first, so ApplySettings has parameters to apply to.
    CreateDefaultParameters();
    ApplySettings();
}

// Settings are written under the model's own key beneath kModelRegRoot.
void TCustomModelForm::Close() { FSettings->WriteAllToReg(kModelRegRoot + RegName()); }

void TCustomModelForm::ReadAllSettingsFromReg(const std::string& Path)
{
    FSettings->ReadAllFromReg(Path);
    ApplySettings();
}

void TCustomModelForm::SaveToStream(TStream& Stream)
{
    // The block header carries the ID and version that ReadFromStream checks before it reads the
    // settings.
    WriteBlockHeader(StreamBlockID(), kModelBlockVersion, Stream);
    FSettings->WriteSettingsToStream(Stream);
}

void TCustomModelForm::ReadFromStream(TStream& Stream)
{
    ReadBlockVersion(kModelBlockVersion, Stream);
    FSettings->ReadSettingsFromStream(Stream);
    // Applied after reading, so the parameters follow the loaded settings.
    ApplySettings();
}

TModelParam& TCustomModelForm::NewParam(const std::string& AID)
{
    // The form owns every parameter through unique_ptr, and FAllParams holds plain pointers. Those
    // pointers stay valid when FOwnedParams grows, because the parameter objects themselves never
    // move.
    FOwnedParams.push_back(std::make_unique<TModelParam>(FDataColumns));
    TModelParam& param = *FOwnedParams.back();
    param.ID = AID;
    FAllParams.Add(&param);
    return param;
}

TModelVar& TCustomModelForm::NewVar(const std::string& AID)
{
    FOwnedVars.push_back(std::make_unique<TModelVar>(FDataColumns));
    TModelVar& var = *FOwnedVars.back();
    var.ID = AID;
    FAllVars.Add(&var);
    return var;
}

TCustomModelVariable& TCustomModelForm::NewIndepVar(const std::string& AID)
{
    // A second call replaces, and so destroys, the previous independent variable.
    FIndepVar = std::make_unique<TCustomModelVariable>(FDataColumns);
    FIndepVar->ID = AID;
    return *FIndepVar;
}

// ---------------------------------------------------------------------------
// Document

void TCustomModelForm::SetGridData(TGridData* Value)
{
    // Setting the same document again does nothing, so bindings survive repeated calls.
    if (Value == FGridData) return;
    FGridData = Value;
    // This is nullptr when there is no document; every variable then points at no columns.
    FDataColumns = Value != nullptr ? &Value->DataColumns() : nullptr;
    PointVariablesAt(FDataColumns);
    // Also without a new document: nothing may stay bound to the old one.
    UnbindStaleColumns();
    FindInAndOutCols();
}

void TCustomModelForm::PointVariablesAt(TDataColumns* Columns)
{
    // Both the full lists and the active lists are updated, since they are held separately.
    if (FIndepVar) FIndepVar->SetDataColumns(Columns);
    for (TModelParam* p : FAllParams) p->SetDataColumns(Columns);
    for (TModelParam* p : FParams) p->SetDataColumns(Columns);
    for (TModelVar* v : FAllVars) v->SetDataColumns(Columns);
    for (TModelVar* v : FVars) v->SetDataColumns(Columns);
}

void TCustomModelForm::Initialize(TGridData* AGridData)
{
    // FInitialized is set only after the table is filled, so notifications raised during setup are
    // ignored.
    SetGridData(AGridData);
    FillParameterTable();
    FInitialized = true;
}

// ---------------------------------------------------------------------------
// Notifications and validation

void TCustomModelForm::ParameterSettingsChanged()
{
    if (!FInitialized) return;
    // Table text is copied into the parameters before validation reads them.
    TableToParameters();
    UpdateInfoStrings();
    // Texts in error stay in the table, where they show their red border.
    if (FErrors.empty()) FillParameterTable();
    if (OnParameterSettingsChanged) OnParameterSettingsChanged(*this);
}

void TCustomModelForm::VariableSettingsChanged()
{
    if (!FInitialized) return;
    // This hook for derived forms runs before validation.
    VariableSettingsHook();
    UpdateInfoStrings();
    if (OnVariableSettingsChanged) OnVariableSettingsChanged(*this);
}

void TCustomModelForm::UpdateInfoStrings()
{
    // The lists are cleared even before initialisation, so no stale message survives.
    FHints.clear();
    FWarnings.clear();
    FErrors.clear();
    if (!FInitialized) return;
    UnbindStaleColumns();
    Validate();
    FillWarningsAndHints();
}

void TCustomModelForm::Validate()
{
    // Row r of the table shows FParams[r - 1]; rows beyond either count are skipped.
    for (std::int32_t row = 1; row < FTable.RowCount() && row <= FParams.Count(); ++row) {
        const std::string& id = FParams[row - 1]->ID;
        if (TrimText(FTable.Cell(ptcName, row)).empty())
            FErrors.push_back("The name of parameter " + Quoted(id) + " cannot be an empty string");
        if (!ValidNumber(FTable.Cell(ptcScale, row)))
            FErrors.push_back(FTable.Cell(ptcScale, row) + " is not a valid scale for " + Quoted(id));
        if (!ValidNumber(FTable.Cell(ptcGlobalMax, row)))
            FErrors.push_back(FTable.Cell(ptcGlobalMax, row) + " is not a valid global maximum for " + Quoted(id));
        if (!ValidNumber(FTable.Cell(ptcGlobalMin, row)))
            FErrors.push_back(FTable.Cell(ptcGlobalMin, row) + " is not a valid global minimum for " + Quoted(id));
    }
    // A model with no parameters is itself an error.
    if (FParams.Count() == 0) FErrors.push_back("No parameters included in the model");
    std::vector<const TModelParam*> vectorParams;
    std::vector<const TModelParam*> scalarParams;
    // Only fitted parameters are checked for start values and counted into the grids. Vector and
    // scalar parameters form separate grids, and each is checked against kMaxFitGridSize on its
    // own.
    for (const TModelParam* p : FParams) {
        if (!p->Fit) continue;
        const std::string error = StartValuesError(*p);
        if (!error.empty()) FErrors.push_back(error);
        (p->Vctr() ? vectorParams : scalarParams).push_back(p);
    }
    for (const bool vector : {true, false}) {
        const std::string error = FitGridSizeError(vector ? vectorParams : scalarParams, vector);
        if (!error.empty()) FErrors.push_back(error);
    }
}

TModelVarStatus TCustomModelForm::ParameterStatus(TCustomModelVariable& /*Variable*/, std::string& InfoStr)
{
    // The base form reports every parameter as OK with no message.
    InfoStr.clear();
    return mvsOK;
}

// ---------------------------------------------------------------------------
// Parameter table

void TCustomModelForm::FillParameterTable()
{
    // One header row plus one row per parameter; all earlier text is replaced.
    FTable.SetRowCount(FParams.Count() + 1);
    for (std::int32_t i = 0; i < FParams.Count(); ++i) {
        TModelParam& p = *FParams[i];
        const std::int32_t row = i + 1;
        FTable.SetCell(ptcID, row, p.ID);
        FTable.SetCell(ptcName, row, p.name());
        FTable.SetCell(ptcUnit, row, p.Units);
        FTable.SetCell(ptcScale, row, p.DoubleToFormatedStr(p.Scale));
        // Limits are stored unscaled and shown divided by Scale: a GlobalMax of 0.002 with Scale
        // 0.001 shows as 2.
        FTable.SetCell(ptcGlobalMin, row, p.DoubleToFormatedStr(p.GlobalMin / p.Scale));
        FTable.SetCell(ptcGlobalMax, row, p.DoubleToFormatedStr(p.GlobalMax / p.Scale));
        FTable.SetCell(ptcFormat, row, ValueFormatToString(p.ValueFormat));
        FTable.SetCell(ptcDigits, row, std::to_string(p.Digits));
    }
}

bool TCustomModelForm::EditParameterCell(std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    // The header row, the ID column and cells outside the table or past the last parameter are
    // refused.
    if (Row < 1 || Row >= FTable.RowCount() || Row > FParams.Count() || Col <= ptcID || Col >= kParamTableColCount)
        return false;
    if (Col == ptcScale) {
        double scale = 0;
        // A zero scale is refused because the limits are divided by it for display.
        if (!ValidNumber(Text, scale) || scale == 0) return false;
        // The scale goes straight to the parameter and the table is refilled. The limits, kept
        // unscaled, then show in the new scale: a GlobalMax of 2 at Scale 1 shows as 2000 at Scale
        // 0.001. Refilling rewrites every row, so text not yet copied into a parameter is
        // replaced.
        FParams[Row - 1]->Scale = scale;
        FillParameterTable();
    } else {
        // Other columns keep the text as typed, and ParameterSettingsChanged parses it.
        FTable.SetCell(Col, Row, Text);
    }
    ParameterSettingsChanged();
    return true;
}

void TCustomModelForm::TableToParameters()
{
    for (std::int32_t row = 1; row < FTable.RowCount() && row <= FParams.Count(); ++row) {
        TModelParam& p = *FParams[row - 1];
        const std::string name = TrimText(FTable.Cell(ptcName, row));
        if (name > " ") p.Setname(name);
        p.Units = FTable.Cell(ptcUnit, row);
        std::int32_t digits = 0;
        // Text that does not parse leaves the previous value in place.
        if (TryStrToInt(FTable.Cell(ptcDigits, row), digits)) p.Digits = digits;
        const std::string& format = FTable.Cell(ptcFormat, row);
        // Any format text other than these four throws.
        if (format == "Fixed")
            p.ValueFormat = TValueFormat::vfFixed;
        else if (format == "General")
            p.ValueFormat = TValueFormat::vfGeneral;
        else if (format == "Exponent")
            p.ValueFormat = TValueFormat::vfExponent;
        else if (format == "String")
            p.ValueFormat = TValueFormat::vfString;
        else
            throw Exception("Undefined value format");
        double value = 0;
        // Scale is read first, so the limits below are multiplied by the new scale: 2 at Scale
        // 0.001 stores 0.002.
        if (ValidNumber(FTable.Cell(ptcScale, row), value) && value != 0) p.Scale = value;
        if (ValidNumber(FTable.Cell(ptcGlobalMax, row), value)) p.GlobalMax = p.Scale * value;
        if (ValidNumber(FTable.Cell(ptcGlobalMin, row), value)) p.GlobalMin = p.Scale * value;
    }
}

const TModelParamList& TCustomModelForm::FitParams()
{
    // The list is rebuilt on every call from the Fit flags, so the returned list changes with the
    // next call.
    FFitParams.Clear();
    for (TModelParam* p : FParams)
        if (p->Fit) FFitParams.Add(p);
    return FFitParams;
}

const TModelParamList& TCustomModelForm::FixedParams()
{
    FFixedParams.Clear();
    for (TModelParam* p : FParams)
        if (!p->Fit) FFixedParams.Add(p);
    return FFixedParams;
}

// ---------------------------------------------------------------------------
// Column search

bool TCustomModelForm::ColumnMatchesIndepVar(const std::string& ColumnName)
{
    return FIndepVar && ColumnMatchesVariable(ColumnName, *FIndepVar);
}

bool TCustomModelForm::ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable)
{
    // A case-insensitive substring test: a variable named Temp matches the column temp_fit. An
    // empty name matches every column.
    return UpperCase(ColumnName).find(UpperCase(Variable.name())) != std::string::npos;
}

void TCustomModelForm::GetUnassignedColumns(TColumnList& UnassignedColumns, bool IncludeIndepVar)
{
    UnassignedColumns.clear();
    if (FDataColumns == nullptr) return;
    auto boundTo = [](const TCustomModelVariable& v, const TDataColumn* c) {
        return (v.InAssignment() == mvaColumn && v.InCol() == c) || (v.OutAssignment() == mvaColumn && v.OutCol() == c);
    };
    // Columns are numbered from 1.
    for (std::int32_t i = 1; i <= FDataColumns->ColCount(); ++i) {
        TDataColumn* c = FDataColumns->GetColumnByIndex(i);
        // A column counts as taken when any parameter or variable binds it as in or out, when a
        // variable binds it as standard deviation, or, when asked, when the independent variable
        // reads from it.
        bool assigned = IncludeIndepVar && FIndepVar && FIndepVar->InCol() == c;
        for (const TModelParam* p : FParams) assigned = assigned || boundTo(*p, c);
        for (const TModelVar* v : FVars)
            assigned = assigned || boundTo(*v, c) || (v->StdDevAssignment() == mvaColumn && v->StdDevCol() == c);
        if (!assigned) UnassignedColumns.emplace_back(c->Name(), c);
    }
}

void TCustomModelForm::FindIndepVarInCol(TColumnList& Columns)
{
    if (!FIndepVar) return;
    TCustomModelVariable& v = *FIndepVar;
    // A binding to a column that has left the document is dropped so a new one can be found.
    if (v.InCol() != nullptr && !v.IsDocumentColumn(v.InCol())) v.SetInCol(nullptr);
    for (std::size_t i = 0; i < Columns.size() && v.InCol() == nullptr; ++i) {
        TDataColumn* c = Columns[i].second;
        // The first column tagged with the variable's ID as input, or whose name contains the
        // variable's name, is taken. It is removed from the list, and the loop then ends because
        // InCol is set.
        if ((c->ModelingID() == v.ID && c->ModelType() == kModelTypeIn) || ColumnMatchesIndepVar(Columns[i].first)) {
            v.SetInCol(c);
            RemoveColumn(Columns, i);
        }
    }
}

void TCustomModelForm::FindInAndOutColsOf(TCustomModelVariable& Variable, TColumnList& Columns)
{
    // An excluded variable holds no columns.
    if (!Variable.Included()) {
        Variable.SetInCol(nullptr);
        Variable.SetOutCol(nullptr);
        return;
    }
    if (Variable.InCol() != nullptr && !Variable.IsDocumentColumn(Variable.InCol())) Variable.SetInCol(nullptr);
    if (Variable.OutCol() != nullptr && !Variable.IsDocumentColumn(Variable.OutCol())) Variable.SetOutCol(nullptr);
    // A previous binding whose column is still unassigned is taken back before any search.
    auto restore = [&Columns](TDataColumn* Previous, auto Bind) {
        for (std::size_t i = 0; Previous != nullptr && i < Columns.size(); ++i)
            if (Columns[i].second == Previous) {
                Bind(Previous);
                RemoveColumn(Columns, i);
                return;
            }
    };
    if (Variable.InCol() == nullptr) restore(Variable.PreviousInCol(), [&](TDataColumn* c) { Variable.SetInCol(c); });
    if (Variable.OutCol() == nullptr) restore(Variable.PreviousOutCol(), [&](TDataColumn* c) { Variable.SetOutCol(c); });

    std::size_t i = 0;
    while (i < Columns.size() && (Variable.InCol() == nullptr || Variable.OutCol() == nullptr)) {
        TDataColumn* c = Columns[i].second;
        // Tagged columns are checked before name matches. A tagged column is consumed only when
        // its slot is empty.
        if (c->ModelingID() == Variable.ID) {
            if (c->ModelType() == kModelTypeIn && Variable.InCol() == nullptr) {
                Variable.SetInCol(c);
                RemoveColumn(Columns, i);
                continue;
            }
            if (c->ModelType() == kModelTypeOut && Variable.OutCol() == nullptr) {
                Variable.SetOutCol(c);
                RemoveColumn(Columns, i);
                continue;
            }
        }
        if (ColumnMatchesVariable(Columns[i].first, Variable)) {
            // A name-matched column whose name contains FIT becomes the output, and any other
            // becomes the input. The column is removed from the list even when its slot is already
            // filled.
            if (UpperCase(Columns[i].first).find("FIT") != std::string::npos) {
                if (Variable.OutCol() == nullptr) Variable.SetOutCol(c);
            } else if (Variable.InCol() == nullptr) {
                Variable.SetInCol(c);
            }
            RemoveColumn(Columns, i);
            continue;
        }
        // Advance only when nothing was removed at i.
        ++i;
    }
}

void TCustomModelForm::FindStdDevCol(TModelVar& Var, TColumnList& Columns)
{
    // A scalar standard deviation is kept; only a column binding is checked.
    if (Var.StdDevCol() != nullptr && (!Var.Included() || Var.StdDevAssignment() != mvaColumn)) Var.SetStdDevCol(nullptr);
    if (!Var.Included() || Var.StdDevAssignment() == mvaColumn) return;
    // The first column tagged as this variable's standard deviation, or named with STDDEV and the
    // variable's name, wins.
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        TDataColumn* c = Columns[i].second;
        const bool tagged = c->ModelType() == kModelTypeStdDev && c->ModelingID() == Var.ID;
        if (tagged || (UpperCase(Columns[i].first).find("STDDEV") != std::string::npos &&
                       ColumnMatchesVariable(Columns[i].first, Var))) {
            Var.SetStdDevCol(c);
            RemoveColumn(Columns, i);
            return;
        }
    }
}

void TCustomModelForm::UnbindStaleColumns()
{
    if (FIndepVar) FIndepVar->UnbindStaleColumns();
    for (TModelParam* p : FAllParams) p->UnbindStaleColumns();
    for (TModelParam* p : FParams) p->UnbindStaleColumns();
    for (TModelVar* v : FAllVars) v->UnbindStaleColumns();
    for (TModelVar* v : FVars) v->UnbindStaleColumns();
    // An index of 0 is taken to mean the column has left the document.
    if (FVectorChiSqrColumn != nullptr && (FDataColumns == nullptr || FDataColumns->GetColumnIndex(FVectorChiSqrColumn) == 0))
        FVectorChiSqrColumn = nullptr;
}

void TCustomModelForm::FindInAndOutCols()
{
    if (FDataColumns == nullptr) return;
    // Stale bindings are dropped first so their columns count as free.
    UnbindStaleColumns();
    TColumnList columns;
    GetUnassignedColumns(columns, true);
    // The independent variable chooses first, then the parameters, then the variables, so earlier
    // ones win a shared column.
    FindIndepVarInCol(columns);
    for (TModelParam* p : FParams) FindInAndOutColsOf(*p, columns);
    for (TModelVar* v : FVars) {
        // The standard deviation column is claimed before the in and out search, so a name such as
        // X_STDDEV is not taken as the input of X.
        FindStdDevCol(*v, columns);
        FindInAndOutColsOf(*v, columns);
    }
    FindChiSqrCol();
}

// ---------------------------------------------------------------------------
// Results into columns

void TCustomModelForm::SetCalcVarValuesToColumns(std::int32_t Row)
{
    for (TModelVar* v : FVars)
        if (v->OutAssignment() == mvaColumn) v->OutCol()->SetValueAsUnscaledDouble(Row, v->CalcValue());
}

void TCustomModelForm::SetCalcParamValuesToColumns(std::int32_t Row)
{
    for (TModelParam* p : FParams)
        if (p->OutAssignment() == mvaColumn) p->OutCol()->SetValueAsUnscaledDouble(Row, p->InValue);
}

bool TCustomModelForm::StoreVectorChiSqr() const
{
    // The chi-square per vector is stored only when it is asked for and some parameter writes its
    // results to a column.
    if (!FStoreVectorChiSqr) return false;
    for (const TModelParam* p : FParams)
        if (p->OutAssignment() == mvaColumn) return true;
    return false;
}

void TCustomModelForm::SetStoreVectorChiSqr(bool Value)
{
    FStoreVectorChiSqr = Value;
    // Turning storage off also forgets the column.
    if (!Value) FVectorChiSqrColumn = nullptr;
}

void TCustomModelForm::SetChiSqrToColumn(std::int32_t Row, double Value)
{
    // HasChiSqrCol may search the document for the column.
    if (StoreVectorChiSqr() && HasChiSqrCol()) FVectorChiSqrColumn->SetValueAsUnscaledDouble(Row, Value);
}

void TCustomModelForm::FindChiSqrCol()
{
    FVectorChiSqrColumn = nullptr;
    if (FDataColumns == nullptr) return;
    for (std::int32_t i = 1; i <= FDataColumns->ColCount(); ++i) {
        TDataColumn* c = FDataColumns->GetColumnByIndex(i);
        // The first column tagged with kChiSqrID is used.
        if (c->ModelingID() == kChiSqrID) {
            FVectorChiSqrColumn = c;
            return;
        }
    }
}

bool TCustomModelForm::HasChiSqrCol()
{
    // A column that left the document is searched for again.
    if (FVectorChiSqrColumn == nullptr || FDataColumns == nullptr ||
        FDataColumns->GetColumnIndex(FVectorChiSqrColumn) == 0)
        FindChiSqrCol();
    return FVectorChiSqrColumn != nullptr;
}

void TCustomModelForm::CreateChiSqrCol()
{
    if (FDataColumns == nullptr) return;
    // The new column is the last one, so it is fetched by ColCount after being added. Its name and
    // tag let FindChiSqrCol find it again later.
    FDataColumns->AddColumn();
    TDataColumn* c = FDataColumns->GetColumnByIndex(FDataColumns->ColCount());
    c->SetName(kChiSqrID);
    c->SetModelingID(kChiSqrID);
    c->SetModelType(kModelTypeOut);
    FVectorChiSqrColumn = c;
}

}  // namespace kelvix
