// `drapeon render`: reads the plate frames, renders each through the effect and writes the results.
#pragma once

#include <string>
#include <vector>

#include "drapeon/render_options.h"
#include "drapeon/sequence/render_plan.h"
#include "drapeon/sequence/render_stats.h"

namespace cli {

// Checks the scene and the files and plans the frames, rendering nothing. Throws CliError /
// UsageError naming the problem. The time taken to read the scene is added to `stats` when given.
RenderPlan prepareRender(RenderOptions& options, RenderStats* stats = nullptr);

// Checks the scene and the files, then renders every frame (what `drapeon render` does once its
// options are read). `resumable`: the user can continue the same command with --skip-existing, so
// an interruption or a failure says how. Throws CliError / UsageError naming the problem.
void renderShot(RenderOptions options, bool resumable = false);

// The whole command from its arguments (after "render"): checks, renders, reports. Returns the exit
// status; errors propagate as CliError / UsageError.
int runRenderCommand(const std::vector<std::string>& args);

}  // namespace cli
