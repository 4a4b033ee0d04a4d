#include "scene/camera_matrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectMatEq(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], b[i]) << "element " << i;
}

TEST(CameraMatrices, PerspectiveElements) {
    const Mat4 m = makePerspective(60.0f, 2.0f, 1.0f, 10000.0f);
    const float f = 1.0f / std::tan(0.5235987755982988f);  // tan 30 degrees
    EXPECT_NEAR(m[0], f / 2.0f, 1e-6);
    EXPECT_NEAR(m[5], f, 1e-6);
    EXPECT_EQ(m[10], 10001.0f / -9999.0f);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[14], 20000.0f / -9999.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[i], 0.0f) << i;
    // A point on the view axis at the near plane maps to the centre, depth -1.
    const Point3 p = transformPoint(m, 0, 0, -1);
    EXPECT_FLOAT_EQ(p.z, -1.0f);
    EXPECT_EQ(p.x, 0.0f);
}

TEST(CameraMatrices, OffsetVariantClampsFieldOfViewAndShiftsFrame) {
    struct Case {
        float fov, expectedFov;
    };
    for (const Case c : {Case{2, 5}, Case{180, 170}, Case{5, 5}, Case{90, 90}, Case{170, 170}}) {
        SCOPED_TRACE(c.fov);
        expectMatEq(makePerspectiveWithOffset(c.fov, 1.5f, 1, 10000, 0, 0),
                    makePerspective(c.expectedFov, 1.5f, 1, 10000));
    }
    EXPECT_NE(makePerspective(2, 1.5f, 1, 10000)[5], makePerspective(5, 1.5f, 1, 10000)[5]);

    const Mat4 m = makePerspectiveWithOffset(90, 1, 1, 10000, 0.1f, -0.25f);
    EXPECT_EQ(m[8], 0.2f);
    EXPECT_EQ(m[9], -0.5f);
    const Point3 p = transformPoint(m, 0, 0, -10);
    EXPECT_FLOAT_EQ(p.x, -0.2f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
}

TEST(CameraMatrices, ViewMatrixRotationsAndTranslation) {
    const float pos[3] = {1, 2, 3};
    const float none[3] = {0, 0, 0};
    const Mat4 m = makeViewMatrix(pos, none);
    Mat4 expected;
    expected[0] = expected[5] = expected[10] = expected[15] = 1;
    expected[12] = -1;
    expected[13] = -2;
    expected[14] = -3;
    expectMatEq(m, expected);

    // Turned 90 degrees about y, the world +x axis is straight ahead (view -z).
    const float yaw[3] = {0, 90, 0};
    const Mat4 v = makeViewMatrix(none, yaw);
    const Point3 d = transformPoint(v, 1, 0, 0);
    EXPECT_NEAR(d.x, 0, 1e-6);
    EXPECT_NEAR(d.y, 0, 1e-6);
    EXPECT_NEAR(d.z, -1, 1e-6);

    // R = Rx * Ry * Rz: z acts first. With z 90 then x 90: +x -> +y -> +z.
    const float zx[3] = {90, 0, 90};
    const Point3 e = transformPoint(makeViewMatrix(none, zx), 1, 0, 0);
    EXPECT_NEAR(e.x, 0, 1e-6);
    EXPECT_NEAR(e.y, 0, 1e-6);
    EXPECT_NEAR(e.z, 1, 1e-6);

    // The view matrix subtracts the position before rotating.
    const float at[3] = {5, 0, 0};
    const Point3 f = transformPoint(makeViewMatrix(at, yaw), 6, 0, 0);
    EXPECT_NEAR(f.z, -1, 1e-6);
}

TEST(CameraMatrices, GuardedDivide) {
    Mat4 m;  // w = x, so the point's x chooses the divisor
    m[0] = m[5] = m[10] = 1;
    m[3] = 1;
    struct Case {
        float w;
        bool divided;
    };
    for (const Case c : {Case{0.0f, false}, Case{0.0001f, false}, Case{-0.0001f, false}, Case{0.00011f, true},
                         Case{-2.0f, true}}) {
        SCOPED_TRACE(c.w);
        const Point3 p = transformPoint(m, c.w, 3, 4);
        EXPECT_EQ(p.y, c.divided ? 3 / c.w : 3);
        EXPECT_EQ(p.z, c.divided ? 4 / c.w : 4);
    }
    // Behind the camera w is negative: the projected x changes sign.
    const Mat4 proj = makePerspective(90, 1, 1, 10000);
    EXPECT_GT(transformPoint(proj, 1, 0, -2).x, 0);
    EXPECT_LT(transformPoint(proj, 1, 0, 2).x, 0);
}

}  // namespace
