/*
 * Turns a composition camera into a column-major view matrix and a perspective projection with
 * fixed near and far planes, for the generic renderers.
 */
#include "cpu/native_camera_matrices.h"

#include "scene/native/native_projection.h"

namespace {
constexpr float kNear = 1.0f;
constexpr float kFar = 1.0e6f;
}  // namespace

NativeCameraMatrices nativeCameraMatrices(const CompCamera& camera) {
    const Rotation3 axes = compositionCameraAxes(camera);
    // The host's camera looks along +z with y down; the generic view looks along -z with y up.
    const float flip[3] = {1, -1, -1};
    NativeCameraMatrices m;
    for (int r = 0; r < 3; ++r) {
        float t = 0;
        for (int c = 0; c < 3; ++c) {
            m.view[c * 4 + r] = flip[r] * axes.m[r][c];
            // Each flipped axis row is dotted with the camera position. The translation column is
            // therefore minus the rotated position, which puts the camera at the origin.
            t -= m.view[c * 4 + r] * camera.position[c];
        }
        m.view[12 + r] = t;
    }
    m.view[15] = 1;
    // A zero or negative frame size falls back to 1, so the divisions below stay defined.
    const float w = camera.width > 0 ? static_cast<float>(camera.width) : 1.0f;
    const float h = camera.height > 0 ? static_cast<float>(camera.height) : 1.0f;
    // The x scale is twice the zoom over the frame width. For zoom 1000 on a 2000-pixel-wide
    // frame, the scale is 1, so a point with x / -z = 1 lands at NDC 1.
    m.projection[0] = 2 * camera.zoom / w;
    m.projection[5] = 2 * camera.zoom / h;
    m.projection[10] = -(kFar + kNear) / (kFar - kNear);
    m.projection[11] = -1;
    m.projection[14] = -2 * kFar * kNear / (kFar - kNear);
    return m;
}
