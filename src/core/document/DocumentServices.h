#pragma once
// What a data document needs from the program around it: the preferences
// that shape imports, the recent-file list and the readers of the layers
// above (the acquisition readers register themselves here at start).

#include <cstdint>
#include <functional>
#include <string>

namespace kelvix {

class TGridData;
class TDataConnections;
class IProgress;

struct TDocumentPreferences {
    // Time unit of imported classic acquisition files: 0 s, 1 min, 2 h.
    int DefaultKavel401TimeFormat = 0;
    bool DoNotAutoScaleKavel401Files = false;
    bool SplitKavel401Files = true;
    bool AskBeforeSplitKavel401File = true;
    bool DiscardNordaPrimeData = true;
};

TDocumentPreferences& DocumentPreferences();

struct TDocumentHooks {
    // Adds a file to the recent data files; empty until the settings exist.
    std::function<void(const std::string& fileName)> AddRecentDataFile;
    // Reads a binary acquisition file into the document (true on success;
    // else the error's text goes to error and what was read stays); set by
    // the import library. Both readers report to the progress (may be null)
    // and raise EOperationCancelled when it cancels.
    std::function<bool(TGridData& document, const std::string& fileName, IProgress* progress, std::string& error)> LoadAcquisitionBinary;
    // Opens a multi-sensor acquisition file (".ksod") into the document set;
    // false on any error. Set by the import library.
    std::function<bool(TDataConnections& connections, const std::string& sFilename, const std::string& sName, bool bTempFile,
                       IProgress* progress)>
        LoadKavelNordaDataFile;
    // Reads an export of another instrument's software (".csv", ".tsv",
    // ".txt", ".xlsx") into the empty document; throws with a message for
    // the user, or EOperationCancelled. Set by the import library.
    std::function<void(TGridData& document, const std::string& fileName, IProgress* progress)> ImportForeignTable;
};

TDocumentHooks& DocumentHooks();

// Numbers the user's openings of a file: the reads of one file that a split
// repeats all happen within one opening, so a reader that asks the user
// something asks once per opening.
std::uint64_t OpeningNumber();
void BeginNewOpening();

}  // namespace kelvix
