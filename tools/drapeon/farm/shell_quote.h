// Quoting for bash: any word, whatever it holds, written so that bash reads it back as exactly that
// one word, with nothing expanded or run.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Plain words stay as they are; others go in single quotes, or in $'...' when they hold control
// characters (a newline, a tab), so the result never spans lines.
std::string shellQuote(const std::string& word);

// Words joined by spaces, each quoted.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace cli
