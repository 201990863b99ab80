/*
 * Name helpers that accept both slash and backslash as separators, so a point only starts an
 * extension when it lies in the final name component.
 */
#include "core/base/FileNames.h"

#include <algorithm>
#include <cctype>

namespace kelvix {

namespace {

std::size_t NameStart(const std::string& f)
{
    const std::size_t sep = f.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

std::string ExtractNameOnly(const std::string& fileName)
{
    std::string name = fileName.substr(NameStart(fileName));
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string ExtractFileExt(const std::string& fileName)
{
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.rfind('.');
    // A point in a directory name is no extension: for "a.b/c" the point lies before start, so the
    // result is empty.
    if (dot == std::string::npos || dot < start) return {};
    return fileName.substr(dot);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext)
{
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.rfind('.');
    // Without an extension the new one is appended, e.g. "dir.x/file" with ".txt" gives
    // "dir.x/file.txt".
    if (dot == std::string::npos || dot < start) return fileName + ext;
    return fileName.substr(0, dot) + ext;
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds case byte by byte with std::tolower, so only single-byte letters compare
               // case-insensitively.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace kelvix
