// Degenerate cameras and geometry must render something defined (or nothing) without undefined
// behaviour; the sanitizer build turns any such fault into a failure here.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::frontCamera;
using testing_support::gridMesh;
using testing_support::TestCamera;
using testing_support::TestWorld;

// Every world, camera and renderer call in this file uses this 48 by 32 frame.
constexpr int W = 48, H = 32;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets all of m's elements to v; the scenarios use it to build a projection of NaNs and a view of
// infinities.
Mat4 filled(float v) {
    Mat4 m;
    for (float& e : m.m) e = v;
    return m;
}

// One degenerate case. The limit defaults (extreme 8000, maxDistance 5000, far 3000) and the
// origin (0, 0) are the same values the short-row test passes; some scenarios override them.
struct Scenario {
    const char* name;
    TestCamera camera;
    AlembicMesh mesh;
    float extreme = 8000, maxDistance = 5000, far = 3000;
    int originX = 0, originY = 0;
};

// Takes the mesh by value, so the shared grid stays intact for the other scenarios; index is not
// checked against the vertex count.
AlembicMesh withVertex(AlembicMesh mesh, size_t index, float x, float y, float z) {
    mesh.vertices[index].pos_x = x;
    mesh.vertices[index].pos_y = y;
    mesh.vertices[index].pos_z = z;
    return mesh;
}

// Built afresh on each call, so each pixel format runs every scenario from the same meshes.
std::vector<Scenario> scenarios() {
    const TestCamera front = frontCamera(W, H);
    const AlembicMesh grid = gridMesh(3, 3, -12, -8, 12, 8, 0);
    // The same grid under the other geometry path, which the scenario names call a head scan; the
    // renderers can take a different path for it.
    const AlembicMesh headGrid = gridMesh(3, 3, -12, -8, 12, 8, 0, "/ZareVuzev");
    // A wireframe of the same grid, so the wireframe renderer sees the same degenerate points.
    const auto withFaces = [](AlembicMesh m) {
        for (const MeshTriangle& t : m.triangles)
            m.originalFaces.push_back({int32_t(t.v0), int32_t(t.v1), int32_t(t.v2)});
        return m;
    };
    std::vector<Scenario> s;
    // Mat4{} for both view and projection gives the all-zero camera.
    s.push_back({"all-zero matrices", {Mat4{}, Mat4{}}, withFaces(grid)});
    s.push_back({"NaN projection", {front.view, filled(kNaN)}, withFaces(grid)});
    s.push_back({"infinite view", {filled(kInf), front.proj}, withFaces(grid)});
    s.push_back({"zero field of view", {front.view, makePerspective(0, 1.5f, 1, 10000)}, withFaces(grid)});
    s.push_back({"zero aspect", {front.view, makePerspective(60, 0, 1, 10000)}, withFaces(grid)});
    s.push_back(
        {"vertex on the camera plane (head scan)", front, withFaces(withVertex(headGrid, 5, 0, 0, 10))});
    s.push_back({"vertex on the camera plane", front, withFaces(withVertex(grid, 5, 0, 0, 10))});
    s.push_back({"vertex near the camera plane (head scan)", front,
                 withFaces(withVertex(headGrid, 5, 0, 1e-30f, 10 - 1e-6f))});
    s.push_back({"huge vertex", front, withFaces(withVertex(grid, 5, 1e30f, -1e30f, -1e30f))});
    s.push_back({"NaN vertex", front, withFaces(withVertex(headGrid, 5, kNaN, kNaN, kNaN))});
    s.push_back({"infinite vertex", front, withFaces(withVertex(headGrid, 5, kInf, -kInf, -kInf))});
    // Every limit is pushed to an extreme or to NaN, and the origins sit at the int range's ends,
    // so any offset arithmetic with them runs at those edges.
    Scenario loose{"limits switched off, extreme origin", front,
                   withFaces(withVertex(headGrid, 5, 1e20f, 3, -1))};
    loose.extreme = 1e30f;
    loose.maxDistance = kInf;
    loose.far = kNaN;
    loose.originX = INT_MIN;
    loose.originY = INT_MAX;
    s.push_back(loose);
    Scenario nanLimits{"NaN limits", front, withFaces(grid)};
    nanLimits.extreme = kNaN;
    nanLimits.maxDistance = kNaN;
    s.push_back(nanLimits);
    return s;
}

