#pragma once
// A small argument reader for the commands of kelvix-cli.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvix::cli {

// Thrown for wrong usage; main prints the message and exits with status 2.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TArgs {
public:
    // `valued` names options that take a value ("--rows"); `flags` those that
    // do not. Anything else starting with "--" is an error.
    TArgs(const std::vector<std::string>& args, const std::set<std::string>& valued, const std::set<std::string>& flags);

    const std::vector<std::string>& Positional() const { return FPositional; }
    bool Flag(const std::string& name) const { return FFlags.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;

    std::int64_t Integer(const std::string& name, std::int64_t def, std::int64_t min, std::int64_t max) const;
    double Number(const std::string& name, double def) const;
    std::vector<int> IntegerList(const std::string& name, const std::vector<int>& def) const;

private:
    std::vector<std::string> FPositional;
    std::set<std::string> FFlags;
    std::multimap<std::string, std::string> FValues;
};

}  // namespace kelvix::cli
