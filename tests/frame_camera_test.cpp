/*
 * Checks how a frame camera is derived from an Alembic camera or from the default camera. The
 * vertical field of view comes from the horizontal one and the aspect. The file's film offsets are
 * scaled by the aspect and, when both apertures are set, by their ratio. The user's offsets are
 * then added, and the sum is negated for rewrap. The projection must equal
 * makePerspectiveWithOffset built from the resulting values, and the view comes either from the
 * file's matrix or from position and rotation.
 */
#include "render/frame_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exact float comparison of all 16 entries, so a single rounding difference or a NaN entry makes
// the matrices differ.
bool sameMatrix(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A 90 degree camera ten units along z, with film offsets 0.1 and 0.05, which the cases below
// scale and shift.
AlembicCamera fileCamera() {
    AlembicCamera camera;
    camera.valid = true;
    camera.fov = 90.0f;
    camera.position[2] = 10.0f;
    camera.filmOffsetH = 0.1f;
    camera.filmOffsetV = 0.05f;
    return camera;
}

TEST(FrameCamera, VerticalFieldOfViewFromTheHorizontal) {
    EXPECT_NEAR(verticalFieldOfView(90.0f, 1.0f), 90.0f, 1e-4f);
    // tan(45) / 2 = 0.5: vertical half-angle atan(0.5).
    EXPECT_NEAR(verticalFieldOfView(90.0f, 2.0f), 2.0f * std::atan(0.5f) * 180.0f / 3.14159265f, 1e-4f);
}

TEST(FrameCamera, AlembicFilmOffsetsScaleWithTheAspectAndFlipForRewrap) {
    struct Case {
        float apertureX, apertureY;
        float u, v;
        bool negate;
        float expectedH, expectedV;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f, false, 0.1f, 0.1f},      // vertical offset times aspect 2
        {36, 36, 0.0f, 0.0f, false, 0.1f, 0.1f},    // a square film back: the same
        {36, 24, 0.0f, 0.0f, false, 0.1f, 0.0666667f},  // 0.05 x 24 / 36 x 2: in horizontal apertures
        {0, 0, 0.2f, 0.3f, false, 0.3f, 0.4f},      // the user's offsets are added after the aspect
        {0, 0, 0.0f, 0.0f, true, -0.1f, -0.1f},     // Rewrap as a projection mirrors both
        {0, 0, 0.2f, 0.3f, true, -0.3f, -0.4f},
    };
    for (const Case& c : cases) {
        AlembicCamera camera = fileCamera();
        camera.apertureX = c.apertureX;
        camera.apertureY = c.apertureY;
        // The braced settings are the user's U offset, V offset and the negate flag, in that
        // order.
        const FrameCamera frame = alembicFrameCamera(camera, 2.0f, {c.u, c.v, c.negate});
        EXPECT_FLOAT_EQ(frame.filmOffsetH, c.expectedH);
        EXPECT_FLOAT_EQ(frame.filmOffsetV, c.expectedV);
        EXPECT_TRUE(sameMatrix(
            frame.projection,
            makePerspectiveWithOffset(frame.verticalFov, 2.0f, 1.0f, 10000.0f, frame.filmOffsetH, frame.filmOffsetV)));
    }
}

TEST(FrameCamera, ViewMatrixFromTheFileOrFromPositionAndRotation) {
    AlembicCamera camera = fileCamera();
    // With the view matrix left as constructed, the view is built from position and rotation; once
    // it is filled with 1 to 16 below, it must come through entry for entry.
    const FrameCamera built = alembicFrameCamera(camera, 1.0f, {});
    EXPECT_TRUE(sameMatrix(built.view, makeViewMatrix(camera.position, camera.rotation)));
    for (int i = 0; i < 16; ++i) camera.viewMatrix[i] = static_cast<float>(i + 1);
    const FrameCamera fromFile = alembicFrameCamera(camera, 1.0f, {});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fromFile.view[i], static_cast<float>(i + 1));
}

TEST(FrameCamera, DefaultCameraUsesOffsetsWithoutAspectAndFortyFiveDegrees) {
    // The position and rotation that the default camera's view is expected to be built from.
    const float position[3] = {0, 200, -800}, rotation[3] = {15, 25, 0};
    const FrameCamera plain = defaultFrameCamera(1.5f, {});
    EXPECT_TRUE(sameMatrix(plain.view, makeViewMatrix(position, rotation)));
    EXPECT_TRUE(sameMatrix(plain.projection, makePerspective(45.0f, 1.5f, 1.0f, 10000.0f)));
    const FrameCamera shifted = defaultFrameCamera(1.5f, {0.05f, 0.1f, false});
    EXPECT_FLOAT_EQ(shifted.filmOffsetV, 0.1f);  // no aspect
    EXPECT_TRUE(
        sameMatrix(shifted.projection, makePerspectiveWithOffset(45.0f, 1.5f, 1.0f, 10000.0f, 0.05f, 0.1f)));
    const FrameCamera mirrored = defaultFrameCamera(1.5f, {0.05f, 0.1f, true});
    EXPECT_FLOAT_EQ(mirrored.filmOffsetH, -0.05f);  // the rewrap's mirrored frame
    EXPECT_FLOAT_EQ(mirrored.filmOffsetV, -0.1f);
}

// With a zero-sized frame the second pair gives the ratio, for example 200 by 100 gives 2; with
// both pairs zero the aspect is 1.
TEST(FrameCamera, AspectFallsBackWhenTheFrameHasNoSize) {
    EXPECT_FLOAT_EQ(frameAspect(1920, 1080, 1, 1), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(frameAspect(0, 0, 200, 100), 2.0f);
    EXPECT_FLOAT_EQ(frameAspect(0, 0, 0, 0), 1.0f);
}

}  // namespace
