// Where the composition camera sees a triangle's corners, as both composition-scene renderers take
// them.
#pragma once

#include "scene/native/composition_camera.h"
#include "scene/scene_model.h"

struct NativeCorner {
    const MeshVertex* vertex = nullptr;
    float screenX = 0, screenY = 0;  // composition pixels
    float viewZ = 0;                 // along the camera's axis, positive in front
};

// The corners of `tri` in order. False when an index lies outside the mesh, or a corner is on or
// behind the camera plane or lands at a non-finite position: such a triangle has no place in the
// frame (a mirrored position would pull in pixels from the wrong side of the picture).
bool projectNativeTriangle(const AlembicMesh& mesh, const MeshTriangle& tri, const CompCamera& camera,
                           NativeCorner (&corners)[3]);
