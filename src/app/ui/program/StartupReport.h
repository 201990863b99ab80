#pragma once
// The windowed program's own check of an installation: it starts as usual,
// opens the files it was given, looks for its help collection, prints what
// it found and ends. Packaging and install tests run it offscreen.

#include <string>
#include <vector>

namespace kelvix::ui {

inline constexpr const char* kStartupReportOption = "--startup-report";

// Removes kStartupReportOption ("--startup-report" or "--startup-report=N")
// from Parameters; true when it was there. Documents becomes N, or without
// it the number of files left in Parameters: the documents to wait for
// (files handed over by later starts count too).
bool TakeStartupReportOption(std::vector<std::string>& Parameters, int& Documents);
// Arms the check: once Documents documents are open (a file that fails
// counts by its message; a generous wait ends it otherwise) it prints the
// report to standard output and closes the main window. The run's exit code
// is then StartupReportExitCode().
void ArmStartupReport(int Documents);
// 0 when every file opened and the help collection was found, else 1.
int StartupReportExitCode();

}  // namespace kelvix::ui
