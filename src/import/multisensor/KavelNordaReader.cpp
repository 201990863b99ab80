/*
 * Loads a multi-sensor acquisition file into the document set, as one grid bundle per measurement
 * run or, when splitting is chosen, one bundle per kept sensor of each run. Load reads the file
 * header and run count, then calls ReadRun once per run. ReadRun decodes the run and either
 * discards a prime run or hands it to SplitOrShow, which shows it whole or copies each sensor's
 * columns, notes and events into new bundles. The loader keeps state across runs: the run-list
 * form, the split choice, whether the user was asked, the cascade offset and the count of
 * discarded prime runs. A read error ends the load with a message saying how much of the file was
 * read.
 */
#include "import/multisensor/KavelNordaReader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnections.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "core/notes/Notes.h"
#include "core/stream/ProgressStream.h"
#include "core/stream/TaggedStream.h"
#include "import/classic/KavelFileReader.h"
#include "import/events/LiqHndlrEventSeries.h"

namespace kelvix {

namespace {

// Upper bound handed to ReadBlockHeader wherever the run-list header itself carries a run count or
// run index.
constexpr std::uint16_t kMaxRunCount = 65000;
constexpr std::int32_t kCascadePixels = 20;
// Older files have no per-run sensor count, so this many sensor notes are read for each run.
constexpr std::int32_t kOlderFormSensorNotes = 8;
// Columns with this name are copied into every per-sensor bundle, whatever sensor they carry.
constexpr const char* kTemperatureTimeColumn = "Meas. Temp. Time";

using TSensorNotes = std::vector<std::unique_ptr<TNotes>>;

// Suffix is appended to the file name to name the run's bundle; Prime marks a run that may be
// discarded by preference.
struct TRunHeading {
    std::string Suffix;
    bool Prime = false;
};

// Skips a block stored as a length followed by that many bytes; a zero or negative length skips
// nothing.
void SkipCountedBytes(TStream& s)
{
    const std::int32_t n = ReadInteger(s);
    if (n > 0) {
        s.RequireAvailable(n);
        s.Skip(n);
    }
}

// The named form stores its own label and prime flag, while the older form only has a block index,
// so its runs are labelled by position and are never prime.
TRunHeading ReadRunHeading(TStream& s, bool Named)
{
    TRunHeading heading;
    if (Named) {
        ReadInteger(s);  // run number
        ReadInteger(s);
        heading.Suffix = " " + ReadWideText(s);
        heading.Prime = ReadBoolean(s);
    } else {
        const std::uint16_t index = ReadBlockHeader(KavelNordaBlock::RunList, kMaxRunCount, s);
        // The index is zero-based, so index 0 gives the suffix "_M1".
        heading.Suffix = "_M" + std::to_string(index + 1);
    }
    // The optional settings block is read only to move the stream past it; none of its values are
    // kept.
    if (ReadBoolean(s)) {
        ReadBlockHeader(KavelNordaBlock::RunSettings, 0, s);
        if (ReadBoolean(s)) ReadInteger(s);
        if (ReadInteger(s) > 0) {
            SkipDoubleArray(s);
            SkipDoubleArray(s);
        }
    }
    // The older form has one more flag after the settings, which is read and dropped.
    if (!Named) ReadBoolean(s);
    return heading;
}

// Returns the run's sensor notes in file order, each tagged with its sensor number, either as
// stored or as its 1-based position in the older form.
TSensorNotes ReadSensorNotes(TStream& s, bool Named)
{
    TSensorNotes notes;
    // In the named form the count comes from the stream and is checked against the bytes left,
    // widened to 64 bits so that twelve times a large count cannot overflow.
    const std::int32_t count = Named ? ReadInteger(s) : kOlderFormSensorNotes;
    if (count < 0) throw EReadError("Stream read error: negative item count " + std::to_string(count));
    // A notes block takes at least its header and a count.
    if (Named) s.RequireAvailable(static_cast<std::int64_t>(count) * 12);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t sensor = Named ? ReadInteger(s) : i + 1;
        auto entry = std::make_unique<TNotes>();
        entry->ReadFromStream(s);
        entry->SetTag(sensor);
        notes.push_back(std::move(entry));
    }
    return notes;
}

// The notes of sensor x are the (x - 1)-th read for the run, whatever
// sensor number the file gave them; a run may hold fewer.
std::unique_ptr<TNotes> SensorNotesCopy(const TSensorNotes& RunNotes, std::int32_t Sensor)
{
    // A sensor outside 1..size gets no notes, for example sensor 9 when only eight were read.
    if (Sensor < 1 || static_cast<std::size_t>(Sensor) > RunNotes.size()) return nullptr;
    auto copy = std::make_unique<TNotes>();
    copy->SetStrings(RunNotes[static_cast<std::size_t>(Sensor) - 1]->Strings());
    copy->SetTag(Sensor);
    return copy;
}

// Replaces the target's event series list with a copy holding only the given sensor's series; it
// leaves the target alone if the source has no such series or that series is empty.
void CopySensorEvents(TGridData& Target, const TGridData& Source, std::int32_t Sensor)
{
    const TLiqHndlrInfo& source = Source.LiqHndlr();
    if (!source.FLiqHndlrEventSeriesList || Sensor < 1 || Sensor > source.FLiqHndlrEventSeriesList->Count()) return;
    const TCustomLiqHndlrEventSeries& series = source.FLiqHndlrEventSeriesList->Items(Sensor - 1);
    if (series.Count() < 1) return;
    // The copy must be of the source's kind; older files can hold a series
    // of the classic instrument here.
    std::unique_ptr<TCustomLiqHndlrEventSeries> copy;
    const bool norda = dynamic_cast<const TNordaLiqHndlrEventSeries*>(&series) != nullptr;
    if (norda)
        copy = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
    else
        copy = std::make_unique<TLiqHndlrEventSeries>();
    copy->CopyFrom(series);
    TLiqHndlrInfo& target = Target.LiqHndlr();
    target.FLiqHndlrEventSeriesList = std::make_unique<TCustomLiqHndlrEventSeriesList>();
    target.FLiqHndlrEventSeriesList->Add(std::move(copy));
    target.FHasLiqHndlrEventSeries = true;
    target.FLiqHndlrSeriesIsNorda = norda;
}

void NameAfterFile(TGridData& Data, const std::string& Name)
{
    Data.SetName(Name);
    // Saving must never overwrite the acquisition file.
    Data.SetFileName(Name + ".ksod");
    // Marks the bundle as version 2 of the native data format, so a save writes that format under
    // the new name.
    Data.SetFileFormat({TKFileType::kftKavelData, 2});
}

class TKavelNordaLoader {
public:
    TKavelNordaLoader(TDataConnections& Connections, const std::string& FileName, bool TempFile, IProgress* Progress)
        : FConnections(Connections), FFileName(FileName), FTempFile(TempFile), FProgress(Progress)
    {
    }

