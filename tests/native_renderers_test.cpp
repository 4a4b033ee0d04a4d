// The native renderers on hand-made scenes: the mip pyramid, how surfaces merge in the rewrap, and
// edge coverage.
#include <gtest/gtest.h>

#include "cpu/mip_pyramid.h"
#include "cpu/native_rewrap.h"
#include "support/test_worlds.h"

namespace {

using testing_support::TestWorld;

// The 5 x 2 world halves to 2 x 1 (5 / 2 and 2 / 2 in integers) and then to 1 x 1, so three
// levels. The odd fifth column (x = 4) is left out of level 1, because its two texels average
// columns 0–1 and 2–3.
TEST(MipPyramid, HalvesEachSideDownToOnePixelAveragingFourTexels) {
    TestWorld one(1, 1, PixelFormat::Bits8);
    // A 1 x 1 world is already one pixel, so only the base level is built.
    EXPECT_EQ(buildMipPyramid(one.world(), PixelFormat::Bits8).size(), 1u);

    TestWorld tex(5, 2, PixelFormat::Bits32);
    for (int x = 0; x < 5; ++x) {
        tex.set(x, 0, {static_cast<float>(x), 0, 0, 1});
        tex.set(x, 1, {static_cast<float>(x) + 1, 0, 0, 1});
    }
    const auto levels = buildMipPyramid(tex.world(), PixelFormat::Bits32);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[1].width, 2);
    EXPECT_EQ(levels[1].height, 1);
    EXPECT_EQ(levels[2].width, 1);
    EXPECT_FLOAT_EQ(levels[1].texels[0], 1.0f);  // (0 + 1 + 1 + 2) / 4
    // Each texel holds four floats, so index 4 is the red of the second texel, the average of
    // columns 2 and 3.
    EXPECT_FLOAT_EQ(levels[1].texels[4], 3.0f);  // (2 + 3 + 3 + 4) / 4
    // In a 2-wide level, u = 0.25 is the centre of texel 0 ((0 + 0.5) / 2), so the sample takes
    // that texel unmixed.
    EXPECT_FLOAT_EQ(sampleMipLevel(levels[1], 0.25f, 0.5f).r, 1.0f);
}

// A square facing a camera at the origin (zoom 100, 200 x 200 frame), `depth` in front of it.
void addSquare(AlembicMesh& mesh, float depth, float u) {
    // Indices start after any vertices already in the mesh, so a second square's triangles point
    // at its own corners.
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    const float corners[4][2] = {{-depth, -depth}, {depth, -depth}, {depth, depth}, {-depth, depth}};
    for (const auto& c : corners) {
        MeshVertex v;
        // Corners sit at ±depth / 2 on x and y at distance depth. With zoom 100 they project to
        // 100 ± 100 · 0.5 = 50 and 150 whatever the depth, so both squares cover the same pixels.
        v.pos_x = c[0] * 0.5f;  // half the frame: pixels 50 ... 150
        v.pos_y = c[1] * 0.5f;
        v.pos_z = depth;
        v.uv_x = u;
        v.uv_y = 0.5f;
        mesh.vertices.push_back(v);
    }
    // Triangle 0-1-2 is the upper-right half (x ≥ y in pixels) and 0-2-3 is the lower-left half.
    mesh.triangles.push_back({base, base + 1, base + 2});
    mesh.triangles.push_back({base, base + 2, base + 3});
    mesh.loaded = true;
}

TEST(NativeRewrap, SurfacesWithinTheDepthToleranceBlendANearerOneReplaces) {
    CompCamera camera;
    camera.zoom = 100;
    camera.width = camera.height = 200;
    camera.valid = true;
    TestWorld texture(2, 1, PixelFormat::Bits32);
    texture.set(0, 0, {1, 0, 0, 1});  // red at u = 0.25
    texture.set(1, 0, {0, 0, 1, 1});  // blue at u = 0.75
    struct Case {
        float nearDepth;
        float red, blue;
    };
    // A square at 99 against one at 100 falls within the tolerance and mixes red and blue evenly.
    // One at 80 is nearer by more than the tolerance, so only its blue is left.
    for (const Case& c : {Case{99, 0.5f, 0.5f}, Case{80, 0, 1}}) {
        AlembicMesh mesh;
        addSquare(mesh, 100, 0.25f);
        addSquare(mesh, c.nearDepth, 0.75f);
        TestWorld out(200, 200, PixelFormat::Bits32);
        renderNativeRewrap(&out.world(), &texture.world(), mesh, &camera, NativeUVLayout{});
        const RGBA centre = out.get(100, 100);
        EXPECT_NEAR(centre.r, c.red, 1e-4) << c.nearDepth;
        EXPECT_NEAR(centre.b, c.blue, 1e-4) << c.nearDepth;
        EXPECT_FLOAT_EQ(centre.a, 1.0f);
    }
}

TEST(NativeRewrap, EdgePixelsFadeWithCoverageAndCornersBehindTheCameraDropTheTriangle) {
    CompCamera camera;
    camera.zoom = 100;
    camera.width = camera.height = 200;
    TestWorld texture(1, 1, PixelFormat::Bits16);
    texture.set(0, 0, {1, 1, 1, 1});
    AlembicMesh mesh;
    addSquare(mesh, 100, 0.5f);
    // Half a world unit at depth 100 and zoom 100 is half a pixel, so the left edge moves from x =
    // 50 to 50.5 and covers half of pixel 50.
    for (MeshVertex& v : mesh.vertices) v.pos_x += 0.5f;  // left edge through the middle of pixel 50
    TestWorld out(200, 200, PixelFormat::Bits16);
    renderNativeRewrap(&out.world(), &texture.world(), mesh, &camera, NativeUVLayout{});
    EXPECT_NEAR(out.get(50, 100).a, 0.5f, 1e-3);
    EXPECT_NEAR(out.get(100, 100).a, 1.0f, 1e-3);

    // Vertex 1 belongs only to triangle 0-1-2, so only the upper-right half is lost.
    mesh.vertices[1].pos_z = 0;  // on the camera plane: that triangle is dropped, the other drawn
    renderNativeRewrap(&out.world(), &texture.world(), mesh, &camera, NativeUVLayout{});
    // The same world is drawn again, so this zero also shows that the second render does not keep
    // the first render's pixel at (140, 60).
    EXPECT_EQ(out.get(140, 60).a, 0.0f);
    EXPECT_NEAR(out.get(60, 140).a, 1.0f, 1e-3);
}

}  // namespace
