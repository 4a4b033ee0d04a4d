// The built-in demo texture: smooth colour ramps under a soft grid, with an "F" in the top-left
// quarter so that flips and turns show at a glance.
#pragma once

#include "drapeon/image_io/image_limits.h"

namespace cli {

// An opaque 8-bit texture of the given size; u runs left to right, v bottom to top.
hostsim::Image makeDemoTexture(int width, int height);

}  // namespace cli
