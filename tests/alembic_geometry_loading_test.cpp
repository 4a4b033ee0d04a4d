/*
 * Builds small archives with the fixture and checks the by-path and first-mesh loaders on them.
 * The two loaders compose Xform matrices in opposite orders, child first versus parent first. Only
 * the by-path loader shifts Blender files by a frame and reads UVs at time zero. They build
 * face-varying vertices differently, and only by-path fills the wireframe arrays. On failure the
 * by-path loader clears the mesh, keeping its path only when the mesh was found but unreadable;
 * null arguments leave the path untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/alembic/first_geometry.h"
#include "scene/alembic/geometry_by_path.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;
using fixture::MeshSample;

namespace {

// Each coordinate is compared with an absolute tolerance of 1e-5.
void expectPosition(const MeshVertex& v, const Imath::V3d& expected) {
    EXPECT_NEAR(v.pos_x, expected.x, 1e-5);
    EXPECT_NEAR(v.pos_y, expected.y, 1e-5);
    EXPECT_NEAR(v.pos_z, expected.z, 1e-5);
}

// T (translation) above R (rotation) above a quad, plus a sibling Xform that is not on the path.
std::string nestedTransformsArchive() {
    ArchiveBuilder archive;
    // "offPath" is added first, so a loader that applied every Xform it met, not just the
    // ancestors, would show a 100-unit shift.
    archive.xform(ArchiveBuilder::kTop, "offPath", {fixture::translation(100, 100, 100)});
    const int t = archive.xform(ArchiveBuilder::kTop, "T", {fixture::translation(10, 0, 0)});
    const int r = archive.xform(t, "R", {fixture::rotationZ(90)});
    archive.mesh(r, "quad", {fixture::unitQuad()});
    return archive.write("nested_transforms.abc");
}

}  // namespace

TEST(GeometryLoading, ByPathAccumulatesOnPathTransformsChildFirst) {
    const std::string file = nestedTransformsArchive();
    AlembicMesh mesh;
    ASSERT_TRUE(LoadGeometryByPath(file.c_str(), "ABC/T/R/quad", 0.0f, &mesh));
    EXPECT_TRUE(mesh.loaded);
    EXPECT_EQ(mesh.geometryPath, "ABC/T/R/quad");
    // A row-vector point p becomes p*R*T: it is rotated 90 degrees about z and then moved 10 along
    // x.
    const Imath::M44d world = fixture::rotationZ(90) * fixture::translation(10, 0, 0);  // p x R x T
    const MeshSample quad = fixture::unitQuad();
    ASSERT_EQ(mesh.wireframeVertices.size(), quad.positions.size());
    for (size_t i = 0; i < quad.positions.size(); ++i) {
        Imath::V3d expected;
        world.multVecMatrix(Imath::V3d(quad.positions[i]), expected);
        expectPosition(mesh.wireframeVertices[i], expected);
    }
    EXPECT_EQ(mesh.wireframeFaces, (std::vector<MeshPolygon>{{0, 1, 2, 3}}));
}

TEST(GeometryLoading, FirstMeshAccumulatesTransformsParentFirst) {
    const std::string file = nestedTransformsArchive();
    AlembicMesh mesh;
    mesh.geometryPath = "stale";
    ASSERT_TRUE(LoadGeometry(file.c_str(), 0.0f, &mesh));
    EXPECT_EQ(mesh.geometryPath, "ABC/T/R/quad");
    // The sibling "offPath" transforms only its own (empty) subtree.
    const Imath::M44d world = fixture::translation(10, 0, 0) * fixture::rotationZ(90);  // p x T x R
    const MeshSample quad = fixture::unitQuad();
    ASSERT_EQ(mesh.vertices.size(), quad.positions.size());
    for (size_t i = 0; i < quad.positions.size(); ++i) {
        Imath::V3d expected;
        world.multVecMatrix(Imath::V3d(quad.positions[i]), expected);
        expectPosition(mesh.vertices[i], expected);
    }
    // The single quad fans into two triangles. The first-mesh loader leaves both face lists empty.
    EXPECT_EQ(mesh.triangles.size(), 2u);
    EXPECT_TRUE(mesh.wireframeFaces.empty());
    EXPECT_TRUE(mesh.originalFaces.empty());
}

TEST(GeometryLoading, ByPathFailsForPathsThatNameNoMesh) {
    const std::string file = nestedTransformsArchive();
    // These paths name an Xform, go below a mesh, give only a prefix of a name, are empty, or lack
    // the "ABC/" root. All must fail.
    for (const char* path : {"ABC/T/R", "ABC/T/R/quad/child", "ABC/T/R/qua", "", "quad"}) {
        SCOPED_TRACE(path);
        AlembicMesh mesh;
        mesh.vertices.resize(2);
        mesh.geometryPath = "stale";
        EXPECT_FALSE(LoadGeometryByPath(file.c_str(), path, 0.0f, &mesh));
        EXPECT_FALSE(mesh.loaded);
        // A failed lookup clears the stale vertices and the path that were set before the call.
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.geometryPath.empty());
    }
}

TEST(GeometryLoading, MeshWithoutFaceCountsFailsWithItsPathKept) {
    ArchiveBuilder archive;
    MeshSample broken = fixture::unitQuadWithoutFaceCounts();
    archive.mesh(ArchiveBuilder::kTop, "broken", {broken});
    const std::string file = archive.write("no_face_counts.abc");
    AlembicMesh mesh;
    EXPECT_FALSE(LoadGeometryByPath(file.c_str(), "ABC/broken", 0.0f, &mesh));
    // The mesh was found but its sample is unreadable, so the path is kept while the vertex arrays
    // stay empty.
    EXPECT_EQ(mesh.geometryPath, "ABC/broken");
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.wireframeVertices.empty());
    EXPECT_FALSE(LoadGeometry(file.c_str(), 0.0f, &mesh));
    EXPECT_FALSE(mesh.loaded);
}

TEST(GeometryLoading, BlenderFilesSampleTheMeshOneFrameLaterButUVsAtZero) {
    // Sample k (time k/25) moves every position by k in x and every UV by k in u.
    ArchiveBuilder archive({{"_ai_Application", "Blender"}, {"FramesPerTimeUnit", "25.000000"}});
    std::vector<MeshSample> samples;
    for (int k = 0; k < 40; ++k) {
        MeshSample s = fixture::unitQuad();
        for (Imath::V3f& p : s.positions) p.x += float(k);
        s.uvs =
            fixture::Param<Imath::V2f>{{{float(k), 0}, {float(k) + 1, 0}, {float(k) + 1, 1}, {float(k), 1}},
                                       {0, 1, 2, 3},
                                       abc::GeometryScope::Vertex};
        samples.push_back(s);
    }
    archive.mesh(ArchiveBuilder::kTop, "animated", samples, {0.0, 1.0 / 25.0});
    const std::string file = archive.write("blender_animated.abc");

    AlembicMesh mesh;
    ASSERT_TRUE(LoadGeometryByPath(file.c_str(), "ABC/animated", 1.0f, &mesh));
    // 1.0 s plus one 25-fps frame is 1.04 s, which is sample 26, so x has moved by 26.
    EXPECT_NEAR(mesh.vertices[0].pos_x, fixture::unitQuad().positions[0].x + 26.0f, 1e-5);  // 1.04 s
    // A u of 0 means the UVs came from sample 0.
    EXPECT_EQ(mesh.vertices[0].uv_x, 0.0f);                                                 // time 0

    // The first-mesh loader applies no offset and reads UVs at the time asked for.
    ASSERT_TRUE(LoadGeometry(file.c_str(), 1.0f, &mesh));
    // Without the offset, 1.0 s is sample 25.
    EXPECT_NEAR(mesh.vertices[0].pos_x, fixture::unitQuad().positions[0].x + 25.0f, 1e-5);
    EXPECT_EQ(mesh.vertices[0].uv_x, 25.0f);
}

TEST(GeometryLoading, FirstMeshFaceVaryingCornersAreNotShared) {
    ArchiveBuilder archive;
    MeshSample quads;
    quads.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    // The two quads share the edge between positions 1 and 2.
    quads.faceIndices = {0, 1, 2, 3, 1, 4, 5, 2};
    quads.faceCounts = {4, 4};
    quads.uvs = fixture::Param<Imath::V2f>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}},
                                           {0, 1, 2, 3, 1, 4, 5, 2}};
    // A single normal, indexed by all 8 corners.
    quads.normals = fixture::Param<Imath::V3f>{{{0, 0, 1}}, {0, 0, 0, 0, 0, 0, 0, 0}};
    archive.mesh(ArchiveBuilder::kTop, "quads", {quads});
    const std::string file = archive.write("face_varying_quads.abc");

    AlembicMesh byPath, first;
    ASSERT_TRUE(LoadGeometryByPath(file.c_str(), "ABC/quads", 0.0f, &byPath));
    // The UV indices equal the position indices, so corners at the same position carry the same
    // attributes and merge down to 6. The first-mesh loader keeps one vertex per corner, giving 8.
    EXPECT_EQ(byPath.vertices.size(), 6u);  // the shared edge's two corners are one vertex each
    EXPECT_EQ(byPath.triangles.size(), 4u);
    EXPECT_EQ(byPath.wireframeFaces.size(), 2u);
    EXPECT_TRUE(byPath.originalFaces.empty());

    ASSERT_TRUE(LoadGeometry(file.c_str(), 0.0f, &first));
    EXPECT_EQ(first.vertices.size(), 8u);
    EXPECT_EQ(first.triangles.size(), 4u);
    // Corner 7 is the second quad's last corner: position 2, UV (1,1), and the shared normal
    // (0,0,1).
    EXPECT_EQ(first.vertices[7].normal_z, 1.0f);  // face-varying normals follow the corner
    EXPECT_EQ(first.vertices[7].uv_x, 1.0f);
}

TEST(GeometryLoading, FirstMeshDropsTrianglesReferringOutsideTheVertices) {
    ArchiveBuilder archive;
    MeshSample mesh = fixture::unitQuad();            // 4 positions
    // Of the triangles (0,1,2), (0,2,7) and (-1,1,3), only the first uses indices inside the 4
    // positions.
    mesh.faceIndices = {0, 1, 2, 0, 2, 7, -1, 1, 3};  // a valid triangle, one past the end, one negative
    mesh.faceCounts = {3, 3, 3};
    archive.mesh(ArchiveBuilder::kTop, "bad", {mesh});
    const std::string file = archive.write("bad_indices.abc");
    AlembicMesh loaded;
    ASSERT_TRUE(LoadGeometry(file.c_str(), 0.0f, &loaded));
    ASSERT_EQ(loaded.triangles.size(), 1u);
    EXPECT_EQ(loaded.triangles[0].v2, 2u);
}

TEST(GeometryLoading, NullAndMissingArgumentsFail) {
    const std::string file = nestedTransformsArchive();
    AlembicMesh mesh;
    mesh.geometryPath = "untouched";
    // A null file, path or output makes the call fail before the mesh is touched, so the path set
    // beforehand survives.
    EXPECT_FALSE(LoadGeometryByPath(nullptr, "ABC/T/R/quad", 0.0f, &mesh));
    EXPECT_FALSE(LoadGeometryByPath(file.c_str(), nullptr, 0.0f, &mesh));
    EXPECT_FALSE(LoadGeometryByPath(file.c_str(), "ABC/T/R/quad", 0.0f, nullptr));
    EXPECT_FALSE(LoadGeometry(nullptr, 0.0f, &mesh));
    EXPECT_FALSE(LoadGeometry("", 0.0f, &mesh));
    EXPECT_EQ(mesh.geometryPath, "untouched");
    // A missing file and a text file both fail as well, and neither leaves the mesh marked as
    // loaded.
    EXPECT_FALSE(LoadGeometryByPath("/nonexistent/file.abc", "ABC/T/R/quad", 0.0f, &mesh));
    const std::string text = fixture::writeTextFile("not_an_archive.abc", "hello, not an archive");
    EXPECT_FALSE(LoadGeometryByPath(text.c_str(), "ABC/T/R/quad", 0.0f, &mesh));
    EXPECT_FALSE(LoadGeometry(text.c_str(), 0.0f, &mesh));
    EXPECT_FALSE(mesh.loaded);
}