    bool Load();

private:
    // Reads one run; returns its bundle when it is shown unsplit.
    TDataConnection* ReadRun(TStream& s);
    TDataConnection* SplitOrShow(std::unique_ptr<TDataConnection> Run, const TSensorNotes& RunNotes);
    // The runs read whole stay open; the user is told the file is damaged
    // and how much of it that is.
    bool Damaged(const std::exception& Error, const std::string& WhatWasRead) const;

    TDataConnections& FConnections;
    std::string FFileName;
    bool FTempFile;
    IProgress* FProgress;
    // True when the run list uses the named form with a stored count; fixed by Load before any run
    // is read.
    bool FNamed = false;
    // Starts from the preference and may be replaced once by the user's answer.
    bool FSplit = false;
    // Ensures the user is asked about splitting at most once per file.
    bool FAsked = false;
    // Counts bundles shown so far; each one is moved 20 pixels times this count, so they stack
    // rather than cover each other.
    std::int32_t FCascade = 0;
    std::int32_t FDiscardedPrimeRuns = 0;
};

// A cancel is not a read error: it passes on, and the document set drops
// the runs already shown.
bool TKavelNordaLoader::Load()
{
    std::unique_ptr<TFileStream> file;
    std::unique_ptr<TProgressStream> stream;
    std::int32_t runs = 0;
    try {
        file = OpenAcquisitionTaggedFile(FFileName);
        stream = std::make_unique<TProgressStream>(*file, FProgress);
        TStream& s = *stream;
        const TKavel401FileHeader header = ReadKavelFileInfoFromStream(s);
        ReadBlockHeader(KavelNordaBlock::Skipped, 0, s);
        SkipCountedBytes(s);
        std::uint16_t listVersion = 0;
        // Files before version 6 have no versioned run list and fall back to the older form.
        if (header.Version >= 6) listVersion = ReadBlockHeader(KavelNordaBlock::RunList, 1, s);
        FNamed = listVersion == 1;
        if (FNamed) {
            runs = ReadInteger(s);
            if (runs < 0) throw EReadError("Stream read error: negative run count " + std::to_string(runs));
        } else {
            // In the older form the value returned by the run-list header is the run count.
            runs = ReadBlockHeader(KavelNordaBlock::RunList, kMaxRunCount, s);
        }
    } catch (const EOperationCancelled&) {
        throw;
    } catch (const std::exception& e) {
        return Damaged(e, "; none of its data could be read.");
    }

    const TDocumentPreferences& preferences = DocumentPreferences();
    FSplit = preferences.SplitKavel401Files;
    TDataConnection* last = nullptr;
    for (std::int32_t r = 0; r < runs; ++r) {
        try {
            last = ReadRun(*stream);
        } catch (const EOperationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            if (r == 0) return Damaged(e, "; none of its runs could be read.");
            // For example, a failure in the third of five runs gives ": only the first 2 of its 5
            // runs could be read."
            const std::string first = r == 1 ? "the first" : "the first " + std::to_string(r);
            return Damaged(e, ": only " + first + " of its " + std::to_string(runs) + " runs could be read.");
        }
    }
    // Instrument information follows the runs and goes only into the bundle the final run
    // returned; if that run was discarded or split, it is not read.
    if (last != nullptr) {
        try {
            ReadKavelInstrumentInfo(*last->GridData(), *stream);
        } catch (const EOperationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            return Damaged(e, ": its runs could be read, but not the instrument information.");
        }
    }
    stream->Finish();
    // Shown only when every run was a prime run that the preference discarded; an empty file does
    // not trigger it.
    if (runs > 0 && FDiscardedPrimeRuns == runs) {
        Prompts().ShowInformation(
            "Data file did not contain any measurement run data (only prime data). If you want to open prime data, please change the user "
            "preference for prime data (File menu -> Preferences).");
    }
    return true;
}

bool TKavelNordaLoader::Damaged(const std::exception& Error, const std::string& WhatWasRead) const
{
    Prompts().ShowError("Could not open file \"" + FFileName + "\". " + Error.what() + "\nThe file is damaged" + WhatWasRead);
    return false;
}

TDataConnection* TKavelNordaLoader::ReadRun(TStream& s)
{
    const TRunHeading heading = ReadRunHeading(s, FNamed);
    const TDateTime startTime = ReadDouble(s);

    // Until it is shown, the run's bundle is ours: an error drops it.
    std::unique_ptr<TDataConnection> run = FConnections.CreateDataConnection(FTempFile);
    TGridData& data = *run->GridData();
    ReadKavel4XtalData(data, s, startTime);
    ReadKavel4TemperatureData(data, s, startTime);
    data.Notes().ReadFromStream(s);
    const TSensorNotes sensorNotes = ReadSensorNotes(s, FNamed);
    // The event format follows the run-list form, and the flag is set before the events are read.
    data.LiqHndlr().FLiqHndlrSeriesIsNorda = FNamed;
    data.LiqHndlr().ReadLiqHndlrInfoFromStream(s, true, startTime);

    if (heading.Prime && DocumentPreferences().DiscardNordaPrimeData) {
        // The run is read fully before being discarded, so the stream stays positioned at the next
        // run.
        run->Close(nullptr, false, false);
        ++FDiscardedPrimeRuns;
        return nullptr;
    }
    // The file joins the recent list only once a run is kept, so a file holding only discarded
    // prime runs is not added.
    if (const auto& recent = DocumentHooks().AddRecentDataFile) recent(FFileName);
    data.SetNotChanged();
    NameAfterFile(data, ExtractNameOnly(FFileName) + heading.Suffix);
    return SplitOrShow(std::move(run), sensorNotes);
}

TDataConnection* TKavelNordaLoader::SplitOrShow(std::unique_ptr<TDataConnection> Run, const TSensorNotes& RunNotes)
{
    TGridData& data = *Run->GridData();
    const std::int32_t sensors = data.GetXtalCount();
    // The question is only asked for a run with more than one sensor; the answer then applies to
    // the remaining runs of the file.
    if (sensors > 1 && DocumentPreferences().AskBeforeSplitKavel401File && !FAsked) {
        FSplit = FConnections.GetOkToSplitKavel401File();
        FAsked = true;
    }

    // A single-sensor run is always shown whole, even when splitting is chosen.
    if (!FSplit || sensors <= 1) {
        for (std::int32_t k = 1; k <= sensors; ++k) {
            const std::int32_t sensor = data.GetXtalToKeep(k);
            if (auto notes = SensorNotesCopy(RunNotes, sensor)) data.MeaRunXtalNotes().push_back(std::move(notes));
        }
        // Once inserted, the bundle belongs to the set, so on an error it is closed through the
        // set before the error reaches Load.
        TDataConnection& shown = FConnections.InsertDataConnection(std::move(Run), true);
        try {
            shown.SetupGrid();
            shown.UpdateNames();
            shown.MoveFormBy(kCascadePixels * FCascade);
        } catch (...) {
            FConnections.CloseDataConnection(&shown, nullptr, false, false);
            throw;
        }
        // Unsplit bundles move before the increment, so the first sits at offset 0 and the second
        // at 20 pixels.
        ++FCascade;
        return &shown;
    }

    // Each kept sensor gets its own bundle; GetXtalToKeep maps the position k to the sensor number
    // used to pick its columns, notes and events.
    for (std::int32_t k = 1; k <= sensors; ++k) {
        const std::int32_t sensor = data.GetXtalToKeep(k);
        TDataConnection& part = FConnections.InsertDataConnection(FConnections.CreateDataConnection(FTempFile), true);
        // Incremented before the move, so the first part of a split run is already offset by 20
        // pixels.
        ++FCascade;
        try {
            TGridData& target = *part.GridData();
            CopyKavelNordaXtalData(target, data, sensor);
            target.Notes().AddNotes(data.Notes(), "Common notes");
            if (auto notes = SensorNotesCopy(RunNotes, sensor)) target.MeaRunXtalNotes().push_back(std::move(notes));
            CopySensorEvents(target, data, sensor);
            NameAfterFile(target, data.GetName() + " (S" + std::to_string(sensor) + ")");
            part.SetupGrid();
            part.UpdateNames();
            part.MoveFormBy(kCascadePixels * FCascade);
        } catch (...) {
            FConnections.CloseDataConnection(&part, nullptr, false, false);
            throw;
        }
    }
    // The parts hold copies, so the whole-run bundle, which was never shown, is closed; returning
    // null means no bundle takes the instrument information.
    Run->Close(nullptr, false, false);
    return nullptr;
}

}  // namespace

