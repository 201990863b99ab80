// The notes block (with its RTF) as it sits in a data file.
#include "FuzzSupport.h"
#include "core/notes/Notes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TMemoryStream stream(fuzz::Bytes(data, size));
        TNotes notes;
        notes.ReadFromStream(stream);
    });
    return 0;
}
