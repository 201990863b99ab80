// kelvix-cli: the headless face of Kelvix (convert, inspect, compute, fit).

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/AppInfo.h"
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"

namespace {

// Printed to standard output for --help and to standard error when no command is given or it is
// unknown; the exit status list matches the values main returns.
const char* const kUsage =
    "Usage: kelvix-cli [--version] [--help] <command> [arguments]\n"
    "\n"
    "Kelvix analyses quartz-crystal-microbalance measurements with dissipation.\n"
    "This is its command-line face: it runs the program's own readers, writers,\n"
    "calculations and fits without windows.\n"
    "\n"
    "Commands:\n"
    "  info        describe the documents and plots that files open as (JSON)\n"
    "  convert     write a file as a data file (.ktd) or export it (.txt, .csv, .xls,\n"
    "              .xlsx)\n"
    "  import      read another instrument's export (.csv, .tsv, .txt, .xlsx) into a\n"
    "              data file (.ktd)\n"
    "  formula     compute a column formula (\"C3=C1*C2\") and save the result\n"
    "  offset      zero the frequency and dissipation shifts at baseline rows\n"
    "  tag         mark, mask or unmark rows by row or time range\n"
    "  synth       write a made-up measurement file (.ksd, .ksod)\n"
    "  visco       compute the viscoelastic model's shifts for given parameters (JSON)\n"
    "  sauerbrey   add Sauerbrey mass and thickness columns to a file's document\n"
    "  fit         fit a model to every row of a file's document and save the results\n"
    "  plot        draw columns of a file's document, or a saved plot, as a picture\n"
    "              (.png, .svg, .pdf) or a plot file (.ktp)\n"
    "\n"
    "Run 'kelvix-cli <command> --help' for a command's options.\n"
    "\n"
    "Options:\n"
    "  --version   print the program name and version\n"
    "  --help      print this help\n"
    "\n"
    "Exit status:\n"
    "  0   success\n"
    "  1   a file could not be read or written, or a calculation failed (the\n"
    "      message is printed)\n"
    "  2   the command line was not understood\n";

}  // namespace

int main(int argc, char** argv)
{
    // No command at all is a usage error, status 2.
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string arg = argv[1];
    // These options count only as the first argument, before any command.
    if (arg == "--version" || arg == "-V") {
        std::cout << kelvix::ProgramTitle() << '\n';
        return 0;
    }
    if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
    }
    // The command's own arguments, without the program name and the command; empty when nothing
    // follows.
    const std::vector<std::string> rest(argv + 2, argv + argc);
    // Each command returns its own exit status; a name that matches none falls out of the try
    // block to the unknown-command message below.
    try {
        if (arg == "synth") return kelvix::cli::RunSynth(rest);
        if (arg == "info") return kelvix::cli::RunInfo(rest);
        if (arg == "convert") return kelvix::cli::RunConvert(rest);
        if (arg == "formula") return kelvix::cli::RunFormula(rest);
        if (arg == "visco") return kelvix::cli::RunVisco(rest);
        if (arg == "sauerbrey") return kelvix::cli::RunSauerbrey(rest);
        if (arg == "offset") return kelvix::cli::RunOffset(rest);
        if (arg == "tag") return kelvix::cli::RunTag(rest);
        if (arg == "plot") return kelvix::cli::RunPlot(rest);
        if (arg == "fit") return kelvix::cli::RunFit(rest);
        if (arg == "import") return kelvix::cli::RunImport(rest);
    } catch (const kelvix::cli::EUsage& e) {
        std::cerr << "kelvix-cli " << arg << ": " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelvix-cli " << arg << ": " << e.what() << '\n';
        return 1;
    }
    // An unknown command prints the full help after the message, on standard error, with status 2.
    std::cerr << "kelvix-cli: unknown command '" << arg << "'\n" << kUsage;
    return 2;
}
