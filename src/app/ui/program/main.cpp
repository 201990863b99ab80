// Kelvix: the windowed program.
#include <string>
#include <vector>

#include "app/ui/mainwin/Application.h"
#include "app/ui/mainwin/Program.h"

int main(int argc, char** argv)
{
    kelvix::ui::TKelvixApplication app(argc, argv);
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    return kelvix::ui::RunProgram(parameters);
}
