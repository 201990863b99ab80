/*
 * Declares the entry function of each kelvix-cli command and its help text. Each function takes
 * the command's arguments and returns the process exit status.
 */
#pragma once
// The commands of kelvix-cli. Each returns the process exit status.

#include <string>
#include <vector>

namespace kelvix::cli {

int RunSynth(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);
int RunFormula(const std::vector<std::string>& args);
int RunVisco(const std::vector<std::string>& args);
int RunSauerbrey(const std::vector<std::string>& args);
int RunOffset(const std::vector<std::string>& args);
int RunTag(const std::vector<std::string>& args);
int RunPlot(const std::vector<std::string>& args);
int RunFit(const std::vector<std::string>& args);
int RunImport(const std::vector<std::string>& args);
// Each help text is defined beside its command's function, and the commands shown here print
// theirs for --help.
extern const char* const kSynthHelp;
extern const char* const kInfoHelp;
extern const char* const kConvertHelp;
extern const char* const kFormulaHelp;
extern const char* const kViscoHelp;
extern const char* const kSauerbreyHelp;
extern const char* const kOffsetHelp;
extern const char* const kTagHelp;
extern const char* const kPlotHelp;
extern const char* const kFitHelp;
extern const char* const kImportHelp;

}  // namespace kelvix::cli
