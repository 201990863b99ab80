#pragma once
// Reads the RTF that common rich-text editors write (WordPad and other
// RichEdit hosts, word processors) into a TRtfDocument. Lenient: unknown
// control words are ignored, destinations the model has no place for are
// skipped, and any byte sequence gives a document or an ERtfError.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/Errors.h"
#include "core/notes/RtfDocument.h"

namespace kelvix {

// Rich text that cannot be read (groups nested deeper than allowed).
class ERtfError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int kMaxRtfGroupDepth = 256;

// True when the text starts with "{\rtf".
bool IsRtfText(std::string_view text);

// Text that starts with "{\rtf" is read as RTF. Any other text is plain
// text: each line (split at CR LF, CR or LF) becomes a paragraph in the
// default format, as a rich-text editor loads a text file.
// Characters outside escapes are taken as UTF-8, bytes that are not valid
// UTF-8 in the document's code page.
TRtfDocument ReadRtf(std::string_view text);
// The lines joined with line breaks, then read as above.
TRtfDocument ReadRtfLines(const std::vector<std::string>& lines);

}  // namespace kelvix
