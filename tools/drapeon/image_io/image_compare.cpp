/*
 * Compares two hostsim images on the pixels a predicate selects, adding up squared and absolute
 * 0..255 differences of red, green and blue. compareOpaquePixels supplies a predicate that keeps
 * only pixels opaque in both images.
 */
#include "drapeon/image_io/image_compare.h"

#include <cmath>
#include <limits>

namespace cli {

ImageAgreement compareImages(const hostsim::Image& a, const hostsim::Image& b,
                             const std::function<bool(int x, int y)>& include) {
    ImageAgreement r;
    // NaN remains the answer both for images of different sizes and for an empty selection.
    r.psnr = std::numeric_limits<double>::quiet_NaN();
    if (a.width() != b.width() || a.height() != b.height()) return r;
    double squares = 0, absolutes = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // include is called once per pixel, in row order, before either pixel is read.
            if (!include(x, y)) continue;
            const hostsim::Color p = a.pixel(x, y), q = b.pixel(x, y);
            for (const double d : {255.0 * (p.red - q.red), 255.0 * (p.green - q.green), 255.0 * (p.blue - q.blue)}) {
                squares += d * d;
                absolutes += std::fabs(d);
            }
            ++r.pixels;
        }
    }
    if (r.pixels == 0) return r;
    // Both means divide by three channels per pixel. Example: 2 pixels, each off by 3 on every
    // channel, give an MSE of 9 and a mean absolute error of 3.
    const double mse = squares / (3.0 * static_cast<double>(r.pixels));
    r.meanAbsError = absolutes / (3.0 * static_cast<double>(r.pixels));
    r.psnr = mse == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
    return r;
}

ImageAgreement compareOpaquePixels(const hostsim::Image& a, const hostsim::Image& b) {
    return compareImages(
        a, b, [&](int x, int y) { return a.pixel(x, y).alpha >= 0.999f && b.pixel(x, y).alpha >= 0.999f; });
}

}  // namespace cli
