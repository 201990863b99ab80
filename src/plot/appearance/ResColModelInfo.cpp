/*
 * Reads a data column's modelling ID, sensor and model type into one record, and maps an overtone
 * to its entry in a group of 13 appearances.
 */
#include "plot/appearance/ResColModelInfo.h"

#include <string_view>

#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "plot/appearance/AppearanceColours.h"

namespace kelvix {

bool IsResModelingID(const std::string& ModelingID, std::int32_t& Overtone)
{
    if (ModelingID.size() < 2 || ModelingID.size() > 3) return false;
    if (ModelingID[0] != 'F' && ModelingID[0] != 'D') return false;
    return TryStrToInt(std::string_view(ModelingID).substr(1), Overtone);
}

TResColModelInfo GetResColModelInfo(const TDataColumn& Column)
{
    TResColModelInfo info;
    const std::string& id = Column.ModelingID();
    info.IsResCol = IsResModelingID(id, info.Overtone);
    info.Xtal = Column.Xtal();
    info.IsF = !id.empty() && id[0] == 'F';
    info.IsFit = Column.ModelType() == 2;
    return info;
}

// Odd overtones 1, 3 and 5 give entries 0, 1 and 2; overtone 27 gives 13 mod 13 = 0, sharing entry
// 0 with overtone 1.
int OvertoneEntry(std::int32_t Overtone) { return ((Overtone - 1) / 2) % kOvertoneAppearanceCount; }

}  // namespace kelvix
