// Where the camera sees a vertex, in the two forms the software renderers measure it: the integer
// frame position the culling tests compare, and the place 0 ... 1 across the frame a texture is read.
#pragma once

#include <cstdint>

#include "pixels/float_to_int.h"
#include "scene/camera_matrices.h"

struct FramePoint {
    int32_t x, y;
};

// Integer position in a frameWidth x frameHeight frame (y downward) of normalised device coordinates.
inline FramePoint framePoint(const Point3& ndc, float frameWidth, float frameHeight) {
    return {truncToInt((ndc.x * 0.5f + 0.5f) * frameWidth), truncToInt((0.5f - ndc.y * 0.5f) * frameHeight)};
}

struct FrameFraction {
    float a, b;  // 0 ... 1 across the frame, b downward
};

// View-space point `p` through `projection`, divided by w however small it is, as the GPU kernel
// does.
inline FrameFraction frameFraction(const Mat4& projection, const Point3& p) {
    const Mat4& m = projection;
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const float nx = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w;
    const float ny = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w;
    return {(nx + 1) * 0.5f, 1 - (ny + 1) * 0.5f};
}
