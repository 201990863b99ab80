#pragma once
// The command tail a second program start hands to the running one: the
// parameters joined by blanks, a parameter with a blank in double quotes.

#include <string>
#include <vector>

namespace kelvix {

// A parameter holding a blank (or another separator) is put in double
// quotes; no trailing blank.
std::string BuildCommandTail(const std::vector<std::string>& Parameters);
// The parameters again: separated by blanks outside double quotes, the
// quotes removed. "(empty)" (what an empty tail reads as) gives none.
std::vector<std::string> SplitCommandTail(const std::string& Tail);

}  // namespace kelvix
