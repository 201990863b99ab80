// A binary ".ktd" data file.
#include "FuzzSupport.h"
#include "core/document/GridData.h"

// Writes the input to a .ktd file, then reads it into a fresh document with the format descriptor
// the seed writer also uses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    const std::string file = fuzz::InputFile(data, size, ".ktd");
    fuzz::Expect([&] {
        TGridData document;
        document.ReadDataFile(file, TKFileFormat{TKFileType::kftKelvixData, 2});
    });
    return 0;
}
