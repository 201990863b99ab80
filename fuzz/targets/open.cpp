// Any file opened through the document set as the program opens it; the
// first byte picks the kind: ".ksod" multi-sensor files, legacy ".ktp"
// plots, ".kmd"/".kms" model files, else ".ksd".
#include "FuzzSupport.h"
#include "app/cli/CliDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    if (size == 0) return 0;
    static const char* const kinds[] = {".ksod", ".ktp", ".kmd", ".kms"};
    const std::string extension = data[0] < 4 ? kinds[data[0]] : ".ksd";
    const std::string file = fuzz::InputFile(data + 1, size - 1, extension);
    fuzz::Expect([&] { (void)cli::OpenDocuments(file, true); });
    return 0;
}
