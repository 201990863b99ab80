#pragma once
// File name helpers shared by documents, windows and captions.

#include <string>

namespace kelvix {

// The text after the last path separator with everything from the last
// point removed: the document name of a file.
std::string ExtractNameOnly(const std::string& fileName);
// The extension with its point ("" when there is none), as written.
std::string ExtractFileExt(const std::string& fileName);
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
bool SameText(const std::string& a, const std::string& b);

}  // namespace kelvix
