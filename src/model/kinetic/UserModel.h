#pragma once
// The user model: Y(X) given as a formula with the parameters P0 to P9,
// evaluated by the expression parser. A window only presents it.

#include <cstdint>
#include <string>

#include "calc/parser/KParser.h"
#include "model/framework/CustomModel.h"

namespace kelvix {

inline constexpr char kDefaultUserEquation[] = "P1 * Exp( -Sqr(X / P0))";
inline constexpr std::int32_t kUserModelParamCount = 10;

class TfrmUserModel : public TCustomModelForm {
public:
    std::string RegName() const override { return "frmUserModel"; }
    std::string UniqueName() const override { return "User model"; }
    std::uint16_t StreamBlockID() const override { return 1020; }

    void CreateDefaultParameters() override;
    void ApplySettings() override;
    // Every parameter whose ID occurs in the upper-cased formula.
    void RebuildIncludedLists() override;
    // Also parses the formula.
    void TableToParameters() override;
    void Validate() override;
    void Initialize(TGridData* AGridData) override;
    double GetChiSqr(std::int32_t Row) override;
    void CalculateTheoreticalVarValues(std::int32_t Row) override;

    // The formula (the first line of the equation box). Setting it is a
    // parameter-settings change followed by a variable-settings change.
    const std::string& Equation() const { return FEquation; }
    void SetEquation(const std::string& Value);

    bool ValidFormulaExpression() const { return FValidFormulaExpression; }
    // The parser's text for the last formula that did not parse.
    const std::string& ParserErrorMsg() const { return FParserErrorMsg; }

    // Y at the row for the current parameter values; raises "Invalid
    // formula" when the formula does not parse.
    double ModelValue(std::int32_t Row);

    TModelParam& Param(std::int32_t Index) const { return *AllParams()[Index]; }
    TModelVar& Y() const { return *AllVars()[0]; }

private:
    void ParseFormula();

    std::string FEquation = kDefaultUserEquation;
    TKParser FParser;
    // The parser's "X": the independent variable's value at the row.
    double FX = 0;
    bool FValidFormulaExpression = false;
    std::string FParserErrorMsg;
};

}  // namespace kelvix
