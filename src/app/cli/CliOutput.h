#pragma once
// Writing a document where a command was told to: a data file (".ktd") or an
// export (".txt", ".csv", ".xls", ".xlsx"), chosen by the extension.

#include <string>
#include <vector>

#include "core/document/GridData.h"

namespace kelvix::cli {

enum class TOutputKind { Ktd, Text, Xls, Xlsx };

// Raises EUsage for any other extension.
TOutputKind OutputKind(const std::string& out);

struct TOutputOptions {
    bool TextForm = false;    // .ktd: the text form instead of the binary one
    bool Names = true;        // exports: a first line of column names
    bool InclMasked = false;  // exports: masked rows too
    std::string Delimiter;    // .txt/.csv: the delimiter itself; empty: tab, comma for .csv
};

// Raises Exception when the file cannot be written.
void SaveDocument(TGridData& doc, const std::string& out, const TOutputOptions& options);

// "-o OUT" is the short form of "--output OUT".
std::vector<std::string> ExpandShortOptions(const std::vector<std::string>& args);

}  // namespace kelvix::cli
