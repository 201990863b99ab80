#pragma once
// A column formula such as "C3=C1*C2": the result column, and an
// expression whose variables are column references (C followed by digits),
// evaluated row by row over the document's stored values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/parser/KParser.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"

namespace kelvix {

// A row whose evaluation divided by zero, took the logarithm or root of a
// negative number, overflowed or gave a non-finite value.
class EFormulaArithmeticError : public EMathParserError {
public:
    using EMathParserError::EMathParserError;
};

// One column reference of the expression.
struct TInColumn {
    TDataColumn* DataColumn = nullptr;
    std::string Name;                     // as written, "C12"
    ParserFloat* ValuePointer = nullptr;  // shared by references with the same name
};

// How a run over a row range ended.
struct TFormulaRowsResult {
    std::int32_t ComputedRows = 0;  // rows whose result was stored
    std::int32_t StopRow = 0;       // the row that faulted, or the row after the range
    bool Faulted = false;
};

class TFormulaParser {
public:
    TFormulaParser();
    ~TFormulaParser();
    TFormulaParser(const TFormulaParser&) = delete;
    TFormulaParser& operator=(const TFormulaParser&) = delete;

    // Prepares the formula for row evaluation; raises the message the user
    // sees on any error. Blanks and letter case do not matter.
    void ParseFormula(TDataColumns& DataColumns, const std::string& Formula, std::int32_t& ResultColumn);

    // False when the row is masked or a referenced column has no value in it.
    bool RowHaveValues(std::int32_t Row) const;
    // The expression over the row's stored values (scale and offset not
    // applied). An arithmetic fault raises EFormulaArithmeticError.
    double GetRowResult(std::int32_t Row);
    // The same without raising: false on a fault.
    bool TryGetRowResult(std::int32_t Row, double& Result);

    // Stores the result of every row FirstRow..LastRow that has values in
    // ResultColumn; rows without values keep their cells. Stops at the
    // first row that faults, leaving its cell and those behind it as they
    // were. Checks the fault flags once per block of rows rather than per
    // row, which keeps the loop close to the speed of the evaluation.
    TFormulaRowsResult ComputeRows(std::int32_t ResultColumn, std::int32_t FirstRow, std::int32_t LastRow);

    // What made the row fault, for the user ("a division by zero"); empty
    // when the row evaluates cleanly.
    std::string FaultReason(std::int32_t Row);

    const std::vector<TInColumn>& InColumns() const { return FInColumns; }
    const TKParser& Parser() const { return *FParser; }

private:
    // A distinct variable cell and the column that feeds it.
    struct TBinding {
        TDataColumn* Column;
        ParserFloat* Cell;
    };

    TDataColumns* FDataColumns = nullptr;
    std::vector<TInColumn> FInColumns;
    std::vector<TBinding> FBindings;
    std::unique_ptr<TKParser> FParser;
};

}  // namespace kelvix
