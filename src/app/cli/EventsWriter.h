#pragma once
// The liquid-handler block of synthetic files, written with the events
// library's own series classes.

#include "import/synth/AcquisitionFileWriter.h"

namespace kelvix::cli {

synth::TLiqHndlrBlockWriter LiqHndlrBlockWriter();

}  // namespace kelvix::cli
