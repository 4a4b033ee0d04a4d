#include "cpu/rewrap.h"

#include <gtest/gtest.h>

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

void rewrap(TestWorld& out, const TestWorld& texture, const AlembicMesh& mesh, const TestCamera& cam,
            float scaleX = 1, float scaleY = 1) {
    renderUVRewrapped_generic(&out.world(), &texture.world(), mesh, cam.view, cam.proj, W, H, scaleX, scaleY,
                              0, 0);
}

TEST(Rewrap, FrameFillingQuadReproducesTheTextureAtEveryDepth) {
    const float diagonal = 0.25f / H;  // pixels on the diagonal average a subset of their samples
    struct Case {
        PixelFormat format;
        int padding;
        float tolerance;
    };
    const Case cases[] = {{PixelFormat::Bits8, 0, diagonal + 1.0f / 255},
                          {PixelFormat::Bits8, TestWorld::kPadded, diagonal + 1.0f / 255},
                          {PixelFormat::Bits16, TestWorld::kPadded, diagonal + 1e-4f},
                          {PixelFormat::Bits32, 0, diagonal + 1e-6f},
                          {PixelFormat::Bits32, TestWorld::kPadded, diagonal + 1e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " padding " << c.padding);
        TestWorld tex(W, H, c.format, c.padding), out(W, H, c.format, c.padding);
        fillRamp(tex);
        rewrap(out, tex, frameFillingQuad(W, H), frontCamera(W, H));
        expectFrameReproduces(out, tex, c.tolerance);
    }
}

TEST(Rewrap, BlackTexelsDoNotDarkenAnIslandsBorder) {
    TestWorld tex(W, H, PixelFormat::Bits32), out(W, H, PixelFormat::Bits32);
    const RGBA island{0.8f, 0.6f, 0.4f, 1};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) tex.set(x, y, x < W / 2 ? island : RGBA{0, 0, 0, 1});
    rewrap(out, tex, frameFillingQuad(W, H), frontCamera(W, H));
    for (int x = 0; x <= W / 2; ++x) {  // the last column reads one island texel and one black one
        EXPECT_FLOAT_EQ(out.get(x, 20).r, island.r) << x;
        EXPECT_FLOAT_EQ(out.get(x, 20).b, island.b) << x;
    }
    for (int x = W / 2 + 2; x < W; ++x) EXPECT_EQ(out.get(x, 20).a, 0) << x;
}

TEST(Rewrap, UvScaleBeyondTheTextureClampsToTheLastColumn) {
    TestWorld tex(W, H, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) tex.set(x, y, x == W - 1 ? RGBA{1, 0, 0, 1} : RGBA{0, 0, 1, 1});
    AlembicMesh quad = frameFillingQuad(W, H);
    for (MeshVertex& v : quad.vertices) v.uv_x = 0.75f + 0.25f * v.uv_x;  // u 0.75 ... 1 -> U 1 ... 1.5
    rewrap(out, tex, quad, frontCamera(W, H), 2, 1);
    for (int x : {0, W / 2, W - 1}) EXPECT_EQ(out.raw(x, 10).r, 255) << x;
}

// With the identity camera an ordinary mesh's vertex (x, y, z) is drawn at frame pixel
// trunc((1/2 - x / 2) * 64) (the negated z mirrors it; w stays 1), a head scan's at
// trunc((x / 2 + 1/2) * 64). The limits apply to where the vertex is drawn, on either side.
TEST(Rewrap, CullingAndHeadScanOrientation) {
    struct Case {
        const char* name;
        float x0, x2, z2;
        std::string path;
        bool drawn;
    };
    const Case cases[] = {
        {"plain", -0.5f, 0, -1, "/m", true},
        {"vertex at pixel 4999", -0.5f, -155.234375f, -1, "/m", true},
        {"vertex at pixel 5001 drops the whole triangle", -0.5f, -155.296875f, -1, "/m", false},
        {"vertex at pixel -4999", 0.5f, 157.234375f, -1, "/m", true},
        {"vertex at pixel -5001", 0.5f, 157.296875f, -1, "/m", false},
        {"head scan: vertex at pixel 4999", -0.5f, 155.234375f, -1, "/ZareVuzev", true},
        {"head scan: vertex at pixel 5001", -0.5f, 155.296875f, -1, "/ZareVuzev", false},
        // Edges from pixel -4000 to 3999 and to 4001 (the third vertex at pixel 24 across).
        {"edge of 7999 pixels", 126, -123.984375f, -1, "/m", true},
        {"edge of 8001 pixels", 126, -124.046875f, -1, "/m", false},
        {"vertex in the camera plane", -0.5f, 0, 0, "/m", false},
        {"vertex behind the camera", -0.5f, 0, 1, "/m", false},
        {"head scan: behind the camera still drawn", -0.5f, 0, 1, "/ZareVuzev", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlembicMesh mesh;
        mesh.loaded = true;
        mesh.geometryPath = c.path;
        // A wedge from the edge x = x0 out to the third vertex: it crosses the visible frame.
        mesh.vertices = {{c.x0, -0.5f, -1, 0, 0, 1, 0, 0},
                         {c.x0, 0.5f, -1, 0, 0, 1, 1, 0},
                         {c.x2, 0, c.z2, 0, 0, 1, 0.5f, 1}};
        mesh.triangles = {{0, 1, 2}};
        TestWorld tex(8, 8, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
        tex.fill({1, 1, 1, 1});
        rewrap(out, tex, mesh, identityCamera());
        EXPECT_EQ(out.countNonTransparent() > 0, c.drawn);
    }

    // A head scan's pixel computed at (0, 0) lands at the bottom-right corner. With the identity
    // camera, computed pixel (sx, sy) comes from x = 1 - 2 sx / 64, y = 2 sy / 48 - 1.
    AlembicMesh corner;
    corner.loaded = true;
    corner.geometryPath = "/scan/ZareVuzev";
    corner.vertices = {{1, -1, -1, 0, 0, 1, 0, 0},
                       {1 - 4.0f / W, -1, -1, 0, 0, 1, 1, 0},
                       {1, -1 + 4.0f / H, -1, 0, 0, 1, 0, 1}};
    corner.triangles = {{0, 1, 2}};
    TestWorld tex(8, 8, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
    tex.fill({1, 1, 1, 1});
    rewrap(out, tex, corner, identityCamera());
    EXPECT_EQ(out.raw(W - 1, H - 1).a, 255);
    EXPECT_EQ(out.raw(0, 0).a, 0);
}

TEST(Rewrap, MissingTextureLeavesTheOutputUntouched) {
    TestWorld out(W, H, PixelFormat::Bits8), tex(4, 4, PixelFormat::Bits8);
    out.fill({0.5f, 0.5f, 0.5f, 1});
    const TestCamera cam = frontCamera(W, H);
    const AlembicMesh quad = frameFillingQuad(W, H);
    renderUVRewrapped_generic(&out.world(), nullptr, quad, cam.view, cam.proj, W, H, 1, 1, 0, 0);
    PF_EffectWorld noPixels = tex.world();
    noPixels.data = nullptr;
    renderUVRewrapped_generic(&out.world(), &noPixels, quad, cam.view, cam.proj, W, H, 1, 1, 0, 0);
    EXPECT_EQ(out.countNonTransparent(), W * H);
}

}  // namespace
