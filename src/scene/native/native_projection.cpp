/*
 * Projects composition points through a CompCamera. toView subtracts the camera position and takes
 * dot products with the axis rows from compositionCameraAxes. toScreen divides by the view depth,
 * scales by zoom and offsets by half the frame. The two public projections differ only in which
 * depths they accept.
 */
#include "scene/native/native_projection.h"

#include "scene/native/host_rotation.h"

namespace {

constexpr float kFarBehind = -1000.0f;
constexpr float kNearPlane = 0.1f;

// The point in the camera's space: its offset from the camera measured along the camera's axes.
void toView(float x, float y, float z, const CompCamera& camera, float (&view)[3]) {
    const float d[3] = {x - camera.position[0], y - camera.position[1], z - camera.position[2]};
    const Rotation3 axes = compositionCameraAxes(camera);
    // The axes are rows, so these dot products undo the camera's rotation: a point one unit from
    // the camera along the camera's z axis gives view (0, 0, 1).
    for (int k = 0; k < 3; ++k) view[k] = axes.m[k][0] * d[0] + axes.m[k][1] * d[1] + axes.m[k][2] * d[2];
}

void toScreen(const float (&view)[3], const CompCamera& camera, float* screenX, float* screenY) {
    // For example, width 960, zoom 1000 and view (100, 0, 2000) give x = 480 + 50 = 530.
    if (screenX) *screenX = static_cast<float>(camera.width) * 0.5f + camera.zoom * view[0] / view[2];
    if (screenY) *screenY = static_cast<float>(camera.height) * 0.5f + camera.zoom * view[1] / view[2];
}

}  // namespace

Rotation3 compositionCameraAxes(const CompCamera& camera) {
    // Without a matrix, the axes come from the streams, composed in the host's order.
    if (!camera.hasMatrix) return hostLayerRotation(camera.xyzRotation, camera.orientation);
    Rotation3 axes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) axes.m[r][c] = camera.matrix[r * 4 + c];
    return axes;
}

bool projectNativeVertexSimple(float x, float y, float z, const CompCamera* camera, float* screenX,
                               float* screenY) {
    if (camera == nullptr) return false;
    float view[3];
    toView(x, y, z, *camera, view);
    // The negated test also rejects a NaN depth.
    if (!(view[2] > kNearPlane)) return false;
    toScreen(view, *camera, screenX, screenY);
    return true;
}

bool projectNativeVertex(float x, float y, float z, const CompCamera* camera, float* screenX, float* screenY,
                         float* viewZ) {
    if (camera == nullptr) return false;
    float view[3];
    toView(x, y, z, *camera, view);
    // Accepts points behind the camera down to -1000, so callers can clip whole triangles
    // themselves.
    if (!(view[2] > kFarBehind)) return false;
    if (viewZ) *viewZ = view[2];
    toScreen(view, *camera, screenX, screenY);
    return true;
}
