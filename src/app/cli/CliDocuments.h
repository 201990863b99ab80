#pragma once
// Opening files as the program would with its default preferences, for the
// headless commands.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/document/GridData.h"

namespace kelvix {
class TDataConnections;
class TLegacyPlot;
class TPlotContainer;
}  // namespace kelvix

namespace kelvix::cli {

class THeadlessWindowHost;

// The documents that opening a file gives, in the order they were read
// (sensor 1 first, runs in file order), with the document set that owns them.
class TOpenedDocuments {
public:
    TOpenedDocuments();
    TOpenedDocuments(TOpenedDocuments&&) noexcept;
    TOpenedDocuments& operator=(TOpenedDocuments&&) noexcept;
    ~TOpenedDocuments();

    std::size_t size() const { return FDocuments.size(); }
    TGridData* operator[](std::size_t i) const { return FDocuments.at(i); }
    auto begin() const { return FDocuments.begin(); }
    auto end() const { return FDocuments.end(); }

    // The plots a plot file (".ktp") opened as; their documents are their own.
    const std::vector<TPlotContainer*>& Plots() const { return FPlots; }
    // The plots an older plot file (".ktp") opened as, drawn as the legacy
    // plot window draws them (with the built-in default look); their
    // document is in the list above.
    const std::vector<TLegacyPlot*>& LegacyPlots() const { return FLegacyPlots; }
    TDataConnections& Connections() const { return *FConnections; }

private:
    friend TOpenedDocuments OpenFile(const std::string& fileName, bool split);

    // The host outlives the set, whose bundles release their windows.
    std::unique_ptr<THeadlessWindowHost> FHost;
    std::unique_ptr<TDataConnections> FConnections;
    std::vector<TGridData*> FDocuments;
    std::vector<TPlotContainer*> FPlots;
    std::vector<TLegacyPlot*> FLegacyPlots;
};

// Opens the file through a document set, as the program does: a classic
// file with several sensors, and each run of a multi-sensor file, gives one
// document per sensor unless `split` is false (the answer to the split
// question). Raises Exception with the reader's message when the file
// cannot be read, or only in part.
TOpenedDocuments OpenDocuments(const std::string& fileName, bool split);

// As OpenDocuments, but a plot file opens as a plot with the documents it
// keeps, and an older plot file as its document.
TOpenedDocuments OpenFile(const std::string& fileName, bool split);

std::string FileTypeName(TKFileType type);

}  // namespace kelvix::cli
