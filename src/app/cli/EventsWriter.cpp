#include "app/cli/EventsWriter.h"

namespace kelvix::cli {

synth::TLiqHndlrBlockWriter LiqHndlrBlockWriter()
{
    // Filled in once the event series classes are in place: until then the
    // files carry an empty liquid-handler block.
    return {};
}

}  // namespace kelvix::cli
