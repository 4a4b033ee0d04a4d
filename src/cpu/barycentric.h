// Barycentric weights of a point in a 2D triangle, as both software rasterisers compute them.
#pragma once

struct EdgeTriangle {
    float x0, y0, x1, y1, x2, y2;
};

// The weights' common denominator: twice the triangle's signed area. Near 0 for a degenerate triangle.
inline float barycentricDenominator(const EdgeTriangle& t) {
    return (t.y0 - t.y2) * (t.x2 - t.x1) + (t.x0 - t.x2) * (t.y1 - t.y2);
}

// A point lies inside when all three are non-negative (NaN weights are outside).
struct BarycentricWeights {
    float w0, w1, w2;
};

// The weights of (px, py), with d = barycentricDenominator(t); w2 makes the three sum to 1.
inline BarycentricWeights barycentricWeights(const EdgeTriangle& t, float d, float px, float py) {
    const float w0 = ((t.x2 - t.x1) * (py - t.y2) + (t.y1 - t.y2) * (px - t.x2)) / d;
    const float w1 = ((t.y2 - t.y0) * (px - t.x2) + (t.x0 - t.x2) * (py - t.y2)) / d;
    return {w0, w1, 1 - w0 - w1};
}
