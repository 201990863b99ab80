// kelvix-cli visco (being written).
#include <iostream>

#include "app/cli/Commands.h"

namespace kelvix::cli {

const char* const kViscoHelp = "Usage: kelvix-cli visco (not available yet)\n";

int RunVisco(const std::vector<std::string>& /*args*/)
{
    std::cerr << kViscoHelp;
    return 1;
}

}  // namespace kelvix::cli
