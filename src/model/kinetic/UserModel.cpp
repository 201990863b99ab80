/*
 * Builds the user model from ten parameters P0 to P9, an independent X and a measured Y. Each
 * parameter's InValue and the field FX are registered with the parser by address, so a parsed
 * formula reads whatever the fit last wrote into them. SetEquation keeps the formula text, the
 * parse result and the list of included parameters in step, in that order. ModelValue stores the
 * row's X into FX before asking the parser for a value, and GetChiSqr and
 * CalculateTheoreticalVarValues are both built on it.
 */
#include "model/kinetic/UserModel.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "core/base/Errors.h"
#include "core/settings/Settings.h"

namespace kelvix {

namespace {

std::string UpperCase(std::string Text)
{
    // Each char is cast to unsigned char so that toupper never receives a negative value, which
    // would be undefined for bytes above 127.
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Text;
}

std::string FirstLine(const std::string& Text)
{
    // With no newline, find returns npos and substr keeps the whole text. A trailing CR is dropped
    // as well, so "P1*X\r\nmore" becomes "P1*X".
    std::string line = Text.substr(0, Text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void TfrmUserModel::CreateDefaultParameters()
{
    TCustomModelVariable& x = NewIndepVar("X");
    x.Setname("X");
    x.SetCanBeVctr(true);
    x.SetVctr(true);
    x.SetIncluded(true);
    x.AddToSettings(Settings());

    TModelVar& y = NewVar("Y");
    y.Setname("Y");
    y.SetCanBeVctr(true);
    y.SetVctr(true);
    y.SetIncluded(true);
    y.SetStdDev(1.0);
    y.AddToSettings(Settings());

    // The parser reads X through this pointer; ModelValue writes FX for each row just before it
    // evaluates.
    FParser.AddVarPointer("X", &FX);
    for (std::int32_t i = 0; i < kUserModelParamCount; ++i) {
        TModelParam& p = NewParam("P" + std::to_string(i));
        p.Setname(p.ID);
        p.SetCanBeVctr(true);
        p.GlobalMin = -1e30;
        p.GlobalMax = 1e30;
        p.Start = 1;
        p.Stop = 100;
        p.InValue = 0;
        p.AddToSettings(Settings());
        // The fit writes InValue; the formula reads it there.
        FParser.AddVarPointer(p.ID, &p.InValue);
    }
    // FEquation is bound to the "Equation" setting and starts as kDefaultUserEquation.
    Settings().Add(FEquation, "Equation", TVariant(std::string(kDefaultUserEquation)), "Model selection");
}

void TfrmUserModel::ApplySettings()
{
    RebuildIncludedLists();
    FillParameterTable();
    ParseFormula();
    UpdateInfoStrings();
}

void TfrmUserModel::RebuildIncludedLists()
{
    // Inclusion is a case-blind substring test on the formula text. The default "P1 * Exp( -Sqr(X
    // / P0))" includes P0 and P1 and leaves P2 to P9 out.
    const std::string formula = UpperCase(FEquation);
    FParams.Clear();
    FVars.Clear();
    for (TModelParam* p : AllParams()) {
        const bool included = formula.find(UpperCase(p->ID)) != std::string::npos;
        p->SetIncluded(included);
        if (included) FParams.Add(p);
    }
    // Y is included whatever the formula says.
    Y().SetIncluded(true);
    FVars.Add(&Y());
    // Columns can only be looked up once Initialize has given grid data.
    if (FInitialized) FindInAndOutCols();
}

void TfrmUserModel::ParseFormula()
{
    // Cleared first so that a successful parse leaves no stale message.
    FParserErrorMsg.clear();
    try {
        FValidFormulaExpression = FParser.ParseExpression(TKParser::RemoveBlanks(FEquation));
    } catch (const std::exception& e) {
        FValidFormulaExpression = false;
        // The exception text becomes ParserErrorMsg and the formula counts as invalid; nothing is
        // rethrown.
        FParserErrorMsg = e.what();
    }
}

void TfrmUserModel::TableToParameters()
{
    TCustomModelForm::TableToParameters();
    ParseFormula();
}

void TfrmUserModel::Validate()
{
    TCustomModelForm::Validate();
    // An unparsable formula is reported only after Initialize received non-null grid data.
    if (FInitialized && !FValidFormulaExpression) FErrors.push_back("Invalid formula");
}

void TfrmUserModel::SetEquation(const std::string& Value)
{
    // Pending table edits belong to the rows of the old list.
    if (FInitialized) TableToParameters();
    // Only the first line is kept, even when Value has several.
    FEquation = FirstLine(Value);
    ParseFormula();
    RebuildIncludedLists();
    FillParameterTable();
    ParameterSettingsChanged();
    VariableSettingsChanged();
}

void TfrmUserModel::Initialize(TGridData* AGridData)
{
    SetGridData(AGridData);
    FillParameterTable();
    // FInitialized is false for a null grid, which keeps column lookups off.
    FInitialized = AGridData != nullptr;
    ParameterSettingsChanged();
}

double TfrmUserModel::ModelValue(std::int32_t Row)
{
    // Raising here stops a formula that did not parse from being evaluated with stale parser
    // state.
    if (!FValidFormulaExpression) throw Exception("Invalid formula");
    FX = IndepVar()->GetMeasValue(Row);
    return FParser.GetValue();
}

void TfrmUserModel::CalculateTheoreticalVarValues(std::int32_t Row) { Y().SetCalcValue(ModelValue(Row)); }

double TfrmUserModel::GetChiSqr(std::int32_t Row)
{
    CalculateTheoreticalVarValues(Row);
    const TModelVar& y = Y();
    // The residual is scaled by the fit standard deviation and then squared: measured 5,
    // calculated 3 and sd 2 give ((5 - 3) / 2)² = 1.
    const double d = (y.GetMeasValue(Row) - y.CalcValue()) / y.GetFitStdDev(Row);
    return d * d;
}

}  // namespace kelvix
