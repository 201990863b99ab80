#pragma once
// Arrays and the error class shared by the numerical engines.

#include <vector>

#include "core/base/Errors.h"

namespace kelvix {

using TDoubleArray = std::vector<double>;
using TDoubleMatrix = std::vector<TDoubleArray>;  // an array of rows
using TIntegerArray = std::vector<int>;

// Every error raised by a fitting engine.
class EFittingError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace kelvix
