// A settings store item and the "name=value" lines it carries.
#include "FuzzSupport.h"
#include "core/settings/IniStore.h"
#include "core/stream/TaggedStream.h"

// Reads the input as a settings stream into an ini store. It then reads every value under every
// section as an integer, a float and a boolean, so each conversion meets every stored text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TMemoryStream stream(fuzz::Bytes(data, size));
        TIniStore store(ReadSettingsFromStream(stream));
        for (const std::string& section : store.ReadSections())
            for (const std::string& name : store.ReadSectionValueNames(section)) {
                (void)store.ReadInteger(section, name, 0);
                (void)store.ReadFloat(section, name, 0);
                (void)store.ReadBool(section, name, false);
            }
    });
    return 0;
}
