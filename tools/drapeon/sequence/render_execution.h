// Carrying out a render plan: read each frame's inputs, render, write the output all-or-nothing.
#pragma once

#include "drapeon/frame_renderer.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/progress_meter.h"
#include "drapeon/sequence/render_plan.h"
#include "drapeon/sequence/render_stats.h"

namespace cli {

// Renders every job of the plan with `threads` frames at once. Each output appears under its final
// name only when complete. Stops at the first failing frame and rethrows its error; frames already
// written stay (they are complete). When `stats` is given, each frame's read, render and write
// times are added to it.
void executeRender(const RenderOptions& options, const RenderPlan& plan, FrameRenderer& renderer,
                   ProgressMeter& progress, RenderStats* stats = nullptr);

}  // namespace cli
