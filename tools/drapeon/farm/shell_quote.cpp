#include "drapeon/farm/shell_quote.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

bool isPlain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+:,./-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::string shellQuote(const std::string& word) {
    // '#' starts a comment only at the start of a word.
    const bool plain = !word.empty() && word.front() != '#' &&
                       std::all_of(word.begin(), word.end(), [](char c) { return c == '#' || isPlain(c); });
    if (plain) return word;
    if (std::none_of(word.begin(), word.end(), [](char c) { return isControl(c); })) {
        std::string quoted = "'";
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    // ANSI-C quoting: every byte that is not printable ASCII, and the two that would end or escape
    // the quote, written as an escape.
    std::string quoted = "$'";
    for (char ch : word) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += ch;
        } else if (isControl(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            quoted += hex;
        } else {
            quoted += ch;
        }
    }
    return quoted + "'";
}

std::string shellCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + shellQuote(w);
    return line;
}

}  // namespace cli
