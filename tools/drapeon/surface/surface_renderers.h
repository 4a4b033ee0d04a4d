// Frame renderers that need to know what the camera saw: the unwrap with unseen texels cleared,
// and ST maps.
#pragma once

#include <memory>

#include "drapeon/frame_renderer.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/render_plan.h"

namespace cli {

// Whether a render with these options clears unseen texels: a projection unwrap without --unseen
// keep, from an Alembic scene. (A composition's solid is placed by the host's own camera model,
// which the tool's projection does not follow: its unwrap stays as the effect draws it.)
bool clearsUnseenTexels(const RenderOptions& options);

// The effect's unwrap (from `unwrap`), with every texel the camera did not see made transparent
// black: hidden behind other geometry, turned away, or outside the frame.
std::unique_ptr<FrameRenderer> makeSeenOnlyUnwrap(std::unique_ptr<FrameRenderer> unwrap,
                                                  const RenderOptions& options, const RenderPlan& plan);

// For each plate pixel, in 32-bit float: R and G the u and v of the surface seen through its centre
// (as the unwrap lays UV out, so the map indexes our unwraps), B 0, A 1 where a surface covers the
// centre and 0 elsewhere. Not filtered across silhouettes.
std::unique_ptr<FrameRenderer> makeStMapRenderer(const RenderOptions& options, const RenderPlan& plan);

}  // namespace cli
