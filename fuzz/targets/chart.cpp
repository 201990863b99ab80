// A chart file of the older plots: the default templates (".kps"), a
// plot's companion and the chart part of an older plot file. The first
// byte chooses which of them the text is read as (their messages differ).
#include "FuzzSupport.h"
#include "plot/files/LegacyChartFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    if (size == 0) return 0;
    fuzz::InstallQuietServices(data + 1, size - 1);
    const TLegacyChartSource source = data[0] % 2 == 0 ? TLegacyChartSource::Template : TLegacyChartSource::Settings;
    fuzz::Expect([&] { ParseLegacyChart(std::string(fuzz::Text(data + 1, size - 1)), source); });
    return 0;
}
