// The composition's camera, as the native scene sees through it: the first camera layer of the
// composition holding the effect, at the effect's current time.
#pragma once

#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"

struct CompCamera {
    float position[3] = {0, 0, 0};  // composition world space, pixels
    float rotation[3] = {0, 0, 0};  // radians about X, Y, Z: Orientation plus X/Y/Z Rotation
    float fov = 0;                  // horizontal, degrees
    float zoom = 0;                 // focal length in (downsampled) pixels
    bool valid = false;
    int32_t width = 0, height = 0;  // the frame the camera images, in (downsampled) pixels
    // The camera's world transform: rows 0 to 2 its x, y and z axes in the world (unit length), row 3
    // its position. Present whenever the host gives the camera's matrix or its layer-to-world matrix.
    bool hasMatrix = false;
    float matrix[16] = {};
    float orientation[3] = {0, 0, 0};  // radians, the streams as read (used only without a matrix)
    float xyzRotation[3] = {0, 0, 0};
};

// Horizontal field of view in degrees of a camera with zoom `zoom` pixels over a frame `width` wide.
float compositionFieldOfView(float width, float zoom);

// Fills `camera` (zeroed by the caller) from the composition's first camera layer. 0 when a camera
// was found; 516 without in-data; 512 when there is no camera or the composition cannot be read,
// `valid` then false. Values that cannot be read keep what the record held.
PF_Err GetCompositionCamera(CompCamera& camera, const PF_InData* in_data);
