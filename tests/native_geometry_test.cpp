// The solid grid, its UV rectangle, its move into the world, and the native projection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/native/native_projection.h"
#include "scene/native/solid_mesh.h"

namespace {

// Builds a LayerInfo flagged as a solid of the given size, with every other field left at its
// default.
LayerInfo solidLayer(int width, int height) {
    LayerInfo info;
    info.isSolid = true;
    info.width = width;
    info.height = height;
    return info;
}

TEST(SolidMesh, UVRectangleKeepsTheLayersAspectOnlyWhenAsked) {
    struct Case {
        int width, height;
        bool keep;
        float uMin, vMin, uMax, vMax;
    };
    // Keeping the aspect of a 1920 x 1080 layer uses 1080 / 1920 = 0.5625 of v, centred: (1 -
    // 0.5625) / 2 = 0.21875 to 0.78125. Portrait gives the same range on u, and a square or keep =
    // false gives the full rectangle.
    const Case cases[] = {
        {1920, 1080, true, 0, 0.21875f, 1, 0.78125f},
        {1080, 1920, true, 0.21875f, 0, 0.78125f, 1},
        {500, 500, true, 0, 0, 1, 1},
        {1920, 1080, false, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const auto bounds = GenerateLayerUVBounds({solidLayer(c.width, c.height)}, c.keep);
        ASSERT_EQ(bounds.size(), 1u);
        EXPECT_FLOAT_EQ(bounds[0].uMin, c.uMin);
        EXPECT_FLOAT_EQ(bounds[0].vMin, c.vMin);
        EXPECT_FLOAT_EQ(bounds[0].uMax, c.uMax);
        EXPECT_FLOAT_EQ(bounds[0].vMax, c.vMax);
    }
    // A camera layer yields no bounds at all rather than a default rectangle.
    LayerInfo camera = solidLayer(10, 10);
    camera.isCamera = true;
    EXPECT_TRUE(GenerateLayerUVBounds({camera}, false).empty());
}

TEST(SolidMesh, GridCoversTheLayerFromItsAnchorTopRowAtVMax) {
    LayerInfo info = solidLayer(100, 100);
    info.anchor[0] = info.anchor[1] = 50;
    info.anchor[2] = 100;
    // The grid is 17 x 17 = 289 vertices of 8 floats, with 16 x 16 cells of two triangles each
    // giving 512 triangles. Positions run from minus the anchor in steps of 100 / 16 = 6.25, so
    // vertex 1 sits at -50 + 6.25 = -43.75.
    const NativeMesh mesh = SolidToMesh(info, LayerUVBounds{nullptr, 0.1f, 0.2f, 0.9f, 0.8f});
    ASSERT_EQ(mesh.vertices.size(), 289u * 8);
    ASSERT_EQ(mesh.indices.size(), 512u * 3);
    auto vertex = [&](int i) { return &mesh.vertices[static_cast<size_t>(i) * 8]; };
    EXPECT_FLOAT_EQ(vertex(0)[0], -50);
    EXPECT_FLOAT_EQ(vertex(0)[1], -50);
    EXPECT_FLOAT_EQ(vertex(0)[2], -100);  // the anchor's z moves the card
    // Vertex 0, the first row, takes uMin and vMax; the last vertex takes uMax and vMin, so v
    // falls as the row index rises.
    EXPECT_FLOAT_EQ(vertex(0)[3], 0.1f);
    EXPECT_FLOAT_EQ(vertex(0)[4], 0.8f);
    EXPECT_FLOAT_EQ(vertex(1)[0], -43.75f);
    EXPECT_FLOAT_EQ(vertex(288)[0], 50);
    EXPECT_FLOAT_EQ(vertex(288)[1], 50);
    EXPECT_FLOAT_EQ(vertex(288)[3], 0.9f);
    EXPECT_FLOAT_EQ(vertex(288)[4], 0.2f);
    // Rows are 17 vertices apart, so the first cell is split as (0, 1, 18) and (0, 18, 17), and
    // the last cell starts at 15 x 17 + 15 = 270.
    const uint32_t first[6] = {0, 1, 18, 0, 18, 17}, last[6] = {270, 271, 288, 270, 288, 287};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh.indices[static_cast<size_t>(i)], first[i]);
        EXPECT_EQ(mesh.indices[mesh.indices.size() - 6 + static_cast<size_t>(i)], last[i]);
    }
}

