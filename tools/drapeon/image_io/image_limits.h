// The tool's pictures are hostsim::Image, in the host's own pixel layout, so frames go to and from the
// effect as they are. What the tool adds: the bit depths a render may ask for, and a size limit on every
// image it makes, so that no file can make it allocate without bound.
#pragma once

#include "hostsim/image.h"

namespace cli {

enum class BitDepth { k8 = 8, k16 = 16, k32 = 32 };

// Images larger than this are refused rather than allocated (about 1 GB at 32-bit).
inline constexpr long long kMaxImagePixels = 1LL << 26;
inline constexpr int kMaxImageSide = 1 << 16;

// Transparent black. Throws CliError when the size is 0 or above the limits.
hostsim::Image newImage(int width, int height, BitDepth depth);

}  // namespace cli
