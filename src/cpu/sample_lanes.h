// Samples inside a pixel, four at a time: where they sit and the triangle weights at them.
//
// The weights are the plain renderers' expressions (two divisions each, terms in the same order),
// evaluated lane by lane, so every sample is inside or outside exactly as it is there.
#pragma once

#include <vector>

#include "cpu/pixel_vector.h"

// Up to four samples' offsets from the pixel's corner; unused lanes have `used` 0.
struct SampleGroup {
    PixelVec dx{}, dy{};
    LaneMask used{};
};

// perSide x perSide samples at ((i + 0.5) / perSide, (j + 0.5) / perSide), row by row and left to
// right, as the plain renderers visit them.
inline std::vector<SampleGroup> sampleGroups(int perSide) {
    std::vector<SampleGroup> groups;
    const int count = perSide * perSide;
    const float side = static_cast<float>(perSide);
    for (int k = 0; k < count; ++k) {
        if (k % 4 == 0) groups.emplace_back();
        SampleGroup& g = groups.back();
        g.dx[k % 4] = (static_cast<float>(k % perSide) + 0.5f) / side;
        g.dy[k % 4] = (static_cast<float>(k / perSide) + 0.5f) / side;
        g.used[k % 4] = -1;
    }
    return groups;
}

// Barycentric weights in a triangle with corners (x0, y0), (x1, y1), (x2, y2) and doubled signed
// area d (as the plain renderers compute it).
struct TriangleWeights {
    float x2 = 0, y2 = 0;
    float a0 = 0, b0 = 0;  // w0 = (a0 * (y - y2) + b0 * (x - x2)) / d
    float a1 = 0, b1 = 0;  // w1 = (a1 * (x - x2) + b1 * (y - y2)) / d
    float d = 1;

    TriangleWeights() = default;
    TriangleWeights(float x0, float y0, float x1, float y1, float x2_, float y2_, float d_)
        : x2(x2_), y2(y2_), a0(x2_ - x1), b0(y1 - y2_), a1(y2_ - y0), b1(x0 - x2_), d(d_) {}

    // Weights at four points; the mask says which lie inside (all three >= 0; NaN is outside).
    LaneMask at(PixelVec x, PixelVec y, PixelVec& w0, PixelVec& w1, PixelVec& w2) const {
        const PixelVec ry = y - y2, rx = x - x2;
        w0 = (a0 * ry + b0 * rx) / d;
        w1 = (a1 * rx + b1 * ry) / d;
        w2 = 1.0f - w0 - w1;
        return (w0 >= 0.0f) & (w1 >= 0.0f) & (w2 >= 0.0f);
    }
};
