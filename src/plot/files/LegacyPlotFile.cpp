/*
 * Opens and saves plot files of the older kind. SplitFile reads the 16-byte header and copies each
 * part to a temporary file next to the plot file. LoadFile opens the data copy as a document,
 * loads the settings copy as its plot and then removes the copies. WriteFile goes the other way:
 * it writes a placeholder header, then the data, settings and chart parts, and finally rewrites
 * the header with the measured part lengths.
 */
#include "plot/files/LegacyPlotFile.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/base/DateTime.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/data/PlotData.h"
#include "plot/files/PlotFile.h"

namespace fs = std::filesystem;

namespace kelvix {

namespace {

constexpr std::size_t kHeaderTextLength = sizeof(kKelvixFileHeader) - 1;

// The file clock is converted to system time, then broken into local calendar fields. tm_year
// counts from 1900 and tm_mon from 0, so a file written in March 2021 gives tm_year 121 and tm_mon
// 2, which become 2021 and 3.
TDateTime FileModificationTime(const std::string& FileName)
{
    const auto written = fs::last_write_time(FileName);
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    localtime_r(&t, &local);
    TDateTimeParts parts;
    parts.Year = local.tm_year + 1900;
    parts.Month = local.tm_mon + 1;
    parts.Day = local.tm_mday;
    parts.Hour = local.tm_hour;
    parts.Minute = local.tm_min;
    parts.Second = local.tm_sec;
    return EncodeDateTime(parts);
}

// Copies the next Length bytes of From into ToFile. A negative length is a read error, and the
// stream's availability check comes before the buffer is sized from Length. The target file is
// created even for a zero length, so all three copies exist after a successful split.
void CopyPart(TStream& From, std::int32_t Length, const std::string& ToFile, bool FixFileID)
{
    if (Length < 0) throw EReadError("Stream read error: negative part length in plot file");
    From.RequireAvailable(Length);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Length));
    if (Length > 0) From.ReadBuffer(bytes.data(), bytes.size());
    // The data part carries the acquisition program's identifier after the
    // header text; the data reader knows the binary form by this program's.
    if (FixFileID && bytes.size() >= kHeaderTextLength + 4 && std::memcmp(bytes.data(), kKelvixFileHeader, kHeaderTextLength) == 0) {
        // The identifier is serialized by WriteInteger into a memory stream, so its four bytes
        // have the same byte order the stream readers expect. They overwrite the four bytes that
        // follow the header text.
        TMemoryStream id;
        WriteInteger(kKelvixFileID, id);
        std::memcpy(bytes.data() + kHeaderTextLength, id.Bytes().data(), 4);
    }
    TFileStream out(ToFile, TFileStream::TMode::Create);
    if (!bytes.empty()) out.Write(bytes.data(), bytes.size());
    out.Close();
}

// Three 4-byte lengths, CR LF and two zero bytes make the 16 bytes of kLegacyPlotHeaderSize.
// WriteFile depends on this fixed size when it rewrites the header in place.
void WriteHeader(TStream& Stream, const TLegacyPlotHeader& Header)
{
    WriteInteger(Header.DataLength, Stream);
    WriteInteger(Header.SettingsLength, Stream);
    WriteInteger(Header.ChartLength, Stream);
    const std::uint8_t tail[4] = {'\r', '\n', 0, 0};
    Stream.Write(tail, sizeof tail);
}

// The header holds each length as a signed 32-bit integer. A part of 3 GiB would not fit, so it
// raises "Plot file part too large" instead of being truncated.
std::int32_t PartLength(std::int64_t Start, std::int64_t End)
{
    const std::int64_t n = End - Start;
    if (n > 0x7FFFFFFF) throw Exception("Plot file part too large");
    return static_cast<std::int32_t>(n);
}

}  // namespace

// The parts follow the header back to back, so they must be copied in header order: data,
// settings, chart. An exception from any copy leaves earlier copies in place; LoadFile removes
// them.
TLegacyPlotHeader TPlotFileParser::SplitFile(const std::string& FileName, const std::string& Base)
{
    TFileStream in(FileName, TFileStream::TMode::OpenRead);
    TLegacyPlotHeader header;
    header.DataLength = ReadInteger(in);
    header.SettingsLength = ReadInteger(in);
    header.ChartLength = ReadInteger(in);
    in.Skip(4);  // CR LF and two bytes nobody reads
    CopyPart(in, header.DataLength, Base + ".~td", true);
    CopyPart(in, header.SettingsLength, Base + ".~ps", false);
    CopyPart(in, header.ChartLength, Base + ".~pp", false);
    return header;
}

