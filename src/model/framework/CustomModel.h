#pragma once
// The headless base of every model: owns the model's variables and
// parameters, keeps the parameter table as texts, validates it, finds the
// document columns of each variable, and saves its settings to the per-user
// store and to streams. A window only presents it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/Settings.h"
#include "model/variables/ModelVariables.h"

namespace kelvix {

class TDataColumn;
class TDataColumns;
class TGridData;
class TStream;

// The identities of the registered models.
struct TRegisteredModel {
    const char* ClassName;
    const char* UniqueName;
    std::uint16_t StreamBlockID;
    const char* RegName;
};
inline constexpr std::array<TRegisteredModel, 4> kRegisteredModels{{
    {"TViscoModelForm", "Viscoelastic models for f and D", 1000, "ViscoModelForm"},
    {"TViscoModelExForm", "Extended viscoelastic models for f and D", 1001, "ViscoModelExForm"},
    {"TfrmKineticModels", "Kinetic models", 1010, "frmKineticModels"},
    {"TfrmUserModel", "User model", 1020, "frmUserModel"},
}};
// Null when no registered model has the block id.
const TRegisteredModel* FindRegisteredModel(std::uint16_t StreamBlockID);

// Root of the per-user keys of the models.
inline constexpr char kModelRegRoot[] = "\\Software\\Kardal\\Kelvix\\";
inline constexpr char kChiSqrID[] = "ChiSqr";
inline constexpr std::uint16_t kModelBlockVersion = 1;

// The most start-value combinations a fit may try for one row (vector
// parameters) or for the scalar parameters: each is evaluated and its
// chi-square kept.
inline constexpr std::int64_t kMaxFitGridSize = 10'000'000;

// Why the start values of a fitted parameter cannot be built (log spacing
// across or from 0); empty when they can.
std::string StartValuesError(const TModelParam& Param);
// Why the start-value grid of these fitted parameters (the vector ones, or
// the scalar ones) is too large; empty when it is not.
std::string FitGridSizeError(const std::vector<const TModelParam*>& Params, bool Vector);

// Columns of the parameter table.
enum TParamTableCol : std::int32_t {
    ptcID = 0,
    ptcName = 1,
    ptcUnit = 2,
    ptcScale = 3,
    ptcGlobalMin = 4,
    ptcGlobalMax = 5,
    ptcFormat = 6,
    ptcDigits = 7
};
inline constexpr std::int32_t kParamTableColCount = 8;
inline constexpr std::int32_t kParamTableMaxHeight = 182;  // pixels; it scrolls beyond
inline constexpr std::array<const char*, kParamTableColCount> kParamTableHeaders{
    "ID", "Name", "Unit", "Scale", "Global min.", "Global max", "Format", "Digits"};
inline constexpr std::array<const char*, 3> kParamTableFormatChoices{"Exponent", "Fixed", "General"};
inline constexpr std::array<const char*, 10> kParamTableDigitChoices{"0", "1", "2", "3", "4",
                                                                     "5", "6", "7", "8", "9"};
extern const std::array<const char*, kParamTableColCount> kParamTableHints;

// The parameter table as texts: row 0 holds the headers, row i the
// parameter i - 1 of the included list.
class TParameterTable {
public:
    std::int32_t RowCount() const { return static_cast<std::int32_t>(FRows.size()); }
    const std::string& Cell(std::int32_t Col, std::int32_t Row) const;
    void SetCell(std::int32_t Col, std::int32_t Row, const std::string& Text);
    void SetRowCount(std::int32_t Count);
    // Fixed cells: the header row and the ID column.
    static bool IsFixedCell(std::int32_t Col, std::int32_t Row) { return Col == ptcID || Row == 0; }
    // A parameter row with an empty trimmed name, or a scale or bound that
    // is no number.
    bool HasRedBorder(std::int32_t Col, std::int32_t Row) const;
    // The hint of the cell; a text wider than its column comes first.
    std::string Hint(std::int32_t Col, std::int32_t Row, bool TextWiderThanColumn) const;

private:
    std::vector<std::array<std::string, kParamTableColCount>> FRows;
};

class TCustomModelForm {
public:
    using TNotifyEvent = std::function<void(TCustomModelForm& Sender)>;
    // (column name, column)
    using TColumnList = std::vector<std::pair<std::string, TDataColumn*>>;

    TCustomModelForm();
    virtual ~TCustomModelForm();
    TCustomModelForm(const TCustomModelForm&) = delete;
    TCustomModelForm& operator=(const TCustomModelForm&) = delete;

    // The creation steps that need the model's own operations:
    // CreateDefaultParameters, then ApplySettings. Called once by whoever
    // creates a model, right after construction.
    void Create();
    // Writes the settings to the model's key; the owner calls it before
    // freeing the model (its registry name is gone in the destructor).
    void Close();

