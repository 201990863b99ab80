/*
 * Splits command-line words into positional arguments, flags and valued options, then converts
 * option values on request, throwing EUsage on any error. A repeated option keeps every value in
 * order; Value returns the last one and Values returns all of them.
 */
#include "app/cli/CliArgs.h"

#include <charconv>

#include "core/base/NumberText.h"

namespace kelvix::cli {

TArgs::TArgs(const std::vector<std::string>& args, const std::set<std::string>& valued, const std::set<std::string>& flags)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only words longer than two characters that start with "--" are options, so a bare "--"
        // and single-dash words such as -5 are positional.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a;
            std::optional<std::string> inlineValue;
            // The first = splits the word: "--out=a=b" gives the name --out and the value a=b.
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
            if (valued.count(name) != 0) {
                if (inlineValue) {
                    FValues.emplace(name, *inlineValue);
                } else {
                    // Without an inline value, the next word is taken whatever it is, even one
                    // starting with --.
                    if (i + 1 >= args.size()) throw EUsage("option " + name + " needs a value");
                    FValues.emplace(name, args[++i]);
                }
            } else if (flags.count(name) != 0 && !inlineValue) {
                FFlags.insert(name);
            } else {
                throw EUsage("unknown option " + a);
            }
        } else {
            FPositional.push_back(a);
        }
    }
}

std::optional<std::string> TArgs::Value(const std::string& name) const
{
    const auto range = FValues.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    // The multimap keeps equal keys in insertion order, so the last occurrence wins.
    return std::prev(range.second)->second;
}

std::vector<std::string> TArgs::Values(const std::string& name) const
{
    std::vector<std::string> out;
    const auto range = FValues.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

std::int64_t TArgs::Integer(const std::string& name, std::int64_t def, std::int64_t min, std::int64_t max) const
{
    const auto v = Value(name);
    if (!v) return def;
    std::int64_t n = 0;
    // from_chars must consume the whole text, so "12x", " 12" and "+12" all fail.
    const auto res = std::from_chars(v->data(), v->data() + v->size(), n);
    if (res.ec != std::errc() || res.ptr != v->data() + v->size()) throw EUsage(name + ": '" + *v + "' is not a whole number");
    if (n < min || n > max) throw EUsage(name + ": " + *v + " lies outside " + std::to_string(min) + ".." + std::to_string(max));
    return n;
}

double TArgs::Number(const std::string& name, double def) const
{
    const auto v = Value(name);
    if (!v) return def;
    double d = 0;
    if (!TryStrToFloat(*v, d, '.')) throw EUsage(name + ": '" + *v + "' is not a number");
    return d;
}

std::vector<int> TArgs::IntegerList(const std::string& name, const std::vector<int>& def) const
{
    const auto v = Value(name);
    if (!v) return def;
    std::vector<int> out;
    std::size_t start = 0;
    // Because of the <=, an empty value or a trailing comma still yields one empty item, which is
    // passed to TryStrToInt. With "1,2", the first pass takes "1" at start 0, then "2" from start
    // 2, where no comma is left and the loop ends.
    while (start <= v->size()) {
        const std::size_t comma = v->find(',', start);
        const std::string item = v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::int32_t n = 0;
        if (!TryStrToInt(item, n)) throw EUsage(name + ": '" + item + "' is not a whole number");
        out.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace kelvix::cli
