/*
 * Tests that turn a mesh sample (positions, per-corner indices, per-face counts and a matrix) into
 * the vertices, triangles and polygons of an AlembicMesh. The face-varying build gives one vertex
 * for each distinct pair of position and UV index. The per-vertex build gives one vertex per
 * position and fans each face from its first corner. buildWireframe fills the wireframe fields,
 * which the other two builds leave in place. The last test feeds damaged counts and indices to all
 * three builds.
 */
#include "scene/alembic/mesh_building.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Imath::V2f;
using Imath::V3f;

// Flattens each MeshTriangle into a three-element vector, so a whole triangle list compares with
// EXPECT_EQ and prints on failure.
std::vector<std::vector<uint32_t>> triangleList(const AlembicMesh& mesh) {
    std::vector<std::vector<uint32_t>> out;
    for (const MeshTriangle& t : mesh.triangles) out.push_back({t.v0, t.v1, t.v2});
    return out;
}

std::vector<V3f> positions(size_t n) {
    std::vector<V3f> p;
    // Vertex i sits at (i, i*i, 0), for example vertex 3 at (3, 9, 0): every position is distinct
    // and no three lie on one line.
    for (size_t i = 0; i < n; ++i) p.emplace_back(float(i), float(i * i), 0.0f);
    return p;
}

// A default-constructed Imath M44d is the identity, so positions pass through unchanged.
const Imath::M44d kIdentity;

}  // namespace

TEST(MeshBuilding, TransformsPointsAsRowVectorsDividedByW) {
    Imath::M44d m;  // scale 2, translate (1, 2, 3), w scaled by 2 through the last column
    m[0][0] = m[1][1] = m[2][2] = 2.0;
    m[3][0] = 1.0;
    m[3][1] = 2.0;
    m[3][2] = 3.0;
    m[3][3] = 2.0;
    // Traced as a row vector: x = 1*2 + 1 = 3, y = 2 + 2 = 4, z = 2 + 3 = 5 and w = 2, which
    // divide to (1.5, 2, 2.5).
    const Imath::V3d p = transformPoint(V3f(1.0f, 1.0f, 1.0f), m);
    EXPECT_DOUBLE_EQ(p.x, 1.5);
    EXPECT_DOUBLE_EQ(p.y, 2.0);
    EXPECT_DOUBLE_EQ(p.z, 2.5);
}

TEST(MeshBuilding, FaceVaryingQuadsShareCornersWithTheSamePositionAndUV) {
    // Two quads sharing the edge 1-2 with the same UV indices on it.
    const std::vector<V3f> p = positions(6);
    // Quad A is 0-1-2-3 and quad B is 1-4-5-2. Each quad splits from its first corner, giving
    // (0,1,2), (0,2,3), (1,4,5) and (1,5,2).
    const std::vector<int32_t> indices{0, 1, 2, 3, 1, 4, 5, 2};
    const std::vector<int32_t> counts{4, 4};
    abc::IndexedSample<V2f> uvs;
    uvs.values = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}};
    uvs.indices = {0, 1, 2, 3, 1, 4, 5, 2};
    AlembicMesh mesh;
    buildFaceVarying({p, indices, counts, kIdentity}, uvs, mesh);
    // Six positions, each with one UV index on every corner that uses it, give exactly six
    // vertices, numbered in the order they first appear.
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(triangleList(mesh),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}}));
    EXPECT_EQ(mesh.vertices[2].uv_x, 1.0f);
    EXPECT_EQ(mesh.vertices[2].uv_y, 1.0f);
    // buildFaceVarying takes no normals. The quad lies in z = 0, yet the normal is +y, the same
    // value per-vertex mode falls back to.
    EXPECT_EQ(mesh.vertices[0].normal_y, 1.0f);
    EXPECT_TRUE(mesh.originalFaces.empty());

    // A seam: the same position with another UV index becomes a second vertex.
    uvs.indices = {0, 1, 2, 3, 1, 4, 5, 3};
    // Position 2 now carries UV index 2 in quad A and 3 in quad B, so it splits. The count is 7
    // and not 13, so a second build on the same mesh replaces its vertices instead of appending.
    buildFaceVarying({p, indices, counts, kIdentity}, uvs, mesh);
    EXPECT_EQ(mesh.vertices.size(), 7u);
}

