// The view and projection a frame is rendered with, from the Alembic camera or the default camera.
#pragma once

#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

struct FrameCamera {
    Mat4 view;
    Mat4 projection;
    float verticalFov = 0;  // degrees
    float filmOffsetH = 0;  // as passed to the projection
    float filmOffsetV = 0;
};

// Film offsets given by the user, added to (or, for the default camera, used instead of) the
// camera's own. Rewrap projects ordinary meshes with the view z negated, which mirrors the frame;
// negateOffsets flips both offsets so the mirrored frame is shifted the same way as the real one.
struct CameraSettings {
    float filmOffsetU = 0;
    float filmOffsetV = 0;
    bool negateOffsets = false;
};

inline constexpr float kNearPlane = 1.0f;
inline constexpr float kFarPlane = 10000.0f;

// Width / height of the frame; the fallback size when the frame's own is not positive.
float frameAspect(int width, int height, int fallbackWidth, int fallbackHeight);

// 2 atan(tan(hfov / 2) / aspect), in degrees, single precision.
float verticalFieldOfView(float horizontalFovDegrees, float aspect);

// The file's view matrix when it has one, else one built from position and rotation; the vertical
// field of view from the horizontal; film offsets as fractions of the frame (see
// verticalFilmShift).
FrameCamera alembicFrameCamera(const AlembicCamera& camera, float aspect, const CameraSettings& settings);

// The camera's vertical film offset as a fraction of the frame height. The file's offsets are both
// measured in horizontal apertures, and the horizontal aperture spans the frame width; the frame height
// is width / aspect. So the shift is offset / horizontal aperture x aspect, whatever the film back's
// own shape.
float verticalFilmShift(const AlembicCamera& camera, float aspect);

// At (0, 200, -800), turned (15, 25, 0) degrees, 45 degrees vertical field of view.
FrameCamera defaultFrameCamera(float aspect, const CameraSettings& settings);
