// `drapeon render`: reads the plate frames, renders each through the effect and writes the results.
#pragma once

#include <string>
#include <vector>

#include "drapeon/render_options.h"

namespace cli {

// Checks the scene and the files, then renders every frame (what `drapeon render` does once its
// options are read). Throws CliError / UsageError naming the problem.
void renderShot(RenderOptions options);

// The whole command from its arguments (after "render"): checks, renders, reports. Returns the exit
// status; errors propagate as CliError / UsageError.
int runRenderCommand(const std::vector<std::string>& args);

}  // namespace cli
