// A binary ".ksd" acquisition file.
#include "FuzzSupport.h"
#include "core/document/GridData.h"
#include "import/classic/KavelFileReader.h"

// Loads the input as a binary .ksd stream from memory into a fresh document, naming it input.ksd;
// the error text the loader fills is not inspected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TGridData document;
        TMemoryStream stream(fuzz::Bytes(data, size));
        std::string error;
        LoadOvoKavelStream(document, stream, "input.ksd", nullptr, &error);
    });
    return 0;
}