    // 1. Reads the parameter table back into the parameters.
    virtual void TableToParameters();
    // 2. Applies the settings store and rebuilds the model.
    virtual void ApplySettings() = 0;
    // 3. Rebuilds Params/Vars from the model's options.
    virtual void RebuildIncludedLists() = 0;
    // 4.
    virtual void ParameterSettingsChanged();
    // 5.
    virtual void VariableSettingsHook() {}
    // 6. Fills Errors.
    virtual void Validate();
    // 7. Fills Warnings and Hints.
    virtual void FillWarningsAndHints() {}
    // 8.
    virtual void VariableSettingsChanged();
    // 9.
    virtual void SetGridData(TGridData* Value);
    // 10, 11: the upper-cased column name contains the variable's
    // upper-cased display name.
    virtual bool ColumnMatchesIndepVar(const std::string& ColumnName);
    virtual bool ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable);
    // 12, 13: bound columns are taken out of the list.
    virtual void FindIndepVarInCol(TColumnList& Columns);
    virtual void FindInAndOutColsOf(TCustomModelVariable& Variable, TColumnList& Columns);
    // 14-16.
    virtual std::string RegName() const = 0;
    virtual std::string UniqueName() const = 0;
    virtual std::uint16_t StreamBlockID() const = 0;
    // 17, 18.
    virtual double GetChiSqr(std::int32_t Row) = 0;
    virtual void CalculateTheoreticalVarValues(std::int32_t Row) = 0;
    // 19, 20.
    virtual void SetCalcVarValuesToColumns(std::int32_t Row);
    virtual void SetChiSqrToColumn(std::int32_t Row, double Value);
    // 21.
    virtual void Initialize(TGridData* AGridData);
    // 22.
    virtual void UpdateInfoStrings();
    // 23, 24. The caller of ReadFromStream has read the block id.
    virtual void SaveToStream(TStream& Stream);
    virtual void ReadFromStream(TStream& Stream);
    // 25.
    virtual TModelVarStatus ParameterStatus(TCustomModelVariable& Variable, std::string& InfoStr);
    // 26, 27.
    virtual void UpdateModel() {}
    virtual void InitializeForFit() {}
    // 28.
    virtual void CreateDefaultParameters() = 0;
    // 29.
    virtual void ReadAllSettingsFromReg(const std::string& Path);

    void GetUnassignedColumns(TColumnList& UnassignedColumns, bool IncludeIndepVar);
    // Forgets the columns of every variable and parameter, and the chi-square
    // column, that left the document (deleted, undone, read anew). The
    // document does not tell the model, so this runs before each column
    // search, each validation and each fit.
    void UnbindStaleColumns();
    void FindInAndOutCols();
    void FindChiSqrCol();
    void SetCalcParamValuesToColumns(std::int32_t Row);
    bool HasChiSqrCol();
    void CreateChiSqrCol();
    std::int32_t InclIndepVarCount() const { return FVars.Count(); }
    std::int32_t InclParamsToFitCount() const { return FFitParams.Count(); }
    // Rebuilt on each call.
    const TModelParamList& FitParams();
    const TModelParamList& FixedParams();

    // Parameter table.
    const TParameterTable& ParameterTable() const { return FTable; }
    void FillParameterTable();
    // A finished edit of a cell (text, or a drop-down choice). Returns false
    // when the edit was refused and the cell keeps its text.
    bool EditParameterCell(std::int32_t Col, std::int32_t Row, const std::string& Text);

    TGridData* GridData() const { return FGridData; }
    TDataColumns* DataColumns() const { return FDataColumns; }
    const TModelVarList& Vars() const { return FVars; }
    const TModelVarList& AllVars() const { return FAllVars; }
    const TModelParamList& Params() const { return FParams; }
    const TModelParamList& AllParams() const { return FAllParams; }
    TCustomModelVariable* IndepVar() const { return FIndepVar.get(); }
    const std::vector<std::string>& Hints() const { return FHints; }
    const std::vector<std::string>& Warnings() const { return FWarnings; }
    const std::vector<std::string>& Errors() const { return FErrors; }
    TSettings& Settings() { return *FSettings; }
    bool Initialized() const { return FInitialized; }
    bool StoreVectorChiSqr() const;
    void SetStoreVectorChiSqr(bool Value);
    TDataColumn* VectorChiSqrColumn() const { return FVectorChiSqrColumn; }
    // Window kind tag of model windows.
    static constexpr std::int32_t Tag() { return 6; }

    TNotifyEvent OnParameterSettingsChanged;
    TNotifyEvent OnVariableSettingsChanged;
    TNotifyEvent OnIndepVarSettingsChanged;

protected:
    // Creation helpers of CreateDefaultParameters: the model owns what they
    // return, and the item is known in AllParams/AllVars.
    TModelParam& NewParam(const std::string& AID);
    TModelVar& NewVar(const std::string& AID);
    TCustomModelVariable& NewIndepVar(const std::string& AID);

    bool FInitialized = false;
    bool FStoreVectorChiSqr = false;
    TDataColumn* FVectorChiSqrColumn = nullptr;
    std::unique_ptr<TSettings> FSettings;
    TGridData* FGridData = nullptr;
    TDataColumns* FDataColumns = nullptr;
    std::vector<std::string> FHints;
    std::vector<std::string> FWarnings;
    std::vector<std::string> FErrors;
    TModelVarList FVars;
    TModelVarList FAllVars;
    TModelParamList FParams;
    TModelParamList FAllParams;
    TModelParamList FFitParams;
    TModelParamList FFixedParams;
    TParameterTable FTable;

private:
    void PointVariablesAt(TDataColumns* Columns);
    void FindStdDevCol(TModelVar& Var, TColumnList& Columns);

    std::unique_ptr<TCustomModelVariable> FIndepVar;
    std::vector<std::unique_ptr<TModelParam>> FOwnedParams;
    std::vector<std::unique_ptr<TModelVar>> FOwnedVars;
};

}  // namespace kelvix
