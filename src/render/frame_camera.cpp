/*
 * Builds the frame's view and projection matrices, either from the Alembic camera's own view or
 * transform or from a fixed default camera. User film offsets are added, and negated if asked,
 * before the projection is made.
 */
#include "render/frame_camera.h"

#include <cmath>
#include <cstring>

namespace {

Mat4 projectionFor(float fov, float aspect, float h, float v) {
    // Zero offsets use the plain perspective; any non-zero offset uses the shifted one.
    if (h == 0.0f && v == 0.0f) return makePerspective(fov, aspect, kNearPlane, kFarPlane);
    return makePerspectiveWithOffset(fov, aspect, kNearPlane, kFarPlane, h, v);
}

}  // namespace

float frameAspect(int width, int height, int fallbackWidth, int fallbackHeight) {
    if (width > 0 && height > 0) return static_cast<float>(width) / static_cast<float>(height);
    if (fallbackWidth > 0 && fallbackHeight > 0)
        return static_cast<float>(fallbackWidth) / static_cast<float>(fallbackHeight);
    return 1.0f;
}

float verticalFieldOfView(float horizontalFovDegrees, float aspect) {
    const float halfAngle = degreesToRadians(horizontalFovDegrees) * 0.5f;
    // E.g. 90 degrees horizontal at aspect 16/9: 2 atan(1 / 1.778) = 58.7 degrees.
    return 2.0f * std::atan(std::tan(halfAngle) / aspect) * 180.0f / static_cast<float>(M_PI);
}

float verticalFilmShift(const AlembicCamera& camera, float aspect) {
    // filmOffsetV is offset / vertical aperture; without both apertures the loader left it 0.
    float shift = camera.filmOffsetV;
    // E.g. offset 0.1, apertures 36 and 24, aspect 1.5: 0.1 × 24 / 36 × 1.5 = 0.1.
    if (camera.apertureX > 0.0f && camera.apertureY > 0.0f) shift *= camera.apertureY / camera.apertureX;
    return aspect > 0.0f ? shift * aspect : shift;
}

FrameCamera alembicFrameCamera(const AlembicCamera& camera, float aspect, const CameraSettings& settings) {
    FrameCamera frame;
    // A stored view matrix is copied as it is, so the position and rotation are ignored.
    if (hasViewMatrix(camera))
        std::memcpy(frame.view.m, camera.viewMatrix, sizeof frame.view.m);
    else
        frame.view = makeViewMatrix(camera.position, camera.rotation);
    frame.verticalFov = verticalFieldOfView(camera.fov, aspect);
    // The horizontal offset is used without scaling, then the user's U is added.
    frame.filmOffsetH = camera.filmOffsetH + settings.filmOffsetU;
    frame.filmOffsetV = verticalFilmShift(camera, aspect) + settings.filmOffsetV;
    // The sums, user offsets included, are negated together.
    if (settings.negateOffsets) {
        frame.filmOffsetH = -frame.filmOffsetH;
        frame.filmOffsetV = -frame.filmOffsetV;
    }
    frame.projection = projectionFor(frame.verticalFov, aspect, frame.filmOffsetH, frame.filmOffsetV);
    return frame;
}

FrameCamera defaultFrameCamera(float aspect, const CameraSettings& settings) {
    static constexpr float kPosition[3] = {0.0f, 200.0f, -800.0f};
    static constexpr float kRotation[3] = {15.0f, 25.0f, 0.0f};
    FrameCamera frame;
    frame.view = makeViewMatrix(kPosition, kRotation);
    frame.verticalFov = 45.0f;
    // The default camera has no offsets of its own, so only the user's are signed.
    const float sign = settings.negateOffsets ? -1.0f : 1.0f;
    frame.filmOffsetH = sign * settings.filmOffsetU;
    frame.filmOffsetV = sign * settings.filmOffsetV;
    frame.projection = projectionFor(frame.verticalFov, aspect, frame.filmOffsetH, frame.filmOffsetV);
    return frame;
}
