// kelvix-cli sauerbrey (being written).
#include <iostream>

#include "app/cli/Commands.h"

namespace kelvix::cli {

const char* const kSauerbreyHelp = "Usage: kelvix-cli sauerbrey (not available yet)\n";

int RunSauerbrey(const std::vector<std::string>& /*args*/)
{
    std::cerr << kSauerbreyHelp;
    return 1;
}

}  // namespace kelvix::cli
