// Delimited text of other instruments' exports, with the layout detected.
#include <cstdlib>

#include "FuzzSupport.h"
#include "import/foreign/ForeignTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        const TForeignTable table = ReadDelimitedText(std::string(fuzz::Text(data, size)), {}, 0, nullptr);
        // What the rest of the import relies on.
        if (table.RowCount == 0 || table.Columns.empty() || table.PreviewRows.size() > kForeignPreviewRows) std::abort();
        for (const TForeignColumn& column : table.Columns) {
            if (column.Values.size() != table.RowCount || column.TextCells > table.RowCount) std::abort();
        }
        for (const auto& row : table.PreviewRows) {
            if (row.size() > table.Columns.size()) std::abort();
        }
    });
    return 0;
}
