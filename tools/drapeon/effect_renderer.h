// The real frame renderer: a composition in the simulated host with the plate as the layer the
// effect is applied to, the scene as its 3D Source and the Rewrap Source as a layer, rendered by
// the effect library exactly as a host renders it.
#pragma once

#include <memory>
#include <string>

#include "drapeon/frame_renderer.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/render_plan.h"
#include "drapeon/sequence/render_stats.h"

namespace cli {

// Where the effect library is: beside the tool when installed, else where the build put it.
std::string effectLibraryPath();

// Loads the effect and sets up the composition for the plan. Throws CliError when the effect
// cannot be loaded. Each frame's device, as the effect reports it, is counted into `stats`.
std::unique_ptr<FrameRenderer> makeEffectRenderer(const RenderOptions& options, const RenderPlan& plan,
                                                  RenderStats* stats = nullptr);

}  // namespace cli
