#include "cpu/unwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/frame_expectations.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::expectFrameReproduces;
using testing_support::fillRamp;
using testing_support::frameFillingQuad;
using testing_support::frontCamera;
using testing_support::gridMesh;
using testing_support::identityCamera;
using testing_support::TestCamera;
using testing_support::TestWorld;

constexpr int W = 64, H = 48;

struct Limits {
    float maxDistance = 5000, extreme = 8000, far = 3000;
};

void unwrap(TestWorld& out, const TestWorld* in, const AlembicMesh& mesh, const TestCamera& cam,
            float scaleX = 1, float scaleY = 1, Limits l = {}, int supersampling = 2) {
    renderUVUnwrapped_generic(&out.world(), in ? &in->world() : nullptr, mesh, cam.view, cam.proj, W, H,
                              supersampling, scaleX, scaleY, l.maxDistance, l.extreme, l.far, 0, 0);
}

TEST(Unwrap, FrameFillingQuadReproducesTheInputAtEveryDepth) {
    struct Case {
        PixelFormat format;
        int padding;
        float tolerance;
    };
    // Pixels on the diagonal keep the average of the first triangle's samples only, up to a quarter
    // pixel off centre: a quarter of the ramp's step (1/48 in green) on top of the depth's rounding.
    const float diagonal = 0.25f / H;
    const Case cases[] = {{PixelFormat::Bits8, 0, diagonal + 1.0f / 255},
                          {PixelFormat::Bits8, TestWorld::kPadded, diagonal + 1.0f / 255},
                          {PixelFormat::Bits16, 0, diagonal + 1e-4f},
                          {PixelFormat::Bits16, TestWorld::kPadded, diagonal + 1e-4f},
                          {PixelFormat::Bits32, 0, diagonal + 1e-6f},
                          {PixelFormat::Bits32, TestWorld::kPadded, diagonal + 1e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " padding " << c.padding);
        TestWorld in(W, H, c.format, c.padding), out(W, H, c.format, c.padding);
        fillRamp(in);
        unwrap(out, &in, frameFillingQuad(W, H), frontCamera(W, H));
        expectFrameReproduces(out, in, c.tolerance);
    }
}

