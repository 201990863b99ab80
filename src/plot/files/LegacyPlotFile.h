#pragma once
// Plot files of the older kind (".ktp"): a 16-byte header with the lengths
// of three parts (the data document, the plot settings as text lines, the
// chart), then the parts. Opening splits them into temporary files next to
// the plot file and opens the data as a temporary document with its plot.
// The chart part belongs to a chart format this program does not read: it
// is skipped by its length and the plot shows the default appearance.

#include <cstdint>
#include <string>

namespace kelvix {

class IPromptService;
class TDataConnection;
class TDataConnections;
class TPlotData;

inline constexpr std::size_t kLegacyPlotHeaderSize = 16;
inline constexpr const char* kFailedToSavePlot = "Failed to save plot";
inline constexpr const char* kLegacyPlotFilter = "Plots (*.ktp)|*.ktp";

// The three part lengths of the header.
struct TLegacyPlotHeader {
    std::int32_t DataLength = 0;
    std::int32_t SettingsLength = 0;
    std::int32_t ChartLength = 0;
};

class TPlotFileParser {
public:
    TPlotFileParser() = default;

    // Opens the file as a temporary document with a plot of the older kind
    // and makes that plot the file's. A name without a point gets ".ktp".
    // False when the plot could not be shown (its document is closed again).
    bool LoadFile(TDataConnections& Connections, const std::string& sFilename);

    // The active plot of the bundle; false when it has none.
    bool Save(TDataConnection& DataConnection, IPromptService* SaveDialog);
    bool SaveAs(TDataConnection& DataConnection, IPromptService* SaveDialog);
    // Under the plot's file name (asking for one when it has none).
    bool Save(TPlotData& Plot, IPromptService* SaveDialog);
    // Without a dialog: the error "Failed to save plot" and false.
    bool SaveAs(TPlotData& Plot, IPromptService* SaveDialog);
    // Writes the three parts; the plot then takes the name and is unchanged.
    bool WriteFile(TPlotData& Plot, const std::string& FileName);

    // Copies the parts of a plot file to Base + ".~td", ".~ps" and ".~pp".
    // The data copy carries this program's file identifier, so that the
    // data document reader takes it for the binary form it is.
    static TLegacyPlotHeader SplitFile(const std::string& FileName, const std::string& Base);

    const std::string& FileName() const { return m_sFilename; }
    // The file's name without folder and extension, a blank and its
    // modification date and time.
    const std::string& Name() const { return m_sName; }

private:
    std::string m_sFilename;
    std::string m_sName;
};

}  // namespace kelvix
