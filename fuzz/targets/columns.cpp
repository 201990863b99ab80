// The column set block of a data file.
#include "FuzzSupport.h"
#include "core/columns/DataColumns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TMemoryStream stream(fuzz::Bytes(data, size));
        TDataColumns columns(nullptr);
        columns.ReadFromStream(stream, true, true);
    });
    return 0;
}
