// Layer and camera matrices, by the conventions of the host this simulates:
// - units are composition pixels; x grows to the right, y downwards, z away from the viewer, and a
//   camera looks along its own +z;
// - points are row vectors (p' = p x M), translation in row 3;
// - a rotation by angle a about X maps (y, z) to (y cos a - z sin a, y sin a + z cos a); about Y
//   (x, z) to (x cos a + z sin a, z cos a - x sin a); about Z (x, y) to (x cos a - y sin a, x sin a + y cos
//   a);
// - a layer is moved by -anchor, scaled (percent / 100), rotated by X, Y and Z Rotation in that order,
//   then by Orientation (its X, Y and Z angles in that order), then moved to Position;
// - a two-node camera is first turned to face its point of interest without roll (its x axis level,
//   its y axis as near to world +y as the aim allows), then by its own rotations as above;
// - a parented layer's transform is followed by its parent's world transform (chains of up to 32).
#pragma once

#include "hostsim/project.h"
#include "platform/pf_types.h"

namespace hostsim {

// Layer space (pixels from the layer's top left corner) to world space at a time.
A_Matrix4 layerToWorld(const Layer& layer, double seconds);

// A camera layer's camera-to-world matrix: rows 0 to 2 are the camera's x, y and z axes in world space
// (unit length, no scale), row 3 is its position.
A_Matrix4 cameraToWorld(const Layer& camera, double seconds);

A_Matrix4 multiply(const A_Matrix4& a, const A_Matrix4& b);
Vec3 transformPoint(const Vec3& p, const A_Matrix4& m);

}  // namespace hostsim