// The display name argument is unused; names come from the file name and each run's heading.
bool LoadKavelNordaDataFile(TDataConnections& Connections, const std::string& sFilename, const std::string& /*sName*/, bool bTempFile,
                            IProgress* Progress)
{
    TKavelNordaLoader loader(Connections, sFilename, bTempFile, Progress);
    return loader.Load();
}

// Builds the target's columns from the source columns whose sensor equals XtalIndex, carries the
// value 255, or is the temperature time column, keeping their values, scale, offset, units and
// model settings.
void CopyKavelNordaXtalData(TGridData& Target, const TGridData& Source, std::int32_t XtalIndex)
{
    const TDataColumns& source = Source.DataColumns();
    TDataColumns& target = Target.DataColumns();
    // The row count is set first so that each added column is sized to the source rows.
    target.SetRowCount(source.RowCount());
    for (std::int32_t c = 1; c <= source.ColCount(); ++c) {
        const TDataColumn& from = *source.GetColumnByIndex(c);
        if (from.Xtal() != XtalIndex && from.Xtal() != 255 && from.Name() != kTemperatureTimeColumn) continue;
        target.AddColumn();
        TDataColumn& to = *target.GetColumnByIndex(target.ColCount());
        const std::span<const double> values = from.ValuesAsDouble();
        const std::span<double> copy = to.ValuesAsDouble();
        // Values start at index 1, so element 0 is skipped; the shorter of the two columns bounds
        // the copy.
        const std::size_t rows = static_cast<std::size_t>(std::min(from.RowCount(), to.RowCount()));
        std::copy_n(values.begin() + 1, rows, copy.begin() + 1);
        to.MarkChanged();
        to.SetName(from.Name());
        to.SetScale(from.Scale());
        to.SetOffset(from.Offset());
        to.SetUnits(from.Units());
        to.SetModelType(from.ModelType());
        to.SetModelingID(from.ModelingID());
        to.SetXtal(from.Xtal());
    }
    Target.Update();
}

}  // namespace kelvix
