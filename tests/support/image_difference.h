// How far apart two of the simulated host's images are (header only, so every test target can use it).
#pragma once

#include <cmath>
#include <cstring>

#include "hostsim/image.h"

namespace testing_support {

// Mean absolute difference of red, green, blue and alpha (as fractions) over all pixels; infinite
// when the sizes differ.
inline double meanDifference(const hostsim::Image& a, const hostsim::Image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) return INFINITY;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const hostsim::Color p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::fabs(p.red - q.red) + std::fabs(p.green - q.green) + std::fabs(p.blue - q.blue) +
                   std::fabs(p.alpha - q.alpha);
        }
    return sum / (4.0 * a.width() * a.height());
}

// Whether two images hold the same bytes.
inline bool sameBytes(const hostsim::Image& a, const hostsim::Image& b) {
    return a.width() == b.width() && a.height() == b.height() && a.rowBytes() == b.rowBytes() &&
           std::memcmp(a.data(), b.data(), static_cast<size_t>(a.rowBytes()) * a.height()) == 0;
}

}  // namespace testing_support
