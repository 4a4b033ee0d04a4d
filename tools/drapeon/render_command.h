// `drapeon render`: reads the plate frames, renders each through the effect and writes the results.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The whole command from its arguments (after "render"): checks, renders, reports. Returns the exit
// status; errors propagate as CliError / UsageError.
int runRenderCommand(const std::vector<std::string>& args);

}  // namespace cli
