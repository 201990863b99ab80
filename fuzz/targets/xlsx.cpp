// Workbooks of other instruments. An input starting with "PK" is the file
// itself (the archive); any other input is the text of a sheet, its shared
// strings and its styles, separated by lines "==", packed into a sound
// archive here so that the mutations reach the XML past the checksums.
#include <minizip/zip.h>

#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "import/foreign/ForeignTable.h"

namespace {

// The fixed package parts that lead from the archive root to one worksheet, its shared strings and
// its styles; only those three parts come from the input.
constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
constexpr std::string_view kRootRelations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
constexpr std::string_view kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
constexpr std::string_view kWorkbookRelations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "styles\" Target=\"/xl/styles.xml\"/></Relationships>";

// An empty part becomes an empty entry without a write call; any zip failure aborts, as it is a
// fault of the harness and not of the reader under test.
void Add(zipFile zip, const char* name, std::string_view content)
{
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1) != ZIP_OK) std::abort();
    if (!content.empty() && zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK)
        std::abort();
    zipCloseFileInZip(zip);
}

std::string Packed(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        // Splits on lines holding only == into at most three parts, and anything past the third
        // separator is dropped: "A\n==\nB\n==\nC\n==\nD" gives A, B and C.
        const auto cut = text.find("\n==\n");
        parts.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos || parts.size() == 3) break;
        text.remove_prefix(cut + 4);
    }
    // Creating the empty input file only provides the per-process name; zipOpen64 then creates the
    // archive over it.
    const std::string file = kelvix::fuzz::InputFile(nullptr, 0, ".xlsx");
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) std::abort();
    Add(zip, "[Content_Types].xml", kContentTypes);
    Add(zip, "_rels/.rels", kRootRelations);
    Add(zip, "xl/workbook.xml", kWorkbook);
    Add(zip, "xl/_rels/workbook.xml.rels", kWorkbookRelations);
    Add(zip, "xl/worksheets/sheet1.xml", parts[0]);
    // Absent parts are left out of the archive while the workbook relations still name them, so
    // the reader meets missing shared strings and styles.
    if (parts.size() > 1) Add(zip, "xl/sharedStrings.xml", parts[1]);
    if (parts.size() > 2) Add(zip, "xl/styles.xml", parts[2]);
    // Closing writes the archive's central directory, which the reader needs before it can open
    // the file.
    zipClose(zip, nullptr);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    const std::string_view text = fuzz::Text(data, size);
    // Input that begins with the archive signature PK is written as is; anything else, including
    // empty input, is packed.
    const std::string file = text.substr(0, 2) == "PK" ? fuzz::InputFile(data, size, ".xlsx") : Packed(text);
    fuzz::Expect([&] { (void)ReadWorkbookFile(file, TForeignReadOptions{}, 0, nullptr); });
    return 0;
}