TEST(Unwrap, UvScaleShrinksTheLayoutAboutTheCentre) {
    TestWorld in(W, H, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
    in.fill({1, 1, 1, 1});
    unwrap(out, &in, frameFillingQuad(W, H), frontCamera(W, H), 0.5f, 1);
    // u = 0 lands at 0.25 * 64 = 16, u = 1 at 48.
    EXPECT_EQ(out.raw(15, 20).a, 0);
    EXPECT_EQ(out.raw(16, 20).a, 255);
    EXPECT_EQ(out.raw(47, 20).a, 255);
    EXPECT_EQ(out.raw(48, 20).a, 0);
}

// Overlaps: the same UVs on two surfaces (the second mirrored in u), one seeing the red left half of
// the input, the other the green right half. The nearer surface must win whatever the drawing order.
TEST(Unwrap, OverlappingUvsKeepTheNearestSurface) {
    const float halfW = 10.0f * W / H;
    struct Case {
        const char* name;
        float leftZ, rightZ;  // world z of the two surfaces (camera at z = 10)
        bool leftFirst;
        bool expectRed;
    };
    const Case cases[] = {
        {"left nearer, drawn first", 2, 0, true, true},
        {"left nearer, drawn second", 2, 0, false, true},
        {"right nearer, drawn first", 0, 2, false, false},
        {"right nearer, drawn second", 0, 2, true, false},
        {"equal depth: first drawn keeps", 0, 0, true, true},
        {"equal depth: first drawn keeps (other order)", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld in(W, H, PixelFormat::Bits32), out(W, H, PixelFormat::Bits32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) in.set(x, y, x < W / 2 ? RGBA{1, 0, 0, 1} : RGBA{0, 1, 0, 1});
        // Each surface fills its half of the frame at its own depth (scaled to stay in the half).
        const float leftScale = (10 - c.leftZ) / 10, rightScale = (10 - c.rightZ) / 10;
        AlembicMesh left =
            gridMesh(1, 1, -halfW * leftScale, -10 * leftScale, -1 * leftScale, 10 * leftScale, c.leftZ);
        AlembicMesh right =
            gridMesh(1, 1, 1 * rightScale, -10 * rightScale, halfW * rightScale, 10 * rightScale, c.rightZ);
        for (MeshVertex& v : right.vertices) v.uv_x = 1 - v.uv_x;  // mirrored
        AlembicMesh both;
        both.loaded = true;
        const AlembicMesh& first = c.leftFirst ? left : right;
        const AlembicMesh& second = c.leftFirst ? right : left;
        for (const AlembicMesh* m : {&first, &second}) {
            const uint32_t base = static_cast<uint32_t>(both.vertices.size());
            both.vertices.insert(both.vertices.end(), m->vertices.begin(), m->vertices.end());
            for (MeshTriangle t : m->triangles)
                both.triangles.push_back({t.v0 + base, t.v1 + base, t.v2 + base});
        }
        unwrap(out, &in, both, frontCamera(W, H));
        for (int x : {4, W / 2, W - 5}) {
            const RGBA p = out.get(x, H / 2);
            EXPECT_FLOAT_EQ(p.r, c.expectRed ? 1 : 0) << "x " << x;
            EXPECT_FLOAT_EQ(p.g, c.expectRed ? 0 : 1) << "x " << x;
        }
    }
}

// Culling, with the identity camera: a vertex (x, y, z) lands on frame pixel
// trunc((x / 2 + 1/2) * 64), trunc((1/2 - y / 2) * 48), and is in front of the camera when z < 0.
TEST(Unwrap, CullingTests) {
    struct Case {
        const char* name;
        float x2, z2;  // x and z of the third vertex (the others sit at (-0.5, -0.5, -1), (0.5, -0.5, -1))
        Limits limits;
        std::string path;
        bool drawn;
    };
    const Case cases[] = {
        {"plain", 0, -1, {}, "/m", true},
        {"z between far and distance: far test culls", 0, 4000, {5000, 8000, 3000}, "/ZareVuzev", false},
        {"z under both limits", 0, 4000, {5000, 8000, 4500}, "/ZareVuzev", true},
        {"z beyond distance", 0, 6000, {5000, 8000, 1e9f}, "/ZareVuzev", false},
        {"vertex at pixel 100 with threshold 100.9", 2.125f, -1, {5000, 100.9f, 3000}, "/m", true},
        {"vertex at pixel 101 with threshold 100.9", 2.15625f, -1, {5000, 100.9f, 3000}, "/m", false},
        {"edge of 7999 pixels", 249.0f, -1, {5000, 1e6f, 3000}, "/m", true},
        {"edge of 8033 pixels", 251.0f, -1, {5000, 1e6f, 3000}, "/m", false},
        {"vertex in the camera plane", 0, 0, {}, "/m", false},
        {"vertex behind the camera", 0, 0.5f, {}, "/m", false},
        {"head scan: behind the camera still drawn", 0, 0.5f, {}, "/head/ZareVuzev_1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlembicMesh mesh;
        mesh.loaded = true;
        mesh.geometryPath = c.path;
        mesh.vertices = {{-0.5f, -0.5f, -1, 0, 0, 1, 0, 0},
                         {0.5f, -0.5f, -1, 0, 0, 1, 1, 0},
                         {c.x2, 0.5f, c.z2, 0, 0, 1, 0.5f, 1}};
        mesh.triangles = {{0, 1, 2}};
        TestWorld in(W, H, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
        in.fill({1, 1, 1, 1});
        unwrap(out, &in, mesh, identityCamera(), 1, 1, c.limits);
        EXPECT_EQ(out.countNonTransparent() > 0, c.drawn);
    }
}

TEST(Unwrap, NothingToDrawLeavesClearOrUntouchedOutput) {
    TestWorld in(W, H, PixelFormat::Bits16), out(W, H, PixelFormat::Bits16);
    in.fill({1, 1, 1, 1});
    const AlembicMesh quad = frameFillingQuad(W, H);

    out.fill({0.5f, 0.5f, 0.5f, 1});
    unwrap(out, &in, quad, frontCamera(W, H), 1, 1, {}, 0);  // no samples: only the clear
    EXPECT_EQ(out.countNonTransparent(), 0);

    out.fill({0.5f, 0.5f, 0.5f, 1});
    AlembicMesh empty = quad;
    empty.triangles.clear();
    unwrap(out, &in, empty, frontCamera(W, H));
    EXPECT_EQ(out.countNonTransparent(), 0);

    out.fill({0.5f, 0.5f, 0.5f, 1});
    AlembicMesh notLoaded = quad;
    notLoaded.loaded = false;
    unwrap(out, &in, notLoaded, frontCamera(W, H));
    EXPECT_EQ(out.countNonTransparent(), W * H);

    AlembicMesh badIndex = quad;  // the bad triangle is dropped, the good one still drawn
    badIndex.triangles[0].v2 = 99;
    unwrap(out, &in, badIndex, frontCamera(W, H));
    EXPECT_GT(out.countNonTransparent(), 0);
    EXPECT_LT(out.countNonTransparent(), W * H);

    unwrap(out, nullptr, quad, frontCamera(W, H));  // no input: covered texels transparent black
    EXPECT_EQ(out.countNonTransparent(), 0);
}

}  // namespace
