#pragma once
// The commands of kelvix-cli. Each returns the process exit status.

#include <string>
#include <vector>

namespace kelvix::cli {

int RunSynth(const std::vector<std::string>& args);
extern const char* const kSynthHelp;

}  // namespace kelvix::cli
