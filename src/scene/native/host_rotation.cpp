/*
 * Builds the host's layer rotation as a 3x3 matrix for row vectors. about gives one axis's
 * rotation, multiply composes two matrices, and hostLayerRotation chains X, Y and Z Rotation, then
 * Orientation.
 */
#include "scene/native/host_rotation.h"

#include <cmath>

namespace {

Rotation3 about(int axis, float angle) {
    Rotation3 r;
    const float c = std::cos(angle), s = std::sin(angle);
    // Axis 0 turns (y, z), axis 1 turns (z, x) and axis 2 turns (x, y); with these index pairs,
    // the sign of s matches the header's formulas.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane the rotation turns
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    return r;
}

Rotation3 multiply(const Rotation3& x, const Rotation3& y) {
    Rotation3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = x.m[i][0] * y.m[0][j] + x.m[i][1] * y.m[1][j] + x.m[i][2] * y.m[2][j];
    return r;
}

}  // namespace

Rotation3 hostLayerRotation(const float (&xyzRotation)[3], const float (&orientation)[3]) {
    Rotation3 r;
    // Each factor multiplies on the right, so for p x R the X Rotation acts first.
    for (int axis = 0; axis < 3; ++axis) r = multiply(r, about(axis, xyzRotation[axis]));
    for (int axis = 0; axis < 3; ++axis) r = multiply(r, about(axis, orientation[axis]));
    return r;
}

void rotateRow(const Rotation3& r, const float (&p)[3], float (&out)[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * r.m[0][j] + p[1] * r.m[1][j] + p[2] * r.m[2][j];
}
