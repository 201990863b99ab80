#pragma once
// Conversions between the program's strings (UTF-8), the user's 8-bit code
// page used by texts in files, and UTF-16LE used by wide texts.

#include <string>
#include <string_view>

namespace kelvix {

// Windows-1252 bytes to UTF-8. Every byte maps to one character, so the
// conversion back gives the same bytes.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252; characters the code page lacks become '?'.
// Invalid UTF-8 sequences are taken byte by byte as Windows-1252.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; invalid sequences are taken byte by byte as Windows-1252.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Decodes one code point from UTF-8 at pos; advances pos. Returns -1 and
// advances one byte for an invalid sequence.
long DecodeUtf8(std::string_view utf8, std::size_t& pos);
void AppendUtf8(std::string& out, unsigned long codePoint);

// The Windows-1252 byte of a Unicode code point, or -1 when it has none.
int UnicodeToCp1252(unsigned long codePoint);
unsigned long Cp1252ToUnicode(unsigned char byte);

}  // namespace kelvix
