// Column formulas ("C3 = C1 * 2") over a small column set.
#include "FuzzSupport.h"
#include "calc/formula/FormulaParser.h"
#include "core/columns/DataColumns.h"

// Parses the input as a column formula against one three-column, four-row set that is built on the
// first run and shared by all later runs. It then tries to read a result for each of the four
// rows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    static TDataColumns* columns = [] {
        auto* c = new TDataColumns(nullptr);
        c->SetColCount(3);
        c->SetRowCount(4);
        return c;
    }();
    fuzz::Expect([&] {
        TFormulaParser parser;
        std::int32_t result = 0;
        parser.ParseFormula(*columns, std::string(fuzz::Text(data, size)), result);
        double value = 0;
        for (std::int32_t row = 1; row <= 4; ++row) (void)parser.TryGetRowResult(row, value);
    });
    return 0;
}
