/*
 * Checks AlembicLoader_LoadAllGeometries, which merges the meshes of an archive into one
 * AlembicMesh whose geometryPath is "Combined". Each mesh's indices are offset by the number of
 * vertices merged before it, and each mesh comes with its transforms applied. The tests cover that
 * rebasing, a name marker that changes the path, meshes that fail and are skipped, a cap of 256
 * listed meshes, and failures that leave the target emptied. An allocation limit checks that
 * running out of memory mid-merge throws std::bad_alloc and still empties the target.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "scene/alembic/combined_geometry.h"
#include "scene/alembic/geometry_by_path.h"
#include "support/alembic_fixture_archive.h"
#include "support/allocation_failure.h"

using fixture::ArchiveBuilder;
using fixture::MeshSample;

namespace {

// Three positions, one triangle and one UV per vertex.
MeshSample triangleWithPerVertexUVs() {
    MeshSample s;
    s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    s.faceIndices = {0, 1, 2};
    s.faceCounts = {3};
    s.uvs = fixture::Param<Imath::V2f>{{{0, 0}, {1, 0}, {0, 1}}, {}, abc::GeometryScope::Vertex};
    return s;
}

}  // namespace

TEST(CombinedGeometry, RebasesIndicesOfEveryMesh) {
    ArchiveBuilder archive;
    MeshSample quad = fixture::unitQuad();
    quad.uvs = fixture::Param<Imath::V2f>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, abc::GeometryScope::Vertex};
    archive.mesh(ArchiveBuilder::kTop, "quad", {quad});
    const int xf = archive.xform(ArchiveBuilder::kTop, "moved", {fixture::translation(0, 0, 7)});
    archive.mesh(xf, "triangle", {triangleWithPerVertexUVs()});
    const std::string file = archive.write("two_meshes.abc");

    AlembicMesh mesh;
    ASSERT_TRUE(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh));
    EXPECT_TRUE(mesh.loaded);
    EXPECT_EQ(mesh.geometryPath, "Combined");
    // The quad contributes 4 vertices and the triangle 3. The quad splits into two triangles, so
    // the mesh's triangle is number 2, offset by 4 to indices 4..6.
    ASSERT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.vertices[4].pos_z, 7.0f);  // each mesh arrives with its own transforms
    ASSERT_EQ(mesh.triangles.size(), 3u);
    EXPECT_EQ(mesh.triangles[2].v0, 4u);
    EXPECT_EQ(mesh.triangles[2].v2, 6u);
    // originalFaces keeps the source polygons, with the triangle's corners shifted by 4 as well.
    EXPECT_EQ(mesh.originalFaces, (std::vector<MeshPolygon>{{0, 1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(mesh.wireframeVertices.size(), 7u);
    EXPECT_EQ(mesh.wireframeFaces, (std::vector<MeshPolygon>{{0, 1, 2, 3}, {4, 5, 6}}));
}

TEST(CombinedGeometry, HeadScanMarker) {
    for (const bool marked : {false, true}) {
        ArchiveBuilder archive;
        archive.mesh(ArchiveBuilder::kTop, marked ? "head_ZareVuzev_scan" : "head_scan",
                     {fixture::unitQuad()});
        const std::string file = archive.write("head.abc");
        AlembicMesh mesh;
        ASSERT_TRUE(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh));
        // A mesh name carrying the marker puts it ahead of "Combined" in geometryPath.
        EXPECT_EQ(mesh.geometryPath, marked ? "ZareVuzev_Combined" : "Combined");
    }
}

TEST(CombinedGeometry, SkipsMeshesThatFailAndCombinesAtMost256) {
    ArchiveBuilder archive;
    MeshSample broken = fixture::unitQuadWithoutFaceCounts();
    archive.mesh(ArchiveBuilder::kTop, "a", {fixture::unitQuad()});
    archive.mesh(ArchiveBuilder::kTop, "broken", {broken});
    for (int i = 0; i < 298; ++i)
        archive.mesh(ArchiveBuilder::kTop, "m" + std::to_string(i), {triangleWithPerVertexUVs()});
    const std::string file = archive.write("three_hundred_meshes.abc");
    AlembicMesh mesh;
    ASSERT_TRUE(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh));
    // 256 listed: the quad, the broken one, 254 triangles.
    EXPECT_EQ(mesh.vertices.size(), 4u + 254u * 3u);
    EXPECT_EQ(mesh.triangles.size(), 2u + 254u);
}

TEST(CombinedGeometry, NothingToCombine) {
    ArchiveBuilder archive;
    MeshSample broken = fixture::unitQuadWithoutFaceCounts();
    archive.mesh(ArchiveBuilder::kTop, "broken", {broken});
    const std::string onlyBroken = archive.write("only_broken.abc");
    const std::string text = fixture::writeTextFile("text.abc", "not an archive");
    for (const std::string& file : {onlyBroken, text, std::string("/nonexistent/file.abc")}) {
        SCOPED_TRACE(file);
        AlembicMesh mesh;
        // Stale data from an earlier load must be cleared when loading fails.
        mesh.wireframeFaces.push_back({0, 1, 2});  // left over from another load
        EXPECT_FALSE(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh));
        EXPECT_FALSE(mesh.loaded);
        EXPECT_TRUE(mesh.wireframeFaces.empty());
    }
    AlembicMesh mesh;
    EXPECT_FALSE(AlembicLoader_LoadAllGeometries(nullptr, 0.0f, &mesh));
    // A null path or a null target returns false.
    EXPECT_FALSE(AlembicLoader_LoadAllGeometries(onlyBroken.c_str(), 0.0f, nullptr));
}

TEST(CombinedGeometry, FailureWhileAssemblingEmptiesTheTarget) {
    if (!test_support::allocationLimitsAvailable()) GTEST_SKIP() << "the sanitizer runtime owns operator new";
    // Three meshes of 3000 vertices: each loads within the allocation limit, but the merged
    // vertex array outgrows it on the third.
    ArchiveBuilder archive;
    MeshSample big;
    for (int i = 0; i < 3000; ++i) big.positions.emplace_back(float(i), 0.0f, 0.0f);
    big.faceIndices = {0, 1, 2};
    big.faceCounts = {3};
    for (const char* name : {"a", "b", "c"}) archive.mesh(ArchiveBuilder::kTop, name, {big});
    const std::string file = archive.write("three_big_meshes.abc");
    // Sized at 2.5 meshes' worth of vertices, so one mesh fits but the merged array for three does
    // not.
    const size_t limit = 3000 * sizeof(MeshVertex) * 5 / 2;  // between 2 and 4 meshes' vertices

    {
        const test_support::AllocationLimit guard(limit);
        AlembicMesh part;
        // Loading only mesh "c" under the same limit succeeds, which shows that the throw below
        // comes from merging.
        ASSERT_TRUE(LoadGeometryByPath(file.c_str(), "ABC/c", 0.0f, &part));
    }
    AlembicMesh mesh;
    {
        const test_support::AllocationLimit guard(limit);
        // Out of memory goes on to the entry point, which reports it to the host.
        EXPECT_THROW(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh), std::bad_alloc);
    }
    EXPECT_FALSE(mesh.loaded);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_TRUE(mesh.wireframeVertices.empty());
    EXPECT_TRUE(mesh.geometryPath.empty());
    // Without the limit, the same target loads all three meshes: 3 * 3000 = 9000 vertices.
    ASSERT_TRUE(AlembicLoader_LoadAllGeometries(file.c_str(), 0.0f, &mesh));
    EXPECT_EQ(mesh.vertices.size(), 9000u);
}