bool TPlotFileParser::LoadFile(TDataConnections& Connections, const std::string& sFilename)
{
    m_sFilename = sFilename;
    // A point in a folder name is no extension.
    if (ExtractFileExt(m_sFilename).empty() && !TrimText(m_sFilename).empty()) m_sFilename += ".ktp";
    std::error_code ec;
    if (!fs::is_regular_file(m_sFilename, ec)) throw EAssertionFailed("Could not find file \"" + m_sFilename + "\" (UPlotFileParser)");

    // Base is the plot file's path without its extension. The temporary copies become, for
    // example, "run.~td", "run.~ps" and "run.~pp" in the plot file's folder.
    const std::string base = ChangeFileExt(m_sFilename, "");
    m_sName = ExtractNameOnly(m_sFilename) + " " + UserLocale().FormatDateTimeText(FileModificationTime(m_sFilename));

    try {
        SplitFile(m_sFilename, base);
    } catch (...) {
        // Removal takes an error_code, so copies that were never created do not raise a second
        // exception over the one being rethrown.
        for (const char* ext : {".~td", ".~ps", ".~pp"}) fs::remove(base + ext, ec);
        throw;
    }

    bool shown = false;
    TDataConnection* connection = nullptr;
    try {
        Connections.LoadFile(base + ".~td", m_sName, true);
        connection = Connections.GetConnection(1);
        KX_ASSERT(connection != nullptr, "Data connection is not assigned");
        shown = connection->LoadPlotSettings(base + ".~ps", m_sName);
    } catch (...) {
        for (const char* ext : {".~td", ".~ps", ".~pp"}) fs::remove(base + ext, ec);
        // The data document may already be open when the settings fail. It is closed again so that
        // a failed open leaves no document behind.
        if (connection != nullptr) Connections.CloseDataConnection(connection, nullptr, false, false);
        throw;
    }
    // The window reads the chart copy and deletes it; without one (or when
    // it could not be shown) nobody else will.
    for (const char* ext : {".~td", ".~ps", ".~pp"}) fs::remove(base + ext, ec);
    if (!shown) {
        Connections.CloseDataConnection(connection, nullptr, false, false);
        return false;
    }

    // When the plot is a TPlotData, it takes the plot file's name and its settings count as
    // unchanged. A later Save therefore writes back to this file without asking.
    auto* plot = dynamic_cast<TPlotData*>(connection->GetPlotData(connection->GetNoOfPlotData()));
    if (plot != nullptr) {
        plot->SetFileName(m_sFilename);
        plot->UpdateName();
        plot->PlotSettings().SetNotChanged();
    }
    if (PlotFileHooks().AddRecentPlotFile) PlotFileHooks().AddRecentPlotFile(m_sFilename);
    return true;
}

bool TPlotFileParser::Save(TDataConnection& DataConnection, IPromptService* SaveDialog)
{
    auto* plot = dynamic_cast<TPlotData*>(DataConnection.GetActivePlotData());
    return plot != nullptr && Save(*plot, SaveDialog);
}

bool TPlotFileParser::SaveAs(TDataConnection& DataConnection, IPromptService* SaveDialog)
{
    auto* plot = dynamic_cast<TPlotData*>(DataConnection.GetActivePlotData());
    return plot != nullptr && SaveAs(*plot, SaveDialog);
}

bool TPlotFileParser::Save(TPlotData& Plot, IPromptService* SaveDialog)
{
    std::string name = Plot.GetFileName();
    // With no name yet, Save asks for one through SaveAs. A name without an extension is written
    // as ".ktp", and WriteFile then stores that extended name on the plot.
    if (name.empty()) return SaveAs(Plot, SaveDialog);
    if (ExtractFileExt(name).empty()) name += ".ktp";
    return WriteFile(Plot, name);
}

bool TPlotFileParser::SaveAs(TPlotData& Plot, IPromptService* SaveDialog)
{
    if (SaveDialog == nullptr) {
        Prompts().ShowError(kFailedToSavePlot);
        return false;
    }
    TFileDialogOptions options;
    options.Filter = kLegacyPlotFilter;
    options.DefaultExt = "ktp";
    options.OverwritePrompt = true;
    options.FileName = Plot.GetFileName();
    // A proposed name with no "ktp" anywhere in it is offered as its bare name plus ".ktp". For
    // example, "C:\plots\run.dat" is offered as "run.ktp".
    if (!options.FileName.empty() && options.FileName.find("ktp") == std::string::npos) {
        options.FileName = ExtractNameOnly(options.FileName) + ".ktp";
    }
    TFileDialogResult result;
    if (!SaveDialog->SaveFileDialog(options, result) || result.FileNames.empty()) return false;
    return WriteFile(Plot, result.FileNames.front());
}

bool TPlotFileParser::WriteFile(TPlotData& Plot, const std::string& FileName)
{
    const TGridData* doc = Plot.DataConnection().GridData();
    // Without a data document nothing is written, and an existing file is left as it is.
    if (doc == nullptr) return false;
    {
        // The old file stays until the new one is completely on disk.
        TSafeFileWriter file(FileName);
        TStream& out = file.Stream();
        TLegacyPlotHeader header;
        // The first header holds zero lengths. It has the same 16 bytes as the final one, so
        // seeking back to 0 and rewriting it does not shift the parts.
        WriteHeader(out, header);  // the lengths are known at the end

        std::int64_t start = out.Position();
        // The data part is written with the acquisition identifier after the header text.
        // SplitFile replaces it with this program's identifier when the file is opened again.
        out.Write(kKelvixFileHeader, kHeaderTextLength);
        WriteInteger(kAcquisitionFileID, out);
        doc->WriteToBinaryStream(out);
        header.DataLength = PartLength(start, out.Position());

        start = out.Position();
        std::vector<std::string> lines;
        Plot.PlotSettings().WriteLines(lines);
        for (const std::string& line : lines) {
            // Each settings line is converted to the user's ANSI code page and ends in CR LF. The
            // settings length counts the converted bytes, not the characters.
            const std::string bytes = UserLocale().StringToAnsi(line) + "\r\n";
            out.Write(bytes.data(), bytes.size());
        }
        header.SettingsLength = PartLength(start, out.Position());

        start = out.Position();
        // A plot without an older-style form writes no chart bytes, so its chart length is 0.
        if (ILegacyPlotForm* form = Plot.LegacyForm()) form->SaveChartToStream(out);
        header.ChartLength = PartLength(start, out.Position());

        out.Seek(0);
        WriteHeader(out, header);
        file.Commit();
    }
    // These updates run only after Commit. If any write throws, the plot keeps its old file name
    // and its changed state.
    Plot.PlotSettings().SetNotChanged();
    Plot.SetFileName(FileName);
    Plot.UpdateName();
    if (PlotFileHooks().AddRecentPlotFile) PlotFileHooks().AddRecentPlotFile(FileName);
    return true;
}

}  // namespace kelvix
