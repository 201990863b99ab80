/*
 * Drives the create-series dialog: every input setter stores the box text and calls InputsChanged,
 * which runs ReadInputs and refreshes the two preview labels. ReadInputs writes A, B, C and the
 * row range to the numeric fields only when every box parses and passes its check, so those fields
 * always hold the last fully valid set. Execute reads again, orders the range, checks both ends
 * for overflow and asks before overwriting unmasked values. It then pushes a TCalculateSeries
 * operation that is given the form itself as its ISeriesWindow.
 */
#include "calc/tools/CreateSeriesForm.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

// Indexed by the TSeriesType value: 0 linear, 1 exponential, 2 logarithmic.
const char* const kSeriesTypeCaptions[3] = {"R_i = A + B*i", "R_i = A + B*Exp(i*C)", "R_i = A + B*Ln(i*C)"};

namespace {

// The logarithmic case relies on ReadInputs refusing C <= 0, since positions start at 1 and keep
// i*C positive.
double SeriesValue(TSeriesType Type, double A, double B, double C, std::int32_t i)
{
    switch (Type) {
        case TSeriesType::stExponential:
            return A + B * std::exp(i * C);
        case TSeriesType::stLogarithmic:
            return A + B * std::log(i * C);
        case TSeriesType::stLinear:
            break;
    }
    return A + B * i;
}

// A box the user is still typing into.
bool BeingTyped(const std::string& Text)
{
    // A whitespace-only box counts as empty, and a lone "-" is a sign still waiting for digits;
    // such boxes stop the read without an error box.
    const std::string t = TrimText(Text);
    return t.empty() || t == "-";
}

}  // namespace

TSeriesValue EvaluateSeries(TSeriesType Type, double A, double B, double C, std::int32_t i)
{
    // Clearing first means the test below sees only this evaluation's flags; clearing again
    // afterwards keeps them from leaking into later tests.
    std::feclearexcept(FE_OVERFLOW | FE_UNDERFLOW);
    TSeriesValue result;
    result.Value = SeriesValue(Type, A, B, C, i);
    // The isinf test also catches infinite results that raised no flag, e.g. an infinite A; linear
    // B = 1e308 at i = 10 raises the overflow flag.
    result.Overflow = std::fetestexcept(FE_OVERFLOW) != 0 || std::isinf(result.Value);
    // Underflow is reported only when there was no overflow.
    result.Underflow = !result.Overflow && std::fetestexcept(FE_UNDERFLOW) != 0;
    std::feclearexcept(FE_OVERFLOW | FE_UNDERFLOW);
    return result;
}

std::string SeriesPreviewText(const TSeriesValue& Value)
{
    // Overflow is checked before underflow, so a value with both shows "Overflow".
    if (Value.Overflow) return "Overflow";
    if (Value.Underflow) return "Underflow";
    return "Value = " + FloatToStrGeneral(Value.Value, 4, UserLocale().DecimalSeparator());
}

// The previews stay empty until the first setter call, because the constructor does not call
// InputsChanged.
TCreateSeriesForm::TCreateSeriesForm(TGridData& GridData, TUndo& Undo)
    : FGridData(GridData),
      FUndo(Undo),
      FCaption("Create series - " + GridData.GetName()),
      FTextFirst("1"),
      FTextLast(std::to_string(GridData.DataRowCount()))
{
}

std::vector<std::string> TCreateSeriesForm::ColumnItems() const
{
    std::vector<std::string> items;
    for (std::int32_t c = 1; c <= FGridData.ColCount(); ++c) items.push_back("[" + std::to_string(c) + "] " + FGridData.GetColName(c));
    return items;
}

void TCreateSeriesForm::SetColumnIndex(std::int32_t Col)
{
    KX_ASSERT(Col >= 1 && Col <= FGridData.ColCount(), "Invalid column for a series");
    FColIndex = Col;
}

void TCreateSeriesForm::SetSeriesType(TSeriesType Type)
{
    FSeriesType = Type;
    InputsChanged();
}

void TCreateSeriesForm::SetA(const std::string& Text)
{
    FTextA = Text;
    InputsChanged();
}

void TCreateSeriesForm::SetB(const std::string& Text)
{
    FTextB = Text;
    InputsChanged();
}

void TCreateSeriesForm::SetC(const std::string& Text)
{
    FTextC = Text;
    InputsChanged();
}

void TCreateSeriesForm::SetFirstRowIndex(const std::string& Text)
{
    FTextFirst = Text;
    InputsChanged();
}

