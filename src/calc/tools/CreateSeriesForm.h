#pragma once
// The series dialog's behaviour: three equations over the position i in
// a row range, the checks of its inputs, the previews and the Execute
// command that runs the series operation.

#include <cstdint>
#include <string>
#include <vector>

#include "calc/undo/DataWindowOperations.h"
#include "core/undo/Undo.h"

namespace kelvix {

enum class TSeriesType : std::int32_t { stLinear = 0, stExponential = 1, stLogarithmic = 2 };

// The equations as the radio group lists them, by TSeriesType.
extern const char* const kSeriesTypeCaptions[3];

struct TSeriesValue {
    double Value = 0;
    bool Overflow = false;
    bool Underflow = false;
};

// A + B*i, A + B*Exp(i*C) or A + B*Ln(i*C), with the overflow and underflow
// the evaluation signalled.
TSeriesValue EvaluateSeries(TSeriesType Type, double A, double B, double C, std::int32_t i);
// "Value = 1.234", "Overflow" or "Underflow".
std::string SeriesPreviewText(const TSeriesValue& Value);

class TCreateSeriesForm : public ISeriesWindow {
public:
    // The active document and its undo stack.
    TCreateSeriesForm(TGridData& GridData, TUndo& Undo);

    const std::string& Caption() const { return FCaption; }
    // "[n] name" per column.
    std::vector<std::string> ColumnItems() const;
    void SetColumnIndex(std::int32_t Col);

    // The controls; every change reads the inputs and refreshes the
    // previews, showing what is wrong.
    void SetSeriesType(TSeriesType Type);
    void SetA(const std::string& Text);
    void SetB(const std::string& Text);
    void SetC(const std::string& Text);
    void SetFirstRowIndex(const std::string& Text);
    void SetLastRowIndex(const std::string& Text);
    void SetSkipMaskedRows(bool Value);

    TSeriesType SeriesType() const { return FSeriesType; }
    const std::string& edtA() const { return FTextA; }
    const std::string& edtB() const { return FTextB; }
    const std::string& edtC() const { return FTextC; }
    const std::string& edtFirstRowIndex() const { return FTextFirst; }
    const std::string& edtLastRowIndex() const { return FTextLast; }
    bool CEnabled() const { return FSeriesType != TSeriesType::stLinear; }
    const std::string& lblFirstRowValue() const { return FFirstRowValue; }
    const std::string& lblLastRowValue() const { return FLastRowValue; }

    // Reads every input; false when one is being typed (empty or "-") or
    // is wrong, the latter shown in an error box.
    bool ReadInputs();
    // "Execute": the series operation on the document's undo stack after
    // the overwrite question; false when nothing was done.
    bool Execute();

    // ISeriesWindow: the inputs as last read.
    std::int32_t ColIndex() const override { return FColIndex; }
    std::int32_t FirstRowIndex() const override { return FRowStart; }
    std::int32_t LastRowIndex() const override { return FRowStop; }
    bool SkipMaskedRows() const override { return FSkipMaskedRows; }
    TSeriesGenerator SeriesGenerator() const override;

    double A() const { return FA; }
    double B() const { return FB; }
    double C() const { return FC; }

private:
    void InputsChanged();
    std::int32_t ReadRowIndex(const std::string& Text) const;

    TGridData& FGridData;
    TUndo& FUndo;
    std::string FCaption;
    TSeriesType FSeriesType = TSeriesType::stLinear;
    std::string FTextA = "0", FTextB = "1", FTextC = "1", FTextFirst, FTextLast;
    double FA = 0, FB = 1, FC = 1;
    std::int32_t FRowStart = 1, FRowStop = 1, FColIndex = 0;
    bool FSkipMaskedRows = false;
    std::string FFirstRowValue, FLastRowValue;
};

}  // namespace kelvix
