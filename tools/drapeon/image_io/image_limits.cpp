/*
 * Allocates every image the tool makes through one size check against kMaxImageSide and
 * kMaxImagePixels.
 */
#include "drapeon/image_io/image_limits.h"

#include <string>

#include "drapeon/cli_error.h"

namespace cli {

hostsim::Image newImage(int width, int height, BitDepth depth) {
    // Width times height is taken in long long, since 65536 × 65536 would overflow int.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<long long>(width) * height > kMaxImagePixels) {
        throw CliError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is empty or too large");
    }
    return hostsim::Image(width, height, static_cast<int>(depth));
}

}  // namespace cli
