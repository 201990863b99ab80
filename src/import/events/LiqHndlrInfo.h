#pragma once
// The liquid-handler events a data document keeps, and their block in data
// files and acquisition files.

#include <memory>

#include "core/base/Types.h"
#include "core/stream/Stream.h"
#include "import/events/LiqHndlrEventSeries.h"

namespace kelvix {

// Acquisition files of version 1 carry multi-sensor series only when made
// after this date (6 May 2013).
inline constexpr TDateTime kNordaSeriesInKavelFilesDate = 41400.0;

class TLiqHndlrInfo {
public:
    bool FHasLiqHndlrEventSeries = false;
    std::unique_ptr<TCustomLiqHndlrEventSeriesList> FLiqHndlrEventSeriesList;
    // The list holds multi-sensor series (one per sensor).
    bool FLiqHndlrSeriesIsNorda = false;

    // Block 2324. IsKavelFile: an acquisition file, whose series kind the
    // caller has set in FLiqHndlrSeriesIsNorda; FileDate decides whether a
    // version 1 block holds series. On an error nothing is changed.
    void ReadLiqHndlrInfoFromStream(TStream& Stream, bool IsKavelFile, TDateTime FileDate);
    void WriteLiqHndlrInfoToStream(TStream& Stream) const;
    // Creates the list when missing; SetHasLiqHndlrEventSeries also sets
    // FHasLiqHndlrEventSeries.
    void CreateLiqHndlrEventSeriesList(bool SetHasLiqHndlrEventSeries);
};

}  // namespace kelvix