TEST(RendererDegenerateInput, EveryRendererStaysDefined) {
    for (const PixelFormat format : {PixelFormat::Bits8, PixelFormat::Bits16, PixelFormat::Bits32}) {
        for (const Scenario& sc : scenarios()) {
            SCOPED_TRACE(testing::Message() << sc.name << ", format " << int(format));
            // Padded worlds let paddingIntact catch any write outside the 48 by 32 pixels.
            TestWorld in(W, H, format, TestWorld::kPadded), out(W, H, format, TestWorld::kPadded);
            in.fill({0.5f, 0.25f, 0.75f, 1});
            const Mat4& view = sc.camera.view;
            const Mat4& proj = sc.camera.proj;
            // Both supersampling factors go through the unwrap, each checked for padding writes.
            for (int supersampling : {2, 3}) {
                renderUVUnwrapped_generic(&out.world(), &in.world(), sc.mesh, view, proj, W, H, supersampling,
                                          1, 1, sc.maxDistance, sc.extreme, sc.far, sc.originX, sc.originY);
                EXPECT_TRUE(out.paddingIntact());
            }
            renderUVRewrapped_generic(&out.world(), &in.world(), sc.mesh, view, proj, W, H, 1, 1, sc.originX,
                                      sc.originY);
            EXPECT_TRUE(out.paddingIntact());
            // The wireframe gets no input world and three NDC scales: ordinary, NaN and huge.
            for (float ndcScale : {1.0f, kNaN, 1e30f})
                renderWireframe_generic(&out.world(), nullptr, sc.mesh, view, proj, W, H, ndcScale,
                                        sc.maxDistance, sc.extreme, sc.far, sc.originX, sc.originY);
            EXPECT_TRUE(out.paddingIntact());
            // Whatever was written is a valid pixel value of the depth.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const auto raw = out.raw(x, y);
                    // A 16-bit channel tops out at 32768, so a larger value means an unclamped
                    // write; 8-bit and float values are not bounded here.
                    if (format == PixelFormat::Bits16) {
                        ASSERT_LE(raw.a, 32768);
                        ASSERT_LE(raw.r, 32768);
                    }
                }
        }
    }
}

// Worlds whose row bytes are too short for the depth they claim are left alone, not overrun.
TEST(RendererDegenerateInput, WorldsWithShortRowsAreNotTouched) {
    const TestCamera cam = frontCamera(W, H);
    const AlembicMesh grid = gridMesh(2, 2, -12, -8, 12, 8, 0);
    TestWorld storage(W, H, PixelFormat::Bits8);
    storage.fill({1, 1, 1, 1});
    PF_EffectWorld shortRows = storage.world();
    // An 8-bit pixel takes 4 bytes, so a 48-pixel row needs 192 bytes; 96 claims rows half that
    // long.
    shortRows.rowbytes = W * 2;  // too short even for 8-bit pixels
    TestWorld in(W, H, PixelFormat::Bits8);
    in.fill({1, 1, 1, 1});
    // The renderers are given the short-row world, while storage still sees the real buffer; that
    // is where the result is checked.
    renderUVUnwrapped_generic(&shortRows, &in.world(), grid, cam.view, cam.proj, W, H, 2, 1, 1, 5000, 8000,
                              3000, 0, 0);
    renderUVRewrapped_generic(&shortRows, &in.world(), grid, cam.view, cam.proj, W, H, 1, 1, 0, 0);
    // 48 x 32 = 1536: every white pixel is still there, so neither renderer wrote anything.
    EXPECT_EQ(storage.countNonTransparent(), W * H);

    // An input too short for the output's depth reads as absent: covered texels come out transparent.
    TestWorld out(W, H, PixelFormat::Bits8);
    PF_EffectWorld shortInput = in.world();
    // A row of 4 bytes holds only one 8-bit pixel, too short for the 48-pixel frame.
    shortInput.rowbytes = 4;
    renderUVUnwrapped_generic(&out.world(), &shortInput, grid, cam.view, cam.proj, W, H, 2, 1, 1, 5000, 8000,
                              3000, 0, 0);
    // The input is treated as missing, so nothing covered in the output gets any opacity.
    EXPECT_EQ(out.countNonTransparent(), 0);
}

}  // namespace
