// Runs the built drapeon binary (or another program) with arguments, no shell, and collects what
// it printed.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The drapeon binary, or any program by path.
ToolRun runTool(const std::vector<std::string>& args);
ToolRun runProgram(const std::string& program, const std::vector<std::string>& args);

// Lines of a text, without their newlines.
std::vector<std::string> lines(const std::string& text);

}  // namespace clitest
