// The pixels a software rasteriser visits for one triangle: the triangle's box on the pixel grid,
// cut to the image. Corners may be NaN or far outside any image; the conversions saturate.
#pragma once

#include <algorithm>
#include <cmath>

#include "cpu/barycentric.h"
#include "pixels/float_to_int.h"

// Inclusive pixel ranges; empty when a range runs backwards.
struct PixelBounds {
    int minX, maxX, minY, maxY;

    bool empty() const { return maxX < minX || maxY < minY; }
};

// From the pixel holding the leftmost (topmost) corner to the one holding the rightmost
// (bottommost), cut to width x height; empty when the box lies outside.
inline PixelBounds pixelBounds(const EdgeTriangle& t, int width, int height) {
    return {std::max(0, truncToInt(std::min({t.x0, t.x1, t.x2}))),
            std::min(width - 1, truncToInt(std::max({t.x0, t.x1, t.x2}))),
            std::max(0, truncToInt(std::min({t.y0, t.y1, t.y2}))),
            std::min(height - 1, truncToInt(std::max({t.y0, t.y1, t.y2})))};
}

// As pixelBounds, but on to the pixel past the rightmost (bottommost) corner's, unless that corner
// sits on a pixel edge: the walk the GPU kernel makes.
inline PixelBounds pixelBoundsReachingPast(const EdgeTriangle& t, int width, int height) {
    return {std::max(0, floorToInt(std::min({t.x0, t.x1, t.x2}))),
            std::min(width - 1, truncToInt(std::ceil(std::max({t.x0, t.x1, t.x2})))),
            std::max(0, floorToInt(std::min({t.y0, t.y1, t.y2}))),
            std::min(height - 1, truncToInt(std::ceil(std::max({t.y0, t.y1, t.y2}))))};
}

// As pixelBounds with each end clamped into the image instead: never empty on a non-empty image (a
// box outside visits the nearest edge pixels, whose samples the weights then reject).
inline PixelBounds pixelBoundsClampedIntoImage(const EdgeTriangle& t, int width, int height) {
    return {std::clamp(truncToInt(std::min({t.x0, t.x1, t.x2})), 0, width - 1),
            std::clamp(truncToInt(std::max({t.x0, t.x1, t.x2})), 0, width - 1),
            std::clamp(truncToInt(std::min({t.y0, t.y1, t.y2})), 0, height - 1),
            std::clamp(truncToInt(std::max({t.y0, t.y1, t.y2})), 0, height - 1)};
}
