/*
 * Tests the CPU wireframe renderer and drawLineAA, the anti-aliased line routine. Wireframe scenes
 * use the identity camera on a 256-pixel frame, where atPixel turns a pixel position into a
 * vertex. After renderWireframe_generic draws a mesh's faces, probes check whether chosen pixels
 * became fully opaque. The cases cover faces and edges that must be left out (too few or
 * out-of-range indices, distance and coordinate limits, very long edges) and which face and vertex
 * lists supply the topology. The line tests cover the half-pixel walk, 16-bit output, and
 * non-finite or huge coordinates.
 */
#include "cpu/wireframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cpu/line_drawing.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::identityCamera;
using testing_support::TestCamera;
using testing_support::TestWorld;

constexpr int N = 256;  // output and frame size

// With the identity camera and a 256-pixel frame, pixel (px, py) is the point (px/128 - 1, 1 - py/128).
MeshVertex atPixel(float px, float py, float z = 0) {
    MeshVertex v;
    // Inverts the identity camera's mapping: px 0 gives x = -1, px 128 gives 0 and px 256 gives 1;
    // y is flipped, so py 0 is the top, y = 1.
    v.pos_x = px / 128 - 1;
    v.pos_y = 1 - py / 128;
    v.pos_z = z;
    return v;
}

// A pixel to inspect, and whether the case expects it drawn at full alpha.
struct Probe {
    int x, y;
    bool set;
};

