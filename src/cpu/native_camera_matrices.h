// The composition camera as the view and projection matrices the generic renderers take, so that they
// draw a native scene exactly where the native projection puts it.
#pragma once

#include "scene/camera_matrices.h"
#include "scene/native/composition_camera.h"

struct NativeCameraMatrices {
    Mat4 view;        // looks down -z, y up, as camera_matrices.h expects
    Mat4 projection;  // normalised coordinates over the camera's frame
};

NativeCameraMatrices nativeCameraMatrices(const CompCamera& camera);
