// A small command-line parser: "--name value", "--name=value", flags, positional arguments, and
// value readers that turn text into numbers with clear messages.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct OptionSpec {
    std::string name;       // without the dashes: "frames"
    std::string valueName;  // "RANGE"; empty for a flag
    std::string help;
};

struct ParsedArgs {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> positional;
    bool help = false;  // -h or --help was given

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::optional<std::string> get(const std::string& name) const;
};

// `command` names the command in messages ("drapeon render"). Throws UsageError for an unknown or
// repeated option, a missing value, or a value given to a flag.
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     const std::string& command);

// The options block of a --help text, one option a line.
std::string describeOptions(const std::vector<OptionSpec>& specs);

// Value readers: `option` names the option in the message ("--fps: \"abc\" is not a number").
int readInt(const std::string& option, const std::string& text, long long min, long long max);
double readNumber(const std::string& option, const std::string& text, double min, double max);
// "X" (Y = X) or "X,Y".
std::pair<double, double> readNumberPair(const std::string& option, const std::string& text, double min,
                                         double max, bool secondOptional);
// One of `choices` (as written); the message lists them.
std::string readChoice(const std::string& option, const std::string& text,
                       const std::vector<std::string>& choices);

}  // namespace cli
