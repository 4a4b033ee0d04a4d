// How closely two images agree on chosen pixels: PSNR and mean absolute error of red, green and blue
// on the 0..255 scale.
#pragma once

#include <functional>

#include "drapeon/image_io/image_limits.h"

namespace cli {

struct ImageAgreement {
    long long pixels = 0;       // pixels compared
    double psnr = 0.0;          // dB; infinite when identical, NaN when nothing was compared
    double meanAbsError = 0.0;  // per channel, 0..255
};

// Compares the pixels where `include(x, y)` holds. Images of different sizes compare nothing.
ImageAgreement compareImages(const hostsim::Image& a, const hostsim::Image& b,
                             const std::function<bool(int x, int y)>& include);

// Pixels opaque (alpha >= 0.999) in both.
ImageAgreement compareOpaquePixels(const hostsim::Image& a, const hostsim::Image& b);

}  // namespace cli
