// How closely two images agree, on the pixels both cover: PSNR and mean absolute error of red, green
// and blue on the 0..255 scale.
#pragma once

#include "drapeon/host_image.h"

namespace cli {

struct ImageAgreement {
    long long pixels = 0;       // pixels compared: opaque (alpha >= 0.999) in both
    double psnr = 0.0;          // dB; infinite when identical, NaN when nothing was compared
    double meanAbsError = 0.0;  // per channel, 0..255
};

// The images must have the same size (else nothing is compared).
ImageAgreement compareOpaquePixels(const HostImage& a, const HostImage& b);

}  // namespace cli
