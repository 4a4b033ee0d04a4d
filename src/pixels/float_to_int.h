// Float-to-integer conversions for computed coordinates.
//
// A degenerate camera or a vertex on the camera plane turns projected coordinates into NaN,
// infinities or values far beyond any image; a plain cast of such a value is undefined behaviour.
// These conversions are defined for every float: NaN becomes 0 and everything else saturates at
// +-kCoordinateLimit, which lies far outside any image yet leaves room for sums and differences of
// two results in 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr int32_t kCoordinateLimit = 1 << 30;

// Truncation toward zero, saturating.
inline int32_t truncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<float>(kCoordinateLimit)) return kCoordinateLimit;
    if (v <= -static_cast<float>(kCoordinateLimit)) return -kCoordinateLimit;
    return static_cast<int32_t>(v);
}

// Largest integer not above v, saturating.
inline int32_t floorToInt(float v) {
    return truncToInt(std::floor(v));
}

// Length of the segment between two integer points, as the culling tests compare it: differences
// and squares in double, the result as float. Double holds every difference and square of points
// inside any image exactly; far outside (saturated coordinates, hostile origins) it still cannot
// overflow, where 64-bit squares of 2^31 would.
inline float integerDistance(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const double dx = static_cast<double>(x1) - static_cast<double>(x0);
    const double dy = static_cast<double>(y1) - static_cast<double>(y0);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
