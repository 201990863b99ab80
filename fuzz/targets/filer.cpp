// The variables filer block (the settings of plots and models).
#include "FuzzSupport.h"
#include "FilerVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TMemoryStream stream(fuzz::Bytes(data, size));
        TVariablesFiler filer;
        fuzz::TFilerVariables variables;
        variables.AddTo(filer);
        filer.ReadFromStream(stream, true);
    });
    return 0;
}
