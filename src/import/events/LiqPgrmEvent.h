#pragma once
// The timed events of an instrument's liquid handler, as the acquisition
// programs record them.

#include <cstdint>
#include <string>

#include "core/base/Types.h"

namespace kelvix {

// Multi-sensor line. The word read from a file is kept as it is, so a type
// this program does not know survives a save (and is drawn as "other").
enum class TNordaLiqPgrmEventType : std::uint16_t {
    npetStartSampleFlow = 0,
    npetStopSampleFlow = 1,
    npetStartStitch = 2,
    npetStopStitch = 3,
    npetPortFilled = 4,
    npetFillTubeStarted = 5,
    npetFillTubeStopped = 6,
};

struct TNordaLiqPgrmEvent {
    TNordaLiqPgrmEventType EventType = TNordaLiqPgrmEventType::npetStartSampleFlow;
    TDateTime EventTime = 0.0;
    std::string Caption;
    std::int32_t Xtal = 0;  // sensor
    double Speed = 0.0;     // ml/min
    std::int32_t Rack = 0;
    char16_t Row = u'\0';
    std::int32_t Col = 0;
    bool FinalItem = false;

    friend bool operator==(const TNordaLiqPgrmEvent&, const TNordaLiqPgrmEvent&) = default;
};

// Event types of the classic instrument; other values occur and are kept.
inline constexpr std::uint8_t kLiqPgrmPump = 0;
inline constexpr std::uint8_t kLiqPgrmMoveTo = 1;
inline constexpr std::uint8_t kLiqPgrmRinse = 2;
inline constexpr std::uint8_t kLiqPgrmMoveTo2 = 6;

// Classic instrument. The acquisition program's pause times are not stored
// and its drawing object is the series' business, so neither is kept here.
struct TLiqPgrmEvent {
    std::uint8_t EventType = kLiqPgrmPump;
    double LimitValue = 0.0;
    bool LimitIsVolume = false;
    double Speed = 0.0;
    std::int32_t Rack = 0;
    std::int32_t Row = 0;
    TDateTime DoneTime = 0.0;
    std::string Caption;
    bool FinalItem = false;

    friend bool operator==(const TLiqPgrmEvent&, const TLiqPgrmEvent&) = default;
};

}  // namespace kelvix
