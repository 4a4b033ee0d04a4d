// Composition world points to composition pixels through the composition camera: the camera looks
// along its +z, the frame's centre is the principal point and the zoom is the focal length in pixels.
#pragma once

#include "scene/native/composition_camera.h"
#include "scene/native/host_rotation.h"

// The camera's x, y and z axes in the world (the rows): the rows of its world transform, or without
// the host's matrix built from its streams in the host's order, so that the view always undoes
// exactly what the host did.
Rotation3 compositionCameraAxes(const CompCamera& camera);

// Where the camera sees (x, y, z): screen position in the camera's frame and, when asked, the view
// depth (along the camera's z). False without a camera and for points 1000 or more behind it (or
// non-finite); points near or behind the camera plane come out mirrored or far away and are the
// callers' to drop. A point exactly on the camera plane gives non-finite positions.
bool projectNativeVertex(float x, float y, float z, const CompCamera* camera, float* screenX, float* screenY,
                         float* viewZ = nullptr);

// The same for points more than 0.1 in front of the camera only; false for every other point.
bool projectNativeVertexSimple(float x, float y, float z, const CompCamera* camera, float* screenX,
                               float* screenY);
