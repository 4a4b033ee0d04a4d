// Composition world points to composition pixels through the composition camera: the camera looks
// along its +z, the frame's centre is the principal point and the zoom is the focal length in pixels.
#pragma once

#include "scene/native/composition_camera.h"

// Where the camera sees (x, y, z): screen position in the camera's frame and, when asked, the view
// depth (along the camera's z). False without a camera and for points 1000 or more behind it (or
// non-finite); points near or behind the camera plane come out mirrored or far away and are the
// callers' to drop. A point exactly on the camera plane gives non-finite positions.
bool projectNativeVertex(float x, float y, float z, const CompCamera* camera, float* screenX, float* screenY,
                         float* viewZ = nullptr);

// The same for points more than 0.1 in front of the camera only; false for every other point.
bool projectNativeVertexSimple(float x, float y, float z, const CompCamera* camera, float* screenX,
                               float* screenY);
