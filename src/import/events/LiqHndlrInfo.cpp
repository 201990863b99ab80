/*
 * Reads and writes a document's liquid-handler event series block. ReadLiqHndlrInfoFromStream uses
 * the block version, the file kind and the file date to decide whether the stream holds nothing,
 * one classic series or a counted list of multi-sensor series. It reads them into a fresh list and
 * only then moves that list into the three fields. WriteLiqHndlrInfoToStream writes the version 2
 * layout: header, presence flag, kind flag, then either a count and every multi-sensor series or
 * the first classic series alone.
 */
#include "import/events/LiqHndlrInfo.h"

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "import/events/EventStreamItems.h"

namespace kelvix {

namespace {

// Version written by WriteLiqHndlrInfoToStream and passed to ReadBlockHeader when reading.
constexpr std::uint16_t kLiqHndlrInfoVersion = 2;

// The smallest multi-sensor series block: header, version 2 settings, final
// item colour and marker, an empty event list.
constexpr std::int64_t kMinNordaSeriesBytes = 4 + 36 + 6 + 8;

void ReadNordaSeries(TCustomLiqHndlrEventSeriesList& List, TStream& Stream)
{
    // Each multi-sensor series starts from kDefaultDeadPumpVolumeUl before its stored data is
    // read; the list then takes ownership of it.
    auto series = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
    series->ReadFromStream(Stream, true);
    List.Add(std::move(series));
}

void ReadNordaSeriesList(TCustomLiqHndlrEventSeriesList& List, TStream& Stream)
{
    // Reads count series in turn, so a count of 0 leaves the list empty.
    const std::int32_t count = events_detail::ReadCheckedCount(Stream, kMinNordaSeriesBytes);
    for (std::int32_t i = 0; i < count; ++i) ReadNordaSeries(List, Stream);
}

void ReadClassicSeries(TCustomLiqHndlrEventSeriesList& List, TStream& Stream)
{
    auto series = std::make_unique<TLiqHndlrEventSeries>();
    series->ReadFromStream(Stream, true);
    List.Add(std::move(series));
}

bool IsNordaSeries(const TCustomLiqHndlrEventSeries& Series) { return dynamic_cast<const TNordaLiqHndlrEventSeries*>(&Series) != nullptr; }

}  // namespace

void TLiqHndlrInfo::ReadLiqHndlrInfoFromStream(TStream& Stream, bool IsKavelFile, TDateTime FileDate)
{
    const std::uint16_t version = ReadBlockHeader(kLiqHndlrInfoBlockID, kLiqHndlrInfoVersion, Stream);
    const bool hasSeries = ReadBoolean(Stream);
    // Read into a list of our own so that a failed read leaves the document
    // as it was.
    auto list = std::make_unique<TCustomLiqHndlrEventSeriesList>();
    // Starts from the caller's flag; only the version 0 acquisition branch keeps it unchanged as
    // the series kind.
    bool isNorda = FLiqHndlrSeriesIsNorda;
    if (!IsKavelFile) {
        if (hasSeries) {
            if (version < 2) {
                // Version 0 blocks hold a counted run of bytes before the series, which is
                // skipped.
                if (version == 0) events_detail::SkipCountedBytes(Stream);
                isNorda = false;
                ReadClassicSeries(*list, Stream);
            } else {
                isNorda = ReadBoolean(Stream);
                if (isNorda) ReadNordaSeriesList(*list, Stream);
                else ReadClassicSeries(*list, Stream);
            }
        }
    } else if (version == 0) {
        if (hasSeries) {
            events_detail::SkipCountedBytes(Stream);
            if (isNorda) ReadNordaSeries(*list, Stream);
            else ReadClassicSeries(*list, Stream);
        }
    } else if (version == 2 || FileDate > kNordaSeriesInKavelFilesDate) {
        // These blocks always hold a (possibly empty) list of multi-sensor
        // series, whatever the flag before it says. Marking the kind keeps a
        // later save readable.
        ReadNordaSeriesList(*list, Stream);
        isNorda = true;
    }

    // An empty list, including a multi-sensor list with a count of 0, clears the flag and drops
    // the list; FLiqHndlrSeriesIsNorda then keeps its old value.
    if (list->Count() == 0) {
        FHasLiqHndlrEventSeries = false;
        FLiqHndlrEventSeriesList.reset();
    } else {
        FHasLiqHndlrEventSeries = true;
        FLiqHndlrEventSeriesList = std::move(list);
        FLiqHndlrSeriesIsNorda = isNorda;
    }
}

void TLiqHndlrInfo::WriteLiqHndlrInfoToStream(TStream& Stream) const
{
    WriteBlockHeader(kLiqHndlrInfoBlockID, kLiqHndlrInfoVersion, Stream);
    // A flag without series would announce a series that is not there.
    const bool hasSeries = FHasLiqHndlrEventSeries && FLiqHndlrEventSeriesList != nullptr && FLiqHndlrEventSeriesList->Count() > 0;
    WriteBoolean(hasSeries, Stream);
    if (!hasSeries) return;
    const TCustomLiqHndlrEventSeriesList& list = *FLiqHndlrEventSeriesList;
    WriteBoolean(FLiqHndlrSeriesIsNorda, Stream);
    if (FLiqHndlrSeriesIsNorda) {
        // Each item must be a multi-sensor series for the kind flag just written to describe the
        // list.
        for (int i = 0; i < list.Count(); ++i) {
            KX_ASSERT(IsNordaSeries(list.Items(i)), "Liquid handler series list holds only multi-sensor series");
        }
        WriteInteger(list.Count(), Stream);
        for (int i = 0; i < list.Count(); ++i) list.Items(i).WriteToStream(Stream);
    } else {
        // A classic list is written as its first series alone, matching the reader, which reads
        // exactly one classic series.
        KX_ASSERT(!IsNordaSeries(list.Items(0)), "Liquid handler series list holds a classic series");
        list.Items(0).WriteToStream(Stream);
    }
}

void TLiqHndlrInfo::CreateLiqHndlrEventSeriesList(bool SetHasLiqHndlrEventSeries)
{
    // An existing list is kept with its series; a false argument leaves FHasLiqHndlrEventSeries as
    // it was rather than clearing it.
    if (!FLiqHndlrEventSeriesList) FLiqHndlrEventSeriesList = std::make_unique<TCustomLiqHndlrEventSeriesList>();
    if (SetHasLiqHndlrEventSeries) FHasLiqHndlrEventSeries = true;
}

}  // namespace kelvix
