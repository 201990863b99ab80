#pragma once
// Writes a TRtfDocument as RTF the way a simple rich-text editor saves it:
// 7-bit ASCII, Windows-1252 characters above 127 as \'hh, all others as
// \uN? with a '?' fallback (\uc1), one paragraph per line.

#include <string>
#include <vector>

#include "core/notes/RtfDocument.h"

namespace kelvix {

// The RTF split into lines; none contains a line break character.
std::vector<std::string> WriteRtfLines(const TRtfDocument& document);
// The lines joined with CR LF (and a final CR LF).
std::string WriteRtf(const TRtfDocument& document);

}  // namespace kelvix
