// Samples inside a pixel, four at a time: where they sit and the triangle weights at them.
//
// The weights are the plain renderers' expressions (two divisions each, terms in the same order),
// evaluated lane by lane, so every sample is inside or outside exactly as it is there.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpu/pixel_vector.h"
#include "cpu/triangle_columns.h"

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

// How far the samples of sampleGroups(perSide) lie from their pixel's centre, at most.
inline double sampleReach(int perSide) {
    double reach = 0;
    for (const SampleGroup& g : sampleGroups(perSide))
        for (int l = 0; l < 4; ++l)
            if (g.used[l]) reach = std::max(reach, std::hypot(g.dx[l] - 0.5, g.dy[l] - 0.5));
    return reach;
}

// The smallest distance of the covered samples leaving out NaN, `none` when none is left: the plain
// renderers' running std::min. Of a +0 and a -0 either may come out: depths are only compared,
// where the two are equal.
inline float nearestDistance(PixelVec distance, LaneMask covered, float none) {
    PixelVec m = (covered & (distance == distance)) ? distance : PixelVec{} + none;
    const auto lower = [](PixelVec a, PixelVec b) { return b < a ? b : a; };
    m = lower(m, __builtin_shufflevector(m, m, 1, 0, 3, 2));
    m = lower(m, __builtin_shufflevector(m, m, 2, 3, 0, 1));
    return m[0];
}

// sum / n, 0 for no samples. Halving and quartering are exact, so only other counts need the
// divider.
inline PixelVec meanOf(PixelVec sum, int n) {
    switch (n) {
        case 0:
            return PixelVec{0, 0, 0, 0};
        case 1:
            return sum;
        case 2:
            return sum * 0.5f;
        case 4:
            return sum * 0.25f;
        default:
            return sum / static_cast<float>(n);
    }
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

// The columns of each row worth testing for a triangle with corners (x0, y0) ... (x2, y2) and
// doubled signed area d as TriangleWeights sees them, for samples within `reach` of their pixel's
// centre (sampleReach): every pixel with a sample the float test
// above may accept. That test can accept a sample slightly outside the exact triangle; the margin
// bounds how far, generously: the weights' numerators and d carry a few roundings each, relative
// to |corner differences| x |distance to a corner|, w2 = 1 - w0 - w1 adds both errors, a weight's
// error becomes a distance across its edge through |d| / edge length, and at a sharp corner the
// widened edges meet up to (edge length)^2 / |d| farther out. Where that bound is not small (slivers,
// far-off corners) the whole bounding box is walked.
inline TriangleColumns sampleColumns(float x0, float y0, float x1, float y1, float x2, float y2, float d,
                                     double reach) {
    const double x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2};
    constexpr double kEpsilon = 0x1p-24;  // relative rounding of one float operation
    double shortest = INFINITY, longest = 0, largest = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const double length = std::hypot(x[j] - x[i], y[j] - y[i]);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        largest = std::max({largest, std::abs(x[i]), std::abs(y[i])});
    }
    const double area = std::abs(static_cast<double>(d));
    const double areaError = 16 * kEpsilon * longest * longest / area;  // relative error of d
    const double boxDiagonal = std::hypot(std::max({x0, x1, x2}) - std::min({x0, x1, x2}),
                                          std::max({y0, y1, y2}) - std::min({y0, y1, y2})) +
                               4;
    const double weightError =
        2 * (longest * boxDiagonal / area) * (1.2 * areaError + 13 * kEpsilon) + 2 * kEpsilon;
    const double outside = weightError * area / shortest * 2 * longest * longest / area;
    // Sample positions round by up to an ulp of the coordinates.
    const double margin = reach + 1e-4 + 4 * std::sqrt(2.0) * outside + 4 * kEpsilon * largest;
    const bool trusted = shortest > 0 && areaError <= 0.125 && margin <= 2;  // false also for NaN
    return TriangleColumns(x, y, trusted ? margin : INFINITY);
}

// Columns that narrow nothing: the bounding box decides.
inline TriangleColumns everyColumn() {
    const double none[3] = {NAN, NAN, NAN};
    return TriangleColumns(none, none, INFINITY);
}
