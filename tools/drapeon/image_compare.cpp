/*
 * Measures how closely two HostImages agree by adding up squared and absolute red, green and blue
 * differences on the 0..255 scale, over pixels that are opaque in both. It then turns those sums
 * into a mean absolute error and a PSNR.
 */
#include "drapeon/image_compare.h"

#include <cmath>
#include <limits>

namespace cli {

ImageAgreement compareOpaquePixels(const HostImage& a, const HostImage& b) {
    ImageAgreement r;
    r.psnr = std::numeric_limits<double>::quiet_NaN();
    if (a.width() != b.width() || a.height() != b.height()) return r;
    double squares = 0, absolutes = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const ArgbF p = a.pixel(x, y), q = b.pixel(x, y);
            // Written as a negation so that a pixel whose alpha is NaN in either image is also
            // skipped.
            if (!(p.a >= 0.999f && q.a >= 0.999f)) continue;
            for (const double d : {255.0 * (p.r - q.r), 255.0 * (p.g - q.g), 255.0 * (p.b - q.b)}) {
                squares += d * d;
                absolutes += std::fabs(d);
            }
            ++r.pixels;
        }
    }
    if (r.pixels == 0) return r;
    const double mse = squares / (3.0 * static_cast<double>(r.pixels));
    r.meanAbsError = absolutes / (3.0 * static_cast<double>(r.pixels));
    // Example: an MSE of 65.025 gives 10 × log10(65025 / 65.025) = 30 dB.
    r.psnr = mse == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
    return r;
}

}  // namespace cli
