#pragma once
// Model variables: the quantities a model reads, predicts or fits, each bound
// to columns of the modelled document and registered in the model's settings.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Types.h"

namespace kelvix {

class TDataColumn;
class TDataColumns;
class TSettings;

enum TModelVariableAssignment : std::int32_t { mvaNone = 0, mvaValue = 1, mvaColumn = 2 };
enum TModelVarStatus : std::int32_t { mvsOK, mvsWarning, mvsError };
enum TModelAxis : std::int32_t { aLeftAxis, aRightAxis, aBothVertAxis };
enum class TModelSide { msIn, msOut };

// Model types written into a bound column.
inline constexpr std::int32_t kModelTypeIn = 1;
inline constexpr std::int32_t kModelTypeOut = 2;
inline constexpr std::int32_t kModelTypeStdDev = 3;

class TCustomModelVariable {
public:
    explicit TCustomModelVariable(TDataColumns* ADataColumns);
    virtual ~TCustomModelVariable() = default;
    TCustomModelVariable(const TCustomModelVariable&) = delete;
    TCustomModelVariable& operator=(const TCustomModelVariable&) = delete;

    // Falls back to the ID for good when the name is blank.
    const std::string& name();
    void Setname(const std::string& Value) { FName = Value; }

    bool Vctr() const { return FVctr && FCanBeVctr; }
    void SetVctr(bool Value);
    bool CanBeVctr() const { return FCanBeVctr; }
    void SetCanBeVctr(bool Value);
    bool Included() const { return FIncluded; }
    void SetIncluded(bool Value);

    TModelVariableAssignment InAssignment() const;
    TModelVariableAssignment OutAssignment() const;

    TDataColumn* InCol() const { return FInCol; }
    virtual void SetInCol(TDataColumn* Value);
    TDataColumn* OutCol() const { return FOutCol; }
    void SetOutCol(TDataColumn* Value);
    TDataColumn* PreviousInCol() const { return FPreviousInCol; }
    TDataColumn* PreviousOutCol() const { return FPreviousOutCol; }

    TDataColumns* DataColumns() const { return FDataColumns; }
    void SetDataColumns(TDataColumns* Value) { FDataColumns = Value; }
    TModelAxis YAxis() const { return FYAxis; }
    void SetYAxis(TModelAxis Value) { FYAxis = Value; }
    bool WantOutCol() const { return FWantOutCol; }
    void SetWantOutCol(bool Value) { FWantOutCol = Value; }
    const std::string& WantOutColName() const { return FWantOutColName; }
    void SetWantOutColName(const std::string& Value) { FWantOutColName = Value; }
    void SetPlotAxisName(const std::string& Value) { FPlotAxisName = Value; }

    void SetInValueAndAssignment(double Value);
    virtual void ClearAllColumnAssociations();
    double GetMeasValue(std::int32_t Row) const;
    std::string DoubleToFormatedStr(double Value) const;
    std::string PlotAxisName() const;
    void GetScaleAndUnits(TModelSide Side, double& AScale, std::string& AUnits) const;
    // The scale values are shown in (1 where the scale is 0).
    double DisplayScale(TModelSide Side) const;
    std::string GetCaption(TModelSide Side) const;
    virtual void AddToSettings(TSettings& Settings);

    // Whether the column belongs to the bound column set.
    bool IsDocumentColumn(const TDataColumn* Column) const;
    // Forgets every column (bound or previous) that is no longer in the
    // document: it may have been freed, so only its address may be compared.
    virtual void UnbindStaleColumns();

    std::string ID;
    double InValue = 0;
    std::string Units;
    double Scale = 1.0;
    TValueFormat ValueFormat = TValueFormat::vfGeneral;
    std::int32_t Digits = 5;

protected:
    std::string FName;
    bool FVctr = false;
    bool FCanBeVctr = false;
    bool FIncluded = false;
    TDataColumn* FOutCol = nullptr;
    TModelAxis FYAxis = aLeftAxis;
    TDataColumns* FDataColumns = nullptr;
    TDataColumn* FInCol = nullptr;
    std::string FPlotAxisName;
    TDataColumn* FPreviousInCol = nullptr;
    TDataColumn* FPreviousOutCol = nullptr;
    bool FWantOutCol = false;
    std::string FWantOutColName;
};

class TModelParam : public TCustomModelVariable {
public:
    using TCustomModelVariable::TCustomModelVariable;

    bool UseRange() const { return Steps > 1 && Fit; }
    std::string ScaleAsStr() const { return DoubleToFormatedStr(Scale); }
    void AddToSettings(TSettings& Settings) override;

    double GlobalMax = 0;
    double GlobalMin = 0;
    bool Fit = false;
    std::int32_t Steps = 10;
    double Start = 0;
    double Stop = 0;
    bool Log = true;
    double LastGoodFitValue = 0;
};

class TModelVar : public TCustomModelVariable {
public:
    using TCustomModelVariable::TCustomModelVariable;

    void SetInCol(TDataColumn* Value) override;
    void ClearAllColumnAssociations() override;
    // Always the in-column's unscaled value.
    double GetMeasValue(std::int32_t Row) const;

    double CalcValue() const { return FCalcValue; }
    void SetCalcValue(double Value) { FCalcValue = Value; }
    double StdDev() const { return FStdDev; }
    void SetStdDev(double Value);
    TDataColumn* StdDevCol() const { return FStdDevCol; }
    void SetStdDevCol(TDataColumn* Value);
    // mvaNone for a column that left the document, as for the in and out
    // assignments.
    TModelVariableAssignment StdDevAssignment() const;
    void UnbindStaleColumns() override;

    double GetFitStdDev(std::int32_t Row) const;
    void SetFitStdDev(std::int32_t Row, double Value);

private:
    // Read once per row in every chi-square evaluation: the column's index
    // at the last look-up saves searching the column set each time.
    bool StdDevColInDocument() const;

    double FCalcValue = 0;
    double FStdDev = -1.0;
    TDataColumn* FStdDevCol = nullptr;
    TModelVariableAssignment FStdDevAssignment = mvaNone;
    mutable std::int32_t FStdDevColIndex = 0;
};

// Ordered lists of variables. They never own their items: a model keeps
// every variable it creates in its own storage.
template <class T>
class TModelVariableList {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    T* Items(std::int32_t Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    T* operator[](std::int32_t Index) const { return Items(Index); }
    void Add(T* Item) { FItems.push_back(Item); }
    void Clear() { FItems.clear(); }
    bool Contains(const T* Item) const
    {
        for (const T* i : FItems)
            if (i == Item) return true;
        return false;
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<T*> FItems;
};

using TModelVarList = TModelVariableList<TModelVar>;
using TModelParamList = TModelVariableList<TModelParam>;

}  // namespace kelvix
