// The RTF text of the notes.
#include "FuzzSupport.h"
#include "core/notes/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] { (void)ReadRtf(fuzz::Text(data, size)); });
    return 0;
}