TEST(Wireframe, FaceAndEdgeFilters) {
    struct Case {
        const char* name;
        std::vector<MeshVertex> vertices;
        std::vector<MeshPolygon> faces;
        float extreme;
        std::vector<Probe> probes;
    };
    const std::vector<MeshVertex> square = {atPixel(20, 20), atPixel(100, 20), atPixel(100, 100),
                                            atPixel(20, 100)};
    // Probes at edge midpoints show whether that edge was drawn; for example, (60, 20) is halfway
    // along the top edge from x 20 to x 100. A probe at the centre checks that the quad is
    // outlined, not filled.
    const Case cases[] = {
        {"quad is drawn closed",
         square,
         {{0, 1, 2, 3}},
         8000,
         {{60, 20, true}, {100, 60, true}, {60, 100, true}, {20, 60, true}, {60, 60, false}}},
        {"two corners", square, {{0, 1}}, 8000, {{60, 20, false}}},
        {"negative index", square, {{0, 1, -1}}, 8000, {{60, 20, false}}},
        {"index past the end", square, {{0, 1, 4}}, 8000, {{60, 20, false}}},
        {"corner beyond the distance limit",
         {atPixel(20, 20), atPixel(100, 20), atPixel(100, 100, 6000)},
         {{0, 1, 2}},
         8000,
         {{60, 20, false}}},
        {"corner beyond the coordinate threshold",
         {atPixel(20, 20), atPixel(100, 20), atPixel(400, 100)},
         {{0, 1, 2}},
         300,
         {{60, 20, false}}},
        {"no corner inside the frame",
         {atPixel(300, 300), atPixel(400, 300), atPixel(300, 400)},
         {{0, 1, 2}},
         8000,
         {}},
        {"phantom within the far threshold is drawn",
         {atPixel(178, 128), atPixel(828, 128), atPixel(178, 178)},
         {{0, 1, 2}},
         8000,
         {{178, 150, true}}},
        {"phantom beyond the far threshold is dropped",
         {atPixel(178, 128), atPixel(828, 128, 4000), atPixel(178, 178)},
         {{0, 1, 2}},
         8000,
         {{178, 150, false}}},
        {"edges over 3500 pixels are left out",
         {atPixel(10, 10), atPixel(10, 100), atPixel(3610, 10)},
         {{0, 1, 2}},
         8000,
         {{10, 50, true}, {50, 10, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlembicMesh mesh;
        mesh.wireframeVertices = c.vertices;
        mesh.wireframeFaces = c.faces;
        mesh.loaded = true;
        TestWorld out(N, N, PixelFormat::Bits8);
        const TestCamera cam = identityCamera();
        // By the case names: 5000 is the distance limit that the 6000-deep corner exceeds,
        // c.extreme is the coordinate threshold that the corner at pixel 400 exceeds when it is
        // 300, and 3000 is the far threshold that the 4000-deep phantom at pixel 828 exceeds. The
        // 3600-pixel edge from (10, 10) to (3610, 10) is over 3500 and is dropped, while its
        // 90-pixel neighbour is drawn.
        renderWireframe_generic(&out.world(), nullptr, mesh, cam.view, cam.proj, N, N, 1, 5000, c.extreme,
                                3000, 0, 0);
        // A case with no probes expects nothing drawn at all.
        if (c.probes.empty()) {
            EXPECT_EQ(out.countNonTransparent(), 0);
        }
        // A pixel counts as set only at alpha 255, so a partly covered fringe pixel counts as not
        // set.
        for (const Probe& p : c.probes) EXPECT_EQ(out.raw(p.x, p.y).a == 255, p.set) << p.x << "," << p.y;
    }
}

TEST(Wireframe, TopologySources) {
    const TestCamera cam = identityCamera();
    AlembicMesh mesh;
    mesh.vertices = {atPixel(20, 20), atPixel(100, 20), atPixel(100, 100)};
    // With no wireframe faces, the original faces index the ordinary vertex list.
    mesh.originalFaces = {{0, 1, 2}};
    TestWorld a(N, N, PixelFormat::Bits32);
    renderWireframe_generic(&a.world(), nullptr, mesh, cam.view, cam.proj, N, N, 1, 5000, 8000, 3000, 0, 0);
    EXPECT_EQ(a.get(60, 20).r, 1.0f);  // original faces over the ordinary vertices

    // Wireframe faces win over the original ones; their indices go to the wireframe vertices.
    mesh.wireframeVertices = {atPixel(20, 200), atPixel(100, 200), atPixel(100, 240)};
    mesh.wireframeFaces = {{0, 1, 2}};
    TestWorld b(N, N, PixelFormat::Bits32);
    renderWireframe_generic(&b.world(), nullptr, mesh, cam.view, cam.proj, N, N, 1, 5000, 8000, 3000, 0, 0);
    // Once wireframe faces exist, the original triangle's top edge at row 20 is no longer drawn.
    EXPECT_EQ(b.get(60, 20).a, 0.0f);
    EXPECT_EQ(b.get(60, 200).a, 1.0f);
}

TEST(LineDrawing, HalfPixelWalk) {
    TestWorld dot(32, 32, PixelFormat::Bits8);
    // A zero-length line still marks its single pixel at full alpha.
    drawLineAA(dot.world(), 10.0f, 10.0f, 10.0f, 10.0f, 255, 255, 255);
    EXPECT_EQ(dot.countNonTransparent(), 1);
    EXPECT_EQ(dot.raw(10, 10).a, 255);

    TestWorld line(32, 32, PixelFormat::Bits8);
    // Both endpoints are drawn: x 0 to 4 gives five pixels, each with the given green of 128
    // unchanged in 8-bit.
    drawLineAA(line.world(), 0, 0, 4, 0, 255, 128, 0);
    EXPECT_EQ(line.countNonTransparent(), 5);
    for (int x = 0; x <= 4; ++x) EXPECT_EQ(line.raw(x, 0).g, 128) << x;
}

TEST(LineDrawing, DepthFromRowBytesAndTruncatingDeepColour) {
    TestWorld padded8(16, 4, PixelFormat::Bits16, 0, /*deepFlag=*/0);  // 8-bit flags, 8 bytes per pixel
    drawLineAA(padded8.world(), 1, 1, 5, 1, 1, 255, 0);
    // The expected values show the 8-bit inputs widened to the 16-bit range, where full is 32768:
    // alpha and g of 255 become 32768, and r of 1 becomes 128.
    EXPECT_EQ(padded8.raw(3, 1).a, 32768);
    EXPECT_EQ(padded8.raw(3, 1).r, 128);
    EXPECT_EQ(padded8.raw(3, 1).g, 32768);
}

TEST(LineDrawing, DegenerateCoordinatesAreSafe) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    TestWorld w(64, 16, PixelFormat::Bits8);
    // A NaN or infinite endpoint draws nothing.
    drawLineAA(w.world(), nan, 1.0f, 5.0f, 1.0f, 255, 255, 255);
    drawLineAA(w.world(), 0.0f, 1.0f, inf, 1.0f, 255, 255, 255);
    EXPECT_EQ(w.countNonTransparent(), 0);
    drawLineAA(w.world(), -1e30f, 5.0f, 1e30f, 5.0f, 255, 255, 255);  // clipped, still finishes
    // A line far wider than the frame is clipped to it and covers every column of row 5.
    for (int x = 0; x < 64; ++x) EXPECT_EQ(w.raw(x, 5).a, 255) << x;
    drawLineAA(w.world(), 1e8f, 3.0f, 1e8f + 40, 3.0f, 255, 255, 255);  // far off: nothing, no stall
}

}  // namespace
