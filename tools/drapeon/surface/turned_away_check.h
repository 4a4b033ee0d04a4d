// A warning before rendering when the camera mostly sees the back of the mesh. Alembic's front
// faces wind clockwise; a file written with the other convention shows the camera back faces
// everywhere, and an unwrap that keeps only what faces the camera comes out nearly empty.
#pragma once

#include <optional>
#include <string>

#include "drapeon/render_options.h"
#include "drapeon/sequence/render_plan.h"

namespace cli {

// Looks at the shot's first frame (its last, when the camera sees no surface in the first): a
// warning naming --unseen keep when more plate pixels see back faces than front faces.
std::optional<std::string> turnedAwayWarning(const RenderOptions& options, const RenderPlan& plan);

}  // namespace cli
