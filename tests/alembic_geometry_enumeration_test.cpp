/*
 * Builds archives with the test fixture and checks the geometry enumerator against them. The
 * enumerator lists polygon meshes depth first, including a mesh nested under another mesh. It
 * fills at most the requested number of entries and returns how many it filled. Names are cut to a
 * fixed length, but paths are kept whole. A mesh whose face counts cannot be read is still listed,
 * with its vertex count and zero faces. Null, zero or unopenable inputs list nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/alembic/geometry_enumeration.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

// 71 meshes in all, so a buffer limited to 64 entries has to be cut short.
TEST(GeometryEnumeration, ListsMeshesDepthFirstUpToTheMaximum) {
    // 70 meshes: groups of 7 under 10 Xforms, plus a mesh nested under the very first mesh.
    ArchiveBuilder archive;
    std::vector<std::string> expected;
    for (int g = 0; g < 10; ++g) {
        const std::string group = "group" + std::to_string(g);
        const int xf = archive.xform(ArchiveBuilder::kTop, group, {fixture::translation(g, 0, 0)});
        for (int m = 0; m < 7; ++m) {
            const std::string name = "mesh" + std::to_string(m);
            const int mesh = archive.mesh(xf, name, {fixture::unitQuad()});
            expected.push_back("ABC/" + group + "/" + name);
            // The nested mesh is pushed straight after "group0/mesh0", which is where depth-first
            // order visits it.
            if (g == 0 && m == 0) {
                archive.mesh(mesh, "inner", {fixture::unitQuad()});
                expected.push_back(expected.back() + "/inner");
            }
        }
    }
    const std::string file = archive.write("seventy_one_meshes.abc");

    std::vector<GeometryEntry> entries(80);
    // A sentinel in the first slot past the limit shows that the enumerator never writes beyond
    // the count it is given.
    entries[64].vertexCount = 12345;  // beyond n: left untouched
    ASSERT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), entries.data(), 64), 64);
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(entries[i].path), expected[i]);
        EXPECT_EQ(entries[i].vertexCount, 4);
        EXPECT_EQ(entries[i].faceCount, 1);
    }
    // Depth first puts "inner" second, between "group0/mesh0" and "group0/mesh1".
    EXPECT_EQ(std::string(entries[1].name), "inner");
    EXPECT_EQ(entries[64].vertexCount, 12345);
    // With 80 slots there is room for every mesh: 10 groups of 7, plus "inner", gives 71.
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), entries.data(), 80), 71);
}

TEST(GeometryEnumeration, UnreadableMeshesAreListedWithoutCounts) {
    ArchiveBuilder archive;
    fixture::MeshSample broken = fixture::unitQuadWithoutFaceCounts();
    archive.mesh(ArchiveBuilder::kTop, std::string(300, 'n'), {broken});
    const std::string file = archive.write("long_name.abc");
    GeometryEntry entry;
    ASSERT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), &entry, 1), 1);
    // The 300-character name comes back as 255 characters, while the path keeps all 300.
    EXPECT_EQ(std::string(entry.name), std::string(255, 'n'));
    EXPECT_EQ(std::string(entry.path), "ABC/" + std::string(300, 'n'));
    // The vertex count still comes from the positions, but with no face counts the face count is
    // 0.
    EXPECT_EQ(entry.vertexCount, 4);
    EXPECT_EQ(entry.faceCount, 0);
}

TEST(GeometryEnumeration, BadArgumentsAndFilesListNothing) {
    ArchiveBuilder archive;
    archive.mesh(ArchiveBuilder::kTop, "quad", {fixture::unitQuad()});
    const std::string file = archive.write("one_quad.abc");
    const std::string text = fixture::writeTextFile("text.abc", "not an archive");
    GeometryEntry entries[2];
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(nullptr, entries, 2), 0);
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), nullptr, 2), 0);
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), entries, 0), 0);
    EXPECT_EQ(AlembicLoader_EnumerateGeometry("/nonexistent/file.abc", entries, 2), 0);
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(text.c_str(), entries, 2), 0);
    EXPECT_EQ(AlembicLoader_EnumerateGeometry(file.c_str(), entries, 2), 1);
}
