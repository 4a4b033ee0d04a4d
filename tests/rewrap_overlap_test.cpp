// Where surfaces overlap in the frame, the rewrap shows the nearest one, whatever the drawing order
// and whatever its texels hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cpu/rewrap.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::frontCamera;
using testing_support::gridMesh;
using testing_support::TestCamera;
using testing_support::TestWorld;

constexpr int W = 64, H = 48;

// A square of side 2 * half at depth z whose UVs cover only [u0, u1] x [0, 1] of the texture.
AlembicMesh square(float half, float z, float u0, float u1) {
    AlembicMesh mesh = gridMesh(2, 2, -half, -half, half, half, z);
    for (MeshVertex& v : mesh.vertices) v.uv_x = u0 + (u1 - u0) * v.uv_x;
    return mesh;
}

// Two meshes as one, `first` drawn first.
AlembicMesh drawnInOrder(const AlembicMesh& first, const AlembicMesh& second, const std::string& path) {
    AlembicMesh both = first;
    const auto offset = static_cast<uint32_t>(first.vertices.size());
    both.vertices.insert(both.vertices.end(), second.vertices.begin(), second.vertices.end());
    for (MeshTriangle t : second.triangles) both.triangles.push_back({t.v0 + offset, t.v1 + offset, t.v2 + offset});
    both.geometryPath = path;
    return both;
}

// Left third red, middle third black, right third a green ramp down the rows.
void fillTexture(TestWorld& texture) {
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x) {
            const int third = 3 * x / texture.width();
            texture.set(x, y, third == 0   ? RGBA{0.9f, 0.1f, 0.1f, 1}
                              : third == 1 ? RGBA{0, 0, 0, 1}
                                           : RGBA{0.1f, 0.3f + 0.6f * y / texture.height(), 0.1f, 1});
        }
}

TEST(RewrapOverlap, TheNearestSurfaceOwnsThePixel) {
    const AlembicMesh nearRed = square(3, 2, 0.02f, 0.3f), nearBlack = square(3, 2, 0.4f, 0.6f);
    const AlembicMesh farGreen = square(12, 0, 0.7f, 0.98f);
    const AlembicMesh nearGreen = square(3, 2, 0.7f, 0.98f);  // the same triangles as nearRed: equal depths
    struct Case {
        const char* name;
        const AlembicMesh &first, &second;
        const char* path;
        float red, alpha;  // expected at the frame centre
    };
    const Case cases[] = {
        {"far drawn first", farGreen, nearRed, "/m", 0.9f, 1},
        {"near drawn first", nearRed, farGreen, "/m", 0.9f, 1},
        {"black near surface, far first", farGreen, nearBlack, "/m", 0, 0},
        {"black near surface, near first", nearBlack, farGreen, "/m", 0, 0},
        {"tie: the first drawn keeps it", nearRed, nearGreen, "/m", 0.9f, 1},
        {"tie the other way", nearGreen, nearRed, "/m", 0.1f, 1},
        {"head scan, far first", farGreen, nearRed, "/ZareVuzev", 0.9f, 1},
        {"head scan, near first", nearRed, farGreen, "/ZareVuzev", 0.9f, 1},
        {"head scan, black near surface", farGreen, nearBlack, "/ZareVuzev", 0, 0},
    };
    const TestCamera camera = frontCamera(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld texture(90, 30, PixelFormat::Bits32), out(W, H, PixelFormat::Bits32);
        fillTexture(texture);
        renderUVRewrapped_generic(&out.world(), &texture.world(), drawnInOrder(c.first, c.second, c.path),
                                  camera.view, camera.proj, W, H, 1, 1, 0, 0);
        for (const int y : {H / 2 - 3, H / 2, H / 2 + 3}) {
            EXPECT_FLOAT_EQ(out.get(W / 2, y).r, c.red) << y;
            EXPECT_FLOAT_EQ(out.get(W / 2, y).a, c.alpha) << y;
        }
        // Outside the near square only the far one is seen.
        if (&c.first == &farGreen || &c.second == &farGreen) {
            EXPECT_NEAR(out.get(10, H / 2).g, 0.3f + 0.6f * 0.5f, 0.05f);
        }
    }
}

TEST(RewrapOverlap, HeadScanLandsWhereTheOrdinaryMeshDoes) {
    // A real projection and a texture that differs in every direction: the head scan's turned
    // image must put every texel where the ordinary mesh puts it.
    const float position[3] = {1, -0.5f, 12};
    const float rotation[3] = {4, -6, 10};
    const Mat4 view = makeViewMatrix(position, rotation);
    // Film offsets: the ordinary mesh's projection is mirrored by its negated z, so the drivers
    // negate its offsets; the head scan's is not.
    const float aspect = static_cast<float>(W) / H;
    const Mat4 ordinaryProj = makePerspectiveWithOffset(70, aspect, 1, 10000, -0.04f, 0.03f);
    const Mat4 scanProj = makePerspectiveWithOffset(70, aspect, 1, 10000, 0.04f, -0.03f);
    TestWorld texture(40, 40, PixelFormat::Bits32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) texture.set(x, y, {0.1f + 0.02f * x, 0.1f + 0.02f * y, 0.5f, 1});
    AlembicMesh ordinary = gridMesh(4, 4, -5, -4, 5, 4, 0, "/head");
    AlembicMesh scan = ordinary;
    scan.geometryPath = "/ZareVuzev_head";
    TestWorld a(W, H, PixelFormat::Bits32), b(W, H, PixelFormat::Bits32);
    renderUVRewrapped_generic(&a.world(), &texture.world(), ordinary, view, ordinaryProj, W, H, 1, 1, 0, 0);
    renderUVRewrapped_generic(&b.world(), &texture.world(), scan, view, scanProj, W, H, 1, 1, 0, 0);
    int compared = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (a.get(x, y).a < 1 || b.get(x, y).a < 1) continue;  // outline pixels may differ by a sample
            EXPECT_NEAR(a.get(x, y).r, b.get(x, y).r, 1e-3f) << x << "," << y;
            EXPECT_NEAR(a.get(x, y).g, b.get(x, y).g, 1e-3f) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, W * H / 8);
}

}  // namespace