TEST(MeshBuilding, PentagonInBothUVModes) {
    const std::vector<V3f> p = positions(5);
    const std::vector<int32_t> indices{0, 1, 2, 3, 4};
    const std::vector<int32_t> counts{5};
    abc::IndexedSample<V2f> uvs;
    uvs.values = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 2}};
    uvs.indices = {0, 1, 2, 3, 4};
    const MeshSampleView view{p, indices, counts, kIdentity};

    AlembicMesh faceVarying;
    buildWireframe(view, faceVarying);
    buildFaceVarying(view, uvs, faceVarying);
    // A five-corner face yields no face-varying triangles. The wireframe polygon set by
    // buildWireframe survives the face-varying build.
    EXPECT_TRUE(faceVarying.triangles.empty());
    EXPECT_EQ(faceVarying.wireframeFaces, (std::vector<MeshPolygon>{{0, 1, 2, 3, 4}}));

    AlembicMesh perVertex;
    buildPerVertex(view, &uvs, nullptr, perVertex);
    // The pentagon fans from corner 0. Vertex 4 takes UV index 4, (0.5, 2), which the check below
    // reads as uv_y 2.
    EXPECT_EQ(triangleList(perVertex), (std::vector<std::vector<uint32_t>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
    EXPECT_EQ(perVertex.originalFaces, (std::vector<MeshPolygon>{{0, 1, 2, 3, 4}}));
    EXPECT_EQ(perVertex.vertices[4].uv_y, 2.0f);
}

TEST(MeshBuilding, NegativeIndexInPerVertexMode) {
    const std::vector<V3f> p = positions(5);
    // Corner 2 is negative. originalFaces drops that corner, but the fan runs over the original
    // corners. Triangles (0,1,-1) and (0,-1,3) are lost and only (0,3,4) stays. The wireframe
    // drops the whole face yet still holds all five positions.
    const std::vector<int32_t> indices{0, 1, -1, 3, 4};
    const std::vector<int32_t> counts{5};
    const MeshSampleView view{p, indices, counts, kIdentity};
    AlembicMesh mesh;
    buildWireframe(view, mesh);
    buildPerVertex(view, nullptr, nullptr, mesh);
    EXPECT_EQ(mesh.originalFaces, (std::vector<MeshPolygon>{{0, 1, 3, 4}}));
    EXPECT_EQ(triangleList(mesh), (std::vector<std::vector<uint32_t>>{{0, 3, 4}}));
    EXPECT_TRUE(mesh.wireframeFaces.empty());
    EXPECT_EQ(mesh.wireframeVertices.size(), 5u);
}

TEST(MeshBuilding, PerVertexAttributesFallBackWhenOutOfRange) {
    const std::vector<V3f> p = positions(3);
    const std::vector<int32_t> indices{0, 1, 2};
    const std::vector<int32_t> counts{3};
    abc::IndexedSample<V2f> uvs;
    uvs.values = {{0.25f, 0.75f}};
    uvs.indices = {0, 7};  // vertex 1's UV index is beyond the values, vertex 2 has none
    const std::vector<V3f> normals{{1, 0, 0}};
    AlembicMesh mesh;
    // Normals are looked up by position index. Vertex 0 gets uv (0.25, 0.75) and normal (1, 0, 0).
    // Vertex 1 (UV index 7) and vertex 2 (no UV index, no normal) fall back to uv (0, 0) and
    // normal +y.
    buildPerVertex({p, indices, counts, kIdentity}, &uvs, &normals, mesh);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[0].uv_y, 0.75f);
    EXPECT_EQ(mesh.vertices[0].normal_x, 1.0f);
    for (int j : {1, 2}) {
        EXPECT_EQ(mesh.vertices[j].uv_x, 0.0f);
        EXPECT_EQ(mesh.vertices[j].uv_y, 0.0f);
        EXPECT_EQ(mesh.vertices[j].normal_y, 1.0f);
    }
}

// Counts and indices from hostile files: every build keeps its place in the index array and never
// reads outside it.
TEST(MeshBuilding, HostileFaceCountsAndIndices) {
    const std::vector<V3f> p = positions(4);
    abc::IndexedSample<V2f> uvs;
    uvs.values = {{0, 0}};
    struct Case {
        const char* what;
        std::vector<int32_t> indices, counts;
        std::vector<std::vector<uint32_t>> perVertexTriangles, faceVaryingTriangles;
        std::vector<MeshPolygon> wireframe;
    };
    const int32_t kHuge = std::numeric_limits<int32_t>::max();
    // Traces: counts {2,3} spend corners 0-1 on a face too small to split, so the next face starts
    // at index 2. A count of -5 takes no corners. In {3,4}, the second face has only two corners
    // left and gives nothing. For kHuge, per-vertex keeps the three corners left (1,2,3) as a
    // triangle, while face-varying and wireframe drop that face. Index 9 is past the four
    // positions, so its face is dropped.
    const std::vector<Case> cases{
        {"a two-corner face still occupies its corners",
         {0, 1, 0, 1, 2},
         {2, 3},
         {{0, 1, 2}},
         {{0, 1, 2}},
         {{0, 1, 2}}},
        {"a negative count counts as no corners", {0, 1, 2}, {-5, 3}, {{0, 1, 2}}, {{0, 1, 2}}, {{0, 1, 2}}},
        {"a face running past the index array",
         {0, 1, 2, 3, 0},
         {3, 4},
         {{0, 1, 2}},
         {{0, 1, 2}},
         {{0, 1, 2}}},
        {"a huge count after valid faces",
         {0, 1, 2, 1, 2, 3},
         {3, kHuge, 3},
         {{0, 1, 2}, {1, 2, 3}},
         {{0, 1, 2}},
         {{0, 1, 2}}},
        {"indices beyond the positions", {0, 1, 9, 0, 2, 3}, {3, 3}, {{0, 2, 3}}, {{0, 2, 3}}, {{0, 2, 3}}},
        {"no faces at all", {}, {3}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One UV index of 0 per corner, so UV lookup never rejects a corner and only the counts
        // and indices decide the result.
        uvs.indices.assign(c.indices.size(), 0);
        const MeshSampleView view{p, c.indices, c.counts, kIdentity};
        AlembicMesh perVertex, faceVarying;
        buildWireframe(view, perVertex);
        // The wireframe is read from the per-vertex mesh after buildPerVertex has run, which shows
        // that build keeps it.
        buildPerVertex(view, nullptr, nullptr, perVertex);
        buildFaceVarying(view, uvs, faceVarying);
        EXPECT_EQ(triangleList(perVertex), c.perVertexTriangles);
        EXPECT_EQ(triangleList(faceVarying), c.faceVaryingTriangles);
        EXPECT_EQ(perVertex.wireframeFaces, c.wireframe);
    }
}
