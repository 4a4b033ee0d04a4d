/*
 * Checks LoadCamera, which opens an Alembic file, finds a camera and fills an AlembicCamera for a
 * given time with position, rotation, a 16-float view matrix, apertures, field of view and film
 * offsets. Each test builds a small archive with fixture::ArchiveBuilder, writes it to a file and
 * loads that file back. The cases cover parent-first transform composition, the defaults used
 * without a transform or lens, the later sampling of Blender archives, an orbit rig, name-based
 * Cinema 4D cameras, and failures that reset the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/alembic/camera_loading.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

namespace {

// The loader reports apertures ten times larger than these values, so 3.6 and 2.4 come back as 36
// and 24.
abc::CameraSample lens(double focal, double apertureH, double apertureV, double offsetH = 0,
                       double offsetV = 0) {
    abc::CameraSample s;
    s.focalLength = focal;
    s.horizontalAperture = apertureH;
    s.verticalAperture = apertureV;
    s.horizontalFilmOffset = offsetH;
    s.verticalFilmOffset = offsetV;
    return s;
}

// Compares three consecutive floats, such as position or the translation part of viewMatrix
// starting at element 12.
void expectVec3(const float* actual, double x, double y, double z, double tolerance = 1e-4) {
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

}  // namespace

TEST(CameraLoading, CameraUnderOneTranslation) {
    ArchiveBuilder archive;
    const int xf = archive.xform(ArchiveBuilder::kTop, "camera1", {fixture::translation(1, 2, 3)});
    archive.camera(xf, "cameraShape1", {lens(50, 3.6, 2.4, 0.18, 0.12)});
    const std::string file = archive.write("camera_translated.abc");

    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
    EXPECT_TRUE(camera.valid);
    expectVec3(camera.position, 1, 2, 3);
    expectVec3(camera.rotation, 0, 0, 0);
    // With no rotation, viewMatrix elements 12 to 14 hold the negated translation, and element 15
    // is 1.
    expectVec3(&camera.viewMatrix[12], -1, -2, -3);
    EXPECT_EQ(camera.viewMatrix[15], 1.0f);
    EXPECT_FLOAT_EQ(camera.apertureX, 36.0f);
    EXPECT_FLOAT_EQ(camera.apertureY, 24.0f);
    // The field of view is 2*atan(36 / (2*50)) in degrees, the scaled horizontal aperture over
    // twice the focal length.
    EXPECT_NEAR(camera.fov, 2.0 * std::atan(0.36) * 180.0 / M_PI, 1e-4);
    // Film offsets are divided by their aperture: 0.18/3.6 = 0.05 and 0.12/2.4 = 0.05.
    EXPECT_NEAR(camera.filmOffsetH, 0.05, 1e-6);
    EXPECT_NEAR(camera.filmOffsetV, 0.05, 1e-6);
}

TEST(CameraLoading, WorldMatrixComposesParentFirst) {
    ArchiveBuilder archive;
    const int t = archive.xform(ArchiveBuilder::kTop, "T", {fixture::translation(10, 0, 0)});
    const int r = archive.xform(t, "R", {fixture::rotationZ(90)});
    archive.camera(r, "cam", {lens(35, 3.6, 2.4)});
    const std::string file = archive.write("camera_nested.abc");
    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
    // world = T x R: the translation is turned by the rotation below it.
    const Imath::M44d world = fixture::translation(10, 0, 0) * fixture::rotationZ(90);
    expectVec3(camera.position, world[3][0], world[3][1], world[3][2]);
    // Imath multiplies row vectors, so T*R applies T first and then R, which turns (10,0,0) into
    // (0,10,0).
    EXPECT_NEAR(camera.position[1], 10.0, 1e-4);
}

TEST(CameraLoading, WithoutTransformOrLens) {
    ArchiveBuilder archive;
    archive.camera(ArchiveBuilder::kTop, "bare", {lens(0, 3.6, 2.4, 1, 1)});
    const std::string file = archive.write("camera_bare.abc");
    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
    // With no parent transform, the camera sits at z -500 and the view matrix stays all zero. A
    // zero focal length gives a 45 degree field of view and leaves the aperture and film offset at
    // zero.
    expectVec3(camera.position, 0, 0, -500);
    expectVec3(camera.rotation, 0, 0, 0);
    for (const float element : camera.viewMatrix) EXPECT_EQ(element, 0.0f);
    EXPECT_EQ(camera.fov, 45.0f);
    EXPECT_EQ(camera.apertureX, 0.0f);
    EXPECT_EQ(camera.filmOffsetH, 0.0f);
}

TEST(CameraLoading, BlenderCameraIsSampledOneFrameLater) {
    // The camera's x position is the sample index; samples every 1/48 s.
    ArchiveBuilder archive({{"_ai_Application", "Blender"}});
    std::vector<Imath::M44d> samples;
    for (int k = 0; k < 200; ++k) samples.push_back(fixture::translation(k, 0, 0));
    // Sample k is at k/48 s, so the x position read back equals the sample index chosen.
    const int xf = archive.xform(ArchiveBuilder::kTop, "cam", samples, {0.0, 1.0 / 48.0});
    archive.camera(xf, "camShape", {lens(50, 3.6, 2.4)});
    const std::string file = archive.write("camera_blender.abc");
    AlembicCamera camera;
    // Time 2.0 becomes 2.0 + 1/24 = 2.041667 s for a Blender archive, and 98/48 gives the same
    // time.
    ASSERT_TRUE(LoadCamera(file.c_str(), 2.0f, &camera));
    EXPECT_NEAR(camera.position[0], 98.0, 1e-4);  // 2.041667 s is sample 98
}

TEST(CameraLoading, OrbitRig) {
    ArchiveBuilder archive;
    const int scale =
        archive.xform(ArchiveBuilder::kTop, "Scale", {Imath::M44d().setScale(Imath::V3d(2, 2, 2))});
    const int rotation = archive.xform(scale, "Rotation", {fixture::rotationZ(90)});
    const int translation = archive.xform(rotation, "Translation", {fixture::translation(0, 0, 5)});
    const int camera1 = archive.group(translation, "Camera1");
    archive.camera(camera1, "cam", {lens(50, 3.6, 2.4)});
    const std::string file = archive.write("camera_orbit_rig.abc");

    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
    // The hierarchy is Scale, then Rotation, then Translation, then Camera1. In row-vector order
    // the nearest parent comes first, so the product is Translation*Rotation*Scale.
    Imath::M44d m =
        fixture::translation(0, 0, 5) * fixture::rotationZ(90) * Imath::M44d().setScale(Imath::V3d(2, 2, 2));
    // Negating row 0 flips the x axis. The expected eye is (0,0,-1000) carried through that
    // matrix, giving z = (5 - 1000) * 2.
    for (int c = 0; c < 4; ++c) m[0][c] = -m[0][c];
    Imath::V3d eye;
    m.multVecMatrix(Imath::V3d(0, 0, -1000), eye);
    expectVec3(camera.position, eye.x, eye.y, eye.z, 1e-2);
    EXPECT_NEAR(camera.position[2], -1990.0, 1e-2);  // (5 - 1000) scaled by 2
    EXPECT_NE(camera.viewMatrix[15], 0.0f);
}

TEST(CameraLoading, Cinema4DCameraTransforms) {
    struct Case {
        const char* name;
        bool lensChild;
        float fov, apertureX, apertureY;
    };
    // The expected field of view for a lens child with focal length 50 on a 36 mm back.
    const double fov50 = 2.0 * std::atan(36.0 / 100.0) * 180.0 / M_PI;
    // Without a lens child, the field of view follows the transform's name: "_35" gives 35,
    // "FOV39_6" gives 39.6, and names without a number give 39.6.
    const Case cases[] = {
        {"Main_cam", false, 39.6f, 36.0f, 24.0f},
        {"Camera_FOV39_6", false, 39.6f, 36.0f, 24.0f},
        {"Shot_Camera_35", false, 35.0f, 36.0f, 24.0f},
        {"Camera", false, 39.6f, 36.0f, 24.0f},
        // A lens child with no vertical aperture: a 16:9 back.
        {"Shot_Camera_35", true, float(fov50), 36.0f, 20.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.lensChild ? " with lens" : ""));
        ArchiveBuilder archive({{"_ai_Application", "Cinema4D 2024 Alembic"}});
        const int group = archive.xform(ArchiveBuilder::kTop, "Scene", {fixture::translation(100, 0, 0)});
        const int xf = archive.xform(group, c.name, {fixture::translation(4, 5, 6)});
        if (c.lensChild) archive.camera(xf, "lens", {lens(50, 3.6, 0)});
        const std::string file = archive.write("c4d_camera.abc");
        AlembicCamera camera;
        ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
        EXPECT_TRUE(camera.valid);
        expectVec3(camera.position, 4, 5, 6);  // parents are ignored in this form
        expectVec3(&camera.viewMatrix[12], -4, -5, -6);
        EXPECT_NEAR(camera.fov, c.fov, 1e-4);
        EXPECT_FLOAT_EQ(camera.apertureX, c.apertureX);
        EXPECT_FLOAT_EQ(camera.apertureY, c.apertureY);
    }
}

TEST(CameraLoading, NamesMeanNothingOutsideCinema4D) {
    ArchiveBuilder archive;
    // This is the same name as a Cinema 4D case, but there is no application metadata and no
    // camera object, so loading fails.
    archive.xform(ArchiveBuilder::kTop, "Main_cam", {fixture::translation(4, 5, 6)});
    const std::string file = archive.write("not_c4d.abc");
    AlembicCamera camera;
    EXPECT_FALSE(LoadCamera(file.c_str(), 0.0f, &camera));
    EXPECT_FALSE(camera.valid);
}

TEST(CameraLoading, FailuresLeaveTheCameraZeroed) {
    const std::string text = fixture::writeTextFile("not_an_archive.abc", "hello");
    // An empty path, a missing file and a text file each return false and zero the fields that are
    // preset here.
    for (const char* path : {"", "/nonexistent/file.abc", text.c_str()}) {
        SCOPED_TRACE(path);
        AlembicCamera camera;
        camera.valid = true;
        camera.fov = 12;
        camera.viewMatrix[15] = 1;
        EXPECT_FALSE(LoadCamera(path, 0.0f, &camera));
        EXPECT_FALSE(camera.valid);
        EXPECT_EQ(camera.fov, 0.0f);
        EXPECT_EQ(camera.viewMatrix[15], 0.0f);
    }
    AlembicCamera untouched;
    untouched.fov = 12;
    // A null path returns false without touching the camera, so the preset fov of 12 survives.
    EXPECT_FALSE(LoadCamera(nullptr, 0.0f, &untouched));
    EXPECT_EQ(untouched.fov, 12.0f);
}

TEST(CameraLoading, PlateCameraUnderNullIsAnOrdinaryCamera) {
    ArchiveBuilder archive;
    // A camera parented to a transform named "Null" still inherits that transform like any other
    // camera.
    const int null = archive.xform(ArchiveBuilder::kTop, "Null", {fixture::translation(1, 2, 3)});
    archive.camera(null, "plate_camera", {lens(50, 3.6, 2.4)});
    const std::string file = archive.write("plate_camera.abc");
    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(file.c_str(), 0.0f, &camera));
    expectVec3(camera.position, 1, 2, 3);
    EXPECT_FLOAT_EQ(camera.apertureX, 36.0f);
}
