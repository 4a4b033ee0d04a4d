// A layer's or camera's rotation as the host composes it: X, Y and Z Rotation in that order, then
// Orientation (its X, Y and Z angles in that order), every angle used however small.
//
// Points are row vectors (p' = p x R). A rotation by a about X maps (y, z) to
// (y cos a - z sin a, y sin a + z cos a); about Y (x, z) to (x cos a + z sin a, z cos a - x sin a);
// about Z (x, y) to (x cos a - y sin a, x sin a + y cos a). Rows of R are the rotated x, y and z axes.
#pragma once

struct Rotation3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Angles in radians.
Rotation3 hostLayerRotation(const float (&xyzRotation)[3], const float (&orientation)[3]);

// p x R.
void rotateRow(const Rotation3& r, const float (&p)[3], float (&out)[3]);
