// A text ".ksd" acquisition file.
#include "FuzzSupport.h"
#include "core/document/GridData.h"
#include "import/classic/AcquisitionReaders.h"

// Registers the acquisition readers once per process and writes the input to a .ksd file. It then
// reads that file into a fresh document through ReadDataFile with the Kavel data type.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    static const bool registered = (RegisterAcquisitionReaders(), true);
    (void)registered;
    const std::string file = fuzz::InputFile(data, size, ".ksd");
    fuzz::Expect([&] {
        TGridData document;
        document.ReadDataFile(file, TKFileFormat{TKFileType::kftKavelData, 1});
    });
    return 0;
}
