#include "cpu/surface_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpu/texel_visibility.h"
#include "support/test_scenes.h"

namespace {

using testing_support::frontCamera;
using testing_support::gridMesh;
using testing_support::TestCamera;

constexpr int W = 64, H = 48;

// Alembic's front faces wind clockwise as the camera sees them; the grid winds the other way.
AlembicMesh facingCamera(AlembicMesh mesh) {
    for (MeshTriangle& t : mesh.triangles) std::swap(t.v1, t.v2);
    return mesh;
}

// The plane z = 0 filling the frame of frontCamera(W, H), UV 0 ... 1 over it.
AlembicMesh backdrop() {
    const float halfW = 10.0f * W / H;
    return facingCamera(gridMesh(2, 2, -halfW, -10, halfW, 10, 0, "/backdrop"));
}

// Appends `other` to `mesh`.
void add(AlembicMesh& mesh, const AlembicMesh& other) {
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
    for (MeshTriangle t : other.triangles) mesh.triangles.push_back({t.v0 + base, t.v1 + base, t.v2 + base});
}

// A card at z = 5 in front of the frame's middle, its UVs outside 0 ... 1 so it adds no texels.
AlembicMesh occluder() {
    AlembicMesh card = facingCamera(gridMesh(1, 1, -2, -2, 2, 2, 5, "/card"));
    for (MeshVertex& v : card.vertices) v.uv_x += 2;
    return card;
}

TEST(SurfaceProjection, EachPixelCentreSeesTheNearestSurfaceAndItsUv) {
    AlembicMesh mesh = backdrop();
    add(mesh, occluder());
    const TestCamera cam = frontCamera(W, H);
    const SurfaceProjection p = projectNearestSurfaces(mesh, cam.view, cam.proj, W, H);
    ASSERT_EQ(p.nearest.size(), static_cast<size_t>(W * H));

    // The backdrop fills the frame: UV at a pixel centre is the centre's place in the frame.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{W - 1, H - 1}, std::pair{5, 40}}) {
        const SurfaceHit hit = surfaceAt(p, mesh, x, y);
        ASSERT_GE(hit.triangle, 0);
        EXPECT_LT(hit.triangle, 8);
        EXPECT_NEAR(hit.u, (x + 0.5f) / W, 1e-5f) << x << "," << y;
        EXPECT_NEAR(hit.v, 1 - (y + 0.5f) / H, 1e-5f) << x << "," << y;
        EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    }
    // In the middle the card, 5 in front of the camera, wins.
    const SurfaceHit middle = surfaceAt(p, mesh, W / 2, H / 2);
    EXPECT_GE(middle.triangle, 8);
    EXPECT_NEAR(middle.distance, 5.0f, 1e-4f);
    EXPECT_GT(middle.u, 2.0f);
}

TEST(SurfaceProjection, TexelsAreSeenOnlyWhereTheCameraSeesTheirSurface) {
    struct Case {
        const char* name;
        bool card;        // the occluder in front of the middle
        bool turnedAway;  // the backdrop's faces turned from the camera
        bool middleSeen, cornerSeen;
    };
    const Case cases[] = {{"open view", false, false, true, true},
                          {"card in front", true, false, false, true},
                          {"turned away", false, true, false, false}};
    const TestCamera cam = frontCamera(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlembicMesh mesh = c.turnedAway ? facingCamera(backdrop()) : backdrop();
        if (c.card) add(mesh, occluder());
        const SurfaceProjection p = projectNearestSurfaces(mesh, cam.view, cam.proj, W, H);
        UnwrapLayout layout;
        layout.compWidth = W;
        layout.compHeight = H;
        const std::vector<uint8_t> seen = seenTexels(mesh, p, layout, W, H);
        ASSERT_EQ(seen.size(), static_cast<size_t>(W * H));
        EXPECT_EQ(seen[(H / 2) * W + W / 2], c.middleSeen);
        EXPECT_EQ(seen[0], c.cornerSeen);
        EXPECT_EQ(seen[static_cast<size_t>(W * H - 1)], c.cornerSeen);
    }
}

TEST(SurfaceProjection, UvScaleFollowsTheUnwrapsLayout) {
    // Scaled to half about the centre, the backdrop's texels fill only the middle of the unwrap.
    const AlembicMesh mesh = backdrop();
    const TestCamera cam = frontCamera(W, H);
    const SurfaceProjection p = projectNearestSurfaces(mesh, cam.view, cam.proj, W, H);
    UnwrapLayout layout;
    layout.compWidth = W;
    layout.compHeight = H;
    layout.uvScaleX = layout.uvScaleY = 0.5f;
    const std::vector<uint8_t> seen = seenTexels(mesh, p, layout, W, H);
    EXPECT_EQ(seen[(H / 2) * W + W / 2], 1);
    EXPECT_EQ(seen[(H / 8) * W + W / 8], 0);
}

TEST(SurfaceProjection, ATriangleReachingBehindTheCameraIsCutNotDropped) {
    // A floor at y = -5 running from 30 in front of the camera (at z = 10) to 20 behind it.
    AlembicMesh mesh;
    mesh.vertices.resize(3);
    for (MeshVertex& v : mesh.vertices) v.pos_y = -5;
    mesh.vertices[0].pos_x = -30, mesh.vertices[0].pos_z = -20;
    mesh.vertices[1].pos_x = 30, mesh.vertices[1].pos_z = -20;
    mesh.vertices[2].pos_z = 30;
    mesh.triangles.push_back({0, 1, 2});
    mesh.loaded = true;
    const TestCamera cam = frontCamera(W, H);
    const SurfaceProjection p = projectNearestSurfaces(mesh, cam.view, cam.proj, W, H);
    // Looking halfway down the ray meets the floor 10 ahead; at the bottom row about 5 ahead.
    EXPECT_EQ(p.triangleAt(W / 2, H * 3 / 4), 0);
    EXPECT_NEAR(surfaceAt(p, mesh, W / 2, H * 3 / 4).distance, 5.0f / (1 - (H * 3 / 4 + 0.5f) / H * 2) * -1,
                1e-3f);
    EXPECT_EQ(p.triangleAt(W / 2, H - 1), 0);
    EXPECT_EQ(p.triangleAt(0, H - 1), 0);
    EXPECT_EQ(p.triangleAt(W / 2, H / 4), -1);  // above the horizon
}

TEST(SurfaceProjection, BadGeometryAndSizesGiveNoHits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const TestCamera cam = frontCamera(W, H);
    for (const float bad : {nan, inf, 1e38f}) {
        AlembicMesh mesh = backdrop();
        for (MeshVertex& v : mesh.vertices) v.pos_x = bad;
        mesh.triangles.push_back({0, 1, 99});  // past the vertices
        const SurfaceProjection p = projectNearestSurfaces(mesh, cam.view, cam.proj, W, H);
        EXPECT_TRUE(std::all_of(p.nearest.begin(), p.nearest.end(), [](int32_t t) { return t < 0; }));
        UnwrapLayout layout{W, H, 1, 1, 0, 0};
        const std::vector<uint8_t> seen = seenTexels(mesh, p, layout, W, H);
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](uint8_t s) { return s == 0; }));
    }
    EXPECT_TRUE(projectNearestSurfaces(backdrop(), cam.view, cam.proj, 0, H).nearest.empty());
}

}  // namespace
