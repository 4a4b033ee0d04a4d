// A renderer drawing into a smaller world whose pixel (0, 0) sits at a non-zero origin of the frame
// (or of UV space) produces exactly the matching crop of the full render.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::gridMesh;
using testing_support::TestWorld;

// The 40 x 30 crop at (25, 17) ends at (65, 47), inside the 96 x 64 frame, so every crop pixel has
// a full-frame pixel to match.
constexpr int W = 96, H = 64;
constexpr int kOriginX = 25, kOriginY = 17, kCropW = 40, kCropH = 30;

using Draw = std::function<void(PF_EffectWorld& out, int originX, int originY)>;

TEST(OutputOrigin, EveryRendererDrawsTheMatchingCrop) {
    const float position[3] = {0.7f, -0.4f, 11};
    const float rotation[3] = {-5, 7, 3};
    const Mat4 view = makeViewMatrix(position, rotation);
    const Mat4 proj = makePerspectiveWithOffset(65, static_cast<float>(W) / H, 1, 10000, 0.05f, -0.03f);
    AlembicMesh mesh = gridMesh(6, 4, -7, -5, 7, 5, 0, "/sheet");
    // The z ripple gives each triangle a different depth, so depth-dependent work is also compared
    // across the crop.
    for (MeshVertex& v : mesh.vertices) v.pos_z = 0.3f * std::sin(v.pos_x) * std::cos(v.pos_y);
    for (const MeshTriangle& t : mesh.triangles)  // the wireframe draws source polygons
        mesh.originalFaces.push_back({int32_t(t.v0), int32_t(t.v1), int32_t(t.v2)});

    TestWorld picture(W, H, PixelFormat::Bits32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) picture.set(x, y, {0.1f + 0.8f * x / W, 0.2f + 0.7f * y / H, 0.4f, 1});

    struct Case {
        const char* name;
        Draw draw;
    };
    const Case cases[] = {
        {"unwrap",
         [&](PF_EffectWorld& out, int ox, int oy) {
             renderUVUnwrapped_generic(&out, &picture.world(), mesh, view, proj, W, H, 2, 1.1f, 0.9f, 5000, 8000,
                                       3000, ox, oy);
         }},
        {"rewrap",
         [&](PF_EffectWorld& out, int ox, int oy) {
             renderUVRewrapped_generic(&out, &picture.world(), mesh, view, proj, W, H, 1.1f, 0.9f, ox, oy);
         }},
        {"wireframe",
         [&](PF_EffectWorld& out, int ox, int oy) {
             // The wireframe is given no source picture.
             renderWireframe_generic(&out, nullptr, mesh, view, proj, W, H, 1.0f, 5000, 8000, 3000, ox, oy);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld full(W, H, PixelFormat::Bits32), crop(kCropW, kCropH, PixelFormat::Bits32);
        // The full render uses origin (0, 0). The crop uses (25, 17), so crop pixel (x, y) must
        // equal full pixel (x + 25, y + 17).
        c.draw(full.world(), 0, 0);
        c.draw(crop.world(), kOriginX, kOriginY);
        int drawn = 0;
        for (int y = 0; y < kCropH; ++y)
            for (int x = 0; x < kCropW; ++x) {
                const TestWorld::Raw got = crop.raw(x, y), want = full.raw(x + kOriginX, y + kOriginY);
                EXPECT_NEAR(got.a, want.a, 1e-5) << x << "," << y;
                EXPECT_NEAR(got.r, want.r, 1e-5) << x << "," << y;
                EXPECT_NEAR(got.g, want.g, 1e-5) << x << "," << y;
                drawn += got.a > 0;
            }
        // More than 20 drawn pixels are required, so an empty crop cannot pass by matching an
        // empty part of the full render.
        EXPECT_GT(drawn, 20);
    }
}

}  // namespace
