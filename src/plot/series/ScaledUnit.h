#pragma once
// The unit of a column shown on an axis title, with its scale turned into
// an SI prefix where it is a power of ten (Hz at scale 1000 is kHz).

#include <string>

namespace kelvix {

// Raises the assertion "Scale cannot be zero" for a zero scale.
std::string ScaledUnit(const std::string& Unit, double Scale);

}  // namespace kelvix
