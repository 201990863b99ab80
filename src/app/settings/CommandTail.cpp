/*
 * Joins parameters into one blank-separated line and splits such a line back, with double quotes
 * grouping text that holds separators.
 */
#include "app/settings/CommandTail.h"

#include <algorithm>

namespace kelvix {

namespace {

bool IsSeparator(char c)
{
    // Every byte up to the space counts, so tabs and other control bytes are quoted and split on
    // as well.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string BuildCommandTail(const std::vector<std::string>& Parameters)
{
    std::string tail;
    for (const std::string& p : Parameters) {
        if (!tail.empty()) tail.push_back(' ');
        if (std::any_of(p.begin(), p.end(), IsSeparator))
            tail += "\"" + p + "\"";
        else
            tail += p;
    }
    return tail;
}

std::vector<std::string> SplitCommandTail(const std::string& Tail)
{
    std::vector<std::string> out;
    if (Tail == "(empty)") return out;
    std::size_t i = 0;
    while (i < Tail.size()) {
        while (i < Tail.size() && IsSeparator(Tail[i])) ++i;
        if (i >= Tail.size()) break;
        std::string p;
        bool quoted = false;
        // A quote toggles grouping and is dropped: a "b c" gives the two parameters a and b c.
        for (; i < Tail.size() && (quoted || !IsSeparator(Tail[i])); ++i) {
            if (Tail[i] == '"')
                quoted = !quoted;
            else
                p.push_back(Tail[i]);
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace kelvix
