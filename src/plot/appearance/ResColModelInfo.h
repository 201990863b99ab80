#pragma once
// What a column's modelling tags say about the curve that draws it: a
// frequency or dissipation shift (of which sensor and overtone), and
// whether it is model output.

#include <cstdint>
#include <string>

namespace kelvix {

class TDataColumn;

struct TResColModelInfo {
    bool IsResCol = false;  // the ModelingID is an F-ID or a D-ID
    std::int32_t Xtal = 0;
    std::int32_t Overtone = 0;
    bool IsF = false;
    bool IsFit = false;  // ModelType 2
    // The fields besides IsResCol mean something only when it is set.
};

// "F" or "D" followed by one or two characters that read as an integer;
// Overtone receives that integer.
bool IsResModelingID(const std::string& ModelingID, std::int32_t& Overtone);
TResColModelInfo GetResColModelInfo(const TDataColumn& Column);

// The entry of an overtone within its group of 13: ((Overtone - 1) div 2)
// mod 13, truncating towards zero (negative for negative overtones).
int OvertoneEntry(std::int32_t Overtone);

}  // namespace kelvix
