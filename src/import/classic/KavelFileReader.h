#pragma once
// The acquisition program's classic binary files (".ksd"): file
// information, sensor and temperature blocks (the multi-sensor files reuse
// them), instrument information, and the time unit of imported time columns.

#include <cstdint>
#include <string>

#include "core/base/Progress.h"
#include "core/base/Types.h"
#include "core/stream/Stream.h"

namespace kelvix {

class TGridData;
class TDataColumn;

namespace KavelBlock {
inline constexpr std::uint16_t FileInfo = 2010;
inline constexpr std::uint16_t TemperatureHeader = 2012;
inline constexpr std::uint16_t TemperatureTrace = 2013;
inline constexpr std::uint16_t Temperature = 2014;
inline constexpr std::uint16_t XtalData = 2020;
inline constexpr std::uint16_t Xtal = 2030;
inline constexpr std::uint16_t Harmonic = 2050;
inline constexpr std::uint16_t InstrumentInfo = 2111;
inline constexpr std::uint16_t Optical = 2400;
}  // namespace KavelBlock

struct TKavel401FileHeader {
    std::uint16_t Version = 0;  // of block 2010
    std::int32_t ChamberType = 0;
    std::string ChamberID;
    std::int32_t InstrFamily = 0;
    TDateTime StartAcqTime = 0;  // 0 when the file does not store it
};

// Chamber type, instrument family and block 2010; the stream is positioned
// after the acquisition program's file header.
TKavel401FileHeader ReadKavelFileInfoFromStream(TStream& Stream);

// Block 2020 with the blocks of every sensor: a time column and F/D columns
// per overtone for each sensor, and the optical signals of block 2400.
void ReadKavel4XtalData(TGridData& Data, TStream& Stream, TDateTime AcqStartTime);

// Blocks 2012, 2013 and 2014: the temperature columns.
void ReadKavel4TemperatureData(TGridData& Data, TStream& Stream, TDateTime AcqStartTime);

// Block 2111 into the document's instrument information, which is left as
// it was when the block cannot be read.
void ReadKavelInstrumentInfo(TGridData& Data, TStream& Stream);

// Converts a time column holding date-time values (days) to the user's
// preferred unit, counted from AcqStartTime; with the preference not to
// scale acquisition files the days are kept.
void SetTimeFormatForKavel401File(TDataColumn& ACol, TDateTime AcqStartTime);

// "F_1:3", "D_2:11", "Time_1".
std::string KavelFColumnName(std::int32_t Sensor, std::int64_t Overtone);
std::string KavelDColumnName(std::int32_t Sensor, std::int64_t Overtone);
std::string KavelTimeColumnName(std::int32_t Sensor);

// Reads a whole binary classic file. False when the header or the file
// information cannot be read, or on any later error, whose text goes to
// ErrorText; whatever was read stays in the document. Reports the bytes
// read to Progress and raises EOperationCancelled when it cancels.
bool LoadOvoKavelFile(TGridData& Data, const std::string& FileName, IProgress* Progress = nullptr, std::string* ErrorText = nullptr);
// The same from a stream positioned at the acquisition program's header.
bool LoadOvoKavelStream(TGridData& Data, TStream& Stream, const std::string& FileName = {}, IProgress* Progress = nullptr,
                        std::string* ErrorText = nullptr);

}  // namespace kelvix