TEST(SolidMesh, WorldPlacementByMatrixOrByStreamsInTheHostsOrder) {
    LayerInfo info = solidLayer(100, 100);
    info.anchor[0] = info.anchor[1] = 50;
    info.hasMatrix = true;
    // The translation sits in elements 12 to 14, so layer point (0, 0), taken relative to the
    // anchor (50, 50), lands at (-50 + 100, -50 + 200, 300) = (50, 150, 300).
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1};
    std::copy(matrix, matrix + 16, info.matrix);
    const auto byMatrix = NativeMeshToAlembicMesh(SolidToMesh(info, {}));
    EXPECT_FLOAT_EQ(byMatrix->vertices[0].pos_x, 50);
    EXPECT_FLOAT_EQ(byMatrix->vertices[0].pos_y, 150);
    EXPECT_FLOAT_EQ(byMatrix->vertices[0].pos_z, 300);
    EXPECT_TRUE(byMatrix->loaded);
    EXPECT_EQ(byMatrix->triangles.size(), 512u);

    // Streams only: scale, then X/Y/Z Rotation, then Orientation, then Position. Orientation X 90 after
    // Z Rotation 90 sends the layer's x axis to y and its y axis to z, which a per-axis sum does not.
    LayerInfo streams = solidLayer(2, 2);
    streams.anchor[0] = streams.anchor[1] = 1;
    streams.scale[0] = streams.scale[1] = 2;
    streams.xyzRotation[2] = static_cast<float>(M_PI / 2);
    streams.orientation[0] = static_cast<float>(M_PI / 2);
    const auto turned = NativeMeshToAlembicMesh(SolidToMesh(streams, {}));
    // On the 17-wide grid of a 2 x 2 layer each step is 2 / 16, so row 8, column 16 is layer point
    // (2, 1). Scale 2 then puts it 2 units off the anchor, and the two turns carry it onto z.
    const MeshVertex& right = turned->vertices[8 * 17 + 16];  // layer point (2, 1): 1 right of the anchor
    EXPECT_NEAR(right.pos_x, 0, 1e-5);
    EXPECT_NEAR(right.pos_y, 0, 1e-5);
    EXPECT_NEAR(right.pos_z, 2, 1e-5);
    EXPECT_NEAR(right.normal_y, -1, 1e-5);  // the layer's normal turns with it
}

TEST(NativeProjection, HostCameraModel) {
    CompCamera camera;
    camera.zoom = 1000;
    camera.width = 1920;
    camera.height = 1080;
    struct Case {
        float x, y, z;
        bool accepted;
        float sx, sy, viewZ;
    };
    // With zoom 1000, the centre of a 1920 x 1080 frame is (960, 540). A point at (100, 50, 1000)
    // lands at 960 + 100 x 1000 / 1000 = 1060, and one at z = -10 lands at 960 + 100 x 1000 / -10.
    // z = -999 is accepted while z = -1000 is refused.
    const Case cases[] = {
        {100, 50, 1000, true, 1060, 590, 1000},
        {0, 0, -999, true, 960, 540, -999},  // kept: the renderers drop what lies behind
        {0, 0, -1000, false, 0, 0, 0},
        {100, 0, -10, true, 960 - 10000, 540, -10},  // behind the camera: mirrored
    };
    for (const Case& c : cases) {
        float sx = 0, sy = 0, vz = 0;
        ASSERT_EQ(projectNativeVertex(c.x, c.y, c.z, &camera, &sx, &sy, &vz), c.accepted) << c.z;
        if (!c.accepted) continue;
        EXPECT_FLOAT_EQ(sx, c.sx);
        EXPECT_FLOAT_EQ(sy, c.sy);
        EXPECT_FLOAT_EQ(vz, c.viewZ);
    }
    float sx = 0, sy = 0;
    // The simple variant refuses a depth of 0.05 that the full one accepts; a null camera or a NaN
    // depth is refused by the full one.
    EXPECT_FALSE(projectNativeVertexSimple(0, 0, 0.05f, &camera, &sx, &sy));
    EXPECT_TRUE(projectNativeVertex(0, 0, 0.05f, &camera, &sx, &sy));
    EXPECT_FALSE(projectNativeVertex(0, 0, 1, nullptr, &sx, &sy));
    EXPECT_FALSE(projectNativeVertex(0, 0, std::numeric_limits<float>::quiet_NaN(), &camera, &sx, &sy));
}

}  // namespace
