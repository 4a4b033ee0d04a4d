// The built-in demo texture: smooth colour ramps under a soft grid, with an "F" in the top-left
// quarter so that flips and turns show at a glance.
#pragma once

#include "drapeon/image_io/host_image.h"

namespace cli {

// An opaque 8-bit texture of the given size; u runs left to right, v bottom to top.
HostImage makeDemoTexture(int width, int height);

}  // namespace cli
