#pragma once
// The 8-bit code pages that \'hh escapes of rich text may be written in.

namespace kelvix {

// Windows-1252 and the other single-byte Windows code pages (874, 1250,
// 1251, 1253 to 1258).
bool IsSupportedRtfCodePage(int codePage);
// The Unicode code point of a byte in the code page; unsupported code pages
// are read as Windows-1252.
unsigned long RtfByteToUnicode(int codePage, unsigned char byte);

}  // namespace kelvix
