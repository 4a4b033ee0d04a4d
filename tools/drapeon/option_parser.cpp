/*
 * Turns a command's argument list into named values, flags and positional arguments against a
 * table of OptionSpec, and turns option text into checked numbers and choices. parseArgs walks the
 * arguments once, left to right: an entry with an empty valueName is a flag, and any other takes
 * the text after '=' or the next argument. describeOptions prints the same table for --help. The
 * read functions throw UsageError messages that name the option and quote the text.
 */
#include "drapeon/option_parser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "drapeon/cli_error.h"

namespace cli {

// Looks only in values, so a flag always gives nullopt here; flags are tested with has.
std::optional<std::string> ParsedArgs::get(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     const std::string& command) {
    ParsedArgs out;
    auto find = [&](const std::string& name) -> const OptionSpec* {
        for (const auto& s : specs) {
            if (s.name == name) return &s;
        }
        return nullptr;
    };
    const std::string seeHelp = " (see " + command + " --help)";
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Positional unless it looks like "--…" or is exactly "-h": after "--", a lone "-", plain
        // words and single-dash text all fall here.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
            // Single-dash text whose second character is a digit stays positional, so "-5" or
            // "-0.5" is kept as an argument while "-x" is refused.
            if (!optionsEnded && arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'))
                throw UsageError("unknown option " + arg + seeHelp);
            out.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --help only sets a flag; parsing goes on, so later errors in the same line are still
        // reported.
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            continue;
        }
        // For "--frames=1-10" the name becomes "frames" and the inline value "1-10"; only the
        // first '=' splits, so the value may itself contain '='.
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        if (size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionSpec* spec = find(name);
        if (!spec) throw UsageError("unknown option --" + name + seeHelp);
        // has checks both values and flags, so a flag repeated is refused just as a valued option
        // is.
        if (out.has(name)) throw UsageError("--" + name + " is given twice");
        if (spec->valueName.empty()) {
            if (inlineValue) throw UsageError("--" + name + " takes no value");
            out.flags.insert(name);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value " + spec->valueName);
            // The next argument is taken whatever it looks like, so "--out --quiet" makes
            // "--quiet" the value of --out.
            inlineValue = args[++i];
        }
        out.values[name] = *inlineValue;
    }
    return out;
}

std::string describeOptions(const std::vector<OptionSpec>& specs) {
    std::ostringstream s;
    for (const auto& o : specs) {
        std::string left = "  --" + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        // Names are padded to a 32-column help column; a left part of 32 characters or more puts
        // its help on the next line, indented 32 spaces.
        if (left.size() < 32)
            left.resize(32, ' ');
        else
            left += "\n" + std::string(32, ' ');
        s << left << o.help << "\n";
    }
    return s.str();
}

namespace {
UsageError badValue(const std::string& option, const std::string& text, const std::string& why) {
    return UsageError(option + ": \"" + text + "\" " + why);
}
}  // namespace

int readInt(const std::string& option, const std::string& text, long long min, long long max) {
    long long v = 0;
    // from_chars takes no leading '+' or whitespace; text past the number ("12x") or a value
    // beyond long long is reported as not a whole number.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        throw badValue(option, text, "is not a whole number");
    if (v < min || v > max)
        throw badValue(option, text,
                       "is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    // The cast keeps the value only when min and max lie within int, as the bounds passed in
    // render_options do.
    return static_cast<int>(v);
}

double readNumber(const std::string& option, const std::string& text, double min, double max) {
    char* end = nullptr;
    // Empty text never reaches strtod; strtod skips leading whitespace, so " 5" is accepted, while
    // trailing text is refused, and isfinite rejects "inf" and "nan".
    const double v = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
        throw badValue(option, text, "is not a number");
    if (v < min || v > max) {
        std::ostringstream r;
        r << "is out of range (" << min << " to " << max << ")";
        throw badValue(option, text, r.str());
    }
    return v;
}

std::pair<double, double> readNumberPair(const std::string& option, const std::string& text, double min,
                                         double max, bool secondOptional) {
    // Only the first comma splits: "1,2,3" gives a second part "2,3", which readNumber refuses.
    // With secondOptional, "2" gives (2, 2).
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        if (!secondOptional) throw badValue(option, text, "needs two numbers written A,B");
        double v = readNumber(option, text, min, max);
        return {v, v};
    }
    return {readNumber(option, text.substr(0, comma), min, max),
            readNumber(option, text.substr(comma + 1), min, max)};
}

std::string readChoice(const std::string& option, const std::string& text,
                       const std::vector<std::string>& choices) {
    for (const auto& c : choices) {
        if (c == text) return c;
    }
    // The message lists the choices joined by '|': {"8", "16", "32"} gives "is not one of
    // 8|16|32".
    std::string list;
    for (const auto& c : choices) list += (list.empty() ? "" : "|") + c;
    throw badValue(option, text, "is not one of " + list);
}

}  // namespace cli
