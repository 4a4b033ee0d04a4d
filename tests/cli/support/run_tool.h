// Runs the built drapeon binary with arguments (no shell) and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun runTool(const std::vector<std::string>& args);

// Lines of a text, without their newlines.
std::vector<std::string> lines(const std::string& text);

}  // namespace clitest
