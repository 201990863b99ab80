// The private clipboard payload (first byte 0) or pasted text (else), pasted into a document.
#include "FuzzSupport.h"
#include "core/base/Clipboard.h"
#include "core/document/GridData.h"

// Loads an in-memory clipboard with the private grid payload when the first byte is 0, and
// otherwise with the rest as text. It then pastes into a fresh three-column, three-row document at
// cell 1,1, but only if the clipboard's column and row count can be read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    static TMemoryClipboard clipboard;
    SetClipboard(&clipboard);
    if (size == 0) return 0;
    if (data[0] == 0)
        clipboard.SetContents({{kGridClipboardFormat, fuzz::Bytes(data + 1, size - 1)}}, "");
    else
        clipboard.SetText(std::string(fuzz::Text(data + 1, size - 1)));
    fuzz::Expect([&] {
        TGridData document;
        document.DataColumns().SetColCount(3);
        document.DataColumns().SetRowCount(3);
        std::int32_t cols = 0, rows = 0;
        if (document.GetColAndRowCountFromClipboard(cols, rows)) (void)document.PasteClipboard(1, 1);
    });
    return 0;
}
