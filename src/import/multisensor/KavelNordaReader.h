#pragma once
// The multi-sensor instrument line's acquisition files (".ksod"): a
// sequence of measurement runs (and prime runs), each opened as a data
// document, optionally split into one document per sensor.

#include <cstdint>
#include <string>

namespace kelvix {

class TDataConnections;
class IProgress;
class TGridData;

namespace KavelNordaBlock {
inline constexpr std::uint16_t Skipped = 2500;
inline constexpr std::uint16_t RunList = 2501;
inline constexpr std::uint16_t RunSettings = 2070;
}  // namespace KavelNordaBlock

// Opens every run of the file into the set. False on any error, without a
// message: the run being read is dropped, earlier runs stay open. Reports
// the bytes read to Progress; when it cancels, EOperationCancelled passes
// on (the runs already shown stay for the caller to drop).
bool LoadKavelNordaDataFile(TDataConnections& Connections, const std::string& sFilename, const std::string& sName, bool bTempFile,
                            IProgress* Progress = nullptr);

// The document of one sensor from a run document: the source's row count
// and every column of the sensor, the common columns (Xtal 255) and the
// temperature time, with their values and acquisition properties.
void CopyKavelNordaXtalData(TGridData& Target, const TGridData& Source, std::int32_t XtalIndex);

}  // namespace kelvix