void TCreateSeriesForm::SetLastRowIndex(const std::string& Text)
{
    FTextLast = Text;
    InputsChanged();
}

void TCreateSeriesForm::SetSkipMaskedRows(bool Value)
{
    FSkipMaskedRows = Value;
}

std::int32_t TCreateSeriesForm::ReadRowIndex(const std::string& Text) const
{
    const std::string t = TrimText(Text);
    std::int32_t row = 0;
    if (!TryStrToInt(t, row)) throw Exception("'" + t + "' is not a valid integer value");
    const std::int32_t rows = FGridData.DataRowCount();
    if (row < 1 || row > rows) throw Exception("Row index must be between 1 and " + std::to_string(rows));
    return row;
}

bool TCreateSeriesForm::ReadInputs()
{
    // C is checked only when the type uses it, so a half-typed C does not block the linear series.
    if (BeingTyped(FTextA) || BeingTyped(FTextB) || (CEnabled() && BeingTyped(FTextC)) || BeingTyped(FTextFirst) || BeingTyped(FTextLast)) {
        return false;
    }
    try {
        const double a = LenientStrToFloat(FTextA);
        const double b = LenientStrToFloat(FTextB);
        // For the linear type the previous C is kept unchanged.
        double c = FC;
        if (CEnabled()) {
            c = LenientStrToFloat(FTextC);
            // Not c <= 0: a NaN C must be refused as well.
            if (FSeriesType == TSeriesType::stLogarithmic && !(c > 0)) {
                throw Exception("C must be larger than 0 when series type is logaritmic");
            }
        }
        // An index outside 1..DataRowCount throws, so with no data rows no range can be read.
        const std::int32_t first = ReadRowIndex(FTextFirst);
        const std::int32_t last = ReadRowIndex(FTextLast);
        // Committed only after every parse and check has passed; any earlier throw leaves all
        // numeric fields as they were.
        FA = a;
        FB = b;
        FC = c;
        FRowStart = first;
        FRowStop = last;
        return true;
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
        return false;
    }
}

void TCreateSeriesForm::InputsChanged()
{
    // When the read fails, the previews keep their earlier text.
    if (!ReadInputs()) return;
    // The last position as Execute will run it, after putting the range in order.
    const std::int32_t count = std::abs(FRowStop - FRowStart) + 1;
    // Previews use positions in the range, not row numbers: rows 3..7 preview i = 1 and i = 5.
    FFirstRowValue = SeriesPreviewText(EvaluateSeries(FSeriesType, FA, FB, FC, 1));
    FLastRowValue = SeriesPreviewText(EvaluateSeries(FSeriesType, FA, FB, FC, count));
}

TSeriesGenerator TCreateSeriesForm::SeriesGenerator() const
{
    // The generator captures copies of the current values, so later edits to the form do not
    // change it.
    return [type = FSeriesType, a = FA, b = FB, c = FC](std::int32_t i) { return SeriesValue(type, a, b, c, i); };
}

bool TCreateSeriesForm::Execute()
{
    // FColIndex is 0 until SetColumnIndex is called, so Execute does nothing until a column is
    // picked.
    if (FColIndex < 1 || !ReadInputs()) return false;
    if (FRowStop < FRowStart) {
        std::swap(FRowStart, FRowStop);
        // The boxes are rewritten so they show the range in the order that will be run.
        FTextFirst = std::to_string(FRowStart);
        FTextLast = std::to_string(FRowStop);
    }
    // Every equation is monotonic in i, so the ends of the range show
    // whether any value overflows; infinite values are no measurement.
    if (EvaluateSeries(FSeriesType, FA, FB, FC, 1).Overflow || EvaluateSeries(FSeriesType, FA, FB, FC, FRowStop - FRowStart + 1).Overflow) {
        Prompts().ShowError("Overflow");
        return false;
    }
    const TDataColumns& columns = FGridData.DataColumns();
    bool overwrites = false;
    // The scan stops at the first unmasked row that already has a value in the column; masked rows
    // are never counted as overwritten.
    for (std::int32_t r = FRowStart; r <= FRowStop && !overwrites; ++r) {
        overwrites = !columns.GetMasked(r) && columns.GetHasValue(FColIndex, r);
    }
    if (overwrites &&
        Prompts().AskYesNo("Column contains values which will be overwritten. Do you want to continue?") != TModalResult::Yes) {
        return false;
    }
    // The form itself is passed, and the operation reads the column, range and generator through
    // ISeriesWindow.
    return FUndo.AddOperation(std::make_unique<TCalculateSeries>(FGridData, *this));
}

}  // namespace kelvix
