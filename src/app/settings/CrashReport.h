#pragma once
// Crash reports: when the program dies of an exception nobody caught or of
// a fatal signal, a report goes into the per-user data folder under a dated
// name (program version, time, what happened, the stack with function
// names, the names of the open documents; never document data) and the
// user is told where it is. Reports stay on this computer: nothing is sent.

#include <functional>
#include <string>
#include <vector>

namespace kelvix {

struct TCrashReportSetup {
    std::string Folder;          // where reports go (the per-user data folder)
    std::string ProgramVersion;  // "Kelvix 3.0.0"
    // The names of the open documents; asked while the report is written.
    std::function<std::vector<std::string>()> OpenDocuments;
    // Told the report's file after an uncaught exception (a fatal signal
    // leaves no safe way to show anything; that report is announced on
    // standard error and at the next start).
    std::function<void(const std::string& ReportFile)> Notify;
};

// Installs the terminate handler and the handlers of SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT; the process still ends as it would have.
void InstallCrashReporter(TCrashReportSetup Setup);
void UninstallCrashReporter();

// Writes a report now with the current stack; returns its file name, empty
// when it could not be written.
std::string WriteCrashReport(const std::string& Reason);

// The report an earlier run left and nobody was told of yet; empty when
// none. Asking clears it.
std::string TakePendingCrashReport(const std::string& Folder);
// What the user is told.
std::string CrashReportNotice(const std::string& ReportFile);

}  // namespace kelvix
