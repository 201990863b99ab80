#pragma once
// Tags the columns of a freshly loaded file for the models (sensor,
// modelling ID, model type), recognising the naming scheme of the file.

#include "core/base/Types.h"

namespace kelvix {

class TDataColumns;

enum class TColumnNamingScheme {
    cnsNone,
    cnsMultiSensor,            // F_n:oo, D_n:oo, Time_n
    cnsMultiSensorCommonTime,  // the same with a first column named Time
    cnsAcquisitionText,        // F:k, D:k, AcqTime: of the acquisition program's text files
    cnsClassic,                // F3/3 (Hz), D3 (1E-6), Time (min)
};

// The scheme decided by the first column from StartCol on that matches a
// pattern; DecidingCol returns that column (0 when none matched).
TColumnNamingScheme ClassifyColumnNames(const TDataColumns& Columns, const TKFileFormat& FileFormat, std::int32_t StartCol,
                                        std::int32_t& DecidingCol);

// Tags only when two columns in a row agree on the scheme; never replaces
// a modelling ID already set nor a model type other than 0.
void AssignColumnModelTypeInfo(TDataColumns& Columns, const TKFileFormat& FileFormat);

}  // namespace kelvix
